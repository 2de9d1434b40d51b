// Engine brushes (solid, pattern and hatch) and their patterns expanded for drawing.
#pragma once

#include <vector>

#include "platform/engine/eng_bitmap.h"
#include "platform/engine/eng_color.h"
#include "platform/engine/eng_surface.h"

namespace xleng {

struct EngBrush {
  BRUSHOBJ bo{};
  enum class Type { Solid, Pattern, Hatch } type = Type::Solid;
  ULONG hatch = 0;
  ULONG fore = 0;
  ULONG back = 0;
  ULONG origColor = 0xFFFFFFFFu;
  EngSurface* pattern = nullptr;  // the pattern in its own format (pattern and hatch brushes)
  EngXlate* xlate = nullptr;      // pattern colours to the target's
  SURFOBJ* target = nullptr;
  void* rbrush = nullptr;
  HANDLE colorTransform = nullptr;  // the context's device colour transform when it was built
};

EngBrush* BrushFromObject(BRUSHOBJ* pbo);

// A brush's pattern in a destination depth, tiled over rows [0, width) in destination
// coordinates so that row bytes line up with the destination's.
struct DevPattern {
  int bpp = 0;
  LONG cy = 1;
  LONG orgY = 0;
  std::size_t rowBytes = 0;
  std::vector<BYTE> rows;  // cy tiled rows
  const BYTE* Row(LONG y) const {
    LONG k = static_cast<LONG>((static_cast<std::int64_t>(y) - orgY) % cy);
    if (k < 0) k += cy;
    return rows.data() + static_cast<std::size_t>(k) * rowBytes;
  }
};

// Builds the tiled pattern of a brush (engine brushes of any kind; other brush objects by their
// solid colour). False when the brush has nothing the engine can draw.
bool MakeDevPattern(BRUSHOBJ* pbo, const POINTL* pptlOrg, int dstBpp, LONG width, DevPattern& out);
void MakeSolidPattern(ULONG color, int dstBpp, LONG width, DevPattern& out);
// For a hatch brush: a 1-bit tiled pattern that is 1 on the hatch lines (where the foreground
// mix applies) and 0 on the background. False for other brushes.
bool MakeHatchMask(BRUSHOBJ* pbo, const POINTL* pptlOrg, LONG width, DevPattern& out);

}  // namespace xleng
