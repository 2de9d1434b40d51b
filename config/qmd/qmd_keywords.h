// Keyword tables of the printer description: the words a description's values may hold and the
// numbers they stand for. The first match in table order wins; a word not in a table gives 0xFFFF.
#pragma once

#include "plat/basetypes.h"

struct QmdKeywordRow {
  const char* word;  // NULL ends the table
  LONG value;
};

extern const QmdKeywordRow TrueFalseKeywords[];
extern const QmdKeywordRow AvailabilityKeywords[];
extern const QmdKeywordRow BinKeywords[];
extern const QmdKeywordRow DestinationKeywords[];
extern const QmdKeywordRow HalftoneKeywords[];
extern const QmdKeywordRow ColorSpaceKeywords[];
extern const QmdKeywordRow PdlKindKeywords[];
extern const QmdKeywordRow FaceKeywords[];
extern const QmdKeywordRow PrinterClassKeywords[];
extern const QmdKeywordRow StorageKeywords[];
extern const QmdKeywordRow MemoryOptionKeywords[];
extern const QmdKeywordRow AutoSwitchKeywords[];
extern const QmdKeywordRow FontEncodingKeywords[];
extern const QmdKeywordRow CharsetVersionKeywords[];
extern const QmdKeywordRow ColorProfileKeywords[];
extern const QmdKeywordRow ColorModeKeywords[];
extern const QmdKeywordRow ScopeKeywords[];
extern const QmdKeywordRow UnitKeywords[];
extern const QmdKeywordRow ResolutionKeywords[];
extern const QmdKeywordRow LayoutKeywords[];
extern const QmdKeywordRow HandlingKeywords[];
extern const QmdKeywordRow StaplePositionKeywords[];
extern const QmdKeywordRow FoldKeywords[];
extern const QmdKeywordRow SwitchKeywordsA[];
extern const QmdKeywordRow SwitchKeywordsB[];
extern const QmdKeywordRow SwitchKeywordsC[];
extern const QmdKeywordRow ObjectKeywords[];
extern const QmdKeywordRow QualityKeywords[];
extern const QmdKeywordRow DataEncodingKeywords[];
extern const QmdKeywordRow PaperKeywords[];
extern const QmdKeywordRow LanguageKeywords[];
extern const QmdKeywordRow MediaKeywords[];

// The word's value in the table, or 0xFFFF (also for a NULL table or word). Case-sensitive.
inline constexpr DWORD QMD_MISSING = 0xFFFF;

DWORD QMD_LookupKeyword(const QmdKeywordRow* table, const char* word);

// One lookup per table.
DWORD QMD_LookupTrueFalse(const char* word);
DWORD QMD_LookupAvailability(const char* word);
DWORD QMD_LookupBin(const char* word);
DWORD QMD_LookupDestination(const char* word);
DWORD QMD_LookupHalftone(const char* word);
DWORD QMD_LookupColorSpace(const char* word);
DWORD QMD_LookupPdlKind(const char* word);
DWORD QMD_LookupFace(const char* word);
DWORD QMD_LookupPrinterClass(const char* word);
DWORD QMD_LookupStorage(const char* word);
DWORD QMD_LookupMemoryOption(const char* word);
DWORD QMD_LookupAutoSwitch(const char* word);
DWORD QMD_LookupFontEncoding(const char* word);
DWORD QMD_LookupCharsetVersion(const char* word);
DWORD QMD_LookupColourProfile(const char* word);
DWORD QMD_LookupColourMode(const char* word);
DWORD QMD_LookupScope(const char* word);
DWORD QMD_LookupUnit(const char* word);
DWORD QMD_LookupResolution(const char* word);
DWORD QMD_LookupLayout(const char* word);
DWORD QMD_LookupHandling(const char* word);
DWORD QMD_LookupStaplePosition(const char* word);
DWORD QMD_LookupFold(const char* word);
DWORD QMD_LookupSwitchA(const char* word);
DWORD QMD_LookupSwitchB(const char* word);
DWORD QMD_LookupSwitchC(const char* word);
DWORD QMD_LookupObject(const char* word);
DWORD QMD_LookupQuality(const char* word);
WORD QMD_LookupDataEncoding(const char* word);
DWORD QMD_LookupPaper(const char* word);
DWORD QMD_LookupLanguage(const char* word);
DWORD QMD_LookupMedia(const char* word);

// Number of rows of a table (without its end row).
int QMD_KeywordCount(const QmdKeywordRow* table);
