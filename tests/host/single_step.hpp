// Runs a piece of test code one instruction at a time (the trap flag) and counts how often each
// instruction address in a range ran: how a test finds the code a kernel repeats per unit of
// work. One trace at a time per process; what the traced code does is unchanged, only slower.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace vvtest {

struct instruction_counts {
    std::map<uint64_t, uint64_t> at;  // address -> times it ran
    bool overflowed = false;          // more instructions ran in the range than the trace holds
    std::string error;                // why no trace was taken, if none was
};

// Runs `run` with the trap flag set and counts every instruction executed in [begin, end).
instruction_counts count_instructions(uintptr_t begin, uintptr_t end, const std::function<void()>& run);

}  // namespace vvtest
