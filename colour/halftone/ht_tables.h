// The built-in threshold tables of the ordered screens: gray (one plane) and colour (four
// planes), for 1-, 2- and 4-bit output, with 8-bit thresholds (0..254) and 16-bit ones (0..1016).
#pragma once

#include "plat/basetypes.h"

inline constexpr DWORD HT_BUILTIN_MAX_8 = 254;
inline constexpr DWORD HT_BUILTIN_MAX_16 = 1016;

struct HtBuiltInTable {
  DWORD planes;    // 1 or 4
  DWORD size;      // N: 16, or 8 for 4-bit output
  DWORD layers;    // thresholds a cell: 1, 3 or 15
  DWORD elements;  // planes x N x N x layers
  const BYTE* data8;
  const WORD* data16;
};

// The table for a plane count (1 or 4) and output bits (1, 2 or 4).
const HtBuiltInTable& HT_BuiltInTable(DWORD planes, DWORD bits);
