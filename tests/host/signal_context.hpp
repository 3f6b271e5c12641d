// What a signal handler installed with SA_SIGINFO reads from its context argument.
#pragma once

#include <signal.h>
#include <ucontext.h>

#include <cstdint>

namespace vvtest {

// The address of the instruction the signal interrupted (a fault's, or the next one after a trap).
inline uintptr_t interrupted_pc(const void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#else
    return uintptr_t(uc->uc_mcontext.gregs[REG_EIP]);
#endif
}

}  // namespace vvtest
