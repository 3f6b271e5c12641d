// Primitives and per-axis arithmetic of the reference model.
#include "reference/model.hpp"

#include <cstring>
#include <stdexcept>

namespace ref {

namespace {
constexpr float two_pow_23 = 8388608.0f;
constexpr float two_pow_31 = 2147483648.0f;

bool in_int32_range(float v) { return v >= -two_pow_31 && v < two_pow_31; } // false for NaN

float with_sign_of(float magnitude, float sign_source) {
    return float_of((bits_of(magnitude) & 0x7FFFFFFFu) | (bits_of(sign_source) & 0x80000000u));
}
} // namespace

// The range test comes first because casting an out-of-range float to int32_t is undefined in C++.
int32_t trunc32(float v) { return in_int32_range(v) ? int32_t(v) : INT32_MIN; }

// Testing v before rounding is enough: near the limits floats are already whole, so rounding
// cannot leave the range.
int32_t cvt32(float v) { return in_int32_range(v) ? int32_t(rint_exact(v)) : INT32_MIN; }

float floor_exact(float v) {
    if (!(fabs_bits(v) < two_pow_23)) return v; // NaN, infinities and values already whole
    int32_t t = int32_t(v);                     // exact truncation for |v| < 2^23
    // The cast truncates toward zero: -1.5 gives -1, which lies above v, so it steps down to -2.
    if (v < float(t)) t -= 1;
    float f = float(t);
    // -0.0 loses its sign on the way through the integer; this puts it back.
    return f == 0.0f ? with_sign_of(f, v) : f;
}

float rint_exact(float v) {
    float a = fabs_bits(v);
    if (!(a < two_pow_23)) return v;
    int32_t t = int32_t(a);
    float frac = a - float(t); // exact: both share a's binade or below
    // Ties go to even: 2.5 stays at 2, 3.5 becomes 4.
    if (frac > 0.5f || (frac == 0.5f && (t & 1))) t += 1;
    return with_sign_of(float(t), v);
}

sample make_sample(float r, float g, float b, float a) {
    return sample{{bits_of(r), bits_of(g), bits_of(b), bits_of(a)}};
}

sample widen(const velvane::pixel& p) {
    sample s{};
    std::memcpy(&s.lane[0], &p, 8);
    s.lane[2] = 0;
    s.lane[3] = 0x3F800000u;
    return s;
}

sample border_colour() { return sample{{0, 0, 0, 0}}; }

sample lerp(const sample& p, const sample& q, float t) {
    sample r{};
    for (int c = 0; c < 4; ++c) {
        // Infinite lanes matter even at t = 0: an infinite d gives 0 * inf = NaN, so skipping a
        // blend can change the result.
        float d = q.f(c) - p.f(c);
        float e = t * d;
        r.lane[c] = bits_of(p.f(c) + e);
    }
    return r;
}

float pixel_coord(float c, float w, unsigned address_mode, bool normalized) {
    switch (address_mode) {
    case velvane::clamp_none:
    case velvane::clamp:
        return normalized ? w * c : c;
    case velvane::clamp_edge:
        // fmin returns its second operand for NaN, so a NaN coordinate lands on the far edge w.
        return normalized ? w * fmax(fmin(c, 1.0f), 0.0f) : fmax(fmin(c, w), 0.0f);
    case velvane::clamp_repeat:
        if (!normalized) throw std::invalid_argument("clamp_repeat needs normalized coordinates");
        // Rounding can make the fraction 1.0 for a tiny negative c, giving u == w; nearest_index
        // has a case for that.
        return w * (c - floor_exact(c));
    case velvane::clamp_mirrored_repeat: {
        if (!normalized) throw std::invalid_argument("mirrored repeat needs normalized coordinates");
        // Distance to the nearest even integer: c = 1.25 gives h = 0.625, r = 1, s = 2, so w *
        // 0.75.
        float h = c * 0.5f;
        float r = rint_exact(h);
        float s = r + r;
        return w * fabs_bits(c - s);
    }
    default:
        throw std::invalid_argument("invalid address mode");
    }
}

nearest nearest_index(float u, float w, unsigned address_mode) {
    switch (address_mode) {
    case velvane::clamp_none:
        return {trunc32(fmin(u, w + -1.0f)), false};
    case velvane::clamp_edge: {
        int32_t t = trunc32(u);
        // u == w maps to the last pixel. The unsigned subtraction wraps instead of overflowing
        // when t is INT32_MIN.
        return {w <= u ? int32_t(uint32_t(t) - 1u) : t, false};
    }
    case velvane::clamp: {
        int32_t t = trunc32(u);
        // u in (-1, 0) truncates to 0, so the sign of u itself is tested; t < 0 catches NaN, which
        // fails both comparisons.
        return {t, u < 0.0f || w <= u || t < 0};
    }
    case velvane::clamp_repeat:
        return {u == w ? 0 : trunc32(u), false};
    case velvane::clamp_mirrored_repeat: {
        int32_t t = trunc32(u);
        return {u == w ? int32_t(uint32_t(t) - 1u) : t, false};
    }
    default:
        throw std::invalid_argument("invalid address mode");
    }
}

int32_t layer_index(float c, float layer_count) {
    float r = rint_exact(c);
    // NaN becomes the last layer here. With 4 layers, 2.5 gives 2 and 9 gives 3.
    r = fmin(r, layer_count + -1.0f);
    r = fmax(r, 0.0f);
    return cvt32(r);
}

corners corner_index(float u) {
    corners k{};
    // u = 3.25 gives u' = 2.75, corners 2 and 3, weight 0.75; u = 2.5 gives corner 2 twice, weight
    // 0.
    k.u_prime = u + -0.5f;
    k.f = floor_exact(k.u_prime);
    k.t = k.u_prime - k.f;
    k.i0 = cvt32(k.f);
    // Unordered compare: a NaN u' counts as unequal.
    k.i1 = !(k.u_prime == k.f) ? int32_t(uint32_t(k.i0) + 1u) : k.i0;
    return k;
}

axis_pair index_fixup(int32_t i0, int32_t i1, unsigned address_mode, int32_t m) {
    switch (address_mode) {
    case velvane::clamp_none:
        break;
    case velvane::clamp:
        // An index past the end becomes -1, so afterwards a sign test alone finds border corners.
        if (i0 > m) i0 = -1;
        if (i1 > m) i1 = -1;
        break;
    case velvane::clamp_edge:
    case velvane::clamp_mirrored_repeat:
        i0 = i0 > 0 ? i0 : 0;
        i1 = i1 < m ? i1 : m;
        break;
    case velvane::clamp_repeat: {
        uint32_t w = uint32_t(m) + 1u;
        // With m = 3, the pair -1, 0 becomes 3, 0, and the pair 3, 4 also becomes 3, 0.
        if (i0 < 0) i0 = int32_t(uint32_t(i0) + w);
        int32_t raw = i1;
        if (raw < 0) i1 = int32_t(uint32_t(raw) + w);
        else if (raw > m) i1 = int32_t(uint32_t(raw) - w);
        break;
    }
    default:
        throw std::invalid_argument("invalid address mode");
    }
    // The flags describe the pair after the fix-up; with a single pixel under clamp_repeat both
    // corners become 0 and count as collapsed.
    return {i0, i1, i0 == i1, i0 < 0, i1 < 0, i0 > i1};
}

filtered_axis filter_axis(float c, float w, int32_t m, unsigned address_mode, bool normalized) {
    corners k = corner_index(pixel_coord(c, w, address_mode, normalized));
    return {k.t, index_fixup(k.i0, k.i1, address_mode, m)};
}

} // namespace ref
