// The head every renderer class's state block starts with: the band state, the chosen module
// record, what has been drawn in the current band, and the page's geometry. The class's own
// fields follow it.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine_objects.h"
#include "render/raster/module_record.h"

inline constexpr DWORD RND_BAND_STATE_WORDS = 14;
inline constexpr DWORD RND_BAND_USAGE_ENTRIES = 13;
inline constexpr LONG RND_BOUNDS_EMPTY_LOW = 0x7FFFFFFF;
inline constexpr LONG RND_BOUNDS_EMPTY_HIGH = static_cast<LONG>(0x80000000u);
// The mode-flag bit that inverts the classes' output.
inline constexpr DWORD RND_MODE_INVERT = 0x40000000;

struct RendererBandState {
  LONG cbSize;   // 56 when a class stores the band state whole, else 0
  LONG bBanded;  // the page has more than one band
  LONG cBands;
  LONG iBand;
  POINTL ptlCurrent;  // current band origin on the page
  POINTL ptlFirst;
  POINTL ptlStep;
  LONG lReserved;
  LONG lRotation;  // page rotation in degrees
  LONG cxPage;
  LONG cyPage;
};
static_assert(sizeof(RendererBandState) == RND_BAND_STATE_WORDS * sizeof(LONG));

// Where equal-width stretched images were placed in the band.
struct BandUsageEntry {
  ULONG cCount;
  LONG cx;
  LONG cy;
  LONG left;
  LONG top;
};

// A surface description in the engine's surface-object layout, with bits the state block owns.
using ConvertedSurface = SURFOBJ;

struct RendererStateHead {
  RendererBandState band;
  RendererModuleRecord record;
  RECTL rclDrawn;  // band pixels; empty is low = 0x7FFFFFFF, high = 0x80000000
  LONG cxBand;
  LONG cyBand;
  LONG lSurfaceOrientation;
  LONG bHalfTurn;
  LONG bAlwaysEmit;
  BandUsageEntry aUsage[RND_BAND_USAGE_ENTRIES];
  ConvertedSurface pattern;
  ConvertedSurface hatch;
  LONG lPatternLevel;
  ULONG cbPatternBuffer;
  ULONG cbHatchBuffer;
  LONG bInvert;
  FLOAT eLineScale;
  LONG bWidening;
  LONG lWideningExtent;
};
