// Checks of the test host itself (call stubs, guarded memory, test images) against deliberately
// good and bad callees, so that a clean report from a kernel means something.
#include "host/call.hpp"
#include "host/guarded.hpp"
#include "host/test_image.hpp"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

extern "C" {
void vvtest_selftest_identity();
void vvtest_selftest_clobber_two();
void vvtest_selftest_pop_four();
void vvtest_selftest_round_down();
void vvtest_selftest_mxcsr();
void vvtest_selftest_return_xmm1();
void vvtest_selftest_first_argument();
void vvtest_selftest_entry_sp();
}

namespace {

using vvtest::call_read1;
using vvtest::call_report;
using vvtest::placement;

// Lanes are kept as raw 32-bit words so that results compare bit for bit. As floats, a NaN lane
// would never equal itself.
struct vec4 {
    uint32_t u[4];
};

// Runs one callee through the stub. arg is a void pointer so that a test can pass null or a plain
// block of words; the cast only relabels the address, and it is up to the callee whether it is
// dereferenced. out is zeroed first, so its bytes are determinate whatever the call stores there.
vec4 call(velvane::table_entry f, const void* arg, vec4 in, call_report* report) {
    vec4 out;
    std::memset(&out, 0, sizeof out);
    *report = call_read1(f, static_cast<const velvane::image_descriptor*>(arg), &in, &out);
    return out;
}

// The four lanes differ, so a swapped or duplicated lane shows in a memcmp.
const vec4 coordinate{{0x3F800000u, 0x40000000u, 0x40400000u, 0xC0800000u}}; // 1, 2, 3, -4

TEST(CallStub, IdentityCalleeIsCleanAndReturnsItsArgument) {
    call_report r;
    vec4 out = call(vvtest_selftest_identity, nullptr, coordinate, &r);
    EXPECT_TRUE(r.clean()) << r.describe();
    EXPECT_EQ(0, std::memcmp(&out, &coordinate, 16));
}

TEST(CallStub, ReportsEachClobberedCalleeSavedRegister) {
    call_report r;
    call(vvtest_selftest_clobber_two, nullptr, coordinate, &r);
#if defined(__x86_64__)
    // The exact mask is compared, not just a non-zero one: a register missed by the stub and a
    // register blamed wrongly both fail. The text is checked too, as it is what other tests print
    // on failure.
    EXPECT_EQ(uint32_t(vvtest::saved_rbx | vvtest::saved_r15), r.bad_registers) << r.describe();
    EXPECT_EQ("clobbered rbx r15", r.describe());
#else
    EXPECT_EQ(uint32_t(vvtest::saved_ebx | vvtest::saved_edi), r.bad_registers) << r.describe();
    EXPECT_EQ("clobbered ebx edi", r.describe());
#endif
    // The two kinds of damage are reported apart: lost registers leave the stack balance at 0, yet
    // are enough to make the report not clean.
    EXPECT_EQ(0, r.stack_delta);
    EXPECT_FALSE(r.clean());
}

TEST(CallStub, ReportsCalleePoppingTheCallersStack) {
    call_report r;
    call(vvtest_selftest_pop_four, nullptr, coordinate, &r);
    // stack_delta is the number of bytes popped minus the number expected. call_read1 expects none
    // here, so a callee popping four gives 4 - 0 = 4.
    EXPECT_EQ(4, r.stack_delta) << r.describe();
    EXPECT_EQ(0u, r.bad_registers);
    EXPECT_FALSE(r.clean());
}

// The hidden-result-pointer shape of the 32-bit build expects exactly this pop.
TEST(CallStub, ExpectedPopIsNotAnImbalance) {
    // The frame is filled by hand because call_read1 has no parameter for expected_pop. Only the
    // stack balance matters here, so no coordinate is set.
    vvtest::call_frame f;
    f.target = reinterpret_cast<uintptr_t>(&vvtest_selftest_pop_four);
    f.expected_pop = 4;
    vvtest_stub_read1(&f);
    EXPECT_TRUE(f.report().clean()) << f.report().describe();
    // The frame is used again with expected_pop still 4. The identity callee pops nothing, hence 0
    // - 4 = -4: a pop that fails to happen is an imbalance as well.
    f.target = reinterpret_cast<uintptr_t>(&vvtest_selftest_identity);
    vvtest_stub_read1(&f);
    EXPECT_EQ(-4, f.report().stack_delta);
}

TEST(CallStub, ReportsChangedRoundingModeAndRestoresTheCallers) {
    call_report r;
    call(vvtest_selftest_round_down, nullptr, coordinate, &r);
    EXPECT_TRUE(r.mxcsr_changed) << r.describe();
    // Mask 0x6000 selects the rounding control bits of MXCSR. Nearest is 00 and down is 01, so
    // going from one to the other flips bit 13 alone, which is 0x2000.
    EXPECT_EQ(0x2000u, (r.mxcsr_before ^ r.mxcsr_after) & 0x6000u);
    // volatile keeps the compiler from folding the division, so it runs under the rounding mode in
    // force after the call. Nearest rounds 1/3 up to 0.33333334; a mode left at round down would
    // give 0.33333331 and fail.
    volatile float one = 1.0f, three = 3.0f;
    EXPECT_EQ(0.33333334f, one / three); // round to nearest again
}

// Under a call_mxcsr_scope the callee runs under the scope's state, a callee that keeps it is
// clean, mxcsr_changed compares with that state (setting the round-down bit changes
// nothing under round-down or toward zero, and changes round-up), and the caller's MXCSR comes back after each call.
TEST(CallStub, CallsUnderTheScopesMxcsrAndComparesWithIt) {
    const uint32_t callers = _mm_getcsr() & ~0x3Fu;
    for (uint32_t mxcsr : vvtest::non_default_mxcsr) {
        vvtest::call_mxcsr_scope scope(mxcsr);
        call_report r;
        const vec4 seen = call(vvtest_selftest_mxcsr, nullptr, coordinate, &r);
        EXPECT_EQ(mxcsr, seen.u[0] & ~0x3Fu);
        EXPECT_TRUE(r.clean()) << r.describe();
        EXPECT_EQ(mxcsr, r.mxcsr_call);
        EXPECT_EQ(callers, _mm_getcsr() & ~0x3Fu);
        call(vvtest_selftest_round_down, nullptr, coordinate, &r);
        EXPECT_EQ((mxcsr & 0x2000u) == 0, r.mxcsr_changed)
            << std::hex << mxcsr << ": " << r.describe();
        EXPECT_EQ(callers, _mm_getcsr() & ~0x3Fu);
    }
    call_report r;
    const vec4 seen = call(vvtest_selftest_mxcsr, nullptr, coordinate, &r);
    EXPECT_EQ(callers, seen.u[0] & ~0x3Fu);
    int runs = 0, defined = 0;
    vvtest::under_every_control_state([&](bool values_defined) {
        const vec4 s = call(vvtest_selftest_mxcsr, nullptr, coordinate, &r);
        EXPECT_EQ(values_defined, (s.u[0] & ~0x3Fu) == vvtest::default_mxcsr);
        ++runs;
        defined += values_defined;
    });
    EXPECT_EQ(5, runs);
    EXPECT_EQ(1, defined);
}

// A kernel that reads a vector register it was not given sees a signalling NaN.
TEST(CallStub, NonArgumentVectorRegistersHoldSignallingNaNs) {
    call_report r;
    // This callee returns a register that carries no argument, so out shows what the stub put
    // there before the call.
    vec4 out = call(vvtest_selftest_return_xmm1, nullptr, coordinate, &r);
    EXPECT_TRUE(r.clean()) << r.describe();
    for (uint32_t lane : out.u) {
        EXPECT_EQ(0x7F800000u, lane & 0x7F800000u) << std::hex << lane; // NaN or inf exponent
        EXPECT_NE(0u, lane & 0x007FFFFFu) << std::hex << lane;          // a NaN
        EXPECT_EQ(0u, lane & 0x00400000u) << std::hex << lane;          // signalling
    }
}

TEST(CallStub, PassesTheDescriptorAddressAsFirstArgument) {
    // The block's words differ from those of the coordinate, so the comparison below holds only if
    // the result was loaded through the first argument.
    alignas(16) const uint32_t block[4] = {11, 22, 33, 44};
    call_report r;
    vec4 out = call(vvtest_selftest_first_argument, block, coordinate, &r);
    EXPECT_TRUE(r.clean()) << r.describe();
    EXPECT_EQ(0, std::memcmp(&out, block, 16));
}

// At entry the return address sits on a 16-byte aligned stack.
TEST(CallStub, StackIsAlignedAtTheCall) {
    call_report r;
    vec4 out = call(vvtest_selftest_entry_sp, nullptr, coordinate, &r);
    EXPECT_TRUE(r.clean()) << r.describe();
    // The call instruction pushes the return address, so an aligned stack is one pointer lower at
    // entry: 16 - 8 = 8 in the 64-bit build, 16 - 4 = 12 in the 32-bit one. The low 32 bits in
    // lane 0 are enough for a remainder by 16.
    EXPECT_EQ(16u - sizeof(void*), out.u[0] % 16u);
}

TEST(CallStub, ThreadsCallStubsAtTheSameTime) {
    std::vector<std::thread> threads;
    // Each thread writes its own element and the main thread reads them after the joins, so no
    // lock is needed.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 20000; ++i) {
                // Thread number and iteration go into the input, so a result that leaked in from
                // another thread does not match.
                vec4 in{{uint32_t(t), uint32_t(i), 0, 0}};
                call_report r;
                // Good and bad callees alternate. If the stub kept its saved state in shared
                // memory, a clean call could pick up the damage of a bad one running beside it, or
                // the bad one could look clean.
                vec4 out = call(i % 2 ? vvtest_selftest_identity : vvtest_selftest_clobber_two,
                                nullptr, in, &r);
                bool ok = i % 2 ? r.clean() && std::memcmp(&in, &out, 16) == 0
                                : r.bad_registers != 0 && r.stack_delta == 0;
                failures[t] += !ok;
            }
        });
    // Joining comes first: the threads hold a reference to failures and still write to it until
    // they end.
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(0, failures[t]) << "thread " << t;
}

// ---------------------------------------------------------------------------------------------

uint8_t read_byte(const uint8_t* p) { return *static_cast<const volatile uint8_t*>(p); }

TEST(GuardedRegionDeathTest, BytesJustOutsideTheBlockFault) {
    // This style runs the test binary again for each death check, so the child builds its own
    // regions before it reaches the faulting access.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 24 bytes do not fill a page, so a block can touch a guard page on one side only. flush_back
    // catches reads past the end and flush_front reads before the start, which is why both are
    // needed.
    vvtest::guarded_region back(24, placement::flush_back);
    vvtest::guarded_region front(24, placement::flush_front);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(back.end()) % vvtest::guarded_region::page_size());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(front.data()) % vvtest::guarded_region::page_size());
    // The first and last bytes are read first, to show that the deaths below come from leaving the
    // block and not from a block that is unreadable altogether.
    read_byte(back.data());
    read_byte(back.end() - 1);
    read_byte(front.data());
    read_byte(front.end() - 1);
    EXPECT_DEATH(read_byte(back.end()), "");
    EXPECT_DEATH(read_byte(front.data() - 1), "");
}

TEST(GuardedRegionDeathTest, ReadOnlyRegionRejectsStores) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vvtest::guarded_region r(16, placement::flush_front);
    // The store has to come before set_read_only; the value is then read back to show that reads
    // still work.
    r.data()[0] = 1;
    r.set_read_only(true);
    EXPECT_EQ(1, read_byte(r.data()));
    EXPECT_DEATH(*static_cast<volatile uint8_t*>(r.data()) = 2, "");
}

// ---------------------------------------------------------------------------------------------

velvane::pixel coded(int x, int y, int z) {
    // The value is unique while x and y stay below 10: (4, 2, 0) gives 24 and (0, 1, 2) gives 210.
    // The negated G exposes swapped channels.
    return {float(x + 10 * y + 100 * z), -float(x + 10 * y + 100 * z)};
}

TEST(TestImageDeathTest, PixelsSitAgainstTheChosenGuard) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using vvtest::image_shape;
    vvtest::test_image back(image_shape::two_d(5, 3).with_row_pitch(56), coded);
    vvtest::test_image front(image_shape::three_d(4, 2, 3).placed(placement::flush_front), coded);
    // A pixel is 8 bytes, so +7 is its last byte. A row holds 5 * 8 = 40 bytes in a pitch of 56,
    // and the check below demands that the memory ends with the last pixel: the last row has no
    // padding, which would hide an overrun.
    const uint8_t* last = back.pixel_address(4, 2) + 7;
    const uint8_t* first = front.pixel_address(0, 0, 0);
    EXPECT_EQ(last + 1, back.memory().end());
    read_byte(last);
    read_byte(first);
    EXPECT_DEATH(read_byte(last + 1), "");
    EXPECT_DEATH(read_byte(first - 1), "");
}

TEST(TestImage, DescriptorMatchesTheLayout) {
    using vvtest::image_shape;
    struct row {
        image_shape shape;
        // Each used lane is the size minus one. Array layers go in lane 2 even for 1D arrays,
        // where lane 1 stays 0.
        int32_t max[3];
        float extent[3];
        // Default pitches are tight: 5 * 8 = 40 for a row of five, 24 * 2 = 48 for a slice of two
        // rows of three. Kinds without rows have a row pitch of 0, and a 1D array steps its layers
        // by slice_pitch, 6 * 8 = 48.
        uint64_t row_pitch, slice_pitch;
        vvtest::image_kind kind;
    };
    const row rows[] = {
        {image_shape::one_d(7), {6, 0, 0}, {7, 1, 0}, 0, 0, vvtest::image_kind::image_1d},
        {image_shape::two_d(5, 3), {4, 2, 0}, {5, 3, 0}, 40, 0, vvtest::image_kind::image_2d},
        {image_shape::two_d(5, 3).with_row_pitch(64), {4, 2, 0}, {5, 3, 0}, 64, 0,
         vvtest::image_kind::image_2d},
        {image_shape::three_d(4, 2, 3).with_slice_pitch(80), {3, 1, 2}, {4, 2, 3}, 32, 80,
         vvtest::image_kind::image_3d},
        {image_shape::one_d_array(6, 4), {5, 0, 3}, {6, 1, 4}, 0, 48,
         vvtest::image_kind::image_1d_array},
        {image_shape::two_d_array(3, 2, 5), {2, 1, 4}, {3, 2, 5}, 24, 48,
         vvtest::image_kind::image_2d_array},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(int(c.kind));
        vvtest::test_image img(c.shape, coded);
        const velvane::image_descriptor& d = *img.descriptor();
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(&d) % 16);
        for (int lane = 0; lane < 3; ++lane) {
            EXPECT_EQ(c.max[lane], d.max_index[lane]) << "lane " << lane;
            EXPECT_EQ(c.extent[lane], d.extent[lane]) << "lane " << lane;
        }
        EXPECT_EQ(c.row_pitch, d.row_pitch);
        EXPECT_EQ(c.slice_pitch, d.slice_pitch);
        EXPECT_EQ(img.memory().data(), d.pixel_base);
        // Every pixel where the descriptor's arithmetic puts it (with the 1D row step of 0).
        for (int z = 0; z < img.depth(); ++z)
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    velvane::pixel p;
                    std::memcpy(&p,
                                static_cast<const uint8_t*>(d.pixel_base) + 8 * x +
                                    y * d.row_pitch + z * d.slice_pitch,
                                8);
                    // R is read through the descriptor's arithmetic and G through pixel_at, so
                    // both routes are tested against the same formula.
                    EXPECT_EQ(coded(x, y, z).r, p.r);
                    EXPECT_EQ(coded(x, y, z).g, img.pixel_at(x, y, z).g);
                }
    }
}

TEST(TestImage, ConstantBlocksHoldOnlyTheEntriesKernelsRead) {
    vvtest::test_image img(vvtest::image_shape::two_d(2, 2), coded);
    const auto& a = *static_cast<const velvane::constant_block_a*>(img.descriptor()->constant_block_a);
    const auto& b = *static_cast<const velvane::constant_block_b*>(img.descriptor()->constant_block_b);
    for (unsigned e = 0; e < 17; ++e) {
        bool used = e == 3 || e == 6 || e == 7 || e == 12 || e == 16;
        // Unused entries are filled with set bits, which read as NaN, so a kernel that picks the
        // wrong entry gives a visibly wrong result.
        if (!used) {
            EXPECT_TRUE(std::isnan(a.entry[e].f[0]) && a.entry[e].u[3] == 0xFFFFFFFFu) << e;
        }
    }
    for (unsigned e = 0; e < 14; ++e) {
        bool used = e == 6 || e == 10 || e == 13;
        if (!used) {
            EXPECT_EQ(0xFFFFFFFFu, b.entry[e].u[2]) << e;
        }
    }
    EXPECT_EQ(0.5f, a.entry[3].f[2]);
    EXPECT_EQ(2, a.entry[12].i[2]);
    EXPECT_EQ(65536.0f, b.entry[13].f[1]);
    // The reference a was taken before this call, so the check also shows that the setter changes
    // the block in place.
    img.set_rint_limit(1.0f);
    EXPECT_EQ(1.0f, a.entry[velvane::constant_a_rint_limit].f[3]);
}

TEST(TestImage, RawBitsPaddingAndDescriptorSetters) {
    // Raw words are used because 0x7F800001 is a signalling NaN, which a trip through float
    // arithmetic could turn into a quiet one.
    vvtest::test_image img = vvtest::test_image::from_bits(
        vvtest::image_shape::two_d(2, 2).with_row_pitch(24),
        [](int x, int y, int) { return vvtest::pixel_bits{0x7F800001u + uint32_t(x), 0xFFC00000u + uint32_t(y)}; });
    EXPECT_EQ(0x7F800002u, img.bits_at(1, 1).r);
    EXPECT_EQ(0xFFC00001u, img.bits_at(1, 1).g);
    uint32_t pad[2];
    // Two pixels take 16 of the 24 bytes of row 0, so the 8 bytes after pixel (1, 0) are padding.
    std::memcpy(pad, img.pixel_address(1, 0) + 8, 8);
    EXPECT_EQ(vvtest::padding_bits, pad[0]);
    EXPECT_EQ(vvtest::padding_bits, pad[1]);

    img.set_lane2(-7, 0x7FC00000u);
    img.set_lane3(123, 0xFFFFFFFFu);
    img.set_descriptor_slice_pitch(0xDEADBEEF);
    // Only the upper halves change: row pitch 24 becomes 0x100000018, and the slice pitch set just
    // before keeps its low word.
    img.set_pitch_high_words(1);
    const velvane::image_descriptor& d = *img.descriptor();
    EXPECT_EQ(-7, d.max_index[2]);
    EXPECT_EQ(123, d.max_index[3]);
    EXPECT_TRUE(std::isnan(d.extent[2]));
    EXPECT_EQ(0x100000018ull, d.row_pitch);
    EXPECT_EQ(0x1DEADBEEFull, d.slice_pitch);
    vvtest::test_image cube(vvtest::image_shape::three_d(1, 1, 2), coded);
    // Lane 2 of a 3D image holds its real depth, so overwriting it is refused.
    EXPECT_THROW(cube.set_lane2(0, 0), std::logic_error);
}

} // namespace
