// The SSE3 tier: every kernel, compiled with this tier's instruction set only (see CMakeLists.txt).
#include "tiers/instantiate.hpp"
