/*
 * Sends fonts to the printer during a job and prints text with them, as TrueType outlines or as
 * bitmaps. PDL_ChooseFontMode runs first for a text call: it picks the mode, opens the font file
 * if outlines are wanted, and leaves size, angle and preparation in the text state.
 * PDL_DownloadFontHeader then settles the format and stores it in the cache slot; sizing, sending
 * and drawing of characters branch on that slot value, not on the mode of the call.
 * PDL_DestroyFont ends the preparation, after which outline characters can no longer be sized or
 * sent.
 */
#include "pdl/pclxl/text/xl_text_download.h"

#include <cstdlib>

#include "contracts/services/gdi_services_calls.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "encoding/pclxl/xl_emitter.h"
#include "pdl/pclxl/fonts/xl_font_download.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/text/xl_text.h"
#include "pdl/pclxl/state/xl_text_state.h"
#include "pdl/pclxl/stream/xl_writer.h"
#include "plat/spooler.h"

static_assert(sizeof(XlTrueTypeData) <= 48, "the cache's shared buffer holds the font preparation");

namespace {

constexpr DWORD kDmttDownloadOutline = 4;
// Upper bound of the slot walk in PDL_RemoveFont.
constexpr LONG kCacheSlots = 32;
constexpr DWORD kSlotIdentifier = 1;
constexpr DWORD kSlotCellWidth = 12;
constexpr DWORD kSlotCellHeight = 13;
// Keys for SlotValue and SetSlotValue. They are numbered apart from the SlotInfo keys above: 1 is
// the code map here but the identifier there, so a key must go to the matching helper.
constexpr DWORD kSlotUniq = 2, kSlotTTUniq = 3, kSlotFontType = 4, kSlotGlyphFormat = 5, kSlotCodeMap = 1;
// Styles the engine adds to a face. The outlines in the font file lack them, so
// PDL_DownloadFontHeader sends such fonts as bitmaps.
constexpr FLONG kSimulations = FO_SIM_BOLD | FO_SIM_ITALIC;

// A slot is the download-font cache's: its fields are read and set through the driver services
// that answer for the cache (62, 64, 65), never by the cache's layout.
ULONG_PTR SlotInfo(PDEV* pdev, PVOID slot, DWORD key) {
  // A missing device, a missing service and a failed call all read as 0, so callers must take 0 as
  // "no value": a cell size of 0, for instance, sets no limit in PDL_DownloadChar.
  auto get = pdev != nullptr ? PDL_Svc(pdev).pfnGetFontSlotValue : nullptr;
  ULONG_PTR v = 0;
  return get != nullptr && get(pdev, key, slot, &v) ? v : 0;
}

LONG SlotIdentifier(PDEV* pdev, PVOID slot) { return LONG(LONG_PTR(SlotInfo(pdev, slot, kSlotIdentifier))); }

ULONG_PTR SlotValue(PDEV* pdev, PVOID slot, DWORD key) {
  auto get = pdev != nullptr ? PDL_Svc(pdev).pfnGetFontValue : nullptr;
  ULONG_PTR v = 0;
  return get != nullptr && get(pdev, key, slot, &v) ? v : 0;
}

// Without the service the value is dropped silently; a format that reads back as 0 then takes the
// bitmap branches.
void SetSlotValue(PDEV* pdev, PVOID slot, DWORD key, ULONG_PTR value) {
  auto set = pdev != nullptr ? PDL_Svc(pdev).pfnSetFontValue : nullptr;
  if (set != nullptr) set(pdev, key, slot, value);
}

BOOL ProfileGlyphMode(PDEV* pdev) {
  const PdlModuleState* s = PDL_State(pdev);
  return s != nullptr && s->modes.profileGlyphMode != 0;
}

// The mode the devmode asks for: outlines with DMTT_DOWNLOAD_OUTLINE, else bitmaps.
DWORD DevmodeMode(PDEV* pdev) {
  const DEVMODEW* dm = PDL_GetPublicDevmode(pdev);
  return dm != nullptr && dm->dmTTOption == kDmttDownloadOutline ? kDlcModeOutline : kDlcModeBitmap;
}

// The font opened for the current text call, whichever slot is being worked on; null when no file
// is open.
const TtFont* CurrentFont(PDEV* pdev) {
  const PdlTextState* text = PDL_TextState(pdev);
  return text != nullptr && text->trueType != nullptr ? text->trueType->font : nullptr;
}

// Releases only the TtFont record, not the file bytes, which come from the engine. Clearing the
// pointer makes a second call harmless.
void FreeFont(PDEV* pdev, XlTrueTypeData* data) {
  if (data == nullptr || data->font == nullptr) return;
  if (PdlModuleState* s = PDL_State(pdev)) PDL_Free(s, data->font);
  data->font = nullptr;
}

// Opens the font file of the font object for outline download; FALSE sends its glyphs as bitmaps.
BOOL OpenFontFile(PDEV* pdev, FONTOBJ* pfo, const IFIMETRICS* ifi, XlTrueTypeData* data) {
  ULONG size = 0;
  const BYTE* file = static_cast<const BYTE*>(GdiSvc_FONTOBJ_pvTrueTypeFontFile(pdev, pfo, &size));
  if (file == nullptr || size == 0) return FALSE;
  // The face name is stored as a byte offset from the start of the metrics, with 0 meaning that
  // there is none.
  const char16_t* face =
      ifi->dpwszFaceName != 0
          ? reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName)
          : u"";
  BOOL vertical = FALSE;
  const LONG member = TT_FindMemberByName(file, size, face, &vertical);
  // A collection without a member of this name is not guessed at.
  if (member < 0) return FALSE;
  PdlModuleState* s = PDL_State(pdev);
  if (s == nullptr) return FALSE;
  auto* font = static_cast<TtFont*>(PDL_Alloc(s, sizeof(TtFont)));
  if (font == nullptr) return FALSE;
  // Codes are turned into glyphs through the cmap, so a font without one is refused. Horizontal
  // metrics are demanded only in profile glyph mode. `data` is written only after success, so a
  // failure leaves its font null.
  const bool usable = TT_Open(font, file, size, DWORD(member)) && font->cmapOffset != 0 &&
                      (!ProfileGlyphMode(pdev) || font->hMetricCount != 0);
  if (!usable) {
    PDL_Free(s, font);
    return FALSE;
  }
  data->font = font;
  data->vertical = vertical;
  return TRUE;
}

// The angle at which the printer must turn outline glyphs so that they stand as the page shows
// them: on a page the driver turns, the transform as the page sees it holds the turn, while the
// glyph bitmaps the engine hands over arrive turned already. A mirrored page mirrors the
// transform (its orientation reverses), which no turn gives: the printer flips the outlines too.
void PageTurnOfText(PDEV* pdev, XFORMOBJ* pxo, SHORT* angle, BOOL* flipped) {
  *angle = 0;
  *flipped = FALSE;
  // A negative determinant means mirrored. A quarter turn (0, 1, -1, 0) gives 0 x 0 - 1 x -1 = 1
  // and is a plain turn; (1, 0, 0, -1) gives -1 and is flipped. Without a readable transform the
  // text counts as upright.
  XFORML xform{};
  if (pxo == nullptr || GdiSvc_XFORMOBJ_iGetXform(pdev, pxo, &xform) == DDI_ERROR) return;
  *angle = PDL_CharAngleOf(xform.eM11, xform.eM12);
  *flipped = static_cast<double>(xform.eM11) * xform.eM22 - static_cast<double>(xform.eM12) * xform.eM21 < 0;
}

}  // namespace

// Stops at the first character that has no byte in the code page; an empty string passes.
BOOL PDL_IsCp1252Text(const WCHAR* text, ULONG count) {
  for (ULONG i = 0; i < count; ++i)
    if (TT_Cp1252Byte(text[i]) < 0) return FALSE;
  return TRUE;
}

// Fills the cache's shared buffer and points the text state at it, so the buffer must outlive the
// call until PDL_DestroyFont. Missing arguments or metrics return FALSE before the state is
// changed.
BOOL PDL_ChooseFontMode(PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* /*pco*/, XFORMOBJ* pxo,
                        DownloadPrepValues* values) {
  PdlTextState* text = PDL_TextState(pdev);
  if (text == nullptr || pstro == nullptr || pfo == nullptr || values == nullptr) return FALSE;
  auto* data = static_cast<XlTrueTypeData*>(values->sharedBuffer);
  const IFIMETRICS* ifi = GdiSvc_FONTOBJ_pifi(pdev, pfo);
  if (data == nullptr || ifi == nullptr) return FALSE;
  // The buffer may still hold the font of an earlier call. Its font pointer must therefore be null
  // or live on entry.
  FreeFont(pdev, data);
  text->trueType = data;
  data->vertical = FALSE;
  data->flags = kXlTrueTypeUsable;
  // Kept in hundredths of a point, so 12 points are 1200; PDL_DrawDownloadedText passes it on as
  // the font height.
  text->downloadedTextSize = DWORD(PDL_GetEmHeight(pdev, ifi, pxo));
  PageTurnOfText(pdev, pxo, &text->downloadedCharAngle, &text->downloadedCharFlip);
  // Each call starts from the devmode's choice: a string that could not be downloaded, or a
  // font that had to go as bitmaps, does not decide for the strings after it.
  DWORD mode = DevmodeMode(pdev);
  const bool dbcs = (pfo->flFontType & FO_DBCS_FONT) != 0;
  const ULONG count = pstro->cGlyphs & 0x7FFFFFFF;
  // Such a string carries glyph indexes, not characters, so nothing can be looked up in a cmap. A
  // single-byte font is not downloaded at all; a double-byte font keeps its mode, but the cleared
  // flag makes its header a bitmap one.
  if (pstro->flAccel & SO_GLYPHINDEX_TEXTOUT) {
    if (!dbcs) mode = kDlcModeNone;
    data->flags &= ~kXlTrueTypeUsable;
  } else if (ifi->jWinCharSet == 0 && pstro->pwszOrg != nullptr) {
    // One character outside the code page rules out downloading for the whole string, in bitmap
    // mode too.
    if (!PDL_IsCp1252Text(pstro->pwszOrg, count)) {
      mode = kDlcModeNone;
      data->charsetFallback = TRUE;
    } else {
      data->charsetFallback = FALSE;
    }
  }
  if (mode == kDlcModeOutline) {
    // Two probe vectors test for an even, positive scale without turn or skew. A scale of 2 yields
    // (2000, 0) and (0, 2000) and passes; (2000, 0) with (0, 1000) is stretched and fails. Failure
    // clears only the flag: the mode stays outline, and the header falls back to bitmaps.
    POINTL in[2] = {{1000, 0}, {0, 1000}}, out[2] = {};
    if (pxo == nullptr || !GdiSvc_XFORMOBJ_bApplyXform(pdev, pxo, XF_LTOL, 2, in, out) || out[0].x != out[1].y ||
        out[0].x < 1 || out[0].y != 0 || out[1].x != 0)
      data->flags &= ~kXlTrueTypeUsable;
  }
  // Unlike the cleared flag, a file that cannot be opened changes the mode itself, so the caller
  // sees bitmap.
  if (mode == kDlcModeOutline && (data->flags & kXlTrueTypeUsable) && !OpenFontFile(pdev, pfo, ifi, data))
    mode = kDlcModeBitmap;
  // Reported to the caller and also kept for PDL_DownloadFontHeader and PDL_GetGlyphModeFlags.
  values->downloadMode = mode;
  text->downloadMode = mode;
  return TRUE;
}

// Drops the pointer into the shared buffer along with the font. Drawing still works afterwards,
// since it needs only the slot and the text state.
BOOL PDL_DestroyFont(PDEV* pdev) {
  PdlTextState* text = PDL_TextState(pdev);
  if (text == nullptr) return TRUE;
  FreeFont(pdev, text->trueType);
  text->trueType = nullptr;
  return TRUE;
}

DWORD PDL_GetGlyphDataSize(PDEV* pdev, PVOID glyphData, PVOID slot, PVOID /*workBuffer*/, WORD code, WORD /*glyphId*/,
                           HGLYPH /*hg*/) {
  if (SlotValue(pdev, slot, kSlotGlyphFormat) == kXlGlyphFormatTrueType) {
    const TtFont* font = CurrentFont(pdev);
    if (font == nullptr) return 0;
    // Glyph 0 is the missing-character glyph, so it is accepted only for code 0; any other code
    // that maps to it is reported as not sendable.
    const WORD glyph = TT_LookupGlyph(font, code);
    if (glyph == 0 && code != 0) return 0;
    return XL_TrueTypeGlyphSize(font, glyph, ProfileGlyphMode(pdev));
  }
  const auto* gd = static_cast<const GLYPHDATA*>(glyphData);
  if (gd == nullptr || gd->gdf.pgb == nullptr) return 0;
  const GLYPHBITS* gb = gd->gdf.pgb;
  // An empty glyph (a space) is defined by its header alone: drawn as an image instead, it would
  // fail the whole string.
  if (gb->sizlBitmap.cx < 1 || gb->sizlBitmap.cy < 1) return kXlBitmapCharHeader;
  // One bit per pixel, rows padded to whole bytes: 10 x 20 pixels take 2 x 20 = 40 bytes. The
  // 64-bit product cannot wrap before the limit test, which also counts the character header.
  const ULONGLONG bytes = (ULONGLONG(gb->sizlBitmap.cx) + 7) / 8 * ULONGLONG(gb->sizlBitmap.cy);
  return bytes + kXlBitmapCharHeader > kXlCharDataLimit ? 0 : DWORD(bytes);
}

// Returns 1 to allow a downloaded font and 0 to refuse it. A missing argument or a failed
// transform refuses.
ULONG PDL_TransformGlyph(PDEV* pdev, STROBJ* /*pstro*/, FONTOBJ* pfo, const IFIMETRICS* ifi, XFORMOBJ* pxo,
                         LONG orientation) {
  const PdlModuleState* s = PDL_State(pdev);
  if (s == nullptr || ifi == nullptr || pxo == nullptr || orientation == -1) return 0;
  const bool variablePitch = (ifi->jWinPitchAndFamily & 2) != 0;
  if (orientation == 1 && variablePitch) return 0;
  POINTL box[2] = {{ifi->rclFontBox.left, ifi->rclFontBox.top}, {ifi->rclFontBox.right, ifi->rclFontBox.bottom}};
  POINTL corners[2] = {};
  if (!GdiSvc_XFORMOBJ_bApplyXform(pdev, pxo, XF_LTOL, 2, box, corners)) return 0;
  const bool dbcs = pfo != nullptr && (pfo->flFontType & FO_DBCS_FONT) != 0;
  LONGLONG w, h;
  if (variablePitch) {
    w = LONGLONG(corners[1].x) - corners[0].x;
    h = LONGLONG(corners[1].y) - corners[0].y;
  } else {
    // With fixed pitch one side comes from the transformed advance instead of the font box: the
    // maximum increment for a double-byte font, else the average width.
    POINTL advance{dbcs ? ifi->fwdMaxCharInc : ifi->fwdAveCharWidth, 0}, moved{};
    if (!GdiSvc_XFORMOBJ_bApplyXform(pdev, pxo, XF_LTOL, 1, &advance, &moved)) return 0;
    if (orientation != 0) {
      h = LONGLONG(corners[1].y) - corners[0].y;
      w = moved.x;
    } else {
      w = LONGLONG(corners[1].x) - corners[0].x;
      h = moved.y;
    }
  }
  // A turned or mirrored transform can swap the corners, so only the distances count.
  w = std::llabs(w);
  h = std::llabs(h);
  const DWORD downloadMode = s->modes.ttDownloadMode;
  if (PDL_TtGlyphMode(s) != 0 && downloadMode == 1 && dbcs) return 0;
  switch (downloadMode) {
    // Width and height are limited by resolution: one inch at 300, 400 and 600 dpi, and still 600
    // pixels from 1200 dpi up. Any other resolution, such as 800, leaves the limit at 0 and
    // refuses.
    case 0: {
      const LONG dpi = PDL_PrintQuality(pdev);
      LONG limit = 0;
      if (dpi >= 1200 || dpi == 600)
        limit = 600;
      else if (dpi == 400)
        limit = 400;
      else if (dpi == 300)
        limit = 300;
      return limit != 0 && w <= limit && h <= limit ? 1 : 0;
    }
    // The division truncates, so 7299 gives 72 and passes while 7300 gives 73 and is refused: text
    // must be smaller than 73 points.
    case 1: return PDL_GetEmHeight(pdev, ifi, pxo) / 100 < 73 ? 1 : 0;
    default: return 0;
  }
}

BOOL PDL_DownloadFontHeader(PDEV* pdev, PVOID slot, const IFIMETRICS* /*ifi*/, XFORMOBJ* /*pxo*/, FONTOBJ* pfo) {
  PdlTextState* text = PDL_TextState(pdev);
  PdlModuleState* s = PDL_State(pdev);
  if (text == nullptr || s == nullptr || slot == nullptr || pfo == nullptr) return FALSE;
  const LONG fontId = SlotIdentifier(pdev, slot);
  const XlTrueTypeData* data = text->trueType;
  DWORD kind = kXlGlyphFormatBitmap;
  // Sending the outline header is the last condition, so it is tried only when the rest hold, and
  // its failure also leads to the bitmap header. Vertical members go as bitmaps even though their
  // file is open.
  if (text->downloadMode == kDlcModeOutline && (pfo->flFontType & kSimulations) == 0 && data != nullptr &&
      (data->flags & kXlTrueTypeUsable) && data->font != nullptr && !data->vertical &&
      XL_DownloadTrueTypeHeader(pdev, &text->download, fontId, data->font, ProfileGlyphMode(pdev))) {
    kind = kXlGlyphFormatTrueType;
  } else {
    // Bitmap glyphs arrive turned already: the printer must not turn them again.
    if (s->gfx.charAngle != 0) {
      text->xformKnown = FALSE;
      XL_SetCharAngle(pdev, 0);
    }
    XL_DownloadBitmapHeader(pdev, &text->download, fontId, WORD(PDL_PrintQuality(pdev)));
  }
  // Must be stored before any character is sized or sent, because those calls choose their branch
  // by it.
  SetSlotValue(pdev, slot, kSlotGlyphFormat, kind);
  return TRUE;
}

BOOL PDL_DownloadChar(PDEV* pdev, HGLYPH /*hg*/, PVOID glyphData, const IFIMETRICS* /*ifi*/, WORD code, WORD glyphId,
                      PVOID slot, PVOID /*workBuffer*/, DWORD /*size*/) {
  if (slot == nullptr) return FALSE;
  const LONG fontId = SlotIdentifier(pdev, slot);
  if (SlotValue(pdev, slot, kSlotGlyphFormat) == kXlGlyphFormatTrueType) {
    const TtFont* font = CurrentFont(pdev);
    if (font == nullptr) return FALSE;
    // The outline is found through `code`, but the printer files it under `glyphId`, the number
    // that text runs later send.
    return XL_DownloadTrueTypeGlyph(pdev, fontId, font, glyphId, TT_LookupGlyph(font, code), ProfileGlyphMode(pdev));
  }
  const auto* gd = static_cast<const GLYPHDATA*>(glyphData);
  if (gd == nullptr || gd->gdf.pgb == nullptr) return FALSE;
  const GLYPHBITS* gb = gd->gdf.pgb;
  const bool empty = gb->sizlBitmap.cx < 1 || gb->sizlBitmap.cy < 1;
  const LONG width = empty ? 0 : gb->sizlBitmap.cx, height = empty ? 0 : gb->sizlBitmap.cy;
  // No glyph larger than the font's cell: the printer's font would not hold it.
  const LONG cellWidth = LONG(LONG_PTR(SlotInfo(pdev, slot, kSlotCellWidth)));
  // A cell size of 0 means it is not known, and that side is then checked only against the 16-bit
  // range.
  const LONG cellHeight = LONG(LONG_PTR(SlotInfo(pdev, slot, kSlotCellHeight)));
  if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF || (cellWidth > 0 && width > cellWidth) ||
      (cellHeight > 0 && height > cellHeight))
    return FALSE;
  // The engine counts y downwards from the baseline, so a top edge at -30 becomes 30 above it. The
  // range is tested before the casts to SHORT, which would otherwise cut the value.
  const LONG top = -gb->ptlOrigin.y;
  if (gb->ptlOrigin.x < -32768 || gb->ptlOrigin.x > 32767 || top < -32768 || top > 32767) return FALSE;
  return XL_DownloadBitmapChar(pdev, fontId, glyphId, SHORT(gb->ptlOrigin.x), SHORT(top), WORD(width), WORD(height),
                               gb->aj, (DWORD(width) + 7) / 8);
}

BOOL PDL_DrawDownloadedText(PDEV* pdev, const GLYPHPOS* first, PVOID slot, const BYTE* /*codes*/, const BYTE* glyphIds,
                            DWORD byteLength, BOOL /*explicitPositions*/) {
  PdlTextState* text = PDL_TextState(pdev);
  PdlModuleState* s = PDL_State(pdev);
  if (text == nullptr || s == nullptr || first == nullptr || glyphIds == nullptr || slot == nullptr) return FALSE;
  // Two bytes per glyph id. The count must fit the 16-bit length of the arrays below, hence the
  // refusal above 0xFFFF.
  const DWORD n = byteLength / 2;
  if (n == 0) return TRUE;
  if (n > 0xFFFF) return FALSE;
  XL_EndChar(pdev);
  PDL_SelectDownloadedFont(pdev, SlotIdentifier(pdev, slot), LONG(text->downloadedTextSize));
  const bool outlines = SlotValue(pdev, slot, kSlotGlyphFormat) == kXlGlyphFormatTrueType;
  const SHORT angle = outlines ? text->downloadedCharAngle : 0;
  // Device-font text compares its transform with the one it last sent; the angle set here
  // replaces that one in the printer.
  if (s->gfx.charAngle != angle) text->xformKnown = FALSE;
  XL_SetCharAngle(pdev, angle);
  PDL_SetCharFlip(pdev, outlines && text->downloadedCharFlip);
  // One block holds both arrays, x steps first and y steps from `dx + n`, so the single free of
  // `dx` releases both.
  auto* dx = static_cast<SHORT*>(PDL_Alloc(s, 2ULL * sizeof(SHORT) * n));
  if (dx == nullptr) return FALSE;
  SHORT* dy = dx + n;
  XL_SetCursor(pdev, first[0].ptl.x, first[0].ptl.y, TRUE);
  bool anyX = false, anyY = false, wide = false;
  // Steps beyond the signed 16-bit range are clamped: 40000 becomes 32767.
  auto step = [](LONG d) { return SHORT(d > 32767 ? 32767 : (d < -32768 ? -32768 : d)); };
  // Each step is the distance to the next glyph, and the last is 0. Positions 100, 130, 155 give
  // 30, 25, 0, which fit in bytes. One step of 300 or -1 on either axis switches both arrays to
  // signed 16-bit.
  for (DWORD i = 0; i < n; ++i) {
    dx[i] = i + 1 < n ? step(first[i + 1].ptl.x - first[i].ptl.x) : 0;
    dy[i] = i + 1 < n ? step(first[i + 1].ptl.y - first[i].ptl.y) : 0;
    anyX = anyX || dx[i] != 0;
    anyY = anyY || dy[i] != 0;
    wide = wide || dx[i] < 0 || dx[i] > 255 || dy[i] < 0 || dy[i] > 255;
  }
  XlEmitter(pdev).ArrayHead(XlTag::uint16_array, WORD(n));
  // The ids arrive high byte first and leave low byte first: 01 02 is id 0x0102, written as 02 01.
  for (DWORD i = 0; i < n; ++i) XlEmitter(pdev).RawLe16(WORD((glyphIds[2 * i] << 8) | glyphIds[2 * i + 1]));
  XlEmitter(pdev).Attr(XlAttr::TextData);
  auto spacing = [&](const SHORT* d, XlAttr attribute) {
    XlEmitter(pdev).ArrayHead(wide ? XlTag::sint16_array : XlTag::ubyte_array, WORD(n));
    for (DWORD i = 0; i < n; ++i) {
      if (wide)
        XlEmitter(pdev).RawLe16(WORD(d[i]));
      else
        XlEmitter(pdev).Raw8(BYTE(d[i]));
    }
    XlEmitter(pdev).Attr(attribute);
  };
  // An axis without movement gets no array, so a single glyph sends neither.
  if (anyX) spacing(dx, XlAttr::XSpacingData);
  if (anyY) spacing(dy, XlAttr::YSpacingData);
  // In PCL XL the attributes come before their operator, so text and spacing must be complete by
  // now.
  XlEmitter(pdev).Op(XlOp::Text);
  PDL_Free(s, dx);
  return TRUE;
}

BOOL PDL_RemoveFont(PDEV* pdev, PVOID /*slot*/, LONG identifier, DWORD /*unused*/) {
  PdlTextState* text = PDL_TextState(pdev);
  if (text == nullptr) return FALSE;
  if (identifier != 0) {
    XL_RemoveFont(pdev, &text->download, identifier);
    return TRUE;
  }
  // Identifier 0 walks the cache from slot 0 and ends at the first null slot. Slots without an
  // identifier are skipped, not taken as the end.
  auto getSlot = PDL_Svc(pdev).pfnDlcGetSlot;
  for (LONG i = 0; i < kCacheSlots && getSlot != nullptr; ++i) {
    PVOID slot = getSlot(pdev, ULONG(i));
    if (slot == nullptr) break;
    const LONG id = SlotIdentifier(pdev, slot);
    if (id != 0) XL_RemoveFont(pdev, &text->download, id);
  }
  text->download.headerKey = 0;
  return TRUE;
}

DWORD PDL_GetFontCapsOf(PDEV* /*pdev*/, DWORD key, DWORD value) { return PDL_GetFontCaps(key, value); }

// Answers for the mode last chosen by PDL_ChooseFontMode, or for bitmaps when there is no text
// state.
DWORD PDL_GetGlyphModeFlags(PDEV* pdev, DWORD /*glyphIdSpace*/) {
  const PdlTextState* text = PDL_TextState(pdev);
  return PDL_GlyphModeFlagsOf(text != nullptr ? text->downloadMode : kDlcModeBitmap);
}

BOOL PDL_IsSameFont(PDEV* pdev, PVOID slot, FONTOBJ* pfo, DWORD codeMapId) {
  if (slot == nullptr || pfo == nullptr) return FALSE;
  const PdlTextState* text = PDL_TextState(pdev);
  // The glyph ids of a slot follow its code map, so no font of another map is ever the same.
  if (SlotValue(pdev, slot, kSlotCodeMap) != codeMapId) return FALSE;
  // Matches one realization of the font, at one size and transform.
  const bool sameUniq = SlotValue(pdev, slot, kSlotUniq) == pfo->iUniq;
  // Matching across sizes needs an outline slot and also an open, usable font in the current call.
  // With it, 10 and 24 point text of one face share a slot; without it, only the same realization
  // matches.
  const bool outlines = SlotValue(pdev, slot, kSlotGlyphFormat) == kXlGlyphFormatTrueType && text != nullptr &&
                        text->trueType != nullptr && (text->trueType->flags & kXlTrueTypeUsable) &&
                        text->trueType->font != nullptr;
  if (!outlines) return sameUniq;
  // Outlines serve every size of the face; only the simulations make another font of it.
  return sameUniq || (SlotValue(pdev, slot, kSlotTTUniq) == ULONG_PTR(DWORD(pfo->iTTUniq)) &&
                      (SlotValue(pdev, slot, kSlotFontType) & kSimulations) == (pfo->flFontType & kSimulations));
}
