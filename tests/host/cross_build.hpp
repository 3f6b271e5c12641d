// Comparing results across the two builds. Each build writes the results of a fixed input table
// under its own build directory; the 32-bit build then finds the x86-64 build's file and
// compares byte for byte. The README's test command runs the x86-64 tests before the 32-bit ones.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace vvtest {

enum class cross_build_outcome { recorded_only, identical, different };

// Records `bytes` under `key` for this build; in the 32-bit build, also compares them with the
// x86-64 build's record of the same key when there is one. `detail` receives the first differing offset, if any.
cross_build_outcome cross_build_check(const std::string& key, const std::vector<uint8_t>& bytes,
                                      std::string* detail = nullptr);

template <class T>
std::vector<uint8_t> as_bytes(const std::vector<T>& values) {
    const auto* p = reinterpret_cast<const uint8_t*>(values.data());
    return std::vector<uint8_t>(p, p + values.size() * sizeof(T));
}

}  // namespace vvtest
