// The code an entry runs: its own function and every function it leaves for, found in the built
// library's disassembly by address. What the tests that check a whole entry path walk.
#pragma once

#include "host/disassembly.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vvtest {

// The address a direct jump or call goes to ("1006 <name+0x6>"); false for an indirect one.
bool direct_target(const instruction& insn, uint64_t& address);

// The address as the listing prints it (hex, no prefix).
std::string hex_address(uint64_t address);

class code_paths {
public:
    explicit code_paths(const std::vector<function_code>& code);

    // The function that starts at the address, or null.
    const function_code* at(uint64_t address) const;
    // The first function of that name, or null.
    const function_code* named(const std::string& name) const;

    // Visits each function reachable from `entry` once, the entry first. `visit(f, leaves_for)`
    // adds to `leaves_for` the addresses f goes on to; an address where no function starts goes
    // to `missing(address)` instead.
    template <class Visit, class Missing>
    void walk(uint64_t entry, Visit&& visit, Missing&& missing) const {
        std::vector<uint64_t> pending{entry};
        std::set<uint64_t> seen;
        while (!pending.empty()) {
            const uint64_t address = pending.back();
            pending.pop_back();
            if (!seen.insert(address).second) continue;
            if (const function_code* f = at(address)) visit(*f, pending);
            else missing(address);
        }
    }

private:
    std::map<uint64_t, const function_code*> by_address_;
    std::map<std::string, const function_code*> by_name_;
};

// The loaded library's code, disassembled once per process, and the same code by address and
// name. Every call sets `error` to why the disassembly failed (empty if it did not), so each
// test that asks sees the failure, not only the first.
const std::vector<function_code>& library_code(std::string& error);
const code_paths& library_paths(std::string& error);

}  // namespace vvtest
