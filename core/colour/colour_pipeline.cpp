// The matching pipeline (interface 11): per drawing call either printer colour matching alone,
// or the application's transform between the tone step and the post-conversion of the printer's.
#include "colour/icc/icc_engine.h"
#include "core/colour/colour_matching_interfaces.h"
#include "contracts/services/service_objects.h"
#include "plat/heap.h"
#include "core/services/service_providers.h"

namespace {

constexpr DWORD kLastColourOption = 2;

void PIPE_Release(ColourPipeline* self) {
  if (self != nullptr) HeapFree(QIF_DriverHeap(), 0, self);
}

bool IccOn(const PrinterColourMatching* p) { return p != nullptr && p->dwIccOff == 0 && p->pEngine != nullptr; }

BOOL PIPE_MatchLine(ColourPipeline* self, BYTE* pixels, DWORD count) {
  if (self == nullptr) return FALSE;
  if (!self->dwChained)
    return self->dwActive && self->pfnSelectedLine != nullptr ? self->pfnSelectedLine(self->pSelected, pixels, count)
                                                              : FALSE;
  PrinterColourMatching* p = self->pPrinter;
  auto* a = static_cast<AppColourManagement*>(self->pSelected);
  p->entries.pfnToneLine(p, pixels, count);
  BOOL result = self->pfnSelectedLine(self->pSelected, pixels, count);
  if (a->dwFormatOption > kLastColourOption && result && IccOn(p))
    result =
        ICC_PostConvertScanline(p->pEngine, pixels, pixels, count, p->dwClass, p->dwFormatOption) > 0 ? TRUE : FALSE;
  return result;
}

ULONG PIPE_MatchOne(ColourPipeline* self, ULONG colour) {
  if (self == nullptr) return colour;
  if (!self->dwChained) {
    return self->dwActive && self->pfnSelectedOne != nullptr ? self->pfnSelectedOne(self->pSelected, colour) : colour;
  }
  PrinterColourMatching* p = self->pPrinter;
  auto* a = static_cast<AppColourManagement*>(self->pSelected);
  colour = p->entries.pfnToneOne(p, colour);
  const ULONG matched = self->pfnSelectedOne(self->pSelected, colour);
  if (matched == static_cast<ULONG>(-1) || a->dwFormatOption <= kLastColourOption || !IccOn(p)) return matched;
  return static_cast<ULONG>(ICC_PostConvertColor(p->pEngine, matched, p->dwClass, p->dwFormatOption));
}

BOOL PIPE_IsActive(ColourPipeline* self) { return self != nullptr && self->dwActive != 0; }

void PIPE_Select(ColourPipeline* self, PrinterColourMatching* p, AppColourManagement* a, LONG objectClass,
                 LONG formatOption) {
  if (self == nullptr) return;
  *self = ColourPipeline{self->entries, nullptr, nullptr, nullptr, nullptr, 0, 0};
  if (a != nullptr && a->entries.pfnIsOn(a)) {
    self->dwActive = 1;
    a->entries.pfnSetOptions(a, objectClass, formatOption);
    self->pSelected = a;
    self->pfnSelectedLine = reinterpret_cast<BOOL (*)(PVOID, BYTE*, DWORD)>(a->entries.pfnMatchLine);
    self->pfnSelectedOne = reinterpret_cast<ULONG (*)(PVOID, ULONG)>(a->entries.pfnMatchOne);
    // Without printer matching (no tone module) the application's transform works alone.
    if (p != nullptr) {
      self->dwChained = 1;
      self->pPrinter = p;
      p->entries.pfnSetOptions(p, objectClass, formatOption);
    }
  } else if (p != nullptr && p->entries.pfnIsReady(p)) {
    self->dwActive = 1;
    p->entries.pfnSetOptions(p, objectClass, formatOption);
    self->pSelected = p;
    self->pfnSelectedLine = reinterpret_cast<BOOL (*)(PVOID, BYTE*, DWORD)>(p->entries.pfnMatchLine);
    self->pfnSelectedOne = reinterpret_cast<ULONG (*)(PVOID, ULONG)>(p->entries.pfnMatchOne);
  }
}

constexpr ColourPipelineEntries kTemplate = {PIPE_Release, PIPE_MatchLine, PIPE_MatchOne, PIPE_IsActive, PIPE_Select};

}  // namespace

BOOL QIF_CreateColourPipeline(PDEV*, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  auto* self = static_cast<ColourPipeline*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(ColourPipeline)));
  if (self == nullptr) return FALSE;
  self->entries = kTemplate;
  *ppObject = self;
  return TRUE;
}
