#include "pdl/pclxl/text/xl_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "config/util/ut_bytes.h"
#include "contracts/services/gdi_services_calls.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/fonts/device_fonts.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "encoding/pclxl/xl_emitter.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/state/xl_text_state.h"
#include "pdl/pclxl/stream/xl_writer.h"
#include "plat/kernel.h"

namespace {

constexpr BYTE kEsc = 0x1B;
// Codes below the space print nothing in the resident fonts' symbol sets. Sent as they are they
// would let a document's text carry control sequences (the universal exit among them) into the
// stream, where a printer scanning its input for them would act on them; a space prints the
// same nothing at the same explicit position.
constexpr BYTE kFirstPrintingCode = 0x20;
constexpr BYTE kSpace = 0x20;
// TextData and the spacing arrays carry a 16-bit count.
constexpr DWORD kMaxTextCodes = 0xFFFF;
constexpr DWORD kErrorTextTooLong = 87;
constexpr DWORD kTakenTextMax = 32;
constexpr DWORD kFontNameMax = 100;
constexpr DWORD kDownloadedFontKeyBase = 16000;
// Selection string, its terminator and the font name taken from the tables.
constexpr DWORD kFontWithoutItalic = 29, kItalicOfFont29 = 31;
constexpr DWORD kSubstitutedItalicKey = 0x10000;  // beyond every font number and download key
constexpr DWORD kWorkBufferBytes = kDeviceFontSelectionMax + 1 + kFontNameMax + 1;

LONG Resolution(PDEV* pdev) {
  const SHORT r = PDL_PrintQuality(pdev);
  return r > 0 ? r : 600;
}

SHORT ToShort(FLOAT v) {
  if (!(v == v)) return 0;
  if (v > 32767.0f) return 32767;
  if (v < -32768.0f) return -32768;
  return static_cast<SHORT>(v);
}

SHORT Step(LONG d) { return static_cast<SHORT>(d > 32767 ? 32767 : (d < -32768 ? -32768 : d)); }

bool IsDoubleByteCharset(BYTE cs) { return cs == 128 || cs == 129 || cs == 134 || cs == 136; }

// Text of a double-byte device font: one 16-bit code a character (lead byte x 256 + trail byte,
// single-byte characters as they are), with the spacing of each character from the records.
void WriteDoubleByteText(PDEV* pdev, PdlModuleState* s, DWORD count, const BYTE* codes,
                         const DeviceGlyphRecord* records) {
  if (count > 0xFFFF) return;
  WORD* buffer = static_cast<WORD*>(PDL_Alloc(s, 3ULL * sizeof(WORD) * count));
  if (buffer == nullptr) return;
  WORD* wide = buffer;
  SHORT* dx = reinterpret_cast<SHORT*>(buffer + count);
  SHORT* dy = dx + count;
  bool anyX = false, anyY = false, wideX = false, wideY = false;
  DWORD at = 0;
  for (DWORD i = 0; i < count; ++i) {
    if (records[i].byteCount == 2) {
      wide[i] = static_cast<WORD>(codes[at] << 8 | codes[at + 1]);
      at += 2;
    } else {
      wide[i] = codes[at++];
    }
    dx[i] = i + 1 < count ? Step(records[i + 1].x - records[i].x) : 0;
    dy[i] = i + 1 < count ? Step(records[i + 1].y - records[i].y) : 0;
    anyX = anyX || dx[i] != 0;
    anyY = anyY || dy[i] != 0;
    wideX = wideX || dx[i] < 0 || dx[i] > 255;
    wideY = wideY || dy[i] < 0 || dy[i] > 255;
  }
  XlEmitter(pdev).ArrayHead(XlTag::uint16_array, static_cast<WORD>(count));
  for (DWORD i = 0; i < count; ++i) XlEmitter(pdev).RawLe16(wide[i]);
  XlEmitter(pdev).Attr(XlAttr::TextData);
  auto spacing = [&](const SHORT* d, bool isWide, XlAttr attribute) {
    XlEmitter(pdev).ArrayHead(isWide ? XlTag::sint16_array : XlTag::ubyte_array, static_cast<WORD>(count));
    for (DWORD i = 0; i < count; ++i) {
      if (isWide)
        XlEmitter(pdev).RawLe16(static_cast<WORD>(d[i]));
      else
        XlEmitter(pdev).Raw8(static_cast<BYTE>(d[i]));
    }
    XlEmitter(pdev).Attr(attribute);
  };
  if (anyX) spacing(dx, wideX, XlAttr::XSpacingData);
  if (anyY) spacing(dy, wideY, XlAttr::YSpacingData);
  XlEmitter(pdev).Op(XlOp::Text);
  PDL_Free(s, buffer);
}

// The printer turns a resident font by its character angle but cannot mirror it that way: a
// text transform that mirrors (a page the driver mirrors) has the font flipped across its
// baseline by a negative character scale as well, so that the turned and flipped glyphs read as
// the mirrored page shows them.
void SetCharFlip(PDEV* pdev, PdlTextState* text, bool flipped) {
  const DWORD wanted = flipped ? kCharScaleFlipped : kCharScaleUpright;
  if (text->charScale == wanted) return;
  XlEmitter(pdev).Real32XY(1.0f, flipped ? -1.0f : 1.0f).Attr(XlAttr::CharScale).Op(XlOp::SetCharScale);
  text->charScale = wanted;
}

// The text transform's first two entries are its baseline, the last two its ascent; an upright
// font's ascent runs against the device's y, so a transform with the opposite orientation is a
// mirror image.
bool MirrorsText(const FLOAT* t) { return static_cast<double>(t[0]) * t[3] - static_cast<double>(t[1]) * t[2] > 0; }

}  // namespace

void PDL_SetCharFlip(PDEV* pdev, BOOL flipped) {
  if (PdlTextState* text = PDL_TextState(pdev)) SetCharFlip(pdev, text, flipped != FALSE);
}

WORD PDL_SymbolSetOfSelection(const BYTE* selection, DWORD length) {
  // The text from the second character up to the next ESC: "(" digits letter.
  DWORD begin = 1, end = 1;
  while (end < length && selection[end] != kEsc) ++end;
  if (end - begin > kTakenTextMax) end = begin + kTakenTextMax;
  if (end <= begin) return 0;
  const BYTE* taken = selection + begin;
  const DWORD n = end - begin;
  DWORD number = 0;
  bool overflow = false;
  for (DWORD i = 1; i < n && taken[i] >= '0' && taken[i] <= '9'; ++i) {
    number = number * 10 + (taken[i] - '0');
    if (number > 0xFFFF) overflow = true;
  }
  if (overflow) number = 0;
  const BYTE last = taken[n - 1];
  return static_cast<WORD>((static_cast<LONG>(number) - 2) * 32 + last);
}

BOOL PDL_SetTextColor(PDEV* pdev, ULONG color, ULONG /*mode*/, PVOID colorObject) {
  PdlModuleState* s = PDL_State(pdev);
  if (s == nullptr) return FALSE;
  if (s->modes.colorMode == 0) PDL_SetFillKind(pdev, 10, TRUE);
  BYTE r = 0, g = 0, b = 0;
  PDL_MapColor(pdev, color, colorObject, &r, &g, &b);
  PDL_SendBrushColor(pdev, r, g, b);
  return TRUE;
}

BOOL PDL_SelectDeviceFont(PDEV* pdev, STROBJ*, FONTOBJ*, CLIPOBJ*, BRUSHOBJ*, FLOAT, FLOAT, FLOAT, FLOAT, FLOAT, FLOAT,
                          const DeviceTextFont* font) {
  PdlModuleState* s = PDL_State(pdev);
  PdlTextState* text = PDL_TextState(pdev);
  if (s == nullptr || text == nullptr || font == nullptr) return FALSE;
  const DWORD f = font->deviceFont & 0xFFFF;
  const DeviceFontRecord* record = PDL_DeviceFontRecord(pdev, f);
  if (record == nullptr) return TRUE;
  // Font 29 has no italic of its own: italic text in it selects the printer's font 31 by name.
  const bool italicOf29 = PDL_DeviceFontId(pdev, f) == kFontWithoutItalic && (font->flags & kDeviceTextItalic) != 0;
  const DWORD key = italicOf29 ? f | kSubstitutedItalicKey : f;
  const LONG size = static_cast<LONG>(static_cast<long long>(font->emHeight) * 7200 / Resolution(pdev));
  // The writer's font cache is forgotten at every page end; a key kept beyond it is stale.
  const bool writerKnowsFont = s->gfx.fontSymbolSet != 0xFFFF;
  if (text->fontKey == key && text->fontHeight == size && writerKnowsFont) return TRUE;
  const char* name = italicOf29 ? PDL_XLFontNameByIndex(kItalicOfFont29) : PDL_GetXLFontName(pdev, f);
  if (name == nullptr) return TRUE;
  BYTE* work = static_cast<BYTE*>(PDL_Alloc(s, kWorkBufferBytes));
  if (work == nullptr) return TRUE;
  const DWORD length = record->cbSelection <= kDeviceFontSelectionMax ? record->cbSelection : kDeviceFontSelectionMax;
  std::memcpy(work, record->selection, length);
  work[length] = 0;
  char* fontName = reinterpret_cast<char*>(work + kDeviceFontSelectionMax + 1);
  const size_t nameChars = strnlen(name, kFontNameMax);
  std::memcpy(fontName, name, nameChars);
  fontName[nameChars] = 0;
  const WORD symbolSet = PDL_SymbolSetOfSelection(work, length);
  XL_SetFont(pdev, fontName, symbolSet, static_cast<FLOAT>(size / 12.0));
  text->fontKey = key;
  text->fontHeight = size;
  PDL_Free(s, work);
  return TRUE;
}

BOOL PDL_DrawText(PDEV* pdev, STROBJ*, FONTOBJ*, CLIPOBJ*, BRUSHOBJ*, DWORD count, const BYTE* codes,
                  const DeviceGlyphRecord* records, const DeviceTextFont* font) {
  if (count == 0) return TRUE;
  PdlModuleState* s = PDL_State(pdev);
  PdlTextState* text = PDL_TextState(pdev);
  if (s == nullptr || text == nullptr || codes == nullptr || records == nullptr) return FALSE;
  const FLOAT* t = records[0].matrix;
  const SHORT xf[4] = {ToShort(t[2]), ToShort(t[3]), ToShort(t[0]), ToShort(t[1])};
  const bool writerKnowsAngle = s->gfx.charAngle != 0xFFF1;
  if (!text->xformKnown || !writerKnowsAngle || std::memcmp(xf, text->xform, sizeof xf) != 0) {
    std::memcpy(text->xform, xf, sizeof xf);
    text->xformKnown = TRUE;
    XL_SetCharAngle(pdev, PDL_CharAngleOf(t[0], t[1]));
  }
  SetCharFlip(pdev, text, MirrorsText(t));
  if (count > kMaxTextCodes) {
    PDL_SetLastError(pdev, kErrorTextTooLong);
    return FALSE;
  }
  // A run of a double-byte font holds two code bytes for each of its two-byte characters.
  const bool doubleByte = font != nullptr && font->ifi != nullptr && IsDoubleByteCharset(font->ifi->jWinCharSet);
  DWORD bytes = count;
  if (doubleByte) {
    bytes = 0;
    for (DWORD i = 0; i < count; ++i) bytes += records[i].byteCount == 2 ? 2 : 1;
  }
  auto* points = static_cast<POINTL*>(PDL_Alloc(s, sizeof(POINTL) * count + bytes));
  if (points == nullptr) return FALSE;
  BYTE* printable = reinterpret_cast<BYTE*>(points + count);
  for (DWORD i = 0, at = 0; i < count; ++i) {
    points[i] = {records[i].x, records[i].y};
    const bool pair = doubleByte && records[i].byteCount == 2;
    printable[at] = !pair && codes[at] < kFirstPrintingCode ? kSpace : codes[at];
    if (pair) {
      printable[at + 1] = codes[at + 1];
      at += 2;
    } else {
      at += 1;
    }
  }
  // Text leaves the printer's cursor behind the string, so the cached point says nothing here.
  PDL_MoveTextCursor(pdev, &points[0], TRUE);
  if (doubleByte)
    WriteDoubleByteText(pdev, s, count, printable, records);
  else
    XL_Text(pdev, 0, points[0].x, points[0].y, printable, count, points);
  PDL_Free(s, points);
  return TRUE;
}

void PDL_SelectDownloadedFont(PDEV* pdev, LONG fontId, LONG height) {
  PdlTextState* text = PDL_TextState(pdev);
  if (text == nullptr) return;
  const DWORD key = static_cast<DWORD>(fontId < 0 ? -static_cast<long long>(fontId) : fontId) + kDownloadedFontKeyBase;
  if (key == text->fontKey && text->fontRemoved != 1 && height == text->fontHeight) return;
  if (text->fontRemoved == 1) {
    // The printer no longer knows the font: the writer's cache must not leave the SetFont out.
    if (PdlModuleState* s = PDL_State(pdev)) {
      s->gfx.fontSymbolSet = 0xFFFF;
      s->gfx.fontCharSize = -1.0f;
    }
  }
  char name[16];
  std::snprintf(name, sizeof name, "%u", key);
  XL_SetFont(pdev, name, 629, static_cast<FLOAT>(height / 12.0));
  text->fontRemoved = 0;
  text->fontKey = key;
  text->fontHeight = height;
}

SHORT PDL_CharAngleOf(FLOAT m11, FLOAT m12) {
  LONG angle = static_cast<LONG>(std::atan2(-static_cast<double>(m12), static_cast<double>(m11)) * 180.0 / M_PI);
  if (angle < 0) angle += 360;
  return static_cast<SHORT>(angle);
}

LONG PDL_GetEmHeight(PDEV* pdev, const IFIMETRICS* ifi, XFORMOBJ* pxo) {
  if (ifi == nullptr || pxo == nullptr) return 0;
  POINTL in{0, ifi->fwdUnitsPerEm}, out{};
  if (!GdiSvc_XFORMOBJ_bApplyXform(pdev, pxo, XF_LTOFX, 1, &in, &out)) return 0;
  const LONG h = UT_Hypot(out.x, out.y);
  return MulDiv(h, 72, Resolution(pdev)) * 100 / 16;
}

WORD PDL_ClassifyChar(const BYTE* bytes, BYTE charSet) {
  const BYTE first = bytes[0];
  if (first < 32) return 128;
  if (charSet == 128) {
    if (IsDBCSLeadByteEx(932, first)) {
      const DWORD code = first * 256u + bytes[1];
      if (code < 0x8140) return 0xFFFF;
      if (code <= 0xF03F) return 16;
      if (code <= 0xF9FC) return 32;
      return 64;
    }
    return first < 128 ? 4 : 8;
  }
  if (first < 128) return 1;
  return first < 160 ? 0 : 2;
}

DWORD PDL_CheckGlyph(PDEV*, const GlyphQuery* q, const BYTE* bytes, DWORD character, DWORD defaultAnswer) {
  if (q == nullptr || q->ifi == nullptr || bytes == nullptr) return defaultAnswer;
  const DWORD f = q->deviceFont;
  const BYTE cs = q->ifi->jWinCharSet;
  if (cs == 2 && ((f >= 47 && f <= 73) || (f >= 109 && f <= 113))) return defaultAnswer;
  const bool downloaded = q->downloadedGlyph != nullptr;
  if (character > 255 && downloaded) return 0;
  static const DWORD kOutlineOnly[] = {5, 6, 7, 8, 9, 41, 42, 102, 107, 108};
  for (DWORD k : kOutlineOnly)
    if (k == f && downloaded && (q->flags & 0x0C00)) return 0;
  const unsigned long long a = q->sizeA, b = q->sizeB;
  if (downloaded && (a * 98 >= b * 100 || b * 100 >= a * 102)) return 0;
  if (q->flags & 0x1000) {
    const WORD c = PDL_ClassifyChar(bytes, cs);
    if ((c & 0x50) || (!downloaded && (c & 32))) return 4;
    return 0;
  }
  return defaultAnswer;
}
