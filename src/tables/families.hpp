// Which kernel families this library build holds. A family that is not built leaves its slots
// to the table's `__kernel_not_built` entry, which traps like a forbidden sampler does.
#pragma once

#define VV_BUILT_NEAREST_READS 1          // access/read_nearest.hpp
#define VV_BUILT_FILTERED_READS 1         // access/read_bilinear.hpp, read_trilinear.hpp, read_array_filtered.hpp
#define VV_BUILT_INTEGER_RESULT_READS 1   // access/read_integer_result.hpp
#define VV_BUILT_INTEGER_COORD_READS 1    // access/read_integer_coords.hpp
#define VV_BUILT_WRITES 1                 // access/write_pixels.hpp, write_span.hpp, convert_pixel.hpp
#define VV_BUILT_READ4_2D 1               // wide/read4_2d.hpp (both layouts)
#define VV_BUILT_READ8_2D 1               // wide/read8_2d.hpp (both layouts)
#define VV_BUILT_READ4_3D 1               // wide/read4_3d.hpp (both layouts)
#define VV_BUILT_SPAN_READS 1             // span/ (both layouts)
