#include "core/output/held_job.h"

#include <map>
#include <mutex>

#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "core/output/work_file_interface.h"
#include "plat/errors.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "core/services/service_functions.h"

namespace {

// The work files of the devices that hold their document; devices of different threads meet
// here, so the table has a lock of its own.
std::mutex g_lock;
std::map<const PDEV*, WorkFileObject*>& Held() {
  static std::map<const PDEV*, WorkFileObject*> held;
  return held;
}

WorkFileObject* Take(const PDEV* pdev) {
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = Held().find(pdev);
  if (it == Held().end()) return nullptr;
  WorkFileObject* object = it->second;
  Held().erase(it);
  return object;
}

void Put(const PDEV* pdev, WorkFileObject* object) {
  std::lock_guard<std::mutex> guard(g_lock);
  Held()[pdev] = object;
}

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
  if (WorkFileObject* held = Take(pdev)) {
    Put(pdev, held);
    return TRUE;
  }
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
