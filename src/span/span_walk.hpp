// The walk of the span cases that split a span into stretches of groups. In this order, each
// possibly empty, together covering groups 0 .. groups - 1 exactly once:
//   1. leading border: beside the image, before the span reaches it;
//   2. leading edge: across the edge at which the span enters the image;
//   3. inner run: groups whose corners all lie inside, computed from the pixels;
//   4. trailing edge: across (or beyond) the edge at which the span leaves the image;
//   5. trailing border: every group after those.
// A case supplies one stretch per position: its classification of groups and what it writes.
// A stretch is any callable `uintptr_t (uintptr_t from, uintptr_t groups)` that writes groups
// from .. end - 1 and returns end; the builders below make one from a test and a body.
#pragma once

#include <stdint.h>

#include "simd/tier.hpp"

namespace velvane::VELVANE_TIER_NS {

namespace span_walk {

// One group at a time while takes(g) holds; each(g) writes group g and leaves the case's own
// per-group state (sample indices, positions) at group g + 1.
template <class Takes, class Each>
VV_INLINE auto each_group(Takes takes, Each each) {
    return [=](uintptr_t g, uintptr_t groups) VV_INLINE_LAMBDA {
        while (g < groups && takes(g)) each(g++);
        return g;
    };
}

// At most one group: group `from` when takes(from) holds.
template <class Takes, class Each>
VV_INLINE auto one_group(Takes takes, Each each) {
    return [=](uintptr_t g, uintptr_t groups) VV_INLINE_LAMBDA {
        if (g < groups && takes(g)) each(g++);
        return g;
    };
}

// The groups for which takes(g) holds, counted first, then written at once by all(from, to)
// (row passes, a replicated value); all is not called for an empty stretch.
template <class Takes, class All>
VV_INLINE auto counted(Takes takes, All all) {
    return [=](uintptr_t from, uintptr_t groups) VV_INLINE_LAMBDA {
        uintptr_t g = from;
        while (g < groups && takes(g)) ++g;
        if (g > from) all(from, g);
        return g;
    };
}

// A stretch whose end the case works out itself: end_of(from, groups) returns it, then
// all(from, end) writes the groups (not called for an empty stretch).
template <class EndOf, class All>
VV_INLINE auto measured(EndOf end_of, All all) {
    return [=](uintptr_t from, uintptr_t groups) VV_INLINE_LAMBDA {
        const uintptr_t end = end_of(from, groups);
        if (end > from) all(from, end);
        return end;
    };
}

// Every group left: all(from, groups), not called when none is left.
template <class All>
VV_INLINE auto remaining(All all) {
    return [=](uintptr_t from, uintptr_t groups) VV_INLINE_LAMBDA {
        if (from < groups) all(from, groups);
        return groups;
    };
}

// The stretch `inner` if enter(from) holds when it would begin, else an empty one; enter may set
// up what the stretch's tests and bodies need (a starting column, a flag).
template <class Enter, class Stretch>
VV_INLINE auto entered_if(Enter enter, Stretch inner) {
    return [=](uintptr_t from, uintptr_t groups) VV_INLINE_LAMBDA { return enter(from) ? inner(from, groups) : from; };
}

// A stretch that a case does not have.
VV_INLINE auto none() {
    return [](uintptr_t from, uintptr_t) VV_INLINE_LAMBDA { return from; };
}

}  // namespace span_walk

// Runs the five stretches in order over groups 0 .. groups - 1. Each starts where the one
// before it ended and may only move forward, never past the last group.
template <class LeadingBorder, class LeadingEdge, class Inner, class TrailingEdge, class TrailingBorder>
VV_INLINE void walk_span(uintptr_t groups, LeadingBorder leading_border, LeadingEdge leading_edge, Inner inner,
                         TrailingEdge trailing_edge, TrailingBorder trailing_border) {
    uintptr_t g = leading_border(0, groups);
    g = leading_edge(g, groups);
    g = inner(g, groups);
    g = trailing_edge(g, groups);
    trailing_border(g, groups);
}

}  // namespace velvane::VELVANE_TIER_NS
