// The page transform's per-device block: the transform context and the table of engine calls
// that the GDI-services interface forwards through. The drawing layer reads the context; the
// core fills both.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine.h"

inline constexpr DWORD GDI_CALL_PAIRS = 44;

// Column selector values of the call table.
inline constexpr DWORD GDI_COLUMN_ENGINE = 0;
inline constexpr DWORD GDI_COLUMN_TRANSFORM = 1;

// Kinds of mapped values.
inline constexpr DWORD XF_KIND_LONG = 0;
inline constexpr DWORD XF_KIND_FIX = 1;
inline constexpr DWORD XF_KIND_FLOAT = 2;
inline constexpr DWORD XF_KIND_POINTL = 3;
inline constexpr DWORD XF_KIND_POINTFIX = 4;
inline constexpr DWORD XF_KIND_SIZEL = 5;
inline constexpr DWORD XF_KIND_RECTL = 6;
inline constexpr DWORD XF_KIND_RECTFX = 7;
inline constexpr DWORD XF_KIND_VERTEX = 8;

// Matrix choices of a mapping.
inline constexpr DWORD XF_MATRIX_PAGE = 0;
inline constexpr DWORD XF_MATRIX_BITMAP = 1;
inline constexpr DWORD XF_MATRIX_SCALED_BITMAP = 2;

struct TransformMatrix {
  FLOAT xx, xy, yx, yy, dx, dy;
};

struct PageTransform {
  DWORD bActive;
  DWORD ulAngle;
  DWORD bMirror;
  FLOAT eScale;
  LONG lOffsetX;
  LONG lOffsetY;
  RECTL rclPage;
  PVOID* ppClipConverter;  // the PDEV's slot of service interface 16
  TransformMatrix* pCurrent;
  TransformMatrix mxPage;
  TransformMatrix mxBitmap;
  TransformMatrix mxScaledBitmap;
  PVOID pGlyphPositions;  // owned by the glyph scaling
  DWORD bResolutionDiffers;
};

// One engine service: the engine's function and its transform-aware counterpart.
struct GdiCallPair {
  PFN pfnEngine;
  PFN pfnTransform;
};

struct GdiCallTable {
  GdiCallPair aPairs[GDI_CALL_PAIRS];
  DWORD iColumn;
};

struct TransformBlock {
  PageTransform xf;
  GdiCallTable calls;
};
