// The wrapped-object layer of the page transform, as far as the core's interfaces need it before
// that layer is built: no object is wrapped, so the transform-aware entries are the engine's
// own, the original of every object is the object itself, and the transformed call-record hooks
// record the call as the engine gave it. Each definition goes away when the layer is linked in.
#include <cstring>

#include "core/gd/call_record.h"
#include "core/gd/page_transform_switch.h"
#include "core/gd/pdev.h"

namespace {

LONG_PTR ReturnZero() { return 0; }

const PFN* BuildTransformColumn() {
  static PFN column[GDI_CALL_PAIRS];
  const PFN* engine = XF_EngineColumn();
  for (DWORD i = 0; i < GDI_CALL_PAIRS; ++i) column[i] = engine[i];
  column[2] = ReturnZero;   // a wrapped clip never hands out a path
  column[29] = nullptr;     // the lock slot decides by itself
  return column;
}

}  // namespace

const PFN* XF_TransformColumn() {
  static const PFN* column = BuildTransformColumn();
  return column;
}

PVOID XF_GetOriginalObject(PDEV*, PVOID pvObject) { return pvObject; }

BOOL XF_GetSourceArea(SURFOBJ*, RECTL*) { return FALSE; }

SURFOBJ* XF_EngLockSurface(HSURF hsurf) { return EngLockSurface(hsurf); }

void XF_SetClipRepeat(CLIPOBJ*, BOOL) {}

DWORD DdiRec_RecordTransformed(PDEV* pdev, DWORD iDdi, void* const* ppArgs) {
  DWORD dwResult = DdiRec_Record(pdev, iDdi, ppArgs);
  if (dwResult != 0) {
    std::memcpy(pdev->CallRecord.gdiArgs, pdev->CallRecord.args, sizeof(pdev->CallRecord.args));
  }
  return dwResult;
}

DWORD DdiRec_ReleaseTransformed(PDEV* pdev, DWORD, void* const*) {
  if (pdev == nullptr) return 0;
  return DdiRec_ArgumentCount(pdev->CallRecord.entryIndex) != 0 ? 1 : 0;
}
