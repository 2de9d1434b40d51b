// The screen a dither context of a model and halftone mode receives from the halftoning
// engine, read from the engine's own matrix export (mode 0, object type 2: 254 less each
// threshold), and the ink a gray level gets from it pixel by pixel.
#pragma once

#include <vector>

#include "colour/gray_tables.h"
#include "colour/halftone/halftone_engine.h"
#include "colour/lut/colour_engine_params.h"

namespace screentest {

struct EngineScreen {
  LONG n = 0;
  std::vector<BYTE> thresholds;  // n x n, row by row

  // Ink at output position (x, y) for a gray level (0 white .. 255 black).
  bool Ink(BYTE gray, LONG x, LONG y) const {
    const LONG r = ((y % n) + n) % n, c = ((x % n) + n) % n;
    return gray > thresholds[static_cast<size_t>(r * n + c)];
  }
  // The eight pixels of a row from column x on, most significant first.
  BYTE InkByte(BYTE gray, LONG x, LONG y) const {
    BYTE b = 0;
    for (LONG i = 0; i < 8; ++i) b = static_cast<BYTE>((b << 1) | (Ink(gray, x + i, y) ? 1 : 0));
    return b;
  }
};

inline EngineScreen EngineScreenOf(const char* model, WORD pdlKind, DWORD halftoneMode) {
  ColourEngineParams params{};
  params.Flags = halftoneMode == 10008 ? 0x20 : 0;
  for (WORD& s : params.ObjectTypeSelectors) s = GRY_SelectorOfMode(halftoneMode);
  EngineScreen screen;
  HalftoneEngine* engine = HT_Create(&params, model, pdlKind);
  if (engine == nullptr) return screen;
  const LONG size = HT_ExportMatrix(engine, nullptr, 0, 2);
  if (size > 6) {
    std::vector<BYTE> record(static_cast<size_t>(size));
    if (HT_ExportMatrix(engine, record.data(), 0, 2) == 0) {
      screen.n = static_cast<SHORT>(record[2] | (record[3] << 8));
      for (LONG i = 0; i < screen.n * screen.n; ++i) screen.thresholds.push_back(static_cast<BYTE>(254 - record[6 + i]));
    }
  }
  HT_Delete(engine);
  return screen;
}

}  // namespace screentest
