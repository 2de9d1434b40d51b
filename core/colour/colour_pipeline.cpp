// The matching pipeline (interface 11): per drawing call either printer colour matching alone,
// or the application's transform between the tone step and the post-conversion of the printer's.
#include "colour/icc/icc_engine.h"
#include "core/colour/colour_matching_interfaces.h"
#include "contracts/services/service_objects.h"
#include "plat/heap.h"
#include "core/services/service_providers.h"

namespace {

// Highest dwFormatOption for which a chained call ends with the application's transform. With 2
// the result is final; with 3 it also goes through the ICC post-conversion, provided IccOn holds.
constexpr DWORD kLastColourOption = 2;

// Frees only the pipeline object. The matching objects stored by PIPE_Select are borrowed, so they
// must stay alive for as long as they are selected.
void PIPE_Release(ColourPipeline* self) {
  if (self != nullptr) HeapFree(QIF_DriverHeap(), 0, self);
}

bool IccOn(const PrinterColourMatching* p) { return p != nullptr && p->dwIccOff == 0 && p->pEngine != nullptr; }

// Converts a line in place. With nothing selected it answers FALSE and leaves the pixels alone, so
// the caller can tell that no matching took place.
BOOL PIPE_MatchLine(ColourPipeline* self, BYTE* pixels, DWORD count) {
  if (self == nullptr) return FALSE;
  if (!self->dwChained)
    return self->dwActive && self->pfnSelectedLine != nullptr ? self->pfnSelectedLine(self->pSelected, pixels, count)
                                                              : FALSE;
  PrinterColourMatching* p = self->pPrinter;
  // dwChained is set only together with pPrinter, and pSelected is then the application's object.
  // This cast and the uses of p below rely on that.
  auto* a = static_cast<AppColourManagement*>(self->pSelected);
  p->entries.pfnToneLine(p, pixels, count);
  BOOL result = self->pfnSelectedLine(self->pSelected, pixels, count);
  // A failed transform skips the post-conversion. When the post-conversion does run, its count
  // replaces the result, so zero or less becomes FALSE.
  if (a->dwFormatOption > kLastColourOption && result && IccOn(p))
    result =
        ICC_PostConvertScanline(p->pEngine, pixels, pixels, count, p->dwClass, p->dwFormatOption) > 0 ? TRUE : FALSE;
  return result;
}

// Has no way to report failure as PIPE_MatchLine does: without a selection the colour comes back
// unchanged.
ULONG PIPE_MatchOne(ColourPipeline* self, ULONG colour) {
  if (self == nullptr) return colour;
  if (!self->dwChained) {
    return self->dwActive && self->pfnSelectedOne != nullptr ? self->pfnSelectedOne(self->pSelected, colour) : colour;
  }
  PrinterColourMatching* p = self->pPrinter;
  auto* a = static_cast<AppColourManagement*>(self->pSelected);
  colour = p->entries.pfnToneOne(p, colour);
  const ULONG matched = self->pfnSelectedOne(self->pSelected, colour);
  // A result of 0xFFFFFFFF is handed back as it is, because post-converting it would turn the
  // marker into an ordinary colour.
  if (matched == static_cast<ULONG>(-1) || a->dwFormatOption <= kLastColourOption || !IccOn(p)) return matched;
  return static_cast<ULONG>(ICC_PostConvertColor(p->pEngine, matched, p->dwClass, p->dwFormatOption));
}

// The batch entry is optional. Without it the colours go one by one through pfnSelectedOne, which
// must then be set.
void SelectedColours(ColourPipeline* self, ULONG* colours, DWORD count) {
  if (self->pfnSelectedColours != nullptr) {
    self->pfnSelectedColours(self->pSelected, colours, count);
    return;
  }
  for (DWORD i = 0; i < count; ++i) colours[i] = self->pfnSelectedOne(self->pSelected, colours[i]);
}

// Chained, the colours pass each step together: the tone step is a curve a channel, the
// application's transform evaluates each colour alone, and the post-conversion is a gray rule,
// so no step's answer depends on the colours asked before it.
void PIPE_MatchColours(ColourPipeline* self, ULONG* colours, DWORD count) {
  if (self == nullptr || colours == nullptr) return;
  if (!self->dwChained) {
    if (self->dwActive && self->pfnSelectedOne != nullptr) SelectedColours(self, colours, count);
    return;
  }
  PrinterColourMatching* p = self->pPrinter;
  auto* a = static_cast<AppColourManagement*>(self->pSelected);
  if (p->entries.pfnToneColours != nullptr) {
    p->entries.pfnToneColours(p, colours, count);
  } else {
    for (DWORD i = 0; i < count; ++i) colours[i] = p->entries.pfnToneOne(p, colours[i]);
  }
  SelectedColours(self, colours, count);
  if (a->dwFormatOption <= kLastColourOption || !IccOn(p)) return;
  // The marker test is made per colour, as in PIPE_MatchOne, so one unmatched entry does not stop
  // the others from being converted.
  for (DWORD i = 0; i < count; ++i)
    if (colours[i] != static_cast<ULONG>(-1))
      colours[i] = static_cast<ULONG>(ICC_PostConvertColor(p->pEngine, colours[i], p->dwClass, p->dwFormatOption));
}

BOOL PIPE_IsActive(ColourPipeline* self) { return self != nullptr && self->dwActive != 0; }

// Clears the previous choice first, then picks the application's transform if it is on, otherwise
// the printer's matching if it is ready. If neither applies, the pipeline stays inactive.
void PIPE_Select(ColourPipeline* self, PrinterColourMatching* p, AppColourManagement* a, LONG objectClass,
                 LONG formatOption) {
  if (self == nullptr) return;
  *self = ColourPipeline{self->entries, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr};
  if (a != nullptr && a->entries.pfnIsOn(a)) {
    self->dwActive = 1;
    a->entries.pfnSetOptions(a, objectClass, formatOption);
    self->pSelected = a;
    // The casts let one set of pointers serve both kinds of object. Each function must be called
    // with the object it was taken from, so pSelected and these pointers change together.
    self->pfnSelectedLine = reinterpret_cast<BOOL (*)(PVOID, BYTE*, DWORD)>(a->entries.pfnMatchLine);
    self->pfnSelectedOne = reinterpret_cast<ULONG (*)(PVOID, ULONG)>(a->entries.pfnMatchOne);
    self->pfnSelectedColours = reinterpret_cast<void (*)(PVOID, ULONG*, DWORD)>(a->entries.pfnMatchColours);
    // Without printer matching (no tone module) the application's transform works alone.
    if (p != nullptr) {
      // Chaining asks only that p exists; pfnIsReady is consulted only when the printer's matching
      // is to work alone.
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
    self->pfnSelectedColours = reinterpret_cast<void (*)(PVOID, ULONG*, DWORD)>(p->entries.pfnMatchColours);
  }
}

constexpr ColourPipelineEntries kTemplate = {PIPE_Release,  PIPE_MatchLine, PIPE_MatchOne,
                                             PIPE_IsActive, PIPE_Select,    PIPE_MatchColours};

}  // namespace

// The zeroed object starts out inactive: until pfnSelect has chosen something, lines answer FALSE
// and colours pass through unchanged.
BOOL QIF_CreateColourPipeline(PDEV*, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  auto* self = static_cast<ColourPipeline*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(ColourPipeline)));
  if (self == nullptr) return FALSE;
  self->entries = kTemplate;
  *ppObject = self;
  return TRUE;
}
