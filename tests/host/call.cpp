/*
 * Prepares the register and stack image that an assembly stub loads before calling a table entry,
 * then turns what the stub recorded into a report on the calling convention. A new call_frame
 * holds marker values in its argument slots; a wrapper such as call_read1 overwrites the real
 * arguments, runs the stub, copies the result out and returns report(). The MXCSR for the call is
 * picked when the frame is constructed, so a call_mxcsr_scope has to be alive on that thread by
 * then.
 */
#include "host/call.hpp"

#include <xmmintrin.h>

#include <cstdio>
#include <cstring>

namespace vvtest {

// The stubs hard-code these offsets (FRAME_* in <arch>/stub_macros.inc).
static_assert(offsetof(call_frame, target) == 0);
static_assert(offsetof(call_frame, expected_pop) == 8);
static_assert(offsetof(call_frame, int_arg) == 16);
static_assert(offsetof(call_frame, int_result) == 64);
static_assert(offsetof(call_frame, stack_delta) == 80);
static_assert(offsetof(call_frame, bad_registers) == 88);
static_assert(offsetof(call_frame, mxcsr_before) == 92);
static_assert(offsetof(call_frame, mxcsr_after) == 96);
static_assert(offsetof(call_frame, eflags_after) == 100);
static_assert(offsetof(call_frame, saved_sp) == 104);
static_assert(offsetof(call_frame, call_sp) == 112);
static_assert(offsetof(call_frame, mxcsr_call) == 120);
// Sixteen registers of eight 32-bit lanes take 512 bytes, which puts vector_out at 128 + 512 = 640
// and stack_args at 640 + 512 = 1152.
static_assert(offsetof(call_frame, vector_in) == 128);
static_assert(offsetof(call_frame, vector_out) == 640);
static_assert(offsetof(call_frame, stack_args) == 1152);
static_assert(sizeof(call_frame) == 1408);

namespace {
// Sticky exception flags, which ordinary float arithmetic may raise; report() leaves them out of
// its comparison.
constexpr uint32_t mxcsr_status_flags = 0x3F;
constexpr uint32_t eflags_direction = 1u << 10;

thread_local bool scoped_mxcsr_set = false;
thread_local uint32_t scoped_mxcsr = 0;
} // namespace

// The initialisers save the outer setting before the body replaces it, so scopes nest if they end
// in reverse order on the thread that opened them.
call_mxcsr_scope::call_mxcsr_scope(uint32_t mxcsr) : had_outer_(scoped_mxcsr_set), outer_(scoped_mxcsr) {
    scoped_mxcsr_set = true;
    scoped_mxcsr = mxcsr;
}

call_mxcsr_scope::~call_mxcsr_scope() {
    scoped_mxcsr_set = had_outer_;
    scoped_mxcsr = outer_;
}

// The order here is the bit order of bad_registers: bit 2 means r12 on x86-64 and edi on i386.
const char* callee_saved_name(unsigned n) {
#if defined(__x86_64__)
    static const char* const names[callee_saved_count] = {"rbx", "rbp", "r12", "r13", "r14", "r15"};
#else
    static const char* const names[callee_saved_count] = {"ebx", "esi", "edi", "ebp"};
#endif
    return n < callee_saved_count ? names[n] : "?";
}

std::string call_report::describe() const {
    if (clean()) return "clean";
    std::string s;
    auto part = [&s](const std::string& text) { s += (s.empty() ? "" : "; ") + text; };
    if (bad_registers != 0) {
        std::string regs = "clobbered";
        for (unsigned n = 0; n < callee_saved_count; ++n)
            if (bad_registers & (1u << n)) regs += std::string(" ") + callee_saved_name(n);
        part(regs);
    }
    if (stack_delta != 0) part("stack moved by " + std::to_string(stack_delta) + " bytes");
    if (mxcsr_changed) {
        char text[64];
        snprintf(text, sizeof text, "MXCSR 0x%04X -> 0x%04X", unsigned(mxcsr_call),
                 unsigned(mxcsr_after));
        part(text);
    }
    if (direction_flag_set) part("direction flag left set");
    return s;
}

// Signalling NaNs as floats, non-canonical (x86-64) or improbable (i386) as addresses; the low
// bytes tell registers and lanes apart in a dump.
call_frame::call_frame() : mxcsr_call(scoped_mxcsr_set ? scoped_mxcsr : _mm_getcsr()) {
    for (unsigned k = 0; k < 6; ++k)
        int_arg[k] = 0x7FA2000000000000ull | (0x7FA20000ull + k);
    for (unsigned r = 0; r < 16; ++r)
        for (unsigned lane = 0; lane < 8; ++lane) {
            // Register 3, lane 2 holds 0x7FA00302. The outputs start with 0xFF in the register
            // byte, which no input has, so a result lane that was never stored stands out.
            vector_in[r].u[lane] = 0x7FA00000u | (r << 8) | lane;
            vector_out[r].u[lane] = 0x7FA0FF00u | lane;
        }
    for (size_t w = 0; w < stack_bytes / 4; ++w) {
        uint32_t v = 0x7FA10000u | uint32_t(w);
        std::memcpy(stack_args + 4 * w, &v, 4);
    }
}

void call_frame::put_stack_word(size_t offset, uint32_t value) {
    std::memcpy(stack_args + offset, &value, 4);
}

void call_frame::put_stack_address(size_t offset, const void* p) {
    // The copy is as wide as a pointer, one native stack slot: 4 bytes on i386, 8 on x86-64.
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    std::memcpy(stack_args + offset, &v, sizeof v);
}

call_report call_frame::report() const {
    call_report r;
    r.bad_registers = bad_registers;
    r.stack_delta = intptr_t(stack_delta);
    r.mxcsr_before = mxcsr_before;
    r.mxcsr_call = mxcsr_call;
    r.mxcsr_after = mxcsr_after;
    // 0x1F80 becoming 0x1FA0 differs only in a status flag and passes; 0x1F80 becoming 0x9F80
    // leaves 0x8000, a changed control bit.
    r.mxcsr_changed = ((mxcsr_call ^ mxcsr_after) & ~mxcsr_status_flags) != 0;
    r.direction_flag_set = (eflags_after & eflags_direction) != 0;
    return r;
}

namespace {
uint64_t address_of(velvane::table_entry entry) {
    return uint64_t(reinterpret_cast<uintptr_t>(entry));
}
} // namespace

call_report call_read1(velvane::table_entry entry, const velvane::image_descriptor* d,
                       const void* coord16, void* result16) {
    call_frame f;
    f.target = address_of(entry);
#if defined(__x86_64__)
    f.int_arg[0] = uint64_t(reinterpret_cast<uintptr_t>(d));
#else
    f.put_stack_address(0, d);
#endif
    // Only lanes 0-3 are replaced; the upper four keep their markers.
    std::memcpy(f.vector_in[0].b, coord16, 16);
    vvtest_stub_read1(&f);
    std::memcpy(result16, f.vector_out[0].b, 16);
    return f.report();
}

} // namespace vvtest
