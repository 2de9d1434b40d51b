// Controls of the engine stand-in for the host and for tests: engine devices (the driver's
// DRVFN table behind an HDEV), surface facts the engine keeps to itself, pixel read-back,
// enumeration batch sizes and live-object counts.
#pragma once

#include "plat/engine.h"

// An engine device: remembers the driver's function table so the engine can call back into the
// driver for surfaces associated with it (brush realisation; DrvCopyBits to draw on surfaces the
// driver manages). The table is copied. A host creates the device before DrvEnablePDEV, passes
// it as the engine device handle, and records the returned PDEV here.
HDEV EngCtl_CreateDevice(const DRVENABLEDATA* pded);
// Records the driver's PDEV for the device (what DrvEnablePDEV returned).
BOOL EngCtl_SetDevicePdev(HDEV hdev, DHPDEV dhpdev);
VOID EngCtl_DeleteDevice(HDEV hdev);
// The driver function of a device by INDEX_Drv* number, or NULL.
PVOID EngCtl_GetDriverFunction(HDEV hdev, ULONG iFunc);

// Facts about a surface: its device, hooks and the banding mark.
HDEV EngCtl_GetSurfaceDevice(HSURF hsurf);
FLONG EngCtl_GetSurfaceHooks(HSURF hsurf);
BOOL EngCtl_IsBandingSurface(HSURF hsurf);
// The surface's palette: a default one by format (1 bit black and white, 4 bits the 16 VGA
// colours, 8 bits a gray ramp, 16 bits 5-5-5, 24 and 32 bits 0x00RRGGBB) unless set. Setting
// copies the palette (NULL restores the default); getting returns a new palette the caller
// deletes with EngDeletePalette.
BOOL EngCtl_SetSurfacePalette(HSURF hsurf, HPALETTE hpal);
HPALETTE EngCtl_GetSurfacePalette(HSURF hsurf);

// Pixel read-back: the raw pixel value (index, 16-bit word, 0x00RRGGBB of a 24/32-bit pixel)
// and the colour as 0x00RRGGBB through the surface's palette. 0xFFFFFFFF outside the bitmap.
ULONG EngCtl_GetPixel(SURFOBJ* pso, LONG x, LONG y);
ULONG EngCtl_GetPixelRgb(SURFOBJ* pso, LONG x, LONG y);
BOOL EngCtl_SetPixel(SURFOBJ* pso, LONG x, LONG y, ULONG iColor);

// Largest number of points a single PATHOBJ_bEnum hands out (default 64; at least 4).
VOID EngCtl_SetPathBatchLimit(ULONG cPoints);

// Number of engine objects alive (surfaces, paths, clips, palettes, fonts, strings, brushes,
// translations, transforms, devices), for leak checks.
ULONG EngCtl_LiveObjectCount();

// Folder searched for font files (default /usr/share/fonts); NULL restores the default.
VOID EngCtl_SetFontDirectory(const char* pszDir);

// The font cache: glyphs realised once per face, size, transform and simulation and shared by
// the fonts realised the same way. The limit (bytes of glyphs kept for fonts no longer alive)
// starts as XL_GLYPH_CACHE in the environment, else 8 MiB; 0 turns the cache off, each font then
// realising its own glyphs. A font's glyphs stay valid while it lives, whatever the limit.
VOID EngCtl_SetGlyphCacheLimit(SIZE_T cjLimit);
// Bytes of glyphs the cache holds, for the fonts alive and those it keeps.
SIZE_T EngCtl_GlyphCacheBytes();
// Glyphs loaded from font files and glyphs rendered to bitmaps since the process started.
VOID EngCtl_GlyphCounts(ULONG* pcLoaded, ULONG* pcRendered);
