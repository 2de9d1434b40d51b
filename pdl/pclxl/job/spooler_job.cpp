// The spooler's id of the job and the machine name of its information record.
#include "pdl/pclxl/job/spooler_job.h"

#include "pdl/pclxl/state/pdl_core.h"
#include "plat/spooler.h"

DWORD PDL_SpoolerJobId(PDEV* pdev) {
  auto get = PDL_Svc(pdev).pfnGetJobId;
  return get != nullptr ? get(pdev) : 0;
}

BOOL PDL_JobMachineName(PDEV* pdev, WCHAR* buffer, DWORD chars) {
  if (buffer == nullptr || chars == 0) return FALSE;
  buffer[0] = 0;
  auto get = PDL_Svc(pdev).pfnGetJobInfo;
  const auto* info = get != nullptr ? static_cast<const JOB_INFO_2W*>(get(pdev, 2)) : nullptr;
  if (info == nullptr || info->pMachineName == nullptr) return FALSE;
  DWORD i = 0;
  for (; i + 1 < chars && info->pMachineName[i] != 0; ++i) buffer[i] = info->pMachineName[i];
  buffer[i] = 0;
  return TRUE;
}
