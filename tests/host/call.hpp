// Calls into table entries through assembly stubs that check the calling convention.
//
// A kernel's register and stack shape is not one a C++ compiler produces for every family, and a
// kernel that breaks the convention may still return the right sample. So tests call every entry
// through a stub (x86_64/*.S, i386/*.S, built from the macros of <arch>/stub_macros.inc) that:
//   - plants a distinct sentinel in every callee-saved register and reports which ones changed;
//   - fills every vector register that is not an argument with a signalling-NaN pattern, every
//     unused integer argument register and every stack word past the arguments with values that
//     fault when used as an address, so a kernel reading an argument it should not shows up;
//   - calls with the stack 16-byte aligned and reports how far the stack pointer moved;
//   - makes the call under the MXCSR of the calling thread's call_mxcsr_scope (the caller's own
//     MXCSR when none is open), reports the direction flag and MXCSR after the call, and
//     restores the caller's MXCSR.
// The stub keeps its own state in thread-local storage, so any number of threads may call stubs.
//
// Adding a calling shape (say four 128-bit results in xmm0-3, or an i386 hidden result pointer
// that the callee pops):
//   1. In a .S file of each build's directory (one that includes "stub_macros.inc", e.g.
//      call_stubs.S) add one line, e.g. `DEFINE_STUB vvtest_stub_read4, xmm, 4`: name, width of
//      the vector registers loaded before the call and stored after it (xmm, or ymm for 256-bit
//      register arguments or results), and how many result registers to store. Every vector
//      register is loaded from vector_in, so argument registers and garbage need no asm of their
//      own; the integer results (rax, rdx / eax, edx) are always stored.
//   2. Declare it below as `extern "C" void vvtest_stub_read4(call_frame*);`.
//   3. Write the wrapper in call.cpp: start from a default call_frame (all garbage), put the
//      integer arguments in int_arg[] (x86-64: rdi, rsi, rdx, rcx, r8, r9), the stack arguments
//      in stack_args at the byte offsets the convention gives (the first byte is the first stack
//      argument; put_stack_* help), the vector arguments in vector_in[k] for register k, and set
//      expected_pop to the bytes the callee removes (4 for the i386 hidden result pointer).
//      Run the stub, copy vector_out[k] / int_result[] to the caller, return report().
#pragma once

#include <velvane/velvane.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vvtest {

// Bits of call_report::bad_registers, one per callee-saved register.
#if defined(__x86_64__)
enum callee_saved_bit : uint32_t {
    saved_rbx = 1u << 0,
    saved_rbp = 1u << 1,
    saved_r12 = 1u << 2,
    saved_r13 = 1u << 3,
    saved_r14 = 1u << 4,
    saved_r15 = 1u << 5,
};
constexpr unsigned callee_saved_count = 6;
#else
enum callee_saved_bit : uint32_t {
    saved_ebx = 1u << 0,
    saved_esi = 1u << 1,
    saved_edi = 1u << 2,
    saved_ebp = 1u << 3,
};
constexpr unsigned callee_saved_count = 4;
#endif
// Name of the register of bit number n ("rbx", "ebx", ...).
const char* callee_saved_name(unsigned n);

// What one call did to the state the convention says it must keep.
struct call_report {
    uint32_t bad_registers = 0; // callee_saved_bit per register that did not hold its sentinel
    intptr_t stack_delta = 0;   // stack pointer after return minus at the call, minus the bytes
                                // the shape's callee removes: 0 for a correct kernel
    bool mxcsr_changed = false; // rounding, exception masks, FTZ or DAZ after the call differ
                                // from the state the call was made under
    bool direction_flag_set = false;
    uint32_t mxcsr_before = 0;  // raw values, status flags included: the caller's,
    uint32_t mxcsr_call = 0;    // the one loaded for the call,
    uint32_t mxcsr_after = 0;   // and the one the call left

    bool clean() const {
        return bad_registers == 0 && stack_delta == 0 && !mxcsr_changed && !direction_flag_set;
    }
    // "clean", or e.g. "clobbered rbx r15; stack moved by 8 bytes", for failure messages.
    std::string describe() const;
};

// Single-sample read: descriptor (x86-64 rdi; i386 the one 4-byte stack argument, which the
// caller removes), the 16-byte coordinate in xmm0, the sample back in xmm0. coord16 and
// result16 need no alignment.
call_report call_read1(velvane::table_entry entry, const velvane::image_descriptor* d,
                       const void* coord16, void* result16);

// ---------------------------------------------------------------------------------------------
// The block a stub works from. The same layout in both builds (addresses in 8-byte slots, the
// 32-bit build using the low word); the stubs hard-code these offsets.
union alignas(32) vector_slot {
    uint8_t b[32];
    uint32_t u[8];
    float f[8];
};

struct alignas(32) call_frame {
    // inputs
    uint64_t target = 0;         // address called
    uint64_t expected_pop = 0;   // bytes of stack arguments the callee removes
    uint64_t int_arg[6];         // x86-64 rdi, rsi, rdx, rcx, r8, r9; unused by the i386 stubs
    // outputs
    uint64_t int_result[2] = {}; // rax, rdx (i386: eax, edx in the low words)
    int64_t stack_delta = 0;
    uint32_t bad_registers = 0;
    uint32_t mxcsr_before = 0;
    uint32_t mxcsr_after = 0;
    uint32_t eflags_after = 0;
    uint64_t saved_sp = 0;       // the stub's own stack pointer, restored after the call
    uint64_t call_sp = 0;        // stack pointer at the call instruction
    uint32_t mxcsr_call;         // input: loaded right before the call (call_mxcsr_scope)
    uint8_t reserved[4] = {};
    // vector registers xmm/ymm 0-15 (i386: 0-7) before and after the call
    vector_slot vector_in[16];
    vector_slot vector_out[16];
    // copied to the stack at the call; stack_args[0] is the first stack argument
    static constexpr size_t stack_bytes = 256;
    alignas(16) uint8_t stack_args[stack_bytes];

    // Every input filled with its garbage pattern.
    call_frame();
    void put_stack_word(size_t offset, uint32_t value);
    void put_stack_address(size_t offset, const void* p); // 4 bytes (i386) or 8 (x86-64)
    call_report report() const;
};

extern "C" void vvtest_stub_read1(call_frame* frame);

// ---------------------------------------------------------------------------------------------
// The MXCSR the stubs call under. While a scope lives, every stub call of its thread is made
// under `mxcsr` (the stub loads it right before the call and restores the caller's after), and
// a call's mxcsr_changed compares against it. Scopes nest; the innermost holds.
class call_mxcsr_scope {
public:
    explicit call_mxcsr_scope(uint32_t mxcsr);
    ~call_mxcsr_scope();
    call_mxcsr_scope(const call_mxcsr_scope&) = delete;
    call_mxcsr_scope& operator=(const call_mxcsr_scope&) = delete;

private:
    bool had_outer_;
    uint32_t outer_;
};

// The control states besides the default (0x1F80) that no kernel may let move a memory access:
// round toward zero, down, up, and round up with flush-to-zero and denormals-are-zero.
constexpr uint32_t default_mxcsr = 0x1F80;
constexpr uint32_t non_default_mxcsr[] = {0x7F80, 0x3F80, 0x5F80, 0xFFC0};

// Runs `body(values_defined)` once under the default MXCSR (values_defined true) and once under
// each non-default state (false: the values then depend on the rounding mode and are not the
// model's; only memory safety and the calling convention are checked).
template <class Body>
void under_every_control_state(Body&& body) {
    {
        call_mxcsr_scope scope(default_mxcsr);
        body(true);
    }
    for (uint32_t mxcsr : non_default_mxcsr) {
        call_mxcsr_scope scope(mxcsr);
        body(false);
    }
}

} // namespace vvtest
