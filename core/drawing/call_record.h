// The DDI call record: what the drawing call in progress is, so that the services can answer the
// PDL module, the renderers and the colour code without them reading the call's arguments.
#pragma once

#include "plat/basetypes.h"

struct PDEV;
struct FONTOBJ;
struct XFORMOBJ;
struct LINEATTRS;

inline constexpr DWORD DDIREC_ARG_COUNT = 13;

// Object classes of a recorded call.
inline constexpr DWORD DDIREC_CLASS_TEXT = 0;
inline constexpr DWORD DDIREC_CLASS_GRAPHICS = 1;
inline constexpr DWORD DDIREC_CLASS_IMAGE = 2;

// Drawing path marks stored by DdiRec_Push.
inline constexpr DWORD DDIREC_PATH_VECTOR = 0;
inline constexpr DWORD DDIREC_PATH_RASTER = 1;

struct DdiCallRecord {
  DWORD entryIndex;   // the entry point the engine called
  DWORD callIndex;    // the call being executed (changed by DdiRec_Push)
  DWORD objectClass;  // DDIREC_CLASS_*
  LONG textPoints;    // font size in points of a text call, else -1
  LONG penWidth;      // pen width in device pixels of a stroke call, else -1
  DWORD callCount;    // grows by one per recorded entry; never reset
  ULONG_PTR args[DDIREC_ARG_COUNT];     // the call's arguments as the slot receives them
  ULONG_PTR gdiArgs[DDIREC_ARG_COUNT];  // with the page transform on: as the engine gave them
};

// Saved records handed back by DdiRec_Push; DDIREC_POP_NOTHING restores nothing.
inline DdiCallRecord* const DDIREC_POP_NOTHING =
    reinterpret_cast<DdiCallRecord*>(static_cast<LONG_PTR>(-1));

// Number of arguments a recorded DDI index keeps, 0 for an index that is not recorded.
DWORD DdiRec_ArgumentCount(DWORD iDdi);

// Whether a ROP3 reads the source.
BOOL DdiRec_Rop3UsesSource(DWORD rop3);

// Pre- and post-hooks with the page transform off. The arguments are the addresses of the
// call's arguments, in the platform's order.
using PFN_DdiRecBegin = DWORD (*)(PDEV* pdev, DWORD iDdi, void* const* ppArgs);
using PFN_DdiRecEnd = DWORD (*)(PDEV* pdev, DWORD iDdi, void* const* ppArgs);
DWORD DdiRec_Record(PDEV* pdev, DWORD iDdi, void* const* ppArgs);
DWORD DdiRec_RecordDone(PDEV* pdev, DWORD iDdi, void* const* ppArgs);

// The pre-hook's steps with a step that replaces the arguments just read, before the call is
// classified, measured and its clip noted; a step that fails ends the hook with 0.
using PFN_DdiRecArgs = BOOL (*)(PDEV* pdev, DWORD iDdi, DdiCallRecord& record);
DWORD DdiRec_RecordThrough(PDEV* pdev, DWORD iDdi, void* const* ppArgs, PFN_DdiRecArgs pfnArgs);

// The same pair with the page transform on.
DWORD DdiRec_RecordTransformed(PDEV* pdev, DWORD iDdi, void* const* ppArgs);
DWORD DdiRec_ReleaseTransformed(PDEV* pdev, DWORD iDdi, void* const* ppArgs);

// Saves the record and describes a sub-call instead, its arguments by value in the platform's
// order (pointers, and 32-bit values where the DDI function takes them); services 53 and 52. The result of DdiRec_Push always goes to DdiRec_Pop, also when it is null.
DdiCallRecord* DdiRec_Push(PDEV* pdev, DWORD iDdi, DWORD dwPath, ...);
BOOL DdiRec_Pop(PDEV* pdev, DdiCallRecord* pSaved);

// Measurements kept in the record.
BOOL DdiRec_TextPointSize(PDEV* pdev, FONTOBJ* pfo, WORD wResolution, LONG* plPoints);
// The font's em as device pixels: (0, em units) through the font transform, its length. FALSE
// without font metrics.
BOOL DdiRec_TextEmPixels(PDEV* pdev, FONTOBJ* pfo, LONG* plPixels);
BOOL DdiRec_PenWidth(PDEV* pdev, XFORMOBJ* pxo, LINEATTRS* pla, LONG* plWidth);

