// The page transform of a device: the parameters and matrices that turn, mirror, scale and
// shift the page GDI draws on onto the device page, and the mapping of values through them.
#pragma once

#include "core/transform/transform_block.h"

struct PDEV;

// Orientation code bits.
inline constexpr DWORD XF_ORIENT_ROTATION_MASK = 0x3;
inline constexpr DWORD XF_ORIENT_MIRROR = 0x4;

// Scaling modes in the scaling flags.
inline constexpr DWORD XF_ENLARGE_MASK = 0x3;
inline constexpr DWORD XF_ENLARGE_TRANSFORM = 1;
inline constexpr DWORD XF_ENLARGE_GDIINFO = 2;
inline constexpr DWORD XF_REDUCE_MASK = 0xC;
inline constexpr DWORD XF_REDUCE_TRANSFORM = 4;
inline constexpr DWORD XF_REDUCE_GDIINFO = 8;

inline constexpr FLOAT XF_EPSILON = 1.1920928955078125e-07f;

// Builds the page transform from the capability block and the devmode. 1 only when it replaced
// the current devmode by one of the other orientation.
BOOL XF_Setup(PDEV* pdev);
// Re-reads the offset at a page start. 0 for an invalid angle.
BOOL XF_ApplyOffset(PDEV* pdev);

BOOL XF_Map(PageTransform* pxf, PVOID pvOut, const void* pvIn, DWORD iKind, DWORD iMatrix, const SIZEL* psizl);
BOOL XF_MapArray(PDEV* pdev, PVOID pvOut, const void* pvIn, ULONG cCount, DWORD iKind, SURFOBJ* pso);

// One value of one kind through the current matrix.
void XF_ScaleLong(PageTransform* pxf, LONG* pOut, const LONG* pIn);
void XF_ScaleFix(PageTransform* pxf, FIX* pOut, const FIX* pIn);
void XF_ScaleFloat(PageTransform* pxf, FLOAT* pOut, const FLOAT* pIn);
void XF_MapPointl(PageTransform* pxf, POINTL* pOut, const POINTL* pIn);
void XF_MapPointFix(PageTransform* pxf, POINTFIX* pOut, const POINTFIX* pIn);
void XF_MapSize(PageTransform* pxf, SIZEL* pOut, const SIZEL* pIn);
void XF_MapRectl(PageTransform* pxf, RECTL* pOut, const RECTL* pIn);
void XF_MapRectFix(PageTransform* pxf, RECTFX* pOut, const RECTFX* pIn);
void XF_MapVertex(PageTransform* pxf, TRIVERTEX* pOut, const TRIVERTEX* pIn);

BOOL XF_RotatePoint(POINTL* pOut, DWORD ulAngle, DWORD bMirror, const POINTL* pIn);
BOOL XF_SetRotation(TransformMatrix* pm, DWORD ulAngle, DWORD bMirror);
BOOL XF_ScaleMatrix(PageTransform* pxf, TransformMatrix* pm, DWORD flScaling);
BOOL XF_SetOrigin(TransformMatrix* pm, DWORD ulAngle, DWORD bMirror, const SIZEL* psizl);
FIX XF_FloatToFix(FLOAT e);
BOOL XF_ScaleGdiInfo(PDEV* pdev, GDIINFO* pGdiInfo, FLOAT eScale, DWORD flScaling);

// Whether a scale in percent differs from none.
inline bool XF_IsScaled(FLOAT eScale) {
  FLOAT d = eScale - 100.0f;
  return (d < 0 ? -d : d) > XF_EPSILON;
}

// The angle of a context is one of the four turns.
inline bool XF_IsValidAngle(DWORD ulAngle) { return ulAngle == 0 || ulAngle == 90 || ulAngle == 180 || ulAngle == 270; }

// The page-transform adjustment of the GDIINFO at enable time: builds the transform, copies the
// adjusted GDIINFO (at most its size) into pGdiInfo, and when the orientation was exchanged asks
// the PDL module's orientation entry for the result.
BOOL XF_AdjustGdiInfo(PDEV* pdev, ULONG cb, GDIINFO* pGdiInfo);
// The same adjustment under the name the DDI routers use when a filter could not be attached.
inline BOOL DDI_XformAdjustGdiInfo(PDEV* pdev, ULONG cb, GDIINFO* pGdiInfo) {
  return XF_AdjustGdiInfo(pdev, cb, pGdiInfo);
}
// Whether the enable path runs that adjustment for a device.
bool XF_WantsAdjustment(PDEV* pdev);
