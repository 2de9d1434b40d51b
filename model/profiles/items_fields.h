// Where the job-attribute item operations find their inputs: the devmode properties they read
// by number. The fields of the model option module's settings and private blocks are read by
// the module's own layout tables (config/options/block_field_read.h).
#pragma once

#include "config/options/block_field_read.h"
#include "plat/basetypes.h"

// The box name: the settings block's typed document name, without its terminator.
inline constexpr int kItmDocNameChars = 64;

// Devmode properties, with their widths.
inline constexpr DWORD kItmPropJobFlags = 100;        // 4
inline constexpr DWORD kItmPropLayoutFlags = 110;     // 4
inline constexpr DWORD kItmPropSaddleFlags = 130;     // 4
inline constexpr DWORD kItmPropFinishing = 190;       // 4
inline constexpr DWORD kItmPropSpecialFlags = 200;    // 4
inline constexpr DWORD kItmPropSpecialSource = 208;   // 2
inline constexpr DWORD kItmPropPageLayout = 304;      // 1
inline constexpr DWORD kItmPropJobFileMode = 312;     // 1
inline constexpr DWORD kItmPropSpecialPages = 319;    // 1
