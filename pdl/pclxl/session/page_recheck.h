// The check at a page start after the device was reset within the document or when a job's
// first pages asked for a page-header section: whether the running PJL job must end at this
// page boundary and a new one begin (a split), or only the job-attribute sections be sent again.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

// FALSE when the page cannot start (no memory for the reset of the page state).
BOOL PDL_PageRecheck(PDEV* pdev);
// Whether the device reset ends the running job here.
BOOL PDL_MustSplitJob(PDEV* pdev);
// Ends the running job and opens a new one at this page boundary: session end, PJL end of job,
// for a bare stream the closing, identity, page and finishing sections, then header and session.
void PDL_RestartJob(PDEV* pdev);
// The same without ending the session or the job: the sections of a bare stream again.
void PDL_RestartJobShort(PDEV* pdev);
