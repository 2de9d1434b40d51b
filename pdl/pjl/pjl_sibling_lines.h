// Job header lines that come from the driver's sibling modules: the job-extension module's line
// (its reply to the job's identity) and, for a job sent as a fax, the fax job header the fax
// module describes. Every text from a module goes through the PJL sanitiser.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

// "@PJL COMMENT <text>" when the job-identity consumer answered with a text; nothing otherwise.
void PJL_WriteJobExtensionLine(PDEV* pdev);
// The fax job header when the job's output mode is fax and the fax job language can be had:
// its name and version, the transmission values and one group of lines per recipient.
void PJL_WriteFaxHeader(PDEV* pdev);
