#include "host/cross_build.hpp"

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace vvtest {
namespace {

std::string record_path(const char* build, const std::string& key) {
    return std::string(VELVANE_BINARY_ROOT) + "/" + build + "/cross-build/" + key + ".bin";
}

// Creates each parent directory in turn; the part after the last slash is the file and is left
// alone. The search starts at 1 to skip the root slash, and mkdir failing on a directory that
// exists does no harm.
void make_dirs(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}

}  // namespace

cross_build_outcome cross_build_record(const std::string& key, const std::vector<uint8_t>& bytes,
                                       std::string* detail) {
    const std::string own = record_path(VELVANE_BUILD_NAME, key);
    make_dirs(own);
    {
        std::ofstream out(own, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Only the 32-bit build compares, with the x86-64 run that precedes it; a record the 32-bit
    // build left earlier never judges a newer x86-64 library.
    if (std::string(VELVANE_BUILD_NAME) != "x86") return cross_build_outcome::recorded_only;
    std::ifstream in(record_path("x64", key), std::ios::binary);
    if (!in) return cross_build_outcome::other_build_missing;
    const std::vector<uint8_t> other((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (other == bytes) return cross_build_outcome::identical;
    if (detail) {
        size_t i = 0;
        while (i < other.size() && i < bytes.size() && other[i] == bytes[i]) ++i;
        *detail = "records differ at byte " + std::to_string(i) + " (sizes " + std::to_string(bytes.size()) +
                  " and " + std::to_string(other.size()) + ")";
    }
    return cross_build_outcome::different;
}

}  // namespace vvtest
