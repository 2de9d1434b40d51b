// Palettes and colour translation. Colours travel as 0x00RRGGBB (blue in the low byte, the
// value a 24-bit pixel reads as); indexed palettes hold their entries in that form.
#pragma once

#include <vector>

#include "plat/engine.h"

namespace xleng {

struct EngPalette {
  ULONG mode = PAL_BGR;
  std::vector<ULONG> colors;  // indexed palettes
  ULONG masks[3] = {0xFF0000, 0x00FF00, 0x0000FF};  // red, green, blue of bit-field palettes
};

// Public palette objects (HPALETTE) wrap an EngPalette.
struct EngPaletteObject {
  PALOBJ po{};
  EngPalette pal;
};

const EngPalette& DefaultPaletteFor(ULONG iFormat);
ULONG PaletteToRgb(const EngPalette& pal, ULONG value);
ULONG PaletteFromRgb(const EngPalette& pal, ULONG rgb);
bool SamePalette(const EngPalette& a, const EngPalette& b);
EngPalette* PaletteFromHandle(HPALETTE hpal);
// The palette of a surface: its own, else the default of its format.
const EngPalette& SurfacePalette(SURFOBJ* pso);

struct EngXlate {
  XLATEOBJ xo{};
  EngPalette src;
  EngPalette dst;
  bool identity = false;
  std::vector<ULONG> table;  // indexed sources: translated entry per index
  HANDLE colorTransform = nullptr;  // the context's device colour transform when it was built
};

EngXlate* NewXlate(const EngPalette* src, const EngPalette* dst);
void FreeXlate(EngXlate* x);

// Translation usable for any XLATEOBJ (engine-made or copied by a driver): NULL and trivial
// objects keep values; tables are looked up with a bounds check.
class Translator {
 public:
  explicit Translator(XLATEOBJ* pxlo);
  bool Identity() const { return identity_; }
  ULONG operator()(ULONG v) const;

 private:
  XLATEOBJ* pxlo_ = nullptr;
  EngXlate* eng_ = nullptr;
  bool identity_ = true;
};

}  // namespace xleng
