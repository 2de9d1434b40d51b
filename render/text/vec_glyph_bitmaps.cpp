// Glyph records shared by the non-device text paths, and glyphs printed as small images.
#include <algorithm>
#include <cstring>
#include <vector>

#include "contracts/device/call_record.h"
#include "contracts/services/gdi_services_calls.h"
#include "contracts/device/pdev.h"
#include "plat/kernel.h"
#include "render/text/glyph_batches.h"
#include "render/text/vec_text.h"
#include "render/vector/vec_layer.h"

namespace {

// Builds the per-glyph records for text that does not use a printer font, and paints glyphs as
// one-bit images. Vec_BitmapTextOut builds the records, sets the colour and draws the glyphs one
// by one, by default through Vec_DrawGlyphBitmap. That function hands the bits to the PDL module,
// or goes through a temporary bitmap and the bit-block slot when the clip is complex. For
// downloaded text, Vec_BuildGlyphRecords also compares each glyph with the clip and marks those
// that are outside or cross it. The rectangle and region tests serve these decisions.
constexpr DWORD kPrimDrawBitmap = 33;
constexpr DWORD kPrimTransformGlyph = 35;
constexpr DWORD kSlotGlyphBitmap = 53;
constexpr DWORD kSlotBitBlt = 2;

// The PDL module paints the glyph's rows, (width + 7) / 8 bytes each, top row first.
using PFN_DrawBitmap = BOOL (*)(PDEV*, const BYTE*, const RECTL*);
using PFN_TransformGlyph = ULONG (*)(PDEV*, STROBJ*, FONTOBJ*, const IFIMETRICS*, XFORMOBJ*, LONG);
using PFN_GlyphBitmap = BOOL (*)(PDEV*, STROBJ*, FONTOBJ*, CLIPOBJ*, HGLYPH, const POINTL*);
using PFN_BitBlt = BOOL (*)(PDEV*, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                            BRUSHOBJ*, POINTL*, ROP4);

// Asks the engine for the bitmap of a single glyph and returns null unless exactly one came back.
// The caller must not free the result, which is the engine's memory.
GLYPHBITS* GlyphBits(PDEV* pdev, FONTOBJ* pfo, HGLYPH hg) {
  GLYPHDATA* gd = nullptr;
  if (GdiSvc_FONTOBJ_cGetGlyphs(pdev, pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) != 1 || gd == nullptr)
    return nullptr;
  return gd->gdf.pgb;
}

// Rows are padded to whole bytes, so a glyph 9 pixels wide takes (9 + 7) / 8 = 2 bytes a row.
DWORD GlyphRowBytes(const GLYPHBITS* gb) { return (static_cast<DWORD>(gb->sizlBitmap.cx) + 7) / 8; }

// The region's rectangles that meet the box; FALSE on an enumeration error.
BOOL RegionRects(PDEV* pdev, CLIPOBJ* pco, std::vector<RECTL>* out) {
  if (pco->iDComplexity != DC_COMPLEX) {
    out->push_back(pco->rclBounds);
    return TRUE;
  }
  GdiSvc_CLIPOBJ_cEnumStart(pdev, pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
  for (bool more = true; more;) {
    struct {
      ULONG c;
      RECTL rcl[8];
    } e{};
    more = GdiSvc_CLIPOBJ_bEnum(pdev, pco, sizeof e, reinterpret_cast<ULONG*>(&e)) != FALSE;
    // The buffer holds eight rectangles, so a larger count cannot be a valid batch and would read
    // past the array.
    if (e.c > 8) return FALSE;
    for (ULONG k = 0; k < e.c; ++k) out->push_back(e.rcl[k]);
    // A ceiling on the total, so that an enumeration that never reports its end cannot loop and
    // allocate without limit.
    if (out->size() > 1000000) return FALSE;
  }
  return TRUE;
}

}  // namespace

// Strict comparisons: rectangles that only touch are not outside each other.
BOOL Vec_RectOutside(const RECTL* a, const RECTL* b) {
  return a->right < b->left || a->bottom < b->top || b->right < a->left || b->bottom < a->top;
}

// Tests whether a lies within b, the reverse of the argument order in Vec_RectContains. A shared
// edge fails the test.
BOOL Vec_RectStrictlyInside(const RECTL* a, const RECTL* b) {
  return b->left < a->left && a->left < b->right && b->top < a->top && a->top < b->bottom && b->left < a->right &&
         a->right < b->right && b->top < a->bottom && a->bottom < b->bottom;
}

// Every horizontal band of the box between two rectangle edges must be covered from the box's
// left to its right by the rectangles of that band; a gap between two bands is outside.
BOOL Vec_RectInClipRegion(PDEV* pdev, const RECTL* box, CLIPOBJ* pco) {
  // No clip, or an empty box, counts as inside. A failed enumeration counts as not inside, so the
  // caller treats the glyph as crossing the clip.
  if (pco == nullptr) return TRUE;
  if (box->left >= box->right || box->top >= box->bottom) return TRUE;
  std::vector<RECTL> rects;
  if (!RegionRects(pdev, pco, &rects)) return FALSE;
  // The box is cut at each rectangle edge that falls within it, so a rectangle covers a band
  // either over its full height or not at all. Removing duplicates avoids bands of no height.
  std::vector<LONG> ys{box->top, box->bottom};
  for (const RECTL& r : rects) {
    if (r.top > box->top && r.top < box->bottom) ys.push_back(r.top);
    if (r.bottom > box->top && r.bottom < box->bottom) ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<std::pair<LONG, LONG>> spans;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    const LONG top = ys[i], bottom = ys[i + 1];
    spans.clear();
    for (const RECTL& r : rects)
      if (r.top <= top && r.bottom >= bottom && r.left < r.right) spans.push_back({r.left, r.right});
    std::sort(spans.begin(), spans.end());
    // Sweeps the sorted spans from the left. For a box from 0 to 10, spans 0-4 and 4-10 move
    // covered to 4 and then 10. Spans 0-4 and 5-10 stop at 4, because 5 lies beyond it, and the
    // box is not inside.
    LONG covered = box->left;
    for (const auto& s : spans) {
      if (s.first > covered) break;
      covered = std::max(covered, s.second);
      if (covered >= box->right) break;
    }
    if (covered < box->right) return FALSE;
  }
  return TRUE;
}

// Returns 0 when both axes keep their direction, 1 when x turns to positive y and y to negative x,
// and -1 for anything else, a failed transform included. Vectors of 1000 units keep small scales
// from rounding to zero: a factor of 0.01 still gives 10.
LONG Vec_GetTextOrientation(PDEV* pdev, XFORMOBJ* pxo) {
  POINTL in[2] = {{1000, 0}, {0, 1000}}, out[2] = {};
  if (pxo == nullptr || !GdiSvc_XFORMOBJ_bApplyXform(pdev, pxo, XF_LTOL, 2, in, out)) return -1;
  if (out[0].x > 0 && out[0].y == 0 && out[1].x == 0 && out[1].y > 0) return 0;
  if (out[0].x == 0 && out[0].y > 0 && out[1].x < 0 && out[1].y == 0) return 1;
  return -1;
}

// Fills one record and one position per glyph. Returns -1 on failure, 0 when downloaded text holds
// only spaces, and otherwise the glyph count. The caller supplies both arrays with room for every
// glyph, and codes holds two bytes per glyph when it is given.
LONG Vec_BuildGlyphRecords(PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, XFORMOBJ* pxo, const BYTE* codes,
                           BOOL download, GlyphRecord* records, GLYPHPOS* positions, const IFIMETRICS* ifi) {
  const ULONG total = pstro->cGlyphs & 0x7FFFFFFF;
  DWORD clipClass = 0;
  if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL)
    clipClass = (pdev->dwFontFlags & VEC_TEXT_COMPLEX_CLIP) ? 3 : 1;
  POINTL advance{0, 0};
  bool fixed = false;
  if (ifi != nullptr && !Vec_IsDbcsFont(ifi, nullptr) && (ifi->jWinPitchAndFamily & 1) &&
      (pstro->flAccel & SO_FLAG_DEFAULT_PLACEMENT) && (pstro->flAccel & 0x70) && pxo != nullptr) {
    POINTL in{ifi->fwdAveCharWidth, 0};
    fixed = GdiSvc_XFORMOBJ_bApplyXform(pdev, pxo, XF_LTOL, 1, &in, &advance) != FALSE;
  }
  const LONG orientation = Vec_GetTextOrientation(pdev, pxo);
  const bool glyphIndexText = (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0;
  ULONG spaces = 0;
  GlyphBatches batches(pdev, pstro);
  const BYTE* code = codes;
  GLYPHPOS* pgp = nullptr;
  ULONG batch = 0, first = 0;
  while (batches.Next(&pgp, &batch, &first)) {
    POINTL base{};
    for (ULONG k = 0, done = first; k < batch; ++k, ++done) {
      GlyphRecord& r = records[done];
      // The position is copied, so the record stays valid without the batch's array and can be
      // corrected without changing the engine's data.
      positions[done] = pgp[k];
      r.pgp = &positions[done];
      // In a fixed-pitch string each glyph is placed one advance after the one before it, and the
      // first glyph of each batch resets the base to the engine's position.
      if (fixed && k > 0) {
        base.x += advance.x;
        base.y += advance.y;
        positions[done].ptl = base;
      } else {
        base = pgp[k].ptl;
      }
      r.x = positions[done].ptl.x;
      r.y = positions[done].ptl.y;
      r.orientation = orientation;
      r.mode = download ? 1 : 0;
      if (!download || code == nullptr) continue;
      r.byteCount = 2;
      // Codes are stored high byte first, so bytes 0x00 and 0x20 make 0x0020, a space. In
      // glyph-index text the same number is only an index, so it is not counted.
      r.code = static_cast<WORD>(code[0] << 8 | code[1]);
      if (!glyphIndexText && r.code == 0x0020) ++spaces;
      if (clipClass != 0) {
        GLYPHBITS* gb = GlyphBits(pdev, pfo, positions[done].hg);
        if (gb == nullptr) return -1;
        const RECTL boxr{gb->ptlOrigin.x + r.x, gb->ptlOrigin.y + r.y, gb->ptlOrigin.x + r.x + gb->sizlBitmap.cx,
                         gb->ptlOrigin.y + r.y + gb->sizlBitmap.cy};
        const RECTL& b = pco->rclBounds;
        if (boxr.right < b.left || b.right < boxr.left || b.top > boxr.bottom || b.bottom < boxr.top) {
          // Mode -1 marks a glyph wholly outside the clip bounds. Under a complex clip, mode 0
          // with crossesClip marks one that is not fully inside the region. The cheap bounds test
          // comes first, so the region is enumerated only for glyphs that pass it.
          r.mode = -1;
        } else if (clipClass == 3 && (!Vec_RectStrictlyInside(&boxr, &b) || !Vec_RectInClipRegion(pdev, &boxr, pco))) {
          r.mode = 0;
          r.crossesClip = 1;
        }
      }
      code += 2;
    }
  }
  if (batches.failed()) return -1;
  if (download && codes != nullptr && !glyphIndexText && spaces == total) return 0;
  return static_cast<LONG>(total);
}

// Paints a glyph through the bit-block slot so that the complex clip applies to it. The surface,
// clip and brush come from the recorded driver call, not from the parameters. The box must have
// the glyph bitmap's size, since its height drives the row copy.
BOOL Vec_BltGlyphClipped(PDEV* pdev, GLYPHBITS* bits, const RECTL* box) {
  const DdiCallRecord* call = &pdev->CallRecord;
  SURFOBJ* target = reinterpret_cast<SURFOBJ*>(call->args[0]);
  CLIPOBJ* pco = reinterpret_cast<CLIPOBJ*>(call->args[3]);
  BRUSHOBJ* brush = reinterpret_cast<BRUSHOBJ*>(call->args[6]);
  if (target == nullptr || brush == nullptr) return FALSE;
  const LONG width = box->right - box->left, height = box->bottom - box->top;
  SIZEL size{width, height};
  // Bitmap rows are aligned to four bytes while glyph rows are aligned to one. A width of 33 needs
  // 8 bytes a row here but 5 in the glyph, so the rows are copied one at a time.
  HBITMAP hbm = EngCreateBitmap(size, ((width + 31) / 32) * 4, BMF_1BPP, BMF_TOPDOWN, nullptr);
  if (hbm == nullptr) return FALSE;
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  if (so == nullptr) {
    EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    return FALSE;
  }
  const DWORD rowBytes = GlyphRowBytes(bits);
  const bool mono = pdev->wOutputBpp == 1;
  for (LONG y = 0; y < height; ++y) {
    BYTE* dst = static_cast<BYTE*>(so->pvScan0) + static_cast<LONG_PTR>(y) * so->lDelta;
    const BYTE* src = bits->aj + static_cast<SIZE_T>(y) * rowBytes;
    for (DWORD b = 0; b < rowBytes; ++b) dst[b] = mono ? static_cast<BYTE>(~src[b]) : src[b];
  }
  RECTL target_box = *box;
  POINTL src{0, 0};
  BOOL result = FALSE;
  if (auto blt = Vec_Slot<PFN_BitBlt>(pdev, kSlotBitBlt))
    result = blt(pdev, target, so, nullptr, pco, nullptr, &target_box, &src, nullptr, brush, nullptr, 0xB8B8);
  // The surface is unlocked before it is deleted, and both happen whether or not the blit
  // succeeded.
  EngUnlockSurface(so);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
  return result;
}

BOOL Vec_DrawGlyphBitmap(PDEV* pdev, STROBJ* /*pstro*/, FONTOBJ* pfo, CLIPOBJ* pco, HGLYPH hg, const POINTL* origin) {
  GLYPHBITS* gb = GlyphBits(pdev, pfo, hg);
  if (gb == nullptr || gb->sizlBitmap.cx < 1 || gb->sizlBitmap.cy < 1) return FALSE;
  const SIZE_T bytes = static_cast<SIZE_T>(GlyphRowBytes(gb)) * static_cast<SIZE_T>(gb->sizlBitmap.cy);
  bool blank = true;
  for (SIZE_T i = 0; i < bytes && blank; ++i) blank = gb->aj[i] == 0;
  // A glyph with no set bits, such as a space, counts as drawn without any output.
  if (blank) return TRUE;
  const RECTL box{gb->ptlOrigin.x + origin->x, gb->ptlOrigin.y + origin->y,
                  gb->ptlOrigin.x + origin->x + gb->sizlBitmap.cx, gb->ptlOrigin.y + origin->y + gb->sizlBitmap.cy};
  if (pco != nullptr && (pco->iDComplexity == DC_RECT || pco->iDComplexity == DC_COMPLEX)) {
    // A glyph outside the clip bounds is a success too; FALSE would stop the caller's loop and
    // fail the whole string.
    if (Vec_RectOutside(&box, &pco->rclBounds)) return TRUE;
    if (pco->iDComplexity == DC_COMPLEX && (pdev->dwFontFlags & VEC_TEXT_COMPLEX_CLIP))
      return Vec_BltGlyphClipped(pdev, gb, &box);
  }
  auto draw = Vec_Prim<PFN_DrawBitmap>(pdev, kPrimDrawBitmap);
  return draw != nullptr ? draw(pdev, gb->aj, &box) : FALSE;
}

BOOL Vec_CanDownloadText(PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro) {
  if (pstro == nullptr || pfo == nullptr || pstro->pwszOrg == nullptr || (pstro->cGlyphs & 0x7FFFFFFF) == 0)
    return FALSE;
  // An iUniq of 0 tells the driver not to cache the font, so its glyphs are not downloaded.
  if (pfo->iUniq == 0) return FALSE;
  XFORMOBJ* pxo = GdiSvc_FONTOBJ_pxoGetXform(pdev, pfo);
  const IFIMETRICS* ifi = GdiSvc_FONTOBJ_pifi(pdev, pfo);
  if (pxo == nullptr || ifi == nullptr) return FALSE;
  auto transform = Vec_Prim<PFN_TransformGlyph>(pdev, kPrimTransformGlyph);
  return transform != nullptr && transform(pdev, pstro, pfo, ifi, pxo, Vec_GetTextOrientation(pdev, pxo)) != 0;
}

BOOL Vec_BitmapTextOut(PDEV* pdev, SURFOBJ* /*pso*/, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, BRUSHOBJ* pboFore) {
  if (pstro == nullptr || pfo == nullptr || (pstro->cGlyphs & 0x7FFFFFFF) == 0) return FALSE;
  XFORMOBJ* pxo = GdiSvc_FONTOBJ_pxoGetXform(pdev, pfo);
  const IFIMETRICS* ifi = GdiSvc_FONTOBJ_pifi(pdev, pfo);
  if (pxo == nullptr || ifi == nullptr) return FALSE;
  const SIZE_T count = pstro->cGlyphs & 0x7FFFFFFF;
  const SIZE_T bytes = (sizeof(GlyphRecord) + sizeof(GLYPHPOS)) * (count + 1);
  BYTE* block = static_cast<BYTE*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, bytes));
  if (block == nullptr) {
    Vec_SetOutOfMemory(pdev);
    return FALSE;
  }
  // The block holds count + 1 records followed by count + 1 positions, and each record points into
  // the second half. It must therefore stay allocated until the last glyph is drawn.
  auto* records = reinterpret_cast<GlyphRecord*>(block);
  auto* positions = reinterpret_cast<GLYPHPOS*>(block + sizeof(GlyphRecord) * (count + 1));
  // Without codes or download, the clip tests and the space count are skipped, so the result is
  // either the full glyph count or -1.
  const LONG n = Vec_BuildGlyphRecords(pdev, pstro, pfo, pco, pxo, nullptr, FALSE, records, positions, ifi);
  BOOL result = n >= 0;
  if (n > 0) {
    Vec_SelectTextColor(pdev, pboFore);
    auto glyph = Vec_Slot<PFN_GlyphBitmap>(pdev, kSlotGlyphBitmap);
    if (glyph == nullptr) glyph = &Vec_DrawGlyphBitmap;
    for (LONG i = 0; i < n && result; ++i) {
      const POINTL origin = records[i].pgp->ptl;
      result = glyph(pdev, pstro, pfo, pco, records[i].pgp->hg, &origin);
    }
  }
  HeapFree(pdev->hHeap, 0, block);
  // Cleared only after the loop, because Vec_DrawGlyphBitmap reads the flag to choose the clipped
  // path.
  pdev->dwFontFlags &= ~VEC_TEXT_COMPLEX_CLIP;
  return result;
}
