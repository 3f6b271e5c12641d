/*
 * Counts executed instructions by setting the CPU's trap flag, so that each instruction raises
 * SIGTRAP, and noting the interrupted address in a handler. The handler finds its state through
 * the global pointer active, so both must be in place before the flag is set and stay until it is
 * cleared. Building the map waits until stepping is over, because the handler must not allocate.
 */
#include "host/single_step.hpp"

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "host/signal_context.hpp"

#if defined(__x86_64__)
#define STACK_POINTER "rsp"
#else
#define STACK_POINTER "esp"
#endif

namespace vvtest {
namespace {

constexpr size_t trace_capacity = size_t(1) << 20;

// What the SIGTRAP handler writes; nothing in it may allocate.
struct trace_state {
    uintptr_t begin = 0, end = 0;
    uintptr_t* addresses = nullptr;
    size_t used = 0;
    bool overflowed = false;
};
trace_state* active = nullptr;

void on_trap(int, siginfo_t*, void* context) {
    const uintptr_t pc = interrupted_pc(context);
    trace_state* t = active;
    // Traps from the stepping helpers and from the call wrapper around run arrive here too; the
    // half-open range drops those outside it.
    if (!t || pc < t->begin || pc >= t->end) return;
    // A full buffer keeps its first 1048576 addresses, so the counts are then only a lower bound.
    if (t->used == trace_capacity) t->overflowed = true;
    else t->addresses[t->used++] = pc;
}

// The trap flag is bit 8 of the flags register; the instruction after the popf is the first one
// to trap.
__attribute__((noinline)) void set_trap_flag() {
    asm volatile("pushf\n\torl $0x100, (%%" STACK_POINTER ")\n\tpopf" ::: "memory", "cc");
}
__attribute__((noinline)) void clear_trap_flag() {
    asm volatile("pushf\n\tandl $~0x100, (%%" STACK_POINTER ")\n\tpopf" ::: "memory", "cc");
}

}  // namespace

instruction_counts count_instructions(uintptr_t begin, uintptr_t end, const std::function<void()>& run) {
    instruction_counts out;
    std::unique_ptr<uintptr_t[]> buffer(new uintptr_t[trace_capacity]);
    trace_state state;
    state.begin = begin;
    state.end = end;
    state.addresses = buffer.get();

    struct sigaction trap {}, previous {};
    trap.sa_sigaction = on_trap;
    trap.sa_flags = SA_SIGINFO;
    sigemptyset(&trap.sa_mask);
    if (sigaction(SIGTRAP, &trap, &previous) != 0) {
        out.error = std::string("sigaction: ") + std::strerror(errno);
        return out;
    }
    active = &state;
    set_trap_flag();
    run();
    clear_trap_flag();
    active = nullptr;
    sigaction(SIGTRAP, &previous, nullptr);

    for (size_t i = 0; i < state.used; ++i) ++out.at[state.addresses[i]];
    out.overflowed = state.overflowed;
    return out;
}

}  // namespace vvtest
