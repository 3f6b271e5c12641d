// Kernels keep no state: many threads calling reads on one image and writes to their own rows
// of another get, and store, exactly what one thread alone does.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "host/call.hpp"
#include "host/library.hpp"
#include "host/test_image.hpp"
#include "host/write_calls.hpp"

namespace {

using namespace vvtest;
namespace te = velvane::transposed_entry;

constexpr int thread_count = 8;
// One row per thread, so the write test can give each thread a row no other thread touches.
constexpr int width = 16, height = thread_count;

// Red is unique per pixel because width stays below 100: (3, 2) holds 203 and -1.5.
velvane::pixel counting(int x, int y, int) { return {float(x + 100 * y), -0.5f * float(x)}; }

// Reads of several families at positions derived from `seed`, concatenated.
std::vector<uint32_t> read_sequence(const test_image& img, unsigned seed) {
    const auto& lib = loaded_library::get();
    // Offsets 26 and 27 have bit 3 set and take normalized coordinates; 1 and 17 do not.
    const unsigned slots[] = {te::read_2d_ff + 1, te::read_2d_ff + 26, te::read_2d_ff + 27, te::read_2d_ff + 17};
    std::vector<uint32_t> out;
    uint32_t state = seed;
    for (int i = 0; i < 2000; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so a seed yields the same positions on every run,
        // alone or threaded.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, which keeps u in [0, 1).
        const float u = float(state >> 8) / float(1 << 24);
        for (tier t : all_tiers)
            for (unsigned slot : slots) {
                const bool normalized = (slot - te::read_2d_ff) & 8;
                // x overshoots both edges: about -0.1 to 1.1 normalized, -1.5 to 17.5 in pixels
                // for a width of 16.
                const float c[4] = {normalized ? u * 1.2f - 0.1f : u * 19.0f - 1.5f,
                                    normalized ? 1.0f - u : (1.0f - u) * float(height), 0.0f, 0.0f};
                uint32_t r[4];
                call_read1(lib.entry(t, layout::transposed, slot), img.descriptor(), c, r);
                // Results are kept as raw bits, so the later comparison is exact even for NaN or
                // -0.0.
                out.insert(out.end(), r, r + 4);
            }
    }
    return out;
}

TEST(Concurrency, ReadsFromManyThreadsMatchOneThread) {
    const test_image img(image_shape::two_d(width, height), counting);
    // Sized before any thread starts, so each thread assigns its own element and nothing
    // reallocates.
    std::vector<std::vector<uint32_t>> alone(thread_count), together(thread_count);
    for (int k = 0; k < thread_count; ++k) alone[k] = read_sequence(img, 1000u + unsigned(k));
    std::vector<std::thread> threads;
    for (int k = 0; k < thread_count; ++k)
        threads.emplace_back([&, k] { together[k] = read_sequence(img, 1000u + unsigned(k)); });
    // Joining first makes every result complete and visible before it is compared.
    for (std::thread& t : threads) t.join();
    for (int k = 0; k < thread_count; ++k) EXPECT_EQ(together[k], alone[k]) << "thread " << k;
}

TEST(Concurrency, WritesFromManyThreadsStoreOnlyTheirOwnPixels) {
    test_image img(image_shape::two_d(width, height), counting);
    const auto& lib = loaded_library::get();
    // Thread k writes row k, pixel by pixel, in every tier in turn.
    const auto write_row = [&](int k) {
        for (int pass = 0; pass < 200; ++pass)
            for (int x = 0; x < width; ++x) {
                // The tier shifts with both pixel and pass, so successive passes rewrite a pixel
                // through different tiers.
                const tier t = all_tiers[size_t(x + pass) % all_tiers.size()];
                // Red names the writing thread and green the column, so a misplaced store shows up
                // in the check below.
                const float value[4] = {float(k), float(x), 7.0f, 7.0f};
                const int32_t coord[4] = {x, k, 0, 0};
                call_write1(lib.entry(t, layout::transposed, te::write_2d_fi), img.descriptor(), value, coord);
            }
    };
    std::vector<std::thread> threads;
    for (int k = 0; k < thread_count; ++k) threads.emplace_back(write_row, k);
    for (std::thread& t : threads) t.join();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const velvane::pixel p = img.pixel_at(x, y);
            EXPECT_EQ(p.r, float(y)) << x << ", " << y;
            EXPECT_EQ(p.g, float(x)) << x << ", " << y;
        }
}

}  // namespace
