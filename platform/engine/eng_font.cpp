/*
 * Finds scalable font files, opens them through FreeType and serves their glyphs as metrics,
 * one-bit bitmaps or outlines. A face name becomes a path, the path a cached FontFile with its
 * metrics and glyph set blocks, and NewFont joins that file to a transform and a strike.
 * EngFont::Glyph then fills the strike's entries on demand, loading a glyph once more when a
 * caller needs a form the entry lacks. Fonts of one file share a single FT_Face, whose size,
 * transform and glyph slot each load overwrites, so glyph work runs under one lock from preparing
 * the face to copying the result.
 */
#include "platform/engine/eng_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>

#include "platform/engine/eng_registry.h"
#include "plat/engine_control.h"

namespace xleng {

// An opened font and the blocks derived from it. FreeType reads a memory face straight out of
// bytes, so that vector must stay unchanged as long as face is open.
struct FontFile {
  std::string path;
  std::vector<BYTE> bytes;
  FT_Face face = nullptr;
  std::vector<BYTE> ifi;       // IFIMETRICS and its names
  std::vector<BYTE> glyphSet;  // FD_GLYPHSET, runs and handles
  // The glyphs of the first 256 characters, looked up once: most text never leaves them.
  std::array<ULONG, 256> firstGlyphs{};
  bool cff = false;
  // The body runs before the members are destroyed, so the face is closed while bytes still
  // exists.
  ~FontFile() {
    if (face) FT_Done_Face(face);
  }
};

namespace {

// Guards the library handle, both maps, the font folder and the slot of each face. It is not
// recursive: ResolveFontFile, LoadFontFile, NewFont, FreeFont, FontGlyphIndex and Glyph lock it
// themselves and must not be called with it held.
std::mutex g_fontLock;
FT_Library g_ft = nullptr;
std::string g_fontDir = "/usr/share/fonts";
// Loaded files stay for the life of the process: the installed faces are few, and FreeType
// handles are then only ever released at exit.
std::map<std::string, std::shared_ptr<FontFile>> g_files;
std::map<std::string, std::string> g_fileIndex;  // file name -> path under the font folder
// Atomic because NewFont and NewDeviceFont draw numbers from it without the font lock.
std::atomic<ULONG> g_fontUniq{1};
std::atomic<ULONG> g_glyphLoads{0};
std::atomic<ULONG> g_glyphRenders{0};

// Creates the library on first use. A failed start leaves null, so the next call tries again;
// LoadFontFile calls it with the lock held.
FT_Library Library() {
  if (!g_ft && FT_Init_FreeType(&g_ft) != 0) g_ft = nullptr;
  return g_ft;
}

// Walks the folder once and maps bare file names to paths. An empty index means "not scanned yet",
// so a folder without files is walked again at each lookup. Where two subfolders hold the same
// name, emplace keeps the one met first. An error while opening or advancing ends the walk and
// keeps what was found.
void IndexFontFolder() {
  if (!g_fileIndex.empty()) return;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(g_fontDir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) g_fileIndex.emplace(it->path().filename().string(), it->path().string());
  }
}

// Appends s as zero-terminated 16-bit text, low byte first, and stores its byte offset from the
// start of the block. An offset is needed because the vector may move as it grows. Each byte from
// 0x80 up becomes a '?', so a two-byte UTF-8 character gives two of them.
void PutName(std::vector<BYTE>& block, PTRDIFF& field, const std::string& s) {
  while (block.size() % 2) block.push_back(0);
  field = static_cast<PTRDIFF>(block.size());
  for (unsigned char c : s) {
    char16_t w = c < 0x80 ? c : u'?';
    block.push_back(static_cast<BYTE>(w & 0xFF));
    block.push_back(static_cast<BYTE>(w >> 8));
  }
  block.push_back(0);
  block.push_back(0);
}

// Builds the IFIMETRICS block in font units: the structure first, then the names at the offsets
// PutName records. It needs f.cff set and the charmap chosen beforehand.
void BuildMetrics(FontFile& f) {
  FT_Face face = f.face;
  std::vector<BYTE> block(sizeof(IFIMETRICS), 0);
  IFIMETRICS m{};
  std::string family = face->family_name ? face->family_name : "Unknown";
  std::string style = face->style_name ? face->style_name : "Regular";
  // A plain style adds nothing to the full name: "Liberation Sans" with "Regular" stays as it is,
  // while "Bold" gives "Liberation Sans Bold".
  std::string full = (style == "Regular" || style == "Roman" || style == "Book") ? family : family + " " + style;
  PutName(block, m.dpwszFamilyName, family);
  PutName(block, m.dpwszStyleName, style);
  PutName(block, m.dpwszFaceName, full);
  PutName(block, m.dpwszUniqueName, full);
  m.cjThis = static_cast<ULONG>(block.size());
  // FreeType returns null for a table the font lacks, so the values below that come from a table
  // fall back on the face's own fields or a default.
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  bool fixed = FT_IS_FIXED_WIDTH(face);
  bool symbol = false;
  for (int i = 0; i < face->num_charmaps; ++i)
    if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) symbol = true;
  m.jWinCharSet = symbol ? 2 : 0;
  BYTE familyBits = fixed ? 0x30 : 0x20;
  // PANOSE can only change the bits of a proportional face. With the pitch bits added below, such
  // a face ends as 0x12 or 0x22 and a fixed-pitch one as 0x31.
  if (os2 && os2->panose[0] == 2 && os2->panose[1] >= 2 && os2->panose[1] <= 10) familyBits = fixed ? 0x30 : 0x10;
  m.jWinPitchAndFamily = static_cast<BYTE>(familyBits | (fixed ? 1 : 2));
  m.usWinWeight = os2 ? os2->usWeightClass : ((face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400);
  m.flInfo = FM_INFO_ARB_XFORMS | FM_INFO_RETURNS_OUTLINES | FM_INFO_RETURNS_BITMAPS | FM_INFO_1BPP | FM_INFO_RIGHT_HANDED |
             FM_INFO_NOT_CONTIGUOUS;
  m.flInfo |= f.cff ? FM_INFO_TECH_CFF : FM_INFO_TECH_TRUETYPE;
  if (fixed) m.flInfo |= FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH;
  if (os2) {
    m.fsSelection = os2->fsSelection & 0x7F;
    m.fsType = os2->fsType & 0x0F;
  } else {
    m.fsSelection = static_cast<USHORT>(((face->style_flags & FT_STYLE_FLAG_ITALIC) ? FM_SEL_ITALIC : 0) |
                                        ((face->style_flags & FT_STYLE_FLAG_BOLD) ? FM_SEL_BOLD : 0));
  }
  m.fwdUnitsPerEm = static_cast<FWORD>(face->units_per_EM);
  m.fwdLowestPPEm = 9;
  m.fwdWinAscender = os2 ? static_cast<FWORD>(os2->usWinAscent) : static_cast<FWORD>(face->ascender);
  // usWinDescent counts downwards as a positive number while the face's descender is normally
  // negative, hence the sign change: -434 becomes 434. The Mac and typographic descenders below
  // keep their sign.
  m.fwdWinDescender = os2 ? static_cast<FWORD>(os2->usWinDescent) : static_cast<FWORD>(-face->descender);
  m.fwdMacAscender = hhea ? hhea->Ascender : face->ascender;
  m.fwdMacDescender = hhea ? hhea->Descender : face->descender;
  m.fwdMacLineGap = hhea ? hhea->Line_Gap : 0;
  m.fwdTypoAscender = os2 ? os2->sTypoAscender : face->ascender;
  m.fwdTypoDescender = os2 ? os2->sTypoDescender : face->descender;
  m.fwdTypoLineGap = os2 ? os2->sTypoLineGap : 0;
  m.fwdAveCharWidth = os2 ? os2->xAvgCharWidth : static_cast<FWORD>(face->max_advance_width / 2);
  m.fwdMaxCharInc = static_cast<FWORD>(face->max_advance_width);
  // Cap height and x-height exist in the OS/2 table only from version 2 on. Otherwise they are
  // estimated from the ascender: 1854 gives 1297 and 927.
  m.fwdCapHeight = os2 && os2->version >= 2 ? os2->sCapHeight : static_cast<FWORD>(face->ascender * 7 / 10);
  m.fwdXHeight = os2 && os2->version >= 2 ? os2->sxHeight : static_cast<FWORD>(face->ascender / 2);
  if (os2) {
    m.fwdSubscriptXSize = os2->ySubscriptXSize;
    m.fwdSubscriptYSize = os2->ySubscriptYSize;
    m.fwdSubscriptXOffset = os2->ySubscriptXOffset;
    m.fwdSubscriptYOffset = os2->ySubscriptYOffset;
    m.fwdSuperscriptXSize = os2->ySuperscriptXSize;
    m.fwdSuperscriptYSize = os2->ySuperscriptYSize;
    m.fwdSuperscriptXOffset = os2->ySuperscriptXOffset;
    m.fwdSuperscriptYOffset = os2->ySuperscriptYOffset;
    m.fwdStrikeoutSize = os2->yStrikeoutSize;
    m.fwdStrikeoutPosition = os2->yStrikeoutPosition;
    std::memcpy(m.achVendId, os2->achVendID, 4);
    std::memcpy(&m.panose, os2->panose, sizeof(m.panose));
  }
  m.fwdUnderscoreSize = post ? post->underlineThickness : face->underline_thickness;
  m.fwdUnderscorePosition = post ? post->underlinePosition : face->underline_position;
  m.chFirstChar = 0x20;
  m.chLastChar = 0xFF;
  m.chDefaultChar = 0x1F;
  m.chBreakChar = 0x20;
  FT_UInt gi;
  FT_ULong first = FT_Get_First_Char(face, &gi), last = first;
  // FreeType reports the end of the charmap by a glyph index of 0. Characters above 0xFFFF do not
  // fit a WCHAR and do not move last.
  for (FT_ULong c = first; gi != 0; c = FT_Get_Next_Char(face, c, &gi))
    if (c <= 0xFFFF) last = c;
  m.wcFirstChar = static_cast<WCHAR>(first <= 0xFFFF ? first : 0);
  m.wcLastChar = static_cast<WCHAR>(last);
  m.wcDefaultChar = 0x20;
  m.wcBreakChar = 0x20;
  m.ptlBaseline = {1, 0};
  m.ptlAspect = {1, 1};
  m.ptlCaret = {0, 1};
  // Font units with y upwards, so top takes yMax and is the larger number.
  m.rclFontBox = RECTL{static_cast<LONG>(face->bbox.xMin), static_cast<LONG>(face->bbox.yMax),
                       static_cast<LONG>(face->bbox.xMax), static_cast<LONG>(face->bbox.yMin)};
  // Copied in only now: the name offsets and cjThis are complete, and the block no longer moves.
  std::memcpy(block.data(), &m, sizeof(m));
  f.ifi = std::move(block);
}

// Turns the charmap into runs of consecutive characters plus one array of glyph handles, all in a
// single block. A font with 0x20 to 0x7E and 0xA0 to 0xFF gets two runs, of 95 and 96 glyphs.
void BuildGlyphSet(FontFile& f) {
  std::vector<std::pair<WCHAR, HGLYPH>> map;
  FT_UInt gi;
  for (FT_ULong c = FT_Get_First_Char(f.face, &gi); gi != 0; c = FT_Get_Next_Char(f.face, c, &gi))
    if (c <= 0xFFFF) map.emplace_back(static_cast<WCHAR>(c), gi);
  std::vector<std::pair<std::size_t, std::size_t>> runs;  // start index, count
  for (std::size_t i = 0; i < map.size(); ++i) {
    // FreeType lists characters in ascending order, so comparing with the previous one is enough
    // to find a gap. The length limit keeps the count within the USHORT cGlyphs.
    if (!runs.empty() && map[i].first == map[i - 1].first + 1 && runs.back().second < 0xFFFF)
      ++runs.back().second;
    else
      runs.emplace_back(i, 1);
  }
  // Room for one run is kept even for an empty map, so the block covers a whole zeroed WCRUN while
  // cRuns stays 0.
  std::size_t nRuns = std::max<std::size_t>(runs.size(), 1);
  std::size_t head = offsetof(FD_GLYPHSET, awcrun) + nRuns * sizeof(WCRUN);
  std::size_t total = head + map.size() * sizeof(HGLYPH);
  f.glyphSet.assign(total, 0);
  auto* gs = reinterpret_cast<FD_GLYPHSET*>(f.glyphSet.data());
  gs->cjThis = static_cast<ULONG>(total);
  gs->flAccel = GS_16BIT_HANDLES;
  gs->cGlyphsSupported = static_cast<ULONG>(map.size());
  gs->cRuns = static_cast<ULONG>(runs.size());
  auto* handles = reinterpret_cast<HGLYPH*>(f.glyphSet.data() + head);
  for (std::size_t i = 0; i < map.size(); ++i) handles[i] = map[i].second;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    gs->awcrun[r].wcLow = map[runs[r].first].first;
    gs->awcrun[r].cGlyphs = static_cast<USHORT>(runs[r].second);
    // A pointer into f.glyphSet itself: resizing or copying that vector afterwards would leave the
    // runs pointing at old storage.
    gs->awcrun[r].phg = handles + runs[r].first;
  }
}

// Receives the callbacks of FT_Outline_Decompose and replays them into an EngPath. last keeps the
// current point in FreeType's units, because Conic needs the start of its curve unrounded.
// Returning 0 tells FreeType to go on.
struct OutlineSink {
  EngPath* path;
  FT_Vector last{};
  // From 64ths of a pixel with y up to 16ths with y down, rounding halves away from zero. For x,
  // 64 gives 66 / 4 = 16 and -6 gives -8 / 4 = -2; a y of 64 gives -16.
  static POINTFIX Fix(const FT_Vector* v) {
    return POINTFIX{static_cast<FIX>((v->x + (v->x >= 0 ? 2 : -2)) / 4), static_cast<FIX>(-(v->y + (v->y >= 0 ? 2 : -2)) / 4)};
  }
  static int Move(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    // FreeType does not announce the end of a contour, so the start of the next one closes it;
    // TakeOutline closes the last.
    PATHOBJ_bCloseFigure(&s->path->po);
    PATHOBJ_bMoveTo(&s->path->po, Fix(to));
    s->last = *to;
    return 0;
  }
  static int Line(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    POINTFIX p = Fix(to);
    PATHOBJ_bPolyLineTo(&s->path->po, &p, 1);
    s->last = *to;
    return 0;
  }
  static int Conic(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    // A quadratic curve equals the cubic whose control points lie two thirds of the way from each
    // end to the single control point. With x running 0, 96, 192 they fall at 64 and 128.
    FT_Vector c1{s->last.x + 2 * (c->x - s->last.x) / 3, s->last.y + 2 * (c->y - s->last.y) / 3};
    FT_Vector c2{to->x + 2 * (c->x - to->x) / 3, to->y + 2 * (c->y - to->y) / 3};
    POINTFIX p[3] = {Fix(&c1), Fix(&c2), Fix(to)};
    PATHOBJ_bPolyBezierTo(&s->path->po, p, 3);
    s->last = *to;
    return 0;
  }
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    POINTFIX p[3] = {Fix(c1), Fix(c2), Fix(to)};
    PATHOBJ_bPolyBezierTo(&s->path->po, p, 3);
    s->last = *to;
    return 0;
  }
};

// Sets the face's size and transform for a font's device transform.
bool PrepareFace(const EngFont& font) {
  FT_Face face = font.file->face;
  const XFORML& m = font.xform;
  // The lengths of the matrix rows are the scales in pixels per font unit. They go into the
  // character size, so hinting works at the real size, and only the direction is left for the
  // matrix.
  double sx = std::hypot(m.eM11, m.eM12), sy = std::hypot(m.eM21, m.eM22);
  // Written as !(sx > 0) so that a NaN is refused along with zero.
  if (!(sx > 0) || !(sy > 0) || sx > 1e4 || sy > 1e4) return false;
  double upem = face->units_per_EM ? face->units_per_EM : 1000;
  // The em in 64ths of a pixel: 2048 units at a scale of 0.05 are 102.4 pixels, stored as 6554.
  // The 72 dpi passed below make one point one pixel.
  FT_F26Dot6 w = static_cast<FT_F26Dot6>(std::lround(upem * sx * 64)), h = static_cast<FT_F26Dot6>(std::lround(upem * sy * 64));
  if (w < 1 || h < 1) return false;
  if (FT_Set_Char_Size(face, w, h, 72, 72) != 0) return false;
  double n11 = m.eM11 / sx, n12 = m.eM12 / sx, n21 = m.eM21 / sy, n22 = m.eM22 / sy;
  if (font.sim & FO_SIM_ITALIC) {  // slant the upright axis by about 12 degrees
    n21 -= 0.2 * n11;
    n22 -= 0.2 * n12;
  }
  FT_Matrix fm;
  // FreeType's matrix is 16.16 and its y axis points up, so the two mixed terms change sign. The
  // italic slant of -0.2 in n21 thus becomes xy = 13107, which moves points to the right as they
  // rise.
  fm.xx = static_cast<FT_Fixed>(std::lround(n11 * 65536));
  fm.xy = static_cast<FT_Fixed>(std::lround(-n21 * 65536));
  fm.yx = static_cast<FT_Fixed>(std::lround(-n12 * 65536));
  fm.yy = static_cast<FT_Fixed>(std::lround(n22 * 65536));
  // The size and transform stay on the shared face until the next call, so the caller must hold
  // the lock until it is done with the slot.
  FT_Set_Transform(face, &fm, nullptr);
  return true;
}

}  // namespace

std::mutex& FontLock() { return g_fontLock; }

// A name with a slash is taken as a path and returned unchecked. A bare name is looked up in the
// index; a null, empty or unknown one gives an empty string.
std::string ResolveFontFile(const char* name) {
  if (!name || !*name) return {};
  std::string n = name;
  if (n.find('/') != std::string::npos) return n;
  std::lock_guard<std::mutex> g(g_fontLock);
  IndexFontFolder();
  auto it = g_fileIndex.find(n);
  return it == g_fileIndex.end() ? std::string() : it->second;
}

// Matches the lower-cased face name exactly against the table and returns the path of an installed
// file, or an empty string if the fallbacks are missing too.
std::string FindFontFileForFace(const std::u16string& face, bool bold, bool italic) {
  std::string key;
  // Limiting tolower to ASCII keeps its argument in range. Other characters become '?', which no
  // name in the table contains.
  for (char16_t c : face) key.push_back(c < 0x80 ? static_cast<char>(std::tolower(c)) : '?');
  struct Family {
    const char* names[4];
    const char* files[4];  // regular, bold, italic, bold italic
  };
  static const Family families[] = {
      {{"arial", "liberation sans", "swiss", "sans serif"},
       {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"}},
      {{"times new roman", "liberation serif", "roman", "serif"},
       {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf", "LiberationSerif-BoldItalic.ttf"}},
      {{"courier new", "liberation mono", "modern", "monospace"},
       {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf", "LiberationMono-BoldItalic.ttf"}},
      {{"arial narrow", "liberation sans narrow", nullptr, nullptr},
       {"LiberationSansNarrow-Regular.ttf", "LiberationSansNarrow-Bold.ttf", "LiberationSansNarrow-Italic.ttf",
        "LiberationSansNarrow-BoldItalic.ttf"}},
      {{"helvetica", "nimbus sans", "univers", nullptr},
       {"NimbusSans-Regular.otf", "NimbusSans-Bold.otf", "NimbusSans-Italic.otf", "NimbusSans-BoldItalic.otf"}},
      {{"helvetica narrow", "nimbus sans narrow", nullptr, nullptr},
       {"NimbusSansNarrow-Regular.otf", "NimbusSansNarrow-Bold.otf", "NimbusSansNarrow-Oblique.otf",
        "NimbusSansNarrow-BoldOblique.otf"}},
      {{"times", "nimbus roman", "cg times", nullptr},
       {"NimbusRoman-Regular.otf", "NimbusRoman-Bold.otf", "NimbusRoman-Italic.otf", "NimbusRoman-BoldItalic.otf"}},
      {{"courier", "nimbus mono", "nimbus mono ps", nullptr},
       {"NimbusMonoPS-Regular.otf", "NimbusMonoPS-Bold.otf", "NimbusMonoPS-Italic.otf", "NimbusMonoPS-BoldItalic.otf"}},
      {{"palatino", "book antiqua", "p052", nullptr},
       {"P052-Roman.otf", "P052-Bold.otf", "P052-Italic.otf", "P052-BoldItalic.otf"}},
      {{"bookman", "bookman old style", "urw bookman", nullptr},
       {"URWBookman-Light.otf", "URWBookman-Demi.otf", "URWBookman-LightItalic.otf", "URWBookman-DemiItalic.otf"}},
      {{"century schoolbook", "new century schoolbook", "c059", nullptr},
       {"C059-Roman.otf", "C059-Bold.otf", "C059-Italic.otf", "C059-BdIta.otf"}},
      {{"avant garde", "itc avant garde gothic", "urw gothic", "century gothic"},
       {"URWGothic-Book.otf", "URWGothic-Demi.otf", "URWGothic-BookOblique.otf", "URWGothic-DemiOblique.otf"}},
      {{"symbol", "standard symbols ps", nullptr, nullptr},
       {"StandardSymbolsPS.otf", "StandardSymbolsPS.otf", "StandardSymbolsPS.otf", "StandardSymbolsPS.otf"}},
      {{"zapf dingbats", "wingdings", "dingbats", nullptr},
       {"D050000L.otf", "D050000L.otf", "D050000L.otf", "D050000L.otf"}},
      {{"zapf chancery", "itc zapf chancery", "z003", nullptr},
       {"Z003-MediumItalic.otf", "Z003-MediumItalic.otf", "Z003-MediumItalic.otf", "Z003-MediumItalic.otf"}},
      {{"dejavu sans", nullptr, nullptr, nullptr},
       {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
      {{"dejavu serif", nullptr, nullptr, nullptr},
       {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"}},
      {{"dejavu sans mono", nullptr, nullptr, nullptr},
       {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf", "DejaVuSansMono-BoldOblique.ttf"}},
  };
  const Family* found = nullptr;
  // The loops run on after a match, which changes nothing as long as no name appears in two
  // families; with a duplicate the later family would win.
  for (const Family& f : families)
    for (const char* n : f.names)
      if (n && key == n) found = &f;
  const char* file = nullptr;
  // Bold counts 1 and italic 2, so bold italic picks entry 3, matching the order of files.
  int k = (bold ? 1 : 0) + (italic ? 2 : 0);
  if (found) file = found->files[k];
  std::string path = file ? ResolveFontFile(file) : std::string();
  // Also reached when the family is known but its file is not installed. The style is kept: an
  // unknown bold face gets LiberationSans-Bold.ttf.
  if (path.empty()) path = ResolveFontFile(families[0].files[k]);  // any other face: the sans serif
  if (path.empty()) path = ResolveFontFile("DejaVuSans.ttf");
  return path;
}

// Opens a file once per path and returns the cached object afterwards. The lock is held during the
// read, so two threads cannot load the same file twice. A failure returns null and caches nothing,
// so a later call tries again.
std::shared_ptr<FontFile> LoadFontFile(const std::string& path) {
  if (path.empty()) return nullptr;
  std::lock_guard<std::mutex> g(g_fontLock);
  auto it = g_files.find(path);
  if (it != g_files.end()) return it->second;
  FT_Library lib = Library();
  if (!lib) return nullptr;
  auto f = std::make_shared<FontFile>();
  f->path = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // Refuses empty files, a failed tellg (-1) and anything above 256 MB.
  if (size <= 0 || size > (256 << 20)) return nullptr;
  in.seekg(0);
  f->bytes.resize(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(f->bytes.data()), size)) return nullptr;
  // Index 0 opens the first face only, also in a collection.
  if (FT_New_Memory_Face(lib, f->bytes.data(), static_cast<FT_Long>(f->bytes.size()), 0, &f->face) != 0) {
    f->face = nullptr;
    return nullptr;
  }
  // Bitmap-only fonts are turned away because glyph loading here works on outlines; the destructor
  // closes the face.
  if (!FT_IS_SCALABLE(f->face)) return nullptr;
  // Must come before the builders and the lookup table, which read the active charmap. The result
  // is ignored: a font without a Unicode charmap keeps the one FreeType had chosen, if any.
  FT_Select_Charmap(f->face, FT_ENCODING_UNICODE);
  f->cff = std::strcmp(FT_Get_Font_Format(f->face), "CFF") == 0;
  BuildMetrics(*f);
  BuildGlyphSet(*f);
  // Filled before the file is published in g_files, which is what lets FontGlyphIndex read the
  // table without the lock.
  for (ULONG ch = 0; ch < f->firstGlyphs.size(); ++ch) f->firstGlyphs[ch] = FT_Get_Char_Index(f->face, ch);
  g_files[path] = f;
  return f;
}

const IFIMETRICS* FontMetrics(const FontFile& f) { return reinterpret_cast<const IFIMETRICS*>(f.ifi.data()); }

// The first 256 characters need no lock; others ask FreeType under it. A character the font lacks
// gives 0.
ULONG FontGlyphIndex(const FontFile& f, ULONG ch) {
  if (ch < f.firstGlyphs.size()) return f.firstGlyphs[ch];
  std::lock_guard<std::mutex> g(g_fontLock);
  return FT_Get_Char_Index(f.face, ch);
}

ULONG FontGlyphCount(const FontFile& f) { return static_cast<ULONG>(f.face->num_glyphs); }
const std::vector<BYTE>& FontBytes(const FontFile& f) { return f.bytes; }
const FD_GLYPHSET* FontGlyphSet(const FontFile& f) { return reinterpret_cast<const FD_GLYPHSET*>(f.glyphSet.data()); }
bool FontIsCff(const FontFile& f) { return f.cff; }

// Creates a realisation of a loaded file under one transform and keeps a share of the file.
// Returns null without a file or when the font or its strike cannot be allocated.
EngFont* NewFont(std::shared_ptr<FontFile> file, const XFORML& xform, FLONG sim, LONG dpi) {
  if (!file) return nullptr;
  auto* font = new (std::nothrow) EngFont();
  if (!font) return nullptr;
  font->file = std::move(file);
  font->xform = xform;
  font->sim = sim;
  font->xo = NewXform(xform);
  FT_Face face = font->file->face;
  double sx = std::hypot(xform.eM11, xform.eM12), sy = std::hypot(xform.eM21, xform.eM22);
  FONTOBJ& fo = font->fo;
  fo.iUniq = g_fontUniq++;
  fo.iFace = 1;
  // The widest advance in pixels, rounded up: 2048 units at a scale of 0.05 are 102.4, so 103.
  fo.cxMax = static_cast<ULONG>(std::ceil(face->max_advance_width * sx));
  fo.flFontType = FO_TYPE_TRUETYPE | (font->file->cff ? FO_CFF : 0) | (sim & (FO_SIM_BOLD | FO_SIM_ITALIC));
  fo.iTTUniq = reinterpret_cast<ULONG_PTR>(font->file.get());
  fo.iFile = reinterpret_cast<ULONG_PTR>(font->file.get());
  if (dpi <= 0) dpi = 600;
  fo.sizLogResPpi = SIZE{dpi, dpi};
  // The em height in points: 100 pixels at 600 dpi give 12.
  fo.ulStyleSize = static_cast<ULONG>(std::lround(face->units_per_EM * sy * 72.0 / dpi));
  // The key holds what shapes a glyph in PrepareFace and LoadGlyph: the file, the four matrix
  // terms and the bold and italic flags. Anything new that alters glyphs has to join it, or fonts
  // with different glyphs would have equal keys.
  StrikeKey key;
  key.file = font->file.get();
  key.m[0] = xform.eM11, key.m[1] = xform.eM12, key.m[2] = xform.eM21, key.m[3] = xform.eM22;
  key.sim = sim & (FO_SIM_BOLD | FO_SIM_ITALIC);
  try {
    std::lock_guard<std::mutex> g(g_fontLock);
    font->strike = AcquireStrike(key);
  } catch (const std::bad_alloc&) {
    // The font is not registered yet, so a plain delete undoes everything.
    delete font;
    return nullptr;
  }
  RegAdd(font, Kind::Font);
  return font;
}

// A font known only by its metrics. The whole block of cjThis bytes is copied, names included, so
// pifi must be valid for that length. With no file and no strike, Glyph returns null for it.
EngFont* NewDeviceFont(const IFIMETRICS* pifi, const XFORML& xform, LONG dpi) {
  auto* font = new (std::nothrow) EngFont();
  if (!font) return nullptr;
  const BYTE* p = reinterpret_cast<const BYTE*>(pifi);
  font->deviceMetrics.assign(p, p + pifi->cjThis);
  font->xform = xform;
  font->xo = NewXform(xform);
  double sx = std::hypot(xform.eM11, xform.eM12), sy = std::hypot(xform.eM21, xform.eM22);
  FONTOBJ& fo = font->fo;
  fo.iUniq = g_fontUniq++;
  // A negative maximum width counts as zero, since cxMax is unsigned.
  fo.cxMax = static_cast<ULONG>(std::ceil(std::max<int>(pifi->fwdMaxCharInc, 0) * sx));
  fo.flFontType = FO_TYPE_DEVICE;
  if (dpi <= 0) dpi = 600;
  fo.sizLogResPpi = SIZE{dpi, dpi};
  fo.ulStyleSize = static_cast<ULONG>(std::lround(pifi->fwdUnitsPerEm * sy * 72.0 / dpi));
  RegAdd(font, Kind::Font);
  return font;
}

EngFont* FontFromObject(FONTOBJ* pfo) { return RegGet<EngFont>(pfo, Kind::Font); }

// The result points into the file's or the font's own storage, so it must not be used after that
// owner is gone.
const IFIMETRICS* MetricsOf(const EngFont& f) {
  if (f.file) return FontMetrics(*f.file);
  return reinterpret_cast<const IFIMETRICS*>(f.deviceMetrics.data());
}

EngFont::~EngFont() { FreeXform(xo); }

// Ignores null and pointers not registered as fonts. The font leaves the registry first, so
// lookups stop finding it before it is destroyed.
void FreeFont(EngFont* f) {
  if (!f || !RegIs(f, Kind::Font)) return;
  RegRemove(f);
  std::lock_guard<std::mutex> g(g_fontLock);
  delete f;
}

namespace {

// A glyph in the face's slot at the font's realisation, emboldened as the font asks. Hinted for
// one bit a pixel at the font's size: every stage of a glyph (advance, ink, bits, outline) is used
// at that size.
bool LoadGlyph(const EngFont& font, HGLYPH hg) {
  // Repeated for each load, because another font of the same file may have set the face
  // differently since.
  if (!PrepareFace(font)) return false;
  FT_Face face = font.file->face;
  // Embedded bitmaps are skipped so that the slot holds an outline, which emboldening, the metrics
  // and TakeOutline need.
  if (FT_Load_Glyph(face, hg, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return false;
  ++g_glyphLoads;
  // The strength is in 64ths of a pixel, so twice the ppem is 1/32 of the em: 100 ppem widen the
  // outline by 200 / 64, about 3 pixels. Height and advance stay as they were.
  if (font.sim & FO_SIM_BOLD) FT_Outline_EmboldenXY(&face->glyph->outline, face->size->metrics.x_ppem * 2, 0);
  return true;
}

// Metrics: advance along the baseline, ink box relative to the glyph origin (y down).
void TakeMetrics(FT_GlyphSlot slot, HGLYPH hg, GlyphEntry& e) {
  FT_BBox cb;
  // The box of the control points, which may be larger than the ink. It is read before TakeBits
  // turns the slot into a bitmap.
  FT_Outline_Get_CBox(&slot->outline, &cb);
  e.gd.hg = hg;
  LONG ax = static_cast<LONG>(slot->advance.x), ay = static_cast<LONG>(-slot->advance.y);
  // 64ths become 16ths, rounded as in OutlineSink::Fix: an advance of 640, ten pixels, gives 160.
  e.gd.ptqD.x.u.HighPart = (ax + (ax >= 0 ? 2 : -2)) / 4;
  e.gd.ptqD.y.u.HighPart = (ay + (ay >= 0 ? 2 : -2)) / 4;
  // The length of the advance whatever its direction: (300, 400) gives 500 / 4 = 125.
  e.gd.fxD = static_cast<FIX>(std::lround(std::hypot(ax, ay) / 4.0));
  e.gd.fxA = static_cast<FIX>(cb.xMin / 4);
  e.gd.fxAB = static_cast<FIX>(cb.xMax / 4);
  // Top and bottom count upwards from the origin, unlike ptqD.y, which was negated above.
  e.gd.fxInkTop = static_cast<FIX>(cb.yMax / 4);
  e.gd.fxInkBottom = static_cast<FIX>(cb.yMin / 4);
  e.haveMetrics = true;
}

// If no path can be made, e.path stays null and Glyph reports failure for the outline.
void TakeOutline(FT_GlyphSlot slot, GlyphEntry& e) {
  e.path = NewPath();
  if (!e.path) return;
  OutlineSink sink{e.path};
  FT_Outline_Funcs fns{};
  fns.move_to = &OutlineSink::Move;
  fns.line_to = &OutlineSink::Line;
  fns.conic_to = &OutlineSink::Conic;
  fns.cubic_to = &OutlineSink::Cubic;
  FT_Outline_Decompose(&slot->outline, &fns, &sink);
  PATHOBJ_bCloseFigure(&e.path->po);
}

// The ink box of the bitmap a glyph of this size and origin renders to (none for a blank one).
RECTL InkOf(LONG left, LONG top, LONG w, LONG h) {
  // top counts upwards from the baseline and the box downwards: left 1, top 10, 8 by 12 pixels
  // give {1, -10, 9, 2}.
  if (w == 0 || h == 0) return RECTL{0, 0, 0, 0};
  return RECTL{left, -top, left + w, -top + h};
}

// Renders the slot and copies it into a GLYPHBITS block with rows from the top down. On failure no
// flag is set, so a later request tries again.
bool TakeBits(FT_GlyphSlot slot, GlyphEntry& e) {
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return false;
  ++g_glyphRenders;
  const FT_Bitmap& bm = slot->bitmap;
  LONG w = static_cast<LONG>(bm.width), h = static_cast<LONG>(bm.rows);
  bool blank = w == 0 || h == 0;
  // A blank glyph gets a single clear pixel, so there is still a bitmap to hand out, while its
  // rclInk stays empty.
  LONG bw = blank ? 1 : w, bh = blank ? 1 : h;
  // Rows are padded to whole bytes: 13 pixels take 2.
  std::size_t rowBytes = (static_cast<std::size_t>(bw) + 7) / 8;
  e.bits.assign(offsetof(GLYPHBITS, aj) + std::max<std::size_t>(rowBytes * bh, 4), 0);
  auto* gb = reinterpret_cast<GLYPHBITS*>(e.bits.data());
  gb->ptlOrigin = blank ? POINTL{0, 0} : POINTL{slot->bitmap_left, -slot->bitmap_top};
  gb->sizlBitmap = SIZEL{bw, bh};
  if (!blank && bm.pixel_mode == FT_PIXEL_MODE_MONO) {
    for (LONG y = 0; y < h; ++y) {
      // A negative pitch means the bottom row is stored first. With 3 rows and a pitch of -2, the
      // top row is read from byte 4.
      const BYTE* src = bm.buffer + (bm.pitch >= 0 ? y * bm.pitch : (h - 1 - y) * -bm.pitch);
      std::memcpy(gb->aj + rowBytes * y, src, rowBytes);
    }
  }
  e.gd.rclInk = InkOf(slot->bitmap_left, slot->bitmap_top, w, h);
  // Points into e.bits, which must keep its storage from here on. Glyph respects that by not
  // calling TakeBits again once haveBits is set.
  e.gd.gdf.pgb = gb;
  e.haveBits = true;
  e.haveInk = true;
  return true;
}

}  // namespace

// Returns the strike's entry for a glyph with at least the requested form filled in, loading it if
// necessary. Null means a device font, an index beyond the face, or a failed load, rendering or
// path.
GlyphEntry* EngFont::Glyph(HGLYPH hg, GlyphNeed need) {
  if (!file || !strike) return nullptr;  // a device font's glyphs are the printer's
  std::lock_guard<std::mutex> g(g_fontLock);
  FT_Face face = file->face;
  if (hg >= static_cast<HGLYPH>(face->num_glyphs)) return nullptr;
  auto [at, fresh] = strike->glyphs.try_emplace(hg);
  GlyphEntry& e = at->second;
  const bool ready = need == GlyphNeed::Metrics ? e.haveMetrics : need == GlyphNeed::Bits ? e.haveBits : e.path != nullptr;
  if (ready) return &e;
  // A new entry counts from zero, so its own size is included in the growth reported below; an
  // older one reports only what this call adds.
  const std::size_t before = fresh ? 0 : GlyphEntryBytes(e);
  if (!LoadGlyph(*this, hg)) {
    if (fresh) strike->glyphs.erase(at);  // nothing was handed out of it
    return nullptr;
  }
  FT_GlyphSlot slot = face->glyph;
  // Runs on each load, but leaves gdf and rclInk alone, so a bitmap taken earlier stays attached.
  TakeMetrics(slot, hg, e);
  bool ok = true;
  if (need == GlyphNeed::Outline) {
    // The outline is read before any rendering, which would convert the slot.
    TakeOutline(slot, e);
    // The loaded slot already knows the bitmap's box; an emboldened outline has outgrown it.
    if (!e.haveInk && (sim & FO_SIM_BOLD)) {
      ok = TakeBits(slot, e);
    } else if (!e.haveInk) {
      e.gd.rclInk = InkOf(slot->bitmap_left, slot->bitmap_top, static_cast<LONG>(slot->bitmap.width),
                          static_cast<LONG>(slot->bitmap.rows));
      e.haveInk = true;
    }
  } else if (need == GlyphNeed::Bits) {
    ok = TakeBits(slot, e);
  }
  if (e.path) {
    // gd carries the bitmap pointer and this copy the path pointer in the same gdf field. It is
    // renewed after each fill, so both agree on metrics and ink box.
    e.gdPath = e.gd;
    e.gdPath.gdf.ppo = &e.path->po;
  }
  // Reported even when rendering failed, because the entry stays in the strike with what it has
  // gained.
  NoteStrikeGrowth(*strike, GlyphEntryBytes(e) - before);
  if (!ok) return nullptr;
  return need == GlyphNeed::Outline && !e.path ? nullptr : &e;
}

}  // namespace xleng

// Running totals for the process; either pointer may be null. A glyph asked first for metrics and
// later for bits counts as two loads.
VOID EngCtl_GlyphCounts(ULONG* pcLoaded, ULONG* pcRendered) {
  if (pcLoaded) *pcLoaded = xleng::g_glyphLoads;
  if (pcRendered) *pcRendered = xleng::g_glyphRenders;
}

// Null restores the default folder. Clearing the index makes the next lookup scan the new folder,
// while files already loaded stay cached under their paths.
VOID EngCtl_SetFontDirectory(const char* pszDir) {
  std::lock_guard<std::mutex> g(xleng::FontLock());
  xleng::g_fontDir = pszDir ? pszDir : "/usr/share/fonts";
  xleng::g_fileIndex.clear();
}
