#include "core/transform/bitmap_rotation.h"

#include <cstring>

#include "core/transform/page_transform.h"
#include "contracts/services/service_objects.h"
#include "core/transform/wrapped_objects.h"
#include "plat/heap.h"
#include "core/services/service_providers.h"

namespace {

constexpr ROP4 kRopSourceCopy = 0xCCCC;

LONG RowBytes(LONG cx, ULONG bpp) { return static_cast<LONG>((static_cast<LONGLONG>(cx) * bpp + 7) / 8); }

bool Aligned4(const BYTE* p, LONG stride) { return (reinterpret_cast<ULONG_PTR>(p) & 3) == 0 && (stride & 3) == 0; }

bool Transposing(DWORD iMove) { return iMove == XF_MOVE_TRANSPOSE || iMove == XF_MOVE_REV_TRANSPOSE; }

// Whether a kernel's destination can hold its result, and the alignment the word kernels need.
bool Admits(const RotationSource* s, LONG lDstStride, BYTE* pjDst, ULONG bpp, DWORD iMove) {
  if (s == nullptr || pjDst == nullptr || s->pjBits == nullptr || s->cx <= 0 || s->cy <= 0 || lDstStride <= 0) {
    return false;
  }
  if (s->lStride < RowBytes(s->cx, bpp)) return false;
  const LONG dstWidth = Transposing(iMove) ? s->cy : s->cx;
  if (lDstStride < RowBytes(dstWidth, bpp)) return false;
  const bool wordKernel = (bpp == 8 || bpp == 24);
  if (wordKernel && !Aligned4(pjDst, lDstStride)) return false;
  return true;
}

// The movement table read two ways. A copy or a reverse makes destination row i from one source
// row; a transpose makes destination row i from one source column, and destination column j
// from one source row.
struct Movement {
  const RotationSource* s;
  DWORD iMove;
  bool bFlip;

  const BYTE* RowOfDestRow(LONG i) const {  // copy and reverse
    const LONG H = s->cy;
    const bool downward = iMove == XF_MOVE_COPY ? !bFlip : bFlip;
    return s->pjBits + static_cast<SIZE_T>(downward ? i : H - 1 - i) * s->lStride;
  }
  const BYTE* RowOfDestColumn(LONG j) const {  // transposes
    const LONG H = s->cy;
    const bool downward = iMove == XF_MOVE_TRANSPOSE ? bFlip : !bFlip;
    return s->pjBits + static_cast<SIZE_T>(downward ? j : H - 1 - j) * s->lStride;
  }
  LONG DestRowOfColumn(LONG c) const { return iMove == XF_MOVE_TRANSPOSE ? c : s->cx - 1 - c; }
};

void ZeroTail(BYTE* drow, LONG used, LONG stride) {
  if (used < stride) std::memset(drow + used, 0, static_cast<SIZE_T>(stride - used));
}

// The last byte of a row of sub-byte pixels keeps only the bits of real pixels.
void MaskLastByte(BYTE* drow, LONG cx, ULONG bpp) {
  const ULONG bits = static_cast<ULONG>(static_cast<LONGLONG>(cx) * bpp % 8);
  if (bits != 0) drow[RowBytes(cx, bpp) - 1] &= static_cast<BYTE>(0xFFu << (8 - bits));
}

DWORD LoadU32(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void StoreU32(BYTE* p, DWORD v) { std::memcpy(p, &v, sizeof v); }
DWORD SwapBytes(DWORD v) { return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24); }

// Bits reversed within each byte: three exchange steps on a whole word.
DWORD ReverseBitsInBytes(DWORD v) {
  v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
  v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
  return ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
}
DWORD SwapNibblesInBytes(DWORD v) { return ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4); }

// Copy and reverse of whole rows.
void CopyRows(const Movement& m, LONG lDstStride, BYTE* pjDst, ULONG bpp) {
  const LONG used = RowBytes(m.s->cx, bpp);
  for (LONG i = 0; i < m.s->cy; ++i) {
    BYTE* drow = pjDst + static_cast<SIZE_T>(i) * lDstStride;
    std::memcpy(drow, m.RowOfDestRow(i), static_cast<SIZE_T>(used));
    if (bpp < 8) MaskLastByte(drow, m.s->cx, bpp);
    ZeroTail(drow, used, lDstStride);
  }
}

// A row of 1- or 4-bit pixels reversed: its bytes in reverse order, each byte's pixels reversed
// a word at a time, then the whole row shifted left over the padding the source row ended with.
void ReverseSubByteRow(const BYTE* srow, BYTE* drow, LONG cx, ULONG bpp) {
  const LONG n = RowBytes(cx, bpp);
  const ULONG shift = static_cast<ULONG>((8 * static_cast<LONGLONG>(n) - static_cast<LONGLONG>(cx) * bpp) % 8);
  LONG k = 0;
  for (; k + 4 <= n; k += 4) {
    const DWORD w = SwapBytes(LoadU32(srow + n - k - 4));
    StoreU32(drow + k, bpp == 1 ? ReverseBitsInBytes(w) : SwapNibblesInBytes(w));
  }
  for (; k < n; ++k) {
    const DWORD b = srow[n - 1 - k];
    drow[k] = static_cast<BYTE>(bpp == 1 ? ReverseBitsInBytes(b) : SwapNibblesInBytes(b));
  }
  if (shift != 0) {
    for (LONG b = 0; b + 1 < n; ++b) drow[b] = static_cast<BYTE>((drow[b] << shift) | (drow[b + 1] >> (8 - shift)));
    drow[n - 1] = static_cast<BYTE>(drow[n - 1] << shift);
  }
}

template <ULONG kBytes>
void ReversePixels(const BYTE* srow, BYTE* drow, LONG cx) {
  LONG j = 0;
  if constexpr (kBytes == 1) {
    for (; j + 4 <= cx; j += 4) StoreU32(drow + j, SwapBytes(LoadU32(srow + cx - j - 4)));
  }
  for (; j < cx; ++j) std::memcpy(drow + kBytes * j, srow + kBytes * (cx - 1 - j), kBytes);
}

void ReverseRows(const Movement& m, LONG lDstStride, BYTE* pjDst, ULONG bpp) {
  const LONG cx = m.s->cx;
  const LONG used = RowBytes(cx, bpp);
  for (LONG i = 0; i < m.s->cy; ++i) {
    BYTE* drow = pjDst + static_cast<SIZE_T>(i) * lDstStride;
    const BYTE* srow = m.RowOfDestRow(i);
    switch (bpp) {
      case 1:
      case 4: ReverseSubByteRow(srow, drow, cx, bpp); break;
      case 8: ReversePixels<1>(srow, drow, cx); break;
      case 16: ReversePixels<2>(srow, drow, cx); break;
      case 24: ReversePixels<3>(srow, drow, cx); break;
      default: ReversePixels<4>(srow, drow, cx); break;
    }
    ZeroTail(drow, used, lDstStride);
  }
}

// 1-bit transposes: eight source rows (one destination byte column) at a time. Each source byte
// of the eight rows is an 8 x 8 bit block, turned in one 64-bit word so that destination byte u
// gathers bit u of the eight rows, the first row in the most significant bit.
ULONGLONG TransposeBits8x8(ULONGLONG x) {
  ULONGLONG t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  return x ^ t ^ (t << 28);
}

void Transpose1(const Movement& m, LONG lDstStride, BYTE* pjDst) {
  const LONG W = m.s->cx, H = m.s->cy;
  const LONG srcBytes = RowBytes(W, 1);
  for (LONG j0 = 0; j0 < H; j0 += 8) {
    const BYTE* rows[8];
    const LONG inGroup = H - j0 < 8 ? H - j0 : 8;
    for (LONG t = 0; t < inGroup; ++t) rows[t] = m.RowOfDestColumn(j0 + t);
    const LONG k = j0 / 8;
    for (LONG b = 0; b < srcBytes; ++b) {
      ULONGLONG block = 0;  // row t in byte 7 - t: the first row ends in the most significant bit
      for (LONG t = 0; t < inGroup; ++t) block |= static_cast<ULONGLONG>(rows[t][b]) << (8 * (7 - t));
      block = TransposeBits8x8(block);
      const LONG columns = W - 8 * b < 8 ? W - 8 * b : 8;
      for (LONG u = 0; u < columns; ++u) {
        const LONG i = m.DestRowOfColumn(8 * b + u);
        pjDst[static_cast<SIZE_T>(i) * lDstStride + k] = static_cast<BYTE>(block >> (8 * (7 - u)));
      }
    }
  }
}

// 4-bit transposes: two source rows make each destination byte, the first in the high nibble.
void Transpose4(const Movement& m, LONG lDstStride, BYTE* pjDst) {
  const LONG W = m.s->cx, H = m.s->cy;
  for (LONG j0 = 0; j0 < H; j0 += 2) {
    const BYTE* first = m.RowOfDestColumn(j0);
    const BYTE* second = j0 + 1 < H ? m.RowOfDestColumn(j0 + 1) : nullptr;
    const LONG k = j0 / 2;
    for (LONG c = 0; c < W; ++c) {
      const ULONG shift = (c & 1) ? 0 : 4;
      const ULONG hi = (first[c >> 1] >> shift) & 0xFu;
      const ULONG lo = second != nullptr ? (second[c >> 1] >> shift) & 0xFu : 0;
      pjDst[static_cast<SIZE_T>(m.DestRowOfColumn(c)) * lDstStride + k] = static_cast<BYTE>(hi << 4 | lo);
    }
  }
}

// Transposes of whole-byte pixels. At 8 and 24 bits four source rows fill whole destination
// words (one word of four pixels, or three words of four pixels), the rows left over go singly.
template <ULONG kBytes>
void TransposeBytes(const Movement& m, LONG lDstStride, BYTE* pjDst) {
  const LONG W = m.s->cx, H = m.s->cy;
  LONG j0 = 0;
  if constexpr (kBytes == 1 || kBytes == 3) {
    for (; j0 + 4 <= H; j0 += 4) {
      const BYTE* r[4] = {m.RowOfDestColumn(j0), m.RowOfDestColumn(j0 + 1), m.RowOfDestColumn(j0 + 2),
                          m.RowOfDestColumn(j0 + 3)};
      for (LONG c = 0; c < W; ++c) {
        BYTE* d = pjDst + static_cast<SIZE_T>(m.DestRowOfColumn(c)) * lDstStride + kBytes * j0;
        const SIZE_T at = static_cast<SIZE_T>(kBytes) * c;
        if constexpr (kBytes == 1) {
          StoreU32(d, static_cast<DWORD>(r[0][at]) | static_cast<DWORD>(r[1][at]) << 8 |
                          static_cast<DWORD>(r[2][at]) << 16 | static_cast<DWORD>(r[3][at]) << 24);
        } else {
          BYTE words[12];
          for (int t = 0; t < 4; ++t) std::memcpy(words + 3 * t, r[t] + at, 3);
          std::memcpy(d, words, sizeof words);
        }
      }
    }
  }
  for (; j0 < H; ++j0) {
    const BYTE* row = m.RowOfDestColumn(j0);
    for (LONG c = 0; c < W; ++c) {
      std::memcpy(pjDst + static_cast<SIZE_T>(m.DestRowOfColumn(c)) * lDstStride + kBytes * j0,
                  row + static_cast<SIZE_T>(kBytes) * c, kBytes);
    }
  }
}

void TransposeRows(const Movement& m, LONG lDstStride, BYTE* pjDst, ULONG bpp) {
  switch (bpp) {
    case 1: Transpose1(m, lDstStride, pjDst); break;
    case 4: Transpose4(m, lDstStride, pjDst); break;
    case 8: TransposeBytes<1>(m, lDstStride, pjDst); break;
    case 16: TransposeBytes<2>(m, lDstStride, pjDst); break;
    case 24: TransposeBytes<3>(m, lDstStride, pjDst); break;
    default: TransposeBytes<4>(m, lDstStride, pjDst); break;
  }
  const LONG used = RowBytes(m.s->cy, bpp);
  for (LONG i = 0; i < m.s->cx; ++i) ZeroTail(pjDst + static_cast<SIZE_T>(i) * lDstStride, used, lDstStride);
}

// One movement at one depth: D[i][j] from the movement table.
BOOL Move(const RotationSource* s, LONG lDstStride, BYTE* pjDst, BOOL bFlip, ULONG bpp, DWORD iMove) {
  if (!Admits(s, lDstStride, pjDst, bpp, iMove)) return FALSE;
  const Movement m{s, iMove, bFlip != FALSE};
  switch (iMove) {
    case XF_MOVE_COPY: CopyRows(m, lDstStride, pjDst, bpp); break;
    case XF_MOVE_REVERSE: ReverseRows(m, lDstStride, pjDst, bpp); break;
    default: TransposeRows(m, lDstStride, pjDst, bpp); break;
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

#define XF_DEFINE_KERNELS(bpp)                                                  \
  BOOL XF_Copy##bpp(const RotationSource* s, LONG d, BYTE* p, BOOL f) {         \
    return Kernel<bpp, XF_MOVE_COPY>(s, d, p, f);                               \
  }                                                                             \
  BOOL XF_Reverse##bpp(const RotationSource* s, LONG d, BYTE* p, BOOL f) {      \
    return Kernel<bpp, XF_MOVE_REVERSE>(s, d, p, f);                            \
  }                                                                             \
  BOOL XF_Transpose##bpp(const RotationSource* s, LONG d, BYTE* p, BOOL f) {    \
    return Kernel<bpp, XF_MOVE_TRANSPOSE>(s, d, p, f);                          \
  }                                                                             \
  BOOL XF_RevTranspose##bpp(const RotationSource* s, LONG d, BYTE* p, BOOL f) { \
    return Kernel<bpp, XF_MOVE_REV_TRANSPOSE>(s, d, p, f);                      \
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
  if (pso->cjBits != 0 && static_cast<ULONGLONG>(pso->cjBits) <
                              static_cast<ULONGLONG>(srcStride) * static_cast<ULONGLONG>(pso->sizlBitmap.cy)) {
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
