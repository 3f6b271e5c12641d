/*
 * Builds a call_frame for one write entry at a time, runs it through the stub for that calling
 * shape and hands back the frame's report. Each call function keeps the same order: target
 * address, arguments, stub, then any integer result, then the report. The frame is a local, so
 * nothing carries over from one call to the next. Where x86-64 and i386 pass arguments
 * differently, the preprocessor picks the slots, and these must agree with what the stub loads.
 */
#include "host/write_calls.hpp"

#include <cstring>

namespace vvtest {

namespace {

// Called only from x86-64 branches, hence maybe_unused for the i386 build. Casting through
// uintptr_t makes the widening unsigned, so a 32-bit address such as 0x80001000 does not pick up
// high one bits.
[[maybe_unused]] uint64_t address_of(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }
uint64_t address_of(velvane::table_entry e) { return uint64_t(reinterpret_cast<uintptr_t>(e)); }

// The n-th integer argument: x86-64 its register, i386 the 4-byte stack word at 4n.
void put_integer(call_frame& f, unsigned n, uintptr_t value) {
#if defined(__x86_64__)
    f.int_arg[n] = uint64_t(value);
#else
    // Argument 4, for example, lands at bytes 16 to 19.
    f.put_stack_word(4 * n, uint32_t(value));
#endif
}

// Copies size bytes, 16 for an xmm and 32 for a ymm value; register bytes beyond size stay as the
// frame had them.
void put_vector(call_frame& f, unsigned reg, const void* bytes, size_t size) {
    std::memcpy(f.vector_in[reg].b, bytes, size);
}

// Where the four-pixel writes and the AVX eight-pixel writes take the descriptor and the
// coordinate vector: rdi and xmm4 in x86-64; in the 32-bit build the first stack argument and
// the 16 bytes after the first 16 of the stack arguments.
void put_descriptor_and_coordinate(call_frame& f, const velvane::image_descriptor* d, const void* coord16) {
#if defined(__x86_64__)
    f.int_arg[0] = address_of(d);
    put_vector(f, 4, coord16, 16);
#else
    f.put_stack_address(0, d);
    std::memcpy(f.stack_args + 16, coord16, 16);
#endif
}

// Meaningful only after the stub has run; on i386 the cast keeps the low 32 bits.
uintptr_t integer_result(const call_frame& f) { return uintptr_t(f.int_result[0]); }

}  // namespace

call_report call_write1(velvane::table_entry entry, const velvane::image_descriptor* d,
                        const void* value16, const void* coord16) {
    call_frame f;
    f.target = address_of(entry);
    put_integer(f, 0, reinterpret_cast<uintptr_t>(d));
    put_vector(f, 0, value16, 16);
    put_vector(f, 1, coord16, 16);
    vvtest_stub_write1(&f);
    return f.report();
}

call_report call_write4(velvane::table_entry entry, const velvane::image_descriptor* d,
                        const void* values64, const void* coord16) {
    call_frame f;
    f.target = address_of(entry);
    const auto* values = static_cast<const uint8_t*>(values64);
    // Value 3 comes from bytes 48 to 63; vector 4 is left for the x86-64 coordinate.
    for (unsigned k = 0; k < 4; ++k) put_vector(f, k, values + 16 * k, 16);
    put_descriptor_and_coordinate(f, d, coord16);
    vvtest_stub_write4(&f);
    return f.report();
}

call_report call_write8(velvane::table_entry entry, bool avx, const velvane::image_descriptor* d,
                        const void* values128, const void* coord16) {
    call_frame f;
    f.target = address_of(entry);
    const auto* values = static_cast<const uint8_t*>(values128);
    if (avx) {
        for (unsigned k = 0; k < 4; ++k) put_vector(f, k, values + 32 * k, 32);
        put_descriptor_and_coordinate(f, d, coord16);
        vvtest_stub_write8_avx(&f);
    } else {
#if defined(__x86_64__)
        // All four 256-bit values fill stack bytes 0 to 127, so vector 0 is free for the
        // coordinate.
        std::memcpy(f.stack_args, values, 128);
        f.int_arg[0] = address_of(d);
        put_vector(f, 0, coord16, 16);
#else
        for (unsigned k = 0; k < 4; ++k) put_vector(f, k, values + 16 * k, 16);
        // Values 2 and 3 take stack bytes 0 to 63, the descriptor 64 to 67 and the coordinate 80
        // to 95; bytes 68 to 79 are not set.
        std::memcpy(f.stack_args, values + 64, 64);
        f.put_stack_address(64, d);
        std::memcpy(f.stack_args + 80, coord16, 16);
#endif
        vvtest_stub_write8_sse(&f);
    }
    return f.report();
}

call_report call_write_span_plain(velvane::table_entry entry, const velvane::image_descriptor* d,
                                  uintptr_t x, uintptr_t y, uintptr_t count, const void* source,
                                  uintptr_t* result) {
    call_frame f;
    f.target = address_of(entry);
    put_integer(f, 0, reinterpret_cast<uintptr_t>(d));
    put_integer(f, 1, x);
    put_integer(f, 2, y);
    put_integer(f, 3, count);
    put_integer(f, 4, reinterpret_cast<uintptr_t>(source));
    vvtest_stub_write_span(&f);
    *result = integer_result(f);
    return f.report();
}

// Uses the same stub as the plain span. The address of g is the sixth integer argument, i386 stack
// bytes 20 to 23, a slot the plain call does not set.
call_report call_write_span_transposed(velvane::table_entry entry,
                                       const velvane::image_descriptor* d, uintptr_t x,
                                       uintptr_t y, uintptr_t count, const float* r,
                                       const float* g, uintptr_t* result) {
    call_frame f;
    f.target = address_of(entry);
    put_integer(f, 0, reinterpret_cast<uintptr_t>(d));
    put_integer(f, 1, x);
    put_integer(f, 2, y);
    put_integer(f, 3, count);
    put_integer(f, 4, reinterpret_cast<uintptr_t>(r));
    put_integer(f, 5, reinterpret_cast<uintptr_t>(g));
    vvtest_stub_write_span(&f);
    *result = integer_result(f);
    return f.report();
}

call_report call_convert_pixel(velvane::table_entry entry, const void* value16, void* pixel8) {
    call_frame f;
    f.target = address_of(entry);
    put_integer(f, 0, reinterpret_cast<uintptr_t>(value16));
    put_integer(f, 1, reinterpret_cast<uintptr_t>(pixel8));
    vvtest_stub_convert_pixel(&f);
    return f.report();
}

// Sets nothing but the target, so the argument slots reach the stub as the frame's construction
// left them.
call_report call_write8_array(velvane::table_entry entry, uintptr_t* result) {
    call_frame f;
    f.target = address_of(entry);
    vvtest_stub_write8_array(&f);
    *result = integer_result(f);
    return f.report();
}

}  // namespace vvtest
