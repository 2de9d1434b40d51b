/*
 * Turns drawing calls into PCL XL binary tokens: typed values first, then their attribute tags
 * after 0xF8, and the operator byte last. Many setters compare with the graphics or page cache in
 * PDL_State, return without output on a repeat, and store the new value once it is sent, so the
 * cache mirrors the stream. Number forms are chosen by the range of the values. The rectangle
 * fills are built from the pen, cursor and path writers, and a raster pattern needs its begin,
 * read and end calls in that order.
 */
#include "pdl/pclxl/xl_writer.h"

#include <cstring>

#include "pdl/pclxl/pdl_core.h"
#include "pdl/pclxl/pdl_general.h"
#include "pdl/pclxl/pdl_module.h"
#include "pdl/pclxl/pdl_state.h"
#include "pdl/pclxl/xl_output.h"

namespace {

constexpr LONG kRopDestinationUnchanged = 0xAA;
constexpr DWORD kFontNameLimit = 100;
constexpr DWORD kShortLengthLimit = 64;  // point counts below this use the one-byte length

bool FitsU16(LONG v) { return v >= 0 && v <= 0xFFFF; }
bool FitsS16(LONG v) { return v >= -32768 && v <= 32767; }
bool FitsS8(LONG v) { return v >= -128 && v <= 127; }

// Coordinates past 16 bits go out as real32: the protocol gives positions and boxes no 32-bit
// integer forms, and a float holds every coordinate of a page exactly.
DWORD Real32Bits(LONG v) {
  const float f = static_cast<float>(v);
  DWORD bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

SHORT ClipS16(LONG v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<SHORT>(v);
}

// The clip rectangle's two extra dots, saturating rather than overflowing.
LONG PlusTwo(LONG v) { return v > 0x7FFFFFFD ? 0x7FFFFFFF : v + 2; }

// Collects one typed value and sends it in a single write. Put has no bounds check, so a value
// must stay within 64 bytes; the largest here is a real32 box, 1 + 4 * 4 = 17.
class Bytes {
 public:
  void Put(BYTE b) { data_[n_++] = b; }
  void Le16(DWORD v) {
    Put(static_cast<BYTE>(v));
    Put(static_cast<BYTE>(v >> 8));
  }
  void Le32(DWORD v) {
    Le16(v);
    Le16(v >> 16);
  }
  void Send(PDEV* pdev) {
    XL_WriteData(pdev, data_, n_);
    n_ = 0;
  }

 private:
  BYTE data_[64];
  DWORD n_ = 0;
};

// The embedded-data length: FB and one byte for fewer than 64 points, else FA and four bytes.
void WriteDataLength(PDEV* pdev, DWORD points, DWORD bytes) {
  // Below 64 points the byte count fits in one byte: 63 points of 4 bytes make 252, while 64 would
  // make 256.
  if (points < kShortLengthLimit) {
    XL_Printf(pdev, "%c%c", 0xFB, static_cast<int>(bytes & 0xFF));
  } else {
    XL_Printf(pdev, "%c%ld", 0xFA, static_cast<long>(bytes));
  }
}

// One coordinate outside -128..127 moves the whole list to 16 bits, because the point type is sent
// once per list.
bool AllPointsAreBytes(DWORD count, const POINTL* points) {
  for (DWORD i = 0; i < count; ++i) {
    if (!FitsS8(points[i].x) || !FitsS8(points[i].y)) return false;
  }
  return true;
}

// Points as signed bytes or, clipped to 16 bits, as signed 16-bit pairs.
void WritePoints(PDEV* pdev, DWORD count, const POINTL* points, bool bytes) {
  BYTE run[256];
  DWORD n = 0;
  for (DWORD i = 0; i < count; ++i) {
    // Room for a 16-bit point is required in either form, so no point is split between two writes;
    // 256 bytes hold 64 such points.
    if (n + 4 > sizeof(run)) {
      XL_WriteData(pdev, run, n);
      n = 0;
    }
    if (bytes) {
      run[n++] = static_cast<BYTE>(static_cast<signed char>(points[i].x));
      run[n++] = static_cast<BYTE>(static_cast<signed char>(points[i].y));
    } else {
      const WORD x = static_cast<WORD>(ClipS16(points[i].x));
      const WORD y = static_cast<WORD>(ClipS16(points[i].y));
      run[n++] = static_cast<BYTE>(x);
      run[n++] = static_cast<BYTE>(x >> 8);
      run[n++] = static_cast<BYTE>(y);
      run[n++] = static_cast<BYTE>(y >> 8);
    }
  }
  if (n != 0) XL_WriteData(pdev, run, n);
}

void StoreSolidPen(PdlGraphicsCache& g) { g.penPatternWord = 0xFFFF; }
void StoreSolidBrush(PdlGraphicsCache& g) { g.brushPatternWord = 0xFFFF; }

}  // namespace

// One type covers all four sides: unsigned 16-bit when none is negative and all fit, signed 16-bit
// when one is negative and all fit, otherwise real32. So {-5, 0, 40000, 10} goes out as four
// floats, since 40000 does not fit the signed form.
void XL_WriteBox(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom) {
  const LONG v[4] = {left, top, right, bottom};
  bool negative = false, u16 = true, s16 = true;
  for (LONG x : v) {
    negative = negative || x < 0;
    u16 = u16 && FitsU16(x);
    s16 = s16 && FitsS16(x);
  }
  Bytes b;
  int width = 2;
  if (!negative && u16) {
    b.Put(0xE1);
  } else if (negative && s16) {
    b.Put(0xE3);
  } else {
    b.Put(0xE5);
    width = 4;
  }
  for (LONG x : v) {
    if (width == 2) {
      b.Le16(static_cast<DWORD>(x));
    } else {
      b.Le32(Real32Bits(x));
    }
  }
  b.Send(pdev);
}

void XL_WriteXY(PDEV* pdev, LONG x, LONG y) {
  Bytes b;
  if (FitsU16(x) && FitsU16(y)) {
    b.Put(0xD1);
    b.Le16(static_cast<DWORD>(x));
    b.Le16(static_cast<DWORD>(y));
  } else if (FitsS16(x) && FitsS16(y)) {
    b.Put(0xD3);
    b.Le16(static_cast<DWORD>(x));
    b.Le16(static_cast<DWORD>(y));
  } else {
    b.Put(0xD5);
    b.Le32(Real32Bits(x));
    b.Le32(Real32Bits(y));
  }
  b.Send(pdev);
}

void XL_PaintPath(PDEV* pdev) {
  const PdlModuleState* s = PDL_State(pdev);
  // ROP 0xAA leaves the destination as it is, so the paint would have no effect and is dropped
  // when PDL_NoOpPaintSkip returns 1. This relies on ropCache holding the last ROP sent.
  if (PDL_NoOpPaintSkip(s) == 1 && s->gfx.ropCache == kRopDestinationUnchanged) return;
  XL_WriteByte(pdev, 0x86);
}

void XL_NewPath(PDEV* pdev) { XL_WriteByte(pdev, 0x85); }

void XL_SetNullPen(PDEV* pdev) { XL_Printf(pdev, "%c%c%c%c%c", 0xC0, 0x00, 0xF8, 0x05, 0x79); }

void XL_SelectNullPen(PDEV* pdev) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  if (g.pen.kind == kXlSourceNullPen && g.pen.value == -1) return;
  XL_SetNullPen(pdev);
  g.pen.kind = kXlSourceNullPen;
  g.pen.value = -1;
}

void XL_SetPenGray(PDEV* pdev, LONG value, LONG kind) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  if (kind == kXlSourcePattern) {
    XL_Printf(pdev, "%c%d%c%c%c", 0xC3, static_cast<int>(value), 0xF8, 0x08, 0x79);
    g.pen.kind = kXlSourcePattern;
    g.pen.value = -1;
    g.pen.patternId = value;
    return;
  }
  if (g.pen.kind == kind && g.pen.value == value) return;
  XL_Printf(pdev, "%c%c%c%c%c", 0xC0, static_cast<int>(value & 0xFF), 0xF8, 0x09, 0x79);
  g.pen.kind = kind;
  g.pen.value = value;
}

// A set force skips the comparison, but the cache is still updated. The bytes C8 C1 03 00 announce
// a byte array of length 3, low byte first.
void XL_SetPenRGB(PDEV* pdev, BYTE r, BYTE g8, BYTE b, BOOL force) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  if (!force && g.pen.kind == kXlSourceRgb && g.pen.rgb[0] == r && g.pen.rgb[1] == g8 && g.pen.rgb[2] == b) return;
  XL_Printf(pdev, "%c%c%c%c%c%c%c%c%c%c", 0xC8, 0xC1, 0x03, 0x00, r, g8, b, 0xF8, 0x0B, 0x79);
  g.pen.kind = kXlSourceRgb;
  g.pen.value = -1;
  g.pen.rgb[0] = r;
  g.pen.rgb[1] = g8;
  g.pen.rgb[2] = b;
  StoreSolidPen(g);
}

void XL_SetBrushGray(PDEV* pdev, BYTE gray) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  // The flag must be tested as well, because XL_SetNullBrush leaves brush.kind and brush.value
  // alone: after gray 128 and then a null brush, a request for gray 128 has to be sent again.
  if (g.brush.kind == kXlSourceGray && g.brush.value == gray && g.nullBrushSent == 0) return;
  XL_Printf(pdev, "%c%c%c%c%c", 0xC0, gray, 0xF8, 0x09, 0x63);
  g.brush.kind = kXlSourceGray;
  g.brush.value = gray;
  g.nullBrushSent = 0;
  StoreSolidBrush(g);
}

void XL_SetBrushRGB(PDEV* pdev, BYTE r, BYTE g8, BYTE b, BOOL force) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  if (!force && g.brush.kind == kXlSourceRgb && g.brush.rgb[0] == r && g.brush.rgb[1] == g8 &&
      g.brush.rgb[2] == b && g.nullBrushSent == 0) {
    return;
  }
  XL_Printf(pdev, "%c%c%c%c%c%c%c%c%c%c", 0xC8, 0xC1, 0x03, 0x00, r, g8, b, 0xF8, 0x0B, 0x63);
  g.brush.kind = kXlSourceRgb;
  g.brush.value = -1;
  g.brush.rgb[0] = r;
  g.brush.rgb[1] = g8;
  g.brush.rgb[2] = b;
  g.nullBrushSent = 0;
  StoreSolidBrush(g);
}

void XL_SetNullBrush(PDEV* pdev) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  if (g.nullBrushSent != 0) return;
  XL_Printf(pdev, "%c%c%c%c%c", 0xC0, 0x00, 0xF8, 0x04, 0x63);
  g.nullBrushSent = 1;
}

// Besides the flag that XL_SetNullBrush keeps, this records the null brush as the brush kind, so a
// later colour request cannot match the old colour.
void XL_SelectNullBrush(PDEV* pdev) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  if (g.brush.kind == kXlSourceNullBrush && g.brush.value == -1) return;
  XL_SetNullBrush(pdev);
  g.brush.kind = kXlSourceNullBrush;
  g.brush.value = -1;
  StoreSolidBrush(g);
}

void XL_SetBrushPattern(PDEV* pdev, WORD width, WORD height, SHORT id) {
  if (width != 0 || height != 0) XL_Printf(pdev, "%c%d%d%c%c", 0xD1, width, height, 0xF8, 0x0D);
  XL_Printf(pdev, "%c%d%c%c%c", 0xC3, static_cast<int>(id), 0xF8, 0x08, 0x63);
  PDL_State(pdev)->gfx.nullBrushSent = 0;
}

void XL_SetPageScale(PDEV* pdev) { XL_Printf(pdev, "%c%f%f%c%c%c", 0xD5, 1.0, 1.0, 0xF8, 0x2B, 0x77); }

void XL_SetColorSpace(PDEV* pdev) {
  const int space = PDL_State(pdev)->modes.colorMode == 0 ? 1 : 2;
  XL_Printf(pdev, "%c%c%c%c%c", 0xC0, space, 0xF8, 0x03, 0x6A);
}

void XL_SetFillMode(PDEV* pdev, BYTE mode) { XL_Printf(pdev, "%c%c%c%c%c", 0xC0, mode, 0xF8, 0x46, 0x6E); }

void XL_SetClipMode(PDEV* pdev, BYTE mode) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  if (g.clipMode == mode) return;
  XL_Printf(pdev, "%c%c%c%c%c", 0xC0, mode, 0xF8, 0x54, 0x7F);
  g.clipMode = mode;
}

void XL_SetClipReplace(PDEV* pdev) {
  XL_Printf(pdev, "%c%c%c%c%c", 0xC0, 0x00, 0xF8, 0x53, 0x62);
  PDL_State(pdev)->gfx.clipState = 3;
}

void XL_SetPenWidth(PDEV* pdev, DWORD width) {
  if (width < 256) {
    XL_Printf(pdev, "%c%c%c%c%c", 0xC0, static_cast<int>(width), 0xF8, 0x4B, 0x7A);
  } else {
    // Wider than 16 bits is clipped rather than wrapped to a thin pen.
    const int w = width > 0xFFFF ? 0xFFFF : static_cast<int>(width);
    XL_Printf(pdev, "%c%d%c%c%c", 0xC1, w, 0xF8, 0x4B, 0x7A);
  }
}

void XL_PatternDefineID(PDEV* pdev, SHORT id) {
  XL_Printf(pdev, "%c%d%c%c", 0xC3, static_cast<int>(id), 0xF8, 0x69);
  PDL_State(pdev)->gfx.currentPatternId = id;
}

void XL_EndRastPattern(PDEV* pdev) { XL_WriteByte(pdev, 0xB5); }

void XL_SetCharAngle(PDEV* pdev, SHORT angle) {
  PdlGraphicsCache& g = PDL_State(pdev)->gfx;
  // Negative angles are moved up one turn before the comparison, so -90 is sent as 270 and a
  // following 270 is a repeat. Just one turn is added, so angles are expected from -360 up.
  const WORD sent = static_cast<WORD>(angle < 0 ? angle + 360 : angle);
  if (g.charAngle == sent) return;
  XL_Printf(pdev, "%c%d%c%c%c", 0xC3, static_cast<int>(sent), 0xF8, 0xA1, 0x64);
  g.charAngle = sent;
}

// Sends on each call with a rectangle and keeps no cache; PDL_SetClipRect and PDL_ResetClipRect
// hold back repeats. Right and bottom each grow by two dots, so a right side of 100 is sent as
// 102.
void XL_SetClipRectangle(PDEV* pdev, DWORD /*unused*/, const RECTL* r) {
  if (r == nullptr) return;
  XL_Printf(pdev, "%c%c%c%c", 0xC0, 0x00, 0xF8, 0x53);
  const bool negative = r->left < 0 || r->top < 0 || r->right < 0 || r->bottom < 0;
  if (negative && FitsS16(r->left) && FitsS16(r->top) && FitsS16(r->right) && FitsS16(r->bottom)) {
    // The signed 16-bit form is chosen on the values as given, before the two extra dots.
    XL_Printf(pdev, "%c%d%d%d%d", 0xE3, r->left, r->top, PlusTwo(r->right), PlusTwo(r->bottom));
  } else {
    // Here the form is picked after the dots are added: a right side of 65534 becomes 65536 and
    // turns the box into real32.
    XL_WriteBox(pdev, r->left, r->top, PlusTwo(r->right), PlusTwo(r->bottom));
  }
  XL_Printf(pdev, "%c%c%c", 0xF8, 0x42, 0x68);
}

void XL_ClipToPage(PDEV* pdev) {
  const RECTL& area = PDL_State(pdev)->geometry[1].printable[1];
  // The printable area is shifted to the origin: left 100 and right 4900 give a page from 0 to
  // 4800, which XL_SetClipRectangle widens to 4802.
  const RECTL page{0, 0, area.right - area.left, area.bottom - area.top};
  XL_SetClipRectangle(pdev, 0, &page);
}

void XL_Rectangle(PDEV* pdev, const RECTL* r, BOOL paint) {
  XL_WriteBox(pdev, r->left, r->top, r->right, r->bottom);
  XL_Printf(pdev, "%c%c%c", 0xF8, 0x42, paint ? 0xA0 : 0xA1);
}

void XL_FillRectangle(PDEV* pdev, const RECTL* r) {
  // With another pen selected the rectangle would be outlined as well as filled.
  XL_SelectNullPen(pdev);
  XL_Rectangle(pdev, r, TRUE);
}

void XL_RectanglePath(PDEV* pdev, const RECTL* r) {
  // The literals must follow the corner list: five points of two 16-bit values are 5 * 4 = 20
  // bytes, the 0x14 after FB.
  XL_Printf(pdev, "%c%d%c%c%c%c%c%c%c%c%c", 0xC1, 5, 0xF8, 0x4D, 0xC0, 0x03, 0xF8, 0x50, 0x9B, 0xFB, 0x14);
  const POINTL corners[5] = {{r->left, r->top}, {r->right, r->top}, {r->right, r->bottom}, {r->left, r->bottom},
                             {r->left, r->top}};
  WritePoints(pdev, 5, corners, false);
  XL_WriteByte(pdev, 0x84);
}

void XL_FillRectPath(PDEV* pdev, const RECTL* r) {
  // Profiles with this flag get the single rectangle operator. The rest get a path that starts at
  // the cursor, so new path, cursor, lines and paint must keep their order.
  if ((PDL_ProfileFlags(PDL_State(pdev)) & kProfileRectangleOperator) != 0) {
    XL_FillRectangle(pdev, r);
    return;
  }
  XL_SelectNullPen(pdev);
  XL_NewPath(pdev);
  XL_SetCursor(pdev, r->left, r->top, TRUE);
  XL_RectanglePath(pdev, r);
  XL_PaintPath(pdev);
}

void XL_SetCursor(PDEV* pdev, LONG x, LONG y, BOOL force) {
  PdlPageState& page = PDL_State(pdev)->page;
  // The cache knows just the positions set here: XL_Text and the path writers do not update it, so
  // after them a caller needs force to be sure the position is sent.
  if (!force && page.cursor[0] == x && page.cursor[1] == y) return;
  XL_WriteXY(pdev, x, y);
  XL_Printf(pdev, "%c%c%c", 0xF8, 0x4C, 0x6B);
  page.cursor[0] = x;
  page.cursor[1] = y;
}

void XL_SetFont(PDEV* pdev, const char* name, WORD symbolSet, FLOAT size) {
  PdlModuleState* s = PDL_State(pdev);
  PdlGraphicsCache& g = s->gfx;
  // At quality 1200 a size of 50 becomes 100. The scaled size is what the cache holds, so a change
  // of quality alone also resends the font.
  const FLOAT scaled = size * (static_cast<FLOAT>(PDL_PrintQuality(pdev)) / 600.0f);
  const DWORD n = static_cast<DWORD>(strnlen(name, kFontNameLimit));
  // The prefix comparison needs the terminator test after it: with "SansBold" cached, "Sans"
  // matches the first 4 characters, but fontName[4] is not 0.
  if (g.fontSymbolSet == symbolSet && g.fontCharSize == scaled && std::strncmp(g.fontName, name, n) == 0 &&
      g.fontName[n] == 0) {
    return;
  }
  XL_Printf(pdev, "%c%c%d", 0xC8, 0xC1, static_cast<int>(n));
  XL_WriteData(pdev, name, n);
  XL_Printf(pdev, "%c%c%c%d%c%c%c%f%c%c%c", 0xF8, 0xA8, 0xC1, symbolSet, 0xF8, 0xAA, 0xC5,
            static_cast<double>(scaled), 0xF8, 0xA6, 0x6F);
  std::memcpy(g.fontName, name, n);
  g.fontName[n] = 0;
  g.fontSymbolSet = symbolSet;
  g.fontCharSize = scaled;
}

void XL_Text(PDEV* pdev, DWORD /*unused*/, LONG x0, LONG y0, const BYTE* text, DWORD count, const POINTL* positions) {
  if (count == 0 || text == nullptr || positions == nullptr || count > 0xFFFF) return;
  PdlModuleState* s = PDL_State(pdev);
  SHORT* spacing = static_cast<SHORT*>(PDL_Alloc(s, 4ULL * count));
  if (spacing == nullptr) return;
  SHORT* dx = spacing;
  SHORT* dy = spacing + count;
  bool anyX = false, anyY = false, wideX = false, wideY = false;
  LONG x = x0, y = y0;
  for (DWORD i = 0; i < count; ++i) {
    // Entry i is the step from character i to the next; the first starts from x0, y0 rather than
    // positions[0], and the last is 0. Positions 10, 22, 30 with x0 = 10 give 12, 8, 0.
    if (i + 1 < count) {
      // A step beyond 16 bits is clipped, never wrapped into a step the other way.
      dx[i] = ClipS16(positions[i + 1].x - (i == 0 ? x : positions[i].x));
      dy[i] = ClipS16(positions[i + 1].y - (i == 0 ? y : positions[i].y));
    } else {
      dx[i] = dy[i] = 0;
    }
    anyX = anyX || dx[i] != 0;
    anyY = anyY || dy[i] != 0;
    // Sign extension makes a negative step set these bits, so the unsigned byte form is used just
    // when all steps lie in 0..255.
    wideX = wideX || (static_cast<DWORD>(static_cast<LONG>(dx[i])) & 0xFF00) != 0;
    wideY = wideY || (static_cast<DWORD>(static_cast<LONG>(dy[i])) & 0xFF00) != 0;
  }
  XL_Printf(pdev, "%c%c%d", 0xC8, 0xC1, static_cast<int>(count));
  XL_WriteData(pdev, text, count);
  XL_Printf(pdev, "%c%c", 0xF8, 0xAB);
  auto writeArray = [&](const SHORT* d, bool wide, int attribute) {
    XL_Printf(pdev, "%c%c%d", wide ? 0xCB : 0xC8, 0xC1, static_cast<int>(count));
    BYTE run[256];
    DWORD n = 0;
    for (DWORD i = 0; i < count; ++i) {
      if (n + 2 > sizeof(run)) {
        XL_WriteData(pdev, run, n);
        n = 0;
      }
      run[n++] = static_cast<BYTE>(d[i]);
      if (wide) run[n++] = static_cast<BYTE>(static_cast<WORD>(d[i]) >> 8);
    }
    XL_WriteData(pdev, run, n);
    XL_Printf(pdev, "%c%c", 0xF8, attribute);
  };
  // An axis whose steps are all 0 is left out, so level text carries no y array.
  if (anyX) writeArray(dx, wideX, 0xAF);
  if (anyY) writeArray(dy, wideY, 0xB0);
  XL_WriteByte(pdev, 0xA8);
  PDL_Free(s, spacing);
}

// Opens the pattern definition that XL_ReadRastPattern fills and XL_EndRastPattern closes. The id
// is remembered as the current pattern.
void XL_BeginRastPattern(PDEV* pdev, SHORT id, WORD width, WORD height, WORD destWidth, WORD destHeight) {
  XL_Printf(pdev, "%c%c%c%c%c%c%c%c", 0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x00, 0xF8, 0x62);
  XL_Printf(pdev, "%c%d%c%c%c%d%c%c", 0xC1, width, 0xF8, 0x6C, 0xC1, height, 0xF8, 0x6B);
  XL_Printf(pdev, "%c%d%d%c%c", 0xD1, destWidth, destHeight, 0xF8, 0x67);
  XL_Printf(pdev, "%c%d%c%c%c%c%c%c%c", 0xC3, static_cast<int>(id), 0xF8, 0x69, 0xC0, 0x01, 0xF8, 0x68, 0xB3);
  PDL_State(pdev)->gfx.currentPatternId = id;
}

BOOL XL_ReadRastPattern(PDEV* pdev, WORD height, BYTE compression, DWORD rowBytes, const BYTE* data, DWORD length,
                        DWORD flags) {
  XL_Printf(pdev, "%c%d%c%c%c%d%c%c%c%c%c%c%c", 0xC1, 0, 0xF8, 0x6D, 0xC1, height, 0xF8, 0x63, 0xC0, compression,
            0xF8, 0x65, 0xB4);
  const bool invert = (flags & 0x4) != 0;
  if (!invert && rowBytes % 4 == 0) {
    XL_Printf(pdev, "%c%ld", 0xFA, static_cast<long>(length));
    XL_WriteData(pdev, data, length);
    return TRUE;
  }
  if (rowBytes == 0 || height == 0) return FALSE;
  // Rows are widened to the next multiple of four, so 5 bytes become 8; rows that already fit and
  // need no inversion were sent straight from the caller's buffer above.
  const DWORD padded = (rowBytes + 3) & ~3u;
  // The 64-bit products keep the size tests from wrapping. The limit keeps total within a signed
  // 32-bit length, and the source must hold all the rows copied below.
  const unsigned long long total = 1ULL * padded * height;
  if (total > 0x7FFFFFFF || 1ULL * rowBytes * height > length) return FALSE;
  PdlModuleState* s = PDL_State(pdev);
  BYTE* block = static_cast<BYTE*>(PDL_Alloc(s, static_cast<SIZE_T>(total)));
  if (block == nullptr) return FALSE;
  for (DWORD row = 0; row < height; ++row) std::memcpy(block + 1ULL * row * padded, data + 1ULL * row * rowBytes, rowBytes);
  if (invert) {
    for (DWORD row = 0; row < height; ++row) {
      BYTE* line = block + 1ULL * row * padded;
      for (DWORD i = 0; i < rowBytes; ++i) line[i] = static_cast<BYTE>(~line[i]);
    }
  }
  XL_Printf(pdev, "%c%ld", 0xFA, static_cast<long>(total));
  XL_WriteData(pdev, block, static_cast<DWORD>(total));
  PDL_Free(s, block);
  return TRUE;
}

void XL_BezierRelPath(PDEV* pdev, DWORD count, const POINTL* points) {
  if (count == 0) return;
  // This one choice governs the type code, the data length and the point bytes, which must agree:
  // 3 small points take 6 bytes, wider ones 12.
  const bool bytes = AllPointsAreBytes(count, points);
  const DWORD size = bytes ? 2 : 4;
  if (count < 256) {
    XL_Printf(pdev, "%c%c%c%c", 0xC0, static_cast<int>(count), 0xF8, 0x4D);
  } else {
    XL_Printf(pdev, "%c%d%c%c", 0xC1, static_cast<int>(count & 0xFFFF), 0xF8, 0x4D);
  }
  XL_Printf(pdev, "%c%c%c%c%c", 0xC0, bytes ? 1 : 3, 0xF8, 0x50, 0x95);
  WriteDataLength(pdev, count, count * size);
  WritePoints(pdev, count, points, bytes);
}

void XL_LineRelPath(PDEV* pdev, DWORD count, const POINTL* points) {
  if (count == 0) return;
  const bool bytes = AllPointsAreBytes(count, points);
  const DWORD size = bytes ? 2 : 4;
  // A (0, 0) point goes in front of the caller's points, and count and length include it: 63
  // byte-sized points become 64 points and 128 bytes, which already takes the four-byte length.
  const DWORD total = count + 1;
  XL_Printf(pdev, "%c%d%c%c", 0xC1, static_cast<int>(total & 0xFFFF), 0xF8, 0x4D);
  XL_Printf(pdev, "%c%c%c%c%c", 0xC0, bytes ? 1 : 3, 0xF8, 0x50, 0x9D);
  WriteDataLength(pdev, total, total * size);
  const POINTL origin{0, 0};
  // The origin must use the same form as the points after it, since one type code covers them all.
  WritePoints(pdev, 1, &origin, bytes);
  WritePoints(pdev, count, points, bytes);
}
