/*
 * Turns plain C++ arguments into the register and stack contents of a call_frame, runs the
 * assembly stub for the chosen tier, and copies the results back out. Both calls take the same
 * path: fill the frame, run one stub, read its outputs, return the frame's report.
 */
#include "host/read4_calls.hpp"

#include <cstring>
#include <stdexcept>

namespace vvtest {

namespace {

uint64_t address_of(velvane::table_entry e) { return uint64_t(reinterpret_cast<uintptr_t>(e)); }
#if defined(__x86_64__)
// Only the x86-64 shapes pass pointers in integer registers; the 32-bit ones put them on the stack.
uint64_t address_of(const void* p) { return uint64_t(reinterpret_cast<uintptr_t>(p)); }
#endif

}  // namespace

call_report call_read4(velvane::table_entry entry, bool avx, const velvane::image_descriptor* d,
                       const void* coords, unsigned coordinate_count, void* results64) {
    // Bounds the copy loop below: with 3 vectors it reads 48 bytes of coords and fills
    // vector_in[0] to [2].
    if (coordinate_count < 2 || coordinate_count > 3) throw std::invalid_argument("call_read4: 2 or 3 coordinates");
    call_frame f;
    f.target = address_of(entry);
#if defined(__x86_64__)
    f.int_arg[0] = address_of(d);
#else
    f.put_stack_address(0, d);
#endif
    // Only the low 16 bytes of each register are set: the rest keeps its garbage pattern.
    const auto* c = static_cast<const uint8_t*>(coords);
    for (unsigned k = 0; k < coordinate_count; ++k) std::memcpy(f.vector_in[k].b, c + 16 * k, 16);
    auto* out = static_cast<uint8_t*>(results64);
    if (avx) {
        vvtest_stub_read4_avx(&f);
        // Two 32-byte registers give the same 64-byte layout as the four 16-byte ones of the SSE
        // branch, so result k starts at byte 16 * k either way.
        std::memcpy(out, f.vector_out[0].b, 32);
        std::memcpy(out + 32, f.vector_out[1].b, 32);
    } else {
        vvtest_stub_read4_sse(&f);
        for (unsigned k = 0; k < 4; ++k) std::memcpy(out + 16 * k, f.vector_out[k].b, 16);
    }
    return f.report();
}

call_report call_read8(velvane::table_entry entry, bool avx, void* result_area,
                       const velvane::image_descriptor* d, const float x[8], const float y[8],
                       uintptr_t* returned) {
    call_frame f;
    f.target = address_of(entry);
#if defined(__x86_64__)
    f.int_arg[0] = address_of(result_area);
    f.int_arg[1] = address_of(d);
    if (avx) {
        std::memcpy(f.vector_in[0].b, x, 32);
        std::memcpy(f.vector_in[1].b, y, 32);
    } else {
        // x and y travel by value on the stack here: x[5] sits at byte 20, y[5] at byte 52.
        std::memcpy(f.stack_args, x, 32);
        std::memcpy(f.stack_args + 32, y, 32);
    }
#else
    f.put_stack_address(0, result_area);
    f.put_stack_address(4, d);
    // The callee pops the area's 4-byte slot and leaves the descriptor's, hence 4 and not 8.
    f.expected_pop = 4;
    if (avx) {
        std::memcpy(f.vector_in[0].b, x, 32);
        std::memcpy(f.vector_in[1].b, y, 32);
    } else {
        std::memcpy(f.vector_in[0].b, x, 16);
        std::memcpy(f.vector_in[1].b, x + 4, 16);
        std::memcpy(f.vector_in[2].b, y, 16);
        std::memcpy(f.vector_in[3].b, y + 4, 16);
    }
#endif
    if (avx) vvtest_stub_read8_avx(&f);
    else vvtest_stub_read8_sse(&f);
    *returned = uintptr_t(f.int_result[0]);
    return f.report();
}

}  // namespace vvtest
