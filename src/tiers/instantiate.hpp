// Everything one tier holds. Each tier's translation unit defines its VELVANE_TIER_* macro and
// includes this file, so every family is written once and compiled once per tier.
#pragma once

#include "tables/families.hpp"

#if VV_BUILT_NEAREST_READS
#include "access/read_nearest_entries.hpp"
#endif
#if VV_BUILT_FILTERED_READS
#include "access/read_filtered_entries.hpp"
#endif
#if VV_BUILT_INTEGER_RESULT_READS
#include "access/read_integer_result_entries.hpp"
#endif
#if VV_BUILT_INTEGER_COORD_READS
#include "access/read_integer_coords_entries.hpp"
#endif
#if VV_BUILT_WRITES
#include "access/write_entries.hpp"
#endif
#if VV_BUILT_READ4_2D
#include "wide/read4_2d_entries.hpp"
#endif
#if VV_BUILT_READ8_2D
#include "wide/read8_2d_entries.hpp"
#endif
#if VV_BUILT_READ4_3D
#include "wide/read4_3d_entries.hpp"
#endif
#if VV_BUILT_SPAN_READS
#include "span/read_span_entries.hpp"
#endif
