// Value converters and keyword tables of the printer description.
#include <gtest/gtest.h>

#include "config/qmd/qmd_keywords.h"
#include "config/qmd/qmd_reader.h"
#include "plat/kernel_control.h"

// Feeds literal texts to the converters and keyword lookups and compares each result with a fixed
// number. The number, version and tag parsers come first, then the lookups and the sizes of their
// tables, then the code page choice and the ANSI to wide conversion. The cases share no local
// state.
TEST(QmdConverters, ParseIntTakesOneSignAndLeadingDigits) {
  // A space or a second sign before the digits ends the parse with 0. One past the largest LONG,
  // 2147483648, has to come back as INT32_MIN, so it is not held at the maximum.
  const struct {
    const char* text;
    LONG value;
  } cases[] = {{"-12abc", -12}, {"+7", 7}, {"abc", 0}, {"", 0}, {" 5", 0}, {"2147483648", INT32_MIN},
               {"--3", 0},      {"600", 600}};
  for (const auto& c : cases) EXPECT_EQ(QMD_ParseInt(c.text), c.value) << c.text;
  EXPECT_EQ(QMD_ParseInt(nullptr), 0);
}

TEST(QmdConverters, ParseVersionPadsTheMinorToThreeDigits) {
  // The major number fills the high word. The minor of 1.05 is read as 050, which is 0x32; digits
  // past the third are kept, so 2.1234 gives 1234, or 0x4D2.
  const struct {
    const char* text;
    DWORD value;
  } cases[] = {{"1.0", 0x10000},    {"1.05", 0x10032},  {".5", 0x1F4},     {"1.0001", 0x10001},
               {"2.5", 0x201F4},    {"2.500", 0x201F4}, {"2.1234", 0x204D2}, {"2.", 0x20000},
               {"3", 0x30000},      {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(QMD_ParseVersion(c.text), c.value) << c.text;
}

TEST(QmdConverters, ParseTagPacksFirstCharacterLow) {
  EXPECT_EQ(QMD_ParseTag("ABCD"), 0x44434241u);
  EXPECT_EQ(QMD_ParseTag("AB"), 0x4241u);
  EXPECT_EQ(QMD_ParseTag("ABCDEF"), 0x44434241u);
  EXPECT_EQ(QMD_ParseTag(nullptr), 0u);
}

TEST(QmdKeywords, LookupIsExactAndFirstMatchWins) {
  // 0xFFFF is the answer for no match, and case counts.
  EXPECT_EQ(QMD_LookupAvailability("on"), 0xFFFFu);
  EXPECT_EQ(QMD_LookupAvailability("ON"), 2u);
  EXPECT_EQ(QMD_LookupPaper("DMPAPER_USER"), 256u);
  EXPECT_EQ(QMD_LookupPaper("DMPAPER_INDEX_3X5"), 4600u);
  EXPECT_EQ(QMD_LookupPaper("DMPAPER_A4"), 9u);
  EXPECT_EQ(QMD_LookupPaper("DMPAPER_PENV_10_ROTATED"), 118u);
  EXPECT_EQ(QMD_LookupDataEncoding("BINFILE"), 4u);
  EXPECT_EQ(QMD_LookupDataEncoding("BIN"), 0xFFFFu);
  EXPECT_EQ(QMD_LookupBin("DMBIN_CASSETTE2"), 3u);
  // The digit in a bin word is no guide to its value.
  EXPECT_EQ(QMD_LookupBin("DMBIN_CASSETTE3"), 2u);
  EXPECT_EQ(QMD_LookupPdlKind("TAVS4"), 0u);
  EXPECT_EQ(QMD_LookupPdlKind("PJL"), 266u);
  EXPECT_EQ(QMD_LookupMedia("Plane"), QMD_LookupMedia("Plain"));
  EXPECT_EQ(QMD_LookupLanguage("Japanese"), 1041u);
  EXPECT_EQ(QMD_LookupKeyword(nullptr, "ON"), 0xFFFFu);
  EXPECT_EQ(QMD_LookupKeyword(AvailabilityKeywords, nullptr), 0xFFFFu);
}

TEST(QmdKeywords, ResolutionWordsAreNegativeAndLookLikeMissingIn16Bits) {
  // Draft is -1, so once cut to a WORD it equals the not-found answer; high is -4 and stays
  // distinct.
  EXPECT_EQ(static_cast<WORD>(QMD_LookupResolution("DMRES_DRAFT")), 0xFFFF);
  EXPECT_EQ(static_cast<WORD>(QMD_LookupResolution("DMRES_HIGH")), 0xFFFC);
  EXPECT_EQ(static_cast<WORD>(QMD_LookupResolution("DMRES_NONE")), 0xFFFF);
}

TEST(QmdKeywords, TablesHaveTheirRowCounts) {
  EXPECT_EQ(QMD_KeywordCount(PaperKeywords), 259);
  EXPECT_EQ(QMD_KeywordCount(LanguageKeywords), 50);
  EXPECT_EQ(QMD_KeywordCount(MediaKeywords), 99);
  EXPECT_EQ(QMD_KeywordCount(BinKeywords), 34);
  EXPECT_EQ(QMD_KeywordCount(PdlKindKeywords), 36);
  EXPECT_EQ(QMD_KeywordCount(StaplePositionKeywords), 26);
  // The platform paper numbers run 1 .. 118 in value order.
  for (int i = 0; i < 118; ++i) EXPECT_EQ(PaperKeywords[i].value, i + 1) << PaperKeywords[i].word;
}

TEST(QmdConverters, CodePageFollowsTheLocale) {
  XlKernelResetForTest();
  EXPECT_EQ(QMD_CodePageFromLcid(0), static_cast<LONG>(GetACP()));
  EXPECT_EQ(QMD_CodePageFromLcid(1041), 932);
  EXPECT_EQ(QMD_CodePageFromLcid(1033), 1252);
  EXPECT_EQ(QMD_CodePageFromLcid(0xFFFF), -1);
}

TEST(QmdConverters, AnsiToWideHandlesNullArguments) {
  WCHAR out[8] = {u'x'};
  EXPECT_EQ(QMD_AnsiToWide(nullptr, "a", -1), nullptr);
  QMD_AnsiToWide(out, nullptr, -1);
  // A null source still writes the terminator, over the 'x' set above.
  EXPECT_EQ(out[0], u'\0');
  QMD_AnsiToWide(out, "Ab\xE9", 1252);
  EXPECT_EQ(std::u16string(out), u"Ab\u00E9");
}
