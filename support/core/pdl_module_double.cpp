/*
 * Stands in for a PDL module by answering its query interface from whichever PdlModuleDouble is
 * installed. The query hands out lifecycle, drawing or primitive tables; the lifecycle functions
 * carry no object of their own, so they find the double through g_current and record each call
 * there. Install must therefore come before the query and stay in force while the entries are
 * called. With no double installed the query fails and the entries answer FALSE, 0 or null.
 */
#include "support/core/pdl_module_double.h"

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"

namespace {

// Not owned: the test keeps the object alive, and its destructor clears this pointer.
PdlModuleDouble* g_current = nullptr;

// Common path of nearly all the entries: it logs the index first, so a call that is told to fail
// is counted as well, and then returns the double's result. The entry named by failingEntry
// returns FALSE instead.
BOOL Answer(PDEV* pdev, DWORD index) {
  PdlModuleDouble* module = g_current;
  if (module == nullptr) return FALSE;
  module->calls.push_back(index);
  if (module->failingEntry == index) {
    // A failure for lack of memory also raises the device's allocation flag through its own
    // services, so a caller can tell it from a plain refusal. Without a device the flag is
    // skipped.
    if (module->failsForMemory && pdev != nullptr) pdev->services.svc.pfnSetStateFlags(pdev, PDEV_STATE_ALLOC_FAILED);
    return FALSE;
  }
  return module->result;
}

// Has no device and returns a size, so it bypasses Answer: failingEntry and result have no effect
// on it, and a failure is imitated by setting stateSize to 0.
ULONG GetStateSize() {
  if (g_current == nullptr) return 0;
  g_current->calls.push_back(PDL_GET_STATE_SIZE);
  return g_current->stateSize;
}
BOOL EnablePDEV(PDEV* pdev, PVOID) { return Answer(pdev, PDL_ENABLE_PDEV); }
void DisablePDEV(PDEV* pdev, PVOID) { Answer(pdev, PDL_DISABLE_PDEV); }
BOOL FillGdiInfo(PDEV* pdev, ULONG, GDIINFO*) { return Answer(pdev, PDL_FILL_GDIINFO); }
BOOL FillDevInfo(PDEV* pdev, ULONG, DEVINFO*) { return Answer(pdev, PDL_FILL_DEVINFO); }
BOOL GetCapsBlock(PDEV* pdev, ULONG, DWORD*) { return Answer(pdev, PDL_GET_CAPS_BLOCK); }
BOOL GetDeviceFonts(PDEV* pdev, HDEV, PVOID** ppFonts, ULONG* pcFonts) {
  // The outputs are cleared before the answer, so even a successful call reports no fonts.
  if (ppFonts != nullptr) *ppFonts = nullptr;
  if (pcFonts != nullptr) *pcFonts = 0;
  return Answer(pdev, PDL_GET_DEVICE_FONTS);
}
BOOL SurfaceHook(PDEV* pdev, PVOID) { return Answer(pdev, PDL_SURFACE_HOOK); }
BOOL SurfaceHook2(PDEV* pdev, PVOID) { return Answer(pdev, PDL_SURFACE_HOOK2); }
BOOL StartDoc(PDEV* pdev) { return Answer(pdev, PDL_START_DOC); }
BOOL StartPage(PDEV* pdev) { return Answer(pdev, PDL_START_PAGE); }
BOOL SendPage(PDEV* pdev, SURFOBJ*) { return Answer(pdev, PDL_SEND_PAGE); }
BOOL EndDoc(PDEV* pdev, FLONG) { return Answer(pdev, PDL_END_DOC); }
BOOL ResetPDEV(PDEV* pdevOld, PDEV*) { return Answer(pdevOld, PDL_RESET_PDEV); }
ULONG Escape(PDEV* pdev, SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID, DWORD* pbHandled) {
  // The request is marked as not handled whatever value is returned.
  if (pbHandled != nullptr) *pbHandled = 0;
  return Answer(pdev, PDL_ESCAPE);
}
ULONG FontManagement(PDEV* pdev, SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
  return Answer(pdev, PDL_FONT_MANAGEMENT);
}
BOOL QueryDeviceSupport(PDEV* pdev, SURFOBJ*, XLATEOBJ*, XFORMOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
  return Answer(pdev, PDL_QUERY_DEVICE_SUPPORT);
}
// The answer is dropped after logging and the result is null in each case; failingEntry matters
// here just for the allocation flag.
PVOID BandOutput(PDEV* pdev) {
  Answer(pdev, PDL_BAND_OUTPUT);
  return nullptr;
}
void BandStart(PDEV* pdev) { Answer(pdev, PDL_BAND_START); }
HANDLE CreateColourTransform(PDEV* pdev, PVOID, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, ULONG, DWORD* pHandled) {
  if (pHandled != nullptr) *pHandled = 0;
  Answer(pdev, PDL_CREATE_COLOR_TRANSFORM);
  return nullptr;
}
BOOL DeleteColourTransform(PDEV* pdev, HANDLE) { return Answer(pdev, PDL_DELETE_COLOR_TRANSFORM); }
BOOL QueryDeviceInfo(PDEV* pdev, ULONG, PVOID) { return Answer(pdev, PDL_QUERY_DEVICE_INFO); }
LONG GetGlyphWidth(PDEV* pdev, PVOID, HGLYPH) { return Answer(pdev, PDL_GET_GLYPH_WIDTH); }
PVOID GetGlyphSet(PDEV* pdev, ULONG, ULONG) {
  Answer(pdev, PDL_GET_GLYPH_SET);
  return nullptr;
}
ULONG GetGlyphMode(PDEV* pdev, FONTOBJ*) { return Answer(pdev, PDL_GET_GLYPH_MODE); }
BOOL DocStartHook(PDEV* pdev) { return Answer(pdev, PDL_DOC_START_HOOK); }
BOOL DocEndHook(PDEV* pdev) { return Answer(pdev, PDL_DOC_END_HOOK); }
BOOL GetPrintableArea(PDEV* pdev, PVOID) { return Answer(pdev, PDL_GET_PRINTABLE_AREA); }
BOOL OrientationChanged(PDEV* pdev, PVOID, ULONG) { return Answer(pdev, PDL_ORIENTATION_CHANGED); }

// The position in this array is the lifecycle index, so the order must follow the PDL constants:
// FontManagement, for example, stands at 15. An entry out of place would log an index that differs
// from the one it was called through.
const PFN kEntries[PDL_LIFECYCLE_COUNT] = {
    AsEntry(GetStateSize),       AsEntry(EnablePDEV),         AsEntry(DisablePDEV),
    AsEntry(FillGdiInfo),        AsEntry(FillDevInfo),        AsEntry(GetCapsBlock),
    AsEntry(GetDeviceFonts),     AsEntry(SurfaceHook),        AsEntry(SurfaceHook2),
    AsEntry(StartDoc),           AsEntry(StartPage),          AsEntry(SendPage),
    AsEntry(EndDoc),             AsEntry(ResetPDEV),          AsEntry(Escape),
    AsEntry(FontManagement),     AsEntry(QueryDeviceSupport), AsEntry(BandOutput),
    AsEntry(BandStart),          AsEntry(CreateColourTransform), AsEntry(DeleteColourTransform),
    AsEntry(QueryDeviceInfo),    AsEntry(GetGlyphWidth),      AsEntry(GetGlyphSet),
    AsEntry(GetGlyphMode),       AsEntry(DocStartHook),       AsEntry(DocEndHook),
    AsEntry(GetPrintableArea),   AsEntry(OrientationChanged),
};

}  // namespace

PFN PdlDouble_Entry(DWORD index) { return index < PDL_LIFECYCLE_COUNT ? kEntries[index] : nullptr; }

void PdlModuleDouble::UseStandardLifecycle() {
  // These 15 indices and the 14 of AddOptionalEntries do not overlap and together cover 0 to 28,
  // so calling both gives the full lifecycle.
  for (DWORD index : {0u, 1u, 2u, 3u, 4u, 5u, 9u, 10u, 11u, 12u, 13u, 14u, 21u, 27u, 6u}) {
    lifecycle[index] = kEntries[index];
  }
}

void PdlModuleDouble::AddOptionalEntries() {
  for (DWORD index : {7u, 8u, 15u, 16u, 17u, 18u, 19u, 20u, 22u, 23u, 24u, 25u, 26u, 28u}) {
    lifecycle[index] = kEntries[index];
  }
}

std::vector<FunctionPair> PdlModuleDouble::LifecyclePairs() const {
  std::vector<FunctionPair> pairs;
  for (const auto& [index, pfn] : lifecycle) pairs.push_back({index, pfn});
  return pairs;
}

// A later Install replaces the current double without restoring it afterwards.
void PdlModuleDouble::Install() { g_current = this; }
void PdlModuleDouble::Uninstall() { g_current = nullptr; }
PdlModuleDouble* PdlModuleDouble::Current() { return g_current; }

PdlModuleDouble::~PdlModuleDouble() {
  // Destroying a double that is no longer current must leave the one installed after it in place.
  if (g_current == this) g_current = nullptr;
}

BOOL PdlDouble_QueryInterface(LPCWSTR, DWORD dwKind, DWORD, DWORD cbResult, FunctionTableRecord* pResult) {
  PdlModuleDouble* module = g_current;
  // Queries refused here leave no trace in queriedKinds. The name and version are ignored, so they
  // cannot cause a refusal.
  if (module == nullptr || pResult == nullptr || cbResult < sizeof(FunctionTableRecord)) return FALSE;
  module->queriedKinds.push_back(dwKind);
  switch (dwKind) {
    case PDL_TABLE_LIFECYCLE:
      // The pairs are kept in the double because the record holds a bare pointer to them; a local
      // vector would be gone on return. The next lifecycle query replaces them.
      module->lifecyclePairs_ = module->LifecyclePairs();
      *pResult = {FUNCTION_TABLE_VERSION, static_cast<DWORD>(module->lifecyclePairs_.size()),
                  module->lifecyclePairs_.empty() ? nullptr : module->lifecyclePairs_.data()};
      return TRUE;
    case PDL_TABLE_DRAW_HOOKS:
      *pResult = module->drawHooks.Record();
      return TRUE;
    case PDL_TABLE_PRIMITIVES:
      *pResult = module->primitives.Record();
      return TRUE;
    // An unknown kind succeeds with an empty table, so callers must look at the count as well as
    // the result.
    default:
      *pResult = {FUNCTION_TABLE_VERSION, 0, nullptr};
      return TRUE;
  }
}
