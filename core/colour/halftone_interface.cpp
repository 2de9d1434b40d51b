/*
 * Puts a halftone engine behind a table of entries and feeds it the device's settings. The factory
 * records colour output, paper kind, orientation, model name and engine level. A caller can fetch
 * these defaults as a byte record, change it and pass it to engine creation, or pass no record at
 * all. Exporting screens and halftoning then use that engine together with the object class set
 * last.
 */
#include "core/colour/halftone_interface.h"

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "core/colour/colour_interface_values.h"
#include "contracts/device/driver_services.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "plat/heap.h"
#include "core/services/service_functions.h"
#include "core/services/service_providers.h"

namespace {

// Passed to HTI_SetClass, this value leaves the stored class as it is.
constexpr LONG kKeepClass = -1;

// Record fields are read and written byte by byte, low byte first, so they need no alignment:
// 0x0102 is stored as 02 01.
WORD ReadU16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
void PutU16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}

void HTI_Release(HalftoneInterface* self) {
  if (self == nullptr) return;
  HT_Delete(self->pEngine);
  HeapFree(QIF_DriverHeap(), 0, self);
}

// The record must hold HTI_SETUP_RECORD_BYTES. Clearing it first leaves the fields not written
// below, such as the resolution, at 0.
void HTI_GetDefaults(HalftoneInterface* self, BYTE* record) {
  if (self == nullptr || record == nullptr) return;
  std::memset(record, 0, HTI_SETUP_RECORD_BYTES);
  PutU16(record + HTI_SETUP_COLOUR, self->wColourOutput);
  PutU16(record + HTI_SETUP_PAPER_KIND, self->wPaperKind);
  PutU16(record + HTI_SETUP_ORIENTATION, self->wOrientation);
}

// The first engine created stays: later calls answer TRUE and ignore their record. After a failure
// pEngine is still null, so the call can be repeated.
BOOL HTI_CreateEngine(HalftoneInterface* self, const BYTE* record) {
  if (self == nullptr) return FALSE;
  if (self->pEngine != nullptr) return TRUE;
  ColourEngineParams params{};
  if (record != nullptr) {
    params.Flags = ReadU16(record + HTI_SETUP_COLOUR);
    params.ScreenSelector = ReadU16(record + HTI_SETUP_RESOLUTION);
    params.ModuleWord = ReadU16(record + HTI_SETUP_PAPER_KIND);
    params.ModuleWord2 = ReadU16(record + HTI_SETUP_ORIENTATION);
    // Each selector takes two bytes, so type 3 is read 6 bytes after HTI_SETUP_OPTIONS.
    for (DWORD t = 0; t < HT_OBJECT_TYPES; ++t)
      params.ObjectTypeSelectors[t] = ReadU16(record + HTI_SETUP_OPTIONS + 2 * t);
  } else {
    params.Flags = self->wColourOutput;
    params.ModuleWord = self->wPaperKind;
    params.ModuleWord2 = self->wOrientation;
  }
  self->pEngine = HT_Create(&params, self->szModelName, self->wEngineLevel);
  return self->pEngine != nullptr ? TRUE : FALSE;
}

// Returns the argument, not the stored class, so a call with -1 answers -1.
LONG HTI_SetClass(HalftoneInterface* self, LONG objectClass, DWORD) {
  if (self != nullptr && objectClass != kKeepClass) self->lObjectClass = objectClass;
  return objectClass;
}

// The class is read at the time of the call, so HTI_SetClass has to come first for it to count.
// Without an engine the answer is 0.
LONG HTI_ExportScreen(HalftoneInterface* self, BYTE* record, DWORD) {
  if (self == nullptr || self->pEngine == nullptr) return 0;
  return HT_ExportScreens(self->pEngine, record, 0, 0, static_cast<DWORD>(self->lObjectClass));
}

// Answers TRUE even for a null object, so the result says nothing about whether kernels were
// selected.
BOOL HTI_SelectKernel(HalftoneInterface* self, DWORD phase, DWORD start, DWORD count, DWORD clearCount) {
  if (self != nullptr) HT_SelectKernels(self->pEngine, phase, start, count, clearCount, 0);
  return TRUE;
}

LONG HTI_Halftone(HalftoneInterface* self, const void* source, BYTE* destination, DWORD plane, LONG row) {
  if (self == nullptr) return 0;
  return HT_CallKernel(self->pEngine, source, destination, plane, row, static_cast<DWORD>(self->lObjectClass));
}

void HTI_Reserved(HalftoneInterface*) {}

// A null object is turned into a null engine, leaving the answer to HT_GetObjectValue.
BOOL HTI_GetValue(HalftoneInterface* self, WORD id, WORD resolution, WORD* value) {
  return HT_GetObjectValue(self != nullptr ? self->pEngine : nullptr, id, resolution, value);
}

constexpr HalftoneInterfaceEntries kTemplate = {
    HTI_Release,      HTI_GetDefaults, HTI_CreateEngine, HTI_SetClass, HTI_ExportScreen,
    HTI_SelectKernel, HTI_Halftone,    HTI_Reserved,     HTI_GetValue,
};

}  // namespace

BOOL QIF_CreateHalftone(PDEV* pdev, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  auto* self =
      static_cast<HalftoneInterface*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(HalftoneInterface)));
  if (self == nullptr) return FALSE;
  self->entries = kTemplate;
  if (pdev != nullptr) {
    // Any nonzero bColor becomes exactly 1, the value later handed to the engine as Flags.
    self->wColourOutput = pdev->bColor != 0 ? 1 : 0;
    // A paper kind that cannot be read is 0. The object is handed out and reported as such
    // either way: a failure answered with an object would leave the caller's copy unreleased.
    DWORD paperKind = 0;
    if (!SVC_GetDevmodeProperty(pdev, DM_Id(DevmodeItem::DocumentPaperKind), &paperKind, sizeof(WORD))) paperKind = 0;
    self->wPaperKind = static_cast<WORD>(paperKind);
    self->wOrientation = CIV_Orientation(pdev);
    CIV_ReadModelName(pdev, self->szModelName, sizeof(self->szModelName));
    self->wEngineLevel = CIV_EngineLevel(pdev);
  }
  *ppObject = self;
  return TRUE;
}
