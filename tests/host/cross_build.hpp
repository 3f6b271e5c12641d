// Comparing results across the two builds. Each build writes the results of a fixed input table
// under its own build directory; the 32-bit build then finds the x86-64 build's file and
// compares byte for byte. The README's test command runs the x86-64 tests before the 32-bit ones.
#pragma once

#include <stdint.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vvtest {

// recorded_only: the x86-64 build, which records and never compares; other_build_missing: the
// 32-bit build found no x86-64 record to compare with.
enum class cross_build_outcome { recorded_only, other_build_missing, identical, different };

// Records `bytes` under `key` for this build; in the 32-bit build, also compares them with the
// x86-64 build's record of the same key when there is one. `detail` receives the first differing offset, if any.
cross_build_outcome cross_build_record(const std::string& key, const std::vector<uint8_t>& bytes,
                                       std::string* detail = nullptr);

// cross_build_record for a test: when the 32-bit build has nothing to compare with (its tests
// run alone, or before the x86-64 ones), the test reports as skipped, with the reason, once its
// other checks have run; a failed check still fails it.
inline cross_build_outcome cross_build_check(const std::string& key, const std::vector<uint8_t>& bytes,
                                             std::string* detail = nullptr) {
    const cross_build_outcome outcome = cross_build_record(key, bytes, detail);
    if (outcome == cross_build_outcome::other_build_missing)
        [&] { GTEST_SKIP() << "no x86-64 record of \"" << key << "\" to compare with: run the x64 tests first"; }();
    return outcome;
}

template <class T>
std::vector<uint8_t> as_bytes(const std::vector<T>& values) {
    const auto* p = reinterpret_cast<const uint8_t*>(values.data());
    return std::vector<uint8_t>(p, p + values.size() * sizeof(T));
}

}  // namespace vvtest
