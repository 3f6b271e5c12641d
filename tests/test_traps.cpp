// Trap entries: called with garbage in every register and a null descriptor, each one raises
// the invalid-instruction trap at its own first instruction, before it touches anything.
// Each call runs in a forked child whose SIGILL handler compares the faulting address with the
// entry address and reports through its exit status.

#include "host/library.hpp"
#include "host/signal_context.hpp"
#include "reference/slot_names.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using vvtest::layout;
using vvtest::loaded_library;
using vvtest::tier;

// Child exit statuses.
enum child_status : int {
    trapped_at_entry = 0,
    trapped_elsewhere = 10,     // SIGILL, but not at the entry's first instruction
    wrong_fault_address = 11,   // saved PC right, si_addr not
    returned = 12,              // the call came back
    other_signal_base = 100,    // 100 + signal number
};

volatile uintptr_t expected_pc = 0;

void on_illegal_instruction(int, siginfo_t* info, void* context) {
    const uintptr_t pc = vvtest::interrupted_pc(context);
    if (pc != expected_pc) _exit(trapped_elsewhere);
    if (reinterpret_cast<uintptr_t>(info->si_addr) != expected_pc) _exit(wrong_fault_address);
    _exit(trapped_at_entry);
}

void on_other_signal(int sig) { _exit(other_signal_base + sig); }

// Calls target with garbage in every general and vector register, a null first argument and
// garbage stack arguments, then exits the process directly if the call ever returns: nothing
// after the call relies on the compiler's view of the registers.
[[noreturn]] void call_with_garbage(const void* target) {
#if defined(__x86_64__)
    asm volatile(
        "push %0\n\t"
        "push $-1\n\t"
        "push $0x5a5a5a5a\n\t"
        "push $0\n\t"
        "push $0x12345678\n\t"
        "xor %%edi, %%edi\n\t"  // null descriptor
        "mov $-1, %%rsi\n\t"
        "movabs $0xdeadbeefdeadbeef, %%rdx\n\t"
        "mov %%rdx, %%rcx\n\t"
        "mov %%rdx, %%r8\n\t"
        "mov %%rdx, %%r9\n\t"
        "mov %%rdx, %%rax\n\t"
        "mov %%rdx, %%rbx\n\t"
        "mov %%rdx, %%rbp\n\t"
        "mov %%rdx, %%r10\n\t"
        "mov %%rdx, %%r11\n\t"
        "mov %%rdx, %%r12\n\t"
        "mov %%rdx, %%r13\n\t"
        "mov %%rdx, %%r14\n\t"
        "mov %%rdx, %%r15\n\t"
        "pcmpeqd %%xmm0, %%xmm0\n\t"
        "pcmpeqd %%xmm1, %%xmm1\n\t"
        "pcmpeqd %%xmm2, %%xmm2\n\t"
        "pcmpeqd %%xmm3, %%xmm3\n\t"
        "pcmpeqd %%xmm4, %%xmm4\n\t"
        "pcmpeqd %%xmm5, %%xmm5\n\t"
        "pcmpeqd %%xmm6, %%xmm6\n\t"
        "pcmpeqd %%xmm7, %%xmm7\n\t"
        "call *32(%%rsp)\n\t"
        "mov $60, %%eax\n\t"  // exit(returned)
        "mov %1, %%edi\n\t"
        "syscall\n\t"
        :
        : "r"(target), "i"(int(returned))
        : "memory");
#else
    asm volatile(
        "push %0\n\t"
        "push $-1\n\t"
        "push $0x5a5a5a5a\n\t"
        "push $0x7fffffff\n\t"
        "push $-1\n\t"
        "push $0x12345678\n\t"
        "push $0\n\t"  // null descriptor
        "mov $0xdeadbeef, %%eax\n\t"
        "mov %%eax, %%ebx\n\t"
        "mov %%eax, %%ecx\n\t"
        "mov %%eax, %%edx\n\t"
        "mov %%eax, %%esi\n\t"
        "mov %%eax, %%edi\n\t"
        "mov %%eax, %%ebp\n\t"
        "pcmpeqd %%xmm0, %%xmm0\n\t"
        "pcmpeqd %%xmm1, %%xmm1\n\t"
        "pcmpeqd %%xmm2, %%xmm2\n\t"
        "pcmpeqd %%xmm3, %%xmm3\n\t"
        "pcmpeqd %%xmm4, %%xmm4\n\t"
        "pcmpeqd %%xmm5, %%xmm5\n\t"
        "pcmpeqd %%xmm6, %%xmm6\n\t"
        "pcmpeqd %%xmm7, %%xmm7\n\t"
        "call *24(%%esp)\n\t"
        "mov $1, %%eax\n\t"  // exit(returned)
        "mov %1, %%ebx\n\t"
        "int $0x80\n\t"
        :
        : "r"(target), "i"(int(returned))
        : "memory");
#endif
    __builtin_unreachable();
}

[[noreturn]] void run_child(const void* target) {
    static char alternate_stack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = alternate_stack;
    ss.ss_size = sizeof alternate_stack;
    sigaltstack(&ss, nullptr);

    struct sigaction ill {};
    ill.sa_sigaction = on_illegal_instruction;
    ill.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&ill.sa_mask);
    sigaction(SIGILL, &ill, nullptr);

    struct sigaction other {};
    other.sa_handler = on_other_signal;
    other.sa_flags = SA_ONSTACK;
    sigemptyset(&other.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGTRAP, SIGABRT}) sigaction(sig, &other, nullptr);

    alarm(10);  // a trap entry that loops is a fault too; SIGALRM kills the child
    expected_pc = reinterpret_cast<uintptr_t>(target);
    call_with_garbage(target);
}

std::string describe(int status) {
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status)) return "stopped?";
    const int code = WEXITSTATUS(status);
    switch (code) {
    case trapped_at_entry: return "trapped at entry";
    case trapped_elsewhere: return "SIGILL, but not at the entry's first instruction";
    case wrong_fault_address: return "SIGILL at the entry, but si_addr differs";
    case returned: return "returned to the caller";
    }
    if (code > other_signal_base) return "signal " + std::to_string(code - other_signal_base);
    return "exit code " + std::to_string(code);
}

struct target {
    const void* address;
    std::string label;
};

// Every distinct trap address that a table slot holds.
std::vector<target> collect_targets() {
    const loaded_library& lib = loaded_library::get();
    std::map<const void*, std::string> found;
    for (tier t : vvtest::all_tiers)
        for (layout l : vvtest::all_layouts)
            for (unsigned i = 0; i < loaded_library::table_size(l); ++i) {
                const void* address = reinterpret_cast<const void*>(lib.entry(t, l, i));
                if (found.count(address)) continue;
                const std::string name = lib.symbol_name(address);
                if (!vvref::is_trap_name(name)) continue;
                found[address] = vvtest::table_name(t, l) + "[" + std::to_string(i) + "] " + name;
            }
    std::vector<target> targets;
    for (const auto& [address, label] : found) targets.push_back({address, label});
    return targets;
}

TEST(Traps, EveryTrapEntryFaultsAtItsFirstInstruction) {
    const std::vector<target> targets = collect_targets();
    EXPECT_EQ(targets.size(), 63u) << "distinct trap entries in the tables";

    std::map<pid_t, const target*> children;
    for (const target& t : targets) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0) << "fork failed";
        if (pid == 0) run_child(t.address);
        children[pid] = &t;
    }
    unsigned failures = 0;
    for (const auto& [pid, t] : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == trapped_at_entry;
        if (!ok) ++failures;
        EXPECT_TRUE(ok) << t->label << ": " << describe(status);
    }
    EXPECT_EQ(failures, 0u);
}

}  // namespace
