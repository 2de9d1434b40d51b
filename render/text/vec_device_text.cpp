// Device-font text: the string converted to the printer font's code page, one record per glyph,
// and runs of glyphs handed to the PDL module's text primitives (glyphs the device font cannot
// print go out as images).
#include <cstring>

#include "config/util/ut_bytes.h"
#include "contracts/services/clip_rect_list.h"
#include "contracts/services/gdi_services_calls.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/fonts/device_fonts.h"
#include "plat/kernel.h"
#include "render/text/glyph_batches.h"
#include "render/text/vec_text.h"
#include "render/vector/vec_layer.h"

namespace {

// Prints a string with a font that the printer holds. Vec_DeviceFontTextOut allocates one block
// for the glyph records and the converted bytes, PrepareDeviceText fills it, and the font is
// selected from the first record's matrix before any glyph goes out. DrawDeviceGlyphRuns then
// groups neighbouring glyphs of the same kind into text calls and sends kind 0 glyphs as images.
// Under a complex clip the same runs are repeated for each clip rectangle that meets the string's
// box. The PDEV's slots can replace most helpers, with the functions of this layer as fallbacks.
constexpr DWORD kPrimTextColour = 30;
constexpr DWORD kPrimDeviceFont = 31;
constexpr DWORD kPrimText = 32;
constexpr DWORD kSlotTextColour = 30;
constexpr DWORD kSlotGlyphBitmap = 53;
constexpr DWORD kSlotGlyphKind = 68;
constexpr DWORD kSlotByteCount = 69;
constexpr DWORD kSlotBeginHook = 70;
constexpr DWORD kSlotGlyphMatrix = 72;

using PFN_TextColour = BOOL (*)(PDEV*, ULONG, ULONG, PVOID);
using PFN_SelectFont = BOOL (*)(PDEV*, STROBJ*, FONTOBJ*, CLIPOBJ*, BRUSHOBJ*, FLOAT, FLOAT, FLOAT, FLOAT, FLOAT, FLOAT,
                                const DeviceTextFont*);
using PFN_Text = BOOL (*)(PDEV*, STROBJ*, FONTOBJ*, CLIPOBJ*, BRUSHOBJ*, DWORD, const BYTE*, const DeviceGlyphRecord*,
                          const DeviceTextFont*);
using PFN_GlyphBitmap = BOOL (*)(PDEV*, STROBJ*, FONTOBJ*, CLIPOBJ*, HGLYPH, const POINTL*);
using PFN_GlyphKind = DWORD (*)(PDEV*, WCHAR, const BYTE*, const DeviceTextFont*);
using PFN_ByteCount = DWORD (*)(PDEV*, WCHAR, const BYTE*, const IFIMETRICS*);
using PFN_Matrix = BOOL (*)(PDEV*, const XFORML*, DWORD, const IFIMETRICS*, FLOAT*);
using PFN_BeginHook = BOOL (*)(PDEV*, STROBJ*, FONTOBJ*, CLIPOBJ*, BRUSHOBJ*, const DeviceTextFont*);
using PFN_BrushColour = ULONG (*)(PDEV*, BRUSHOBJ*);

template <typename F>
F SlotOr(PDEV* pdev, DWORD slot, F fallback) {
  F f = Vec_Slot<F>(pdev, slot);
  return f != nullptr ? f : fallback;
}

// Measures a vector after the transform. XF_LTOFX yields 28.4 fixed point, so the shift by 4 drops
// the fraction: an output of (48, 64) is measured as (3, 4). A failed transform gives 0.
LONG Length(PDEV* pdev, XFORMOBJ* pxo, LONG x, LONG y) {
  POINTL in{x, y}, out{};
  if (!GdiSvc_XFORMOBJ_bApplyXform(pdev, pxo, XF_LTOFX, 1, &in, &out)) return 0;
  return UT_Hypot(out.x >> 4, out.y >> 4);
}

// The working state of one text call. It owns nothing: records and mb both point into the block
// that Vec_DeviceFontTextOut allocates and frees. A drawCount of 0 means that the string holds
// only spaces and nothing needs drawing.
struct DeviceText {
  DeviceTextFont font;
  DeviceGlyphRecord* records;
  BYTE* mb;
  DWORD drawCount;
};

// The records of every glyph; FALSE on an enumeration error.
BOOL BuildDeviceGlyphRecords(PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, const XFORML& xform, LONG fixedAdvance,
                             DeviceText* t) {
  const IFIMETRICS* ifi = t->font.ifi;
  const bool dbcs = Vec_IsDbcsFont(ifi, pfo);
  const bool italic = (t->font.flags & kDeviceTextItalic) != 0;
  const bool vertical = (t->font.flags & kDeviceTextVertical) != 0;
  // Advances are computed here only for a fixed-pitch font whose string uses default placement;
  // otherwise the advance stays 0 and the engine's positions stand.
  const bool fixedPlacement = (ifi->jWinPitchAndFamily & 1) && (pstro->flAccel & SO_FLAG_DEFAULT_PLACEMENT);
  auto byteCount = SlotOr<PFN_ByteCount>(pdev, kSlotByteCount, &Vec_GetCharByteCount);
  auto kind = SlotOr<PFN_GlyphKind>(pdev, kSlotGlyphKind, &Vec_IsNotPrivateUseChar);
  auto matrix = SlotOr<PFN_Matrix>(pdev, kSlotGlyphMatrix, &Vec_GetGlyphMatrix);
  GlyphBatches batches(pdev, pstro);
  const ULONG total = batches.total();
  ULONG spaces = 0;
  const BYTE* mb = t->mb;
  GLYPHPOS* pgp = nullptr;
  ULONG batch = 0, first = 0;
  while (batches.Next(&pgp, &batch, &first)) {
    for (ULONG k = 0, done = first; k < batch; ++k, ++done) {
      DeviceGlyphRecord& r = t->records[done];
      const WCHAR wc = pstro->pwszOrg[done];
      r.pgp = &pgp[k];
      r.byteCount = byteCount(pdev, wc, mb, ifi);
      r.kind = kind(pdev, wc, mb, &t->font);
      if (wc == u' ') ++spaces;
      if (vertical && r.byteCount == 2) {
        matrix(pdev, &xform, VEC_MATRIX_VERTICAL | (italic ? VEC_MATRIX_ITALIC : 0), ifi, r.matrix);
        // A two-byte glyph in a vertical font is moved by half the font box's top, scaled by the
        // matrix. With matrix[0] = 100, a top of 880 and 1000 units per em, x moves by 100 * 880 /
        // 1000 / 2 = 44. The wide type keeps the product from overflowing, and an em of 0 is
        // replaced by 1 to avoid dividing by zero.
        const long long top = ifi->rclFontBox.top, u = ifi->fwdUnitsPerEm ? ifi->fwdUnitsPerEm : 1;
        r.x = pgp[k].ptl.x + static_cast<LONG>(static_cast<long long>(r.matrix[0]) * top / u / 2);
        r.y = pgp[k].ptl.y + static_cast<LONG>(static_cast<long long>(r.matrix[2]) * top / u / 2);
      } else {
        matrix(pdev, &xform, VEC_MATRIX_HORIZONTAL | (italic ? VEC_MATRIX_ITALIC : 0), ifi, r.matrix);
        r.x = pgp[k].ptl.x;
        r.y = pgp[k].ptl.y;
      }
      r.advance = 0;
      if (fixedPlacement) {
        if (dbcs) {
          // With the flag set, a two-byte glyph is exactly two rounded-up halves, so an em width
          // of 25 gives 26 and 13. Without it the same em gives 25 and 12.
          if (pdev->dwFontFlags & VEC_TEXT_HALF_WIDTH_ROUNDED) {
            const LONG h = (t->font.emWidth + 1) / 2;
            r.advance = r.byteCount == 2 ? 2 * h : h;
          } else {
            r.advance = r.byteCount == 2 ? t->font.emWidth : (t->font.emWidth >> 1);
          }
        } else {
          // Glyphs after the first in a batch are placed by adding the advance to the previous
          // record, and they share the first glyph's y. A first x of 100 with an advance of 12
          // gives 112, then 124. Each new batch starts again from the engine's position.
          if (k > 0) {
            r.x = t->records[done - 1].x + fixedAdvance;
            r.y = t->records[done - k].y;
          }
          r.advance = fixedAdvance;
        }
      }
      // The byte pointer has to move in step with the glyphs, because the slot functions look at
      // the bytes of the current character.
      if (mb != nullptr) mb += r.byteCount == 2 ? 2 : 1;
    }
  }
  if (batches.failed()) return FALSE;
  t->drawCount = spaces == total ? 0 : total;
  return TRUE;
}

// Fills the font description, converts the string and builds the records. It expects a zeroed
// DeviceText with records and mb already set, since the style flags are only ever added. FALSE
// means that the string cannot be printed with this font.
BOOL PrepareDeviceText(PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, DWORD index, DeviceText* t) {
  const ULONG count = pstro->cGlyphs & 0x7FFFFFFF;
  const bool substituted = pdev->bFontSubst && index != 0;
  // The caller's index counts only when substitution is on and the index is not 0; otherwise the
  // font's own face number selects the device font.
  const DWORD f = substituted ? index : pfo->iFace;
  const DeviceFontRecord* record = PDL_DeviceFontRecord(pdev, f);
  if (record == nullptr) return FALSE;
  const IFIMETRICS* deviceIfi = DeviceFontMetrics(record);
  t->font.deviceFont = f;
  t->font.substituted = substituted ? 1 : 0;
  // dpwszFamilyName is a byte offset from the start of the metrics, hence the byte pointer
  // arithmetic. A leading @ marks the vertical variant of a double-byte font.
  const WCHAR* family =
      reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(deviceIfi) + deviceIfi->dpwszFamilyName);
  if (Vec_IsDbcsFont(deviceIfi, pfo) && family[0] == u'@') t->font.flags |= kDeviceTextVertical;
  if ((pfo->flFontType & FO_SIM_ITALIC) || (record->style & kDeviceFontItalic)) t->font.flags |= kDeviceTextItalic;
  if ((pfo->flFontType & FO_SIM_BOLD) || (record->style & kDeviceFontBold)) t->font.flags |= kDeviceTextBold;
  // Under substitution the measurements come from the font the document asked for, while the
  // vertical flag above came from the device font's name.
  t->font.ifi = substituted ? GdiSvc_FONTOBJ_pifi(pdev, pfo) : deviceIfi;
  if (t->font.ifi == nullptr) return FALSE;
  XFORMOBJ* pxo = GdiSvc_FONTOBJ_pxoGetXform(pdev, pfo);
  if (pxo == nullptr) return FALSE;
  XFORML xform{};
  GdiSvc_XFORMOBJ_iGetXform(pdev, pxo, &xform);
  const IFIMETRICS* ifi = t->font.ifi;
  t->font.emHeight = Length(pdev, pxo, 0, ifi->fwdUnitsPerEm);
  t->font.emWidth = Length(pdev, pxo, ifi->fwdUnitsPerEm, 0);
  const LONG fixedAdvance = Vec_IsDbcsFont(ifi, pfo) ? 0 : Length(pdev, pxo, ifi->fwdAveCharWidth, 0);
  // The size passed here must match the 2 * count + 2 bytes that Vec_DeviceFontTextOut reserves
  // behind the records.
  const int n = WideCharToMultiByte(Vec_CharSetToCodePage(pdev, pstro, ifi->jWinCharSet), 0, pstro->pwszOrg,
                                    static_cast<int>(count), reinterpret_cast<LPSTR>(t->mb),
                                    static_cast<int>(2 * count + 2), nullptr, nullptr);
  // The printer takes the code page's bytes; a string the code page cannot express has no codes
  // in the font, and its UTF-16 units sent in their place would print other characters.
  if (n <= 0) return FALSE;
  return BuildDeviceGlyphRecords(pdev, pstro, pfo, xform, fixedAdvance, t);
}

// Walks the records once and sends each run as it ends. With one-byte glyphs of kinds 1, 1, 0, 1
// it sends two glyphs from byte 0, then one image, then one glyph from byte 3. A failure ends the
// loop instead of returning, so the colour transform is still released.
BOOL DrawDeviceGlyphRuns(PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, BRUSHOBJ* pboFore, DeviceText* t,
                         bool firstPass) {
  auto brushColour = SlotOr<PFN_BrushColour>(pdev, kSlotTextColour, &Vec_GetTextBrushColor);
  const ULONG c = brushColour(pdev, pboFore);
  auto textColor = Vec_Prim<PFN_TextColour>(pdev, kPrimTextColour);
  auto text = Vec_Prim<PFN_Text>(pdev, kPrimText);
  auto bitmap = SlotOr<PFN_GlyphBitmap>(pdev, kSlotGlyphBitmap, &Vec_DrawGlyphBitmap);
  // The text colour is converted for the foreground brush, for the runs and the glyph images.
  PVOID transform = Vec_ColourTransformForBrush(pdev, pboFore);
  SlotOr<PFN_BeginHook>(pdev, kSlotBeginHook, &Vec_DeviceTextBeginHook)(pdev, pstro, pfo, pco, pboFore, &t->font);
  const ULONG count = pstro->cGlyphs & 0x7FFFFFFF;
  ULONG start = 0;
  DWORD startByte = 0, position = 0;
  BOOL result = TRUE;
  for (ULONG i = 0; i < count && result; ++i) {
    const DeviceGlyphRecord& r = t->records[i];
    const bool last = i + 1 == count;
    // A kind 0 glyph is a run of its own, because the image function takes one glyph at a time.
    const bool ends = r.kind == 0 || last || t->records[i + 1].kind != r.kind;
    // The byte offset must advance before the early continue, or the next run would start at the
    // wrong character. A reported count of 0 still moves one byte, as in BuildDeviceGlyphRecords.
    position += t->mb ? (r.byteCount ? r.byteCount : 1) : 2;
    if (!ends) continue;
    if (r.kind == 0) {
      // Images go out on the first pass only. The image function receives the whole clip, so
      // calling it again for each rectangle would paint the same glyph repeatedly.
      if (firstPass) {
        if (textColor) textColor(pdev, c, 0, transform);
        const POINTL origin{r.x, r.y};
        result = bitmap(pdev, pstro, pfo, pco, r.pgp->hg, &origin);
      }
    } else {
      if (textColor) textColor(pdev, c, 1, transform);
      const BYTE* run = t->mb ? t->mb + startByte : reinterpret_cast<const BYTE*>(pstro->pwszOrg + start);
      result =
          text != nullptr && text(pdev, pstro, pfo, pco, pboFore, i + 1 - start, run, &t->records[start], &t->font);
    }
    start = i + 1;
    startByte = position;
  }
  Vec_ReleaseColourTransform(transform);
  return result;
}

// One pass of the glyph runs under one rectangle of the clip that meets the string's box.
struct ClippedPass {
  PDEV* pdev;
  STROBJ* pstro;
  FONTOBJ* pfo;
  CLIPOBJ* pco;
  BRUSHOBJ* pboFore;
  DeviceText* t;
  RECTL box;
  bool first = true;

  // Draws the runs under one rectangle, or skips it with TRUE when it misses the string's box. The
  // rectangle is a copy, so normalizing it leaves the clip list alone. The first flag falls only
  // after a real draw, so skipped rectangles do not use up the pass that paints the images.
  BOOL Under(RECTL r) {
    RectNormalize(&r);
    if (Vec_RectsDisjoint(&r, &box)) return TRUE;
    if (Vec_RectContains(&r, &box))
      VecP_ResetClip(pdev);
    else
      VecP_SetClipRect(pdev, &r);
    const BOOL drawn = DrawDeviceGlyphRuns(pdev, pstro, pfo, pco, pboFore, t, first);
    first = false;
    return drawn;
  }
};

// The engine answers the start of an enumeration with the rectangle count or 0xFFFFFFFF when it
// did not count them, which is every complex region under no limit; a region of the turned page
// answers 1 once its conversion has started. A complex region is never empty, so 0 is a start
// that failed. A batch the enumeration left unfilled keeps the count it was handed.
constexpr ULONG kStartFailed = 0;
constexpr ULONG kEnumError = 0xFFFFFFFF;

// The runs once under every rectangle of a clip that the PDL module cannot take as one clip:
// from the clip-rectangle list, or from the engine's enumeration when the list cannot be had.
// A clip that cannot be walked fails the text: nothing of it may be reported drawn.
BOOL DrawDeviceGlyphRunsClipped(PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, BRUSHOBJ* pboFore,
                                DeviceText* t) {
  ClippedPass pass{pdev, pstro, pfo, pco, pboFore, t, pstro->rclBkGround};
  RectNormalize(&pass.box);
  if (ClipRectList* list = Vec_ClipList(pdev)) {
    if (list->entries.pfnSetClip(list, pco, &pco->rclBounds, CLIP_MERGE_VERTICAL)) {
      const ULONG count = list->entries.pfnGetCount(list);
      const RECTL* rects = list->entries.pfnGetRects(list);
      // An empty list succeeds with nothing drawn; a list that reports rectangles but returns no
      // array fails.
      BOOL result = count == 0 || rects != nullptr;
      for (ULONG i = 0; i < count && result; ++i) result = pass.Under(rects[i]);
      // Detaches the clip from the list on success and on failure alike, before the result is
      // returned.
      list->entries.pfnSetClip(list, nullptr, nullptr, CLIP_MERGE_VERTICAL);
      return result;
    }
  }
  if (GdiSvc_CLIPOBJ_cEnumStart(pdev, pco, FALSE, CT_RECTANGLES, CD_ANY, 0) == kStartFailed) return FALSE;
  for (BOOL more = TRUE; more;) {
    struct {
      ULONG c;
      RECTL rcl[1];
    } e{kEnumError, {}};
    more = GdiSvc_CLIPOBJ_bEnum(pdev, pco, sizeof e, reinterpret_cast<ULONG*>(&e));
    if (e.c == kEnumError) return FALSE;
    // The buffer has room for one rectangle, and the second bound keeps a larger reported count
    // from reading past it. The batch is drawn before more is tested, since the final batch can
    // still carry a rectangle.
    for (ULONG k = 0; k < e.c && k < 1; ++k) {
      if (!pass.Under(e.rcl[k])) return FALSE;
    }
  }
  return TRUE;
}

}  // namespace

// Touching edges do not count as disjoint: a right edge of 10 meets a left edge of 10, and the
// runs are drawn under that rectangle.
BOOL Vec_RectsDisjoint(const RECTL* a, const RECTL* b) {
  return a->left > b->right || a->top > b->bottom || a->right < b->left || a->bottom < b->top;
}

// All four comparisons are strict, so a box that shares an edge with the rectangle is not
// contained and ClippedPass sets the clip for it.
BOOL Vec_RectContains(const RECTL* a, const RECTL* b) {
  return a->left < b->left && a->top < b->top && a->right > b->right && a->bottom > b->bottom;
}

// Sets the colour for glyphs drawn as images: the third argument is 0 here, as for the images in
// DrawDeviceGlyphRuns, where text runs pass 1.
void Vec_SelectTextColor(PDEV* pdev, BRUSHOBJ* pboFore) {
  const ULONG c = SlotOr<PFN_BrushColour>(pdev, kSlotTextColour, &Vec_GetTextBrushColor)(pdev, pboFore);
  PVOID transform = Vec_ColourTransformForBrush(pdev, pboFore);
  if (auto textColor = Vec_Prim<PFN_TextColour>(pdev, kPrimTextColour)) textColor(pdev, c, 0, transform);
  Vec_ReleaseColourTransform(transform);
}

BOOL Vec_DeviceFontTextOut(PDEV* pdev, SURFOBJ* /*pso*/, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, BRUSHOBJ* pboFore,
                           DWORD deviceFont) {
  if (pstro == nullptr || pfo == nullptr || (pstro->cGlyphs & 0x7FFFFFFF) == 0 || pstro->pwszOrg == nullptr)
    return FALSE;
  auto selectFont = Vec_Prim<PFN_SelectFont>(pdev, kPrimDeviceFont);
  if (selectFont == nullptr || Vec_Prim<PFN_Text>(pdev, kPrimText) == nullptr) return FALSE;
  const SIZE_T count = pstro->cGlyphs & 0x7FFFFFFF;
  // One block holds count + 1 records followed by 2 * count + 2 bytes of text, so 10 glyphs take
  // 11 records and 22 bytes. Zeroed memory gives every record a known start.
  const SIZE_T bytes = sizeof(DeviceGlyphRecord) * (count + 1) + 2 * count + 2;
  BYTE* block = static_cast<BYTE*>(HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, bytes));
  if (block == nullptr) {
    Vec_SetOutOfMemory(pdev);
    return FALSE;
  }
  DeviceText t{};
  t.records = reinterpret_cast<DeviceGlyphRecord*>(block);
  t.mb = block + sizeof(DeviceGlyphRecord) * (count + 1);
  BOOL result = PrepareDeviceText(pdev, pstro, pfo, deviceFont, &t);
  if (result && t.drawCount != 0) {
    const FLOAT* m = t.records[0].matrix;
    result = selectFont(pdev, pstro, pfo, pco, pboFore, m[0], m[1], m[2], m[3], m[4], m[5], &t.font);
    if (result) {
      if (pdev->dwFontFlags & VEC_TEXT_COMPLEX_CLIP) {
        result = DrawDeviceGlyphRunsClipped(pdev, pstro, pfo, pco, pboFore, &t);
        // Cleared once the clipped runs are done, so that the flag does not carry over to the next
        // string.
        pdev->dwFontFlags &= ~VEC_TEXT_COMPLEX_CLIP;
      } else {
        result = DrawDeviceGlyphRuns(pdev, pstro, pfo, pco, pboFore, &t, true);
      }
    }
  }
  HeapFree(pdev->hHeap, 0, block);
  return result;
}
