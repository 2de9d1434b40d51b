// What a job puts on paper: page images per section, one 64-byte page record per section, and
// the end-of-job summary handed to the job-identity consumer at the document end.
#pragma once

#include "plat/basetypes.h"

struct PdlFinishingEntry;

struct PDEV;

inline constexpr DWORD kJobSummaryHeaderBytes = 28;

DWORD PDL_CountPrintedPages(PDEV* pdev, DWORD pages, DWORD copies);
DWORD PDL_GetDocCopyCount(PDEV* pdev);
DWORD PDL_GetDestinationCode(PDEV* pdev, DWORD destination);
BYTE PDL_MapMediaCode(PDEV* pdev, WORD mediaId);
BYTE PDL_MapPaperCode(PDEV* pdev, WORD paperId);
// The layout code of the page records (1, 2 or the pages per sheet).
BYTE PDL_LayoutCode(PDEV* pdev);
// One finishing entry of the job's summary as (class, position code, detail code).
void PDL_FinishingCodes(const PdlFinishingEntry& entry, DWORD words[3]);
BOOL PDL_AppendPageRecord(PDEV* pdev, DWORD specialSheet);
BOOL PDL_SubmitJobSummary(PDEV* pdev);
// Frees the page records of the job (at the document end and when the device goes).
void PDL_FreePageRecords(PDEV* pdev);
