// The job and page hooks the core calls from the engine's document and page entries. The job is
// opened lazily on the first page (job identity, PJL job header, PCL XL session); each page
// opens its sheet and ends it with EndPage and its copies; the document end closes the session
// and the job, books the copies and hands the job's summary to the job-identity consumer.
#pragma once

#include "plat/basetypes.h"

struct PDEV;
struct SURFOBJ;

inline constexpr DWORD kPdlErrorPrintCancelled = 63;

BOOL PDL_StartDoc(PDEV* pdev);
BOOL PDL_StartPage(PDEV* pdev);
BOOL PDL_SendPage(PDEV* pdev, SURFOBJ* surface);
BOOL PDL_EndDoc(PDEV* pdev, FLONG flags);

void PDL_OpenJob(PDEV* pdev);
void PDL_WriteJobStart(PDEV* pdev);
BOOL PDL_OpenSession(PDEV* pdev);
void PDL_CloseJob(PDEV* pdev);
void PDL_EndJob(PDEV* pdev);
BOOL PDL_EndSheetIfDone(PDEV* pdev);
BOOL PDL_EndPageReset(PDEV* pdev);
void PDL_EndSheet(PDEV* pdev);

// What a job left behind when the device goes without its document end: the page records, the
// document name, the consumer and the secrets.
void PDL_ReleaseJobControl(PDEV* pdev);

// A device reset within a document: the section that ends gets its page record, and the job's
// identity, consumer, records and counters move to the new device (its own heap holds them).
BOOL PDL_MoveJobControl(PDEV* oldPdev, PDEV* newPdev);
