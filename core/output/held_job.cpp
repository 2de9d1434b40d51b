#include "core/output/held_job.h"

#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "core/output/work_file_interface.h"
#include "plat/errors.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "core/services/service_functions.h"

namespace {

// The work file lives in the device that holds the document: each device has its own, and a
// device that goes away takes nothing of another's with it.
WorkFileObject* Take(PDEV* pdev) {
  if (pdev == nullptr) return nullptr;
  WorkFileObject* object = pdev->pHeldWorkFile;
  pdev->pHeldWorkFile = nullptr;
  return object;
}

void Put(PDEV* pdev, WorkFileObject* object) { pdev->pHeldWorkFile = object; }

bool HoldAsked(PDEV* pdev) {
  DWORD type = 0, value = 0, needed = 0;
  if (pdev->hPrinter == nullptr) return false;
  return GetPrinterDataW(pdev->hPrinter, HELD_JOB_VALUE, &type, reinterpret_cast<LPBYTE>(&value), sizeof(value),
                         &needed) == ERROR_SUCCESS &&
         type == REG_DWORD && needed == sizeof(value) && value == 1;
}

}  // namespace

BOOL HELD_StartDocument(PDEV* pdev) {
  if (pdev == nullptr || !HoldAsked(pdev)) return TRUE;
  // A document already held (a restarted one) keeps its file.
  if (pdev->pHeldWorkFile != nullptr) return TRUE;
  PVOID object = nullptr;
  if (!SVC_QueryInterface(pdev, QIF_TEMP_FILE, &object)) return FALSE;
  auto* file = static_cast<WorkFileObject*>(object);
  if (!file->methods.pfnCreate(file)) {
    file->methods.pfnDelete(file, TRUE);
    return FALSE;
  }
  Put(pdev, file);
  return TRUE;
}

BOOL HELD_EndDocument(PDEV* pdev, BOOL bAbort) {
  WorkFileObject* file = Take(pdev);
  if (file == nullptr) return TRUE;
  const bool failed = pdev->bRedirectFailed != 0 || (pdev->dwState & PDEV_STATE_OUTPUT_ABORTED) != 0;
  BOOL result = TRUE;
  if (bAbort || failed) {
    file->methods.pfnClose(file);
  } else {
    result = file->methods.pfnReadAll(file);
  }
  file->methods.pfnDelete(file, TRUE);
  return result;
}

void HELD_ResetDevice(PDEV* pdevOld, PDEV* pdevNew) {
  WorkFileObject* old = Take(pdevOld);
  if (old == nullptr) return;
  PVOID object = nullptr;
  if (SVC_QueryInterface(pdevNew, QIF_TEMP_FILE, &object)) {
    auto* adopter = static_cast<WorkFileObject*>(object);
    if (adopter->methods.pfnAdopt(adopter, old)) {
      Put(pdevNew, adopter);
      old->methods.pfnDelete(old, FALSE);
      return;
    }
    adopter->methods.pfnDelete(adopter, FALSE);
  }
  // No object for the new device: the old one keeps the file until its device goes.
  Put(pdevOld, old);
}

void HELD_DisableDevice(PDEV* pdev) {
  if (WorkFileObject* file = Take(pdev)) file->methods.pfnDelete(file, TRUE);
}
