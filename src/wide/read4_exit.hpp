// How a four-sample kernel hands back its samples, and where its cold paths run.
//
// Inlined into a caller (the eight-sample and span reads), a kernel returns four_samples and
// runs every path in place: inline_exit. An entry body brings its own exit (abi/read4_shape.hpp)
// whose result is what its calling convention returns, and which moves each path the kernel
// leaves by into a function of its own that the body jumps to. A path that forms many
// addresses then saves the registers it needs itself, and the hot paths save none.
//
// An exit E gives (the concept read4_exit below checks it):
//   E::result                     what the kernel returns;
//   E::of(samples)                the result of four samples the kernel formed itself;
//   E::leave<Path>(args...)       the result of Path(args...), a function returning four_samples;
//                                 args are the descriptor, vectors and ints (all in registers).
// The table rows of the four-sample 2D reads (tables/families.def) name the entry bodies' exit,
// read4_entry_exit, which abi/read4_shape.hpp defines and checks against this concept.
#pragma once

#include "access/samples.hpp"

namespace velvane::VELVANE_TIER_NS {

namespace read4_exit_probe {
// A path of the form the kernels leave by; declared only, for the concept's unevaluated check.
four_samples path(const image_descriptor*, f32x4, i32x4, i32x4, f32x4, i32x4, i32x4, int);
}  // namespace read4_exit_probe

template <class E>
concept read4_exit = requires(const four_samples& samples, const image_descriptor* d, f32x4 f, i32x4 i) {
    typename E::result;
    requires __is_same(decltype(E::of(samples)), typename E::result);
    requires __is_same(decltype(E::template leave<read4_exit_probe::path>(d, f, i, i, f, i, i, 0)),
                       typename E::result);
};

struct inline_exit {
    using result = four_samples;
    static VV_INLINE result of(const four_samples& r) { return r; }
    template <auto& Path, class... A>
    static VV_INLINE result leave(A... a) {
        return Path(a...);
    }
};
static_assert(read4_exit<inline_exit>);

}  // namespace velvane::VELVANE_TIER_NS
