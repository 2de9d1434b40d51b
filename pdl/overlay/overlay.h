// Overlays: a job can be recorded into a job file (its page stream behind the job-file header)
// instead of printing, and later jobs can print over up to eight such files. Each file a job
// needs is sent once as a PCL XL stream named "Macro" and its number less one, and each page
// executes the selected streams right after its set-up. The settings (mode, selection, file
// names) belong to the overlay object, interface 5 of the driver services.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

inline constexpr DWORD kOverlayEntries = 8;
inline constexpr DWORD kOverlayWorkAreaBytes = 4632;

// Device life.
// Gets and initialises the object: without force only when the devmode's job-file mode is 1 or
// 2, with force only when there is none yet. A devmode whose registration names no file drops
// the feature. FALSE only when the object cannot be had at all while forced.
BOOL PDL_CreateOverlayObject(PDEV* pdev, BOOL force);
void PDL_ReleaseOverlayObject(PDEV* pdev);
// A device reset: the new device takes the old one's overlay settings and its unfinished job file.
BOOL PDL_CopyOverlayObject(PDEV* newPdev, PDEV* oldPdev);
BOOL PDL_HasOverlayObject(PDEV* pdev);

// Job life.
// At the start of a document: whether the document records an overlay, and the checks of the
// job file to be written or of the overlay files to be printed (the user is told what is wrong).
// FALSE refuses the document.
BOOL PDL_OverlayDocumentCheck(PDEV* pdev);
// When the job opens: a recording job creates its job file and writes the job-file header (TRUE:
// the job's header and session are not written); a printing job gets nothing here.
BOOL PDL_OverlayOpenRecording(PDEV* pdev);
// After the session began: the streams of the selected overlays. FALSE (the job aborted) when an
// overlay file cannot be sent whole.
BOOL PDL_OverlayDefineStreams(PDEV* pdev);
// Before a page begins: streams an application selected while the job runs.
void PDL_OverlayBeforePage(PDEV* pdev);
// After the page's set-up: page `page` of the document (1 the first) executes the selected
// overlays where they go on it.
void PDL_OverlayPageStart(PDEV* pdev, DWORD page);
// Before the session ends: the printer forgets the streams with the session, so the next job
// sends them again.
void PDL_OverlayJobEnd(PDEV* pdev);
// At the end of a recording document: the job file is completed, or removed and the user told.
// FALSE when the recording failed.
BOOL PDL_OverlayDocumentEnd(PDEV* pdev);

// The overlay stream header that opens a recorded page stream.
void PDL_WriteOverlayStreamHeader(PDEV* pdev);

// Escapes 0x2106 to 0x2109.
BOOL PDL_IsOverlayEscape(ULONG escape);
LONG PDL_QueryOverlayEscape(PDEV* pdev, DWORD* handled);
ULONG PDL_OverlayEscape(PDEV* pdev, ULONG escape, ULONG inSize, const void* in, ULONG outSize, void* out,
                        DWORD* handled);

// The overlay settings record (the object's work area) and its fields.
const BYTE* PDL_OverlaySettingsRecord(PDEV* pdev);
// TRUE when the settings record asks for several copies of each overlay page, with the copies it
// asks for (the printer's copy count of the job then stays out of the page's packets).
BOOL PDL_OverlayFormCopies(PDEV* pdev, LONG* copies);
// The multiplier of the job's page images when the settings record asks for several copies of
// each overlay page; 1 otherwise.
LONG PDL_OverlayPageMultiplier(PDEV* pdev);
