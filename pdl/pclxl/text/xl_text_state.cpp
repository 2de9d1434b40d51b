// The text state is part of the module state, so it is zero-filled with the device and goes
// with it; a device reset starts the new device's text state afresh.
#include "pdl/pclxl/state/xl_text_state.h"

#include <cstring>

#include "pdl/pclxl/state/pdl_state.h"

PdlTextState* PDL_TextState(PDEV* pdev) {
  if (pdev == nullptr) return nullptr;
  PdlModuleState* state = PDL_State(pdev);
  return state != nullptr ? &state->text : nullptr;
}

void PDL_ReleaseTextState(PDEV* pdev) {
  if (PdlTextState* t = PDL_TextState(pdev)) std::memset(t, 0, sizeof(*t));
}

void PDL_ResetTextPageState(PDEV* pdev) {
  if (PdlTextState* t = PDL_TextState(pdev)) {
    t->fontKey = 0;
    t->fontHeight = 0;
    t->fontRemoved = 0;
    t->charDefinition = 0;
    t->download.headerKey = 0;
    // A new sheet starts upright while a new page on the same sheet keeps the flip: only a
    // sheet that never saw one is sure to be upright.
    if (t->charScale == kCharScaleFlipped) t->charScale = kCharScaleUnknown;
  }
}

void PDL_InvalidateTextCaches(PDEV* pdev) {
  if (PdlTextState* t = PDL_TextState(pdev)) t->xformKnown = FALSE;
}
