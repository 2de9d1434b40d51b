// The small keyword tables and the lookup over every table.
#include "config/qmd/qmd_keywords.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

// A misspelt or lower-case word gives 0xFFFF, which is not zero, so a caller that merely tests for
// non-zero would take it for TRUE.
const QmdKeywordRow TrueFalseKeywords[] = {{"FALSE", 0}, {"TRUE", 1}, {nullptr, 0}};
// OFF is 1 here, not 0, so the result must be compared with a value and not used as a truth value.
const QmdKeywordRow AvailabilityKeywords[] = {{"DISABLE", 0}, {"OFF", 1}, {"ON", 2}, {nullptr, 0}};

// Numbers up to 256 are the platform's DMBIN_ constants; the higher ones lie in the range the
// platform leaves to drivers. Several words share a number (UPPER, ONLYONE and CASSETTE1 are all
// 1), so a number can't be turned back into one word. The cassette number is no guide to the value
// either: CASSETTE2 is 3 and CASSETTE3 is 2.
const QmdKeywordRow BinKeywords[] = {{"DMBIN_UPPER", 1},
                                     {"DMBIN_ONLYONE", 1},
                                     {"DMBIN_LOWER", 2},
                                     {"DMBIN_MIDDLE", 3},
                                     {"DMBIN_MANUAL", 4},
                                     {"DMBIN_ENVELOPE", 5},
                                     {"DMBIN_ENVMANUAL", 6},
                                     {"DMBIN_AUTO", 7},
                                     {"DMBIN_TRACTOR", 8},
                                     {"DMBIN_SMALLFMT", 9},
                                     {"DMBIN_LARGEFMT", 10},
                                     {"DMBIN_LARGECAPACITY", 11},
                                     {"DMBIN_CASSETTE", 14},
                                     {"DMBIN_FORMSOURCE", 15},
                                     {"DMBIN_USER", 256},
                                     {"DMBIN_CASSETTE1", 1},
                                     {"DMBIN_CASSETTE2", 3},
                                     {"DMBIN_CASSETTE3", 2},
                                     {"DMBIN_CASSETTE4", 264},
                                     {"DMBIN_CASSETTE5", 265},
                                     {"DMBIN_CASSETTE6", 266},
                                     {"DMBIN_CASSETTE7", 267},
                                     {"DMBIN_CASSETTE8", 268},
                                     {"DMBIN_CASSETTE9", 269},
                                     {"DMBIN_MPTRAY", 270},
                                     {"DMBIN_ROLLONLYONE", 400},
                                     {"DMBIN_ROLLUPPER", 400},
                                     {"DMBIN_ROLLLOWER", 401},
                                     {"DMBIN_ROLLMIDDLE", 402},
                                     {"DMBIN_ROLLUPPER_NM", 403},
                                     {"DMBIN_ROLLLOWER_NM", 404},
                                     {"DMBIN_ROLLMIDDLE_NM", 405},
                                     {"DMBIN_AUTO_NM", 406},
                                     {"DMBIN_ROLLBANNER", 407},
                                     {nullptr, 0}};

// Numbered trays run from 261, so DEST_TRAYn is 260 + n and TRAY12 is 272. The range overlaps the
// bins: 264 is DEST_TRAY4 here but DMBIN_CASSETTE4 in BinKeywords, so a number means something
// only together with its table.
const QmdKeywordRow DestinationKeywords[] = {
    {"DEST_UPPER", 1},    {"DEST_ONLYONE", 1}, {"DEST_LOWER", 2},          {"DEST_MIDDLE", 3},
    {"DEST_MANUAL", 4},   {"DEST_AUTO", 7},    {"DEST_LARGECAPACITY", 11}, {"DEST_CASSETTE", 14},
    {"DEST_USER", 256},   {"DEST_TRAY1", 261}, {"DEST_TRAY2", 262},        {"DEST_TRAY3", 263},
    {"DEST_TRAY4", 264},  {"DEST_TRAY5", 265}, {"DEST_TRAY6", 266},        {"DEST_TRAY7", 267},
    {"DEST_TRAY8", 268},  {"DEST_TRAY9", 269}, {"DEST_TRAY10", 270},       {"DEST_TRAY11", 271},
    {"DEST_TRAY12", 272}, {nullptr, 0}};

// The rows are not in order of value and the values have gaps, so a row's position can't stand in
// for its number.
const QmdKeywordRow HalftoneKeywords[] = {
    {"PRINTERDEFAULT", 0}, {"HighResolution", 8}, {"Resolution", 1}, {"Gradation", 2}, {"ErrorDiffusion", 9},
    {"Tone", 4},           {"None", 5},           {"Pattern1", 11},  {"Pattern2", 12}, {nullptr, 0}};

// Words are compared whole, so CMY does not stop at the CMYK row before it.
const QmdKeywordRow ColorSpaceKeywords[] = {{"NONE", 0}, {"RGB", 1}, {"Gray", 2},
                                            {"CMYK", 3}, {"CMY", 4}, {nullptr, 0}};

// NONE, TAVS4 and ZMH all give 0, so a 0 does not say which word was read. A word ending in IMG is
// one above the word it extends: PCL5e is 256 and PCL5eIMG 257, PS3 is 8192 and PS3IMG 8193. Keep
// that pairing when adding rows.
const QmdKeywordRow PdlKindKeywords[] = {
    {"NONE", 0},        {"TAVS4", 0},        {"TAVS5", 16},     {"PCL5e", 256},    {"PCL5c", 272},     {"PCL6XL", 512},
    {"PS2", 4096},      {"PS3", 8192},       {"WFTR", 8448},    {"ZDL", 24576},    {"GDIGM", 32768},   {"RXDL", 36864},
    {"HELM1", 40960},   {"VORPS", 192},      {"QRD", 28672},    {"MOLT", 49152},   {"TAVS4IMG", 1},    {"TAVS5IMG", 17},
    {"PCL5eIMG", 257},  {"PS3IMG", 8193},    {"WFTRIMG", 8449}, {"ZDLIMG", 24577}, {"GDI", 32770},     {"GDIIM", 32769},
    {"RXDLIMG", 36865}, {"HELM1IMG", 40961}, {"VORPSIMG", 193}, {"QRDIMG", 28673}, {"MOLTIMG", 49153}, {"TRW", 10},
    {"PJL", 266},       {"JCL", 4106},       {"ZMH", 0},        {"PVN", 267},      {"DWOX", 11},       {"PML", 522},
    {nullptr, 0}};

const QmdKeywordRow FaceKeywords[] = {{"PRINTERDEFAULT", 0}, {"FaceDown", 1}, {"FaceUp", 2}, {nullptr, 0}};
// No row gives 0, so a 0 in a field can't have come from this table.
const QmdKeywordRow PrinterClassKeywords[] = {{"QLX", 2}, {"QZ", 4}, {nullptr, 0}};
const QmdKeywordRow StorageKeywords[] = {{"NONE", 0}, {"Flash", 1}, {"HDD", 3}, {nullptr, 0}};
const QmdKeywordRow MemoryOptionKeywords[] = {
    {"NONE", 0}, {"PlusMem", 1}, {"Met", 16}, {"StoreExtender", 32}, {nullptr, 0}};
// OFF and ON keep the numbers they have in the switch tables below; AUTO and Special come on top
// as 3 and 4.
const QmdKeywordRow AutoSwitchKeywords[] = {{"PRINTERDEFAULT", 0}, {"AUTO", 3}, {"OFF", 1}, {"ON", 2},
                                            {"Special", 4},        {nullptr, 0}};

// Shares words with CharsetVersionKeywords but not their numbers: Special is 1 here and 2 there,
// ISOLatin1 2 and 3. Looking a word up in the wrong one of the two gives a plausible but different
// value.
const QmdKeywordRow FontEncodingKeywords[] = {{"Standard", 0},     {"Special", 1}, {"ISOLatin1", 2}, {"Export", 3},
                                              {"ExpertSubset", 4}, {"JIS", 5},     {"RKSJ", 6},      {"EUC", 7},
                                              {"ShiftJIS", 8},     {nullptr, 0}};

const QmdKeywordRow CharsetVersionKeywords[] = {{"Standard", 0}, {"OldStandard", 1},  {"Special", 2}, {"ISOLatin1", 3},
                                                {"Export", 4},   {"ExpertSubset", 5}, {"JIS83", 6},   {"JIS78", 7},
                                                {"83_PV", 8},    {"ADD", 9},          {"EXT", 10},    {"NWP", 11},
                                                {"JIS90", 12},   {"JIS97", 13},       {nullptr, 0}};

const QmdKeywordRow ColorProfileKeywords[] = {{"NONE", 0}, {"NTSC", 20052}, {"sRGB", 29522}, {nullptr, 0}};
// 1 and 2 are the platform's DMCOLOR_ values; the other rows extend them.
const QmdKeywordRow ColorModeKeywords[] = {
    {"NONE", 0}, {"DMCOLOR_MONOCHROME", 1}, {"DMCOLOR_COLOR", 2}, {"AUTO", 3}, {"Gray", 4}, {nullptr, 0}};
const QmdKeywordRow ScopeKeywords[] = {{"NONE", 0}, {"AUTO", 1}, {"Job", 2}, {"Page", 3}, {nullptr, 0}};
// Starts at 1, with the rows out of order: dpi is 1, inch 2 and mm 3.
const QmdKeywordRow UnitKeywords[] = {{"inch", 2}, {"mm", 3}, {"dpi", 1}, {nullptr, 0}};
// The platform's DMRES_ values are negative, and the lookup returns them as DWORD: DMRES_HIGH, -4,
// comes back as 0xFFFFFFFC and must be read as signed again. Keep all 32 bits: cut to 16,
// DMRES_DRAFT would become 0xFFFF, the same as a missing word.
const QmdKeywordRow ResolutionKeywords[] = {{"FALSE", 0},         {"DMRES_DRAFT", -1}, {"DMRES_LOW", -2},
                                            {"DMRES_MEDIUM", -3}, {"DMRES_HIGH", -4},  {nullptr, 0}};

// The value is not the number of pages: 4UP gives 5 and 16UP gives 9, while 16 stands for Twice.
const QmdKeywordRow LayoutKeywords[] = {{"NONE", 0}, {"Stretch", 1}, {"Zoom", 2},   {"Fit", 3},
                                        {"2UP", 4},  {"4UP", 5},     {"6UP", 6},    {"8UP", 7},
                                        {"9UP", 8},  {"16UP", 9},    {"Twice", 16}, {nullptr, 0}};

// AUTO has no common number across the tables: 0 here, 1 in ScopeKeywords and
// StaplePositionKeywords, 3 in AutoSwitchKeywords.
const QmdKeywordRow HandlingKeywords[] = {{"AUTO", 0}, {"JS", 16}, {"Hardware", 18}, {nullptr, 0}};

// The words "1" and "2" are text like the rest and give 2 and 3. The two-letter positions TL to BR
// run from 9 to 17, and the same word with a 2 after it is 9 higher: TL2 is 18, BR2 is 26. LE2 and
// SE2 are instead 2 above LE and SE. The value 8 is not used.
const QmdKeywordRow StaplePositionKeywords[] = {
    {"NONE", 0}, {"AUTO", 1}, {"1", 2},    {"2", 3},    {"LE", 4},   {"SE", 5},   {"LE2", 6},
    {"SE2", 7},  {"TL", 9},   {"TC", 10},  {"TR", 11},  {"ML", 12},  {"MC", 13},  {"MR", 14},
    {"BL", 15},  {"BC", 16},  {"BR", 17},  {"TL2", 18}, {"TC2", 19}, {"TR2", 20}, {"ML2", 21},
    {"MC2", 22}, {"MR2", 23}, {"BL2", 24}, {"BC2", 25}, {"BR2", 26}, {nullptr, 0}};

const QmdKeywordRow FoldKeywords[] = {{"NONE", 0},     {"ZFold", 1},     {"Saddle", 2},     {"DoubleGate", 3},
                                      {"LeftGate", 4}, {"RightGate", 5}, {"LetterFold", 6}, {"XFold", 7},
                                      {"CFold", 8},    {nullptr, 0}};

// The three switch tables have equal contents but are separate arrays, so a row added to one does
// not reach the others. PRINTERDEFAULT is 0, which keeps "not chosen" apart from OFF, 1.
const QmdKeywordRow SwitchKeywordsA[] = {{"PRINTERDEFAULT", 0}, {"ON", 2}, {"OFF", 1}, {nullptr, 0}};
const QmdKeywordRow SwitchKeywordsB[] = {{"PRINTERDEFAULT", 0}, {"ON", 2}, {"OFF", 1}, {nullptr, 0}};
const QmdKeywordRow SwitchKeywordsC[] = {{"PRINTERDEFAULT", 0}, {"ON", 2}, {"OFF", 1}, {nullptr, 0}};

// Spelling matters: this table has "Off", and the "OFF" of the switch tables is not found in it.
// Default, 4, is a different value from PRINTERDEFAULT, 0.
const QmdKeywordRow ObjectKeywords[] = {{"PRINTERDEFAULT", 0}, {"TextGraphic", 1}, {"Text", 2},  {"Off", 3},
                                        {"Default", 4},        {"Graphic", 5},     {"Image", 6}, {"TextImage", 7},
                                        {"GraphicImage", 8},   {"All", 9},         {nullptr, 0}};

// The values skip 3: HIGH is 2 and HIGH2 is 4.
const QmdKeywordRow QualityKeywords[] = {
    {"PRINTERDEFAULT", 0}, {"STANDARD", 1}, {"HIGH", 2}, {"HIGH2", 4}, {nullptr, 0}};

const QmdKeywordRow DataEncodingKeywords[] = {{"TEXT", 0},    {"ZIPTEXT", 1}, {"FILENAME", 2},
                                              {"ZIPFILE", 3}, {"BINFILE", 4}, {nullptr, 0}};

namespace {

// The large tables are looked up through an index built once; the first row of a word wins, as
// in a walk in table order.
class KeywordIndex {
 public:
  // emplace leaves an existing key alone, which is what makes the first row of a repeated word
  // win. The keys are views of the table's own strings, not copies, so the table has to outlive
  // the index, and it needs its NULL end row to stop the loop.
  explicit KeywordIndex(const QmdKeywordRow* table) : table_(table) {
    for (const QmdKeywordRow* row = table; row->word != nullptr; ++row) map_.emplace(row->word, row->value);
  }
  const QmdKeywordRow* table() const { return table_; }
  // word must not be NULL, as a string_view can't be built from it; QMD_LookupKeyword checks this
  // beforehand. The cast to DWORD matches the one in the plain walk, so both ways of looking up
  // give the same result for negative values.
  DWORD Find(const char* word) const {
    auto it = map_.find(std::string_view(word));
    return it == map_.end() ? QMD_MISSING : static_cast<DWORD>(it->second);
  }

 private:
  const QmdKeywordRow* table_;
  std::unordered_map<std::string_view, LONG> map_;
};

// The three indexes are built together on the first call, even if that call is for a small table,
// and C++ makes this initialisation happen once across threads. Tables are recognised by address,
// not content, so a copy of PaperKeywords would get NULL here and be walked row by row.
const KeywordIndex* IndexOf(const QmdKeywordRow* table) {
  static const KeywordIndex paper(PaperKeywords), media(MediaKeywords), language(LanguageKeywords);
  if (table == paper.table()) return &paper;
  if (table == media.table()) return &media;
  if (table == language.table()) return &language;
  return nullptr;
}

}  // namespace

// Picks the hashed index for the paper, media and language tables and a walk from the first row
// for the others; both follow the same first-match rule. The NULL test has to come first, since
// neither way can take a NULL word.
DWORD QMD_LookupKeyword(const QmdKeywordRow* table, const char* word) {
  if (table == nullptr || word == nullptr) return QMD_MISSING;
  // The index holds the whole table, so a miss in it is final and no walk follows.
  if (const KeywordIndex* index = IndexOf(table)) return index->Find(word);
  for (const QmdKeywordRow* row = table; row->word != nullptr; ++row) {
    if (std::strcmp(row->word, word) == 0) return static_cast<DWORD>(row->value);
  }
  return QMD_MISSING;
}

// Walks to the end row, so the cost grows with the table. Unlike QMD_LookupKeyword it has no NULL
// test: table must be a real one. UnitKeywords gives 3.
int QMD_KeywordCount(const QmdKeywordRow* table) {
  int n = 0;
  while (table[n].word != nullptr) ++n;
  return n;
}

// The functions from here on only bind a table, so the rules of QMD_LookupKeyword hold for them
// too, including 0xFFFF for a NULL word.
DWORD QMD_LookupTrueFalse(const char* w) { return QMD_LookupKeyword(TrueFalseKeywords, w); }
DWORD QMD_LookupAvailability(const char* w) { return QMD_LookupKeyword(AvailabilityKeywords, w); }
DWORD QMD_LookupBin(const char* w) { return QMD_LookupKeyword(BinKeywords, w); }
DWORD QMD_LookupDestination(const char* w) { return QMD_LookupKeyword(DestinationKeywords, w); }
DWORD QMD_LookupHalftone(const char* w) { return QMD_LookupKeyword(HalftoneKeywords, w); }
DWORD QMD_LookupColorSpace(const char* w) { return QMD_LookupKeyword(ColorSpaceKeywords, w); }
DWORD QMD_LookupPdlKind(const char* w) { return QMD_LookupKeyword(PdlKindKeywords, w); }
DWORD QMD_LookupFace(const char* w) { return QMD_LookupKeyword(FaceKeywords, w); }
DWORD QMD_LookupPrinterClass(const char* w) { return QMD_LookupKeyword(PrinterClassKeywords, w); }
DWORD QMD_LookupStorage(const char* w) { return QMD_LookupKeyword(StorageKeywords, w); }
DWORD QMD_LookupMemoryOption(const char* w) { return QMD_LookupKeyword(MemoryOptionKeywords, w); }
DWORD QMD_LookupAutoSwitch(const char* w) { return QMD_LookupKeyword(AutoSwitchKeywords, w); }
DWORD QMD_LookupFontEncoding(const char* w) { return QMD_LookupKeyword(FontEncodingKeywords, w); }
DWORD QMD_LookupCharsetVersion(const char* w) { return QMD_LookupKeyword(CharsetVersionKeywords, w); }
DWORD QMD_LookupColourProfile(const char* w) { return QMD_LookupKeyword(ColorProfileKeywords, w); }
DWORD QMD_LookupColourMode(const char* w) { return QMD_LookupKeyword(ColorModeKeywords, w); }
DWORD QMD_LookupScope(const char* w) { return QMD_LookupKeyword(ScopeKeywords, w); }
DWORD QMD_LookupUnit(const char* w) { return QMD_LookupKeyword(UnitKeywords, w); }
// Cast the result to LONG to get the negative DMRES_ value back, after ruling out QMD_MISSING.
DWORD QMD_LookupResolution(const char* w) { return QMD_LookupKeyword(ResolutionKeywords, w); }
DWORD QMD_LookupLayout(const char* w) { return QMD_LookupKeyword(LayoutKeywords, w); }
DWORD QMD_LookupHandling(const char* w) { return QMD_LookupKeyword(HandlingKeywords, w); }
DWORD QMD_LookupStaplePosition(const char* w) { return QMD_LookupKeyword(StaplePositionKeywords, w); }
DWORD QMD_LookupFold(const char* w) { return QMD_LookupKeyword(FoldKeywords, w); }
DWORD QMD_LookupSwitchA(const char* w) { return QMD_LookupKeyword(SwitchKeywordsA, w); }
DWORD QMD_LookupSwitchB(const char* w) { return QMD_LookupKeyword(SwitchKeywordsB, w); }
DWORD QMD_LookupSwitchC(const char* w) { return QMD_LookupKeyword(SwitchKeywordsC, w); }
DWORD QMD_LookupObject(const char* w) { return QMD_LookupKeyword(ObjectKeywords, w); }
DWORD QMD_LookupQuality(const char* w) { return QMD_LookupKeyword(QualityKeywords, w); }
// The one lookup that returns a WORD. The table's values, 0 to 4, fit, and a missing word stays
// 0xFFFF after the mask, so comparing with QMD_MISSING still works.
WORD QMD_LookupDataEncoding(const char* w) {
  return static_cast<WORD>(QMD_LookupKeyword(DataEncodingKeywords, w) & 0xFFFF);
}
// This lookup and the two after it are answered from the indexes of IndexOf.
DWORD QMD_LookupPaper(const char* w) { return QMD_LookupKeyword(PaperKeywords, w); }
DWORD QMD_LookupLanguage(const char* w) { return QMD_LookupKeyword(LanguageKeywords, w); }
DWORD QMD_LookupMedia(const char* w) { return QMD_LookupKeyword(MediaKeywords, w); }
