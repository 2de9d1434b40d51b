// The engine's ordered halftone for two-colour destinations, shared by the halftoning blits and
// the brushes it dithers: an 8 x 8 screen whose cell turns to the light colour where a colour's
// level, in 64ths of the way from the dark colour to the light one, passes the cell's threshold.
#pragma once

#include "plat/basetypes.h"
#include "platform/engine/eng_color.h"

namespace xleng {

inline constexpr BYTE kHalftoneScreen[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                               {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                                               {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                                               {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
inline constexpr ULONG kHalftoneLevels = 64;

// Lightness of an 0xRRGGBB colour, 0 to 255.
inline ULONG HalftoneLightness(ULONG rgb) {
  return (299 * ((rgb >> 16) & 0xFF) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF)) / 1000;
}

inline bool HalftoneIsLight(ULONG level, LONG x, LONG y) { return level > kHalftoneScreen[y & 7][x & 7]; }

inline bool IsTwoColour(const EngPalette& palette) { return palette.mode == PAL_INDEXED && palette.colors.size() == 2; }

// The index an 0xRRGGBB colour takes at (x, y) of a surface with this palette: on two colours of
// different lightness, the screen's choice between them; otherwise the nearest colour.
inline ULONG HalftonedIndex(const EngPalette& palette, ULONG rgb, LONG x, LONG y) {
  rgb &= 0xFFFFFFu;
  if (!IsTwoColour(palette)) return PaletteFromRgb(palette, rgb);
  const ULONG l0 = HalftoneLightness(palette.colors[0] & 0xFFFFFFu), l1 = HalftoneLightness(palette.colors[1] & 0xFFFFFFu);
  if (l0 == l1) return PaletteFromRgb(palette, rgb);
  const ULONG lo = l0 < l1 ? l0 : l1, hi = l0 < l1 ? l1 : l0, l = HalftoneLightness(rgb);
  // Fraction of the way from the dark colour to the light one, against the cell's threshold.
  const ULONG level = l <= lo ? 0 : l >= hi ? kHalftoneLevels : (l - lo) * kHalftoneLevels / (hi - lo);
  const ULONG light = l1 > l0 ? 1 : 0;
  return HalftoneIsLight(level, x, y) ? light : 1 - light;
}

}  // namespace xleng
