/*
 * Measures a font file with FreeType and writes the result as a Windows printer font metrics (PFM)
 * image. BuildPfm first collects widths and heights, scaled from the font's own units to
 * kMasterUnits, and releases FreeType; it then appends the structures to a byte buffer. Offsets of
 * parts that come later are written as zero and patched once their position is known, so the order
 * of the appends is the file layout. SelectionString supplies the PCL escape sequence stored at
 * the end of the image.
 */
#include "tools/fontmetrics/pfm_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

namespace fontmetrics {
namespace {

// The upper half of the Windows Latin-1 code page, 0x80..0x9F (0 = unassigned).
const uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0};

constexpr int kFirstChar = 32;
constexpr int kLastChar = 255;

// A growing little-endian buffer. The append calls keep the low bits of what they get, so a
// negative number comes out in two's complement. Put16 and Put32 overwrite bytes that must already
// have been appended.
class Out {
 public:
  void U8(unsigned v) { b_.push_back(static_cast<uint8_t>(v)); }
  void U16(unsigned v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Text(const std::string& s, std::size_t field) {  // zero-padded fixed field
    for (std::size_t i = 0; i < field; ++i) U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  void Sz(const std::string& s) {
    for (char c : s) U8(static_cast<uint8_t>(c));
    U8(0);
  }
  void Put16(std::size_t at, unsigned v) {
    b_[at] = static_cast<uint8_t>(v);
    b_[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void Put32(std::size_t at, uint32_t v) {
    Put16(at, v & 0xFFFF);
    Put16(at + 2, v >> 16);
  }
  std::size_t Size() const { return b_.size(); }
  // Moves the buffer out, so it has to be the last call.
  std::vector<uint8_t> Take() { return std::move(b_); }

 private:
  std::vector<uint8_t> b_;
};

int Scale(long v, int unitsPerEm) {
  return static_cast<int>(std::lround(static_cast<double>(v) * kMasterUnits / unitsPerEm));
}

// Glyph of a character code of the font's character set; 0 when the font lacks it.
FT_UInt GlyphOf(FT_Face f, const ResidentFace& face, int code) {
  // For this character set the font's own charmaps are tried in turn, and the first that yields a
  // glyph wins. If none does, the code is looked up in the charmap that is currently selected.
  if (face.charSet == 2) {
    for (int i = 0; i < f->num_charmaps; ++i) {
      FT_CharMap cm = f->charmaps[i];
      if (cm->encoding == FT_ENCODING_MS_SYMBOL || cm->encoding == FT_ENCODING_ADOBE_CUSTOM ||
          cm->encoding == FT_ENCODING_ADOBE_STANDARD) {
        FT_Set_Charmap(f, cm);
        // Microsoft symbol charmaps place their codes from 0xF000 up, so code 0x41 is looked up as
        // 0xF041; the Adobe maps take the code as it is.
        FT_UInt g = FT_Get_Char_Index(f, cm->encoding == FT_ENCODING_MS_SYMBOL ? 0xF000u + code : code);
        // The loop changed the face's current charmap; it is put back because later lookups depend
        // on it.
        FT_Select_Charmap(f, FT_ENCODING_UNICODE);
        if (g) return g;
      }
    }
    return FT_Get_Char_Index(f, code);
  }
  unsigned wc = code;
  // Only 0x80..0x9F differ from Unicode. Code 0x80 becomes 0x20AC, while 0x81 has a 0 in the table
  // and is reported as a missing glyph.
  if (code >= 0x80 && code < 0xA0) wc = kCp1252High[code - 0x80];
  return wc ? FT_Get_Char_Index(f, wc) : 0;
}

// FT_LOAD_NO_SCALE gives the advance in font units, which is why it still goes through Scale. A
// glyph that fails to load gets width 0, the same as a missing one.
int Advance(FT_Face f, FT_UInt glyph) {
  if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return 0;
  return Scale(f->glyph->metrics.horiAdvance, f->units_per_EM);
}

}  // namespace

std::string SelectionString(const ResidentFace& face) {
  // Weights map to stroke steps of 100 around 400: 700 gives 3, 300 gives -1, and 450 is cut to 0
  // by the integer division.
  int stroke = std::clamp((face.weight - 400) / 100, -7, 7);
  std::string s = "\x1B(";
  s += face.symbolSet;
  s += "\x1B(s";
  // #PITCH and #HEIGHT go into the string literally, as places for a value. The lower-case letters
  // continue the sequence and the capital T ends it.
  s += face.fixedPitch ? "0p#PITCHh" : "1p#HEIGHTv";
  s += face.italic ? "1s" : "0s";
  s += std::to_string(stroke) + "b" + std::to_string(face.typeface) + "T";
  return s;
}

// Returns an empty vector with *error set when FreeType does not start or the font cannot be
// opened.
std::vector<uint8_t> BuildPfm(const ResidentFace& face, const std::string& fontRoot, std::string* error) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) {
    *error = "FreeType does not start";
    return {};
  }
  FT_Face f = nullptr;
  std::string path = fontRoot + "/" + face.file;
  if (FT_New_Face(lib, path.c_str(), 0, &f) != 0) {
    *error = "cannot read " + path;
    FT_Done_FreeType(lib);
    return {};
  }
  FT_Select_Charmap(f, FT_ENCODING_UNICODE);
  const int upem = f->units_per_EM;

  int widths[kLastChar - kFirstChar + 1];
  int maxWidth = 0;
  long sum = 0;
  int counted = 0;
  for (int c = kFirstChar; c <= kLastChar; ++c) {
    FT_UInt g = GlyphOf(f, face, c);
    int w = g ? Advance(f, g) : 0;
    widths[c - kFirstChar] = w;
    maxWidth = std::max(maxWidth, w);
    if (w > 0) {
      sum += w;
      ++counted;
    }
  }
  // Characters without a glyph have width 0 and stay out of the average. A font with none of the
  // characters gets half the master units, which also avoids dividing by zero.
  int avgWidth = counted ? static_cast<int>(sum / counted) : kMasterUnits / 2;
  // A fixed-pitch face has one width for all codes, missing ones included: that of 'M', or the
  // widest one found if there is no 'M'.
  if (face.fixedPitch) {
    FT_UInt g = GlyphOf(f, face, 'M');
    avgWidth = g ? Advance(f, g) : maxWidth;
    for (int& w : widths) w = avgWidth;
    maxWidth = avgWidth;
  }
  int ascent = Scale(f->ascender, upem);
  // FreeType gives the descender as negative below the baseline; the sign is turned so that it can
  // be added to the ascent.
  int descent = -Scale(f->descender, upem);
  // The part of ascent plus descent that exceeds the em: with 1000 master units, 905 + 212 gives
  // 117. Shorter fonts get 0.
  int internal = std::max(0, ascent + descent - kMasterUnits);
  int external = std::max(0, Scale(f->height, upem) - ascent - descent);
  TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  // The cap height and x-height fields exist from version 2 of the OS/2 table; older or missing
  // tables get estimates. The table belongs to the face, so it has to be read before FT_Done_Face.
  int capHeight = os2 && os2->version >= 2 ? Scale(os2->sCapHeight, upem) : ascent - internal;
  int xHeight = os2 && os2->version >= 2 ? Scale(os2->sxHeight, upem) : capHeight * 2 / 3;
  int ulPos = -Scale(f->underline_position, upem);
  int ulWidth = Scale(f->underline_thickness, upem);
  int soPos = os2 ? Scale(os2->yStrikeoutPosition, upem) : xHeight / 2;
  int soWidth = os2 ? Scale(os2->yStrikeoutSize, upem) : ulWidth;
  FT_Done_Face(f);
  FT_Done_FreeType(lib);

  Out o;
  o.U16(0x0100);  // dfVersion
  o.U32(0);       // dfSize, patched
  o.Text(std::string("Metrics measured from ") + face.file, 60);
  o.U16(0x0080);  // dfType: device font
  o.U16(12);      // dfPoints
  o.U16(kPfmResolution);
  o.U16(kPfmResolution);
  o.U16(ascent);
  o.U16(internal);
  o.U16(external);
  o.U8(face.italic ? 1 : 0);
  o.U8(0);
  o.U8(0);
  o.U16(face.weight);
  o.U8(face.charSet);
  o.U16(face.fixedPitch ? avgWidth : 0);  // dfPixWidth
  o.U16(kMasterUnits);                    // dfPixHeight
  o.U8(face.family | (face.fixedPitch ? 0 : 1));
  o.U16(avgWidth);
  o.U16(maxWidth);
  o.U8(kFirstChar);
  o.U8(kLastChar);
  o.U8('?' - kFirstChar);  // dfDefaultChar, relative
  o.U8(0);                 // dfBreakChar, relative: the space
  o.U16(0);                // dfWidthBytes
  // Remembers where dfDevice lies; dfFace follows 4 bytes later. Both are patched when their
  // strings are appended.
  const std::size_t devicePatch = o.Size();
  o.U32(0);  // dfDevice
  o.U32(0);  // dfFace
  o.U32(0);  // dfBitsPointer
  o.U32(0);  // dfBitsOffset
  // Stays 0 for a fixed-pitch face, which has no width table, and is written as that offset below.
  std::size_t widthTable = 0;
  if (!face.fixedPitch) {
    widthTable = o.Size();
    // One entry for each of the 224 codes from 32 to 255, then one extra entry holding the
    // average.
    for (int w : widths) o.U16(w);
    o.U16(avgWidth);
  }
  // The offsets patched below count from here: the extended metrics offset lies at 2 and
  // dfDriverInfo at 22, after the 2-byte size and five 4-byte fields.
  const std::size_t ext = o.Size();
  o.U16(30);  // dfSizeFields
  o.U32(0);   // dfExtMetricsOffset
  o.U32(static_cast<uint32_t>(widthTable));
  o.U32(0);  // dfOriginTable
  o.U32(0);  // dfPairKernTable
  o.U32(0);  // dfTrackKernTable
  o.U32(0);  // dfDriverInfo
  o.U32(0);  // dfReserved
  o.Put32(devicePatch, static_cast<uint32_t>(o.Size()));
  o.Sz(face.device);
  o.Put32(devicePatch + 4, static_cast<uint32_t>(o.Size()));
  o.Sz(face.face);
  o.Put32(ext + 2, static_cast<uint32_t>(o.Size()));
  // 26 words make the 52 bytes that the first entry states. Negative entries are masked to 16
  // bits, so -300 is written as 0xFED4.
  const int etm[26] = {52, 1200, 1, kMasterUnits, 1, 32767, kMasterUnits, capHeight, xHeight, ascent - internal,
                       descent, 0, -capHeight / 2, descent / 2, kMasterUnits * 2 / 3, kMasterUnits * 2 / 3,
                       ulPos, ulWidth, 0, 0, 0, 0, soPos, soWidth, 0, 0};
  if (face.number == 36) {
    // The line-printer face is a bitmap font of one size.
    const int bitmapEtm[6] = {52, 1200, 1, kMasterUnits, kMasterUnits, kMasterUnits};
    for (int v : bitmapEtm) o.U16(static_cast<unsigned>(v) & 0xFFFF);
    // The remaining 20 words are the same as for other faces, so the table keeps its length.
    for (int i = 6; i < 26; ++i) o.U16(static_cast<unsigned>(etm[i]) & 0xFFFF);
  } else {
    for (int v : etm) o.U16(static_cast<unsigned>(v) & 0xFFFF);
  }
  o.Put32(ext + 22, static_cast<uint32_t>(o.Size()));
  const std::size_t info = o.Size();
  o.U16(8);
  o.U16(0x0200);
  // The string starts right after this 8-byte block of two words and one offset, hence info + 8.
  o.U32(static_cast<uint32_t>(info + 8));
  o.Sz(SelectionString(face));
  // dfSize sits at offset 2, behind the version word. It is patched last because it covers
  // everything appended.
  o.Put32(2, static_cast<uint32_t>(o.Size()));
  return o.Take();
}

}  // namespace fontmetrics
