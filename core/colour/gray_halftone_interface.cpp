/*
 * Converts raster rows to gray halftones through an object that a PDL module calls by slot number.
 * The factory fills in the table, a default converter and the device's settings; creating the
 * context uses those settings, and preparing and converting rows then work on that context. Rows
 * can be converted through the remembered converter or through one of four fixed entries.
 * Preparing fails until a context exists, and release frees the rows and the context along with
 * the object.
 */
#include "core/colour/gray_halftone_interface.h"

#include <cstddef>

#include "contracts/config/devmode_items.h"
#include "core/colour/colour_interface_values.h"
#include "contracts/device/driver_services.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "pdl/pclxl/colour/xl_halftone.h"
#include "plat/codepage.h"
#include "plat/heap.h"
#include "core/services/service_functions.h"
#include "core/services/service_providers.h"

// The PDL module reaches the object through its own view of the table and of the colour table.
static_assert(offsetof(HalftoneEntries, pfnHalftoneRow) == offsetof(GrayHalftoneEntries, pfnConvertA));
// Together with the slot checked above, the last slot and the total size tie the two tables
// together. A slot added to only one of them stops the build instead of shifting calls to the
// wrong function.
static_assert(offsetof(HalftoneEntries, pfnConvertMaskB) == offsetof(GrayHalftoneEntries, pfnConvertMaskB));
static_assert(sizeof(HalftoneEntries) == sizeof(GrayHalftoneEntries));
static_assert(offsetof(HalftoneSource, colorKind) == offsetof(GrayColourTable, formatCode));
static_assert(offsetof(HalftoneSource, palette) == offsetof(GrayColourTable, palette));
static_assert(offsetof(HalftoneSource, paletteCount) == offsetof(GrayColourTable, paletteCount));
static_assert(sizeof(HalftoneSource) == sizeof(GrayColourTable));

namespace {

constexpr DWORD kDitherKind = GRY_KIND_DITHER;

void GRY_Release(GrayHalftoneInterface* self) {
  if (self == nullptr) return;
  // The rows are reached through the context, so they are freed while it still exists. Both steps
  // are skipped if no context was ever created.
  if (self->pContext != nullptr) {
    GRY_FreeRows(self->pContext);
    GRY_Destroy(self->pContext);
  }
  HeapFree(QIF_DriverHeap(), 0, self);
}

// Creates the context once. A later call with other arguments still answers TRUE but keeps the
// first context and ignores the new values, since only GRY_Release destroys it.
BOOL GRY_CreateContext(GrayHalftoneInterface* self, DWORD halftoneMode, DWORD toneFlag) {
  if (self == nullptr) return FALSE;
  if (self->pContext == nullptr) {
    self->pContext =
        GRY_Create(kDitherKind, self->dwHalftoneMode, halftoneMode, 0, toneFlag, self->szModelName, self->wEngineLevel);
  }
  return self->pContext != nullptr ? TRUE : FALSE;
}

// Needs the context from GRY_CreateContext. Both widths are passed on as LONG, so they must stay
// below 0x80000000 to keep their value.
BOOL GRY_Prepare(GrayHalftoneInterface* self, const GrayColourTable* colourTable, DWORD sourceDepth, DWORD sourceWidth,
                 DWORD outputWidth, DWORD mirror) {
  if (self == nullptr || self->pContext == nullptr) return FALSE;
  return GRY_PrepareRows(self->pContext, colourTable, sourceDepth, static_cast<LONG>(sourceWidth),
                         static_cast<LONG>(outputWidth), mirror);
}

// Frees the rows but keeps the context, so another GRY_Prepare can follow without creating it
// again.
BOOL GRY_Unprepare(GrayHalftoneInterface* self) {
  if (self != nullptr) GRY_FreeRows(self->pContext);
  return TRUE;
}

// Any nonzero value counts as set: mask 1 with paperBits 0 gives GRY_ConvertRowMaskA. The choice
// is stored for GRY_Convert and also returned; a caller using the returned pointer directly must
// pass the row context, not this object.
PFN_GrayConvertRow GRY_SelectConverter(GrayHalftoneInterface* self, DWORD mask, DWORD paperBits) {
  if (self == nullptr) return nullptr;
  if (mask != 0) {
    self->pfnConverter = paperBits != 0 ? GRY_ConvertRowMaskB : GRY_ConvertRowMaskA;
  } else {
    self->pfnConverter = paperBits != 0 ? GRY_ConvertRowB : GRY_ConvertRowA;
  }
  return self->pfnConverter;
}

// Uses the converter chosen last. The mask is passed on whatever that choice was, and 0 is
// returned when there is no object or converter.
LONG GRY_Convert(GrayHalftoneInterface* self, const BYTE* sourceRow, const BYTE* maskBits, BYTE* outputBits, DWORD x,
                 DWORD y) {
  if (self == nullptr || self->pfnConverter == nullptr) return 0;
  return self->pfnConverter(self->pContext, sourceRow, maskBits, outputBits, static_cast<LONG>(x),
                            static_cast<LONG>(y));
}

// Ignores the converter stored by GRY_SelectConverter and leaves it unchanged, as do the three
// entries after it. The unmasked ones pass a null mask.
LONG GRY_ConvertA(GrayHalftoneInterface* self, const BYTE* sourceRow, BYTE* outputBits, DWORD x, DWORD y) {
  if (self == nullptr) return 0;
  return GRY_ConvertRowA(self->pContext, sourceRow, nullptr, outputBits, static_cast<LONG>(x), static_cast<LONG>(y));
}

LONG GRY_ConvertB(GrayHalftoneInterface* self, const BYTE* sourceRow, BYTE* outputBits, DWORD x, DWORD y) {
  if (self == nullptr) return 0;
  return GRY_ConvertRowB(self->pContext, sourceRow, nullptr, outputBits, static_cast<LONG>(x), static_cast<LONG>(y));
}

LONG GRY_ConvertMaskA(GrayHalftoneInterface* self, const BYTE* sourceRow, const BYTE* maskBits, BYTE* outputBits,
                      DWORD x, DWORD y) {
  if (self == nullptr) return 0;
  return GRY_ConvertRowMaskA(self->pContext, sourceRow, maskBits, outputBits, static_cast<LONG>(x),
                             static_cast<LONG>(y));
}

LONG GRY_ConvertMaskB(GrayHalftoneInterface* self, const BYTE* sourceRow, const BYTE* maskBits, BYTE* outputBits,
                      DWORD x, DWORD y) {
  if (self == nullptr) return 0;
  return GRY_ConvertRowMaskB(self->pContext, sourceRow, maskBits, outputBits, static_cast<LONG>(x),
                             static_cast<LONG>(y));
}

// The initialisers are matched by position, so their order must follow the slot numbers in the
// header.
constexpr GrayHalftoneEntries kTemplate = {
    GRY_Release, GRY_CreateContext, GRY_Prepare,  GRY_Unprepare,    GRY_SelectConverter,
    GRY_Convert, GRY_ConvertA,      GRY_ConvertB, GRY_ConvertMaskA, GRY_ConvertMaskB,
};

}  // namespace

BOOL QIF_CreateGrayHalftone(PDEV* pdev, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  auto* self =
      static_cast<GrayHalftoneInterface*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(GrayHalftoneInterface)));
  if (self == nullptr) return FALSE;
  self->entries = kTemplate;
  // Lets GRY_Convert work with the plain converter even if GRY_SelectConverter is never called.
  self->pfnConverter = GRY_ConvertRowA;
  // Without a device the object is still created, with mode 0, an empty model name and level 0. A
  // Resolution that cannot be read also leaves the mode at 0.
  if (pdev != nullptr) {
    DWORD mode = 0;
    if (SVC_GetDevmodeProperty(pdev, DM_Id(DevmodeItem::Resolution), &mode, sizeof(mode))) self->dwHalftoneMode = mode;
    CIV_ReadModelName(pdev, self->szModelName, GRAY_HALFTONE_MODEL_NAME_BYTES);
    self->wEngineLevel = CIV_EngineLevel(pdev);
  }
  *ppObject = self;
  return TRUE;
}
