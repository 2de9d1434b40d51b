// The vector drawing caches of the PDL module state: line attributes, fill and clip state, the
// clip-path signature and the pattern colours. Every writer compares with these before it sends,
// and the page start marks them unknown so that a new page sends its state again.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

inline constexpr DWORD kXlUnknown = 10000;
inline constexpr DWORD kXlMaxDashes = 20;

// Line type cache values.
inline constexpr WORD kXlLineSolid = 0;
inline constexpr WORD kXlLineAlternate = 0xFFF6;
inline constexpr WORD kXlLineCustom = 8;

// Clip state values.
inline constexpr LONG kXlClipUnknown = -1;
inline constexpr LONG kXlClipPage = 0;
inline constexpr LONG kXlClipRectangle = 1;
inline constexpr LONG kXlClipPath = 2;
inline constexpr LONG kXlClipPolygon = 3;

struct PdlVectorCaches {
  DWORD lineJoin;    // GDI join last sent, kXlUnknown
  DWORD lineCap;     // GDI cap last sent, kXlUnknown
  FLOAT miterLimit;  // clamped value last sent, 0.0 = unknown
  DWORD penWidth;    // 0 = unknown
  WORD lineType;     // kXlLine*, kXlUnknown
  DWORD dashCount;
  LONG dashes[kXlMaxDashes];
  LONG fillMode;   // 1 winding, 0 even-odd, -1 unknown
  LONG clipState;  // kXlClip*
  LONG clipCompanion;
  RECTL clipRect;
  ULONG clipUniq;  // signature of the last clip path sent (0 = none)
  DWORD clipPoints;
  DWORD clipSubpaths;
  DWORD clipBezierSubpaths;
  DWORD clipLineSubpaths;
  DWORD rop226;  // 1 after ROP 226 was set
  BYTE patternForeground[3];
  BYTE patternBackground[3];
};

PdlVectorCaches& PDL_VectorCaches(PDEV* pdev);
// Marks every vector cache unknown; the pattern colours go back to black on white.
void PDL_ResetVectorCaches(PDEV* pdev);
