// Pens and brushes: solid colours and gray levels, the six hatch styles and bitmap patterns,
// sent as PCL XL raster patterns where the printer cannot draw them directly. A pen or brush
// that cannot be defined is reported as a failure, so the drawing layer never paints with a
// pattern left over from an earlier call.
#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "pdl/pclxl/colour/xl_screens.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "encoding/pclxl/xl_emitter.h"
#include "pdl/pclxl/colour/xl_device_colour.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/colour/xl_halftone.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/stream/xl_writer.h"

namespace {

// The three bytes of a colour held as 0x00BBGGRR.
constexpr DWORD kRgbBits = 0xFFFFFF;

// Every spacing used by the hatch styles (8, 16 or 32 pixels) divides 32, so one cell repeats in
// both directions without a break in its lines.
constexpr DWORD kHatchCell = 32;
constexpr DWORD kHatchBytes = kHatchCell * kHatchCell / 8;
// Larger bitmap brushes that go through the halftoner are cropped to their top-left 128 x 128
// pixels, which keeps the row buffer at 2048 bytes or less. The two-colour 1-bit path and the pen
// patterns are not cropped.
constexpr DWORD kBrushPatternLimit = 128;
constexpr DWORD kPatternSizeLimit = 0xFFFF;  // SourceWidth and SourceHeight are 16-bit
// Brush hatches take ids 1 to 6 and pen hatches 11 to 16, so with 8, 9 and 19 a pen pattern and a
// brush pattern never share an id. Each id is reused for later patterns of the same sort, so an
// equal id does not mean equal rows.
constexpr SHORT kIdSolidDither = 8;
constexpr SHORT kIdBrushBitmap = 9;
constexpr SHORT kIdPenBitmap = 19;
// Marks a colour the caller left out. A colour in 0x00BBGGRR form has a zero top byte, so it
// cannot be mistaken for this value.
constexpr ULONG kNoColour = 0xFFFFFFFF;

// Brush ids of hatch styles 0..5 (pen ids are these plus 10).
constexpr SHORT kHatchBrushId[6] = {1, 2, 4, 3, 5, 6};

struct Rgb {
  BYTE r, g, b;
};

using PFN_ColourSetup = BOOL (*)(PVOID self, PVOID matching, PVOID callerObject, DWORD objectClass, LONG unused);
using PFN_ColourActive = BOOL (*)(PVOID self);
using PFN_ColourOne = ULONG (*)(PVOID self, ULONG color);
using PFN_ColourArray = BOOL (*)(PVOID self, BYTE* triples, DWORD count);
using PFN_Colours = void (*)(PVOID self, ULONG* colours, DWORD count);

// Fetches one function of an object by its slot number, as the type F. A null object gives a null
// function, so callers test only the result. The colour translation uses slots 1 to 5, and each
// PFN_ type has to match the slot it is fetched from.
template <typename F>
F Entry(PVOID object, DWORD slot) {
  if (object == nullptr) return nullptr;
  return EntryAs<F>(EntryAt(object, slot));
}

bool ColorMode(PDEV* pdev) { return PDL_State(pdev)->modes.colorMode != 0; }

// Decides whether one hatch pixel is ink. The fine form draws lines two pixels thick and the
// coarse form one pixel thick: style 0 sets rows 14, 15, 30 and 31 when fine, but rows 7, 15, 23
// and 31 when coarse. Styles 4 and coarse 5 are the union of two simpler ones.
bool IsSet(LONG x, LONG y, ULONG style, bool fine) {
  // The remainder of a negative number is negative in C++, and x - y is negative for half the
  // cell. At x = 0, y = 8 the plain remainder is -8; adding 16 makes it 8, so the diagonal
  // continues there instead of stopping.
  auto mod = [](LONG v, LONG m) { return ((v % m) + m) % m; };
  switch (style) {
    case 0: return fine ? mod(y, 16) >= 14 : mod(y, 8) == 7;
    case 1: return fine ? (mod(x, 16) == 8 || mod(x, 16) == 9) : mod(x, 8) == 0;
    case 2: return fine ? mod(x / 2 - y / 2, 16) == 8 : mod(x - y, 16) == 8;
    case 3: return fine ? mod(x / 2 + y / 2, 16) == 7 : mod(x + y, 16) == 7;
    case 4: return IsSet(x, y, 0, fine) || IsSet(x, y, 1, fine);
    case 5:
      if (!fine) return IsSet(x, y, 2, fine) || IsSet(x, y, 3, fine);
      // The fine diagonal cross is one diamond per cell, with the lower half mirrored from the
      // upper. Row 0 sets x = 14 to 17, row 14 sets 0 to 2 and 29 to 31, and row 31 repeats row 0.
      // This holds only for x and y within 0 to 31.
      if (y >= 16) y = 31 - y;
      return (14 - y <= x && x <= 16 - y) || (15 + y <= x && x <= 17 + y);
    default: return false;
  }
}

// Needs room for kHatchBytes at cell. Each row takes 4 bytes with the leftmost pixel in the high
// bit: x = 9 in row 2 is bit 0x40 of byte 9.
void BuildHatchCell(ULONG style, bool fine, BYTE* cell) {
  std::memset(cell, 0, kHatchBytes);
  for (LONG y = 0; y < static_cast<LONG>(kHatchCell); ++y) {
    for (LONG x = 0; x < static_cast<LONG>(kHatchCell); ++x) {
      if (IsSet(x, y, style, fine)) cell[y * 4 + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    }
  }
}

// The weights add up to 255, so white stays 255 and black stays 0. They differ from those of
// PDL_GrayFromRGB: pure red becomes 64 here and 79 there, so the two are not interchangeable.
BYTE PaletteGray(BYTE r, BYTE g, BYTE b) { return static_cast<BYTE>((64 * r + 153 * g + 38 * b) / 255); }

Rgb MapTriplet(PDEV* pdev, PVOID colorObject, Rgb in) {
  PDL_MapColorTriplet(pdev, colorObject, &in.r, &in.g, &in.b);
  return in;
}

// The fallback is returned as it is, without colour mapping; the hatches use 0 for a missing
// foreground and 255 for a missing background.
Rgb MapOrDefault(PDEV* pdev, ULONG color, PVOID colorObject, BYTE fallback) {
  if (color == kNoColour) return {fallback, fallback, fallback};
  Rgb out{};
  PDL_MapColor(pdev, color, colorObject, &out.r, &out.g, &out.b);
  return out;
}

// The colour space with a two-entry palette. `shortGray` writes the gray palette's length as a
// ubyte (raster-pattern form) instead of a uint16 (bitmap-brush form).
void WritePalette(PDEV* pdev, const Rgb palette[2], bool shortGray) {
  if (ColorMode(pdev)) {
    XlEmitter(pdev)
        .Enum(XlColorSpace::eRGB)
        .Attr(XlAttr::ColorSpace)
        .Enum(XlColorDepth::e8Bit)
        .Attr(XlAttr::PaletteDepth);
    // Entry 0 comes first and is the colour of pixels whose bit reaches the printer as 0. Callers
    // choose the palette order to suit whether their rows are sent inverted.
    const BYTE data[6] = {palette[0].r, palette[0].g, palette[0].b, palette[1].r, palette[1].g, palette[1].b};
    XlEmitter(pdev).ArrayHead(XlTag::ubyte_array, sizeof(data));
    XlEmitter(pdev).Data(data, sizeof(data));
  } else {
    XlEmitter(pdev)
        .Enum(XlColorSpace::eGray)
        .Attr(XlAttr::ColorSpace)
        .Enum(XlColorDepth::e8Bit)
        .Attr(XlAttr::PaletteDepth);
    const BYTE data[2] = {PaletteGray(palette[0].r, palette[0].g, palette[0].b),
                          PaletteGray(palette[1].r, palette[1].g, palette[1].b)};
    if (shortGray) {
      XlEmitter(pdev).ShortArrayHead(XlTag::ubyte_array, sizeof(data));
    } else {
      XlEmitter(pdev).ArrayHead(XlTag::ubyte_array, sizeof(data));
    }
    XlEmitter(pdev).Data(data, sizeof(data));
  }
  // Shared by both branches: the palette bytes just written are the value of PaletteData, and the
  // operator then takes all the attributes gathered since the colour space.
  XlEmitter(pdev).Attr(XlAttr::PaletteData).Op(XlOp::SetColorSpace);
}

// Enlarges small patterns by a whole factor, separately on each axis, up to at most 32, and
// doubles the result at 1200. Width 8 becomes 32, width 10 becomes 30 and width 20 stays 20; at
// 1200 they become 64, 60 and 40. The zero tests prevent a division by zero.
void DestinationSize(PDEV* pdev, DWORD width, DWORD height, WORD* dw, WORD* dh) {
  const DWORD s = PDL_PrintQuality(pdev) == 1200 ? 2 : 1;
  const DWORD fx = (width <= 32 && width != 0 ? 32 / width : 1) * s;
  const DWORD fy = (height <= 32 && height != 0 ? 32 / height : 1) * s;
  // With sizes up to 65535 the doubled value still fits a DWORD, so the clamp to 16 bits below
  // sees the true product.
  const DWORD w = width * fx, h = height * fy;
  *dw = static_cast<WORD>(w > 0xFFFF ? 0xFFFF : w);
  *dh = static_cast<WORD>(h > 0xFFFF ? 0xFFFF : h);
}

// Opens a pattern definition; the caller must follow it with XL_ReadRastPattern and, if that
// succeeds, XL_EndRastPattern. An indexed pattern needs WritePalette beforehand. Width and height
// are narrowed to 16 bits here, so they must already be within kPatternSizeLimit.
void BeginPattern(PDEV* pdev, bool indexed, SHORT id, DWORD width, DWORD height) {
  WORD dw = 0, dh = 0;
  DestinationSize(pdev, width, height, &dw, &dh);
  XlEmitter(pdev)
      .Enum(indexed ? XlColorMapping::eIndexedPixel : XlColorMapping::eDirectPixel)
      .Attr(XlAttr::ColorMapping)
      .Enum(XlColorDepth::e1Bit)
      .Attr(XlAttr::ColorDepth);
  XlEmitter(pdev)
      .UInt16(static_cast<WORD>(width))
      .Attr(XlAttr::SourceWidth)
      .UInt16(static_cast<WORD>(height))
      .Attr(XlAttr::SourceHeight);
  XlEmitter(pdev).UInt16XY(dw, dh).Attr(XlAttr::DestinationSize);
  // Page persistence ties the definition to the current page, so a pattern has to be defined again
  // before it is used on a later one.
  XlEmitter(pdev)
      .SInt16(id)
      .Attr(XlAttr::PatternDefineID)
      .Enum(XlPatternPersistence::ePagePattern)
      .Attr(XlAttr::PatternPersistence)
      .Op(XlOp::BeginRastPattern);
  PDL_State(pdev)->gfx.currentPatternId = id;
}

bool FitsPattern(DWORD width, DWORD height) {
  return width != 0 && height != 0 && width <= kPatternSizeLimit && height <= kPatternSizeLimit;
}

// Rows of a pattern record, top row first.
const BYTE* RecordRow(const PatternBitmapRecord* p, DWORD row) {
  const DWORD bits = PDL_BitsOfFormat(p->format);
  // Rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, which gives 32 bytes. The
  // widening to SIZE_T comes before the multiplication so that wide rows do not wrap.
  const SIZE_T stride = ((static_cast<SIZE_T>(p->width) * bits + 31) / 32) * 4;
  // In a bottom-up record the first row in memory is the lowest of the picture, so row 0 is found
  // at height - 1.
  const DWORD memoryRow = (p->flags & kPatternTopDown) != 0 ? row : p->height - 1 - row;
  return p->bits + stride * memoryRow;
}

// Halftones a whole record (or its top-left width x height corner) into 1-bit rows.
BOOL HalftoneRecord(PDEV* pdev, const PatternBitmapRecord* p, DWORD width, DWORD height, BYTE* out) {
  if (p->bits == nullptr || width == 0 || height == 0 || PDL_BitsOfFormat(p->format) == 0) return FALSE;
  PdlModuleState* s = PDL_State(pdev);
  auto** rows = static_cast<const BYTE**>(PDL_Alloc(s, sizeof(BYTE*) * height));
  if (rows == nullptr) return FALSE;
  // The pointers lead straight into the record, with no copy of the pixels. Cropping therefore
  // needs only a smaller width and height, which must not exceed those of the record.
  for (DWORD r = 0; r < height; ++r) rows[r] = RecordRow(p, r);
  const BOOL ok = PDL_HalftoneRows(pdev, p->format, p->paletteCount, p->palette, width, height, rows, out);
  PDL_Free(s, rows);
  return ok;
}

// Expands 1-bit rows (1 = foreground) into a 24-bit work image in the pattern colours and
// halftones it back into the same rows.
BOOL Rehalftone(PDEV* pdev, DWORD width, DWORD height, BYTE* rows) {
  PdlModuleState* s = PDL_State(pdev);
  const DWORD rowBytes = (width + 7) / 8;
  // Three bytes a pixel. The product is formed in SIZE_T because a pen pattern may be up to 65535
  // pixels each way.
  const SIZE_T pixels = static_cast<SIZE_T>(width) * height * 3;
  auto* work = static_cast<BYTE*>(PDL_Alloc(s, pixels));
  auto** pointers = static_cast<const BYTE**>(PDL_Alloc(s, sizeof(BYTE*) * height));
  BOOL ok = FALSE;
  if (work != nullptr && pointers != nullptr) {
    const BYTE* fg = s->vector.patternForeground;
    const BYTE* bg = s->vector.patternBackground;
    for (DWORD y = 0; y < height; ++y) {
      BYTE* line = work + static_cast<SIZE_T>(y) * width * 3;
      pointers[y] = line;
      for (DWORD x = 0; x < width; ++x) {
        const bool on = (rows[y * rowBytes + x / 8] & (0x80 >> (x % 8))) != 0;
        std::memcpy(line + 3 * x, on ? fg : bg, 3);
      }
    }
    // Format 5 is 24 bits a pixel, so there is no palette. The rows can serve as both source and
    // target because the whole image has been expanded into the work buffer before the first
    // output row is written.
    ok = PDL_HalftoneRows(pdev, 5, 0, nullptr, width, height, pointers, rows);
  }
  PDL_Free(s, work);
  PDL_Free(s, pointers);
  return ok;
}

void SetPatternColour(BYTE* target, Rgb c) {
  target[0] = c.r;
  target[1] = c.g;
  target[2] = c.b;
}

// Whether every pixel of the rows is set (ink > 0) or clear (ink < 0); 0 for a mixture.
int Uniform(const BYTE* rows, DWORD width, DWORD height) {
  const DWORD rowBytes = (width + 7) / 8;
  bool allSet = true, allClear = true;
  for (DWORD y = 0; y < height; ++y) {
    for (DWORD x = 0; x < width; ++x) {
      // Only the real pixels are looked at; the padding bits at the end of a row may hold anything
      // without changing the answer.
      const bool on = (rows[y * rowBytes + x / 8] & (0x80 >> (x % 8))) != 0;
      allSet = allSet && on;
      allClear = allClear && !on;
    }
    // Once a set and a clear pixel have both been seen, no later row can change the result.
    if (!allSet && !allClear) return 0;
  }
  return allSet ? 1 : -1;
}

// Sends the rows as direct 1-bit pixels. Polarity 0 passes 4 to the writer, which inverts the rows
// on the way; any other value sends them as they are. The pattern is closed only when its data
// went out, and FALSE tells the caller not to select it.
BOOL DefineDirect(PDEV* pdev, DWORD width, DWORD height, const BYTE* rows, DWORD size, DWORD polarity, SHORT id) {
  BeginPattern(pdev, false, id, width, height);
  const BOOL sent =
      XL_ReadRastPattern(pdev, static_cast<WORD>(height), 0, (width + 7) / 8, rows, size, polarity == 0 ? 4 : 0);
  if (sent) XL_EndRastPattern(pdev);
  return sent;
}

void SelectBrushPattern(PDEV* pdev, SHORT id, BOOL force) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  // The shortcut compares ids only. The callers here pass TRUE because an id may have just been
  // given new rows, which this test cannot notice.
  if (!force && g.brush.kind == kXlSourcePattern && g.brush.patternId == id) return;
  g.brush.kind = kXlSourcePattern;
  g.brush.value = -1;
  g.brush.patternId = id;
  g.brushPatternWord = static_cast<WORD>(id);
  XlEmitter(pdev).SInt16(id).Attr(XlAttr::PatternSelectID).Op(XlOp::SetBrushSource);
  g.nullBrushSent = 0;
}

// Definition comes first, then the page's fill kind, then the selection. If the definition fails,
// the recorded fill kind and the selected brush stay as they were. Recording the pattern kind also
// makes a later PDL_SetFillKind for white or black send its brush instead of skipping it.
BOOL DefineBrushPattern(PDEV* pdev, DWORD width, DWORD height, const BYTE* rows, DWORD size, SHORT id) {
  if (!DefineDirect(pdev, width, height, rows, size, 0, id)) return FALSE;
  PDL_State(pdev)->page.fillKind = kXlSourcePattern;
  SelectBrushPattern(pdev, id, TRUE);
  return TRUE;
}

// A colour printer cannot read one bit a pixel as a direct RGB pixel: there the 1-bit rows go out
// indexed, over a palette of the pattern colours. The rows are inverted on the way, so 0 is ink
// and takes the foreground.
BOOL DefineIndexedPen(PDEV* pdev, DWORD width, DWORD height, const BYTE* rows, DWORD size, SHORT id) {
  const PdlVectorCaches& v = PDL_State(pdev)->vector;
  const Rgb palette[2] = {{v.patternForeground[0], v.patternForeground[1], v.patternForeground[2]},
                          {v.patternBackground[0], v.patternBackground[1], v.patternBackground[2]}};
  WritePalette(pdev, palette, true);
  BeginPattern(pdev, true, id, width, height);
  const BOOL sent = XL_ReadRastPattern(pdev, static_cast<WORD>(height), 0, (width + 7) / 8, rows, size, 4);
  if (sent) XL_EndRastPattern(pdev);
  return sent;
}

// Gives the pen its pattern in the form the colour mode needs. The selection goes through
// XL_SetPenGray, with the pattern id in place of a gray level and the kind saying that it is a
// pattern.
BOOL DefinePenPattern(PDEV* pdev, DWORD width, DWORD height, const BYTE* rows, DWORD size, SHORT id) {
  const BOOL defined = ColorMode(pdev) ? DefineIndexedPen(pdev, width, height, rows, size, id)
                                       : DefineDirect(pdev, width, height, rows, size, 0, id);
  if (!defined) return FALSE;
  XL_SetPenGray(pdev, id, kXlSourcePattern);
  return TRUE;
}

// A 32 x 32 hatch in the pattern colours, halftoned to 1-bit rows.
BOOL HalftonedHatch(PDEV* pdev, ULONG style, ULONG foreground, ULONG background, PVOID colorObject, BYTE* rows) {
  // The pattern colours are stored in the module state before the style is checked, because
  // Rehalftone and the indexed pen read them from there.
  PdlModuleState* s = PDL_State(pdev);
  SetPatternColour(s->vector.patternForeground, MapOrDefault(pdev, foreground, colorObject, 0));
  SetPatternColour(s->vector.patternBackground, MapOrDefault(pdev, background, colorObject, 255));
  // An unknown style counts as success but leaves the rows unwritten, which is why callers test
  // the style again before they send them.
  if (style > 5) return TRUE;
  // Two-pixel lines are used only at 600. At 1200 the one-pixel form is built, and DestinationSize
  // stretches its 32 pixels to 64.
  BuildHatchCell(style, PDL_PrintQuality(pdev) == 600, rows);
  return Rehalftone(pdev, kHatchCell, kHatchCell, rows);
}

}  // namespace

// Zero stands for a format outside 1 to 6; the halftoning functions take it as a reason to fail.
DWORD PDL_BitsOfFormat(DWORD format) {
  static const DWORD kBits[7] = {0, 1, 4, 8, 16, 24, 32};
  return format >= 1 && format <= 6 ? kBits[format] : 0;
}

// Turns rows of any supported format into 1-bit rows packed to whole bytes, so 10 pixels take 2
// bytes a row. The caller supplies height row pointers and (width + 7) / 8 * height bytes at out.
// The order is fixed: screen, source description, rows from the top, end, release.
BOOL PDL_HalftoneRows(PDEV* pdev, DWORD format, DWORD paletteCount, const BYTE* palette, DWORD width, DWORD height,
                      const BYTE* const* rowPointers, BYTE* out) {
  const DWORD bits = PDL_BitsOfFormat(format);
  if (bits == 0 || width == 0 || height == 0 || rowPointers == nullptr || out == nullptr) return FALSE;
  PVOID object = nullptr;
  if (!PDL_GetInterface(pdev, QIF_GRAY_HALFTONE, &object) || object == nullptr) return FALSE;
  auto* ht = static_cast<HalftoneObject*>(object);
  BOOL ok = FALSE;
  if (ht->entries.pfnSelectScreen != nullptr && ht->entries.pfnDescribeSource != nullptr &&
      ht->entries.pfnHalftoneRow != nullptr) {
    // Patterns take the screen of class 1 whatever the drawing call.
    ht->entries.pfnSelectScreen(ht, PDL_HalftoneScreenFor(pdev, 1), 0);
    HalftoneSource source{};
    // Sources of up to 8 bits a pixel are described with kind 1 and those of 16 bits or more with
    // kind 4; the palette fields are filled in either way.
    source.colorKind = bits <= 8 ? 1 : 4;
    source.paletteCount = paletteCount;
    source.palette = palette;
    if (ht->entries.pfnDescribeSource(ht, &source, bits, width, width, 0)) {
      const DWORD rowBytes = (width + 7) / 8;
      for (DWORD y = 0; y < height; ++y) ht->entries.pfnHalftoneRow(ht, rowPointers[y], out + y * rowBytes, 0, y);
      ok = TRUE;
    }
    // Runs even if the source description was refused, since a screen has been selected by then.
    if (ht->entries.pfnEnd != nullptr) ht->entries.pfnEnd(ht);
  }
  // Past the interface request every path comes through here, so the object is released whether or
  // not halftoning succeeded.
  if (ht->entries.pfnRelease != nullptr) ht->entries.pfnRelease(ht);
  return ok;
}

// Returns the matching bits themselves and not TRUE or FALSE, so compare the result with zero.
DWORD PDL_TestProfileFlags(PDEV* pdev, DWORD mask) { return PDL_ProfileFlags(PDL_State(pdev)) & mask; }

BOOL PDL_SetupColourTranslation(PDEV* pdev, PVOID colorObject) {
  PdlModuleState* s = PDL_State(pdev);
  PVOID xlate = s->colors.colorTranslation;
  // A translation without a setup entry is simply not set up. The setup's own result is not used;
  // what counts is whether the object reports itself active afterwards.
  if (auto setup = Entry<PFN_ColourSetup>(xlate, 4)) {
    setup(xlate, s->colors.colorMatching, colorObject, PDL_CurrentObjectClass(pdev), -1);
  }
  return PDL_ColourTranslationActive(pdev);
}

BOOL PDL_ColourTranslationActive(PDEV* pdev) {
  PVOID xlate = PDL_State(pdev)->colors.colorTranslation;
  auto active = Entry<PFN_ColourActive>(xlate, 3);
  return active != nullptr && active(xlate) ? TRUE : FALSE;
}

namespace {

// Leaves the entries untouched when it returns FALSE. On success the function pointers may still
// be null, which PDL_TranslateWithEntries tests before each call. The object class is read now, so
// the entries must not be kept for a later drawing call of another class.
BOOL TranslationEntries(PDEV* pdev, PVOID translation, XlColourTranslationEntries* entries) {
  auto active = Entry<PFN_ColourActive>(translation, 3);
  if (active == nullptr || !active(translation)) return FALSE;
  entries->translation = translation;
  entries->array = Entry<PFN_ColourArray>(translation, 1);
  entries->one = Entry<PFN_ColourOne>(translation, 2);
  entries->colours = Entry<PFN_Colours>(translation, 5);
  entries->blackByArray = PDL_CurrentObjectClass(pdev) == 2;
  return TRUE;
}

}  // namespace

BOOL PDL_GetColourTranslationEntries(PDEV* pdev, XlColourTranslationEntries* entries) {
  return TranslationEntries(pdev, PDL_State(pdev)->colors.colorTranslation, entries);
}

BOOL PDL_TranslateWithEntries(const XlColourTranslationEntries& e, ULONG rgb, ULONG* mapped) {
  // Drops the top byte so that the test for black depends on the three colour bytes alone.
  rgb &= kRgbBits;
  // Black of class 2 takes the array form; when that fails the values stay as they are.
  if (rgb == 0 && e.blackByArray) {
    BYTE triple[3] = {0, 0, 0};
    // On failure the output is not written, so the caller has to keep its own colour.
    if (e.array == nullptr || !e.array(e.translation, triple, 1)) return FALSE;
    *mapped = triple[0] | (triple[1] << 8) | (static_cast<ULONG>(triple[2]) << 16);
    return TRUE;
  }
  if (e.one == nullptr) return FALSE;
  *mapped = e.one(e.translation, rgb) & kRgbBits;
  return TRUE;
}

// Only the low byte of each value takes part. On success all three are replaced by values of 0 to
// 255; on an early return they keep their full contents.
void PDL_MapColorBytes(PDEV* pdev, WORD* red, WORD* green, WORD* blue, PVOID translation) {
  XlColourTranslationEntries entries{};
  if (!TranslationEntries(pdev, translation, &entries)) return;
  // Packs red lowest: red 0x12, green 0x34 and blue 0x56 give 0x563412.
  const ULONG rgb =
      static_cast<BYTE>(*red) | (static_cast<BYTE>(*green) << 8) | (static_cast<ULONG>(static_cast<BYTE>(*blue)) << 16);
  ULONG mapped = 0;
  if (!PDL_TranslateWithEntries(entries, rgb, &mapped)) return;
  *red = static_cast<BYTE>(mapped);
  *green = static_cast<BYTE>(mapped >> 8);
  *blue = static_cast<BYTE>(mapped >> 16);
}

// Runs two stages in order: the translation, set up afresh for this call, then the device colour
// step. The result of the setup can be ignored because PDL_MapColorBytes asks again whether the
// translation is active. The device step runs in either case.
void PDL_MapColorTriplet(PDEV* pdev, PVOID colorObject, BYTE* red, BYTE* green, BYTE* blue) {
  PDL_SetupColourTranslation(pdev, colorObject);
  WORD r = *red, g = *green, b = *blue;
  PDL_MapColorBytes(pdev, &r, &g, &b, PDL_State(pdev)->colors.colorTranslation);
  *red = static_cast<BYTE>(r);
  *green = static_cast<BYTE>(g);
  *blue = static_cast<BYTE>(b);
  PDL_DeviceColourTriplet(pdev, red, green, blue);
}

void PDL_MapColor(PDEV* pdev, ULONG color, PVOID colorObject, BYTE* red, BYTE* green, BYTE* blue) {
  *red = static_cast<BYTE>(color);
  *green = static_cast<BYTE>(color >> 8);
  *blue = static_cast<BYTE>(color >> 16);
  PDL_MapColorTriplet(pdev, colorObject, red, green, blue);
}

// The weights add up to 16, so equal channels keep their value and white gives exactly 255. The
// division rounds down: (1, 1, 0) gives 14 / 16 = 0, while (255, 255, 254) gives 254.
BYTE PDL_GrayFromRGB(BYTE red, BYTE green, BYTE blue) {
  return static_cast<BYTE>(static_cast<WORD>(5 * red + 9 * green + 2 * blue) / 16);
}

// Without force, a kind equal to the recorded one sends nothing. Kinds 1 and 2 are the white and
// black brush; a kind not listed is only recorded. Code that changes the brush by another route
// has to update the recorded kind, or a later call may be skipped wrongly.
void PDL_SetFillKind(PDEV* pdev, LONG kind, BOOL force) {
  LONG& current = PDL_State(pdev)->page.fillKind;
  if (!force && current == kind) return;
  switch (kind) {
    case 1: XL_SetBrushGray(pdev, 255); break;
    case 2: XL_SetBrushGray(pdev, 0); break;
    case 5: XL_SelectNullBrush(pdev); break;
    case 7: XL_SelectNullPen(pdev); break;
    default: break;
  }
  current = kind;
}

void PDL_SendBrushColor(PDEV* pdev, BYTE red, BYTE green, BYTE blue) {
  if (ColorMode(pdev)) {
    XL_SetBrushRGB(pdev, red, green, blue, FALSE);
  } else {
    // The gray level goes out directly, without the dither pattern that PCLCMD_SetupSolidColor
    // builds.
    XL_SetBrushGray(pdev, PDL_GrayFromRGB(red, green, blue));
  }
}

void PDL_SendPenColor(PDEV* pdev, BYTE red, BYTE green, BYTE blue) {
  if (ColorMode(pdev)) {
    XL_SetPenRGB(pdev, red, green, blue, FALSE);
  } else {
    XL_SetPenGray(pdev, PDL_GrayFromRGB(red, green, blue), kXlSourceGray);
  }
}

// Black and white become plain brushes; each gray level between them becomes a small halftoned
// tile, selected as a brush pattern.
void PCLCMD_SetupSolidColor(PDEV* pdev, BYTE red, BYTE green, BYTE blue) {
  const BYTE gray = PDL_GrayFromRGB(red, green, blue);
  if (gray == 0 || gray == 255) {
    // This may send nothing when the kind is already recorded, so the colour itself is sent after
    // it in any case.
    PDL_SetFillKind(pdev, gray == 0 ? 2 : 1, FALSE);
    PDL_SendBrushColor(pdev, red, green, blue);
    return;
  }
  // The tile is 8 x 8 at 300 and 16 x 16 otherwise. At 16 the work image takes 768 bytes and the
  // 1-bit rows 32; the pointer array below is sized for this larger case.
  const DWORD n = PDL_GetSettingWord(pdev, DMPROP_Resolution_224, 600) == 300 ? 8 : 16;
  PdlModuleState* s = PDL_State(pdev);
  auto* work = static_cast<BYTE*>(PDL_Alloc(s, n * n * 3));
  auto* rows = static_cast<BYTE*>(PDL_Alloc(s, n * n / 8));
  const BYTE* pointers[16] = {};
  if (work != nullptr && rows != nullptr) {
    for (DWORD i = 0; i < n * n; ++i) {
      work[3 * i] = red;
      work[3 * i + 1] = green;
      work[3 * i + 2] = blue;
    }
    for (DWORD y = 0; y < n; ++y) pointers[y] = work + y * n * 3;
    if (PDL_HalftoneRows(pdev, 5, 0, nullptr, n, n, pointers, rows)) {
      DefineBrushPattern(pdev, n, n, rows, n * n / 8, kIdSolidDither);
    }
  }
  PDL_Free(s, work);
  PDL_Free(s, rows);
}

BOOL PDL_SetBrushBlack(PDEV* pdev) {
  if (ColorMode(pdev)) {
    XL_SetBrushRGB(pdev, 0, 0, 0, FALSE);
  } else {
    PCLCMD_SetupSolidColor(pdev, 0, 0, 0);
  }
  return TRUE;
}

BOOL PDL_SetPenColor(PDEV* pdev, ULONG color, PVOID colorObject) {
  Rgb c{};
  PDL_MapColor(pdev, color, colorObject, &c.r, &c.g, &c.b);
  PDL_SendPenColor(pdev, c.r, c.g, c.b);
  return TRUE;
}

BOOL PDL_SetBrushColor(PDEV* pdev, ULONG color, PVOID colorObject) {
  Rgb c{};
  PDL_MapColor(pdev, color, colorObject, &c.r, &c.g, &c.b);
  PDL_SendBrushColor(pdev, c.r, c.g, c.b);
  return TRUE;
}

// A monochrome printer gets the hatch halftoned into direct 1-bit rows. A colour printer gets the
// plain cell with a two-colour palette, so its lines keep their exact colours and no halftoning is
// needed.
BOOL PDL_SetBrushHatch(PDEV* pdev, ULONG style, ULONG foreground, ULONG background, PVOID colorObject) {
  PdlModuleState* s = PDL_State(pdev);
  BYTE* rows = nullptr;
  if (!ColorMode(pdev)) {
    rows = static_cast<BYTE*>(PDL_Alloc(s, kHatchBytes));
    if (rows == nullptr) return FALSE;
    BOOL ok = HalftonedHatch(pdev, style, foreground, background, colorObject, rows);
    if (ok && style <= 5)
      ok = DefineBrushPattern(pdev, kHatchCell, kHatchCell, rows, kHatchBytes, kHatchBrushId[style]);
    PDL_Free(s, rows);
    return ok;
  }
  if (style > 5) return TRUE;
  // The cell is sent without inversion, so clear pixels take entry 0, the background, and set
  // pixels take entry 1, the foreground. DefineIndexedPen inverts its rows and so lists the two
  // the other way round.
  const Rgb palette[2] = {MapOrDefault(pdev, background, colorObject, 255),
                          MapOrDefault(pdev, foreground, colorObject, 0)};
  // The foreground lives in the pattern's palette: the pen of the page stays as it was.
  XL_SetBrushRGB(pdev, palette[0].r, palette[0].g, palette[0].b, FALSE);
  BYTE cell[kHatchBytes];
  BuildHatchCell(style, true, cell);
  WritePalette(pdev, palette, true);
  BeginPattern(pdev, true, kHatchBrushId[style], kHatchCell, kHatchCell);
  if (!XL_ReadRastPattern(pdev, kHatchCell, 0, 4, cell, kHatchBytes, 0)) return FALSE;
  XL_EndRastPattern(pdev);
  // Reached only after the pattern is complete, so neither the fill kind nor the selection can
  // refer to a half-sent definition.
  s->page.fillKind = kXlSourcePattern;
  SelectBrushPattern(pdev, kHatchBrushId[style], TRUE);
  return TRUE;
}

// Unlike the brush, the pen hatch is halftoned in both colour modes; DefinePenPattern then chooses
// the indexed or direct form. The ids are the brush ids plus 10: style 2 has brush id 4 and pen id
// 14.
BOOL PDL_SetPenHatch(PDEV* pdev, ULONG style, ULONG foreground, ULONG background, PVOID colorObject) {
  PdlModuleState* s = PDL_State(pdev);
  auto* rows = static_cast<BYTE*>(PDL_Alloc(s, kHatchBytes));
  if (rows == nullptr) return FALSE;
  BOOL ok = HalftonedHatch(pdev, style, foreground, background, colorObject, rows);
  if (ok && style <= 5) {
    ok = DefinePenPattern(pdev, kHatchCell, kHatchCell, rows, kHatchBytes,
                          static_cast<SHORT>(kHatchBrushId[style] + 10));
  }
  PDL_Free(s, rows);
  return ok;
}

BOOL PDL_SetBrushBitmapPattern(PDEV* pdev, const PatternBitmapRecord* p, PVOID colorObject) {
  if (p == nullptr || p->bits == nullptr || !FitsPattern(p->width, p->height)) return FALSE;
  PdlModuleState* s = PDL_State(pdev);
  if (p->format == 1) {
    // Without its two colours, or without room for its rows, a 1-bit pattern cannot be defined:
    // the brush then takes the bitmap brush last defined on the page. Before one is defined there
    // is none to take; selecting it would be an undefined pattern at the printer.
    const auto takeLastDefined = [&]() -> BOOL {
      if (s->page.brushBitmapDefined == 0) return FALSE;
      s->page.fillKind = kXlSourcePattern;
      SelectBrushPattern(pdev, kIdBrushBitmap, TRUE);
      return TRUE;
    };
    if (p->paletteCount != 2 || p->palette == nullptr) return takeLastDefined();
    // These rows keep the record's 32-bit padding, so 40 pixels take 8 bytes and not 5. The same
    // row length must be given to XL_ReadRastPattern. Even at 65535 x 65535 the size is 8192 *
    // 65535, which fits a DWORD.
    const DWORD rowBytes = ((p->width + 31) / 32) * 4;
    const DWORD size = rowBytes * p->height;
    auto* rows = static_cast<BYTE*>(PDL_Alloc(s, size));
    if (rows == nullptr) return takeLastDefined();
    // RecordRow puts the rows in top-down order, whichever way the record stores them.
    for (DWORD r = 0; r < p->height; ++r) std::memcpy(rows + r * rowBytes, RecordRow(p, r), rowBytes);
    // Palette entries are 4 bytes long, so the second colour starts at index 4. The rows are sent
    // without inversion, so bit 0 shows the first colour and bit 1 the second.
    const Rgb palette[2] = {MapTriplet(pdev, colorObject, {p->palette[0], p->palette[1], p->palette[2]}),
                            MapTriplet(pdev, colorObject, {p->palette[4], p->palette[5], p->palette[6]})};
    WritePalette(pdev, palette, false);
    BeginPattern(pdev, true, kIdBrushBitmap, p->width, p->height);
    const BOOL sent = XL_ReadRastPattern(pdev, static_cast<WORD>(p->height), 0, rowBytes, rows, size, 0);
    if (sent) XL_EndRastPattern(pdev);
    PDL_Free(s, rows);
    if (!sent) return FALSE;
    // Set before the call below, which then finds the flag and selects the pattern just defined.
    s->page.brushBitmapDefined = 1;
    return takeLastDefined();
  }
  const DWORD width = p->width > kBrushPatternLimit ? kBrushPatternLimit : p->width;
  const DWORD height = p->height > kBrushPatternLimit ? kBrushPatternLimit : p->height;
  const DWORD size = ((width + 7) / 8) * height;
  auto* rows = static_cast<BYTE*>(PDL_Alloc(s, size));
  if (rows == nullptr) return FALSE;
  SetPatternColour(s->vector.patternForeground, {0, 0, 0});
  // The record is first reduced to 1-bit rows, which are then expanded in the pattern colours and
  // halftoned again in place. If the first step fails, the second is not tried.
  BOOL ok = HalftoneRecord(pdev, p, width, height, rows) && Rehalftone(pdev, width, height, rows);
  if (ok) {
    // A tile that comes out all ink or all blank needs no pattern, so it is replaced by the plain
    // black or white brush.
    const int uniform = Uniform(rows, width, height);
    if (uniform > 0) {
      PCLCMD_SetupSolidColor(pdev, 0, 0, 0);
    } else if (uniform < 0) {
      PCLCMD_SetupSolidColor(pdev, 255, 255, 255);
    } else {
      ok = DefineBrushPattern(pdev, width, height, rows, size, kIdBrushBitmap);
    }
  }
  PDL_Free(s, rows);
  return ok;
}

BOOL PDL_SetPenBitmapPattern(PDEV* pdev, const PatternBitmapRecord* p, PVOID colorObject) {
  if (p == nullptr || p->bits == nullptr || !FitsPattern(p->width, p->height)) return FALSE;
  PdlModuleState* s = PDL_State(pdev);
  const DWORD rowBytes = (p->width + 7) / 8;
  const DWORD size = rowBytes * p->height;
  auto* rows = static_cast<BYTE*>(PDL_Alloc(s, size));
  if (rows == nullptr) return FALSE;
  BOOL ok = TRUE;
  const bool whiteFirst = p->paletteCount == 2 && p->palette != nullptr && p->palette[0] == 255 &&
                          p->palette[1] == 255 && p->palette[2] == 255;
  // The bits can be used directly only where a set bit means ink: the first colour is white, or
  // there is no palette and the foreground is black. With white and blue, set bits take the mapped
  // blue. Any other palette or format goes through the halftoner, which works out the ink itself.
  if (p->format == 1 && (whiteFirst || p->paletteCount == 0)) {
    const Rgb fg =
        whiteFirst ? MapTriplet(pdev, colorObject, {p->palette[4], p->palette[5], p->palette[6]}) : Rgb{0, 0, 0};
    SetPatternColour(s->vector.patternForeground, fg);
    // The target rows are packed to bytes while the source rows are padded to 32 bits: at 40
    // pixels, 5 of 8 source bytes are copied.
    for (DWORD r = 0; r < p->height; ++r) std::memcpy(rows + r * rowBytes, RecordRow(p, r), rowBytes);
  } else {
    SetPatternColour(s->vector.patternForeground, {0, 0, 0});
    ok = HalftoneRecord(pdev, p, p->width, p->height, rows);
  }
  // Each step runs only if the one before it succeeded, so a failure never reaches the definition
  // or changes the pen.
  ok = ok && Rehalftone(pdev, p->width, p->height, rows) &&
       DefinePenPattern(pdev, p->width, p->height, rows, size, kIdPenBitmap);
  PDL_Free(s, rows);
  return ok;
}

void PDL_FillRect(PDEV* pdev, const RECTL* rect) {
  if (rect == nullptr) return;
  if (PDL_TestProfileFlags(pdev, kProfileRectangleOperator) == 0) {
    // Painting a path strokes it with the current pen as well as filling it, so the pen is removed
    // to leave no outline. It is not restored, so a later stroke has to set its pen again.
    XL_SelectNullPen(pdev);
    // The path must be empty before the rectangle is added; otherwise earlier segments would be
    // painted with it.
    XL_NewPath(pdev);
    XL_SetCursor(pdev, rect->left, rect->top, TRUE);
    XL_RectanglePath(pdev, rect);
    XL_PaintPath(pdev);
  } else {
    XL_FillRectangle(pdev, rect);
  }
}
