// Screens for the tests: made from parameters with a selector and flags, loaded, freed at the
// end of the scope.
#pragma once

#include <memory>
#include <vector>

#include "colour/halftone/halftone_engine.h"
#include "colour/halftone/ht_screen.h"
#include "support/colour/driver_heap.h"

namespace httest {

using Bytes = std::vector<BYTE>;

struct ScreenDeleter {
  void operator()(HtScreen* s) const { HT_DestroyScreen(s); }
};
using Screen = std::unique_ptr<HtScreen, ScreenDeleter>;

inline Screen MakeScreen(WORD selector, WORD flags = 0) {
  colourtest::EnsureDriverHeap();
  ColourEngineParams p{};
  p.Flags = flags;
  p.ScreenSelector = selector;
  return Screen(HT_CreateScreen(&p));
}

struct EngineDeleter {
  void operator()(HalftoneEngine* e) const { HT_Delete(e); }
};
using Engine = std::unique_ptr<HalftoneEngine, EngineDeleter>;

// An engine for a printer no colour module serves, with the three selectors and flags.
inline Engine MakeEngine(WORD s0, WORD s1, WORD s2, WORD flags = 0) {
  colourtest::EnsureDriverHeap();
  ColourEngineParams p{};
  p.Flags = flags;
  p.ObjectTypeSelectors[0] = s0;
  p.ObjectTypeSelectors[1] = s1;
  p.ObjectTypeSelectors[2] = s2;
  return Engine(HT_Create(&p, "Kyrel vD C4000 series PCL5c", 0));
}

inline DWORD U32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
inline WORD U16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

}  // namespace httest
