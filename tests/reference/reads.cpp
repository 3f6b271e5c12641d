// Single-sample reads of the reference model: nearest, bilinear, trilinear, array, integer
// results and integer coordinates. Each follows the kernels' paths, fetch for fetch.
#include "reference/model.hpp"

#include <stdexcept>

namespace ref {

// ---- image -----------------------------------------------------------------------------------

image::image(int32_t w, int32_t h, int32_t d)
    : width(w), height(h), depth(d), pixels(size_t(w) * size_t(h) * size_t(d)) {
    // Sizes of at least 1 keep max_index from going negative, which the index clamps below rely
    // on.
    if (w < 1 || h < 1 || d < 1) throw std::invalid_argument("image sizes start at 1");
}

bool image::inside(int32_t x, int32_t y, int32_t z) const {
    return x >= 0 && x < width && y >= 0 && y < height && z >= 0 && z < depth;
}

velvane::pixel& image::at(int32_t x, int32_t y, int32_t z) {
    if (!inside(x, y, z)) throw std::out_of_range("pixel outside the image");
    // x varies fastest, then y, then z: in a 4 x 3 image, (1, 2, 1) is element (1 * 3 + 2) * 4 + 1
    // = 21. Widening to size_t before multiplying keeps large images from overflowing int32_t.
    // zero_row_pitch has no effect here; fetch applies it.
    return pixels[(size_t(z) * size_t(height) + size_t(y)) * size_t(width) + size_t(x)];
}

const velvane::pixel& image::at(int32_t x, int32_t y, int32_t z) const {
    // Casting const away is allowed because the other overload changes nothing; it just returns a
    // reference, which becomes const again here.
    return const_cast<image*>(this)->at(x, y, z);
}

void image::store_bits(int32_t x, int32_t y, int32_t z, uint32_t r, uint32_t g) {
    velvane::pixel& p = at(x, y, z);
    p.r = float_of(r);
    p.g = float_of(g);
}

// Any axis other than 0 or 1 means depth, which is also the layer count of an array.
float image::extent(int axis) const { return float(axis == 0 ? width : axis == 1 ? height : depth); }

int32_t image::max_index(int axis) const { return (axis == 0 ? width : axis == 1 ? height : depth) - 1; }

sample image::fetch(int32_t x, int32_t y, int32_t z) const {
    // Done before the range test and the log entry, so the log shows row 0 and a y beyond the
    // image does not count as out of range.
    if (zero_row_pitch) y = 0;
    bool ok = inside(x, y, z);
    // The log grows even though the method is const, so reads of one image must not run in
    // parallel. Entries stay until clear_log; readers remember where their own begin.
    log.push_back({x, y, z, ok});
    return ok ? widen(at(x, y, z)) : border_colour();
}

image make_counting_image(int32_t w, int32_t h, int32_t d) {
    image img(w, h, d);
    for (int32_t z = 0; z < d; ++z)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // Pixel (2, 1, 0) holds 13. Values are distinct as long as width and height are at
                // most 10; beyond that, (10, 0) and (0, 1) would both hold 11.
                float r = float(100 * z + 10 * y + x + 1);
                img.at(x, y, z) = velvane::pixel{r, -r};
            }
    return img;
}

bool matches(const result& model, const uint32_t library[4], bool float_lanes) {
    if (!model.defined) return true;
    for (int c = 0; c < 4; ++c) {
        // Payload and sign of a NaN are ignored. Integer results need float_lanes = false: -1 is
        // 0xFFFFFFFF, which looks like a NaN here and would match any other NaN pattern.
        if (float_lanes && is_nan(model.value.f(c))) {
            if (!is_nan(float_of(library[c]))) return false;
        } else if (model.value.lane[c] != library[c]) {
            // Bits are compared, not values, so -0.0 and +0.0 count as different.
            return false;
        }
    }
    return true;
}

// ---- helpers ---------------------------------------------------------------------------------

namespace {

struct decoded {
    unsigned address;
    bool normalized;
    bool linear;
};

decoded decode(unsigned sampler_mode) {
    // Bits 0-2 hold the address mode, bit 3 the normalized flag, bits 4-5 the filter. For example
    // 0x1A is address mode 2, normalized, linear.
    decoded d{sampler_mode & 7u, (sampler_mode & 8u) != 0, ((sampler_mode >> 4) & 3u) == 1};
    unsigned filter = (sampler_mode >> 4) & 3u;
    if (sampler_mode > 255 || d.address > 4 || filter > 1 || (sampler_mode >> 6) != 0)
        throw std::invalid_argument("forbidden sampler mode");
    // The comparison relies on the two repeat modes having the highest enumerator values.
    if (d.address >= velvane::clamp_repeat && !d.normalized)
        throw std::invalid_argument("repeat modes need normalized coordinates");
    return d;
}

// An exponent field of all ones means infinity or NaN.
bool is_finite(float v) { return (bits_of(v) & 0x7F800000u) != 0x7F800000u; }

bool repeat_mode(unsigned a) { return a == velvane::clamp_repeat || a == velvane::clamp_mirrored_repeat; }

// The caller's obligations on one coordinate axis.
bool nearest_obliged(float c, float w, const decoded& d) {
    // An infinite coordinate has no fraction: c - floor(c) would be inf - inf = NaN.
    if (repeat_mode(d.address)) return is_finite(c);
    // Anything above -1 truncates to index 0 or higher, and nearest_index caps the upper end, so
    // the lower end alone is restricted. The negated comparison lets NaN through, because the cap
    // turns it into the last pixel.
    if (d.address == velvane::clamp_none) return !(pixel_coord(c, w, d.address, d.normalized) <= -1.0f);
    return true;
}

bool linear_obliged(float c, float w, const decoded& d) {
    if (repeat_mode(d.address)) return is_finite(c);
    if (d.address == velvane::clamp_none) {
        float u = pixel_coord(c, w, d.address, d.normalized);
        // Keeps u' within 0 to w - 1 so that both corners lie inside. With w = 4, u = 3.5 gives u'
        // = 3 and a collapsed pair, so pixel 4 is not fetched. NaN fails both comparisons.
        return u >= 0.5f && u <= w - 0.5f;
    }
    return true;
}

// Under the host's 1D conventions (row_pitch 0) every row is row 0, so y cannot leave the image.
bool y_obliged(const image& img, float y, const decoded& d) {
    return img.zero_row_pitch || linear_obliged(y, img.extent(1), d);
}

// Closes a read: undefined when the obligations fail or a fetch left the image.
result finish(const image& img, size_t log_start, const sample& s, bool obliged) {
    result r;
    r.value = s;
    // The value is kept even when undefined; callers must look at defined first.
    r.defined = obliged;
    // Scans only the entries this read added, so earlier reads of the same image do not affect it.
    // The caller must therefore take log_start before its first fetch.
    for (size_t k = log_start; k < img.log.size(); ++k)
        if (!img.log[k].in_range) r.defined = false;
    return r;
}

// Adds with wraparound: indices can be as low as INT32_MIN after a NaN or huge coordinate, where
// signed addition could overflow.
int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// ---- nearest ---------------------------------------------------------------------------------

// axes: 2 (2D, 2D array) or 3 (3D); array selects the layer rule for lane 2.
result nearest_read(const image& img, const decoded& d, const float* c, int axes, bool array) {
    size_t start = img.log.size();
    bool obliged = true;
    int32_t idx[3] = {0, 0, 0};
    bool outside = false;
    for (int a = 0; a < axes; ++a) {
        float w = img.extent(a);
        float u = pixel_coord(c[a], w, d.address, d.normalized);
        nearest n = nearest_index(u, w, d.address);
        idx[a] = n.index;
        // One axis outside is enough to make the whole sample border. The loop still finishes so
        // that every axis has its obligation checked.
        outside = outside || (d.address == velvane::clamp && n.outside);
        obliged = obliged && nearest_obliged(c[a], w, d);
    }
    // An array read runs the loop for x and y alone; the layer is clamped into range, so it can
    // neither select the border nor break an obligation.
    if (array) idx[2] = layer_index(c[2], img.extent(2));
    // Returns before any fetch. integer_result recognises the border by the unchanged log, so a
    // fetch added ahead of this line would break it.
    if (outside) return finish(img, start, border_colour(), obliged);
    sample s = img.fetch(idx[0], idx[1], idx[2]);
    return finish(img, start, s, obliged);
}

// ---- bilinear --------------------------------------------------------------------------------

sample bilinear(const image& img, const decoded& d, float x, float y, int32_t z, bool array_kernel) {
    const unsigned mode = d.address;
    // One of three paths follows: border, wrapped x or general. They differ in which pixels they
    // fetch and which blends they skip, and both affect the result, through the log and through
    // NaN or infinite lanes.
    filtered_axis fx = filter_axis(x, img.extent(0), img.max_index(0), mode, d.normalized);
    filtered_axis fy = filter_axis(y, img.extent(1), img.max_index(1), mode, d.normalized);
    const axis_pair& ax = fx.pair;
    const axis_pair& ay = fy.pair;
    auto F = [&](int32_t xi, int32_t yi) { return img.fetch(xi, yi, z); };

    // After the clamp fix-up a corner outside on either side has a negative index, so the sign
    // test covers both ends.
    if (mode == velvane::clamp && (ax.i0 < 0 || ax.i1 < 0 || ay.i0 < 0 || ay.i1 < 0)) {
        // Border path: one load per inside corner; rows with a negative y index are zero.
        auto row = [&](int32_t yi) {
            // Border corners are zeros in all four lanes, alpha included. With width 4 and u =
            // 0.25 the corners are -1 and 0 and the weight is 0.75, so alpha fades to 0 + 0.75 * 1
            // = 0.75.
            sample p = ax.i0 < 0 ? border_colour() : F(ax.i0, yi);
            if (ax.collapsed) return p;
            sample q = ax.i1 < 0 ? border_colour() : F(ax.i1, yi);
            return lerp(p, q, fx.t);
        };
        // A row outside in y is zero outright instead of a blend of zeros: with a NaN x the weight
        // is NaN, and blending would turn the zeros into NaN.
        sample top = ay.i0 < 0 ? border_colour() : row(ay.i0);
        if (ay.collapsed) return top;
        sample bottom = ay.i1 < 0 ? border_colour() : row(ay.i1);
        return lerp(top, bottom, fy.t);
    }

    // Wrapping puts i0 on the last column and i1 on column 0; with width 4 the pair is 3, 0.
    if (mode == velvane::clamp_repeat && !ax.collapsed && ax.i1 < ax.i0) {
        // Wrapped x: the second corner is column 0 of the same row (o - m.x * 8).
        int32_t x1 = add(ax.i0, -img.max_index(0));
        sample c00 = F(ax.i0, ay.i0);
        sample c10 = F(x1, ay.i0);
        sample top = lerp(c00, c10, fx.t);
        // The 2D kernel blends y here even when y collapsed; the array kernel skips it.
        if (array_kernel && ay.collapsed) return top;
        // With y collapsed, the 2D kernel fetches the same row again and blends it with itself.
        // That is not a no-op: an infinite lane becomes NaN through inf - inf, and -0.0 becomes
        // +0.0, so the blend must stay.
        sample c01 = F(ax.i0, ay.i1);
        sample c11 = F(x1, ay.i1);
        sample bottom = lerp(c01, c11, fx.t);
        return lerp(top, bottom, fy.t);
    }

    // General path: the second x corner is the adjacent pixel (one 16-byte load); the second
    // row is the next one, or row i1y under the repeat modes (so a wrapped y reads row 0).
    auto row = [&](int32_t yi) {
        sample p = F(ax.i0, yi);
        // ax.i1 matters here only through this test. Under clamp_edge and mirrored repeat, a pair
        // at either end of the row has collapsed, so the adjacent pixel below is not fetched from
        // outside. Under clamp_none it can be, and finish then marks the read undefined.
        if (ax.collapsed) return p;
        sample q = F(add(ax.i0, 1), yi);
        return lerp(p, q, fx.t);
    };
    sample top = row(ay.i0);
    // Leaves before the second row is fetched, so an interpolated sample takes one, two or four
    // fetches on this path.
    if (ay.collapsed) return top;
    int32_t y1 = repeat_mode(mode) ? ay.i1 : add(ay.i0, 1);
    sample bottom = row(y1);
    return lerp(top, bottom, fy.t);
}

// ---- trilinear -------------------------------------------------------------------------------

sample trilinear(const image& img, const decoded& d, const float* c) {
    const unsigned mode = d.address;
    filtered_axis f[3];
    // All three axes share one address mode and one normalized flag; each keeps its own weight and
    // index pair.
    for (int a = 0; a < 3; ++a) f[a] = filter_axis(c[a], img.extent(a), img.max_index(a), mode, d.normalized);
    const axis_pair& ax = f[0].pair;
    const axis_pair& ay = f[1].pair;
    const axis_pair& az = f[2].pair;
    const float tx = f[0].t, ty = f[1].t, tz = f[2].t;

    bool any_negative = false;
    for (const auto& a : f) any_negative = any_negative || a.pair.i0 < 0 || a.pair.i1 < 0;

    if (mode == velvane::clamp && any_negative) {
        auto corner = [&](int32_t xi, int32_t yi, int32_t zi) {
            // A border corner is not fetched and leaves no log entry, so it cannot make the read
            // undefined.
            return (xi < 0 || yi < 0 || zi < 0) ? border_colour() : img.fetch(xi, yi, zi);
        };
        auto row = [&](int32_t yi, int32_t zi) {
            sample p = corner(ax.i0, yi, zi);
            if (ax.collapsed) return p;
            sample q = corner(ax.i1, yi, zi);
            return lerp(p, q, tx);
        };
        auto slice = [&](int32_t zi) {
            // As in the bilinear border path, a row outside in y skips the x blend, so a NaN tx
            // cannot reach it. The same rule holds for slices outside in z below.
            sample x0 = ay.low_out ? border_colour() : row(ay.i0, zi);
            if (ay.collapsed) return x0;
            sample x1 = ay.high_out ? border_colour() : row(ay.i1, zi);
            return lerp(x0, x1, ty);
        };
        sample y0 = az.low_out ? border_colour() : slice(az.i0);
        if (az.collapsed) return y0;
        sample y1 = az.high_out ? border_colour() : slice(az.i1);
        return lerp(y0, y1, tz);
    }

    // General path; under clamp_repeat a wrapped axis steps back by max_index.
    const bool may_wrap = repeat_mode(mode);
    auto second = [&](const axis_pair& a, int axis) {
        // Unsigned-style stepping from i0: under clamp_repeat with width 4, a wrapped axis has i0
        // = 3 and gets 3 - 3 = 0.
        return (may_wrap && a.wrapped) ? add(a.i0, -img.max_index(axis)) : add(a.i0, 1);
    };
    // A collapsed axis on the last index gets max_index + 1 here, but row and slice return before
    // using it.
    const int32_t x1 = second(ax, 0), y1 = second(ay, 1), z1 = second(az, 2);
    auto row = [&](int32_t yi, int32_t zi) {
        sample p = img.fetch(ax.i0, yi, zi);
        if (ax.collapsed) return p;
        sample q = img.fetch(x1, yi, zi);
        return lerp(p, q, tx);
    };
    auto slice = [&](int32_t zi) {
        sample x0 = row(ay.i0, zi);
        if (ay.collapsed) return x0;
        sample x1r = row(y1, zi);
        return lerp(x0, x1r, ty);
    };
    // Blends x first, then y, then z. The order must stay, because each blend rounds and a
    // different order could give other bits. Up to eight pixels are fetched.
    sample y0 = slice(az.i0);
    if (az.collapsed) return y0;
    sample y1s = slice(z1);
    return lerp(y0, y1s, tz);
}

// 1D clamp-to-border along x within row `row` of slice `z`: the per-index cases.
sample linear_1d_clamp(const image& img, bool normalized, float x, int32_t row, int32_t z, bool array_kernel) {
    filtered_axis fx = filter_axis(x, img.extent(0), img.max_index(0), velvane::clamp, normalized);
    const axis_pair& a = fx.pair;
    auto F = [&](int32_t xi) { return img.fetch(xi, row, z); };
    // Neither index is negative, so after the clamp fix-up both corners lie inside the row and,
    // unless collapsed, i1 is i0 + 1.
    if (a.i0 >= 0 && a.i1 >= 0) {
        if (a.collapsed) return F(a.i0);
        sample p = F(a.i0);
        sample q = F(add(a.i0, 1));
        return lerp(p, q, fx.t);
    }
    // A NaN x ends here: cvt32 gives INT32_MIN and i1 is one above it, both negative. The result
    // is plain zeros, with no blend by the NaN weight.
    if (a.collapsed || (a.i0 < 0 && a.i1 < 0)) return border_colour();
    // Fades out past the right end: with width 4, u = 3.75 gives i0 = 3 and weight 0.25, so three
    // quarters of the last pixel remain.
    if (a.i1 < 0) return lerp(F(a.i0), border_colour(), fx.t);
    // Only i0 negative: the 2D-image kernel loads 8 bytes past i0, the array kernel pixel i1.
    return lerp(border_colour(), F(array_kernel ? a.i1 : add(a.i0, 1)), fx.t);
}

void require_nearest(const decoded& d) {
    if (d.linear) throw std::invalid_argument("integer results have no linear filter");
}

// Replaces the float bits in each lane with integer bits, so the result must afterwards be read
// through i or u. Border lanes are zero bits, already integer zeros, and pass through. For a
// fetched pixel, blue becomes 0 and alpha 1.
result to_signed(result r, bool border) {
    if (border) return r;
    for (auto& l : r.value.lane) l = uint32_t(signed_conversion(float_of(l)));
    return r;
}

result to_unsigned(result r, bool border) {
    if (border) return r;
    for (auto& l : r.value.lane) l = unsigned_conversion(float_of(l));
    return r;
}

// A nearest float read reports the border by fetching nothing.
template <class Read>
result integer_result(const image& img, bool is_signed, Read read) {
    // A nearest read adds one log entry for a pixel and none for the border, so comparing sizes
    // tells them apart. The read passed in must not clear the log and must be nearest.
    size_t start = img.log.size();
    result r = read();
    bool border = img.log.size() == start;
    return is_signed ? to_signed(r, border) : to_unsigned(r, border);
}

} // namespace

// ---- float-coordinate float reads -----------------------------------------------------------

result read_2d_ff(const image& img, unsigned sampler_mode, float x, float y) {
    decoded d = decode(sampler_mode);
    float c[3] = {x, y, 0.0f};
    // nearest_read takes its own log position and checks its own obligations, so the lines below
    // serve the linear filter alone.
    if (!d.linear) return nearest_read(img, d, c, 2, false);
    size_t start = img.log.size();
    // Failing an obligation does not stop the read; it still runs and logs its fetches, and finish
    // reports it as undefined.
    bool obliged = linear_obliged(x, img.extent(0), d) && y_obliged(img, y, d);
    sample s = bilinear(img, d, x, y, 0, false);
    return finish(img, start, s, obliged);
}

result read_3d_ff(const image& img, unsigned sampler_mode, float x, float y, float z) {
    decoded d = decode(sampler_mode);
    float c[3] = {x, y, z};
    if (!d.linear) return nearest_read(img, d, c, 3, false);
    size_t start = img.log.size();
    bool obliged = true;
    // Every axis must meet the linear rule, z included, since a 3D image also blends between
    // slices.
    for (int a = 0; a < 3; ++a) obliged = obliged && linear_obliged(c[a], img.extent(a), d);
    sample s = trilinear(img, d, c);
    return finish(img, start, s, obliged);
}

result read_2d_arr_ff(const image& img, unsigned sampler_mode, float x, float y, float layer) {
    decoded d = decode(sampler_mode);
    float c[3] = {x, y, layer};
    if (!d.linear) return nearest_read(img, d, c, 2, true);
    size_t start = img.log.size();
    bool obliged = linear_obliged(x, img.extent(0), d) && y_obliged(img, y, d);
    // The layer is rounded and clamped, not blended, so it has no obligation of its own.
    int32_t L = layer_index(layer, img.extent(2));
    sample s = bilinear(img, d, x, y, L, true);
    return finish(img, start, s, obliged);
}

result read_1d_ff_linear_clamp(const image& img, bool normalized, float x, float y_lane) {
    size_t start = img.log.size();
    // Row j: the i0 of lane 1 after the clamp fix-up; never a border test, never a blend.
    corners k = corner_index(pixel_coord(y_lane, img.extent(1), velvane::clamp, normalized));
    // j can be -1 when y lies outside. With zero_row_pitch the fetch replaces it by row 0;
    // otherwise a fetch from that row is logged as out of range and finish marks the read
    // undefined.
    int32_t j = index_fixup(k.i0, k.i1, velvane::clamp, img.max_index(1)).i0;
    sample s = linear_1d_clamp(img, normalized, x, j, 0, false);
    return finish(img, start, s, true);
}

result read_1d_arr_ff_linear_clamp(const image& img, bool normalized, float x, float /*y*/, float layer) {
    size_t start = img.log.size();
    int32_t L = layer_index(layer, img.extent(2));
    // Row 0 is passed directly, so y has no influence on either value or fetches.
    sample s = linear_1d_clamp(img, normalized, x, 0, L, true);
    return finish(img, start, s, true);
}

// ---- integer results -------------------------------------------------------------------------

int32_t signed_conversion(float v) {
    // At 2^31 and above, cvt32 returns 0x80000000 and flipping all bits gives 0x7FFFFFFF, so large
    // values saturate at INT32_MAX. NaN fails the comparison and stays INT32_MIN, as do values
    // below the range.
    uint32_t m = (2147483648.0f <= v) ? 0xFFFFFFFFu : 0u;
    return int32_t(uint32_t(cvt32(v)) ^ m);
}

uint32_t unsigned_conversion(float v) {
    // Selects between two conversions: below 2^31 the signed truncation, from there on the bits
    // built in hi. NaN fails the comparison and takes the signed path.
    uint32_t m = (2147483648.0f <= v) ? 0xFFFFFFFFu : 0u;
    // Negative values keep their two's complement bits: -1.5 becomes 0xFFFFFFFF, while -0.5
    // becomes 0.
    uint32_t lo = uint32_t(trunc32(v));
    // Shifts the 23 mantissa bits up to bit 30 and sets the implicit leading one at bit 31.
    // 3000000000.0 has bits 0x4F32D05E and gives 0xB2D05E00, the exact integer. The exponent is
    // dropped, so this is exact below 2^32; 2^32 itself gives 0x80000000.
    uint32_t hi = (bits_of(v) << 8) | 0x80000000u;
    return (hi & m) | (lo & ~m);
}

result read_2d_if(const image& img, unsigned mode, float x, float y) {
    // Checked first because the float read accepts linear modes; a linear or forbidden mode thus
    // throws before anything is fetched or logged. The other five integer-result reads do the
    // same.
    require_nearest(decode(mode));
    return integer_result(img, true, [&] { return read_2d_ff(img, mode, x, y); });
}
result read_3d_if(const image& img, unsigned mode, float x, float y, float z) {
    require_nearest(decode(mode));
    return integer_result(img, true, [&] { return read_3d_ff(img, mode, x, y, z); });
}
result read_2d_arr_if(const image& img, unsigned mode, float x, float y, float layer) {
    require_nearest(decode(mode));
    return integer_result(img, true, [&] { return read_2d_arr_ff(img, mode, x, y, layer); });
}
result read_2d_uf(const image& img, unsigned mode, float x, float y) {
    require_nearest(decode(mode));
    return integer_result(img, false, [&] { return read_2d_ff(img, mode, x, y); });
}
result read_3d_uf(const image& img, unsigned mode, float x, float y, float z) {
    require_nearest(decode(mode));
    return integer_result(img, false, [&] { return read_3d_ff(img, mode, x, y, z); });
}
result read_2d_arr_uf(const image& img, unsigned mode, float x, float y, float layer) {
    require_nearest(decode(mode));
    return integer_result(img, false, [&] { return read_2d_arr_ff(img, mode, x, y, layer); });
}

// ---- integer coordinates ---------------------------------------------------------------------

namespace {

enum class conversion { none, to_signed, to_unsigned };

void require_integer_mode(unsigned address_mode) {
    // Relies on clamp_none, clamp and clamp_edge being the three lowest enumerator values.
    if (address_mode > velvane::clamp_edge)
        throw std::invalid_argument("integer coordinates allow clamp_none, clamp, clamp_edge");
}

// Needs m of at least 0, which the image constructor's size check provides.
int32_t clamp_index(int32_t c, int32_t m) { return c > m ? m : (c < 0 ? 0 : c); }

result integer_coord_read(const image& img, unsigned mode, const int32_t* c, int axes, bool array,
                          conversion conv) {
    require_integer_mode(mode);
    size_t start = img.log.size();
    // Plain 2D callers pass an array of two elements, so c[2] may be read only when axes is 3 or
    // array is set.
    int32_t idx[3] = {c[0], c[1], axes == 3 ? c[2] : 0};
    if (array) {
        if (mode == velvane::clamp_none) {
            // clamp_none clamps the layer purely as an integer; the other modes go through float,
            // where layers beyond 2^24 in magnitude may round.
            idx[2] = clamp_index(c[2], img.max_index(2));
        } else {
            float zf = float(c[2]); // nearest even
            // With 4 layers, layer 9 becomes 9.0 and is cut to 3; layer -2 becomes 0.
            float r = fmax(fmin(rint_exact(zf), img.extent(2) + -1.0f), 0.0f);
            idx[2] = clamp_index(cvt32(r), img.max_index(2));
        }
    }
    if (mode == velvane::clamp) {
        // Tests x and y, plus z for a 3D image. An array's layer is not tested, since it was
        // clamped above. The border returns without a fetch or conversion, its zero bits serving
        // every result type.
        for (int a = 0; a < axes; ++a)
            if (c[a] < 0 || c[a] > img.max_index(a)) return finish(img, start, border_colour(), true);
    } else if (mode == velvane::clamp_edge) {
        for (int a = 0; a < axes; ++a) idx[a] = clamp_index(c[a], img.max_index(a));
    }
    // The fetch is an argument, so it is logged before finish scans the log. Under clamp_none a
    // coordinate outside the image is caught there and makes the read undefined.
    result r = finish(img, start, img.fetch(idx[0], idx[1], idx[2]), true);
    // false because the border has already returned above, so these lanes hold floats to convert.
    if (conv == conversion::to_signed) return to_signed(r, false);
    if (conv == conversion::to_unsigned) return to_unsigned(r, false);
    return r;
}

} // namespace

result read_2d_fi(const image& img, unsigned m, int32_t x, int32_t y) {
    int32_t c[2] = {x, y};
    return integer_coord_read(img, m, c, 2, false, conversion::none);
}
result read_3d_fi(const image& img, unsigned m, int32_t x, int32_t y, int32_t z) {
    int32_t c[3] = {x, y, z};
    return integer_coord_read(img, m, c, 3, false, conversion::none);
}
// Two axes plus the array flag: c[2] is a layer, clamped into range, whereas read_3d_fi treats its
// third coordinate like x and y.
result read_2d_arr_fi(const image& img, unsigned m, int32_t x, int32_t y, int32_t layer) {
    int32_t c[3] = {x, y, layer};
    return integer_coord_read(img, m, c, 2, true, conversion::none);
}
result read_2d_ii(const image& img, unsigned m, int32_t x, int32_t y) {
    int32_t c[2] = {x, y};
    return integer_coord_read(img, m, c, 2, false, conversion::to_signed);
}
result read_3d_ii(const image& img, unsigned m, int32_t x, int32_t y, int32_t z) {
    int32_t c[3] = {x, y, z};
    return integer_coord_read(img, m, c, 3, false, conversion::to_signed);
}
result read_2d_arr_ii(const image& img, unsigned m, int32_t x, int32_t y, int32_t layer) {
    int32_t c[3] = {x, y, layer};
    return integer_coord_read(img, m, c, 2, true, conversion::to_signed);
}
result read_2d_ui(const image& img, unsigned m, int32_t x, int32_t y) {
    int32_t c[2] = {x, y};
    return integer_coord_read(img, m, c, 2, false, conversion::to_unsigned);
}
result read_3d_ui(const image& img, unsigned m, int32_t x, int32_t y, int32_t z) {
    int32_t c[3] = {x, y, z};
    return integer_coord_read(img, m, c, 3, false, conversion::to_unsigned);
}
result read_2d_arr_ui(const image& img, unsigned m, int32_t x, int32_t y, int32_t layer) {
    int32_t c[3] = {x, y, layer};
    return integer_coord_read(img, m, c, 2, true, conversion::to_unsigned);
}

} // namespace ref
