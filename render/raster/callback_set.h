// The module callback set: everything a rendering module may call in the driver, handed to it at
// surface creation. Each entry takes the set first and finds its PDEV through it.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "contracts/modules/module_callback_set.h"
#include "render/raster/colour_context.h"

struct PDEV;

// Builds the colour table and its context into the set and opens the colour session. FALSE
// when a block cannot be had (the pointer stays none) or the session does not open (the table
// and context stay for ClrCb_Free).
BOOL ClrCb_Build(HANDLE hHeap, ModuleCallbackSet* set, DWORD dwColourCallbackFlag);
void ClrCb_Free(HANDLE hHeap, ModuleCallbackSet* set);
BOOL MemCb_Build(HANDLE hHeap, ModuleCallbackSet* set);
void MemCb_FreeTable(HANDLE hHeap, ModuleCallbackSet* set);

// Colour entries (slots 1 to 13).
DWORD ClrCb_MatchColor(ModuleCallbackSet* set, DWORD dwColour, DWORD dwType, DWORD dwMode);
BOOL ClrCb_MatchScanline(ModuleCallbackSet* set, const BYTE* pbSrc, BYTE* pbDst, DWORD cPixels, DWORD dwType,
                         DWORD dwMode);
BOOL ClrCb_MatchColors32(ModuleCallbackSet* set, const DWORD* pSrc, DWORD* pDst, DWORD cColours, DWORD dwType,
                         DWORD dwMode);
DWORD ClrCb_ConvertColor(ModuleCallbackSet* set, DWORD dwColour, DWORD dwType, DWORD dwMode);
BOOL ClrCb_ConvertScanline(ModuleCallbackSet* set, PVOID pSrc, PVOID pDst, DWORD dwValue, DWORD dwType, DWORD dwMode);
BOOL ClrCb_ConvertColors(ModuleCallbackSet* set, const DWORD* pSrc, DWORD* pDst, DWORD cColours, DWORD dwType,
                         DWORD dwMode);
BOOL ClrCb_MatchScanlineEx(ModuleCallbackSet* set, const BYTE* pbSrc, BYTE* pbDst, DWORD cPixels, DWORD dwType,
                           DWORD dwMode);
BOOL ClrCb_MatchScanlineEx3(ModuleCallbackSet* set, const BYTE* pbSrc, BYTE* pbDst, DWORD cPixels, DWORD dwType,
                            DWORD dwMode);
BOOL ClrCb_ConvertChannelScanline(ModuleCallbackSet* set, PVOID pSrc, PVOID pDst, DWORD cBytes, DWORD dwType);
BOOL ClrCb_ConvertScanlineEx(ModuleCallbackSet* set, PVOID pSrc, PVOID pDst, DWORD dwValue, DWORD dwType, DWORD dwMode,
                             DWORD dwKind);

// Accessors of the colour context for the renderer classes.
BOOL ClrCb_HasAllPatternFlags(const ModuleCallbackSet* set);
// The halftoning engine's screen export for an object type (or a bit depth): its size, -1
// without an engine; and the export itself into a buffer of that size (its size, or -1).
LONG ClrCb_GetScreenExportSize(const ModuleCallbackSet* set, DWORD dwType, DWORD dwColourForm);
LONG ClrCb_GetScreenExport(const ModuleCallbackSet* set, BYTE* pbBuffer, DWORD dwType, DWORD dwColourForm);
WORD ClrCb_GetSpecialValueA(const ModuleCallbackSet* set);
WORD ClrCb_GetSpecialValueB(const ModuleCallbackSet* set);
BOOL ClrCb_HasSpecialHalftoneA(const ModuleCallbackSet* set);
BOOL ClrCb_HasSpecialHalftoneB(const ModuleCallbackSet* set);
BYTE ClrCb_GetModeCode(const ModuleCallbackSet* set);

// Memory entries.
VOID MemCb_DeletePath(ModuleCallbackSet* set, PATHOBJ* ppo);
HGLOBAL MemCb_Alloc(ModuleCallbackSet* set, DWORD flFlags, SIZE_T cb);
HGLOBAL MemCb_GlobalFree(ModuleCallbackSet* set, HGLOBAL hMem);

// The whole set in the order colour, image, engine objects, memory, on the PDEV's heap; none
// only when the set itself cannot be had.
ModuleCallbackSet* Rnd_BuildCallbackSet(PDEV* pdev, DWORD dwColourCallbackFlag, DWORD dwEngineCallbackFlag);
void Rnd_FreeCallbackSet(PDEV* pdev, ModuleCallbackSet* set);
