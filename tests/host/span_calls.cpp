/*
 * Calls a span read through a call_frame: places the arguments by position, runs the one stub both
 * layouts share, and hands back the low 32 bits of the integer result with the frame's report. The
 * two calls differ only in their destination: one array at position 3, or four at positions 3 to
 * 6.
 */
#include "host/span_calls.hpp"

#include <cstring>

namespace vvtest {

namespace {

uint64_t address_of(velvane::table_entry e) { return uint64_t(reinterpret_cast<uintptr_t>(e)); }

// The n-th integer argument: x86-64 its register (the seventh the first stack slot), i386 the
// 4-byte stack word at 4n.
void put_integer(call_frame& f, unsigned n, uintptr_t value) {
#if defined(__x86_64__)
    // Registers take positions 0 to 5, so the A array at n = 6 goes to stack byte 8 * (6 - 6) = 0.
    if (n < 6) f.int_arg[n] = uint64_t(value);
    else std::memcpy(f.stack_args + 8 * (n - 6), &value, 8);
#else
    f.put_stack_word(4 * n, uint32_t(value));
#endif
}

// start_index is 32 bits: on x86-64 the upper half of its register is garbage the kernel must
// not look at.
void put_start_index(call_frame& f, int32_t start_index) {
#if defined(__x86_64__)
    // For start_index -1 the register holds 0xBAD5EED0FFFFFFFF. The step through uint32_t matters:
    // sign extension would set the upper half to ones and wipe out the garbage.
    f.int_arg[1] = 0xBAD5EED000000000ull | uint64_t(uint32_t(start_index));
#else
    f.put_stack_word(4, uint32_t(start_index));
#endif
}

// Sets just the low 16 bytes of each register; the bytes above keep what the frame already held.
void put_vectors(call_frame& f, const void* origin16, const void* step16) {
    std::memcpy(f.vector_in[0].b, origin16, 16);
    std::memcpy(f.vector_in[1].b, step16, 16);
}

}  // namespace

call_report call_read_span_plain(velvane::table_entry entry, const velvane::image_descriptor* d,
                                 int32_t start_index, uintptr_t sample_count, void* samples,
                                 const void* origin16, const void* step16, uint32_t* result) {
    call_frame f;
    f.target = address_of(entry);
    put_integer(f, 0, reinterpret_cast<uintptr_t>(d));
    put_start_index(f, start_index);
    put_integer(f, 2, sample_count);
    put_integer(f, 3, reinterpret_cast<uintptr_t>(samples));
    put_vectors(f, origin16, step16);
    vvtest_stub_read_span(&f);
    *result = uint32_t(f.int_result[0]);
    return f.report();
}

call_report call_read_span_transposed(velvane::table_entry entry, const velvane::image_descriptor* d,
                                      int32_t start_index, uintptr_t sample_count, float* r, float* g,
                                      float* b, float* a, const void* origin16, const void* step16,
                                      uint32_t* result) {
    call_frame f;
    f.target = address_of(entry);
    put_integer(f, 0, reinterpret_cast<uintptr_t>(d));
    put_start_index(f, start_index);
    put_integer(f, 2, sample_count);
    put_integer(f, 3, reinterpret_cast<uintptr_t>(r));
    put_integer(f, 4, reinterpret_cast<uintptr_t>(g));
    put_integer(f, 5, reinterpret_cast<uintptr_t>(b));
    put_integer(f, 6, reinterpret_cast<uintptr_t>(a));
    put_vectors(f, origin16, step16);
    vvtest_stub_read_span(&f);
    *result = uint32_t(f.int_result[0]);
    return f.report();
}

}  // namespace vvtest
