/*
 * Paints gradient rectangles and triangles by computing a few colour samples into a small 24-bit
 * bitmap and having the caller's stretch function spread them over the destination. GRAD_Begin
 * must come first: it allocates the sample buffer and keeps the stretch function, and GRAD_Fill
 * refuses to run without them. GRAD_Fill then turns each usable rectangle of the mesh into one
 * stretch and each triangle into one stretch per scan line. Colours come from a plane laid through
 * three vertices in 16.16 fixed point. The elements share the one buffer, which is overwritten
 * each time and grows when an element needs more.
 */
#include "core/geometry/gradient_fill_interface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "contracts/services/gdi_services_interface.h"
#include "contracts/device/driver_services.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "plat/heap.h"
#include "core/services/service_functions.h"
#include "core/services/service_providers.h"

namespace {

constexpr ULONG kColourOnColour = 3;
constexpr SIZE_T kMinimumBuffer = 64;
// Vertices outside the signed 16-bit range are skipped, which keeps coordinate differences within
// 65535 and the fixed-point products well inside 64 bits.
constexpr LONG kCoordinateMin = -32768;
constexpr LONG kCoordinateMax = 32767;
constexpr LONGLONG kOne = 65536;  // 1.0 in 16.16
// Vertical fills write a row every 8 bytes but hand over a stride of 32, so bitmap row i is
// written row 4 * i: one sample for every four lines.
constexpr SIZE_T kVerticalRowBytes = 8;
constexpr LONG kVerticalStride = 32;

struct Vertex {
  LONG x, y;
  LONG c[3];  // blue, green, red, 0..255
};

// The plane of colours through three vertices: per channel, the 16.16 change per pixel in x and y.
struct Plane {
  // The reference point: Sample takes its distances from this vertex and adds the change to its
  // colour.
  Vertex v0;
  LONGLONG dcdx[3];
  LONGLONG dcdy[3];
};

Plane PlaneOf(const Vertex& a, const Vertex& b, const Vertex& c) {
  Plane p{a, {}, {}};
  LONGLONG x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y, x2 = c.x, y2 = c.y;
  // Three equal points define no direction, so the gradients stay zero and every sample has the
  // colour of a.
  const bool same = x0 == x1 && x1 == x2 && y0 == y1 && y1 == y2;
  if (same) return p;
  // A fill one pixel high puts all three points on one line. Moving the third point by one makes
  // the determinant nonzero and keeps the gradient along that line; the branch below does the same
  // for a width of one.
  if (y0 == y1 && y1 == y2) {
    ++y2;
  } else if (x0 == x1 && x1 == x2) {
    ++x2;
  }
  const LONGLONG det = (x2 - x0) * (y1 - y0) - (x1 - x0) * (y2 - y0);
  // Points on a slanting line still give zero here and are treated as one flat colour, which also
  // avoids the division.
  if (det == 0) return p;
  for (int k = 0; k < 3; ++k) {
    const LONGLONG d1 = b.c[k] - a.c[k], d2 = c.c[k] - a.c[k];
    // Solves the two colour differences for the change in x and in y. With points (0,0), (10,0),
    // (0,10) and a difference of 100 at the second, det is -100 and gx is -1000 / -100 = 10 per
    // pixel.
    const FLOAT gx =
        static_cast<FLOAT>(static_cast<double>((y1 - y0) * d2 - (y2 - y0) * d1) / static_cast<double>(det));
    const FLOAT gy =
        static_cast<FLOAT>(static_cast<double>((x2 - x0) * d1 - (x1 - x0) * d2) / static_cast<double>(det));
    p.dcdx[k] = static_cast<LONGLONG>(gx * 65536.0f);
    p.dcdy[k] = static_cast<LONGLONG>(gy * 65536.0f);
  }
  return p;
}

void Sample(const Plane& p, LONGLONG dx, LONGLONG dy, BYTE* out) {
  for (int k = 0; k < 3; ++k) {
    // Adding 32768, half of 1.0, before the shift rounds the change to the nearest whole colour
    // level.
    const LONGLONG v = p.v0.c[k] + ((dx * p.dcdx[k] + dy * p.dcdy[k] + 32768) >> 16);
    out[k] = static_cast<BYTE>(v & 0xFF);
  }
}

void Store(const Vertex& v, BYTE* out) {
  for (int k = 0; k < 3; ++k) out[k] = static_cast<BYTE>(v.c[k]);
}

// Samples of a run of n pixels at step s: (count, spacing); the bitmap holds count + 1.
void SampleCount(LONG n, LONG s, LONG* pCount, LONG* pSpacing) {
  // For 100 pixels at step 8 the quotient 12.5 rounds to 13 samples. Runs no longer than the step
  // use a spacing of 4 instead; a run of one pixel gives count 0, leaving just the closing sample.
  if (n > s) {
    *pCount = static_cast<LONG>(((static_cast<LONGLONG>(n) * kOne / s) + 32768) >> 16);
    *pSpacing = s;
  } else {
    *pCount = (n + 2) >> 2;
    *pSpacing = 4;
  }
}

// A multiple of 32 that is always larger than the pixel data: 14 samples take 42 bytes and get a
// stride of 64.
LONG RowStride(LONG samples) { return ((3 * samples) & ~31) + 32; }

// Keeps the high byte of each 16-bit channel, so 0xFF00 becomes 255, in the blue, green, red order
// of a 24-bit bitmap.
Vertex VertexOf(const TRIVERTEX& t) { return {t.x, t.y, {t.Blue >> 8, t.Green >> 8, t.Red >> 8}}; }

bool InRange(const TRIVERTEX& t) {
  return t.x >= kCoordinateMin && t.x <= kCoordinateMax && t.y >= kCoordinateMin && t.y <= kCoordinateMax;
}

struct Fill {
  GradientFillObject* self;
  SURFOBJ* pso;
  CLIPOBJ* pco;
  XLATEOBJ* pxlo;
};

// A null result makes Stretch call the engine's functions directly.
GdiServicesInterface* Services(GradientFillObject* self) {
  return self->pdev != nullptr ? self->pdev->pGdiServices : nullptr;
}

// Makes sure the sample buffer holds cb bytes; a fill larger than the bound given at begin
// grows it rather than writing past it.
bool Reserve(GradientFillObject* self, SIZE_T cb) {
  GradientSampleBuffer* record = self->pBuffer;
  if (record == nullptr) return false;
  if (record->cbBuffer >= cb) return true;
  // The header and the samples share one allocation. Old samples are not copied, so callers
  // reserve before writing and read pjBuffer again afterwards.
  auto* grown = static_cast<GradientSampleBuffer*>(
      HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(GradientSampleBuffer) + cb));
  if (grown == nullptr) return false;
  *grown = *record;
  // The header copy carried over the old address and size, so both must be set again; the stretch
  // function and pxlo are kept.
  grown->pjBuffer = reinterpret_cast<BYTE*>(grown + 1);
  grown->cbBuffer = cb;
  // Freed only once the replacement exists, so a failed growth leaves the old buffer usable.
  HeapFree(QIF_DriverHeap(), 0, record);
  self->pBuffer = grown;
  return true;
}

// Hands the samples to the caller's stretch as a top-down 24-bit bitmap.
void Stretch(const Fill& f, LONG cx, LONG cy, LONG stride, RECTL rclDst, RECTL rclSrc) {
  GradientFillObject* self = f.self;
  GdiServicesInterface* gdi = Services(self);
  const SIZEL size = {cx, cy};
  // The bitmap uses the sample buffer as its pixels, so it is deleted before this function returns
  // and the next element overwrites them.
  PVOID bits = self->pBuffer->pjBuffer;
  HBITMAP hbm = gdi != nullptr ? gdi->entries.pfnEngCreateBitmap(gdi, size, stride, BMF_24BPP, BMF_TOPDOWN, bits)
                               : EngCreateBitmap(size, stride, BMF_24BPP, BMF_TOPDOWN, bits);
  if (hbm == nullptr) return;
  SURFOBJ* src = gdi != nullptr ? gdi->entries.pfnEngLockSurface(gdi, reinterpret_cast<HSURF>(hbm))
                                : EngLockSurface(reinterpret_cast<HSURF>(hbm));
  // If the surface cannot be locked, nothing is drawn, but the bitmap is still deleted below.
  if (src != nullptr) {
    self->pBuffer->pfnStretch(self->pdev, f.pso, src, nullptr, f.pco, f.pxlo, nullptr, nullptr, &rclDst, &rclSrc,
                              nullptr, kColourOnColour);
    if (gdi != nullptr)
      gdi->entries.pfnEngUnlockSurface(gdi, src);
    else
      EngUnlockSurface(src);
  }
  if (gdi != nullptr)
    gdi->entries.pfnEngDeleteSurface(gdi, reinterpret_cast<HSURF>(hbm));
  else
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

// Turns the exclusive far edge into the last pixel inside: x values 0, 100, 0 become 0, 99, 0, and
// the width is then 99 + 1 = 100. Three equal values stay as they are and give a size of one.
void AdjustCorner(LONG* a, LONG* b, LONG* c) {
  const LONG top = std::max(*a, std::max(*b, *c));
  const int n = (*a == top) + (*b == top) + (*c == top);
  if (n == 3) return;
  if (*a == top) --*a;
  if (*b == top) --*b;
  if (*c == top) --*c;
}

LONG ChannelSpan(const Vertex& a, const Vertex& b) {
  LONG span = 0;
  // The added one keeps the result at 1 or more, so it can serve as a divisor. A channel running
  // from 0 to 255 gives 256.
  for (int k = 0; k < 3; ++k) span = std::max(span, std::abs(a.c[k] - b.c[k]) + 1);
  return span;
}

void FillRectangle(const Fill& f, ULONG ulMode, Vertex v0, Vertex v1) {
  // The third corner shares its x with v0 and its y with v1. Giving it v0's colour in horizontal
  // mode and v1's in vertical mode makes the plane change along one axis only.
  Vertex v2 = ulMode == GRADIENT_FILL_RECT_H ? v0 : v1;
  v2.x = v0.x;
  v2.y = v1.y;
  AdjustCorner(&v0.x, &v1.x, &v2.x);
  AdjustCorner(&v0.y, &v1.y, &v2.y);
  const LONG width = std::abs(v0.x - v1.x) + 1, height = std::abs(v0.y - v1.y) + 1;
  const LONG minX = std::min(v0.x, v1.x), minY = std::min(v0.y, v1.y);
  const RECTL rclDst = {minX, minY, minX + width, minY + height};
  const Plane plane = PlaneOf(v0, v1, v2);

  if (ulMode == GRADIENT_FILL_RECT_H) {
    LONG count, spacing;
    const bool flat = v0.c[0] == v1.c[0] && v0.c[1] == v1.c[1] && v0.c[2] == v1.c[2];
    if (flat) {
      count = 1, spacing = 1;
    } else {
      // Pixels per colour level: a width of 4096 over 256 levels gives 16 and a sample every 8
      // pixels. Slower changes need fewer samples.
      const LONG q = width / ChannelSpan(v0, v1);
      SampleCount(width, q >= 16 ? 8 : q >= 8 ? 6 : 4, &count, &spacing);
    }
    const LONG samples = count + 1;
    const LONG stride = RowStride(samples);
    // On failure this rectangle is left out; the buffer must not be written before its size is
    // certain.
    if (!Reserve(f.self, static_cast<SIZE_T>(stride) * 2)) return;
    BYTE* row = f.self->pBuffer->pjBuffer;
    for (LONG i = 0; i < count; ++i)
      Sample(plane, static_cast<LONGLONG>(minX - v0.x) + static_cast<LONGLONG>(i) * spacing, 0, row + 3 * i);
    Store(v1, row + 3 * count);
    // The bitmap is handed over as two rows, so the second must hold the same colours.
    std::memcpy(row + stride, row, static_cast<SIZE_T>(stride));
    // A single sample still has to cover its pixel: its source is that sample, not nothing.
    const RECTL rclSrc = {0, 0, samples > 1 ? samples - 1 : 1, 1};
    Stretch(f, samples, 2, stride, rclDst, rclSrc);
    return;
  }

  const LONG rows = ((height + 2) >> 2) + 1;
  // For a height of 100, rows is 26 and bufferRows is 101. The buffer needs the larger of 101 * 8
  // = 808 and 26 * 32 = 832 bytes, because the last bitmap row takes its full stride.
  const LONG bufferRows = std::max(height + 1, 4 * (rows - 1) + 1);
  const SIZE_T cb =
      std::max(static_cast<SIZE_T>(bufferRows) * kVerticalRowBytes, static_cast<SIZE_T>(rows) * kVerticalStride);
  if (!Reserve(f.self, cb)) return;
  BYTE* buffer = f.self->pBuffer->pjBuffer;
  std::memset(buffer, 0, cb);
  for (LONG i = 0; i < bufferRows; ++i) {
    BYTE* row = buffer + static_cast<SIZE_T>(i) * kVerticalRowBytes;
    if (i < height)
      Sample(plane, 0, static_cast<LONGLONG>(minY - v0.y) + i, row);
    else
      Store(v1, row);
    // The bitmap is two pixels wide, so the colour is repeated beside itself; the pair takes 6 of
    // the row's 8 bytes.
    std::memcpy(row + 3, row, 3);
  }
  // The source stops before the closing row, but keeps at least one row so that it is never empty.
  const RECTL rclSrc = {0, 0, 1, rows > 1 ? rows - 1 : 1};
  Stretch(f, 2, rows, kVerticalStride, rclDst, rclSrc);
}

// Change of x per line in 16.16, negative when b lies to the left. From (0,0) to (10,4) it is
// 163840, or 2.5; a horizontal edge gives 0 instead of dividing by zero.
LONGLONG Slope(const Vertex& a, const Vertex& b) {
  if (a.y == b.y) return 0;
  const LONGLONG s =
      (std::llabs(static_cast<LONGLONG>(b.x) - a.x) * kOne) / std::llabs(static_cast<LONGLONG>(b.y) - a.y);
  return b.x < a.x ? -s : s;
}

// Paints n pixels of line y from L. The samples are spaced from the left, and a closing one is
// taken at the right end, so even a single pixel has a source.
void DrawSpan(const Fill& f, const Plane& plane, LONG step, LONG y, LONG L, LONG n) {
  LONG count, spacing;
  SampleCount(n, step, &count, &spacing);
  const LONG samples = count + 1;
  const LONG stride = RowStride(samples);
  if (!Reserve(f.self, static_cast<SIZE_T>(stride))) return;
  BYTE* row = f.self->pBuffer->pjBuffer;
  const LONGLONG dx0 = static_cast<LONGLONG>(L) - plane.v0.x, dy = static_cast<LONGLONG>(y) - plane.v0.y;
  for (LONG i = 0; i < count; ++i) Sample(plane, dx0 + static_cast<LONGLONG>(i) * spacing + 1, dy, row + 3 * i);
  Sample(plane, dx0 + n - 1, dy + 1, row + 3 * count);
  Stretch(f, samples, 1, stride, {L, y, L + n, y + 1}, {0, 0, samples, 1});
}

LONG FloorWhole(LONGLONG v) { return static_cast<LONG>(v >> 16); }

void FillTriangle(const Fill& f, const Vertex& v0, const Vertex& v1, const Vertex& v2) {
  const Vertex v[3] = {v0, v1, v2};
  const LONG minX = std::min(v0.x, std::min(v1.x, v2.x)), maxX = std::max(v0.x, std::max(v1.x, v2.x));
  const LONG width = maxX - minX + 1;
  const LONG span = std::max(ChannelSpan(v0, v1), ChannelSpan(v0, v2));
  const LONG q = width / span;
  // The longer the run of pixels per colour level, the wider the spacing: a width of 1024 over 256
  // levels gives 4 and a step of 8.
  const LONG step = q >= 16 ? 32 : q >= 8 ? 16 : q >= 4 ? 8 : 4;
  const Plane plane = PlaneOf(v0, v1, v2);

  // Vertex order: T on top, A and B the left and the right way down.
  int t = 0;
  for (int i = 1; i < 3; ++i)
    if (v[i].y < v[t].y) t = i;
  int p = (t + 1) % 3, qi = (t + 2) % 3;
  if (p > qi) std::swap(p, qi);  // mesh order
  Vertex T = v[t], A, B;
  const int onTop = (v[0].y == T.y) + (v[1].y == T.y) + (v[2].y == T.y);
  // With all three vertices on one line the triangle has no area to fill.
  if (onTop == 3) return;
  if (onTop == 1) {
    const Vertex& P = v[p];
    const Vertex& Q = v[qi];
    // With T left of both others, both edges run right and the smaller slope is the left side. In
    // the next case both run left, and the more negative slope is the left side.
    if (T.x < P.x && T.x < Q.x) {
      const bool pFirst = Slope(T, P) < Slope(T, Q);
      A = pFirst ? P : Q, B = pFirst ? Q : P;
    } else if (T.x > P.x && T.x > Q.x) {
      const bool pFirst = Slope(T, P) <= Slope(T, Q);
      A = pFirst ? P : Q, B = pFirst ? Q : P;
    } else {
      const bool pLeft = P.x <= Q.x;
      A = pLeft ? P : Q, B = pLeft ? Q : P;
    }
  } else {
    int first = -1, second = -1, third = -1;
    for (int i = 0; i < 3; ++i) {
      if (v[i].y == T.y)
        (first < 0 ? first : second) = i;
      else
        third = i;
    }
    // With two vertices on top, T becomes the right one and A the left, so the left side runs from
    // A to B and the right side from T to B.
    const bool secondRight = v[second].x >= v[first].x;
    T = secondRight ? v[second] : v[first];
    A = secondRight ? v[first] : v[second];
    B = v[third];
  }

  LONG firstLines, secondLines = 0;
  if (T.y == A.y || A.y == B.y) {
    firstLines = B.y - T.y;
  } else if (T.y == B.y) {
    firstLines = A.y - T.y;
  } else {
    // Lines down to the first bend, then from there to the bottom: T at 0, A at 10 and B at 30
    // give 10 and 20.
    firstLines = std::min(A.y, B.y) - T.y;
    secondLines = std::abs(A.y - B.y);
  }
  if (firstLines <= 0) return;

  // Both edges start one slope step down, so line y is drawn with the edge positions of y + 1.
  LONGLONG left, leftSlope, right = static_cast<LONGLONG>(T.x) * kOne + Slope(T, B), rightSlope = Slope(T, B);
  if (T.y == A.y) {
    leftSlope = Slope(A, B);
    left = static_cast<LONGLONG>(A.x) * kOne + leftSlope;
  } else {
    leftSlope = Slope(T, A);
    left = static_cast<LONGLONG>(T.x) * kOne + leftSlope;
  }

  bool secondBegun = false;
  LONG remaining = firstLines;
  for (LONG y = T.y; remaining > 0; ++y) {
    // The right edge is exclusive, so one whole pixel is taken off before rounding down. Where the
    // edges meet, R falls below L and the line is skipped.
    const LONG L = FloorWhole(left), R = FloorWhole(right - kOne);
    if (R >= L) DrawSpan(f, plane, step, y, L, R - L + 1);
    --remaining;
    // The change to the second part comes one line early, since edge positions run one line ahead.
    // With 10 and 20 lines, nine are drawn before the edges restart at the bend. secondBegun keeps
    // this from happening twice.
    if (remaining > 1 || secondLines == 0 || secondBegun) {
      left += leftSlope;
      right += rightSlope;
      continue;
    }
    secondBegun = true;
    if (A.y < B.y) {
      leftSlope = Slope(A, B);
      left = static_cast<LONGLONG>(A.x) * kOne;
      // This pass skips the usual increments, so the edge that does not bend is computed afresh
      // from T at the height of the bend.
      right = static_cast<LONGLONG>(T.x) * kOne + static_cast<LONGLONG>(firstLines) * Slope(T, B);
    } else {
      rightSlope = Slope(B, A);
      right = static_cast<LONGLONG>(B.x) * kOne;
      left = static_cast<LONGLONG>(T.x) * kOne + static_cast<LONGLONG>(firstLines) * Slope(T, A);
    }
    remaining = secondLines;
  }
}

const GradientFillEntries kGradientTemplate = {GRAD_Release, GRAD_Begin, GRAD_Fill};

}  // namespace

// Frees the buffer before the object that points to it; an object that never began has no buffer.
void GRAD_Release(GradientFillObject* self) {
  if (self == nullptr) return;
  if (self->pBuffer != nullptr) HeapFree(QIF_DriverHeap(), 0, self->pBuffer);
  HeapFree(QIF_DriverHeap(), 0, self);
}

BOOL GRAD_Begin(GradientFillObject* self, RECTL* prclBound, ULONG ulMode, PFN_GradientStretch pfnStretch) {
  if (self == nullptr || prclBound == nullptr || pfnStretch == nullptr) return FALSE;
  const LONGLONG cx = static_cast<LONGLONG>(prclBound->right) - prclBound->left;
  const LONGLONG cy = static_cast<LONGLONG>(prclBound->bottom) - prclBound->top;
  // An empty width is refused in every mode. Reversed bounds are accepted, because the sizes below
  // use absolute values.
  if (cx == 0) return FALSE;
  SIZE_T cb;
  if (ulMode == GRADIENT_FILL_RECT_V) {
    cb = static_cast<SIZE_T>(std::max<LONGLONG>(8 * std::llabs(cy) + 32, kMinimumBuffer));
  } else if (ulMode == GRADIENT_FILL_RECT_H || ulMode == GRADIENT_FILL_TRIANGLE) {
    // A width of 100 gives 6 * 101 = 606 bytes. This is a first estimate; Reserve enlarges it when
    // an element needs more.
    cb = static_cast<SIZE_T>(std::max<LONGLONG>(6 * (std::llabs(cx) + 1), kMinimumBuffer));
  } else {
    return FALSE;
  }
  auto* record = static_cast<GradientSampleBuffer*>(
      HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(GradientSampleBuffer) + cb));
  if (record == nullptr) {
    if (self->pdev != nullptr) SVC_SetStateFlags(self->pdev, PDEV_STATE_ALLOC_FAILED);
    return FALSE;
  }
  record->pjBuffer = reinterpret_cast<BYTE*>(record + 1);
  record->pfnStretch = pfnStretch;
  record->cbBuffer = cb;
  // The old buffer goes only after the new one is ready, so a failed call leaves the earlier one
  // in force.
  if (self->pBuffer != nullptr) HeapFree(QIF_DriverHeap(), 0, self->pBuffer);
  self->pBuffer = record;
  return TRUE;
}

// TRUE means the arguments were accepted; elements that were skipped or could not be stretched do
// not change it.
BOOL GRAD_Fill(GradientFillObject* self, SURFOBJ* pso, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
               PVOID pMesh, ULONG nMesh, RECTL*, POINTL*, ULONG ulMode) {
  if (self == nullptr || self->pBuffer == nullptr || pVertex == nullptr || pMesh == nullptr || nVertex == 0 ||
      nMesh == 0) {
    return FALSE;
  }
  const bool triangles = ulMode == GRADIENT_FILL_TRIANGLE;
  if (!triangles && ulMode != GRADIENT_FILL_RECT_H && ulMode != GRADIENT_FILL_RECT_V) return FALSE;
  if (nVertex < (triangles ? 3u : 2u)) return FALSE;
  self->pBuffer->pxlo = pxlo;
  const Fill f = {self, pso, pco, pxlo};
  for (ULONG m = 0; m < nMesh; ++m) {
    ULONG index[3];
    ULONG cIndex;
    if (triangles) {
      const auto& t = static_cast<const GRADIENT_TRIANGLE*>(pMesh)[m];
      index[0] = t.Vertex1, index[1] = t.Vertex2, index[2] = t.Vertex3, cIndex = 3;
    } else {
      const auto& r = static_cast<const GRADIENT_RECT*>(pMesh)[m];
      index[0] = r.UpperLeft, index[1] = r.LowerRight, cIndex = 2;
    }
    bool usable = true;
    // The index is tested before the vertex is read, and once one test fails no further vertex is
    // touched.
    for (ULONG k = 0; k < cIndex; ++k) usable = usable && index[k] < nVertex && InRange(pVertex[index[k]]);
    if (!usable) continue;
    if (triangles) {
      FillTriangle(f, VertexOf(pVertex[index[0]]), VertexOf(pVertex[index[1]]), VertexOf(pVertex[index[2]]));
    } else {
      FillRectangle(f, ulMode, VertexOf(pVertex[index[0]]), VertexOf(pVertex[index[1]]));
    }
  }
  return TRUE;
}

BOOL QIF_CreateGradient(PDEV* pdev, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  // The zeroed memory leaves pBuffer null, the state GRAD_Fill and GRAD_Release test for before
  // GRAD_Begin has run.
  auto* object =
      static_cast<GradientFillObject*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(GradientFillObject)));
  if (object == nullptr) return FALSE;
  object->entries = kGradientTemplate;
  object->pdev = pdev;
  *ppObject = object;
  return TRUE;
}
