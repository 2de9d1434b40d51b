// The job hooks' resets of the module state.
#include "pdl/pclxl/session/session_resets.h"

#include <cstring>

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "pdl/pclxl/colour/xl_device_colour.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/vector/xl_graphics.h"

namespace {

// Job-attribute bytes carried into the new buffer on a device reset: the block header's reserve.
constexpr DWORD kCarriedReserve = 21;

void ReleaseObject(PVOID object) {
  if (object == nullptr) return;
  auto release = EntryAs<void (*)(PVOID)>(EntryAt(object, 0));
  if (release != nullptr) release(object);
}

}  // namespace

BOOL PDL_ResetRasterCache(PDEV* pdev) {
  PdlRasterState& r = PDL_State(pdev)->raster;
  r.scratch[0] = r.scratch[1] = nullptr;
  r.scratchSize[0] = r.scratchSize[1] = 0;
  r.lastRasterId = -1;
  return TRUE;
}

void PDL_ResetOutputState(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  s->output.outBuffer = nullptr;
  s->output.outCursor = nullptr;
  s->colors.colorTranslation = nullptr;
  s->colors.colorMatching = nullptr;
  s->colors.lutConversion = nullptr;
}

BOOL PDL_AllocOutput(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  if (s->output.outBuffer == nullptr) {
    s->output.outCount = 0;
    s->output.outBuffer = static_cast<BYTE*>(PDL_Alloc(s, kPdlOutBufferSize));
    s->output.outCursor = s->output.outBuffer;
    if (s->output.outBuffer == nullptr) return FALSE;
  }
  if (s->colors.colorTranslation == nullptr &&
      !PDL_GetInterface(pdev, QIF_COLOR_PIPELINE, &s->colors.colorTranslation)) {
    return FALSE;
  }
  // Without printer colour matching (its tone module missing) the job goes on unmatched.
  if (s->colors.colorMatching == nullptr &&
      PDL_GetInterface(pdev, QIF_PRINTER_COLOR_MATCHING, &s->colors.colorMatching)) {
    auto prepare = EntryAs<BOOL (*)(PVOID, PVOID, PVOID)>(EntryAt(s->colors.colorMatching, 6));
    if (prepare != nullptr) prepare(s->colors.colorMatching, nullptr, nullptr);
  }
  return PDL_OpenDeviceColour(pdev);
}

void PDL_FreeOutput(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  for (int i = 0; i < 2; ++i) {
    PDL_Free(s, s->raster.scratch[i]);
    s->raster.scratch[i] = nullptr;
    s->raster.scratchSize[i] = 0;
  }
  ReleaseObject(s->colors.colorTranslation);
  ReleaseObject(s->colors.colorMatching);
  s->colors.colorTranslation = nullptr;
  s->colors.colorMatching = nullptr;
  PDL_CloseDeviceColour(pdev);
  PDL_Free(s, s->output.outBuffer);
  s->output.outBuffer = nullptr;
  s->output.outCursor = nullptr;
  s->output.outCount = 0;
}

void PDL_ResetGraphicsState(PDEV* pdev) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  g.fontName[0] = 0;
  g.fontSymbolSet = 0xFFFF;
  g.fontCharSize = -1.0f;
  g.clipMode = 3;
  g.nullBrushSent = 0;
  g.charAngle = 0xFFF1;
  // The font the printer forgets with the page goes from the vector layer's hands as well.
  if (pdev->Drawing.pfnReleaseFont != nullptr) EntryAs<void (*)(PDEV*)>(pdev->Drawing.pfnReleaseFont)(pdev);
  g.miterLimit = 10.0f;
  g.lineWords[0] = 255;
  g.lineWords[1] = 10000;
  g.lineWords[2] = 0;
  g.lineWords[3] = 1000;
  g.penPatternWord = 0;
  g.brushPatternWord = 0;
  g.clipState = 0;
  g.clipRect = RECTL{0, 0, 0, 0};
  g.pathBounds = RECTL{0, 0, 0, 0};
  PDL_ResetVectorCaches(pdev);
  PDL_ResetRasterCache(pdev);
}

BOOL PDL_StartDocReset(PDEV* pdev) {
  if (PDL_GetPageCount(pdev) != 0 && (PDL_GetJobStateFlags(pdev) & kJobDeviceReset) != 0) {
    PDL_ResetRasterCache(pdev);
  } else {
    PDL_ResetGraphicsState(pdev);
  }
  return PDL_AllocOutput(pdev);
}

BOOL PDL_StartPageReset(PDEV* pdev) {
  PDL_ResetGraphicsState(pdev);
  return PDL_AllocOutput(pdev);
}

void PDL_EndDocReset(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  s->counters.copiesSent = 0;
  s->counters.pagesInJob = 0;
  s->counters.sheets = 0;
  s->counters.sheetsBack = 0;
  s->counters.pageRecordCount = 0;
  PDL_FreeOutput(pdev);
}

BOOL PDL_CopyState(PDEV* newPdev, PDEV* oldPdev) {
  PdlModuleState* to = PDL_State(newPdev);
  const PdlModuleState* from = PDL_State(oldPdev);
  to->gfx = from->gfx;
  // The line, fill, clip and pattern-colour caches are part of what the printer was last told; a
  // new device that started them zeroed would take GDI's first join, cap and rule as sent.
  to->vector = from->vector;
  to->modes.singleCopyMode = from->modes.singleCopyMode;
  to->counters = from->counters;
  to->output.outFlags |= from->output.outFlags & kPdlOutFailed;
  if (!PDL_AllocOutput(newPdev)) return FALSE;
  if (from->output.outBuffer != nullptr) std::memcpy(to->output.outBuffer, from->output.outBuffer, kCarriedReserve);
  for (int i = 0; i < 2; ++i) {
    void* copy = nullptr;
    if (!PDL_DupBlock(to, &copy, from->raster.scratch[i], &to->raster.scratchSize[i], from->raster.scratchSize[i])) {
      return FALSE;
    }
    to->raster.scratch[i] = static_cast<BYTE*>(copy);
  }
  // The page geometry stays the new device's own, computed from its devmode: a reset changes the
  // orientation or the paper, and the old page's printable area would clip the new page.
  to->page = from->page;
  to->pageFields = from->pageFields;
  to->modes.colorMode = from->modes.colorMode;
  return TRUE;
}
