/*
 * Turns drawing requests into PCL XL by sending attribute values first, then the operator that
 * consumes them, then any embedded data such as points or pattern rows. The bytes pass through
 * short-lived XlEmitter objects into XL_WriteData, so the order of statements here is the order on
 * the wire. What the printer was last told is remembered in the module state's graphics cache and
 * page cursor, which the writers that skip repeats compare against before sending and update
 * afterwards. That works only while cache and printer agree, so other code that makes the printer
 * forget something must also spoil the cached value, as the text code does for fonts.
 */
#include "pdl/pclxl/stream/xl_writer.h"

#include <cstring>

#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "encoding/pclxl/xl_emitter.h"
#include "pdl/pclxl/stream/xl_output.h"

namespace {

// The raster operation whose result is the destination itself, so painting with it leaves no mark.
constexpr LONG kRopDestinationUnchanged = 0xAA;
// Longer names are cut here, both on the wire and in the cache; the cache's fontName must hold
// this many characters and a NUL.
constexpr DWORD kFontNameLimit = 100;
constexpr DWORD kShortLengthLimit = 64;  // point counts below this use the one-byte length

bool FitsS16(LONG v) { return v >= -32768 && v <= 32767; }
bool FitsS8(LONG v) { return v >= -128 && v <= 127; }

// Saturates where a plain cast would change the sign: 40000 becomes 32767, not -25536.
SHORT ClipS16(LONG v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<SHORT>(v);
}

// The clip rectangle's two extra dots, saturating rather than overflowing.
LONG PlusTwo(LONG v) { return v > 0x7FFFFFFD ? 0x7FFFFFFF : v + 2; }

// The embedded-data length: FB and one byte for fewer than 64 points, else FA and four bytes.
void WriteDataLength(PDEV* pdev, DWORD points, DWORD bytes) {
  // The limit counts points, yet it guards the byte length: 63 points of four bytes make 252,
  // which fits one byte, while 64 make 256, which does not.
  if (points < kShortLengthLimit) {
    XlEmitter(pdev).DataLengthByte(static_cast<BYTE>(bytes & 0xFF));
  } else {
    XlEmitter(pdev).DataLength(bytes);
  }
}

XlDataType PointType(bool bytes) { return bytes ? XlDataType::eSByte : XlDataType::eSInt16; }

// A path states one point type for all its points, so a single coordinate outside -128..127 moves
// the whole array to 16 bits.
bool AllPointsAreBytes(DWORD count, const POINTL* points) {
  for (DWORD i = 0; i < count; ++i) {
    if (!FitsS8(points[i].x) || !FitsS8(points[i].y)) return false;
  }
  return true;
}

// Points as signed bytes or, clipped to 16 bits, as signed 16-bit pairs, in runs of at most
// kPointRunBytes.
constexpr DWORD kPointRunBytes = 256;
// With `bytes` set the coordinates are cast without clipping, so the caller must have checked them
// with AllPointsAreBytes.
void WritePoints(PDEV* pdev, DWORD count, const POINTL* points, bool bytes) {
  XlEmitter e(pdev);
  for (DWORD i = 0; i < count; ++i) {
    // Tested before a point is added, with room for the larger four-byte form, so no point is
    // split between runs: 64 wide points fill 256 bytes exactly and the 65th starts a new run.
    if (e.Pending() + 4 > kPointRunBytes) e.Flush();
    if (bytes) {
      e.Raw8(static_cast<BYTE>(static_cast<signed char>(points[i].x)));
      e.Raw8(static_cast<BYTE>(static_cast<signed char>(points[i].y)));
    } else {
      e.RawLe16(static_cast<WORD>(ClipS16(points[i].x)));
      e.RawLe16(static_cast<WORD>(ClipS16(points[i].y)));
    }
  }
}

void StoreSolidPen(PdlGraphicsCache& g) { g.penPatternWord = 0xFFFF; }
void StoreSolidBrush(PdlGraphicsCache& g) { g.brushPatternWord = 0xFFFF; }

}  // namespace

void XL_WriteBox(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom) {
  XlEmitter(pdev).Box(left, top, right, bottom);
}

void XL_WriteXY(PDEV* pdev, LONG x, LONG y) { XlEmitter(pdev).XY(x, y); }

// The array head declares `length` before the bytes follow, so `text` must really hold that many;
// no terminator is looked for.
void XL_Comment(PDEV* pdev, const char* text, WORD length) {
  XlEmitter(pdev).ArrayHead(XlTag::ubyte_array, length);
  XlEmitter(pdev).Data(text, length);
  XlEmitter(pdev).Attr(XlAttr::CommentData).Op(XlOp::Comment);
}

// The operator is dropped when the skip setting is on and the cached raster operation would change
// nothing. NewPath is not sent in its place, so the path stays as it was.
void XL_PaintPath(PDEV* pdev) {
  const PdlModuleState* s = PDL_State(pdev);
  if (PDL_NoOpPaintSkip(s) == 1 && s->gfx.ropCache == kRopDestinationUnchanged) return;
  XlEmitter(pdev).Op(XlOp::PaintPath);
}

void XL_NewPath(PDEV* pdev) { XlEmitter(pdev).Op(XlOp::NewPath); }

void XL_SetNullPen(PDEV* pdev) { XlEmitter(pdev).UByte(0).Attr(XlAttr::NullPen).Op(XlOp::SetPenSource); }

// XL_SetNullPen sends without touching the cache; this form also records the null pen, so the next
// colour does not match an older entry and is sent.
void XL_SelectNullPen(PDEV* pdev) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  if (g.pen.kind == kXlSourceNullPen && g.pen.value == -1) return;
  XL_SetNullPen(pdev);
  g.pen.kind = kXlSourceNullPen;
  g.pen.value = -1;
}

void XL_SetPenGray(PDEV* pdev, LONG value, LONG kind) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  // A pattern is sent on every call, even for the same id. Storing the pattern kind also makes the
  // next gray or RGB pen differ from the cache.
  if (kind == kXlSourcePattern) {
    XlEmitter(pdev).SInt16(static_cast<SHORT>(value)).Attr(XlAttr::PatternSelectID).Op(XlOp::SetPenSource);
    g.pen.kind = kXlSourcePattern;
    g.pen.value = -1;
    g.pen.patternId = value;
    return;
  }
  if (g.pen.kind == kind && g.pen.value == value) return;
  XlEmitter(pdev).UByte(static_cast<BYTE>(value & 0xFF)).Attr(XlAttr::GrayLevel).Op(XlOp::SetPenSource);
  g.pen.kind = kind;
  g.pen.value = value;
}

// `force` sends the colour even when the cache already holds it.
void XL_SetPenRGB(PDEV* pdev, BYTE r, BYTE g8, BYTE b, BOOL force) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  if (!force && g.pen.kind == kXlSourceRgb && g.pen.rgb[0] == r && g.pen.rgb[1] == g8 && g.pen.rgb[2] == b) return;
  const BYTE rgb[3] = {r, g8, b};
  XlEmitter(pdev).UByteArray(rgb, 3).Attr(XlAttr::RGBColor).Op(XlOp::SetPenSource);
  g.pen.kind = kXlSourceRgb;
  g.pen.value = -1;
  g.pen.rgb[0] = r;
  g.pen.rgb[1] = g8;
  g.pen.rgb[2] = b;
  StoreSolidPen(g);
}

void XL_SetBrushGray(PDEV* pdev, BYTE gray) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  // A null brush sent through XL_SetNullBrush leaves the old gray in the cache. Without the flag
  // test, gray 0, null brush, gray 0 would lose its last step and the fills after it would stay
  // empty.
  if (g.brush.kind == kXlSourceGray && g.brush.value == gray && g.nullBrushSent == 0) return;
  XlEmitter(pdev).UByte(gray).Attr(XlAttr::GrayLevel).Op(XlOp::SetBrushSource);
  g.brush.kind = kXlSourceGray;
  g.brush.value = gray;
  g.nullBrushSent = 0;
  StoreSolidBrush(g);
}

void XL_SetBrushRGB(PDEV* pdev, BYTE r, BYTE g8, BYTE b, BOOL force) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  if (!force && g.brush.kind == kXlSourceRgb && g.brush.rgb[0] == r && g.brush.rgb[1] == g8 && g.brush.rgb[2] == b &&
      g.nullBrushSent == 0) {
    return;
  }
  const BYTE rgb[3] = {r, g8, b};
  XlEmitter(pdev).UByteArray(rgb, 3).Attr(XlAttr::RGBColor).Op(XlOp::SetBrushSource);
  g.brush.kind = kXlSourceRgb;
  g.brush.value = -1;
  g.brush.rgb[0] = r;
  g.brush.rgb[1] = g8;
  g.brush.rgb[2] = b;
  g.nullBrushSent = 0;
  StoreSolidBrush(g);
}

// Only the flag records this; brush.kind and brush.value keep the last colour, which is why the
// colour writers test the flag as well.
void XL_SetNullBrush(PDEV* pdev) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  if (g.nullBrushSent != 0) return;
  XlEmitter(pdev).UByte(0).Attr(XlAttr::NullBrush).Op(XlOp::SetBrushSource);
  g.nullBrushSent = 1;
}

// Records the null brush as the current source. If XL_SetNullBrush has already sent it, nothing
// more goes out and only the cache changes.
void XL_SelectNullBrush(PDEV* pdev) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  if (g.brush.kind == kXlSourceNullBrush && g.brush.value == -1) return;
  XL_SetNullBrush(pdev);
  g.brush.kind = kXlSourceNullBrush;
  g.brush.value = -1;
  StoreSolidBrush(g);
}

void XL_SetBrushPattern(PDEV* pdev, WORD width, WORD height, SHORT id) {
  // The destination size is optional and belongs to the SetBrushSource that follows, so it must go
  // first; it is left out only when both dimensions are 0.
  if (width != 0 || height != 0) XlEmitter(pdev).UInt16XY(width, height).Attr(XlAttr::NewDestinationSize);
  XlEmitter(pdev).SInt16(id).Attr(XlAttr::PatternSelectID).Op(XlOp::SetBrushSource);
  PDL_State(pdev)->gfx.nullBrushSent = 0;
}

void XL_SetPageScale(PDEV* pdev) {
  XlEmitter(pdev).Real32XY(1.0f, 1.0f).Attr(XlAttr::PageScale).Op(XlOp::SetPageScale);
}

void XL_SetColorSpace(PDEV* pdev) {
  const XlColorSpace space = PDL_State(pdev)->modes.colorMode == 0 ? XlColorSpace::eGray : XlColorSpace::eRGB;
  XlEmitter(pdev).Enum(space).Attr(XlAttr::ColorSpace).Op(XlOp::SetColorSpace);
}

// Fill mode takes the same enumeration as clip mode but is not cached, so it is sent on every
// call.
void XL_SetFillMode(PDEV* pdev, XlClipMode mode) {
  XlEmitter(pdev).Enum(mode).Attr(XlAttr::FillMode).Op(XlOp::SetFillMode);
}

void XL_SetClipMode(PDEV* pdev, XlClipMode mode) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  const BYTE code = static_cast<BYTE>(mode);
  if (g.clipMode == code) return;
  XlEmitter(pdev).Enum(mode).Attr(XlAttr::ClipMode).Op(XlOp::SetClipMode);
  g.clipMode = code;
}

void XL_SetClipReplace(PDEV* pdev) {
  XlEmitter(pdev).Enum(XlClipRegion::eInterior).Attr(XlAttr::ClipRegion).Op(XlOp::SetClipReplace);
  PDL_State(pdev)->gfx.clipState = 3;
}

// Uses the shortest form that holds the width: 255 goes as one byte, 256 as two.
void XL_SetPenWidth(PDEV* pdev, DWORD width) {
  if (width < 256) {
    XlEmitter(pdev).UByte(static_cast<BYTE>(width)).Attr(XlAttr::PenWidth).Op(XlOp::SetPenWidth);
  } else {
    // Wider than 16 bits is clipped rather than wrapped to a thin pen.
    const WORD w = width > 0xFFFF ? 0xFFFF : static_cast<WORD>(width);
    XlEmitter(pdev).UInt16(w).Attr(XlAttr::PenWidth).Op(XlOp::SetPenWidth);
  }
}

// Writes an attribute without an operator, so the caller must follow it with the operator that
// takes it.
void XL_PatternDefineID(PDEV* pdev, SHORT id) {
  XlEmitter(pdev).SInt16(id).Attr(XlAttr::PatternDefineID);
  PDL_State(pdev)->gfx.currentPatternId = id;
}

void XL_EndRastPattern(PDEV* pdev) { XlEmitter(pdev).Op(XlOp::EndRastPattern); }

void XL_SetCharAngle(PDEV* pdev, SHORT angle) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  // Negative angles gain one full turn, so -90 and 270 share the cached value 270. From -360
  // upwards this also keeps a real angle from equaling 0xFFF1, the value the text code treats as
  // an unknown angle: -15 becomes 345.
  const WORD sent = static_cast<WORD>(angle < 0 ? angle + 360 : angle);
  if (g.charAngle == sent) return;
  XlEmitter(pdev).SInt16(static_cast<SHORT>(sent)).Attr(XlAttr::CharAngle).Op(XlOp::SetCharAngle);
  g.charAngle = sent;
}

// The right and bottom edges go out two dots larger than given: {-5, 0, 100, 50} is sent as -5, 0,
// 102, 52. A null rectangle sends nothing and leaves the clip as it was.
void XL_SetClipRectangle(PDEV* pdev, DWORD /*unused*/, const RECTL* r) {
  if (r == nullptr) return;
  XlEmitter(pdev).Enum(XlClipRegion::eInterior).Attr(XlAttr::ClipRegion);
  const bool negative = r->left < 0 || r->top < 0 || r->right < 0 || r->bottom < 0;
  const LONG right = PlusTwo(r->right), bottom = PlusTwo(r->bottom);
  if (negative && FitsS16(r->left) && FitsS16(r->top) && FitsS16(right) && FitsS16(bottom)) {
    // The signed 16-bit form is chosen on the sign of the values as given, before the two extra
    // dots; an edge the dots carry past 16 bits takes the 32-bit form rather than wrap.
    XlEmitter(pdev).SInt16Box(static_cast<SHORT>(r->left), static_cast<SHORT>(r->top), static_cast<SHORT>(right),
                              static_cast<SHORT>(bottom));
  } else {
    XL_WriteBox(pdev, r->left, r->top, right, bottom);
  }
  XlEmitter(pdev).Attr(XlAttr::BoundingBox).Op(XlOp::SetClipRectangle);
}

// Moves the printable area to the origin: {100, 100, 5000, 7000} becomes {0, 0, 4900, 6900}, to
// which XL_SetClipRectangle adds its two dots.
void XL_ClipToPage(PDEV* pdev) {
  const RECTL& area = PDL_State(pdev)->geometry[1].printable[1];
  const RECTL page{0, 0, area.right - area.left, area.bottom - area.top};
  XL_SetClipRectangle(pdev, 0, &page);
}

// With `paint` the printer draws the rectangle at once; without it the rectangle only joins the
// current path.
void XL_Rectangle(PDEV* pdev, const RECTL* r, BOOL paint) {
  XL_WriteBox(pdev, r->left, r->top, r->right, r->bottom);
  XlEmitter(pdev).Attr(XlAttr::BoundingBox).Op(paint ? XlOp::Rectangle : XlOp::RectanglePath);
}

// The null pen keeps the rectangle from getting an outline. It stays selected afterwards, so a
// caller that strokes next must set its pen again.
void XL_FillRectangle(PDEV* pdev, const RECTL* r) {
  XL_SelectNullPen(pdev);
  XL_Rectangle(pdev, r, TRUE);
}

// LinePath draws from the current point, so the cursor must already be at left, top; otherwise an
// extra line leads in from elsewhere. Coordinates beyond 16 bits are clipped by WritePoints.
void XL_RectanglePath(PDEV* pdev, const RECTL* r) {
  constexpr BYTE kCornerBytes = 5 * 4;
  XlEmitter(pdev)
      .UInt16(5)
      .Attr(XlAttr::NumberOfPoints)
      .Enum(XlDataType::eSInt16)
      .Attr(XlAttr::PointType)
      .Op(XlOp::LinePath)
      .DataLengthByte(kCornerBytes);
  const POINTL corners[5] = {
      {r->left, r->top}, {r->right, r->top}, {r->right, r->bottom}, {r->left, r->bottom}, {r->left, r->top}};
  WritePoints(pdev, 5, corners, false);
  XlEmitter(pdev).Op(XlOp::CloseSubPath);
}

void XL_FillRectPath(PDEV* pdev, const RECTL* r) {
  if ((PDL_ProfileFlags(PDL_State(pdev)) & kProfileRectangleOperator) != 0) {
    XL_FillRectangle(pdev, r);
    return;
  }
  XL_SelectNullPen(pdev);
  XL_NewPath(pdev);
  // Forced because path operators move the printer's point without updating the cached cursor, so
  // a match there proves nothing.
  XL_SetCursor(pdev, r->left, r->top, TRUE);
  XL_RectanglePath(pdev, r);
  XL_PaintPath(pdev);
}

void XL_SetCursor(PDEV* pdev, LONG x, LONG y, BOOL force) {
  PdlPageState& page = PDL_State(pdev)->page;
  if (!force && page.cursor[0] == x && page.cursor[1] == y) return;
  XL_WriteXY(pdev, x, y);
  XlEmitter(pdev).Attr(XlAttr::Point).Op(XlOp::SetCursor);
  page.cursor[0] = x;
  page.cursor[1] = y;
}

void XL_SetFont(PDEV* pdev, const char* name, WORD symbolSet, FLOAT size) {
  PdlModuleState* s = PDL_State(pdev);
  PdlGraphicsCache& g = s->gfx;
  // Sizes are given for 600 dpi and scaled to the resolution in use: 50 becomes 100 at 1200 dpi.
  // The cache holds the scaled size, so a change of resolution sends the font again.
  const FLOAT scaled = size * (static_cast<FLOAT>(PDL_PrintQuality(pdev)) / 600.0f);
  const DWORD n = static_cast<DWORD>(strnlen(name, kFontNameLimit));
  // strncmp covers only the new name's length, so the NUL test is needed to tell "Ari" from a
  // cached "Arial".
  if (g.fontSymbolSet == symbolSet && g.fontCharSize == scaled && std::strncmp(g.fontName, name, n) == 0 &&
      g.fontName[n] == 0) {
    return;
  }
  XlEmitter(pdev).ArrayHead(XlTag::ubyte_array, static_cast<WORD>(n));
  XlEmitter(pdev).Data(name, n);
  XlEmitter(pdev)
      .Attr(XlAttr::FontName)
      .UInt16(symbolSet)
      .Attr(XlAttr::SymbolSet)
      .Real32(scaled)
      .Attr(XlAttr::CharSize)
      .Op(XlOp::SetFont);
  std::memcpy(g.fontName, name, n);
  g.fontName[n] = 0;
  g.fontSymbolSet = symbolSet;
  g.fontCharSize = scaled;
}

// Converts absolute glyph positions into the steps between them. The cursor must already be at x0,
// y0, since no position is sent here. Bad arguments, more than 65535 glyphs or a failed allocation
// drop the text silently.
void XL_Text(PDEV* pdev, DWORD /*unused*/, LONG x0, LONG y0, const BYTE* text, DWORD count, const POINTL* positions) {
  if (count == 0 || text == nullptr || positions == nullptr || count > 0xFFFF) return;
  PdlModuleState* s = PDL_State(pdev);
  // Four bytes a glyph hold two SHORT arrays, X steps and then Y steps, so one free releases both.
  SHORT* spacing = static_cast<SHORT*>(PDL_Alloc(s, 4ULL * count));
  if (spacing == nullptr) return;
  SHORT* dx = spacing;
  SHORT* dy = spacing + count;
  bool anyX = false, anyY = false, wideX = false, wideY = false;
  LONG x = x0, y = y0;
  for (DWORD i = 0; i < count; ++i) {
    // Entry i is the step from glyph i to the next: X positions 100, 150, 400 with x0 at 100 give
    // 50, 250, 0. The last glyph has no successor, but the array still needs one entry for each
    // character.
    if (i + 1 < count) {
      // A step beyond 16 bits is clipped, never wrapped into a step the other way.
      dx[i] = ClipS16(positions[i + 1].x - (i == 0 ? x : positions[i].x));
      dy[i] = ClipS16(positions[i + 1].y - (i == 0 ? y : positions[i].y));
    } else {
      dx[i] = dy[i] = 0;
    }
    anyX = anyX || dx[i] != 0;
    anyY = anyY || dy[i] != 0;
    // Any bit in the high byte rules out the unsigned byte form. That catches 300 (0x012C) and
    // also every negative step, as -1 is 0xFFFF in its low 16 bits.
    wideX = wideX || (static_cast<DWORD>(static_cast<LONG>(dx[i])) & 0xFF00) != 0;
    wideY = wideY || (static_cast<DWORD>(static_cast<LONG>(dy[i])) & 0xFF00) != 0;
  }
  XlEmitter(pdev).ArrayHead(XlTag::ubyte_array, static_cast<WORD>(count));
  XlEmitter(pdev).Data(text, count);
  XlEmitter(pdev).Attr(XlAttr::TextData);
  constexpr DWORD kStepRunBytes = 256;
  auto writeArray = [&](const SHORT* d, bool wide, XlAttr attribute) {
    XlEmitter(pdev).ArrayHead(wide ? XlTag::sint16_array : XlTag::ubyte_array, static_cast<WORD>(count));
    {
      // The inner scope ends this emitter before the next one writes the attribute; the values
      // must precede the attribute that names them.
      XlEmitter e(pdev);
      for (DWORD i = 0; i < count; ++i) {
        if (e.Pending() + 2 > kStepRunBytes) e.Flush();
        if (wide) {
          e.RawLe16(static_cast<WORD>(d[i]));
        } else {
          e.Raw8(static_cast<BYTE>(d[i]));
        }
      }
    }
    XlEmitter(pdev).Attr(attribute);
  };
  // An axis on which no glyph moves is left out altogether, as for Y in ordinary horizontal text.
  if (anyX) writeArray(dx, wideX, XlAttr::XSpacingData);
  if (anyY) writeArray(dy, wideY, XlAttr::YSpacingData);
  XlEmitter(pdev).Op(XlOp::Text);
  PDL_Free(s, spacing);
}

// Opens a one-bit pattern with page persistence; XL_ReadRastPattern then supplies the rows and
// XL_EndRastPattern closes it.
void XL_BeginRastPattern(PDEV* pdev, SHORT id, WORD width, WORD height, WORD destWidth, WORD destHeight) {
  XlEmitter(pdev)
      .Enum(XlColorMapping::eDirectPixel)
      .Attr(XlAttr::ColorMapping)
      .Enum(XlColorDepth::e1Bit)
      .Attr(XlAttr::ColorDepth);
  XlEmitter(pdev).UInt16(width).Attr(XlAttr::SourceWidth).UInt16(height).Attr(XlAttr::SourceHeight);
  XlEmitter(pdev).UInt16XY(destWidth, destHeight).Attr(XlAttr::DestinationSize);
  XlEmitter(pdev)
      .SInt16(id)
      .Attr(XlAttr::PatternDefineID)
      .Enum(XlPatternPersistence::ePagePattern)
      .Attr(XlAttr::PatternPersistence)
      .Op(XlOp::BeginRastPattern);
  PDL_State(pdev)->gfx.currentPatternId = id;
}

// StartLine is 0 on every call, so the rows given begin at the top of the pattern.
BOOL XL_ReadRastPattern(PDEV* pdev, WORD height, BYTE compression, DWORD rowBytes, const BYTE* data, DWORD length,
                        DWORD flags) {
  XlEmitter(pdev)
      .UInt16(0)
      .Attr(XlAttr::StartLine)
      .UInt16(height)
      .Attr(XlAttr::BlockHeight)
      .UByte(compression)
      .Attr(XlAttr::CompressMode)
      .Op(XlOp::ReadRastPattern);
  const bool invert = (flags & 0x4) != 0;
  // Rows whose width is already a multiple of four need no copy and go out with the caller's
  // length.
  if (!invert && rowBytes % 4 == 0) {
    XlEmitter(pdev).DataLength(length);
    XlEmitter(pdev).Data(data, length);
    return TRUE;
  }
  if (rowBytes == 0 || height == 0) return FALSE;
  const DWORD padded = (rowBytes + 3) & ~3u;
  const unsigned long long total = 1ULL * padded * height;
  // Worked in 64 bits so the products cannot wrap. Five-byte rows pad to 8, so three rows send 24
  // bytes and need at least 15 in `data`.
  if (total > 0x7FFFFFFF || 1ULL * rowBytes * height > length) return FALSE;
  PdlModuleState* s = PDL_State(pdev);
  BYTE* block = static_cast<BYTE*>(PDL_Alloc(s, static_cast<SIZE_T>(total)));
  if (block == nullptr) return FALSE;
  for (DWORD row = 0; row < height; ++row)
    std::memcpy(block + 1ULL * row * padded, data + 1ULL * row * rowBytes, rowBytes);
  if (invert) {
    for (DWORD row = 0; row < height; ++row) {
      BYTE* line = block + 1ULL * row * padded;
      // Inverts the row's own bytes only; the padding behind them is left alone.
      for (DWORD i = 0; i < rowBytes; ++i) line[i] = static_cast<BYTE>(~line[i]);
    }
  }
  XlEmitter(pdev).DataLength(static_cast<DWORD>(total));
  XlEmitter(pdev).Data(block, static_cast<DWORD>(total));
  PDL_Free(s, block);
  return TRUE;
}

// Points are offsets, three for each curve, so `count` should be a multiple of three. It must also
// fit 16 bits, the widest form the attribute takes here.
void XL_BezierRelPath(PDEV* pdev, DWORD count, const POINTL* points) {
  if (count == 0) return;
  const bool bytes = AllPointsAreBytes(count, points);
  const DWORD size = bytes ? 2 : 4;
  if (count < 256) {
    XlEmitter(pdev).UByte(static_cast<BYTE>(count)).Attr(XlAttr::NumberOfPoints);
  } else {
    XlEmitter(pdev).UInt16(static_cast<WORD>(count & 0xFFFF)).Attr(XlAttr::NumberOfPoints);
  }
  XlEmitter(pdev).Enum(PointType(bytes)).Attr(XlAttr::PointType).Op(XlOp::BezierRelPath);
  WriteDataLength(pdev, count, count * size);
  WritePoints(pdev, count, points, bytes);
}

void XL_LineRelPath(PDEV* pdev, DWORD count, const POINTL* points) {
  if (count == 0) return;
  const bool bytes = AllPointsAreBytes(count, points);
  const DWORD size = bytes ? 2 : 4;
  // One more than the caller's points, for the (0, 0) written ahead of them. It counts towards the
  // length form too: 63 points make 64 and so take the four-byte length.
  const DWORD total = count + 1;
  XlEmitter(pdev).UInt16(static_cast<WORD>(total & 0xFFFF)).Attr(XlAttr::NumberOfPoints);
  XlEmitter(pdev).Enum(PointType(bytes)).Attr(XlAttr::PointType).Op(XlOp::LineRelPath);
  WriteDataLength(pdev, total, total * size);
  // A zero step leaves the shape unchanged. It must use the same point width as the rest, because
  // the printer reads both writes as one array.
  const POINTL origin{0, 0};
  WritePoints(pdev, 1, &origin, bytes);
  WritePoints(pdev, count, points, bytes);
}
