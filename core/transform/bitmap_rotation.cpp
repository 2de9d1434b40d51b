#include "core/transform/bitmap_rotation.h"

#include <cstring>

#include "core/transform/page_transform.h"
#include "contracts/services/service_objects.h"
#include "core/transform/wrapped_objects.h"
#include "plat/heap.h"
#include "core/services/service_providers.h"

namespace {

constexpr ROP4 kRopSourceCopy = 0xCCCC;

ULONG Pixel(const BYTE* row, LONG c, ULONG bpp) {
  switch (bpp) {
    case 1: return (row[c >> 3] >> (7 - (c & 7))) & 1u;
    case 4: return (row[c >> 1] >> ((c & 1) ? 0 : 4)) & 0xFu;
    case 8: return row[c];
    case 16: return row[2 * c] | (row[2 * c + 1] << 8);
    case 24: return row[3 * c] | (row[3 * c + 1] << 8) | (static_cast<ULONG>(row[3 * c + 2]) << 16);
    default:
      return row[4 * c] | (row[4 * c + 1] << 8) | (static_cast<ULONG>(row[4 * c + 2]) << 16) |
             (static_cast<ULONG>(row[4 * c + 3]) << 24);
  }
}

void SetPixel(BYTE* row, LONG c, ULONG bpp, ULONG v) {
  switch (bpp) {
    case 1: {
      const BYTE bit = static_cast<BYTE>(0x80u >> (c & 7));
      row[c >> 3] = static_cast<BYTE>(v ? (row[c >> 3] | bit) : (row[c >> 3] & ~bit));
      break;
    }
    case 4: {
      const int shift = (c & 1) ? 0 : 4;
      row[c >> 1] = static_cast<BYTE>((row[c >> 1] & ~(0xF << shift)) | ((v & 0xF) << shift));
      break;
    }
    default: {
      const ULONG cb = bpp / 8;
      for (ULONG k = 0; k < cb; ++k) row[cb * c + k] = static_cast<BYTE>(v >> (8 * k));
      break;
    }
  }
}

LONG RowBytes(LONG cx, ULONG bpp) { return static_cast<LONG>((static_cast<LONGLONG>(cx) * bpp + 7) / 8); }

bool Aligned4(const BYTE* p, LONG stride) { return (reinterpret_cast<ULONG_PTR>(p) & 3) == 0 && (stride & 3) == 0; }

// Whether a kernel's destination can hold its result, and the alignment the word kernels need.
bool Admits(const RotationSource* s, LONG lDstStride, BYTE* pjDst, ULONG bpp, DWORD iMove) {
  if (s == nullptr || pjDst == nullptr || s->pjBits == nullptr || s->cx <= 0 || s->cy <= 0 || lDstStride <= 0) {
    return false;
  }
  if (s->lStride < RowBytes(s->cx, bpp)) return false;
  const bool transposing = iMove == XF_MOVE_TRANSPOSE || iMove == XF_MOVE_REV_TRANSPOSE;
  const LONG dstWidth = transposing ? s->cy : s->cx;
  if (lDstStride < RowBytes(dstWidth, bpp)) return false;
  const bool wordKernel = (bpp == 8 || bpp == 24);
  if (wordKernel && !Aligned4(pjDst, lDstStride)) return false;
  return true;
}

// One movement at one depth: D[i][j] from the movement table.
BOOL Move(const RotationSource* s, LONG lDstStride, BYTE* pjDst, BOOL bFlip, ULONG bpp, DWORD iMove) {
  if (!Admits(s, lDstStride, pjDst, bpp, iMove)) return FALSE;
  const LONG W = s->cx, H = s->cy;
  const bool transposing = iMove == XF_MOVE_TRANSPOSE || iMove == XF_MOVE_REV_TRANSPOSE;
  const LONG dstW = transposing ? H : W, dstH = transposing ? W : H;
  for (LONG i = 0; i < dstH; ++i) {
    BYTE* drow = pjDst + static_cast<SIZE_T>(i) * lDstStride;
    std::memset(drow, 0, static_cast<SIZE_T>(lDstStride));
    for (LONG j = 0; j < dstW; ++j) {
      LONG r = 0, c = 0;
      switch (iMove) {
        case XF_MOVE_COPY: r = bFlip ? H - 1 - i : i, c = j; break;
        case XF_MOVE_REVERSE: r = bFlip ? i : H - 1 - i, c = W - 1 - j; break;
        case XF_MOVE_TRANSPOSE: r = bFlip ? j : H - 1 - j, c = i; break;
        default: r = bFlip ? H - 1 - j : j, c = W - 1 - i; break;
      }
      SetPixel(drow, j, bpp, Pixel(s->pjBits + static_cast<SIZE_T>(r) * s->lStride, c, bpp));
    }
  }
  return TRUE;
}

template <ULONG kBpp, DWORD kMove>
BOOL Kernel(const RotationSource* pSrc, LONG lDstStride, BYTE* pjDst, BOOL bFlip) {
  return Move(pSrc, lDstStride, pjDst, bFlip, kBpp, kMove);
}

struct KernelRow {
  ULONG bpp;
  PFN_RotationKernel apfn[4];
};

const KernelRow kKernels[] = {
    {1, {XF_Copy1, XF_Reverse1, XF_Transpose1, XF_RevTranspose1}},
    {4, {XF_Copy4, XF_Reverse4, XF_Transpose4, XF_RevTranspose4}},
    {8, {XF_Copy8, XF_Reverse8, XF_Transpose8, XF_RevTranspose8}},
    {16, {XF_Copy16, XF_Reverse16, XF_Transpose16, XF_RevTranspose16}},
    {24, {XF_Copy24, XF_Reverse24, XF_Transpose24, XF_RevTranspose24}},
    {32, {XF_Copy32, XF_Reverse32, XF_Transpose32, XF_RevTranspose32}},
};

// A run-length bitmap is expanded into a plain one of its depth and that one is turned.
// The rotated copy stands for the caller's surface: it answers to the caller's handles.
void TakeSurfaceIdentity(SURFOBJ* copy, const SURFOBJ* pso) {
  copy->dhsurf = pso->dhsurf;
  copy->hsurf = pso->hsurf;
  copy->dhpdev = pso->dhpdev;
  copy->hdev = pso->hdev;
  copy->iUniq = pso->iUniq;
  copy->iType = pso->iType;
}

BOOL TransformCompressed(SurfaceWrapHeader* pHeader, SURFOBJ* pso) {
  const ULONG iFormat = pso->iBitmapFormat == BMF_4RLE ? BMF_4BPP : BMF_8BPP;
  const ULONG bpp = XF_FormatBits(iFormat);
  const LONG stride = (RowBytes(pso->sizlBitmap.cx, bpp) + 3) & ~3;
  HBITMAP hbm = EngCreateBitmap(pso->sizlBitmap, stride, iFormat, BMF_NOZEROINIT, nullptr);
  if (hbm == nullptr) return FALSE;
  SURFOBJ* plain = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  BOOL bResult = FALSE;
  if (plain != nullptr) {
    RECTL rcl = {0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    POINTL origin = {0, 0};
    if (EngBitBlt(plain, pso, nullptr, nullptr, nullptr, &rcl, &origin, nullptr, nullptr, nullptr, kRopSourceCopy)) {
      bResult = XF_TransformSurface(pHeader, plain);
      // The copy stands for the caller's surface, not for the expansion that is deleted below.
      if (bResult) TakeSurfaceIdentity(XF_SurfaceCopy(pHeader), pso);
    }
    EngUnlockSurface(plain);
  }
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  return bResult;
}

}  // namespace

#define XF_DEFINE_KERNELS(bpp)                                                                    \
  BOOL XF_Copy##bpp(const RotationSource* s, LONG d, BYTE* p, BOOL f) {                          \
    return Kernel<bpp, XF_MOVE_COPY>(s, d, p, f);                                                 \
  }                                                                                               \
  BOOL XF_Reverse##bpp(const RotationSource* s, LONG d, BYTE* p, BOOL f) {                       \
    return Kernel<bpp, XF_MOVE_REVERSE>(s, d, p, f);                                              \
  }                                                                                               \
  BOOL XF_Transpose##bpp(const RotationSource* s, LONG d, BYTE* p, BOOL f) {                     \
    return Kernel<bpp, XF_MOVE_TRANSPOSE>(s, d, p, f);                                            \
  }                                                                                               \
  BOOL XF_RevTranspose##bpp(const RotationSource* s, LONG d, BYTE* p, BOOL f) {                  \
    return Kernel<bpp, XF_MOVE_REV_TRANSPOSE>(s, d, p, f);                                        \
  }
XF_DEFINE_KERNELS(1)
XF_DEFINE_KERNELS(4)
XF_DEFINE_KERNELS(8)
XF_DEFINE_KERNELS(16)
XF_DEFINE_KERNELS(24)
XF_DEFINE_KERNELS(32)
#undef XF_DEFINE_KERNELS

PFN_RotationKernel XF_RotationKernel(DWORD iMovement, ULONG cBitsPerPixel) {
  if (iMovement > XF_MOVE_REV_TRANSPOSE) return nullptr;
  for (const KernelRow& row : kKernels) {
    if (row.bpp == cBitsPerPixel) return row.apfn[iMovement];
  }
  return nullptr;
}

BOOL XF_TransformSurface(SurfaceWrapHeader* pHeader, SURFOBJ* pso) {
  if (pHeader == nullptr || pso == nullptr || pHeader->head.pContext == nullptr) return FALSE;
  SURFOBJ* copy = XF_SurfaceCopy(pHeader);
  const PageTransform& xf = pHeader->head.pContext->xf;
  if (xf.ulAngle == 0 && !xf.bMirror) {
    pHeader->bBitsOwned = 0;
    *copy = *pso;
    return TRUE;
  }
  if (!XF_IsValidAngle(xf.ulAngle)) return FALSE;
  pHeader->bBitsOwned = 1;
  if (pso->iBitmapFormat == BMF_4RLE || pso->iBitmapFormat == BMF_8RLE) return TransformCompressed(pHeader, pso);
  const ULONG bpp = XF_FormatBits(pso->iBitmapFormat);
  if (bpp == 0 || pso->pvBits == nullptr || pso->sizlBitmap.cx <= 0 || pso->sizlBitmap.cy <= 0) return FALSE;

  const bool quarter = xf.ulAngle == 90 || xf.ulAngle == 270;
  const SIZEL size = quarter ? SIZEL{pso->sizlBitmap.cy, pso->sizlBitmap.cx} : pso->sizlBitmap;
  const LONG stride = (RowBytes(size.cx, bpp) + 3) & ~3;
  const SIZE_T cb = bpp < 8 ? static_cast<SIZE_T>((size.cy + 7) & ~7) * static_cast<SIZE_T>((stride + 7) & ~7)
                            : static_cast<SIZE_T>(size.cy) * static_cast<SIZE_T>(stride);
  auto* bits = static_cast<BYTE*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, cb));
  if (bits == nullptr) return FALSE;

  BOOL bFlip = xf.bMirror ? TRUE : FALSE;
  if (pso->fjBitmap & BMF_TOPDOWN) bFlip = !bFlip;
  DWORD iMove;
  switch (xf.ulAngle) {
    case 0: iMove = XF_MOVE_REVERSE; break;
    case 90: iMove = xf.bMirror ? XF_MOVE_REV_TRANSPOSE : XF_MOVE_TRANSPOSE; break;
    case 180: iMove = xf.bMirror ? XF_MOVE_COPY : XF_MOVE_REVERSE; break;
    default: iMove = xf.bMirror ? XF_MOVE_TRANSPOSE : XF_MOVE_REV_TRANSPOSE; break;
  }
  const LONG srcStride = pso->lDelta < 0 ? -pso->lDelta : pso->lDelta;
  // Every row is read: a bitmap whose memory holds only some of its rows is not turned.
  if (pso->cjBits != 0 &&
      static_cast<ULONGLONG>(pso->cjBits) < static_cast<ULONGLONG>(srcStride) * static_cast<ULONGLONG>(pso->sizlBitmap.cy)) {
    HeapFree(QIF_DriverHeap(), 0, bits);
    copy->pvBits = nullptr;
    return FALSE;
  }
  RotationSource source = {static_cast<const BYTE*>(pso->pvBits), srcStride, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  // The kernels take memory row 0 first: for a bottom-up source that is the lowest address.
  if (pso->lDelta < 0 && pso->pvScan0 != nullptr) {
    source.pjBits = static_cast<const BYTE*>(pso->pvScan0) + static_cast<SIZE_T>(pso->sizlBitmap.cy - 1) * pso->lDelta;
  }
  PFN_RotationKernel kernel = XF_RotationKernel(iMove, bpp);
  if (kernel == nullptr || !kernel(&source, stride, bits, bFlip)) {
    HeapFree(QIF_DriverHeap(), 0, bits);
    copy->pvBits = nullptr;
    return FALSE;
  }
  TakeSurfaceIdentity(copy, pso);
  copy->iBitmapFormat = pso->iBitmapFormat;
  copy->sizlBitmap = size;
  copy->cjBits = static_cast<ULONG>(cb);
  copy->pvBits = bits;
  copy->fjBitmap = static_cast<USHORT>(pso->fjBitmap & ~BMF_TOPDOWN);
  copy->pvScan0 = bits + static_cast<SIZE_T>(size.cy - 1) * stride;
  copy->lDelta = -stride;
  return TRUE;
}
