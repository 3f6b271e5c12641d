// Layering of the library's sources: only the tier layer (src/simd) and the calling-shape
// adapters (src/abi) name an intrinsic, an intrinsic header or a raw vector type, and only the
// tier layer names a tier (a tier macro, the tier as a value): every layer above it, src/abi
// included, branches on the capabilities of simd/capabilities.hpp. Everything above the tier
// layer is written against its vocabulary, so a kernel reads the same in every tier. And a file
// includes only its own layer and the layers below it: tables and tier units -> calling shapes
// -> kernels -> per-axis rules -> tier layer.
// This is a scan of the source files, not of the library.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path source_root = fs::path(VELVANE_SOURCE_ROOT) / "src";

// Intrinsics (_mm*, _MM_*, __builtin_ia32*), their headers and raw vector types (__m64, __m128,
// __m128i, __m256 ...): src/simd and src/abi only.
const std::regex tier_only(R"(\b_mm\w*|\b_MM_\w+|__builtin_ia32\w*|\b__m(64|128|256|512)\w*|\w*intrin\.h)");

// A tier by name: the tier-selection macros and the tier as a value (this_tier, tier_name):
// src/simd only. VELVANE_TIER_NS and VELVANE_TIER_TAG are plumbing every layer may use.
const std::regex tier_name_pattern(R"(\bVELVANE_TIER_(?!NS\b|TAG\b)\w+|\bthis_tier\b|\btier_name\b)");

struct hit {
    std::string where;  // file:line
    std::string text;
};

std::vector<hit> hits_in(const fs::path& file, const std::regex& pattern) {
    std::vector<hit> found;
    std::ifstream in(file);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (std::regex_search(line, m, pattern))
            found.push_back({fs::relative(file, source_root).string() + ":" + std::to_string(n), line});
    }
    return found;
}

// The first directory of a path relative to src/ ("simd/tier.hpp" -> "simd").
std::string top_directory(const std::string& path) { return path.substr(0, path.find('/')); }

bool in_tier_layer(const fs::path& file) {
    const std::string top = top_directory(fs::relative(file, source_root).string());
    return top == "simd" || top == "abi";
}

std::vector<fs::path> source_files() {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(source_root))
        if (e.is_regular_file() && (e.path().extension() == ".hpp" || e.path().extension() == ".cpp"))
            files.push_back(e.path());
    return files;
}

TEST(SourceLayers, NoIntrinsicOrTierMacroAboveTheTierLayer) {
    const std::vector<fs::path> files = source_files();
    ASSERT_FALSE(files.empty()) << "no sources under " << source_root;
    std::ostringstream report;
    int upper = 0, lower_hits = 0;
    for (const fs::path& f : files) {
        const std::vector<hit> h = hits_in(f, tier_only);
        if (in_tier_layer(f)) {
            lower_hits += int(h.size());
            continue;
        }
        ++upper;
        for (const hit& x : h) report << "\n  " << x.where << ": " << x.text;
    }
    // The scan sees both sides: kernels above, and the tier layer, whose intrinsics it finds.
    EXPECT_GT(upper, 0);
    EXPECT_GT(lower_hits, 0) << "the pattern finds nothing even in src/simd";
    EXPECT_TRUE(report.str().empty()) << "tier-layer names outside src/simd and src/abi:" << report.str();
}

TEST(SourceLayers, NoTierNameAboveTheTierLayer) {
    std::ostringstream report;
    int upper = 0, lower_hits = 0;
    for (const fs::path& f : source_files()) {
        const std::string from = fs::relative(f, source_root).string();
        const std::vector<hit> h = hits_in(f, tier_name_pattern);
        if (top_directory(from) == "simd") {
            lower_hits += int(h.size());
            continue;
        }
        ++upper;
        for (const hit& x : h) report << "\n  " << x.where << ": " << x.text;
    }
    EXPECT_GT(upper, 0);
    EXPECT_GT(lower_hits, 0) << "the pattern finds nothing even in src/simd/tier.hpp";
    EXPECT_TRUE(report.str().empty()) << "a tier named outside src/simd (name a capability):" << report.str();
}

// The depth of a directory of src/ in the flow of a call; -1 for one the flow does not name.
int layer_depth(const std::string& directory) {
    static const std::pair<const char*, int> layers[] = {{"tables", 0}, {"tiers", 0}, {"abi", 1}, {"wide", 2},
                                                         {"span", 2},   {"access", 3}, {"simd", 4}};
    for (const auto& [name, depth] : layers)
        if (directory == name) return depth;
    return -1;
}

// Whether a line of the file at `from` (relative to src/) includes a header of a layer above
// the file's own.
bool includes_upward(const std::string& from, const std::string& line) {
    static const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
    std::smatch m;
    if (!std::regex_search(line, m, include)) return false;
    return layer_depth(top_directory(m[1])) < layer_depth(top_directory(from));
}

TEST(SourceLayers, IncludesGoDownTheFlow) {
    std::ostringstream report;
    int files = 0;
    for (const fs::path& f : source_files()) {
        const std::string from = fs::relative(f, source_root).string();
        ++files;
        if (layer_depth(top_directory(from)) < 0) {
            report << "\n  " << from << ": a directory outside the flow";
            continue;
        }
        std::ifstream in(f);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (includes_upward(from, line)) report << "\n  " << from << ":" << n << ": " << line;
    }
    EXPECT_GT(files, 0);
    EXPECT_TRUE(report.str().empty()) << "includes against the flow:" << report.str();
}

// The include rule on lines written for it: the including file, then its line.
TEST(SourceLayers, IncludeRuleTellsUpFromDown) {
    using line_of = std::pair<const char*, const char*>;
    for (const line_of& up : {line_of{"simd/fill.hpp", "#include \"abi/entry.hpp\""},
                              line_of{"access/axis.hpp", "#include \"wide/read4_2d.hpp\""},
                              line_of{"wide/read4_3d.hpp", "#  include \"tiers/shapes.hpp\""},
                              line_of{"abi/read4_shape.hpp", "#include \"tables/catalogue.hpp\""}})
        EXPECT_TRUE(includes_upward(up.first, up.second)) << up.first << ": " << up.second;
    for (const line_of& down : {line_of{"simd/fill.hpp", "#include \"simd/tier.hpp\""},
                                line_of{"span/read_span_groups.hpp", "#include \"wide/read4_2d.hpp\""},
                                line_of{"tiers/instantiate.hpp", "#include \"tables/catalogue.hpp\""},
                                line_of{"tables/layout.hpp", "#include \"tables/families.def\""},
                                line_of{"abi/entry.hpp", "#include <velvane/velvane.h>"},
                                line_of{"simd/isa.hpp", "// #include \"abi/entry.hpp\" would go up"}})
        EXPECT_FALSE(includes_upward(down.first, down.second)) << down.first << ": " << down.second;
}

// The pattern itself, on lines written for it.
TEST(SourceLayers, PatternTellsTierNamesFromVocabulary) {
    struct row {
        const char* line;
        bool tier_only;
    };
    const row rows[] = {
        {"const f32x4 m = _mm_shuffle_ps(x, x, 0xB1);", true},
        {"_MM_TRANSPOSE4_PS(a, b, c, d);", true},
        {"const __m128i v = x;", true},
        {"struct duo { __m256 v; };", true},
        {"__builtin_ia32_pmuludq128(a, b)", true},
        {"#include <immintrin.h>", true},
        {"const f32x4 m = isa::min_across(x);", false},
        {"const f32x8 s = isa::pair(lo, hi);", false},
        {"uintptr_t summ_mm = 0; // a name holding mm", false},
        {"#if VV_CAP_WIDE_VECTORS", false},
    };
    for (const row& r : rows)
        EXPECT_EQ(std::regex_search(std::string(r.line), tier_only), r.tier_only) << r.line;
}

TEST(SourceLayers, TierNamePatternTellsTiersFromCapabilities) {
    struct row {
        const char* line;
        bool names_a_tier;
    };
    const row rows[] = {
        {"#if defined(VELVANE_TIER_SSE3)", true},
        {"#elif defined(VELVANE_TIER_AVX10)", true},
        {"#if defined(__x86_64__) && defined(VELVANE_TIER_AVX512)", true},
        {"if constexpr (this_tier == tier_name::avx10) I::settle(extent);", true},
        {"inline constexpr bool once = this_tier != tier_name::sse41;", true},
        {"namespace velvane::VELVANE_TIER_NS {", false},
        {"asm(\"__read4_results_in_ymm_\" VELVANE_TIER_TAG);", false},
        {"if constexpr (caps.broadcast_loads) I::settle(extent);", false},
        {"#if VV_CAP_WIDE_VECTORS && defined(__x86_64__)", false},
        {"// The AVX10 tier: every kernel", false},
    };
    for (const row& r : rows)
        EXPECT_EQ(std::regex_search(std::string(r.line), tier_name_pattern), r.names_a_tier) << r.line;
}

}  // namespace
