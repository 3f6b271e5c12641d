/*
 * Loads the library under test once, finds its exported function tables, and reads the same file's
 * ELF sections to learn its symbols and dynamic properties. The two views meet in base_: adding it
 * to a symbol value gives a runtime address, and subtracting it from a table slot gives the value
 * to look up. The constructor does all the loading and parsing and throws on failure, so the
 * lookups afterwards only read what it stored.
 */
#include "host/library.hpp"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

namespace vvtest {

// The tag becomes the end of an exported table name, so changing one makes the dlsym lookup in the
// constructor fail.
const char* tier_tag(tier t) {
    switch (t) {
    case tier::sse3: return "SSE3";
    case tier::sse41: return "SSE41";
    case tier::avx10: return "AVX10";
    }
    return "?";
}

const char* layout_name(layout l) { return l == layout::plain ? "plain" : "transposed"; }

// tier::sse41 gives "__FunctionTable_SSE41" for the plain layout and
// "__FunctionTableTransposed_SSE41" for the other.
std::string table_name(tier t, layout l) {
    return std::string(l == layout::plain ? "__FunctionTable_" : "__FunctionTableTransposed_") +
           tier_tag(t);
}

namespace {

// The test binary reads a file of its own build: ELF64 in the x86-64 build, ELF32 in the
// 32-bit one.
#if defined(__x86_64__)
constexpr unsigned char native_class = ELFCLASS64;
constexpr unsigned native_machine = EM_X86_64;
#else
constexpr unsigned char native_class = ELFCLASS32;
constexpr unsigned native_machine = EM_386;
#endif

[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw std::runtime_error(path + ": " + what);
}

// Bounds-checked view of the file image.
struct file_image {
    std::string path;
    // Pointers returned by at() point into this vector, so it must not change while they are in
    // use.
    std::vector<unsigned char> bytes;

    template <class T>
    const T* at(uint64_t offset, uint64_t count = 1) const {
        // The offset is tested first so that the subtraction cannot wrap, and dividing avoids an
        // overflow in count * sizeof(T). In a 100-byte file at offset 40, 24-byte items fit (100 -
        // 40) / 24 = 2 times, so a count of 3 fails.
        if (offset > bytes.size() || count > (bytes.size() - offset) / sizeof(T))
            fail(path, "ELF structure runs past the end of the file");
        return reinterpret_cast<const T*>(bytes.data() + offset);
    }
    std::string string_at(const ElfW(Shdr)& strtab, uint64_t offset) const {
        if (offset >= strtab.sh_size) fail(path, "string offset outside its table");
        // Checks the whole table against the file, so the search below, limited to what is left of
        // the table, stays inside the image.
        const char* first = at<char>(strtab.sh_offset, strtab.sh_size) + offset;
        const char* end = static_cast<const char*>(
            std::memchr(first, '\0', strtab.sh_size - offset));
        if (!end) fail(path, "unterminated string");
        return std::string(first, end);
    }
};

const char* type_word(unsigned type) {
    switch (type) {
    case STT_NOTYPE: return "NOTYPE";
    case STT_OBJECT: return "OBJECT";
    case STT_FUNC: return "FUNC";
    case STT_SECTION: return "SECTION";
    case STT_FILE: return "FILE";
    case STT_TLS: return "TLS";
    case STT_GNU_IFUNC: return "IFUNC";
    }
    return "OTHER";
}

const char* binding_word(unsigned binding) {
    switch (binding) {
    case STB_LOCAL: return "LOCAL";
    case STB_GLOBAL: return "GLOBAL";
    case STB_WEAK: return "WEAK";
    case STB_GNU_UNIQUE: return "UNIQUE";
    }
    return "OTHER";
}

// "_Z" begins a mangled C++ name under the Itanium ABI; symbol_name uses this to prefer plain
// names.
bool is_mangled(const std::string& name) { return name.compare(0, 2, "_Z") == 0; }

}  // namespace

// The first successful call fixes the library for the process. If the constructor throws,
// call_once does not count the call as done, so a later call tries again.
const loaded_library& loaded_library::open(const char* path) {
    static std::once_flag once;
    static std::unique_ptr<loaded_library> instance;
    std::call_once(once, [path] { instance.reset(new loaded_library(path)); });
    // Tests that ask for another path get an exception instead of results from the wrong library.
    if (instance->path_ != path)
        throw std::runtime_error(std::string("library already opened from ") + instance->path_ +
                                 ", not " + path);
    return *instance;
}

loaded_library::loaded_library(const char* path) : path_(path) {
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the library's symbols from resolving references in libraries loaded later.
    handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) fail(path_, std::string("dlopen failed: ") + dlerror());

    // l_addr is exactly the bias between symbol values and runtime addresses.
    struct link_map* map = nullptr;
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map)
        fail(path_, std::string("dlinfo failed: ") + dlerror());
    base_ = static_cast<uintptr_t>(map->l_addr);

    for (tier t : all_tiers)
        for (layout l : all_layouts) {
            const std::string name = table_name(t, l);
            dlerror();
            void* address = dlsym(handle_, name.c_str());
            if (!address) fail(path_, "table " + name + " not exported");
            // The enum values are the indexes, here and in table(), so the enumerators must stay
            // within the array's bounds.
            tables_[size_t(t)][size_t(l)] = static_cast<const velvane::table_entry*>(address);
        }

    read_file();
}

size_t loaded_library::table_size(layout l) {
    return l == layout::plain ? velvane::plain_table_entries : velvane::transposed_table_entries;
}

const velvane::table_entry* loaded_library::table(tier t, layout l) const {
    return tables_[size_t(t)][size_t(l)];
}

// Checks the index against the layout's entry count; table() returns a bare pointer with no such
// check.
velvane::table_entry loaded_library::entry(tier t, layout l, unsigned index) const {
    if (index >= table_size(l))
        throw std::out_of_range("entry " + std::to_string(index) + " outside " +
                                table_name(t, l));
    return table(t, l)[index];
}

// The inverse of the subtraction in symbol_name: with a base of 0x7f0000000000, value 0x1040
// becomes 0x7f0000001040.
const void* loaded_library::runtime_address(uint64_t value) const {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(value) + base_);
}

// Reads the file instead of the loaded image because .symtab, which holds the local symbols, is
// not normally mapped at run time.
void loaded_library::read_file() {
    file_image file;
    file.path = path_;
    {
        std::ifstream in(path_, std::ios::binary);
        if (!in) fail(path_, "cannot open the file to read its symbols");
        file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // at() also proves that the file is long enough for a full header before a field is read.
    const auto& header = *file.at<ElfW(Ehdr)>(0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) fail(path_, "not an ELF file");
    // The ElfW types have the sizes of the running build, so a file of the other class must be
    // refused before its section headers are read through them.
    if (header.e_ident[EI_CLASS] != native_class) fail(path_, "ELF class of another build");
    if (header.e_machine != native_machine) fail(path_, "ELF machine of another build");
    // The headers are indexed as a plain array below, which works only if the file's stride equals
    // the structure's size.
    if (header.e_shentsize != sizeof(ElfW(Shdr))) fail(path_, "unexpected section header size");
    if (header.e_shnum == 0) fail(path_, "no section headers (stripped?)");
    const ElfW(Shdr)* sections = file.at<ElfW(Shdr)>(header.e_shoff, header.e_shnum);
    // sh_link values come from the file, so they are range-checked before use as an index.
    auto section = [&](unsigned index) -> const ElfW(Shdr)& {
        if (index >= header.e_shnum) fail(path_, "section index out of range");
        return sections[index];
    };

    bool have_symtab = false;
    for (unsigned s = 0; s < header.e_shnum; ++s) {
        const ElfW(Shdr)& sh = sections[s];
        if (sh.sh_type == SHT_SYMTAB || sh.sh_type == SHT_DYNSYM) {
            if (sh.sh_entsize != sizeof(ElfW(Sym))) fail(path_, "unexpected symbol size");
            const ElfW(Shdr)& strtab = section(sh.sh_link);
            const size_t count = sh.sh_size / sizeof(ElfW(Sym));
            const ElfW(Sym)* syms = file.at<ElfW(Sym)>(sh.sh_offset, count);
            for (size_t i = 1; i < count; ++i) {  // entry 0 is the null symbol
                const ElfW(Sym)& sym = syms[i];
                const std::string name = file.string_at(strtab, sym.st_name);
                // st_info packs two fields: the low four bits are the type and the high four the
                // binding. 0x12 is type 2, FUNC, with binding 1, GLOBAL.
                const unsigned type = unsigned(sym.st_info & 0xf);
                const unsigned binding = unsigned(sym.st_info >> 4);
                if (sh.sh_type == SHT_SYMTAB) {
                    // Set inside the loop, so a .symtab with only its null entry counts as
                    // missing.
                    have_symtab = true;
                    // Undefined, section and file entries do not name code or data of the library,
                    // so the lookups leave them out.
                    if (sym.st_shndx == SHN_UNDEF || type == STT_SECTION || type == STT_FILE)
                        continue;
                    symbols_.push_back(
                        {name, uint64_t(sym.st_value), uint64_t(sym.st_size), type, binding,
                         unsigned(sym.st_shndx)});
                    // Aliases share one value, so each value keeps a list. It holds indexes
                    // because symbols_ is still growing and pointers could go stale.
                    by_value_[sym.st_value].push_back(symbols_.size() - 1);
                    by_name_.emplace(name, symbols_.size() - 1);
                } else if (sym.st_shndx == SHN_UNDEF) {
                    // This branch and the next handle .dynsym: undefined entries are what the
                    // library imports, the others what it exports.
                    summary_.undefined.push_back(name);
                } else {
                    summary_.defined.push_back(
                        {name, type, binding, uint64_t(sym.st_size), unsigned(sym.st_shndx)});
                }
            }
        } else if (sh.sh_type == SHT_GNU_verdef) {
            const ElfW(Shdr)& strtab = section(sh.sh_link);
            uint64_t offset = sh.sh_offset;
            // sh_info is the number of version definitions. They form a chain in which vd_next is
            // the byte distance to the next one and 0 marks the last.
            for (unsigned n = 0; n < sh.sh_info; ++n) {
                const auto& def = *file.at<ElfW(Verdef)>(offset);
                if (def.vd_cnt > 0) {
                    // The first auxiliary entry holds the node's own name; further ones name its
                    // parents and are not read.
                    const auto& aux = *file.at<ElfW(Verdaux)>(offset + def.vd_aux);
                    summary_.version_nodes.push_back(file.string_at(strtab, aux.vda_name));
                }
                if (def.vd_next == 0) break;
                offset += def.vd_next;
            }
        } else if (sh.sh_type == SHT_DYNAMIC) {
            summary_.has_dynamic = true;
            const ElfW(Shdr)& strtab = section(sh.sh_link);
            const size_t count = sh.sh_size / sizeof(ElfW(Dyn));
            const ElfW(Dyn)* dyn = file.at<ElfW(Dyn)>(sh.sh_offset, count);
            // DT_NULL ends the dynamic array, and the section may have spare entries after it.
            for (size_t i = 0; i < count && dyn[i].d_tag != DT_NULL; ++i) {
                switch (dyn[i].d_tag) {
                case DT_NEEDED:
                    summary_.needed.push_back(file.string_at(strtab, dyn[i].d_un.d_val));
                    break;
                case DT_INIT: summary_.has_init = true; break;
                case DT_INIT_ARRAY:
                case DT_INIT_ARRAYSZ: summary_.has_init_array = true; break;
                case DT_PREINIT_ARRAY:
                case DT_PREINIT_ARRAYSZ: summary_.has_preinit_array = true; break;
                case DT_FINI: summary_.has_fini = true; break;
                case DT_FINI_ARRAY:
                case DT_FINI_ARRAYSZ: summary_.has_fini_array = true; break;
                case DT_TEXTREL: summary_.has_textrel = true; break;
                case DT_FLAGS:
                    // Text relocations can be announced by the DT_TEXTREL tag or by this bit in
                    // DT_FLAGS, so both set the same field.
                    if (dyn[i].d_un.d_val & DF_TEXTREL) summary_.has_textrel = true;
                    break;
                default: break;
                }
            }
        }
    }
    if (!have_symtab) fail(path_, "no .symtab: the library must ship unstripped");

    // A version script makes the linker add one absolute symbol per version node; those name
    // the interface version, not something the library defines.
    const std::set<std::string> nodes(summary_.version_nodes.begin(),
                                      summary_.version_nodes.end());
    std::vector<elf_summary::dynamic_symbol> defined;
    // Both conditions are needed: an absolute symbol with another name stays in the list, and so
    // does an ordinary symbol that shares a node's name.
    for (auto& sym : summary_.defined)
        if (!(sym.section == SHN_ABS && nodes.count(sym.name))) defined.push_back(sym);
    summary_.defined.swap(defined);
}

// Returns the slot's function name with its address relative to the load base, the form in which
// the disassembly lists functions, so it can be passed to code_paths::at.
loaded_library::slot_code loaded_library::code_of(tier t, layout l, unsigned index) const {
    const void* slot = reinterpret_cast<const void*>(entry(t, l, index));
    return {symbol_name(slot), uint64_t(reinterpret_cast<uintptr_t>(slot) - load_base())};
}

// Matches only the exact start of a function; an address inside one gives an empty string, as does
// a value with no FUNC symbol.
std::string loaded_library::symbol_name(const void* address) const {
    const uintptr_t runtime = reinterpret_cast<uintptr_t>(address);
    const auto found = by_value_.find(uint64_t(runtime - base_));
    if (found == by_value_.end()) return {};
    // Sets sort the names and drop duplicates, so the result does not depend on symbol table
    // order.
    std::set<std::string> names, unmangled;
    for (size_t index : found->second) {
        const symbol& sym = symbols_[index];
        if (sym.type != STT_FUNC) continue;
        names.insert(sym.name);
        if (!is_mangled(sym.name)) unmangled.insert(sym.name);
    }
    // Mangled names are used only if there is no other: "b", "a" and "_Z1cv" at one address give
    // "a|b".
    const std::set<std::string>& pick = unmangled.empty() ? names : unmangled;
    std::string joined;
    for (const std::string& name : pick) joined += (joined.empty() ? "" : "|") + name;
    return joined;
}

// Unlike symbol_name it lists symbols of all stored types, mangled or not, in symbol table order,
// which suits failure messages.
std::string loaded_library::describe_address(const void* address) const {
    const uintptr_t runtime = reinterpret_cast<uintptr_t>(address);
    const auto found = by_value_.find(uint64_t(runtime - base_));
    if (found == by_value_.end()) return "(no symbol)";
    std::string text;
    for (size_t index : found->second) {
        const symbol& sym = symbols_[index];
        text += (text.empty() ? "" : " ") + sym.name + "(" + type_word(sym.type) + "," +
                binding_word(sym.binding) + ")";
    }
    return text;
}

// Considers local functions only and returns null unless exactly one has the name. Several source
// files may each have a static function of that name, and picking one would be a guess.
const void* loaded_library::symbol_address(const std::string& name) const {
    const void* result = nullptr;
    unsigned count = 0;
    const auto range = by_name_.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        const symbol& sym = symbols_[it->second];
        if (sym.type != STT_FUNC || sym.binding != STB_LOCAL) continue;
        result = runtime_address(sym.value);
        ++count;
    }
    return count == 1 ? result : nullptr;
}

// Accepts any binding and returns every match, so aliases or repeated local names each add an
// address; an unknown name gives an empty vector.
std::vector<const void*> loaded_library::symbol_addresses(const std::string& name) const {
    std::vector<std::pair<size_t, const void*>> found;
    const auto range = by_name_.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        const symbol& sym = symbols_[it->second];
        if (sym.type == STT_FUNC) found.emplace_back(it->second, runtime_address(sym.value));
    }
    // Pairs compare by symbol index first, so the addresses come out in symbol table order.
    std::sort(found.begin(), found.end());
    std::vector<const void*> addresses;
    for (const auto& f : found) addresses.push_back(f.second);
    return addresses;
}

}  // namespace vvtest
