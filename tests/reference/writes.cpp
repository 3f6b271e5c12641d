// Write-side reference: value conversions and the store sequence of span writes.
#include "reference/model.hpp"

namespace ref {

uint32_t write_lane_ii(int32_t v) { return bits_of(float(v)); }

uint32_t write_lane_ui(uint32_t v) {
    // Each half converts exactly; the one rounding happens in the final add.
    float hi = float(int32_t(v >> 16));
    float lo = float(int32_t(v & 0x0000FFFFu));
    float scaled = hi * 65536.0f;
    return bits_of(scaled + lo);
}

stored_pixel write_value_fi(const uint32_t value[4]) { return {value[0], value[1]}; }

stored_pixel write_value_ii(const int32_t value[4]) {
    return {write_lane_ii(value[0]), write_lane_ii(value[1])};
}

stored_pixel write_value_ui(const uint32_t value[4]) {
    return {write_lane_ui(value[0]), write_lane_ui(value[1])};
}

stored_pixel convert_pixel(const uint32_t value[4]) { return {value[0], value[1]}; }

std::vector<span_store> span_write_plan(uintptr_t destination, size_t pixel_count, bool transposed) {
    std::vector<span_store> plan;
    const source_load single_load = transposed ? source_load::scalar : source_load::aligned16;
    size_t i = 0;
    auto single = [&] {
        plan.push_back({8, i, 8 * i, false, single_load});
        ++i;
    };
    auto group = [&](source_load load) {
        plan.push_back({16, i, 8 * i, true, load});
        plan.push_back({16, i + 2, 8 * i + 16, true, load});
        i += 4;
    };
    const bool aligned_start = destination % 16 == 0;
    if (!aligned_start) {
        // Singles until the next pixel's address is a multiple of 16 (never, when the start is
        // not a multiple of 8).
        while (i < pixel_count) {
            single();
            if ((destination + 8 * i) % 16 == 0) break;
        }
    }
    const source_load group_load = aligned_start ? source_load::aligned16 : source_load::unaligned16;
    while (pixel_count - i >= 4 && (destination + 8 * i) % 16 == 0) group(group_load);
    while (i < pixel_count) single();
    return plan;
}

} // namespace ref
