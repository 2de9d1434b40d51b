// Device font records from PFM metrics. Every field of the metric file is read by offset with
// its size checked against the resource; nothing is cast from the raw bytes.
#include "pdl/pclxl/fonts/device_fonts.h"

#include <cstddef>
#include <cstring>

#include "contracts/device/pdev.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/state/xl_text_state.h"
#include "plat/engine.h"
#include "plat/kernel.h"

namespace {

// Offsets of the published PFM header.
constexpr DWORD kPfmVersion = 0, kPfmSize = 2, kPfmVertRes = 70, kPfmAscent = 74, kPfmInternalLeading = 76,
                kPfmExternalLeading = 78, kPfmItalic = 80, kPfmUnderline = 81, kPfmStrikeOut = 82, kPfmWeight = 83,
                kPfmCharSet = 85, kPfmPixHeight = 88, kPfmPitchAndFamily = 90, kPfmAvgWidth = 91, kPfmMaxWidth = 93,
                kPfmFirstChar = 95, kPfmLastChar = 96, kPfmDefaultChar = 97, kPfmBreakChar = 98, kPfmDevice = 101,
                kPfmFace = 105, kPfmHeaderSize = 117;
// Offsets inside the extension table.
constexpr DWORD kExtMetrics = 2, kExtExtentTable = 6, kExtPairKern = 14, kExtDriverInfo = 22, kExtSize = 30;
constexpr WORD kDirectoryMagic0 = 3244, kDirectoryMagic1 = 784;
// The description's list of device-font ids (list kind and its whole-list selector).
constexpr DWORD kConfigDeviceFontIds = 4, kDeviceFontIdList = 0;
// More ids than either resource set holds files (a directory counts its files) is a damaged list.
constexpr DWORD kDeviceFontIdsMax = 4096;

// EXTTEXTMETRIC word indices.
enum Etm {
  // The order is the layout: ReadFacts reads word i at byte 2 * i, and PDL_BuildDeviceFont packs
  // the 26 words in pairs into 13 DWORDs.
  kEtmSize,
  kEtmPointSize,
  kEtmOrientation,
  kEtmMasterHeight,
  kEtmMinScale,
  kEtmMaxScale,
  kEtmMasterUnits,
  kEtmCapHeight,
  kEtmXHeight,
  kEtmLowerAscent,
  kEtmLowerDescent,
  kEtmSlant,
  kEtmSuperScript,
  kEtmSubScript,
  kEtmSuperScriptSize,
  kEtmSubScriptSize,
  kEtmUnderlineOffset,
  kEtmUnderlineWidth,
  kEtmDoubleUpper,
  kEtmDoubleLower,
  kEtmDoubleUpperWidth,
  kEtmDoubleLowerWidth,
  kEtmStrikeOutOffset,
  kEtmStrikeOutWidth,
  kEtmKernPairs,
  kEtmKernTracks,
  kEtmWords
};

// Bounds the count when a table has no closing zero record, and with it the size of the font
// record.
constexpr DWORD kMaxKernPairs = 4096;
constexpr BYTE kFixedPitch = 1, kVariablePitch = 2;  // low nibble of the pitch-and-family byte

// A bounded view of one PFM file.
struct Pfm {
  const BYTE* p;
  DWORD size;
  // Written as a subtraction because at + n could wrap for a damaged offset. With size 100, at 90
  // and n 20 it compares 20 with 10 and refuses.
  bool Has(DWORD at, DWORD n) const { return at <= size && n <= size - at; }
  // Reads outside the file give 0, which the callers take as an absent field or table.
  BYTE U8(DWORD at) const { return Has(at, 1) ? p[at] : 0; }
  WORD U16(DWORD at) const { return Has(at, 2) ? static_cast<WORD>(p[at] | (p[at + 1] << 8)) : 0; }
  SHORT I16(DWORD at) const { return static_cast<SHORT>(U16(at)); }
  DWORD U32(DWORD at) const {
    return Has(at, 4) ? static_cast<DWORD>(p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (p[at + 3] << 24)) : 0;
  }
  // A zero-terminated text inside the file; empty when it runs off the end.
  DWORD TextLength(DWORD at, DWORD max) const {
    // Offset 0 means that the file has no such text.
    if (at == 0 || at >= size) return 0;
    DWORD n = 0;
    while (n < max && at + n < size && p[at + n] != 0) ++n;
    // A text longer than max is cut to max; one that reaches the end of the file without its zero
    // counts as empty.
    return (at + n < size) ? n : 0;
  }
};

// The PFM file of the font inside a resource (a directory or a single file).
bool PickPfm(const BYTE* data, DWORD size, DWORD directoryIndex, Pfm* out) {
  // The result is a view into the resource's bytes, so data must outlive it.
  Pfm whole{data, size};
  if (whole.U16(0) == kDirectoryMagic0 && whole.U16(2) == kDirectoryMagic1) {
    // The files of a directory lie back to back, so the wanted one is found by stepping over the
    // sizes of those before it.
    DWORD at = whole.U32(12);
    for (DWORD i = 0;; ++i) {
      if (!whole.Has(at, kPfmHeaderSize)) return false;
      DWORD fileSize = whole.U32(at + kPfmSize);
      // A size of at least one header keeps the walk moving forward, and the bound check keeps the
      // next offset inside the resource.
      if (fileSize < kPfmHeaderSize || !whole.Has(at, fileSize)) return false;
      if (i == directoryIndex) {
        *out = Pfm{data + at, fileSize};
        return true;
      }
      at += fileSize;
    }
  }
  *out = whole;
  // A single file ignores directoryIndex.
  if (!whole.Has(0, kPfmHeaderSize)) return false;
  // A smaller declared size cuts off padding behind the file. A size below the header or beyond
  // the resource is ignored and the resource's own size stands.
  DWORD declared = whole.U32(kPfmSize);
  if (declared >= kPfmHeaderSize && declared < size) out->size = declared;
  return true;
}

// What ReadFacts works out of a file once, for the metrics and the record that are built from it.
struct FontFacts {
  DWORD fontNumber;
  BOOL postScript;
  BOOL bitmap;
  WORD etm[kEtmWords];
  DWORD extension;   // offset of the extension table, 0 when absent
  DWORD widthTable;  // 0 when absent
  WCHAR face[kDeviceFontFaceMax + 1];
  DWORD faceChars;
  BYTE familyBits;  // from the face table, 0xFF = the PFM's own
};

// The ids of the Arial, Symbol, Wingdings and TimesNewRmn entries in the name table.
bool IsReplacedFace(DWORD f) { return f >= 37 && f <= 46; }

// The face a metric file names, the face reported in its place, and the high nibble of the
// pitch-and-family byte that goes with it.
struct FaceReplacement {
  const char* pfmFace;
  const char16_t* reported;
  BYTE family;
};
const FaceReplacement kFaceReplacements[] = {
    {"Arial", u"Arial (PS)", 0x20},
    {"Symbol", u"Symbol (PS)", 0x10},
    {"Wingdings", u"Wingdings (PS)", 0x00},
    {"Times-NewRoman", u"Times New Roman (PS)", 0x00},
};

void ReadFacts(const Pfm& pfm, DWORD fontNumber, FontFacts* facts) {
  facts->fontNumber = fontNumber;
  facts->familyBits = 0xFF;
  DWORD at = kPfmHeaderSize;
  const BYTE first = pfm.U8(kPfmFirstChar), last = pfm.U8(kPfmLastChar);
  // Bit 0 set means variable pitch, and then a width table follows the header directly. It holds
  // one word more than there are characters: for 32 to 126 that is 96 words, so the extension
  // table starts at 117 + 192 = 309.
  if ((pfm.U8(kPfmPitchAndFamily) & 1) && last >= first) {
    facts->widthTable = at;
    at += (static_cast<DWORD>(last - first) + 2) * 2;
  }
  if (pfm.Has(at, kExtSize) && pfm.U16(at) >= kExtSize) {
    facts->extension = at;
    // An extent table named by the extension takes precedence over the widths behind the header.
    DWORD extent = pfm.U32(at + kExtExtentTable);
    if (extent != 0) facts->widthTable = extent;
  }
  // A table too short for the whole character range is dropped, and every character then gets the
  // average width.
  if (facts->widthTable && !pfm.Has(facts->widthTable, (static_cast<DWORD>(last >= first ? last - first : 0) + 1) * 2))
    facts->widthTable = 0;
  DWORD etmAt = facts->extension ? pfm.U32(facts->extension + kExtMetrics) : 0;
  if (etmAt != 0 && pfm.Has(etmAt, kEtmWords * 2)) {
    for (int i = 0; i < kEtmWords; ++i) facts->etm[i] = pfm.U16(etmAt + 2 * i);
  } else {
    // A default for a PFM without extended metrics.
    const WORD pix = pfm.U16(kPfmPixHeight);
    // The part of the ascent below the internal leading: 40 - 8 = 32.
    const WORD cap = static_cast<WORD>(pfm.U16(kPfmAscent) - pfm.U16(kPfmInternalLeading));
    std::memset(facts->etm, 0, sizeof facts->etm);
    facts->etm[kEtmSize] = 52;
    facts->etm[kEtmPointSize] = static_cast<WORD>(static_cast<DWORD>(pix) * 1414 / 300);
    facts->etm[kEtmOrientation] = 1;
    // Equal smallest and largest scales keep BuildIfiMetrics from marking the font as freely
    // scalable.
    facts->etm[kEtmMasterHeight] = facts->etm[kEtmMinScale] = facts->etm[kEtmMaxScale] = pix;
    facts->etm[kEtmMasterUnits] = pix;
    facts->etm[kEtmCapHeight] = facts->etm[kEtmSuperScript] = cap;
    facts->etm[kEtmSubScript] = facts->etm[kEtmSuperScriptSize] = facts->etm[kEtmSubScriptSize] = pix;
  }
  DWORD deviceLen = pfm.TextLength(pfm.U32(kPfmDevice), 64);
  // Only the exact name counts; the length test also keeps the comparison inside the file.
  facts->postScript = deviceLen == 10 && std::memcmp(pfm.p + pfm.U32(kPfmDevice), "PostScript", 10) == 0;
  // Font 36, "Line Printer 10U", is the one treated as a bitmap font.
  facts->bitmap = fontNumber == 36;
  DWORD faceAt = pfm.U32(kPfmFace);
  DWORD faceLen = pfm.TextLength(faceAt, kDeviceFontFaceMax);
  const char16_t* replaced = nullptr;
  if (IsReplacedFace(fontNumber)) {
    for (const FaceReplacement& r : kFaceReplacements) {
      // Comparing lengths first stops "Arial" from matching a longer face that begins with it.
      if (std::strlen(r.pfmFace) == faceLen && std::memcmp(pfm.p + faceAt, r.pfmFace, faceLen) == 0) {
        replaced = r.reported;
        facts->familyBits = r.family;
      }
    }
  }
  DWORD n = 0;
  if (replaced) {
    while (replaced[n] && n < kDeviceFontFaceMax) facts->face[n] = replaced[n], ++n;
  } else {
    for (; n < faceLen; ++n) facts->face[n] = pfm.p[faceAt + n];  // face names are ASCII
  }
  facts->face[n] = 0;
  facts->faceChars = n;
}

// Text beyond cap is cut. Callers pass one less than their array holds, which leaves room for the
// terminator.
void AppendName(WCHAR* dst, DWORD* n, DWORD cap, const char16_t* s) {
  while (*s && *n < cap) dst[(*n)++] = *s++;
}

// The style suffixes of the full names.
void StyleSuffix(WORD weight, BOOL italic, WCHAR* out, DWORD* n, DWORD cap) {
  // Weight 700 gives " Bold", 800 " Extra Bold", 500 " Medium"; 400 and below add nothing.
  if (weight == 700)
    AppendName(out, n, cap, u" Bold");
  else if (weight > 700)
    AppendName(out, n, cap, u" Extra Bold");
  else if (weight >= 401 && weight <= 699)
    AppendName(out, n, cap, u" Medium");
  if (italic) AppendName(out, n, cap, u" Italic");
}

// Clamps instead of wrapping, so an oversized metric keeps its sign.
SHORT ToFword(LONG v) { return static_cast<SHORT>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

// The IFIMETRICS of the font with its four names behind the fixed part, into `out` (cap bytes);
// returns the bytes used, 0 when cap is too small.
DWORD BuildIfiMetrics(PDEV* pdev, const Pfm& pfm, const FontFacts& facts, BYTE* out, DWORD cap, DWORD kernPairs) {
  WCHAR full[kDeviceFontFaceMax + 40];
  DWORD fullChars = 0;
  for (DWORD i = 0; i < facts.faceChars; ++i) full[fullChars++] = facts.face[i];
  const WORD weight = pfm.U16(kPfmWeight);
  const BOOL italic = pfm.U8(kPfmItalic) != 0;
  StyleSuffix(weight, italic, full, &fullChars, kDeviceFontFaceMax + 39);
  full[fullChars] = 0;
  WCHAR style[40];
  DWORD styleChars = 0;
  StyleSuffix(weight, italic, style, &styleChars, 39);
  // The suffix starts with a blank that a style name must not have: " Bold Italic" becomes "Bold
  // Italic".
  const WCHAR* styleText = styleChars ? style + 1 : u"Regular";
  // Eight units take "Regular" with its terminator. For a suffix the skipped blank comes off the
  // count, and the terminator is left by the cleared buffer.
  if (!styleChars)
    styleChars = 8;
  else
    --styleChars;
  const DWORD fixed = (sizeof(IFIMETRICS) + 3) & ~3u;
  const DWORD family = (facts.faceChars + 1) * 2, styleBytes = (styleChars + 1) * 2, fullBytes = (fullChars + 1) * 2;
  // The full name is stored twice, as face name and as unique name.
  const DWORD total = fixed + family + styleBytes + 2 * fullBytes;
  if (total > cap) return 0;
  std::memset(out, 0, total);
  IFIMETRICS* ifi = reinterpret_cast<IFIMETRICS*>(out);
  ifi->cjThis = total;
  ifi->dpwszFamilyName = fixed;
  ifi->dpwszStyleName = fixed + family;
  ifi->dpwszFaceName = fixed + family + styleBytes;
  ifi->dpwszUniqueName = fixed + family + styleBytes + fullBytes;
  std::memcpy(out + ifi->dpwszFamilyName, facts.face, family);
  std::memcpy(out + ifi->dpwszStyleName, styleText, styleChars * 2);
  std::memcpy(out + ifi->dpwszFaceName, full, fullBytes);
  std::memcpy(out + ifi->dpwszUniqueName, full, fullBytes);

  const BYTE pitchFamily = pfm.U8(kPfmPitchAndFamily);
  // In the metric file a low nibble of 0 means fixed pitch. The reported byte uses 1 for fixed and
  // 2 for variable instead, so 0x30 becomes 0x31 and 0x21 becomes 0x22.
  const BOOL fixedPitch = (pitchFamily & 0x0F) == 0;
  const WORD* etm = facts.etm;
  FLONG info = 0x80020;
  if (etm[kEtmMinScale] != etm[kEtmMaxScale]) info |= FM_INFO_ARB_XFORMS;
  info |= facts.bitmap ? FM_INFO_TECH_BITMAP : FM_INFO_TECH_OUTLINE_NOT_TRUETYPE;
  if (facts.postScript && (info & FM_INFO_ARB_XFORMS)) info = (info & ~FM_INFO_TECH_BITMAP) | 0x1002808;
  if (fixedPitch) info |= 0x401000;
  ifi->flInfo = info;
  BYTE charSet = pfm.U8(kPfmCharSet);
  // Character set 0xC8 is reported as 0; the others pass unchanged.
  ifi->jWinCharSet = charSet == 0xC8 ? 0 : charSet;
  BYTE pf = pitchFamily;
  if (facts.familyBits != 0xFF) pf = static_cast<BYTE>((pf & 0x0F) | facts.familyBits);
  ifi->jWinPitchAndFamily = static_cast<BYTE>((pf & 0xF0) | ((pf & 0x0F) == 0 ? kFixedPitch : kVariablePitch));
  ifi->usWinWeight = weight;
  // The bold bit is set from weight 401 up, so a " Medium" font carries it too, and the record's
  // style byte follows this bit.
  ifi->fsSelection = static_cast<USHORT>((italic ? 1 : 0) | (pfm.U8(kPfmUnderline) ? 2 : 0) |
                                         (pfm.U8(kPfmStrikeOut) ? 0x10 : 0) | (weight > 400 ? 0x20 : 0));
  ifi->fsType = 2;
  // Without master units the metrics are taken as 1000 to the em.
  const LONG em = etm[kEtmMasterUnits] ? etm[kEtmMasterUnits] : 1000;
  const LONG ascent = pfm.I16(kPfmAscent);
  LONG internal = pfm.I16(kPfmInternalLeading);
  LONG lineGap = pfm.I16(kPfmExternalLeading) < 0 ? 0 : pfm.I16(kPfmExternalLeading);
  PdlModuleState* state = PDL_State(pdev);
  const BYTE resourceSet = state && state->profile.general ? state->profile.general->fontSet : 0;
  const DWORD f = facts.fontNumber;
  // The ids from Code 128 to UPC/EAN, OCR-A and OCR-B among them, and from Codabar to PostNet.
  const bool barCodeFont = (f >= 47 && f <= 73) || (f >= 109 && f <= 113);
  if (facts.postScript || (resourceSet == 2 && !barCodeFont)) {
    // These replace the file's own leading in proportion to the em: 1000 units give 85 for the
    // internal leading and 36 for the line gap.
    internal = em * 750 / 8782;
    lineGap = em * 321 / 8782;
  }
  // What the em leaves after ascent and internal leading: 1000 - 750 - 85 = 165. The Garamond
  // fonts, 28 to 31, use 5600 in place of their ascent.
  LONG descender = (f >= 28 && f <= 31) ? em - internal - 5600 : em - ascent - internal;
  ifi->fwdUnitsPerEm = ToFword(em);
  ifi->fwdLowestPPEm = ToFword(etm[kEtmMinScale]);
  ifi->fwdWinAscender = ifi->fwdMacAscender = ifi->fwdTypoAscender = ToFword(ascent);
  // Positive here, but negative in the Mac and typographic fields below.
  ifi->fwdWinDescender = ToFword(descender);
  ifi->fwdMacDescender = ifi->fwdTypoDescender = ToFword(-descender);
  ifi->fwdMacLineGap = ifi->fwdTypoLineGap = ToFword(lineGap);
  ifi->fwdAveCharWidth = ToFword(pfm.I16(kPfmAvgWidth));
  ifi->fwdMaxCharInc = ToFword(pfm.I16(kPfmMaxWidth));
  ifi->fwdCapHeight = ToFword(static_cast<SHORT>(etm[kEtmCapHeight]));
  ifi->fwdXHeight = ToFword(static_cast<SHORT>(etm[kEtmXHeight]));
  ifi->fwdSubscriptXSize = ifi->fwdSubscriptYSize = ToFword(static_cast<SHORT>(etm[kEtmSubScriptSize]));
  ifi->fwdSubscriptYOffset = ToFword(-static_cast<SHORT>(etm[kEtmSubScript]));
  ifi->fwdSuperscriptXSize = ifi->fwdSuperscriptYSize = ToFword(static_cast<SHORT>(etm[kEtmSuperScriptSize]));
  ifi->fwdSuperscriptYOffset = ToFword(-static_cast<SHORT>(etm[kEtmSuperScript]));
  ifi->fwdUnderscoreSize = ToFword(static_cast<SHORT>(etm[kEtmUnderlineWidth]));
  ifi->fwdUnderscorePosition = ToFword(-static_cast<SHORT>(etm[kEtmUnderlineOffset]));
  ifi->fwdStrikeoutSize = ToFword(static_cast<SHORT>(etm[kEtmStrikeOutWidth]));
  ifi->fwdStrikeoutPosition = ToFword(static_cast<SHORT>(etm[kEtmStrikeOutOffset]));
  const BYTE first = pfm.U8(kPfmFirstChar);
  ifi->chFirstChar = first;
  ifi->chLastChar = pfm.U8(kPfmLastChar);
  // The file stores the default and break characters as distances from the first one: with first
  // 32, a break value of 0 is code 32.
  ifi->chDefaultChar = static_cast<BYTE>(first + pfm.U8(kPfmDefaultChar));
  ifi->chBreakChar = static_cast<BYTE>(first + pfm.U8(kPfmBreakChar));
  CHAR codes[256];
  WCHAR wide[256];
  for (int i = 0; i < 256; ++i) codes[i] = static_cast<CHAR>(i);
  // All 256 codes are converted in one call. Under a double-byte code page the result is not one
  // character per code, and toWide then returns the code itself.
  int converted = MultiByteToWideChar(CP_ACP, 0, codes, 256, wide, 256);
  auto toWide = [&](BYTE c) -> WCHAR { return converted == 256 ? wide[c] : c; };
  ifi->wcFirstChar = 0xFFFF;
  ifi->wcLastChar = 0;
  // The whole range is scanned because Unicode values need not rise with the codes, so the ends
  // alone would not do. The int counter lets the loop end when the last character is 255.
  for (int c = ifi->chFirstChar; c <= ifi->chLastChar; ++c) {
    WCHAR w = toWide(static_cast<BYTE>(c));
    if (w < ifi->wcFirstChar) ifi->wcFirstChar = w;
    if (w > ifi->wcLastChar) ifi->wcLastChar = w;
  }
  ifi->wcDefaultChar = toWide(ifi->chDefaultChar);
  ifi->wcBreakChar = toWide(ifi->chBreakChar);
  const LONG res = PDL_PrintQuality(pdev) > 0 ? PDL_PrintQuality(pdev) : 600;
  ifi->ptlBaseline = {1, 0};
  ifi->ptlAspect = {res, res};
  ifi->ptlCaret = {0, 1};
  ifi->rclFontBox = {0, ascent, pfm.I16(kPfmMaxWidth), -descender};
  ifi->cKerningPairs = kernPairs;
  ifi->lItalicAngle = italic ? -120 : 0;
  return total;
}

// Counts the records themselves and does not rely on the count word. Offset 0 means no table; the
// end of the file also ends the count.
DWORD CountKernPairs(const Pfm& pfm, DWORD at) {
  if (at == 0) return 0;
  DWORD n = 0;
  // A count word, then (first, second, amount) records of 4 bytes up to an all-zero record.
  for (DWORD p = at + 2; n < kMaxKernPairs && pfm.Has(p, 4) && pfm.U32(p) != 0; p += 4) ++n;
  return n;
}

// Rounded to the nearest unit, so that a width survives the trip through the design units.
LONG Rescale(LONG v, LONG mul, LONG div) {
  // No usable divisor leaves the value unscaled.
  if (div <= 0) return v;
  const long long p = static_cast<long long>(v) * mul;
  // Halves round away from zero on both sides, so 5 / 2 gives 3 and -5 / 2 gives -3. The 64-bit
  // product cannot overflow.
  return static_cast<LONG>(p >= 0 ? (p + div / 2) / div : -((-p + div / 2) / div));
}

// Metrics of a scalable font to 1000 units per em, of a bitmap font to the device resolution.
void ScaleMetrics(DeviceFontRecord* r, LONG mul, LONG div) {
  IFIMETRICS* ifi = DeviceFontMetrics(r);
  FWORD* fw = &ifi->fwdUnitsPerEm;
  // Walks the metrics as one array of 16-bit fields, relying on IFIMETRICS keeping them adjacent
  // from the units per em to the strikeout position. The units per em are scaled with the rest.
  for (FWORD* p = fw; p <= &ifi->fwdStrikeoutPosition; ++p) *p = ToFword(Rescale(*p, mul, div));
  ifi->rclFontBox.left = Rescale(ifi->rclFontBox.left, mul, div);
  ifi->rclFontBox.top = Rescale(ifi->rclFontBox.top, mul, div);
  ifi->rclFontBox.right = Rescale(ifi->rclFontBox.right, mul, div);
  ifi->rclFontBox.bottom = Rescale(ifi->rclFontBox.bottom, mul, div);
  for (WORD& w : r->widths) w = static_cast<WORD>(Rescale(w, mul, div));
  FD_KERNINGPAIR* kp =
      r->dpKernPairs ? reinterpret_cast<FD_KERNINGPAIR*>(reinterpret_cast<BYTE*>(r) + r->dpKernPairs) : nullptr;
  for (DWORD i = 0; kp && i < r->cKernPairs; ++i) kp[i].fwdKern = ToFword(Rescale(kp[i].fwdKern, mul, div));
}

}  // namespace

// Builds one block holding the record, the face name, the IFIMETRICS and the kerning pairs, found
// by offsets from its start. Nothing in it points back into data. The block comes from the
// module's heap and passes to the caller; null means that the file was refused or memory ran out.
DeviceFontRecord* PDL_BuildDeviceFont(PDEV* pdev, const BYTE* data, DWORD size, DWORD /*unused*/, DWORD fontNumber,
                                      DWORD listValue) {
  PdlModuleState* state = PDL_State(pdev);
  if (state == nullptr || data == nullptr) return nullptr;
  DWORD directoryIndex = 0;
  // This must run once for every font, ones with their own resource included, because it moves the
  // directory run forward or ends it.
  if (PdlTextState* text = PDL_TextState(pdev)) directoryIndex = PDL_NextDirectoryIndex(&text->directoryRun, listValue);
  Pfm pfm{};
  if (!PickPfm(data, size, directoryIndex, &pfm) || pfm.U16(kPfmVersion) != 0x0100) return nullptr;
  FontFacts facts{};
  ReadFacts(pfm, fontNumber, &facts);
  const DWORD kernAt = facts.extension ? pfm.U32(facts.extension + kExtPairKern) : 0;
  const DWORD kernPairs = CountKernPairs(pfm, kernAt);

  // Room for four names of two-byte characters, each up to 48 longer than the longest face.
  const DWORD ifiCap = sizeof(IFIMETRICS) + 8 * (kDeviceFontFaceMax + 48);
  // The metrics are built aside first, because their length decides how large the record has to
  // be.
  BYTE* ifiTemp = static_cast<BYTE*>(PDL_Alloc(state, ifiCap));
  if (ifiTemp == nullptr) return nullptr;
  const DWORD ifiBytes = BuildIfiMetrics(pdev, pfm, facts, ifiTemp, ifiCap, kernPairs);
  if (IsReplacedFace(fontNumber)) reinterpret_cast<IFIMETRICS*>(ifiTemp)->flInfo |= 0x800000;

  const DWORD faceAt = sizeof(DeviceFontRecord);
  const DWORD ifiAt =
      (faceAt + (facts.faceChars + 1) * 2 + alignof(IFIMETRICS) - 1) & ~(DWORD)(alignof(IFIMETRICS) - 1);
  const DWORD kernBytes = kernPairs * static_cast<DWORD>(sizeof(FD_KERNINGPAIR));
  // Kerning records start on a 4-byte boundary: offset 701 is moved to 704.
  const DWORD kernAtRecord = (ifiAt + ifiBytes + 3) & ~3u;
  const DWORD total = kernAtRecord + kernBytes;
  // Metrics that did not fit leave the record null, so both failures share the cleanup below.
  DeviceFontRecord* r = ifiBytes ? static_cast<DeviceFontRecord*>(PDL_Alloc(state, total)) : nullptr;
  if (r == nullptr) {
    PDL_Free(state, ifiTemp);
    return nullptr;
  }
  BYTE* base = reinterpret_cast<BYTE*>(r);
  r->dwVersion = kDeviceFontRecordVersion;
  r->cjThis = total;
  r->dpFaceName = faceAt;
  std::memcpy(base + faceAt, facts.face, (facts.faceChars + 1) * 2);
  r->dpIfiMetrics = ifiAt;
  std::memcpy(base + ifiAt, ifiTemp, ifiBytes);
  PDL_Free(state, ifiTemp);
  // The even word goes low: 52 and 1200 become 0x04B00034.
  for (int i = 0; i < 13; ++i) r->etm[i] = facts.etm[2 * i] | (static_cast<DWORD>(facts.etm[2 * i + 1]) << 16);
  r->dwListValue = listValue;
  r->dwDeviceFontId = fontNumber;

  // Selection string from the driver information.
  const DWORD infoAt = facts.extension ? pfm.U32(facts.extension + kExtDriverInfo) : 0;
  // The second DWORD of the driver information is the offset of the selection string.
  if (infoAt != 0 && pfm.Has(infoAt, 8)) {
    const DWORD selAt = pfm.U32(infoAt + 4);
    const DWORD n = pfm.TextLength(selAt, kDeviceFontSelectionMax);
    std::memcpy(r->selection, pfm.p + selAt, n);
    // The size words go, so the stored length can be shorter than the text in the file.
    r->cbSelection = PDL_StripSelectionPlaceholders(r->selection, n);
  }

  const BYTE first = pfm.U8(kPfmFirstChar), last = pfm.U8(kPfmLastChar);
  const WORD avg = pfm.U16(kPfmAvgWidth);
  for (DWORD c = 0; c < 256; ++c) {
    WORD w = avg;
    // The table starts at the first character: with first 32, code 65 is word 33. Codes outside
    // the range keep the average width.
    if (facts.widthTable && c >= first && c <= last) w = pfm.U16(facts.widthTable + 2 * (c - first));
    // SymbolPS (102) marks characters without a width by 0, ZapfDingbats (108) by 0xFFFE. Both get
    // 1024 units, set before the scaling below.
    if (fontNumber == 102 && w == 0) w = 0x400;
    if (fontNumber == 108 && w == 0xFFFE) w = 0x400;
    r->widths[c] = w;
  }
  if (kernPairs) {
    r->cKernPairs = kernPairs;
    r->dpKernPairs = kernAtRecord;
    FD_KERNINGPAIR* kp = reinterpret_cast<FD_KERNINGPAIR*>(base + kernAtRecord);
    for (DWORD i = 0; i < kernPairs; ++i) {
      // The 2 skips the count word in front of the records.
      const DWORD p = kernAt + 2 + 4 * i;
      kp[i].wcFirst = pfm.U8(p);
      kp[i].wcSecond = pfm.U8(p + 1);
      kp[i].fwdKern = pfm.I16(p + 2);
    }
  }
  IFIMETRICS* ifi = DeviceFontMetrics(r);
  const USHORT sel = ifi->fsSelection;
  r->style = static_cast<BYTE>(((sel & 1) ? kDeviceFontItalic : 0) | ((sel & 0x20) ? kDeviceFontBold : 0));
  // Every outline font is reported as freely scalable, whatever its scale limits said.
  if (ifi->flInfo & FM_INFO_TECH_OUTLINE_NOT_TRUETYPE) ifi->flInfo |= FM_INFO_ARB_XFORMS;
  if (ifi->flInfo & FM_INFO_TECH_BITMAP) {
    const LONG device = PDL_PrintQuality(pdev) > 0 ? PDL_PrintQuality(pdev) : 600;
    const LONG pfmRes = pfm.U16(kPfmVertRes);
    // Bitmap metrics are in the file's own resolution: a width of 20 at 300 dpi becomes 40 at 600.
    if (pfmRes != 0 && pfmRes != device) ScaleMetrics(r, device, pfmRes);
  } else if (ifi->fwdUnitsPerEm > 0 && ifi->fwdUnitsPerEm != 1000) {
    // Brings outline metrics to 1000 units: at 2048 to the em, 1024 becomes 500. The divisor is
    // passed by value, so it holds while ScaleMetrics rewrites the field.
    ScaleMetrics(r, 1000, ifi->fwdUnitsPerEm);
  }
  return r;
}

DeviceFontRecord* PDL_LoadDeviceFont(PDEV* pdev, HMODULE module, DWORD resourceType, DWORD resourceId, DWORD fontNumber,
                                     DWORD listValue) {
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(resourceId), MAKEINTRESOURCEW(resourceType));
  if (res == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(module, res);
  const BYTE* data = static_cast<const BYTE*>(LockResource(loaded));
  return PDL_BuildDeviceFont(pdev, data, SizeofResource(module, res), 0, fontNumber, listValue);
}

// Either the whole list is delivered or none of it: on failure *ppFonts is null, *pcFonts is 0 and
// no ids are kept.
BOOL PDL_LoadResidentFonts(PDEV* pdev, HMODULE module, PVOID** ppFonts, ULONG* pcFonts) {
  if (ppFonts == nullptr || pcFonts == nullptr) return FALSE;
  *ppFonts = nullptr;
  *pcFonts = 0;
  PdlModuleState* state = PDL_State(pdev);
  if (state == nullptr) return FALSE;
  // Ids of an earlier list go first, so a failure below cannot leave them beside a font list they
  // do not belong to.
  PDL_ForgetDeviceFontIds(pdev);
  // The description names the fonts this printer holds: its ids, 4 bytes each, the size asked first.
  auto query = PDL_Svc(pdev).pfnQueryDescriptionList;
  if (query == nullptr) return FALSE;
  DWORD needed = 0, count = 0;
  query(pdev, kConfigDeviceFontIds, kDeviceFontIdList, nullptr, 0, &needed, &count);
  // needed and count start at 0, so a query that writes nothing is refused here as well.
  if (count == 0 || needed != count * sizeof(DWORD) || count > kDeviceFontIdsMax) return FALSE;
  BYTE* raw = static_cast<BYTE*>(PDL_Alloc(state, needed));
  // One DWORD more than the ids, for the closing 0.
  auto* ids = static_cast<DWORD*>(PDL_Alloc(state, sizeof(DWORD) * (count + 1)));
  auto** list = static_cast<PVOID*>(PDL_Alloc(state, sizeof(PVOID) * count));
  bool ok = raw != nullptr && ids != nullptr && list != nullptr &&
            query(pdev, kConfigDeviceFontIds, kDeviceFontIdList, raw, needed, &needed, &count) != FALSE &&
            needed == count * sizeof(DWORD);
  if (ok) {
    for (DWORD i = 0; i < count; ++i)
      ids[i] =
          DWORD(raw[4 * i]) | DWORD(raw[4 * i + 1]) << 8 | DWORD(raw[4 * i + 2]) << 16 | DWORD(raw[4 * i + 3]) << 24;
    ids[count] = 0;
  }
  PDL_Free(state, raw);
  const bool fullSet = state->profile.general != nullptr && state->profile.general->fontSet == 2;
  const DWORD type = fullSet ? 259 : 258;
  // Starts with no open run; one left over from an earlier load would give a wrong place in the
  // first directory.
  if (PdlTextState* text = PDL_TextState(pdev)) text->directoryRun = DeviceFontDirectoryRun{};
  // Each font is its id's metric resource; ids 2101..2114 name directories whose files follow one
  // another. A font the driver file cannot give fails the list: the engine must not be told of it.
  for (DWORD i = 0; ok && i < count; ++i) {
    list[i] = PDL_LoadDeviceFont(pdev, module, type, ids[i], ids[i], ids[i]);
    if (list[i] == nullptr) {
      ok = false;
      // Frees the fonts built before the one that failed; clearing ok ends the outer loop.
      for (DWORD k = 0; k < i; ++k) PDL_Free(state, list[k]);
    }
  }
  if (!ok) {
    PDL_Free(state, ids);
    PDL_Free(state, list);
    return FALSE;
  }
  // The ids now belong to the module state, the list and its records to the caller, who gives them
  // back through PDL_FreeResidentFonts.
  state->device.deviceFontIds = ids;
  state->device.deviceFontCount = count;
  *ppFonts = list;
  *pcFonts = count;
  return TRUE;
}

// Pointer and count are cleared together, after which PDL_DeviceFontId answers 0 for every font.
void PDL_ForgetDeviceFontIds(PDEV* pdev) {
  PdlModuleState* state = PDL_State(pdev);
  if (state == nullptr) return;
  PDL_Free(state, state->device.deviceFontIds);
  state->device.deviceFontIds = nullptr;
  state->device.deviceFontCount = 0;
}

// f counts from 1. A result of 0 means that there is no such font or no list is loaded.
DWORD PDL_DeviceFontId(PDEV* pdev, DWORD f) {
  const PdlModuleState* state = PDL_State(pdev);
  if (state == nullptr || state->device.deviceFontIds == nullptr || f < 1 || f > state->device.deviceFontCount)
    return 0;
  return state->device.deviceFontIds[f - 1];
}

// The ids are dropped even when there is no font array. count has to be the one
// PDL_LoadResidentFonts returned with the array.
void PDL_FreeResidentFonts(PDEV* pdev, PVOID* fonts, ULONG count) {
  PdlModuleState* state = PDL_State(pdev);
  if (state == nullptr) return;
  PDL_ForgetDeviceFontIds(pdev);
  if (fonts == nullptr) return;
  for (ULONG i = 0; i < count; ++i)
    if (fonts[i] != nullptr) PDL_Free(state, fonts[i]);
  PDL_Free(state, fonts);
}

// f counts from 1, as in PDL_DeviceFontId. The record still belongs to the font list, so the
// caller must not free it.
DeviceFontRecord* PDL_DeviceFontRecord(PDEV* pdev, DWORD f) {
  if (pdev == nullptr || pdev->pDeviceFonts == nullptr || f < 1 || f > pdev->cDeviceFonts) return nullptr;
  return static_cast<DeviceFontRecord**>(pdev->pDeviceFonts)[f - 1];
}
