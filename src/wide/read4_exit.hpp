// How a four-sample kernel hands back its samples, and where its cold paths run.
//
// Inlined into a caller (the eight-sample and span reads), a kernel returns four_samples and
// runs every path in place: inline_exit. An entry body brings its own exit (abi/read4_shape.hpp)
// whose result is what its calling convention returns, and which moves each path the kernel
// leaves by into a function of its own that the body jumps to. A path that forms many
// addresses then saves the registers it needs itself, and the hot paths save none.
//
// An exit E gives:
//   E::result                     what the kernel returns;
//   E::of(samples)                the result of four samples the kernel formed itself;
//   E::leave<Path>(args...)       the result of Path(args...), a function returning four_samples;
//                                 args are the descriptor, vectors and ints (all in registers).
#pragma once

#include "access/samples.hpp"

namespace velvane::VELVANE_TIER_NS {

struct inline_exit {
    using result = four_samples;
    static VV_INLINE result of(const four_samples& r) { return r; }
    template <auto& Path, class... A>
    static VV_INLINE result leave(A... a) {
        return Path(a...);
    }
};

}  // namespace velvane::VELVANE_TIER_NS
