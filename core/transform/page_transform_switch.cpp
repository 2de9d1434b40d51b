#include "core/transform/page_transform_switch.h"

#include "contracts/device/call_record.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "core/services/service_functions.h"
#include "core/callrecord/call_recording.h"
#include "core/transform/page_transform.h"
#include "render/geometry/page_transform_services.h"

namespace {

// The rendering layer reaches the transform through its own table, never by name.
constexpr PageTransformServices kRenderTransformServices = {XF_GetOriginalObject, XF_Map};

}  // namespace

BOOL XF_InitSwitch(PDEV* pdev) {
  if (pdev == nullptr) return FALSE;
  pdev->bXformMode = (pdev->Caps[PDEV_CAPS_FLCAPS2] & PDEV_FLCAPS2_PAGE_TRANSFORM) != 0 ? 1 : 0;
  if (pdev->pXform != nullptr)
    pdev->pXform->calls.iColumn = pdev->bXformMode ? GDI_COLUMN_TRANSFORM : GDI_COLUMN_ENGINE;
  if (pdev->bXformMode) {
    pdev->pfnCallRecordBegin = DdiRec_RecordTransformed;
    pdev->pfnCallRecordEnd = DdiRec_ReleaseTransformed;
  } else {
    pdev->pfnCallRecordBegin = DdiRec_Record;
    pdev->pfnCallRecordEnd = DdiRec_RecordDone;
  }
  RndXf_SetServices(pdev, &kRenderTransformServices);
  PVOID pObject = nullptr;
  BOOL bResult = SVC_QueryInterface(pdev, QIF_GDI_SERVICES, &pObject);
  pdev->pGdiServices = static_cast<GdiServicesInterface*>(pObject);
  return bResult;
}

void XF_NoteClip(PDEV* pdev, DWORD iDdi, CLIPOBJ* pco) {
  // Only a switched-on device hands the drawing code clip wrappers that carry the flag as well.
  if (DdiRec_NoteClip(pdev, iDdi, pco) && pdev->bXformMode) XF_SetClipRepeat(pco, pdev->Clip.bSameClip);
}
