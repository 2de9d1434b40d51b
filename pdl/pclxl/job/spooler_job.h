// What this module reads of the spooler's record of the running job.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

// The spooler's id of the job; 0 without one.
DWORD PDL_SpoolerJobId(PDEV* pdev);
// The machine name of the job's information record (level 2), terminated within `chars`;
// FALSE when the record or the name is missing.
BOOL PDL_JobMachineName(PDEV* pdev, WCHAR* buffer, DWORD chars);
