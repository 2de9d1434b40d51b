// The scan converter: a filled path (28.4 fixed point), a clip region, or both, turned into
// lists of whole-pixel rectangles clipped to the device bounds it was created with.
//
// Pixel rule: pixel (x, y) belongs to an area when the point (16x, 16y) lies inside it, an edge
// counting from its upper end (included) to its lower end (excluded) and a span from its left
// edge (included) to its right edge (excluded). Rectangles have exclusive right and bottom.
#pragma once

#include "contracts/services/gdi_services_interface.h"
#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine.h"

struct PDEV;
struct ScanConverter;

inline constexpr ULONG SCAN_RECORD_RECTS = 256;
// Creation flag: complex clips go the polygon way (the page is turned).
inline constexpr FLONG SCAN_POLYGON_CLIPS = 0x1;
// Grouping mode: vertically connected spans go into records of their own.
inline constexpr DWORD SCAN_GROUP_CONNECTED = 1;
// Clip rectangles are fetched this many at a time.
inline constexpr ULONG SCAN_CLIP_BATCH = 50;

struct ScanRecord;

// What a consumer reads of an output record: the bounds, the rectangle count and the
// rectangles, then the next record of the result.
struct ScanRecordHead {
  RECTL rclBounds;
  ULONG cRects;
  RECTL* prcl;
  ScanRecord* pNext;
};

// An output record: the head, the allocation chain, then room for cCapacity rectangles (at
// most 256; grouped output starts records small and moves them up as they fill).
struct ScanRecord {
  ScanRecordHead head;
  ScanRecord* pNextAllocated;
  ULONG cCapacity;
  ULONG iSizeClass;
};

// The path callbacks: the services' PATHOBJ entries by default; a widened piece brings its own.
// The first argument is the GDI-services object (pieces ignore it).
using PFN_ScanEnumStart = VOID (*)(GDIIF, PATHOBJ*);
using PFN_ScanEnum = BOOL (*)(GDIIF, PATHOBJ*, PATHDATA*);
using PFN_ScanGetBounds = VOID (*)(GDIIF, PATHOBJ*, RECTFX*);

// Device bounds in pixels; flags bit 0 selects the polygon method for complex clips. NULL when
// memory runs out.
ScanConverter* ScanConv_Create(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom, FLONG flags);
// FALSE (nothing changed) when one of them is NULL.
BOOL ScanConv_SetCallbacks(ScanConverter* pConv, PFN_ScanEnumStart pfnStart, PFN_ScanEnum pfnEnum,
                           PFN_ScanGetBounds pfnBounds);
// Converts; the first output record goes to *pFirst (all zero when nothing is drawn) and *pMore
// is always 0 (one call converts everything). FALSE when neither path nor clip is given, the
// path holds curves, a winding sum does not balance or memory runs out.
BOOL ScanConv_Convert(ScanConverter* pConv, PATHOBJ* ppo, CLIPOBJ* pco, ScanRecordHead* pFirst, FLONG flFill,
                      DWORD dwGrouping, DWORD* pMore);
BOOL ScanConv_Delete(ScanConverter* pConv);
