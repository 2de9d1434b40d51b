// Where the job-attribute item operations find their inputs: the devmode properties they read
// by number. The fields of the model option module's settings and private blocks are read by
// the module's own layout tables (config/options/block_field_read.h).
#pragma once

#include "config/options/block_field_read.h"
#include "plat/basetypes.h"

// The box name: the settings block's typed document name, without its terminator.
inline constexpr int kItmDocNameChars = 64;
