// Service interface 17: the engine's object services and drawing functions for components that
// hold a PDEV. Each method takes the interface object first, then the engine service's own
// arguments, and forwards through the PDEV's call table: to the engine itself while the page
// transform is off, to the transform-aware function while it is on.
#pragma once

// The slot tables below keep their slot numbers in one aligned column.
// clang-format off
#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine.h"

// Lays out an object that carries its own table of entry points followed by the device it serves.
// A caller takes the object from the device, picks an entry by its fixed slot and passes the
// object back as the first argument, which is how the entry finds the device and its call table.
// Slots 1 to 25 mainly query and enumerate engine objects, and the later ones mainly draw or
// manage surfaces. Slot order is a binary contract, so the struct, the count and the size check
// have to change together.
struct PDEV;
struct GdiServicesInterface;
using GDIIF = GdiServicesInterface*;

// Slots run from 0 to 45, hence 46. Release in slot 0 is counted too.
inline constexpr DWORD GDIIF_ENTRY_COUNT = 46;

// Callers compiled against this layout find an entry by its offset, so a new entry belongs at the
// end. Inserting one at slot 10, for example, would send every later call to its neighbour's
// function, with a different signature.
struct GdiServicesEntries {
  // GdiSvc_Of hands out whatever pointer the device holds, so no wrapper may run with that device
  // between the release and the clearing of its field.
  void (*pfnRelease)(GDIIF);                                                                     // 0
  ULONG (*pfnCLIPOBJ_cEnumStart)(GDIIF, CLIPOBJ*, BOOL, ULONG, ULONG, ULONG);                      // 1
  // The buffer receives a rectangle count followed by the rectangles: room for 20 takes 4 + 20 *
  // 16 = 324 bytes.
  BOOL (*pfnCLIPOBJ_bEnum)(GDIIF, CLIPOBJ*, ULONG, ULONG*);                                      // 2
  // The path returned belongs to the caller, who gives it back through slot 33.
  PATHOBJ* (*pfnCLIPOBJ_ppoGetPath)(GDIIF, CLIPOBJ*);                                            // 3
  // A null handle array asks for the count alone, so the usual order is one call to size the array
  // and a second to fill it.
  ULONG (*pfnFONTOBJ_cGetAllGlyphHandles)(GDIIF, FONTOBJ*, HGLYPH*);                             // 4
  ULONG (*pfnFONTOBJ_cGetGlyphs)(GDIIF, FONTOBJ*, ULONG, ULONG, HGLYPH*, PVOID*);                // 5
  IFIMETRICS* (*pfnFONTOBJ_pifi)(GDIIF, FONTOBJ*);                                               // 6
  PVOID (*pfnFONTOBJ_pvTrueTypeFontFile)(GDIIF, FONTOBJ*, ULONG*);                               // 7
  XFORMOBJ* (*pfnFONTOBJ_pxoGetXform)(GDIIF, FONTOBJ*);                                          // 8
  VOID (*pfnFONTOBJ_vGetInfo)(GDIIF, FONTOBJ*, ULONG, FONTINFO*);                                // 9
  FD_GLYPHSET* (*pfnFONTOBJ_pfdg)(GDIIF, FONTOBJ*);                                              // 10
  FD_GLYPHATTR* (*pfnFONTOBJ_pQueryGlyphAttrs)(GDIIF, FONTOBJ*, ULONG);                          // 11
  VOID (*pfnPATHOBJ_vEnumStart)(GDIIF, PATHOBJ*);                                                // 12
  // Slot 12 rewinds the path first. The record points at points held by the engine, so use them
  // before the next call; TRUE means more records follow.
  BOOL (*pfnPATHOBJ_bEnum)(GDIIF, PATHOBJ*, PATHDATA*);                                          // 13
  VOID (*pfnPATHOBJ_vEnumStartClipLines)(GDIIF, PATHOBJ*, CLIPOBJ*, SURFOBJ*, LINEATTRS*);       // 14
  // Needs slot 14 first, which fixes the clip region and line attributes. The ULONG is the byte
  // size of the CLIPLINE buffer, which has to hold at least one run.
  BOOL (*pfnPATHOBJ_bEnumClipLines)(GDIIF, PATHOBJ*, ULONG, CLIPLINE*);                          // 15
  VOID (*pfnPATHOBJ_vGetBounds)(GDIIF, PATHOBJ*, RECTFX*);                                       // 16
  VOID (*pfnSTROBJ_vEnumStart)(GDIIF, STROBJ*);                                                  // 17
  BOOL (*pfnSTROBJ_bEnum)(GDIIF, STROBJ*, ULONG*, GLYPHPOS**);                                   // 18
  DWORD (*pfnSTROBJ_dwGetCodePage)(GDIIF, STROBJ*);                                              // 19
  BOOL (*pfnSTROBJ_bEnumPositionsOnly)(GDIIF, STROBJ*, ULONG*, GLYPHPOS**);                      // 20
  BOOL (*pfnSTROBJ_bGetAdvanceWidths)(GDIIF, STROBJ*, ULONG, ULONG, POINTQF*);                   // 21
  BOOL (*pfnGetSourceArea)(GDIIF, SURFOBJ*, RECTL*);                                             // 22
  ULONG (*pfnXFORMOBJ_iGetXform)(GDIIF, XFORMOBJ*, XFORML*);                                     // 23
  BOOL (*pfnXFORMOBJ_bApplyXform)(GDIIF, XFORMOBJ*, ULONG, ULONG, PVOID, PVOID);                 // 24
  // Has the same signature as slot 23 but keeps its own place: dropping it would move slots 26 to
  // 45 down by one.
  ULONG (*pfnXFORMOBJ_iGetXform2)(GDIIF, XFORMOBJ*, XFORML*);                                    // 25
  BOOL (*pfnEngPlgBlt)(GDIIF, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                       POINTL*, POINTFIX*, RECTL*, POINTL*, ULONG);                              // 26
  BOOL (*pfnEngStretchBltROP)(GDIIF, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                              COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG,
                              BRUSHOBJ*, DWORD);                                                 // 27
  BOOL (*pfnEngAlphaBlend)(GDIIF, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*,
                           BLENDOBJ*);                                                           // 28
  // The last ULONG, the mode, decides whether the mesh is read as rectangles or triangles, so mesh
  // pointer, element count and mode must agree.
  BOOL (*pfnEngGradientFill)(GDIIF, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID,
                             ULONG, RECTL*, POINTL*, ULONG);                                     // 29
  BOOL (*pfnEngTransparentBlt)(GDIIF, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*,
                               ULONG, ULONG);                                                    // 30
  // Each successful lock needs one unlock through slot 32; a null result has nothing to unlock.
  SURFOBJ* (*pfnEngLockSurface)(GDIIF, HSURF);                                                   // 31
  VOID (*pfnEngUnlockSurface)(GDIIF, SURFOBJ*);                                                  // 32
  VOID (*pfnEngDeletePath)(GDIIF, PATHOBJ*);                                                     // 33
  // The ROP4 holds two ROP3s: the low byte applies where the mask bit is 1, the high byte where it
  // is 0. 0xAACC copies the source under the mask and leaves the destination alone elsewhere.
  BOOL (*pfnEngBitBlt)(GDIIF, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*,
                       POINTL*, BRUSHOBJ*, POINTL*, ROP4);                                       // 34
  BOOL (*pfnEngStretchBlt)(GDIIF, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                           COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG);           // 35
  BOOL (*pfnEngCopyBits)(GDIIF, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);       // 36
  // The MIX packs two binary mixes, foreground in the low byte and background in the next. 0x0D0D
  // is mix 13 for both, which paints the brush colour.
  BOOL (*pfnEngTextOut)(GDIIF, SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*,
                        BRUSHOBJ*, POINTL*, MIX);                                                // 37
  BOOL (*pfnEngStrokePath)(GDIIF, SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*,
                           LINEATTRS*, MIX);                                                     // 38
  BOOL (*pfnEngFillPath)(GDIIF, SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);   // 39
  BOOL (*pfnEngStrokeAndFillPath)(GDIIF, SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*,
                                  LINEATTRS*, BRUSHOBJ*, POINTL*, MIX, FLONG);                   // 40
  BOOL (*pfnEngLineTo)(GDIIF, SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*,
                       MIX);                                                                     // 41
  BOOL (*pfnEngPaint)(GDIIF, SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX);                       // 42
  // The LONG is the byte distance between scan lines, not a pixel width. With null bits the engine
  // allocates the pixels itself; the bitmap is deleted through slot 44.
  HBITMAP (*pfnEngCreateBitmap)(GDIIF, SIZEL, LONG, ULONG, FLONG, PVOID);                        // 43
  BOOL (*pfnEngDeleteSurface)(GDIIF, HSURF);                                                     // 44
  BOOL (*pfnEraseArea)(GDIIF, SURFOBJ*, RECTL*, ULONG);                                          // 45
};

// The interface object: the entries copied from the template, then the owner.
struct GdiServicesInterface {
  // Held by value, so an entry is reached from the object without a second pointer.
  GdiServicesEntries entries;
  PDEV* pdev;
};

// Catches an added or dropped slot, but not two swapped ones, since the size stays the same. With
// 8-byte pointers both sides are 368.
static_assert(sizeof(GdiServicesEntries) == GDIIF_ENTRY_COUNT * sizeof(PFN),
              "one entry point per slot");
// clang-format on
