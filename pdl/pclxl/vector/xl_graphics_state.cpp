#include "pdl/pclxl/state/xl_graphics_state.h"

#include <cstring>

#include "pdl/pclxl/state/pdl_state.h"

PdlVectorCaches& PDL_VectorCaches(PDEV* pdev) { return PDL_State(pdev)->vector; }

void PDL_ResetVectorCaches(PDEV* pdev) {
  PdlVectorCaches& v = PDL_State(pdev)->vector;
  std::memset(&v, 0, sizeof(v));
  v.lineJoin = kXlUnknown;
  v.lineCap = kXlUnknown;
  v.miterLimit = 0.0f;
  // BeginPage puts the printer's pen back to its default: the next width must go out again.
  v.penWidth = 0;
  v.lineType = static_cast<WORD>(kXlUnknown);
  v.dashCount = kXlUnknown;
  v.fillMode = -1;
  v.clipState = kXlClipUnknown;
  v.clipCompanion = -1;
  v.patternBackground[0] = v.patternBackground[1] = v.patternBackground[2] = 255;
}
