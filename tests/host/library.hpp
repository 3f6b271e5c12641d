// Test-side loader for the built library: opens it the way a host runtime would (dlopen, then the
// six exported tables by name) and reads the ELF file itself so that a test can tell which kernel
// or trap entry stands at an address, and what the dynamic section exports and needs.
#pragma once

#include <velvane/velvane.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vvtest {

enum class tier { sse3, sse41, avx10 };
enum class layout { plain, transposed };

constexpr std::array<tier, 3> all_tiers{tier::sse3, tier::sse41, tier::avx10};
constexpr std::array<layout, 2> all_layouts{layout::plain, layout::transposed};

// "SSE3", "SSE41", "AVX10": the tag that ends every kernel name of the tier.
const char* tier_tag(tier t);
// "plain", "transposed".
const char* layout_name(layout l);
// The exported name of the table, e.g. "__FunctionTableTransposed_SSE41".
std::string table_name(tier t, layout l);

// What the dynamic section of the file says about its boundary with the loader.
struct elf_summary {
    struct dynamic_symbol {
        std::string name;
        unsigned type = 0;     // STT_*
        unsigned binding = 0;  // STB_*
        uint64_t size = 0;
        unsigned section = 0;  // st_shndx
    };
    std::vector<dynamic_symbol> defined;    // defined dynamic symbols, version nodes left out
    std::vector<std::string> undefined;     // undefined dynamic symbols (any binding)
    std::vector<std::string> version_nodes; // names of the version definitions
    std::vector<std::string> needed;        // DT_NEEDED
    bool has_init = false;
    bool has_init_array = false;
    bool has_preinit_array = false;
    bool has_fini = false;
    bool has_fini_array = false;
    bool has_textrel = false;  // DT_TEXTREL or DF_TEXTREL in DT_FLAGS
    bool has_dynamic = false;  // a PT_DYNAMIC / .dynamic section was found at all
};

// The library as loaded once per process. Every accessor is const and safe to call from any
// thread once get() has returned.
class loaded_library {
public:
    // The build's library, opened on first use (RTLD_NOW | RTLD_LOCAL). Defined here because
    // only the test executables carry the library path; throws std::runtime_error if the file
    // cannot be loaded or read.
#ifdef VELVANE_LIBRARY_PATH
    static const loaded_library& get() { return open(VELVANE_LIBRARY_PATH); }
#endif
    // Opens the library at path once per process; later calls must name the same path.
    static const loaded_library& open(const char* path);

    const std::string& path() const { return path_; }
    // Load bias: runtime address = symbol value + load_base().
    uintptr_t load_base() const { return base_; }

    const velvane::table_entry* table(tier t, layout l) const;
    static size_t table_size(layout l);
    velvane::table_entry entry(tier t, layout l, unsigned index) const;

    // What a table slot holds, as the disassembly names it: the symbol and its file address.
    struct slot_code {
        std::string name;
        uint64_t address;
    };
    slot_code code_of(tier t, layout l, unsigned index) const;

    // Name of the FUNC symbol (local or global) whose value is the address. If several FUNC
    // symbols share the address, a C++-mangled name gives way to an unmangled one; names that
    // still collide are returned joined with '|' so that a comparison fails visibly. Empty if
    // no FUNC symbol is there.
    std::string symbol_name(const void* address) const;
    // Every symbol of any type at the address, as "name(TYPE,BIND)", for failure messages.
    std::string describe_address(const void* address) const;
    // Address of the one LOCAL FUNC symbol of that name; null if there is none or several.
    const void* symbol_address(const std::string& name) const;
    // Addresses of every FUNC symbol of that name (local or global), in symbol-table order.
    std::vector<const void*> symbol_addresses(const std::string& name) const;

    const elf_summary& summary() const { return summary_; }

    loaded_library(const loaded_library&) = delete;
    loaded_library& operator=(const loaded_library&) = delete;

private:
    explicit loaded_library(const char* path);

    struct symbol {
        std::string name;
        uint64_t value;
        uint64_t size;
        unsigned type;
        unsigned binding;
        unsigned section;
    };

    void read_file();
    const void* runtime_address(uint64_t value) const;

    std::string path_;
    void* handle_ = nullptr;
    uintptr_t base_ = 0;
    std::array<std::array<const velvane::table_entry*, 2>, 3> tables_{};
    std::vector<symbol> symbols_;                         // whole .symtab, defined symbols only
    std::map<uint64_t, std::vector<size_t>> by_value_;    // symbol value -> indices into symbols_
    std::multimap<std::string, size_t> by_name_;          // name -> indices into symbols_
    elf_summary summary_;
};

}  // namespace vvtest
