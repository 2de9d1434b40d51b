// The transform-aware object services: asked about a wrapper, they ask the engine about its own
// object and answer in device coordinates.
#include "core/transform/transform_object_services.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/transform/bitmap_rotation.h"
#include "core/transform/glyph_scaling.h"
#include "core/transform/page_transform.h"
#include "render/geometry/scan_conversion_object.h"
#include "contracts/services/service_objects.h"
#include "core/transform/wrapped_objects.h"
#include "plat/debugout.h"
#include "plat/heap.h"
#include "core/services/service_providers.h"

namespace {

constexpr char kSourceName[] = "cgdifnqif";
constexpr FLONG kFillAlternate = 1;

void AssertNull(int line) { DbgPrint("Assertion failed: %s (%d)\n", kSourceName, line); }

// Has no NULL test of its own, unlike the helper of the drawing services, so callers must rule
// NULL out first.
template <typename T>
T* Src(T* p) {
  return static_cast<T*>(XF_SourceOf(p));
}

PageTransform* Context(const void* pvWrapped) {
  WrapHeader* head = XF_HeaderOf(pvWrapped);
  return head != nullptr && head->pContext != nullptr ? &head->pContext->xf : nullptr;
}

bool Active(PageTransform* pxf) { return pxf != nullptr && pxf->bActive; }

// Wider than XF_IsScaled: a page whose resolution differs also counts, even when eScale itself
// asks for no scaling.
bool Scaled(PageTransform* pxf) { return pxf != nullptr && (XF_IsScaled(pxf->eScale) || pxf->bResolutionDiffers); }

bool IsFontTransform(XFORMOBJ* pxo) {
  WrapHeader* head = XF_HeaderOf(pxo);
  return head != nullptr && head->iKind == XF_WRAP_XFORM && reinterpret_cast<XformWrapHeader*>(head)->bFontTransform;
}

// A font's transform on a page the transform scales: its lengths scale with the page.
bool FollowsPageScale(XFORMOBJ* pxo) {
  if (!IsFontTransform(pxo)) return false;
  PageTransform* pxf = Context(pxo);
  return Active(pxf) && XF_IsScaled(pxf->eScale);
}

// The three header helpers return NULL for an object of another kind, and the services then fall
// back on the engine.
ClipWrapHeader* ClipHeader(CLIPOBJ* pco) {
  WrapHeader* head = XF_HeaderOf(pco);
  return head != nullptr && head->iKind == XF_WRAP_CLIP ? reinterpret_cast<ClipWrapHeader*>(head) : nullptr;
}

FontWrapHeader* FontHeader(FONTOBJ* pfo) {
  WrapHeader* head = XF_HeaderOf(pfo);
  return head != nullptr && head->iKind == XF_WRAP_FONT ? reinterpret_cast<FontWrapHeader*>(head) : nullptr;
}

StringWrapHeader* StringHeader(STROBJ* pstro) {
  WrapHeader* head = XF_HeaderOf(pstro);
  return head != nullptr && head->iKind == XF_WRAP_STRING ? reinterpret_cast<StringWrapHeader*>(head) : nullptr;
}

// Frees the glyph record last handed out and, when the flag says so, its bitmap. Without the flag
// the bitmap is shared with the record that was copied, and freeing it here would pull it from
// under its owner. The bitmap goes first because the pointer to it lives in the record.
void FreeGlyphCopy(FontWrapHeader* header) {
  if (header->pgdCopy == nullptr) return;
  if (header->bGlyphBitsOwned && header->pgdCopy->gdf.pgb != nullptr)
    HeapFree(QIF_DriverHeap(), 0, header->pgdCopy->gdf.pgb);
  HeapFree(QIF_DriverHeap(), 0, header->pgdCopy);
  header->pgdCopy = nullptr;
  header->bGlyphBitsOwned = 0;
}

// Copies what fits of n rectangles into the caller's buffer.
ULONG Deliver(ENUMRECTS* pEnum, ULONG cRoom, const RECTL* prcl, ULONG n) {
  // With room for 10, 8 already in place and 5 offered, 2 are copied and returned. pEnum->c must
  // not exceed cRoom, because the unsigned difference would wrap to a huge number.
  const ULONG take = n < cRoom - pEnum->c ? n : cRoom - pEnum->c;
  std::memcpy(&pEnum->arcl[pEnum->c], prcl, static_cast<SIZE_T>(take) * sizeof(RECTL));
  pEnum->c += take;
  return take;
}

// Fills the caller's buffer from the converter's records, which need not match it in size. What
// doesn't fit is kept in the header as a pointer into the record and a count, and is delivered
// before the converter is asked again. With room for 4 and a record of 6, this call delivers 4 and
// returns TRUE; the next delivers the other 2 and goes on if bMore was set. FALSE means the end or
// a failure, and pEnum->c still counts what was delivered.
BOOL EnumTurnedClip(ClipWrapHeader* header, ULONG cj, ENUMRECTS* pEnum) {
  // The caller has checked that cj holds at least one rectangle, so the subtraction can't wrap and
  // cRoom is at least 1.
  const ULONG cRoom = static_cast<ULONG>((cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL));
  pEnum->c = 0;
  ScanConversionObject* converter = header->pConverter;
  for (;;) {
    if (header->cPending == 0) {
      ScanRectRecord record{};
      DWORD more = 0;
      if (converter == nullptr || !converter->entries.pfnNext(converter, &record, &more)) return FALSE;
      header->bMore = more;
      const ULONG taken = Deliver(pEnum, cRoom, record.prcl, record.cRects);
      if (taken < record.cRects) {
        header->cPending = record.cRects - taken;
        header->prclPending = record.prcl + taken;
        return TRUE;
      }
    } else {
      const ULONG taken = Deliver(pEnum, cRoom, header->prclPending, header->cPending);
      if (taken < header->cPending) {
        header->cPending -= taken;
        header->prclPending += taken;
        return TRUE;
      }
      header->cPending = 0;
      header->prclPending = nullptr;
    }
    if (header->bMore == 0) return FALSE;
    // The flag is used up here and pfnNext sets it anew. If the buffer is exactly full, the next
    // call finds nothing pending and asks the converter at once.
    header->bMore = 0;
    if (pEnum->c == cRoom) return TRUE;
  }
}

}  // namespace

// Starts a new enumeration. Without a turn the engine enumerates and XF_CLIPOBJ_bEnum maps its
// rectangles one by one; on a turned page the converter produces them, and bAll, iType and
// iDirection are not used.
ULONG XF_CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit) {
  if (pco == nullptr) return 0;
  PageTransform* pxf = Context(pco);
  ClipWrapHeader* header = ClipHeader(pco);
  if (!Active(pxf) || header == nullptr || pxf->ulAngle == 0) {
    return CLIPOBJ_cEnumStart(Src(pco), bAll, iType, iDirection, cLimit);
  }
  header->cLimit = cLimit;
  // Leftovers of an unfinished enumeration would otherwise come out first in the new one.
  header->cPending = 0;
  header->prclPending = nullptr;
  header->bMore = 0;
  ScanConversionObject* converter = header->pConverter;
  if (converter == nullptr) return 0;
  return converter->entries.pfnStart(converter, nullptr, pco, kFillAlternate, 0);
}

BOOL XF_CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
  if (pco == nullptr) return 0;
  PageTransform* pxf = Context(pco);
  ClipWrapHeader* header = ClipHeader(pco);
  if (!Active(pxf) || header == nullptr) return CLIPOBJ_bEnum(Src(pco), cj, pul);
  if (pul == nullptr || cj < sizeof(ENUMRECTS)) return FALSE;
  auto* pEnum = reinterpret_cast<ENUMRECTS*>(pul);
  if (pxf->ulAngle == 0) {
    BOOL bMore = CLIPOBJ_bEnum(Src(pco), cj, pul);
    for (ULONG i = 0; i < pEnum->c; ++i) {
      XF_Map(pxf, &pEnum->arcl[i], &pEnum->arcl[i], XF_KIND_RECTL, XF_MATRIX_PAGE, nullptr);
    }
    return bMore;
  }
  return EnumTurnedClip(header, cj, pEnum);
}

// The outline of a wrapped clip, in the page's coordinates: the engine's outline of the clip
// behind the wrapper, wrapped so that its points and bounds come out transformed, and owned by
// the wrapper so that EngDeletePath frees both. Without it every call that clips to the outline
// (a fill or a stroke-and-fill through a complex clip) would be refused on a transformed page.
PATHOBJ* XF_CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  WrapHeader* head = pco != nullptr ? XF_HeaderOf(pco) : nullptr;
  // Unlike the other clip services this one has no engine fallback: an unwrapped clip yields NULL.
  if (head == nullptr || head->iKind != XF_WRAP_CLIP || head->pContext == nullptr) return nullptr;
  PATHOBJ* outline = CLIPOBJ_ppoGetPath(Src(pco));
  if (outline == nullptr) return nullptr;
  PATHOBJ* wrapped = XF_WrapPath(outline, head->pContext, TRUE);
  if (wrapped == nullptr) EngDeletePath(outline);
  return wrapped;
}

// This and the five font queries after it only exchange the wrapper for the engine's font; no page
// transform is applied to the answers.
ULONG XF_FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
  return pfo == nullptr ? 0 : FONTOBJ_cGetAllGlyphHandles(Src(pfo), phg);
}
IFIMETRICS* XF_FONTOBJ_pifi(FONTOBJ* pfo) { return pfo == nullptr ? nullptr : FONTOBJ_pifi(Src(pfo)); }
PVOID XF_FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcj) {
  return pfo == nullptr ? nullptr : FONTOBJ_pvTrueTypeFontFile(Src(pfo), pcj);
}
VOID XF_FONTOBJ_vGetInfo(FONTOBJ* pfo, ULONG cj, FONTINFO* pfi) {
  if (pfo != nullptr) FONTOBJ_vGetInfo(Src(pfo), cj, pfi);
}
FD_GLYPHSET* XF_FONTOBJ_pfdg(FONTOBJ* pfo) { return pfo == nullptr ? nullptr : FONTOBJ_pfdg(Src(pfo)); }
FD_GLYPHATTR* XF_FONTOBJ_pQueryGlyphAttrs(FONTOBJ* pfo, ULONG iMode) {
  return pfo == nullptr ? nullptr : FONTOBJ_pQueryGlyphAttrs(Src(pfo), iMode);
}

// The wrapped transform is made on the first request and kept in the font's header, so later calls
// return the same pointer. If wrapping gives NULL, nothing is remembered and the next call tries
// again.
XFORMOBJ* XF_FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  if (pfo == nullptr) return nullptr;
  FontWrapHeader* header = FontHeader(pfo);
  if (header == nullptr) return FONTOBJ_pxoGetXform(pfo);
  if (header->pxoWrapped == nullptr) {
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(Src(pfo));
    if (pxo == nullptr) return nullptr;
    header->pxoWrapped = XF_WrapFontXform(pxo, header->head.pContext);
  }
  return header->pxoWrapped;
}

namespace {

// The turned copy of a glyph's bitmap, owned by the font header's glyph copy.
bool TurnGlyphBits(PageTransform* pxf, FontWrapHeader* header, const GLYPHBITS* pgb) {
  const LONG cx = pgb->sizlBitmap.cx, cy = pgb->sizlBitmap.cy;
  const bool quarter = pxf->ulAngle == 90 || pxf->ulAngle == 270;
  const SIZEL size = quarter ? SIZEL{cy, cx} : SIZEL{cx, cy};
  // The image has one bit a pixel and byte-aligned rows: 17 pixels take 3 bytes.
  const LONG rowBytes = (size.cx + 7) / 8;
  // Reserves more than the rows need. For 10 by 13 pixels the row is rounded from 2 to 4 bytes and
  // the height from 13 to 16, so 64 bytes plus the header and 16 more stand against 26 used.
  const SIZE_T cb =
      static_cast<SIZE_T>((size.cy + 7) & ~7) * static_cast<SIZE_T>((rowBytes + 3) & ~3) + offsetof(GLYPHBITS, aj) + 16;
  auto* bits = static_cast<GLYPHBITS*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, cb));
  if (bits == nullptr) return false;
  DWORD iMove;
  BOOL bFlip = FALSE;
  // An unmirrored angle of 0 doesn't get here, as the caller turns bits only when there is a turn
  // or a mirror; the last case is therefore 270.
  if (!pxf->bMirror) {
    iMove = pxf->ulAngle == 90 ? XF_MOVE_REV_TRANSPOSE : pxf->ulAngle == 180 ? XF_MOVE_REVERSE : XF_MOVE_TRANSPOSE;
  } else {
    // Mirrored: left-right first, then the turn, so the bits follow the mirrored ink box.
    iMove = pxf->ulAngle == 0     ? XF_MOVE_REVERSE
            : pxf->ulAngle == 90  ? XF_MOVE_TRANSPOSE
            : pxf->ulAngle == 180 ? XF_MOVE_COPY
                                  : XF_MOVE_REV_TRANSPOSE;
    bFlip = TRUE;
  }
  // An empty glyph skips the kernel and still gets a bitmap record with its size and origin.
  if (cx > 0 && cy > 0) {
    RotationSource source = {pgb->aj, (cx + 7) / 8, cx, cy};
    PFN_RotationKernel kernel = XF_RotationKernel(iMove, 1);
    if (kernel == nullptr || !kernel(&source, rowBytes, bits->aj, bFlip)) {
      HeapFree(QIF_DriverHeap(), 0, bits);
      return false;
    }
  }
  bits->sizlBitmap = size;
  bits->ptlOrigin = {header->pgdCopy->rclInk.left, header->pgdCopy->rclInk.top};
  header->pgdCopy->gdf.pgb = bits;
  header->bGlyphBitsOwned = 1;
  return true;
}

}  // namespace

// Hands out a converted copy of the engine's glyph record. The font's header holds one copy at a
// time and the next call on that font frees it, so a caller must finish with a record before
// asking for another. The order is fixed: scale the image if needed, map the metrics, then turn
// the bits.
ULONG XF_FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  if (pfo == nullptr) return 0;
  PageTransform* pxf = Context(pfo);
  FontWrapHeader* header = FontHeader(pfo);
  if (!Active(pxf) || header == nullptr) return FONTOBJ_cGetGlyphs(Src(pfo), iMode, cGlyph, phg, ppvGlyph);
  FreeGlyphCopy(header);
  ULONG c = FONTOBJ_cGetGlyphs(Src(pfo), iMode, cGlyph, phg, ppvGlyph);
  if (c == 0 || ppvGlyph == nullptr || *ppvGlyph == nullptr) return c;
  if (!XF_IsValidAngle(pxf->ulAngle)) return 0;
  const GLYPHDATA* const engineRecord = static_cast<GLYPHDATA*>(*ppvGlyph);
  const GLYPHDATA* record = engineRecord;
  if (iMode == FO_GLYPHBITS && GLS_InForce(pxf) && record->gdf.pgb != nullptr) {
    const GLYPHBITS* gb = record->gdf.pgb;
    // A 1 by 1 bitmap is scaled only if it has ink and the page is at 100 percent or more; a blank
    // one, or one on a reduced page, stays a single pixel.
    const bool larger = gb->sizlBitmap.cx > 1 || gb->sizlBitmap.cy > 1;
    const bool inkedDot = gb->sizlBitmap.cx == 1 && gb->sizlBitmap.cy == 1 && gb->aj[0] != 0 && pxf->eScale >= 100.0f;
    if (larger || inkedDot) {
      GLYPHDATA* scaled = nullptr;
      if (!GLS_ScaleGlyph(header, phg, static_cast<GLYPHDATA*>(*ppvGlyph), &scaled)) return 0;
      record = scaled;
    }
  }
  auto* copy = static_cast<GLYPHDATA*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(GLYPHDATA)));
  if (copy == nullptr) return 0;
  *copy = *record;
  header->pgdCopy = copy;
  // So far the copy shares its bitmap with the record it came from and must not free it.
  header->bGlyphBitsOwned = 0;
  SIZEL origin = {0, 0};
  XF_Map(pxf, &copy->rclInk, &record->rclInk, XF_KIND_RECTL, XF_MATRIX_SCALED_BITMAP, &origin);
  XF_ScaleFix(pxf, &copy->fxD, &record->fxD);
  XF_ScaleFix(pxf, &copy->fxA, &record->fxA);
  XF_ScaleFix(pxf, &copy->fxAB, &record->fxAB);
  // Fixed point with four fraction bits: an ink top of -12 becomes -192.
  copy->fxInkTop = copy->rclInk.top * 16;
  copy->fxInkBottom = copy->rclInk.bottom * 16;
  // The image the glyph scaling drew stands where the scaled ink box does. The engine's own
  // bitmap is never changed: unscaled, its box does not move on an unturned page.
  if (record != engineRecord && record->gdf.pgb != nullptr) {
    record->gdf.pgb->ptlOrigin = {copy->rclInk.left, copy->rclInk.top};
  }
  const bool unturned = pxf->ulAngle == 0 && !pxf->bMirror;
  if (iMode == FO_GLYPHBITS && record->gdf.pgb != nullptr && !unturned) {
    if (!TurnGlyphBits(pxf, header, record->gdf.pgb)) {
      FreeGlyphCopy(header);
      return 0;
    }
    // The correction shifts the top edge at 90 degrees, the left at 270 and both at 180. The
    // bitmap's origin is then taken from the ink box again so the two stay together: at 180 with v
    // = 2, a top left of (5, -20) becomes (3, -22).
    if (Scaled(pxf)) {
      const LONG v = header->wCorrection;
      if (pxf->ulAngle == 90) copy->rclInk.top -= v;
      if (pxf->ulAngle == 180) copy->rclInk.top -= v, copy->rclInk.left -= v;
      if (pxf->ulAngle == 270) copy->rclInk.left -= v;
      copy->gdf.pgb->ptlOrigin = {copy->rclInk.left, copy->rclInk.top};
    }
  }
  *ppvGlyph = copy;
  return c;
}

VOID XF_PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (ppo == nullptr) {
    AssertNull(__LINE__);
    return;
  }
  PATHOBJ_vEnumStart(Src(ppo));
}

BOOL XF_PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  if (ppo == nullptr) return 0;
  PageTransform* pxf = Context(ppo);
  BOOL bMore = PATHOBJ_bEnum(Src(ppo), ppd);
  if (!Active(pxf) || ppd == nullptr) return bMore;
  // An empty record ends the enumeration whatever the engine returned.
  if (ppd->count == 0 || ppd->pptfx == nullptr) return FALSE;
  XF_Map(pxf, nullptr, nullptr, XF_KIND_POINTFIX, XF_MATRIX_PAGE, nullptr);
  for (ULONG i = 0; i < ppd->count; ++i) XF_MapPointFix(pxf, &ppd->pptfx[i], &ppd->pptfx[i]);
  return bMore;
}

VOID XF_PATHOBJ_vEnumStartClipLines(PATHOBJ* ppo, CLIPOBJ* pco, SURFOBJ* pso, LINEATTRS* pla) {
  if (ppo == nullptr) {
    AssertNull(__LINE__);
    return;
  }
  // The engine must get its own clip and surface as well; NULL is tested here because Src does
  // not.
  PATHOBJ_vEnumStartClipLines(Src(ppo), pco != nullptr ? Src(pco) : nullptr, pso != nullptr ? Src(pso) : nullptr, pla);
}

BOOL XF_PATHOBJ_bEnumClipLines(PATHOBJ* ppo, ULONG cb, CLIPLINE* pcl) {
  if (ppo == nullptr) return 0;
  PageTransform* pxf = Context(ppo);
  BOOL bMore = PATHOBJ_bEnumClipLines(Src(ppo), cb, pcl);
  if (!Active(pxf) || pcl == nullptr) return bMore;
  XF_Map(pxf, &pcl->ptfxA, &pcl->ptfxA, XF_KIND_POINTFIX, XF_MATRIX_PAGE, nullptr);
  XF_Map(pxf, &pcl->ptfxB, &pcl->ptfxB, XF_KIND_POINTFIX, XF_MATRIX_PAGE, nullptr);
  // Runs are distances along the line, so a turn leaves them alone and only a scale changes them.
  if (XF_IsScaled(pxf->eScale)) {
    // Limits the loop to what the caller's buffer can hold; a cb that ends before arun gives 0
    // instead of wrapping.
    const SIZE_T cRoom = cb > offsetof(CLIPLINE, arun) ? (cb - offsetof(CLIPLINE, arun)) / sizeof(RUN) : 0;
    const SIZE_T c = pcl->c < cRoom ? pcl->c : cRoom;
    for (SIZE_T i = 0; i < c; ++i) {
      XF_ScaleLong(pxf, &pcl->arun[i].iStart, &pcl->arun[i].iStart);
      XF_ScaleLong(pxf, &pcl->arun[i].iStop, &pcl->arun[i].iStop);
    }
  }
  return bMore;
}

VOID XF_PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prfx) {
  if (ppo == nullptr) return;
  PATHOBJ_vGetBounds(Src(ppo), prfx);
  PageTransform* pxf = Context(ppo);
  if (Active(pxf) && prfx != nullptr) XF_Map(pxf, prfx, prfx, XF_KIND_RECTFX, XF_MATRIX_PAGE, nullptr);
}

VOID XF_STROBJ_vEnumStart(STROBJ* pstro) {
  if (pstro == nullptr) {
    AssertNull(__LINE__);
    return;
  }
  STROBJ_vEnumStart(Src(pstro));
}

DWORD XF_STROBJ_dwGetCodePage(STROBJ* pstro) { return pstro == nullptr ? 0 : STROBJ_dwGetCodePage(Src(pstro)); }

BOOL XF_STROBJ_bGetAdvanceWidths(STROBJ* pstro, ULONG iFirst, ULONG c, POINTQF* pptqD) {
  return pstro == nullptr ? 0 : STROBJ_bGetAdvanceWidths(Src(pstro), iFirst, c, pptqD);
}

namespace {

using PFN_StringEnum = BOOL (*)(STROBJ*, ULONG*, GLYPHPOS**);

// Shared by both string enumerations, which differ only in the engine function. The positions
// handed out belong to the string's header and last until the next enumeration call on the same
// string.
BOOL EnumString(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos, PFN_StringEnum engine) {
  if (pstro == nullptr) return 0;
  PageTransform* pxf = Context(pstro);
  StringWrapHeader* header = StringHeader(pstro);
  if (!Active(pxf) || header == nullptr) return engine(Src(pstro), pc, ppgpos);
  if (header->pgpCopy != nullptr) {
    HeapFree(QIF_DriverHeap(), 0, header->pgpCopy);
    header->pgpCopy = nullptr;
  }
  BOOL bResult = engine(Src(pstro), pc, ppgpos);
  if (bResult == static_cast<BOOL>(DDI_ERROR) || pc == nullptr || ppgpos == nullptr || *ppgpos == nullptr || *pc == 0) {
    return bResult;
  }
  const ULONG c = *pc;
  // Has to come before the copy, which takes over the engine's array as this call leaves it.
  if (GLS_InForce(pxf)) GLS_AppendPositions(pxf, *ppgpos, c);
  auto* copy =
      static_cast<GLYPHPOS*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(c) * sizeof(GLYPHPOS)));
  if (copy == nullptr) {
    *ppgpos = nullptr;
    return FALSE;
  }
  std::memcpy(copy, *ppgpos, static_cast<SIZE_T>(c) * sizeof(GLYPHPOS));
  // Mapping the copy leaves the engine's array unmapped; done in place, an array the engine
  // returned twice would be mapped twice.
  for (ULONG i = 0; i < c; ++i) XF_Map(pxf, &copy[i].ptl, &copy[i].ptl, XF_KIND_POINTL, XF_MATRIX_PAGE, nullptr);
  header->pgpCopy = copy;
  *ppgpos = copy;
  return bResult;
}

}  // namespace

BOOL XF_STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  return EnumString(pstro, pc, ppgpos, STROBJ_bEnum);
}

BOOL XF_STROBJ_bEnumPositionsOnly(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  return EnumString(pstro, pc, ppgpos, STROBJ_bEnumPositionsOnly);
}

ULONG XF_XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  if (pxo == nullptr) return DDI_ERROR;
  PageTransform* pxf = Context(pxo);
  ULONG iResult = XFORMOBJ_iGetXform(Src(pxo), pxform);
  if (!Active(pxf) || pxform == nullptr) return iResult;
  // A transform maps (x, y) to (x eM11 + y eM21, x eM12 + y eM22); the page turn follows it, so
  // text runs the way the turned glyph bitmaps and positions do, and a font's glyphs take the
  // page's scale as well.
  const TransformMatrix& b = FollowsPageScale(pxo) ? pxf->mxScaledBitmap : pxf->mxBitmap;
  // The inputs are saved because each result needs two of them and the first assignment already
  // overwrites one. With b = {0, -1, 1, 0} and an identity g, the result is eM11 = 0, eM12 = 1,
  // eM21 = -1, eM22 = 0.
  const XFORML g = *pxform;
  pxform->eM11 = b.xx * g.eM11 + b.xy * g.eM12;
  pxform->eM12 = b.yx * g.eM11 + b.yy * g.eM12;
  pxform->eM21 = b.xx * g.eM21 + b.xy * g.eM22;
  pxform->eM22 = b.yx * g.eM21 + b.yy * g.eM22;
  return iResult;
}

// Serves pair 23 of the call table: the engine's matrix without the page's turn or scale.
ULONG XF_XFORMOBJ_iGetXformPlain(XFORMOBJ* pxo, XFORML* pxform) {
  return pxo == nullptr ? DDI_ERROR : XFORMOBJ_iGetXform(Src(pxo), pxform);
}

BOOL XF_XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  if (pxo == nullptr) return 0;
  // The engine writes its results to pvOut, and the steps below correct them in place.
  const BOOL ok = XFORMOBJ_bApplyXform(Src(pxo), iMode, cPoints, pvIn, pvOut);
  if (!ok || pvOut == nullptr) return ok;
  PageTransform* pxf = Context(pxo);
  // A font's glyphs turn and mirror with the page, as its matrix does: text sent from these
  // vectors (a downloaded font's cell, its upright test) must see the page's turn. The turn is
  // exact in 28.4 as in whole pixels.
  const bool forward = iMode == XF_LTOFX || iMode == XF_LTOL;
  if (forward && IsFontTransform(pxo) && Active(pxf) && (pxf->ulAngle != 0 || pxf->bMirror)) {
    // The cast serves both forward modes, as POINTL and POINTFIX are each a pair of LONGs.
    auto* out = static_cast<POINTL*>(pvOut);
    for (ULONG i = 0; i < cPoints; ++i) XF_RotatePoint(&out[i], pxf->ulAngle, pxf->bMirror, &out[i]);
  }
  if (!FollowsPageScale(pxo)) return ok;
  // Every mode maps vectors (the engine adds no offset), so a scale is a scale of each result.
  if (iMode == XF_LTOFX) {
    auto* out = static_cast<POINTFIX*>(pvOut);
    for (ULONG i = 0; i < cPoints; ++i) {
      XF_ScaleFix(pxf, &out[i].x, &out[i].x);
      XF_ScaleFix(pxf, &out[i].y, &out[i].y);
    }
  } else if (iMode == XF_LTOL) {
    auto* out = static_cast<POINTL*>(pvOut);
    for (ULONG i = 0; i < cPoints; ++i) {
      XF_ScaleLong(pxf, &out[i].x, &out[i].x);
      XF_ScaleLong(pxf, &out[i].y, &out[i].y);
    }
  } else {
    // Back from the device page into the font's units: the page's scale comes off again.
    const double s = static_cast<double>(pxf->eScale / 100.0f);
    // eScale is a percentage: at 150 the divisor s is 1.5, and a length of 300 comes back as 200.
    auto* out = static_cast<POINTL*>(pvOut);
    for (ULONG i = 0; i < cPoints; ++i) {
      out[i].x = static_cast<LONG>(std::lround(out[i].x / s));
      out[i].y = static_cast<LONG>(std::lround(out[i].y / s));
    }
  }
  return ok;
}
