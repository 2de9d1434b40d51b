// The default output write: the add-ins' stream filter takes the bytes first, and what no filter
// takes goes to the spool output.
#include "contracts/device/pdev.h"
#include "core/addins/addin_hooks.h"
#include "core/output/spool_output.h"
#include "core/services/service_functions.h"

BOOL OUT_WriteDefault(PDEV* pdev, const void* pvBytes, DWORD cb, DWORD* pcbWritten) {
  if (pdev == nullptr) return FALSE;
  DWORD bHandled = 0;
  BOOL bResult = Addin_WriteStream(&pdev->Addins, pvBytes, cb, pcbWritten, &bHandled);
  if (bHandled) return bResult;
  return OUT_WriteRaw(pdev, pvBytes, cb, pcbWritten);
}
