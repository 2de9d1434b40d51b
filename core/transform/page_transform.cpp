/*
 * Maps coordinates, sizes and lengths from the page GDI draws on to the device page. XF_Setup
 * reads the capability block and fills three matrices in the device's PageTransform: page, bitmap
 * and scaled bitmap. XF_Map and XF_MapArray then pick one as pCurrent and hand the values to the
 * mapper for their kind. Points and rectangles go through exact integer arithmetic at 100 %, and
 * through the matrix in floating point at another scale. The chosen matrix stays current after the
 * call, so a mapper called directly uses whatever was selected last.
 */
#include "core/transform/page_transform.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "contracts/config/devmode_items.h"
#include "contracts/config/driver_config_interface.h"
#include "core/services/devmode_value.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/device/pdl_interface.h"
#include "plat/heap.h"
#include "plat/spooler.h"

namespace {

constexpr DWORD kUserDefinedPaper = 256;
constexpr DWORD kDevmodeCurrent = 3;
constexpr SHORT kPortrait = 1;
constexpr SHORT kLandscape = 2;

// The 2x2 part and the origin of each turn, without and with the mirror.
struct Rotation {
  DWORD ulAngle;
  DWORD bMirror;
  SHORT xx, xy, yx, yy;
  BYTE bOriginW, bOriginH;  // the translation takes the width / the height of the destination
};

// Each matrix row has exactly one nonzero entry, which ExactRect relies on. A mirrored turn is the
// plain turn applied to (-x, y), so its first column is negated. An origin flag is set exactly
// where that output axis runs backwards, to bring the result back into the positive range. For 90
// degrees on a destination 400 high, (10, 20) becomes (20, 400 - 10) = (20, 390).
constexpr Rotation kRotations[] = {
    {0, 0, 1, 0, 0, 1, 0, 0},  {90, 0, 0, 1, -1, 0, 0, 1}, {180, 0, -1, 0, 0, -1, 1, 1}, {270, 0, 0, -1, 1, 0, 1, 0},
    {0, 1, -1, 0, 0, 1, 1, 0}, {90, 1, 0, 1, 1, 0, 0, 0},  {180, 1, 1, 0, 0, -1, 0, 1},  {270, 1, 0, -1, -1, 0, 1, 1},
};

// Treats every nonzero bMirror as 1. Returns null for an angle other than the four in the table,
// which the callers use as their validity check.
const Rotation* FindRotation(DWORD ulAngle, DWORD bMirror) {
  for (const Rotation& r : kRotations) {
    if (r.ulAngle == ulAngle && r.bMirror == (bMirror ? 1u : 0u)) return &r;
  }
  return nullptr;
}

// The arithmetic shift rounds down and the low four bits are then added as sixteenths, so negative
// values come out right: -8 gives -1 + 0.5 = -0.5.
FLOAT FixToFloat(FIX fx) { return static_cast<FLOAT>(fx >> 4) + static_cast<FLOAT>(fx & 15) * 0.0625f; }

FLOAT ScaleFactor(const PageTransform* pxf) { return pxf->eScale / 100.0f; }

LONG CeilToLong(double v) { return static_cast<LONG>(std::ceil(v)); }

// Falls back to the page matrix until a mapping call has selected one.
TransformMatrix* Current(PageTransform* pxf) { return pxf->pCurrent != nullptr ? pxf->pCurrent : &pxf->mxPage; }

bool Copies(const PageTransform* pxf) { return pxf == nullptr || !pxf->bActive; }

// Nothing to write, or nothing to read (the output is then cleared): the mapping is done.
template <typename T>
bool NothingToMap(T* pOut, const T* pIn) {
  if (pOut == nullptr) return true;
  if (pIn == nullptr) {
    *pOut = T{};
    return true;
  }
  return false;
}

// No transform in force: the value passes through unchanged.
template <typename T>
bool PassesThrough(const PageTransform* pxf, T* pOut, const T* pIn) {
  if (!Copies(pxf)) return false;
  *pOut = *pIn;
  return true;
}

// Exact integer mapping of a point at 100 %: the rotation table's point column plus t.
void ExactPoint(const PageTransform* pxf, LONG x, LONG y, LONG tx, LONG ty, LONG* px, LONG* py) {
  const Rotation* r = FindRotation(pxf->ulAngle, pxf->bMirror);
  if (r == nullptr) r = &kRotations[0];
  *px = tx + r->xx * x + r->xy * y;
  *py = ty + r->yx * x + r->yy * y;
}

// Exact edges of a rectangle: each output edge is the input edge that lands there.
void ExactRect(const PageTransform* pxf, LONG l, LONG t, LONG rt, LONG b, LONG tx, LONG ty, LONG out[4]) {
  const Rotation* r = FindRotation(pxf->ulAngle, pxf->bMirror);
  if (r == nullptr) r = &kRotations[0];
  auto edges = [&](SHORT cx, SHORT cy, LONG base, LONG* lo, LONG* hi) {
    if (cx == 1) {
      *lo = base + l, *hi = base + rt;
    } else if (cx == -1) {
      *lo = base - rt, *hi = base - l;
    } else if (cy == 1) {
      *lo = base + t, *hi = base + b;
    } else {
      *lo = base - b, *hi = base - t;
    }
  };
  edges(r->xx, r->xy, tx, &out[0], &out[2]);
  edges(r->yx, r->yy, ty, &out[1], &out[3]);
}

void GeneralPoint(const TransformMatrix& m, FLOAT x, FLOAT y, FLOAT* px, FLOAT* py) {
  *px = m.xx * x + m.xy * y + m.dx;
  *py = m.yx * x + m.yy * y + m.dy;
}

// Computes one output coordinate in double precision and rounds it up, towards positive infinity:
// 10.2 gives 11 and -10.2 gives -10. bX picks the matrix row.
LONG GeneralLong(const TransformMatrix& m, LONG x, LONG y, bool bX) {
  double v = bX ? static_cast<double>(m.xx) * x + static_cast<double>(m.xy) * y + m.dx
                : static_cast<double>(m.yx) * x + static_cast<double>(m.yy) * y + m.dy;
  return CeilToLong(v);
}

template <typename T>
void Swap(T& a, T& b) {
  T t = a;
  a = b;
  b = t;
}

// Gives the array stride for XF_MapArray, where 0 marks an unknown kind. A new kind has to be
// added here, in MapOne and in the upper bound that XF_Map checks.
SIZE_T KindSize(DWORD iKind) {
  switch (iKind) {
    case XF_KIND_LONG: return sizeof(LONG);
    case XF_KIND_FIX: return sizeof(FIX);
    case XF_KIND_FLOAT: return sizeof(FLOAT);
    case XF_KIND_POINTL: return sizeof(POINTL);
    case XF_KIND_POINTFIX: return sizeof(POINTFIX);
    case XF_KIND_SIZEL: return sizeof(SIZEL);
    case XF_KIND_RECTL: return sizeof(RECTL);
    case XF_KIND_RECTFX: return sizeof(RECTFX);
    case XF_KIND_VERTEX: return sizeof(TRIVERTEX);
    default: return 0;
  }
}

// The three scalar kinds have no direction, so they take only the scale; the others follow the
// turn as well.
void MapOne(PageTransform* pxf, PVOID pvOut, const void* pvIn, DWORD iKind) {
  switch (iKind) {
    case XF_KIND_LONG: XF_ScaleLong(pxf, static_cast<LONG*>(pvOut), static_cast<const LONG*>(pvIn)); break;
    case XF_KIND_FIX: XF_ScaleFix(pxf, static_cast<FIX*>(pvOut), static_cast<const FIX*>(pvIn)); break;
    case XF_KIND_FLOAT: XF_ScaleFloat(pxf, static_cast<FLOAT*>(pvOut), static_cast<const FLOAT*>(pvIn)); break;
    case XF_KIND_POINTL: XF_MapPointl(pxf, static_cast<POINTL*>(pvOut), static_cast<const POINTL*>(pvIn)); break;
    case XF_KIND_POINTFIX:
      XF_MapPointFix(pxf, static_cast<POINTFIX*>(pvOut), static_cast<const POINTFIX*>(pvIn));
      break;
    case XF_KIND_SIZEL: XF_MapSize(pxf, static_cast<SIZEL*>(pvOut), static_cast<const SIZEL*>(pvIn)); break;
    case XF_KIND_RECTL: XF_MapRectl(pxf, static_cast<RECTL*>(pvOut), static_cast<const RECTL*>(pvIn)); break;
    case XF_KIND_RECTFX: XF_MapRectFix(pxf, static_cast<RECTFX*>(pvOut), static_cast<const RECTFX*>(pvIn)); break;
    case XF_KIND_VERTEX: XF_MapVertex(pxf, static_cast<TRIVERTEX*>(pvOut), static_cast<const TRIVERTEX*>(pvIn)); break;
    default: break;
  }
}

// Rebuilds the translation from the page size before adding the offset, so repeated calls do not
// accumulate. The offset is turned with the page but not scaled: at 90 degrees on a page 400 high,
// offset (10, 5) turns into (5, -10), giving dx = 5 and dy = 390.
void SetPageTranslation(PageTransform* pxf) {
  SIZEL page = {pxf->rclPage.right - pxf->rclPage.left, pxf->rclPage.bottom - pxf->rclPage.top};
  XF_SetOrigin(&pxf->mxPage, pxf->ulAngle, pxf->bMirror, &page);
  POINTL offset = {pxf->lOffsetX, pxf->lOffsetY};
  POINTL turned = offset;
  XF_RotatePoint(&turned, pxf->ulAngle, pxf->bMirror, &offset);
  pxf->mxPage.dx += static_cast<FLOAT>(turned.x);
  pxf->mxPage.dy += static_cast<FLOAT>(turned.y);
}

// Must run after the angle, mirror, offset and scale are set. While the flag is 0 the point and
// rectangle mappers copy their input without looking at a matrix.
void ComputeActive(PageTransform* pxf) {
  pxf->bActive =
      (pxf->ulAngle != 0 || pxf->bMirror != 0 || pxf->lOffsetX != 0 || pxf->lOffsetY != 0 || XF_IsScaled(pxf->eScale))
          ? 1
          : 0;
}

FLOAT CapsFloat(const PDEV* pdev, DWORD iWord) {
  FLOAT e;
  std::memcpy(&e, &pdev->Caps[iWord], sizeof(e));
  return e;
}

// Both helpers cut the fraction off rather than rounding up as the coordinate mappers do: 4961 at
// 70 % is 3472.7 and becomes 3472.
ULONG ScaleUnsigned(ULONG v, FLOAT eScale) { return static_cast<ULONG>(static_cast<long double>(v) * eScale / 100.0L); }
LONG ScaleSigned(LONG v, FLOAT eScale) { return static_cast<LONG>(static_cast<long double>(v) * eScale / 100.0L); }

// The page seen by GDI turned a quarter: the current devmode is replaced by a merged copy of
// the other orientation, kept for the device's life.
BOOL SwapOrientation(PDEV* pdev) {
  DriverConfigInterface* config = pdev->pConfig;
  if (config == nullptr || config->GetDevmodeSize == nullptr || config->CopyDevmode == nullptr ||
      config->MergeDevmode == nullptr) {
    return 0;
  }
  DWORD cb = config->GetDevmodeSize(config);
  // The block is used as a DEVMODEW below, so a smaller size is refused. The device's devmode is
  // replaced only after the allocations and both copies have succeeded; a return of 0 leaves it as
  // it was.
  if (cb < sizeof(DEVMODEW)) return 0;
  auto first = DeviceHeapBlock<DEVMODEW>::Allocate(pdev->hHeap, cb);
  auto second = DeviceHeapBlock<DEVMODEW>::Allocate(pdev->hHeap, cb);
  if (first == nullptr || second == nullptr) return 0;
  if (!config->CopyDevmode(config, first, kDevmodeCurrent) || !config->CopyDevmode(config, second, kDevmodeCurrent)) {
    return 0;
  }
  // Only the first copy has its orientation changed. The merge then takes it as input and the
  // second copy as the one that becomes the device's devmode.
  first->dmOrientation = first->dmOrientation == kPortrait ? kLandscape : kPortrait;
  config->MergeDevmode(config, first, second, 0);
  // The raw pointer is taken before the move hands the block's ownership to pXformWork. pDevmode
  // does not own the block, so it is valid only as long as pXformWork keeps it.
  pdev->pDevmode = second;
  pdev->pXformWork = std::move(second);
  return 1;
}

}  // namespace

BOOL XF_RotatePoint(POINTL* pOut, DWORD ulAngle, DWORD bMirror, const POINTL* pIn) {
  const Rotation* r = FindRotation(ulAngle, bMirror);
  if (r == nullptr || pOut == nullptr || pIn == nullptr) return 0;
  // Both coordinates are read before the first write, so pOut and pIn may be the same point.
  const LONG x = pIn->x, y = pIn->y;
  pOut->x = r->xx * x + r->xy * y;
  pOut->y = r->yx * x + r->yy * y;
  return 1;
}

// Writes only the 2x2 part and leaves dx and dy alone; XF_SetOrigin supplies those.
BOOL XF_SetRotation(TransformMatrix* pm, DWORD ulAngle, DWORD bMirror) {
  const Rotation* r = FindRotation(ulAngle, bMirror);
  if (r == nullptr || pm == nullptr) return 0;
  pm->xx = r->xx, pm->xy = r->xy, pm->yx = r->yx, pm->yy = r->yy;
  return 1;
}

// Multiplies the existing 2x2 part in place, so it must follow XF_SetRotation and run once per
// rebuild, or the scale compounds. The translation is not scaled because it is measured in
// destination units.
BOOL XF_ScaleMatrix(PageTransform* pxf, TransformMatrix* pm, DWORD) {
  if (pxf == nullptr || pm == nullptr) return 0;
  if (XF_IsScaled(pxf->eScale)) {
    const FLOAT s = ScaleFactor(pxf);
    pm->xx *= s, pm->xy *= s, pm->yx *= s, pm->yy *= s;
  }
  return 1;
}

// Overwrites the translation. The size is that of the destination, so for a quarter turn the
// caller passes the width and height already exchanged. A null size counts as 0 by 0.
BOOL XF_SetOrigin(TransformMatrix* pm, DWORD ulAngle, DWORD bMirror, const SIZEL* psizl) {
  const Rotation* r = FindRotation(ulAngle, bMirror);
  if (r == nullptr || pm == nullptr) return 0;
  const LONG w = psizl != nullptr ? psizl->cx : 0, h = psizl != nullptr ? psizl->cy : 0;
  pm->dx = r->bOriginW ? static_cast<FLOAT>(w) : 0.0f;
  pm->dy = r->bOriginH ? static_cast<FLOAT>(h) : 0.0f;
  return 1;
}

// Splits the value at its floor so that the fraction is never negative: -0.5 becomes -16 with 8 in
// the low bits, which is -8.
FIX XF_FloatToFix(FLOAT e) {
  const double fl = std::floor(static_cast<double>(e));
  const FLOAT frac = static_cast<FLOAT>(static_cast<double>(e) - fl);
  FIX fx = static_cast<FIX>(static_cast<LONG>(static_cast<ULONG>(static_cast<LONG>(fl)) << 4)) |
           static_cast<FIX>(frac * 16.0f);
  // A fraction above the epsilon but below one sixteenth would be cut to nothing, so it is raised
  // to the smallest step: 2.03 gives 33, not 32.
  if (frac > XF_EPSILON && frac < 0.0625f) fx |= 1;
  return fx;
}

BOOL XF_ScaleGdiInfo(PDEV* pdev, GDIINFO* pGdiInfo, FLOAT eScale, DWORD flScaling) {
  if (pdev == nullptr || pGdiInfo == nullptr) return 1;
  // Scales the reported device only if the flags choose that mode for the direction of the scale.
  // At exactly 100 neither direction applies and the structure is left alone.
  const bool enlarge = eScale > 100.0f && (flScaling & XF_ENLARGE_MASK) == XF_ENLARGE_GDIINFO;
  const bool reduce = eScale < 100.0f && (flScaling & XF_REDUCE_MASK) == XF_REDUCE_GDIINFO;
  if (!enlarge && !reduce) return 1;
  DWORD dwPaperKind = 0;
  DEV_ReadDevmodeValue(pdev, DM_Id(DevmodeItem::DocumentPaperKind), 2, &dwPaperKind);
  // For user-defined paper on render path 1 the page extents keep their values, and only the
  // physical offset and the logical resolution below are scaled.
  if (!(dwPaperKind == kUserDefinedPaper && pdev->wRenderPath == 1)) {
    pGdiInfo->ulHorzRes = ScaleUnsigned(pGdiInfo->ulHorzRes, eScale);
    pGdiInfo->ulVertRes = ScaleUnsigned(pGdiInfo->ulVertRes, eScale);
    pGdiInfo->szlPhysSize.cx = ScaleSigned(pGdiInfo->szlPhysSize.cx, eScale);
    pGdiInfo->szlPhysSize.cy = ScaleSigned(pGdiInfo->szlPhysSize.cy, eScale);
    // Copied after the scaling above so that the panning size equals the new resolution.
    pGdiInfo->ulPanningHorzRes = pGdiInfo->ulHorzRes;
    pGdiInfo->ulPanningVertRes = pGdiInfo->ulVertRes;
  }
  pGdiInfo->ptlPhysOffset.x = ScaleSigned(pGdiInfo->ptlPhysOffset.x, eScale);
  pGdiInfo->ptlPhysOffset.y = ScaleSigned(pGdiInfo->ptlPhysOffset.y, eScale);
  pGdiInfo->ulLogPixelsX = ScaleUnsigned(pGdiInfo->ulLogPixelsX, eScale);
  pGdiInfo->ulLogPixelsY = ScaleUnsigned(pGdiInfo->ulLogPixelsY, eScale);
  return 1;
}

BOOL XF_Setup(PDEV* pdev) {
  if (pdev == nullptr || pdev->pXform == nullptr) return 0;
  PageTransform* pxf = &pdev->pXform->xf;
  const DWORD code = pdev->Caps[PDEV_CAPS_ORIENTATION];
  // The mask leaves 0 to 3, so the angle is always one of the four turns. Code 5, for instance,
  // means 90 degrees with the mirror.
  pxf->ulAngle = (code & XF_ORIENT_ROTATION_MASK) * 90;
  pxf->bMirror = (code & XF_ORIENT_MIRROR) ? 1 : 0;
  pxf->lOffsetX = static_cast<LONG>(pdev->Caps[PDEV_CAPS_OFFSET_X]);
  pxf->lOffsetY = static_cast<LONG>(pdev->Caps[PDEV_CAPS_OFFSET_Y]);
  if (!XF_SetRotation(&pxf->mxPage, pxf->ulAngle, pxf->bMirror) ||
      !XF_SetRotation(&pxf->mxBitmap, pxf->ulAngle, pxf->bMirror) ||
      !XF_SetRotation(&pxf->mxScaledBitmap, pxf->ulAngle, pxf->bMirror)) {
    return 0;
  }
  const DWORD flScaling = pdev->Caps[PDEV_CAPS_SCALE_FLAGS];
  const FLOAT eCapsScale = CapsFloat(pdev, PDEV_CAPS_SCALE);
  // Each direction has its own mode bits, and a mode selects either the matrices or the GDIINFO. A
  // scale applied through the GDIINFO therefore leaves eScale at 100, and the page is not scaled
  // twice.
  const bool enlarge = eCapsScale > 100.0f && (flScaling & XF_ENLARGE_MASK) == XF_ENLARGE_TRANSFORM;
  const bool reduce = eCapsScale < 100.0f && (flScaling & XF_REDUCE_MASK) == XF_REDUCE_TRANSFORM;
  // A scale of zero or below would fold the page onto a point; only a positive one is honoured.
  pxf->eScale = (enlarge || reduce) && eCapsScale > 0.0f ? eCapsScale : 100.0f;
  // Needs eScale and the rotations set above. mxBitmap is left out on purpose: it turns bitmaps at
  // their own size.
  XF_ScaleMatrix(pxf, &pxf->mxPage, flScaling);
  XF_ScaleMatrix(pxf, &pxf->mxScaledBitmap, flScaling);
  pxf->rclPage = {0, 0, static_cast<LONG>(pdev->Caps[PDEV_CAPS_PAGE_WIDTH]),
                  static_cast<LONG>(pdev->Caps[PDEV_CAPS_PAGE_HEIGHT])};
  SetPageTranslation(pxf);
  pxf->mxBitmap.dx = pxf->mxBitmap.dy = 0.0f;
  pxf->mxScaledBitmap.dx = pxf->mxScaledBitmap.dy = 0.0f;
  pxf->pCurrent = &pxf->mxPage;
  // Passes the scale from the capability block, not eScale, which is 100 whenever the GDIINFO mode
  // is the one chosen.
  XF_ScaleGdiInfo(pdev, &pdev->GdiInfo, eCapsScale, flScaling);
  ComputeActive(pxf);
  pxf->ppClipConverter = &pdev->pXformInfo;
  const auto* devmode = static_cast<const DEVMODEW*>(pdev->pDevmode);
  // dmPrintQuality is a signed short and is sign-extended before the comparison, so a negative
  // quality code becomes a very large DWORD rather than a small positive resolution.
  pxf->bResolutionDiffers = devmode != nullptr && pdev->Caps[PDEV_CAPS_DEFAULT] !=
                                                      static_cast<DWORD>(static_cast<LONG>(devmode->dmPrintQuality))
                                ? 1
                                : 0;
  // Only a quarter turn exchanges the page's sides and needs the other orientation. The 0 returned
  // otherwise covers success without an exchange as well as failure, so callers cannot use it as
  // an error code.
  if (pxf->bActive && (pxf->ulAngle == 90 || pxf->ulAngle == 270)) return SwapOrientation(pdev);
  return 0;
}

BOOL XF_ApplyOffset(PDEV* pdev) {
  if (pdev == nullptr || pdev->pXform == nullptr) return 0;
  PageTransform* pxf = &pdev->pXform->xf;
  // A transform that was never set up (an attached DDI filter module took the device's GDI
  // information) has no scale and no matrices: made active it would fold the page onto a point.
  if (pxf->eScale <= 0.0f) return 0;
  if (FindRotation(pxf->ulAngle, pxf->bMirror) == nullptr) return 0;
  pxf->lOffsetX = static_cast<LONG>(pdev->Caps[PDEV_CAPS_OFFSET_X]);
  pxf->lOffsetY = static_cast<LONG>(pdev->Caps[PDEV_CAPS_OFFSET_Y]);
  // The new offset alone can switch the transform on or off, so the active flag is worked out
  // again after the translation.
  SetPageTranslation(pxf);
  ComputeActive(pxf);
  return 1;
}

BOOL XF_Map(PageTransform* pxf, PVOID pvOut, const void* pvIn, DWORD iKind, DWORD iMatrix, const SIZEL* psizl) {
  if (iMatrix > XF_MATRIX_SCALED_BITMAP) return 0;
  if (pxf != nullptr) {
    TransformMatrix* m = iMatrix == XF_MATRIX_PAGE     ? &pxf->mxPage
                         : iMatrix == XF_MATRIX_BITMAP ? &pxf->mxBitmap
                                                       : &pxf->mxScaledBitmap;
    // The page translation was fixed at setup, but a bitmap's origin depends on its size and is
    // set again on each call. psizl is used as the destination size, with no exchange for quarter
    // turns.
    if (iMatrix != XF_MATRIX_PAGE) {
      SIZEL none = {0, 0};
      XF_SetOrigin(m, pxf->ulAngle, pxf->bMirror, psizl != nullptr ? psizl : &none);
    }
    // Takes effect before the kind and the output pointer are checked, so a call with a null pvOut
    // still selects the matrix for the mappers called later.
    pxf->pCurrent = m;
  }
  if (iKind > XF_KIND_VERTEX) return 0;
  if (pvOut != nullptr) MapOne(pxf, pvOut, pvIn, iKind);
  return 1;
}

// Maps cCount consecutive values of one kind. The mappers read a value completely before writing
// it, so pvOut may equal pvIn; with a null pvIn every output element is cleared. A device without
// a transform gets plain copies.
BOOL XF_MapArray(PDEV* pdev, PVOID pvOut, const void* pvIn, ULONG cCount, DWORD iKind, SURFOBJ* pso) {
  const SIZE_T cb = KindSize(iKind);
  if (cb == 0) return 0;
  if (pvOut == nullptr) return 1;
  PageTransform* pxf = pdev != nullptr && pdev->pXform != nullptr ? &pdev->pXform->xf : nullptr;
  if (pxf != nullptr) {
    // No surface, or one with a device handle, means page coordinates. Otherwise the surface is a
    // bitmap, mapped within its own bounds and without scale.
    if (pso == nullptr || pso->dhsurf != nullptr) {
      pxf->pCurrent = &pxf->mxPage;
    } else {
      SIZEL size = pso->sizlBitmap;
      // The origin needs the size after the turn. A 200 by 100 bitmap at 90 degrees becomes 100 by
      // 200, so dy is 200 and (10, 20) maps to (20, 190).
      if (pxf->ulAngle == 90 || pxf->ulAngle == 270) Swap(size.cx, size.cy);
      if (!XF_SetOrigin(&pxf->mxBitmap, pxf->ulAngle, pxf->bMirror, &size)) return 0;
      pxf->pCurrent = &pxf->mxBitmap;
    }
  }
  auto* out = static_cast<BYTE*>(pvOut);
  const auto* in = static_cast<const BYTE*>(pvIn);
  for (ULONG i = 0; i < cCount; ++i) MapOne(pxf, out + i * cb, in != nullptr ? in + i * cb : nullptr, iKind);
  return 1;
}

// Uses the page's scale whichever matrix is current, and rounds up: at 50 %, 5 becomes 3 and -5
// becomes -2.
void XF_ScaleLong(PageTransform* pxf, LONG* pOut, const LONG* pIn) {
  if (NothingToMap(pOut, pIn)) return;
  if (pxf == nullptr) {
    *pOut = *pIn;
    return;
  }
  *pOut = CeilToLong(static_cast<double>(*pIn) * static_cast<double>(ScaleFactor(pxf)));
}

void XF_ScaleFix(PageTransform* pxf, FIX* pOut, const FIX* pIn) {
  if (NothingToMap(pOut, pIn)) return;
  if (pxf == nullptr) {
    *pOut = *pIn;
    return;
  }
  *pOut = XF_FloatToFix(FixToFloat(*pIn) * ScaleFactor(pxf));
}

void XF_ScaleFloat(PageTransform* pxf, FLOAT* pOut, const FLOAT* pIn) {
  if (NothingToMap(pOut, pIn)) return;
  *pOut = pxf == nullptr ? *pIn : *pIn * ScaleFactor(pxf);
}

// At 100 % the coordinates stay integers throughout, so large values lose nothing to FLOAT
// precision. Otherwise the current matrix decides, and mxBitmap carries no scale even when the
// page does.
void XF_MapPointl(PageTransform* pxf, POINTL* pOut, const POINTL* pIn) {
  if (NothingToMap(pOut, pIn)) return;
  if (PassesThrough(pxf, pOut, pIn)) return;
  const TransformMatrix& m = *Current(pxf);
  const POINTL p = *pIn;
  if (!XF_IsScaled(pxf->eScale)) {
    ExactPoint(pxf, p.x, p.y, static_cast<LONG>(m.dx), static_cast<LONG>(m.dy), &pOut->x, &pOut->y);
    return;
  }
  pOut->x = GeneralLong(m, p.x, p.y, true);
  pOut->y = GeneralLong(m, p.x, p.y, false);
}

void XF_MapPointFix(PageTransform* pxf, POINTFIX* pOut, const POINTFIX* pIn) {
  if (NothingToMap(pOut, pIn)) return;
  if (PassesThrough(pxf, pOut, pIn)) return;
  const TransformMatrix& m = *Current(pxf);
  const POINTFIX p = *pIn;
  if (!XF_IsScaled(pxf->eScale)) {
    // The turn works directly on the 28.4 values, so only the translation has to be converted to
    // sixteenths.
    ExactPoint(pxf, p.x, p.y, XF_FloatToFix(m.dx), XF_FloatToFix(m.dy), &pOut->x, &pOut->y);
    return;
  }
  FLOAT x, y;
  GeneralPoint(m, FixToFloat(p.x), FixToFloat(p.y), &x, &y);
  pOut->x = XF_FloatToFix(x);
  pOut->y = XF_FloatToFix(y);
}

// Only exchanges width and height for a quarter turn. It applies no scale and does not depend on
// the current matrix.
void XF_MapSize(PageTransform* pxf, SIZEL* pOut, const SIZEL* pIn) {
  if (NothingToMap(pOut, pIn)) return;
  SIZEL s = *pIn;
  if (pxf != nullptr && (pxf->ulAngle == 90 || pxf->ulAngle == 270)) Swap(s.cx, s.cy);
  *pOut = s;
}

void XF_MapRectl(PageTransform* pxf, RECTL* pOut, const RECTL* pIn) {
  if (NothingToMap(pOut, pIn)) return;
  if (PassesThrough(pxf, pOut, pIn)) return;
  const TransformMatrix& m = *Current(pxf);
  const RECTL r = *pIn;
  if (!XF_IsScaled(pxf->eScale)) {
    LONG e[4];
    ExactRect(pxf, r.left, r.top, r.right, r.bottom, static_cast<LONG>(m.dx), static_cast<LONG>(m.dy), e);
    *pOut = {e[0], e[1], e[2], e[3]};
    return;
  }
  // Two opposite corners are enough because the turns are multiples of 90 degrees. A turn or
  // mirror can reverse them, so they are put in order first.
  RECTL o = {GeneralLong(m, r.left, r.top, true), GeneralLong(m, r.left, r.top, false),
             GeneralLong(m, r.right, r.bottom, true), GeneralLong(m, r.right, r.bottom, false)};
  if (o.right < o.left) Swap(o.left, o.right);
  if (o.bottom < o.top) Swap(o.top, o.bottom);
  const bool quarter = pxf->ulAngle == 90 || pxf->ulAngle == 270;
  // Gives an inverted input the same inversion in the output. After a quarter turn the horizontal
  // edges of the input lie on the vertical axis: at 90 degrees, 50 % and dy 200, left 30 and right
  // 10 map to 185 and 195, and are returned as top 195 and bottom 185.
  if (r.left > r.right) {
    if (quarter)
      Swap(o.top, o.bottom);
    else
      Swap(o.left, o.right);
  }
  if (r.top > r.bottom) {
    if (quarter)
      Swap(o.left, o.right);
    else
      Swap(o.top, o.bottom);
  }
  *pOut = o;
}

void XF_MapRectFix(PageTransform* pxf, RECTFX* pOut, const RECTFX* pIn) {
  if (NothingToMap(pOut, pIn)) return;
  if (PassesThrough(pxf, pOut, pIn)) return;
  const TransformMatrix& m = *Current(pxf);
  const RECTFX r = *pIn;
  if (!XF_IsScaled(pxf->eScale)) {
    LONG e[4];
    ExactRect(pxf, r.xLeft, r.yTop, r.xRight, r.yBottom, XF_FloatToFix(m.dx), XF_FloatToFix(m.dy), e);
    *pOut = {e[0], e[1], e[2], e[3]};
    return;
  }
  // Maps two corners like XF_MapRectl, but the scaled result is always returned with ordered
  // edges, whichever way the input ran.
  FLOAT ax, ay, bx, by;
  GeneralPoint(m, FixToFloat(r.xLeft), FixToFloat(r.yTop), &ax, &ay);
  GeneralPoint(m, FixToFloat(r.xRight), FixToFloat(r.yBottom), &bx, &by);
  RECTFX o = {XF_FloatToFix(ax), XF_FloatToFix(ay), XF_FloatToFix(bx), XF_FloatToFix(by)};
  if (o.xRight < o.xLeft) Swap(o.xLeft, o.xRight);
  if (o.yBottom < o.yTop) Swap(o.yTop, o.yBottom);
  *pOut = o;
}

// Only the position changes; the colour and alpha members are carried over from the input. Working
// on a copy lets pOut and pIn be the same vertex.
void XF_MapVertex(PageTransform* pxf, TRIVERTEX* pOut, const TRIVERTEX* pIn) {
  if (NothingToMap(pOut, pIn)) return;
  TRIVERTEX v = *pIn;
  POINTL p = {v.x, v.y};
  XF_MapPointl(pxf, &p, &p);
  v.x = p.x;
  v.y = p.y;
  *pOut = v;
}

namespace {
// Set in the devmode's device flags, this turns the adjustment off even for a device whose
// capability bit asks for it.
constexpr DWORD kDeviceFlagNoPageTransform = 0x2;
}  // namespace

bool XF_WantsAdjustment(PDEV* pdev) {
  if (pdev == nullptr || (pdev->Caps[PDEV_CAPS_FLCAPS2] & PDEV_FLCAPS2_PAGE_TRANSFORM) == 0) return false;
  DWORD dwFlags = 0;
  DEV_ReadDevmodeValue(pdev, DM_Id(DevmodeItem::DeviceFlags), 4, &dwFlags);
  return (dwFlags & kDeviceFlagNoPageTransform) == 0;
}

BOOL XF_AdjustGdiInfo(PDEV* pdev, ULONG cb, GDIINFO* pGdiInfo) {
  if (pdev == nullptr) return FALSE;
  // Has to come before the copy, because XF_Setup may scale pdev->GdiInfo. Its 0 does not stop the
  // copy, since it also stands for a setup that exchanged no orientation.
  const BOOL bTurned = XF_Setup(pdev);
  if (pGdiInfo != nullptr && cb != 0) {
    std::memcpy(pGdiInfo, &pdev->GdiInfo, cb < sizeof(GDIINFO) ? cb : sizeof(GDIINFO));
  }
  // XF_Setup returns nonzero only with pXform present, so it can be dereferenced here. If the PDL
  // module has an orientation entry, its result becomes the result of the whole call.
  if (bTurned) {
    if (auto changed = EntryAs<PFN_PdlOrientationChanged>(pdev->pfnPdlHook.pfnOrientationChanged)) {
      return changed(pdev, pdev->services.pPdlState, pdev->pXform->xf.ulAngle);
    }
  }
  return TRUE;
}
