// Selects the instruction tier this translation unit is built for: its namespace, its tag (the
// suffix of its symbol names) and whether it holds the library's one copy of the byte fills.
// Every generic header opens `namespace velvane::VELVANE_TIER_NS`, so the same template
// compiled for two tiers gives two distinct functions that the linker can never fold into one.
// What the tiers differ in is named by capability in capabilities.hpp, one row per tier, the row
// found by the namespace's name; nothing else names a tier.
#pragma once

#if defined(VELVANE_TIER_SSE3)
#define VELVANE_TIER_NS sse3
#define VELVANE_TIER_TAG "SSE3"
#define VV_TIER_HOLDS_FILLS 1
#elif defined(VELVANE_TIER_SSE41)
#define VELVANE_TIER_NS sse41
#define VELVANE_TIER_TAG "SSE41"
#define VV_TIER_HOLDS_FILLS 0
#elif defined(VELVANE_TIER_AVX10)
#define VELVANE_TIER_NS avx10
#define VELVANE_TIER_TAG "AVX10"
#define VV_TIER_HOLDS_FILLS 0
#else
#error "define VELVANE_TIER_SSE3, VELVANE_TIER_SSE41 or VELVANE_TIER_AVX10"
#endif

#define VV_INLINE inline __attribute__((always_inline))
#define VV_INLINE_LAMBDA __attribute__((always_inline))

// A function the host reaches directly (a table entry, the byte fills): hidden, kept, and named
// by its kernel name through asm(...).
#if defined(__i386__)
// A host whose stack is not 16-byte aligned must not crash a vector spill.
#define VV_ENTRY_ATTRS __attribute__((visibility("hidden"), used, force_align_arg_pointer))
#else
#define VV_ENTRY_ATTRS __attribute__((visibility("hidden"), used))
#endif
