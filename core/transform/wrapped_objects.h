// Driver-owned copies of the engine's objects that describe the device page while the page
// transform is on: each copy sits right behind a pointer to a hidden header that names the
// engine's own object and the device's transform block. Every wrapper made here is tracked, so
// a pointer that was never wrapped is recognised as such and answers for itself.
#pragma once

#include "core/transform/transform_block.h"

struct PDEV;
struct ScanConversionObject;

// Wrapper kinds.
inline constexpr DWORD XF_WRAP_SURFACE = 1;
inline constexpr DWORD XF_WRAP_PATH = 2;
inline constexpr DWORD XF_WRAP_CLIP = 3;
inline constexpr DWORD XF_WRAP_STRING = 4;
inline constexpr DWORD XF_WRAP_FONT = 5;
inline constexpr DWORD XF_WRAP_XFORM = 6;

struct WrapHeader {
  DWORD iKind;
  PVOID pvSource;
  TransformBlock* pContext;
};

struct SurfaceWrapHeader {
  WrapHeader head;
  SURFOBJ* psoCopy;  // the copy this header belongs to
  DWORD bBitsOwned;
  RECTL rclSourceArea;
};

struct PathWrapHeader {
  WrapHeader head;
  DWORD bOwnsSource;
};

struct ClipWrapHeader {
  WrapHeader head;
  ScanConversionObject* pConverter;
  ULONG cLimit;
  ULONG cPending;
  RECTL* prclPending;
  DWORD bMore;
  DWORD bSameClip;
};

struct StringWrapHeader {
  WrapHeader head;
  GLYPHPOS* pgpCopy;
};

struct FontWrapHeader {
  WrapHeader head;
  FONTOBJ* pfoCopy;  // the copy this header belongs to
  GLYPHDATA* pgdCopy;
  DWORD bGlyphBitsOwned;
  XFORMOBJ* pxoWrapped;
  GLYPHDATA* pgdScaled;  // the glyph scaling's last glyph, with its bits
  USHORT wCorrection;
};

struct XformWrapHeader {
  WrapHeader head;
  // The transform of a font maps the font's own units onto the page, so on a scaled page its
  // lengths scale with the page; a pen's transform maps a width that was scaled already.
  DWORD bFontTransform;
};

// The header of a wrapper made here, NULL for any other pointer.
WrapHeader* XF_HeaderOf(const void* pvObject);
// The surface copy of a surface wrapper header.
inline SURFOBJ* XF_SurfaceCopy(SurfaceWrapHeader* pHeader) { return pHeader->psoCopy; }

SURFOBJ* XF_WrapSurface(SURFOBJ* pso, TransformBlock* pContext, BOOL bTransformBits);
PATHOBJ* XF_WrapPath(PATHOBJ* ppo, TransformBlock* pContext, BOOL bOwnsSource);
CLIPOBJ* XF_WrapClip(CLIPOBJ* pco, TransformBlock* pContext);
STROBJ* XF_WrapString(STROBJ* pstro, TransformBlock* pContext, DWORD* pcOut);
FONTOBJ* XF_WrapFont(FONTOBJ* pfo, TransformBlock* pContext);
XFORMOBJ* XF_WrapXform(XFORMOBJ* pxo, TransformBlock* pContext);
// The transform of a wrapped font: a transform wrapper whose lengths follow the page's scale.
XFORMOBJ* XF_WrapFontXform(XFORMOBJ* pxo, TransformBlock* pContext);

void XF_UnwrapSurface(SURFOBJ* pso);
void XF_UnwrapPath(PATHOBJ* ppo);
void XF_UnwrapClip(CLIPOBJ* pco);
void XF_UnwrapString(STROBJ* pstro);
void XF_UnwrapFont(FONTOBJ* pfo);
void XF_UnwrapXform(XFORMOBJ* pxo);

// The engine's object behind a wrapper of this layer, the object itself for any other pointer.
PVOID XF_SourceOf(PVOID pvObject);

void CB_Nop(PVOID);
