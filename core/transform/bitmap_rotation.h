// Turning and mirroring bitmaps into device orientation: 24 pixel-moving kernels (four
// movements, each with a flip flag, at 1, 4, 8, 16, 24 and 32 bits per pixel) and the rotated
// copy of a surface for a surface wrapper.
#pragma once

#include "contracts/bitmap_format.h"
#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine.h"

struct SurfaceWrapHeader;

// The source a kernel reads: memory row 0, its stride (positive) and the size in pixels.
struct RotationSource {
  const BYTE* pjBits;
  LONG lStride;
  LONG cx;
  LONG cy;
};

using PFN_RotationKernel = BOOL (*)(const RotationSource* pSrc, LONG lDstStride, BYTE* pjDst, BOOL bFlip);

enum RotationMovement : DWORD {
  XF_MOVE_COPY = 0,
  XF_MOVE_REVERSE = 1,
  XF_MOVE_TRANSPOSE = 2,
  XF_MOVE_REV_TRANSPOSE = 3
};

#define XF_DECLARE_KERNELS(bpp)                                                                 \
  BOOL XF_Copy##bpp(const RotationSource* pSrc, LONG lDstStride, BYTE* pjDst, BOOL bFlip);      \
  BOOL XF_Reverse##bpp(const RotationSource* pSrc, LONG lDstStride, BYTE* pjDst, BOOL bFlip);   \
  BOOL XF_Transpose##bpp(const RotationSource* pSrc, LONG lDstStride, BYTE* pjDst, BOOL bFlip); \
  BOOL XF_RevTranspose##bpp(const RotationSource* pSrc, LONG lDstStride, BYTE* pjDst, BOOL bFlip);
XF_DECLARE_KERNELS(1)
XF_DECLARE_KERNELS(4)
XF_DECLARE_KERNELS(8)
XF_DECLARE_KERNELS(16)
XF_DECLARE_KERNELS(24)
XF_DECLARE_KERNELS(32)
#undef XF_DECLARE_KERNELS

// The kernel of a movement at a depth (1, 4, 8, 16, 24, 32), NULL for any other depth.
PFN_RotationKernel XF_RotationKernel(DWORD iMovement, ULONG cBitsPerPixel);

// Fills the surface copy of a wrapper: GDI's bits shared on an unturned page, else a rotated,
// bottom-up copy owned by the wrapper.
BOOL XF_TransformSurface(SurfaceWrapHeader* pHeader, SURFOBJ* psoSource);
