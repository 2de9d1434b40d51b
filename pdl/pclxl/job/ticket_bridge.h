// The job-ticket writers' table of this module's state and output (TicketServices), installed
// beside the profile services when a device is enabled.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

void PDL_InstallTicketServices(PDEV* pdev);

// The raw string writer of the ticket lines: the bytes of a text that ends within 256 bytes,
// unchanged (a line feed stays a bare line feed); nothing and FALSE for an unterminated text.
BOOL PJL_WriteString(PDEV* pdev, const char* text);

// The spooler's id of the job; 0 without one.
DWORD PDL_SpoolerJobId(PDEV* pdev);
// The machine name of the job's information record (level 2), terminated within `chars`;
// FALSE when the record or the name is missing.
BOOL PDL_JobMachineName(PDEV* pdev, WCHAR* buffer, DWORD chars);
