// How the core records the drawing call in progress, and the measures it derives from it.
#pragma once

#include "contracts/device/call_record.h"

// Number of arguments a recorded DDI index keeps, 0 for an index that is not recorded.
DWORD DdiRec_ArgumentCount(DWORD iDdi);

// Whether a ROP3 reads the source.
BOOL DdiRec_Rop3UsesSource(DWORD rop3);

// Pre- and post-hooks with the page transform off. The arguments are the addresses of the
// call's arguments, in the platform's order.
DWORD DdiRec_Record(PDEV* pdev, DWORD iDdi, void* const* ppArgs);
DWORD DdiRec_RecordDone(PDEV* pdev, DWORD iDdi, void* const* ppArgs);

// The pre-hook's steps with a step that replaces the arguments just read, before the call is
// classified and measured; a step that fails ends the hook with 0. The hook that calls it notes
// the clip afterwards, each in its own way.
using PFN_DdiRecArgs = BOOL (*)(PDEV* pdev, DWORD iDdi, DdiCallRecord& record);
DWORD DdiRec_RecordThrough(PDEV* pdev, DWORD iDdi, void* const* ppArgs, PFN_DdiRecArgs pfnArgs);

// The clip argument of the recorded call, as the record holds it; NULL for a call without one.
CLIPOBJ* DdiRec_Clip(const PDEV* pdev);
// The clip-repeat memo of a device with the page-transform capability: whether this clip repeats
// the previous call's (service 89 reads the answer), then this clip becomes the one to compare
// with. FALSE, with nothing noted, for a NULL clip or without the capability.
BOOL DdiRec_NoteClip(PDEV* pdev, DWORD iDdi, CLIPOBJ* pco);

// The same pair with the page transform on.
DWORD DdiRec_RecordTransformed(PDEV* pdev, DWORD iDdi, void* const* ppArgs);
DWORD DdiRec_ReleaseTransformed(PDEV* pdev, DWORD iDdi, void* const* ppArgs);

// Saves the record and describes a sub-call instead, its arguments by value in the platform's
// order (pointers, and 32-bit values where the DDI function takes them); services 53 and 52. The result of DdiRec_Push
// always goes to DdiRec_Pop, also when it is null.
DdiCallRecord* DdiRec_Push(PDEV* pdev, DWORD iDdi, DWORD dwPath, ...);
BOOL DdiRec_Pop(PDEV* pdev, DdiCallRecord* pSaved);

// Measurements kept in the record.
BOOL DdiRec_TextPointSize(PDEV* pdev, FONTOBJ* pfo, WORD wResolution, LONG* plPoints);
// The font's em as device pixels: (0, em units) through the font transform, its length. FALSE
// without font metrics.
BOOL DdiRec_TextEmPixels(PDEV* pdev, FONTOBJ* pfo, LONG* plPixels);
BOOL DdiRec_PenWidth(PDEV* pdev, XFORMOBJ* pxo, LINEATTRS* pla, LONG* plWidth);
