// The name tables of the device fonts.
#include <cstring>

#include "contracts/device/pdev.h"
#include <initializer_list>

#include "pdl/pclxl/fonts/device_fonts.h"

namespace {

// A name's place is its meaning: font id n is entry n - 1, so id 36 is "Line Printer 10U" and 37
// to 46 are the Arial to TimesNewRmn faces. Inserting or moving an entry would give later ids the
// wrong name. Names are padded with blanks to the full width, the style at the right.
const char kXLFontNames[kXLFontNameCount][kXLFontNameChars + 1] = {
    "Courier         ", "Courier       Bd", "Courier       It", "Courier     BdIt", "Albertus      Md",
    "Albertus      Xb", "Coronet         ", "Clarendon   CdBd", "Marigold        ", "CG Times        ",
    "CG Times      Bd", "CG Times      It", "CG Times    BdIt", "Univers       Md", "Univers       Bd",
    "Univers     MdIt", "Univers     BdIt", "Univers     CdMd", "Univers     CdBd", "Univers   CdMdIt",
    "Univers   CdBdIt", "AntiqOlive      ", "AntiqOlive    Bd", "AntiqOlive    It", "LetterGothic    ",
    "LetterGothic  Bd", "LetterGothic  It", "Garamond Antiqua", "Garamond     Hlb", "Garamond    Krsv",
    "Garamond KrsvHlb", "CG Omega        ", "CG Omega      Bd", "CG Omega      It", "CG Omega    BdIt",
    "Line Printer 10U", "Arial           ", "Arial         Bd", "Arial         It", "Arial       BdIt",
    "Symbol          ", "Wingdings       ", "TimesNewRmn     ", "TimesNewRmn   Bd", "TimesNewRmn   It",
    "TimesNewRmn BdIt", "Code 128      Bd", "Code 128      Cd", "Code 128    CdBd", "Code 128      Md",
    "Code 128    ExBd", "Code 128      Ex", "BC3of9        Hv", "BC3of9        Lt", "BC3of9        Th",
    "BC3of9          ", "BC3of9        Sb", "I 2 of 5    NaSb", "I 2 of 5    NaLt", "I 2 of 5      Bd",
    "I 2 of 5      Na", "I 2 of 5    NaBd", "I 2 of 5      Lt", "I 2 of 5      Md", "I 2 of 5      Sb",
    "OCR-A           ", "OCR-B           ", "UPC/EAN       Bd", "UPC/EAN       Cd", "UPC/EAN     CdBd",
    "UPC/EAN       Md", "UPC/EAN     ExBd", "UPC/EAN       Ex", "ITCAvantGard  Bk", "ITCAvantGardBkOb",
    "ITCAvantGard  Db", "ITCAvantGardDbOb", "ITCBookman    Lt", "ITCBookman  LtIt", "ITCBookman    Db",
    "ITCBookman  DbIt", "CourierPS       ", "CourierPS     Bd", "CourierPS     Ob", "CourierPS   BdOb",
    "Helvetica       ", "Helvetica     Bd", "Helvetica     Ob", "Helvetica   BdOb", "Helvetica     Nr",
    "Helvetica   NrBd", "Helvetica   NrOb", "Helvetica NrBdOb", "NwCentSchlbk Rmn", "NwCentSchlbk  Bd",
    "NwCentSchlbk  It", "NwCentSchlbkBdIt", "Palatino     Rmn", "Palatino      Bd", "Palatino      It",
    "Palatino    BdIt", "SymbolPS        ", "Times        Rmn", "Times         Bd", "Times         It",
    "Times       BdIt", "ZapfChanceryMdIt", "ZapfDingbats    ", "Codabar       Md", "Codabar       Cd",
    "Codabar       Ex", "MSIPlessey    Md", "PostNet         ",
};

struct PSSelection {
  const char* name;
  const char* selection;
};

// Bold rows differ from their regular ones by 3b for 0b, italic rows by 1s for 0s. #HEIGHT is a
// placeholder and is handed out unreplaced.
const PSSelection kPSSelections[] = {
    {"ArialMT", "\x1B(19U\x1B(s16602t0b0s#HEIGHTv1P"},
    {"Arial-BoldMT", "\x1B(19U\x1B(s16602t3b0s#HEIGHTv1P"},
    {"Arial-ItalicMT", "\x1B(19U\x1B(s16602t0b1s#HEIGHTv1P"},
    {"Arial-BoldItalicMT", "\x1B(19U\x1B(s16602t3b1s#HEIGHTv1P"},
    {"SymbolMT", "\x1B(19M\x1B(s16686t0b0s#HEIGHTv1P"},
    {"Wingdings-Regular", "\x1B(579L\x1B(s31402t0b0s#HEIGHTv1P"},
    {"TimesNewRomanPSMT", "\x1B(19U\x1B(s16901t0b0s#HEIGHTv1P"},
    {"TimesNewRomanPS-BoldMT", "\x1B(19U\x1B(s16901t3b0s#HEIGHTv1P"},
    {"TimesNewRomanPS-ItalicMT", "\x1B(19U\x1B(s16901t0b1s#HEIGHTv1P"},
    {"TimesNewRomanPS-BoldItalicMT", "\x1B(19U\x1B(s16901t3b1s#HEIGHTv1P"},
};

}  // namespace

// Indexes start at 1; 0 and anything past the table give null.
const char* PDL_XLFontNameByIndex(DWORD index) {
  if (index < 1 || index > kXLFontNameCount) return nullptr;
  return kXLFontNames[index - 1];
}

// In both resource sets a font's name index is its id in the description's font list.
const char* PDL_GetXLFontName(PDEV* pdev, DWORD f) {
  // f is the 1-based position in the device's font list, not the font id.
  if (pdev == nullptr || f < 1 || f > pdev->cDeviceFonts) return nullptr;
  // An unknown position has id 0, which the name lookup turns into null.
  return PDL_XLFontNameByIndex(PDL_DeviceFontId(pdev, f));
}

// The PostScript name must match exactly, case included. A *length of 0 means no selection was
// written, and the copied text has no terminating zero.
void PDL_GetPSSelection(const char* psName, DWORD* length, BYTE* buffer, DWORD cbBuffer) {
  if (length != nullptr) *length = 0;
  if (psName == nullptr || length == nullptr || buffer == nullptr) return;
  for (const PSSelection& row : kPSSelections) {
    if (std::strcmp(row.name, psName) != 0) continue;
    DWORD n = static_cast<DWORD>(std::strlen(row.selection));
    // A selection that does not fit is not cut short; the buffer stays untouched.
    if (n > cbBuffer) return;
    std::memcpy(buffer, row.selection, n);
    *length = n;
    return;
  }
}

// Works in place: out never passes i, so no byte is overwritten before it is read. "s#HEIGHTv1P"
// becomes "s#v1P", the '#' staying to mark where the value belongs.
DWORD PDL_StripSelectionPlaceholders(BYTE* text, DWORD length) {
  DWORD out = 0;
  for (DWORD i = 0; i < length;) {
    BYTE c = text[i];
    text[out++] = c;
    ++i;
    if (c != '#') continue;
    for (const char* word : {"HEIGHT", "PITCH"}) {
      DWORD n = static_cast<DWORD>(std::strlen(word));
      // The remaining length is tested first, so the comparison stays inside the text.
      if (length - i >= n && std::memcmp(text + i, word, n) == 0) {
        i += n;
        break;
      }
    }
  }
  // There is room for a terminator only when a word was removed; otherwise the returned length
  // alone marks the end.
  if (out < length) text[out] = 0;
  return out;
}

// Gives the place of the next font file within its directory. The fonts of a directory have to be
// asked for one after another: for 2101 the first call returns 0 and sets the run to 26 files, the
// next 25 calls return 1 to 25, and the call after that opens a new run.
DWORD PDL_NextDirectoryIndex(DeviceFontDirectoryRun* run, DWORD listValue) {
  static const DWORD kCounts[14] = {26, 28, 16, 17, 12, 7, 42, 32, 36, 65, 16, 18, 17, 17};
  // A font with a resource of its own ends any run and has place 0.
  if (listValue < 2101) {
    run->index = 0;
    run->count = 0;
    return 0;
  }
  if (run->index < run->count) return run->index++;
  // kCounts covers 2101 to 2114 only; a larger value would index past it.
  if (listValue > 2114) return 0;
  run->count = kCounts[listValue - 2101];
  run->index = 1;
  return 0;
}
