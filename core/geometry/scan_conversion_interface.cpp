// Service interface 16. One object keeps one converter, created on the first start from the
// owner's page rectangle and transform flags; the records of a conversion are handed out one
// by one from the converter's memory.
#include "core/geometry/scan_conversion_interface.h"

#include "contracts/services/gdi_services_interface.h"
#include "contracts/device/pdev.h"
#include "contracts/device/transform_block.h"
#include "contracts/services/service_objects.h"
#include "plat/heap.h"
#include "core/services/service_providers.h"
#include "core/transform/gdi_services_provider.h"

namespace {

// A scale of exactly 100 sets neither the enlarged nor the reduced flag.
constexpr float kFullScale = 100.0f;

// An existing converter is returned as it is. The page and flags matter only at creation, which is
// why SCAN_Refresh deletes the converter when the flags change.
bool EnsureConverter(ScanConversionObject* self) {
  if (self->pConverter != nullptr) return true;
  const RECTL& r = self->rclPage;
  self->pConverter = ScanConv_Create(self->pdev, r.left, r.top, r.right, r.bottom,
                                     (self->flTransform & SCAN_XF_ROTATED) != 0 ? SCAN_POLYGON_CLIPS : 0);
  return self->pConverter != nullptr;
}

// Runs one batch on the inputs StartWith stored. The head of the batch lands in self->first, and
// bMore changes only on success.
bool Convert(ScanConversionObject* self) {
  DWORD more = 0;
  if (!ScanConv_Convert(self->pConverter, self->ppo, self->pco, &self->first, self->flFill, self->dwFlag, &more)) {
    return false;
  }
  self->bMore = more;
  return true;
}

// Drains a conversion that still has batches to come, then takes the new inputs.
BOOL StartWith(ScanConversionObject* self, PATHOBJ* ppo, CLIPOBJ* pco, FLONG flFill, DWORD dwFlag) {
  // Convert still needs the old path, clip and flags here, so they are replaced only after the
  // loop. If draining fails, this start is refused, but bMore is cleared so that a later one does
  // not try to drain again.
  while (self->bMore != 0) {
    if (!Convert(self)) {
      self->bMore = 0;
      return FALSE;
    }
  }
  self->ppo = ppo;
  self->pco = pco;
  self->flFill = flFill;
  self->dwFlag = dwFlag;
  self->bBatchPending = 0;
  self->bFinished = 0;
  return TRUE;
}

void SCAN_Release(ScanConversionObject* self) {
  if (self == nullptr) return;
  if (self->pConverter != nullptr) ScanConv_Delete(self->pConverter);
  HeapFree(QIF_DriverHeap(), 0, self);
}

BOOL SCAN_Start(ScanConversionObject* self, PATHOBJ* ppo, CLIPOBJ* pco, FLONG flFill, DWORD dwFlag) {
  if (self == nullptr || !EnsureConverter(self)) return FALSE;
  const GdiServicesEntries* gdi = GDIIF_Template();
  // Set on every start, because an earlier SCAN_StartWithCallbacks may have left other callbacks
  // in the converter.
  ScanConv_SetCallbacks(self->pConverter, gdi->pfnPATHOBJ_vEnumStart, gdi->pfnPATHOBJ_bEnum,
                        gdi->pfnPATHOBJ_vGetBounds);
  return StartWith(self, ppo, pco, flFill, dwFlag);
}

// For paths that bring their own enumeration. If the converter refuses the callbacks, the stored
// inputs and the batch state stay as they were.
BOOL SCAN_StartWithCallbacks(ScanConversionObject* self, PATHOBJ* ppo, PFN_ScanEnumStart pfnStart, PFN_ScanEnum pfnEnum,
                             PFN_ScanGetBounds pfnBounds, CLIPOBJ* pco, FLONG flFill, DWORD dwFlag) {
  if (self == nullptr || !EnsureConverter(self)) return FALSE;
  if (!ScanConv_SetCallbacks(self->pConverter, pfnStart, pfnEnum, pfnBounds)) return FALSE;
  return StartWith(self, ppo, pco, flFill, dwFlag);
}

// Hands out one record per call and converts a batch only when none is pending. If the batches
// hold two records and then one, call 1 converts and reports more, call 2 takes the linked record
// and reports more from bMore, call 3 converts again and reports 0, and call 4 returns FALSE and
// clears the inputs.
BOOL SCAN_Next(ScanConversionObject* self, ScanRectRecord* pRecord, DWORD* pbMore) {
  if (self == nullptr || self->pConverter == nullptr) return FALSE;
  if (!self->bBatchPending) {
    if (self->bFinished) {
      self->ppo = nullptr;
      self->pco = nullptr;
      self->flFill = 0;
      self->dwFlag = 0;
      return FALSE;
    }
    if (!Convert(self)) return FALSE;
    self->pCurrent = &self->first;
    self->pNext = self->first.pNext;
    self->bBatchPending = 1;
  }
  DWORD more = 1;
  // This is the last record of the batch, so whether more follow depends on the converter. Without
  // further batches, bFinished makes the next call end the enumeration.
  if (self->pNext == nullptr) {
    more = self->bMore;
    self->bBatchPending = 0;
    if (self->bMore == 0) self->bFinished = 1;
  }
  if (pbMore != nullptr) *pbMore = more;
  const ScanRecordHead* current = self->pCurrent;
  if (pRecord != nullptr) *pRecord = {current->rclBounds, current->cRects, current->prcl};
  // Both pointers move one record on. After the last one they are null, and the next batch sets
  // them again.
  self->pCurrent = self->pNext != nullptr ? &self->pNext->head : nullptr;
  self->pNext = self->pNext != nullptr ? self->pNext->head.pNext : nullptr;
  return TRUE;
}

// Returns the current converter, rebuilt when the transform flags differ from the stored ones. A
// null pdev stands for the object's own device.
ScanConverter* SCAN_Refresh(ScanConversionObject* self, PDEV* pdev) {
  if (self == nullptr) return nullptr;
  FLONG flags = 0;
  RECTL page{};
  SCAN_TransformState(pdev != nullptr ? pdev : self->pdev, &flags, &page);
  if (flags == self->flTransform) return self->pConverter;
  self->flTransform = flags;
  self->rclPage = page;
  if (self->pConverter != nullptr) ScanConv_Delete(self->pConverter);
  self->pConverter = nullptr;
  // The pending batch belonged to the deleted converter. If these stayed set, SCAN_Next would
  // follow its records and StartWith would drain the new converter.
  self->bMore = 0;
  self->bBatchPending = 0;
  EnsureConverter(self);
  return self->pConverter;
}

const ScanConversionEntries kScanTemplate = {SCAN_Release, SCAN_Start, SCAN_StartWithCallbacks, SCAN_Next,
                                             SCAN_Refresh};

}  // namespace

void SCAN_TransformState(PDEV* pdev, FLONG* pflTransform, RECTL* prclPage) {
  FLONG flags = 0;
  RECTL page{};
  if (pdev != nullptr && pdev->bXformMode && pdev->pXform != nullptr && pdev->pXform->xf.bActive) {
    const PageTransform& xf = pdev->pXform->xf;
    // The flags combine: a rotated page without offset at scale 50 gets SCAN_XF_ROTATED and
    // SCAN_XF_REDUCED.
    if (xf.ulAngle != 0) flags |= SCAN_XF_ROTATED;
    if (xf.lOffsetX != 0 || xf.lOffsetY != 0) flags |= SCAN_XF_OFFSET;
    if (xf.eScale > kFullScale) flags |= SCAN_XF_ENLARGED;
    if (xf.eScale < kFullScale) flags |= SCAN_XF_REDUCED;
    page = xf.rclPage;
  } else if (pdev != nullptr) {
    // Without a page transform the page is the device surface itself.
    page = {0, 0, static_cast<LONG>(pdev->GdiInfo.ulHorzRes), static_cast<LONG>(pdev->GdiInfo.ulVertRes)};
  }
  *pflTransform = flags;
  *prclPage = page;
}

BOOL QIF_CreateScanConv(PDEV* pdev, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  auto* self =
      static_cast<ScanConversionObject*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(ScanConversionObject)));
  if (self == nullptr) return FALSE;
  self->entries = kScanTemplate;
  self->pdev = pdev;
  // EnsureConverter reads both values on the first start, so they must be set before the object is
  // handed out.
  SCAN_TransformState(pdev, &self->flTransform, &self->rclPage);
  *ppObject = self;
  return TRUE;
}
