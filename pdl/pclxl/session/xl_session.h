// Sessions and pages: BeginSession and OpenDataSource, each page's BeginPage with its media,
// source, type, colour space and duplex attributes, the page set-up after it, EndPage with the
// page copies, and the end of the session. Also the profile table look-ups of paper and source.
#pragma once

#include "pdl/pclxl/media/media_code_map.h"  // kPdlUserDefinedPaper
#include "plat/basetypes.h"

struct PDEV;

void XL_BeginSession(PDEV* pdev);
void XL_EndSession(PDEV* pdev);
void XL_BeginPageFull(PDEV* pdev);
void XL_BeginPage(PDEV* pdev);
void XL_StartPageGraphics(PDEV* pdev);
void XL_EndPage(PDEV* pdev);
// Resets the page state at a page (newJob 0) or job boundary. TRUE.
BOOL XL_InitISOCommand(PDEV* pdev, BOOL newJob);

// The page's paper, paper source, medium and brand medium in the model's page fields: from the
// job's settings at enable, so the job header sees them, and again as each page begins.
void PDL_SetPagePaperAndSource(PDEV* pdev);
void XL_SetMediaSource(PDEV* pdev, WORD source);
void XL_SetDuplexMode(PDEV* pdev);
void XL_SetMediaType(PDEV* pdev, WORD type);
// The MediaType attribute of a medium named by `length` characters of `name`.
void XL_WriteMediaTypeName(PDEV* pdev, const char* name, WORD length);
void XL_CommentMediumId(PDEV* pdev, WORD a, WORD b);

WORD PDL_LookupPaperSourceValue(PDEV* pdev, DWORD code);
// The custom paper of the output geometry, as it lies before a landscape turn, in tenths of a
// millimetre at the resolution that geometry was computed for.
void PDL_CustomPaperTenths(PDEV* pdev, LONG* width, LONG* height);

void PDL_ResetPageState(PDEV* pdev);
BOOL PDL_IsNotOne(DWORD value);
