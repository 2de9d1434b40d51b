// Service interface 18: the path widener behind a small object. Each widened piece is handed
// out as an object shaped like a path object, with enumeration entries of its own, so that a
// wide line can be filled (or scan-converted) as a polygon.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine.h"
#include "render/geometry/path_widener.h"
#include "render/geometry/scan_converter.h"

struct PDEV;
struct PathWideningObject;

inline constexpr ULONG WIDEN_PIECE_POINTS = 1024;

// A widened piece. Its head is a path object's head (fl, cCurves), so code that reads those
// accepts the piece; the three functions have the services' path-entry shape.
struct WidenPiece {
  PATHOBJ po;
  PFN_ScanEnumStart pfnEnumStart;
  PFN_ScanEnum pfnEnum;
  PFN_ScanGetBounds pfnGetBounds;
  RECTFX rcfxBounds;
  DWORD bStarted;
  POINTFIX aptfx[WIDEN_PIECE_POINTS];
  POINTFIX* pFirst;  // one side, forward
  ULONG cFirst;
  POINTFIX* pSecond;  // the other side, handed out in reverse
  ULONG cSecond;
  LONG iFirst;
  LONG iSecond;
  DWORD bTwoContours;
};

struct PathWideningEntries {
  void (*pfnRelease)(PathWideningObject* self);                                             // 0
  BOOL (*pfnBegin)(PathWideningObject* self, PATHOBJ* ppo, XFORMOBJ* pxo, LINEATTRS* pla);  // 1
  BOOL (*pfnNextPiece)(PathWideningObject* self, WidenPiece** ppPiece, DWORD* pbMore);      // 2
};

struct PathWideningObject {
  PathWideningEntries entries;
  PDEV* pdev;
  PathWidener* pWidener;
  WidenPiece* pPiece;
  PATHOBJ* ppoSource;
  DWORD bActive;
};

VOID WidenPiece_EnumStart(GDIIF ignored, PATHOBJ* ppo);
BOOL WidenPiece_Enum(GDIIF ignored, PATHOBJ* ppo, PATHDATA* ppd);
VOID WidenPiece_GetBounds(GDIIF ignored, PATHOBJ* ppo, RECTFX* prcfx);
