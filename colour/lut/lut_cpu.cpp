// The processor test of the engine's SIMD path: the platform reports the processor's features.
#include "colour/lut/lut_context.h"
#include "plat/sysinfo.h"

DWORD CM_QueryMmx() { return IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE) ? 1 : 0; }
