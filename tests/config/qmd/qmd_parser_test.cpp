// The parser: language scan, texts, lists and their counts, repeated blocks, skipping, limits and
// failures, and the sample model descriptions built into the driver directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "contracts/formats/qmd_format.h"
#include "contracts/formats/qmd_keyword_ids.h"
#include "config/qmd/qmd_parser.h"
#include "config/qmd/qmd_query.h"
#include "plat/kernel_control.h"
#include "support/qmd/qmd_image_builder.h"

namespace {

// Holds one parsed description for the length of a test: the constructor builds the image, parses
// it and keeps the error code, and the destructor frees the result. After a failed parse d is
// null, so a test checks it before reading fields. The image bytes are gone once the constructor
// returns, so whatever is read through d must not depend on them.
struct Parsed {
  PrinterDescription* d = nullptr;
  QmdError error = QMD_OK;
  explicit Parsed(const QmdImageBuilder& b) {
    const std::vector<std::uint8_t> image = b.Image();
    d = QMD_ParseDescriptionImage(image.data(), image.size(), &error);
  }
  ~Parsed() { QMD_FreeDescription(d); }
};

std::u16string Text(const WCHAR* s) { return std::u16string(s); }

class QmdParserTest : public ::testing::Test {
 protected:
  // Runs before each parser test, including the ones that arm allocation failures or count
  // recorded events.
  void SetUp() override { XlKernelResetForTest(); }
};

}  // namespace

TEST_F(QmdParserTest, LanguageFoundAnywhereConvertsEarlierTexts) {
  QmdImageBuilder b;
  // The language stands after the text in the image, so a parser that chose the code page on
  // reaching the language would convert these six bytes too early. Read with the page for 1041
  // they make three characters, two bytes each.
  b.Open(QMD_KW_General)
      .Block(QMD_KW_ModelText1, 1, "\x83\x65\x83\x58\x83\x67")  // three katakana in code page 932
      .Block(QMD_KW_Language, 2, "Japanese")
      .End();
  Parsed p(b);
  ASSERT_NE(p.d, nullptr);
  EXPECT_EQ(p.d->general.languageId, 1041u);
  EXPECT_EQ(Text(p.d->general.modelText1), u"\u30C6\u30B9\u30C8");
}

TEST_F(QmdParserTest, UnknownLanguageStoresMissingWordAndUsesAnsiCodePage) {
  QmdImageBuilder b;
  // The language word matches no row, so the id becomes the lookup's 0xFFFF instead of 0. The name
  // must still be converted, with byte E9 giving U+00E9.
  b.Open(QMD_KW_General).Block(QMD_KW_Language, 2, "Klingon").Block(QMD_KW_ModelName, 1, "Caf\xE9").End();
  Parsed p(b);
  ASSERT_NE(p.d, nullptr);
  EXPECT_EQ(p.d->general.languageId, 0xFFFFu);
  EXPECT_EQ(Text(p.d->general.modelName), u"Caf\u00E9");
}

TEST_F(QmdParserTest, TextsMustBeShorterThanTheirField) {
  // With its terminator a 63-character text fills 64 places. One character more leaves the field
  // empty; the text is not cut to fit.
  const std::string fits(63, 'a');
  const std::string tooLong(64, 'b');
  QmdImageBuilder b;
  b.Open(QMD_KW_General)
      .Block(QMD_KW_ModelText1, 1, fits)
      .Block(QMD_KW_ModelName, 1, tooLong)
      .Block(QMD_KW_ModelId, 1, "12")
      .End();
  Parsed p(b);
  ASSERT_NE(p.d, nullptr);
  EXPECT_EQ(Text(p.d->general.modelText1).size(), 63u);
  EXPECT_EQ(p.d->general.modelName[0], u'\0');
  EXPECT_EQ(p.d->general.printerModelId, 12);  // the long value was still consumed
}

TEST_F(QmdParserTest, PaperListKeepsCountItemsAndConsumesTheRest) {
  QmdImageBuilder b;
  // The list announces 2 papers and three follow. A4 and Letter take slots 0 and 1, and A5 must be
  // read through without being stored, or the values behind it would be taken for something else.
  b.Open(QMD_KW_Device).Open(QMD_KW_Papers).Value(2, "2");
  for (const char* paper : {"DMPAPER_A4", "DMPAPER_LETTER", "DMPAPER_A5"}) {
    b.Open(QMD_KW_Paper).Value(2, paper).Value(1, paper).End();
  }
  // The default paper sits inside the papers block and is closed with it, while the copies value
  // belongs to the device block around it. Both come after the surplus paper, so they show that
  // reading goes on at the right place.
  b.Block(QMD_KW_DefaultPaper, 2, "DMPAPER_LETTER").End().Block(QMD_KW_Copies, 0x31, "99").End();
  Parsed p(b);
  ASSERT_NE(p.d, nullptr);
  const QmdList<PaperEntry>& papers = p.d->device.papers;
  ASSERT_EQ(papers.count, 2);
  EXPECT_EQ(papers.items[0].paper, 9);
  EXPECT_EQ(papers.items[1].paper, 1);
  // Index 2 lies past the count, so this line relies on the array having at least one spare
  // element behind the counted ones.
  EXPECT_EQ(papers.items[2].paper, 0);  // the extra element stays zero
  EXPECT_EQ(p.d->device.defaultPaper, 1);
  EXPECT_EQ(QMD_GetProperty(p.d, QMD_PROP_MAX_COPIES), 99u);
}

TEST_F(QmdParserTest, ItemsBeforeTheCountAreDroppedButCounted) {
  QmdImageBuilder b;
  b.Open(QMD_KW_Device).Open(QMD_KW_MediaTypes);
  // The item index advances even while there is no array. Labels uses up index 0, the count then
  // creates two slots, Plain goes to index 1, and Coated arrives at index 2, past the end, and is
  // dropped.
  b.Open(QMD_KW_MediaType).Value(2, "Labels").End();
  b.Value(3, "2");
  b.Open(QMD_KW_MediaType).Value(2, "Plain").End();
  b.Open(QMD_KW_MediaType).Value(2, "Coated").End();
  b.End().End();
  Parsed p(b);
  ASSERT_NE(p.d, nullptr);
  ASSERT_EQ(p.d->device.media.count, 2);
  EXPECT_EQ(p.d->device.media.items[0].mediaType, 0);  // slot 0 went to the item before the count
  EXPECT_EQ(p.d->device.media.items[1].mediaType, 2);
}

TEST_F(QmdParserTest, SourcePapersEndWithTheEndMark) {
  QmdImageBuilder b;
  b.Open(QMD_KW_Device).Open(QMD_KW_Sources).Value(2, "1").Open(QMD_KW_Source).Value(2, "DMBIN_CASSETTE2");
  // This count is for paper values, not paper blocks. Each block below carries two values, so a
  // count of 3 keeps A4, A5 and Letter and drops Legal from the middle of the second block.
  b.Open(QMD_KW_Papers).Value(2, "3");
  b.Open(QMD_KW_Paper).Value(2, "DMPAPER_A4").Value(2, "DMPAPER_A5").End();
  b.Open(QMD_KW_Paper).Value(2, "DMPAPER_LETTER").Value(2, "DMPAPER_LEGAL").End();
  b.End().End().End().End();
  Parsed p(b);
  ASSERT_NE(p.d, nullptr);
  ASSERT_EQ(p.d->device.sources.count, 1);
  const SourceEntry& source = p.d->device.sources.items[0];
  EXPECT_EQ(source.bin, 3);
  ASSERT_EQ(source.papers.count, 3);
  EXPECT_EQ(source.papers.items[0], 9);
  EXPECT_EQ(source.papers.items[1], 11);
  EXPECT_EQ(source.papers.items[2], 1);
  // The mark stands right behind the counted values, so code can walk the list until 0xFFFF
  // without using the count.
  EXPECT_EQ(source.papers.items[3], 0xFFFF);
}

TEST_F(QmdParserTest, RepeatedDeviceBlockReplacesTheArray) {
  QmdImageBuilder b;
  // Two device blocks with one paper each. Appending would give a count of 2, and keeping the
  // first block would leave A4, which is 9; only the B5 of the later block may remain.
  for (const char* paper : {"DMPAPER_A4", "DMPAPER_B5"}) {
    b.Open(QMD_KW_Device).Open(QMD_KW_Papers).Value(2, "1");
    b.Open(QMD_KW_Paper).Value(2, paper).End().End().End();
  }
  Parsed p(b);
  ASSERT_NE(p.d, nullptr);
  ASSERT_EQ(p.d->device.papers.count, 1);
  EXPECT_EQ(p.d->device.papers.items[0].paper, 13);
}

TEST_F(QmdParserTest, UnknownKeywordsWithNestedBlocksDoNotShiftValues) {
  QmdImageBuilder b;
  // The skipped block holds a value, a nested block and another value. Skipping has to follow the
  // nesting: if it stopped at the first end, the value "c" and the second end would be read as
  // part of the general block, and the model id after them would be misplaced.
  b.Open(QMD_KW_General)
      .Open(0x1F5)
      .Value(1, "a")
      .Open(0x1F6)
      .Value(2, "b")
      .End()
      .Value(3, "c")
      .End()
      .Block(QMD_KW_ModelId, 1, "2081")
      .End();
  // The same skipping has to work inside the device block, where the color value follows the
  // unknown keyword.
  b.Open(QMD_KW_Device).Open(0x1F7).Value(2, "z").End().Block(QMD_KW_ColorCapability, 2, "ON").End();
  Parsed p(b);
  ASSERT_NE(p.d, nullptr);
  EXPECT_EQ(p.d->general.printerModelId, 2081);
  EXPECT_EQ(p.d->device.colorState, 2u);
}

TEST_F(QmdParserTest, ResolutionWordsInSixteenBits) {
  QmdImageBuilder b;
  b.Open(QMD_KW_Device).Open(QMD_KW_Resolutions).Value(2, "2");
  // The word in value 3 has no influence on the number in value 2: the entry keeps its 600 dpi
  // although its word reads the same as an unknown one.
  b.Open(QMD_KW_Resolution).Value(2, "600").Value(3, "DMRES_DRAFT").End();
  b.Open(QMD_KW_Resolution).Value(2, "300").Value(3, "NOT_A_WORD").End();
  b.End().End();
  Parsed p(b);
  ASSERT_NE(p.d, nullptr);
  EXPECT_EQ(p.d->device.resolutions.items[0].resolutionValue, 0xFFFF);
  EXPECT_EQ(p.d->device.resolutions.items[1].resolutionValue, 0xFFFF);
  EXPECT_EQ(p.d->device.resolutions.items[0].dotsPerInch, 600);
}

TEST_F(QmdParserTest, ImpossibleCountsFailInsteadOfExhaustingMemory) {
  // A small file whose nested counts would ask for gigabytes.
  QmdImageBuilder b;
  b.Open(QMD_KW_Device).Open(QMD_KW_Sources).Value(2, "65535");
  // Each of the 400 sources claims 65535 papers and contains none, about 26 million slots in total
  // on top of the 65535 claimed sources. The parse must give up with the counts error, not the
  // memory error, and return no partial description.
  for (int i = 0; i < 400; ++i) b.Open(QMD_KW_Source).Open(QMD_KW_Papers).Value(2, "65535").End().End();
  b.End().End();
  Parsed p(b);
  EXPECT_EQ(p.d, nullptr);
  EXPECT_EQ(p.error, QMD_E_COUNTS);
}

TEST_F(QmdParserTest, FailedAllocationFailsTheParseWithoutLeaks) {
  QmdImageBuilder b;
  // The papers, the media list nested in a paper and the config file reference put allocations at
  // several depths, so a failure can strike while outer structures are only half filled.
  b.Open(QMD_KW_Device).Open(QMD_KW_Papers).Value(2, "2");
  b.Open(QMD_KW_Paper).Value(2, "DMPAPER_A4").Open(QMD_KW_PaperMedia).Open(QMD_KW_MediaTypes).Value(3, "4");
  b.End().End().End().End().End();
  b.Open(QMD_KW_ConfigFile).Block(QMD_KW_FirstName, 1, "KY").End();
  const std::vector<std::uint8_t> image = b.Image();
  // Taken after the image is built and before the first parse, so each round, failed or not, has
  // to come back to this same number of live blocks.
  const SIZE_T before = XlHeapLiveBlocksAll();
  // Round n fails the nth allocation, which moves the failure one step further into the parse each
  // time. A round may also succeed, when the parse needs fewer than n allocations, so both
  // outcomes are accepted; a null result must carry the memory error.
  for (ULONG n = 1; n <= 8; ++n) {
    XlHeapFailNthAllocationAnywhere(n);
    QmdError error = QMD_OK;
    PrinterDescription* d = QMD_ParseDescriptionImage(image.data(), image.size(), &error);
    // Disarmed before the result is freed or checked, so that a failure still waiting cannot hit a
    // later allocation.
    XlHeapFailNthAllocationAnywhere(0);
    if (d != nullptr) {
      QMD_FreeDescription(d);
    } else {
      EXPECT_EQ(error, QMD_E_MEMORY) << n;
    }
    EXPECT_EQ(XlHeapLiveBlocksAll(), before) << n;
  }
}

TEST_F(QmdParserTest, ConfigFileReferenceKeepsAnsiCopies) {
  QmdImageBuilder b;
  b.Open(QMD_KW_ConfigFile)
      .Block(QMD_KW_FirstName, 1, "KYQ2048")
      .Open(QMD_KW_ConfigData)
      .Value(2, "BINFILE")
      .Value(3, "7")
      .Value(1, "KYQ2048.CFG")
      .End()
      .End();
  b.Open(QMD_KW_Supplement).Block(QMD_KW_Tag1, 2, "KYDR").Block(QMD_KW_AnsiText, 1, std::string(64, 'x')).End();
  Parsed p(b);
  ASSERT_NE(p.d, nullptr);
  EXPECT_STREQ(p.d->configFile.firstName, "KYQ2048");
  EXPECT_STREQ(p.d->configFile.fileName, "KYQ2048.CFG");
  EXPECT_EQ(p.d->configFile.kind, QMD_CONFIG_BINFILE);
  EXPECT_EQ(p.d->configFile.number, 7u);
  // 'K', 'Y', 'D' and 'R' are 4B, 59, 44 and 52; with the first character lowest they read
  // 0x5244594B.
  EXPECT_EQ(p.d->supplement.tag1A2, 0x5244594Bu);
  EXPECT_EQ(p.d->supplement.ansiText[0], '\0');  // 64 bytes do not fit
}

TEST_F(QmdParserTest, FinishingSetReadsFeaturesAndTheirLists) {
  QmdImageBuilder b;
  b.Open(QMD_KW_Device).Open(QMD_KW_Finishing).Value(2, "ON");
  b.Block(QMD_KW_Duplex, 2, "ON");
  // Staple is switched off, yet its number and positions are still read and stored; the state does
  // not gate the details.
  b.Open(QMD_KW_Staple).Value(2, "OFF").Block(QMD_KW_StapleNumber, 0x31, "50");
  b.Open(QMD_KW_StaplePositions).Value(2, "1").Open(QMD_KW_StaplePosition).Value(1, "Top left").Value(2, "TL");
  b.End().End().End();
  // The fold count is value 3 of the fold block itself, ahead of the list, whereas the staple
  // positions carry their count inside their own list block.
  b.Open(QMD_KW_Fold).Value(2, "ON").Value(3, "2").Open(QMD_KW_FoldKinds);
  b.Open(QMD_KW_FoldKind).Value(2, "ZFold").Value(3, "3").End();
  b.Open(QMD_KW_FoldKind).Value(2, "Saddle").End();
  b.End().End();
  b.End().End();
  Parsed p(b);
  ASSERT_NE(p.d, nullptr);
  const FinishingSet& f = p.d->device.finishing;
  EXPECT_EQ(p.d->device.finishingState, 2u);
  EXPECT_EQ(f.states[QMD_FIN_DUPLEX], 2u);
  EXPECT_EQ(f.states[QMD_FIN_STAPLE], 1u);
  EXPECT_EQ(f.stapleNumber, 50u);
  ASSERT_EQ(f.staplePositions.count, 1);
  EXPECT_EQ(f.staplePositions.items[0].position, 9);
  // Staple positions and folds both end with 0xFFFF behind their last counted entry.
  EXPECT_EQ(f.staplePositions.items[1].position, 0xFFFF);
  ASSERT_EQ(f.folds.count, 2);
  EXPECT_EQ(f.folds.items[0].fold, 1);
  EXPECT_EQ(f.folds.items[0].number, 3u);
  EXPECT_EQ(f.folds.items[1].fold, 2);
  EXPECT_EQ(f.folds.items[2].fold, 0xFFFF);
}

TEST_F(QmdParserTest, DamagedFileIsReportedToTheEventLog) {
  const std::string path = std::string(::testing::TempDir()) + "qmd_damaged.QMD";
  std::vector<std::uint8_t> image = QmdImageBuilder().Open(QMD_KW_General).Image();  // block never closed
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(image.data(), 1, image.size(), f);
  std::fclose(f);
  std::u16string wide(path.begin(), path.end());
  // Drops earlier events, so that the count of one below speaks for this load alone.
  XlClearRecordedEvents();
  QmdLoadResult result = {};
  EXPECT_EQ(QMD_LoadDescription(wide.c_str(), &result), nullptr);
  EXPECT_EQ(result.error, QMD_E_TRUNCATED);
  // A file that opens but does not parse reports a fixed system error, while the parser's own code
  // in result.error tells what went wrong.
  EXPECT_EQ(result.win32Error, ERROR_INVALID_DATA);
  const std::vector<XlRecordedEvent> events = XlRecordedEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].source, u"KyrelPrinterDriver3");
  EXPECT_EQ(events[0].type, EVENTLOG_ERROR_TYPE);
  ASSERT_EQ(events[0].strings.size(), 2u);
  // The event's first string is the path and its second the reason, which is matched by a fragment
  // so that the rest of the wording can change.
  EXPECT_EQ(events[0].strings[0], wide);
  EXPECT_NE(events[0].strings[1].find(u"ends inside a block"), std::u16string::npos);
  std::remove(path.c_str());

  // Failing to open is a separate outcome with its own code. The system error is only required to
  // be nonzero, since it comes from the failed open.
  EXPECT_EQ(QMD_LoadDescription(u"/nonexistent/dir/none.QMD", &result), nullptr);
  EXPECT_EQ(result.error, QMD_E_OPEN);
  EXPECT_NE(result.win32Error, 0u);
}

namespace {

// Takes the driver directory from XL_DRIVER_DIR and falls back to the current directory. The path
// is widened byte by byte, which is right only for ASCII names.
std::u16string DriverFile(const char* name) {
  const char* dir = std::getenv("XL_DRIVER_DIR");
  std::string path = std::string(dir != nullptr ? dir : ".") + "/" + name;
  return std::u16string(path.begin(), path.end());
}

}  // namespace

TEST_F(QmdParserTest, SampleModelsParseWithTheirModelData) {
  const struct {
    const char* file;
    WORD modelId;
    DWORD colorState;
    const char16_t* name;
  } models[] = {{"KYQ2048.QMD", 2048, 0, u"Kyrel QL 2048"},
                {"KYQ2081.QMD", 2081, 2, u"Kyrel QL 2081c"},
                {"KYQ2065.QMD", 2065, 2, u"Kyrel vD 2065c"},
                {"KYQ2072.QMD", 2072, 0, u"Kyrel vD 2072"}};
  for (const auto& m : models) {
    QmdLoadResult result = {};
    PrinterDescription* d = QMD_LoadDescription(DriverFile(m.file).c_str(), &result);
    // A missing or damaged sample ends the whole test here, so the models after it in the table
    // are not looked at.
    ASSERT_NE(d, nullptr) << m.file << " error " << result.error;
    EXPECT_EQ(QMD_GetProperty(d, QMD_PROP_MODEL_ID), m.modelId);
    // The property call returns the name's address as an integer. It points into d, so it has to
    // be read before d is freed.
    EXPECT_EQ(Text(reinterpret_cast<const WCHAR*>(QMD_GetProperty(d, QMD_PROP_MODEL_NAME))), m.name);
    EXPECT_EQ(d->device.colorState, m.colorState);
    EXPECT_EQ(d->general.languages[0].kind, 512u);  // PCL XL
    EXPECT_GT(d->device.papers.count, 10);
    EXPECT_GT(d->device.fonts.count, 20);
    EXPECT_GE(d->device.sources.count, 2);
    EXPECT_EQ(d->device.defaultSource, 7);
    EXPECT_EQ(d->device.resolutions.items[0].dotsPerInch, 600);
    EXPECT_EQ(d->device.baseResolution.defaultResolution, 600);
    // Either state word passes, on or off; the sample only has to mention duplex.
    EXPECT_NE(d->device.finishing.states[QMD_FIN_DUPLEX], 0u);
    EXPECT_EQ(d->device.customSizes.count, 1);
    QMD_FreeDescription(d);
  }
}

namespace {

// One paper group: kind, then its papers by keyword.
void PaperGroup(QmdImageBuilder& b, const char* kind, const std::vector<const char*>& papers, int count = -1) {
  b.Open(QMD_KW_PaperGroup).Value(QMD_V_MAIN, kind).Open(QMD_KW_Papers);
  // A negative count means the true number of papers. An explicit one lets a test announce fewer
  // papers than it writes, as with 2 for three papers in the module block test.
  b.Value(QMD_V_MAIN, std::to_string(count < 0 ? papers.size() : static_cast<std::size_t>(count)));
  for (const char* p : papers) b.Block(QMD_KW_Paper, QMD_V_MAIN, p);
  b.End().End();
}

// Copies just the counted papers, so a comparison also checks the count and leaves out what lies
// behind it.
std::vector<WORD> Papers(const PaperGroupEntry& g) { return std::vector<WORD>(g.papers.items, g.papers.items + g.papers.count); }

}  // namespace

TEST_F(QmdParserTest, ModuleBlocksOfTheDeviceSection) {
  QmdImageBuilder b;
  b.Open(QMD_KW_Device);
  b.Open(QMD_KW_PaperGroups).Value(QMD_V_MAIN, "2");
  PaperGroup(b, "1", {"DMPAPER_A4", "DMPAPER_LETTER"});
  PaperGroup(b, "3", {"DMPAPER_A3", "DMPAPER_A5", "DMPAPER_LEGAL"}, 2);  // the third paper is dropped
  PaperGroup(b, "2", {"DMPAPER_A5"});                                    // beyond the count: dropped
  b.End();
  // A family has its own list of groups with its own count. Its kind 5 group must end up there and
  // not join the two groups read before it.
  b.Open(QMD_KW_PaperFamilies).Value(QMD_V_MAIN, "1").Open(QMD_KW_PaperFamily);
  b.Open(QMD_KW_PaperGroups).Value(QMD_V_MAIN, "1");
  PaperGroup(b, "5", {"DMPAPER_A5"});
  b.End().End().End();
  // The field keeps a single letter, so "Qx" is stored as 'Q'.
  b.Block(QMD_KW_FontSet, QMD_V_NAME, "Qx")
      .Block(QMD_KW_BoxNames, QMD_V_MAIN, "ON")
      .Block(QMD_KW_DefaultCollation, QMD_V_MAIN, "ON")
      .Block(QMD_KW_SecondBinGroup, QMD_V_MAIN, "OFF")
      .Block(QMD_KW_OffsetStacking, QMD_V_MAIN, "ON")
      .Block(QMD_KW_SourceOption, QMD_V_MAIN, "Sometimes")  // not a state word
      .Block(QMD_KW_ExtraSource, QMD_V_MAIN, "ON");
  b.Open(QMD_KW_ValueRecords).Value(QMD_V_MAIN, "2");
  // The negative value shows that the record's second field is signed.
  b.Open(QMD_KW_ValueRecord).Value(QMD_V_MAIN, "2").Value(QMD_V_SECOND, "-5").End();
  b.Open(QMD_KW_ValueRecord).Value(QMD_V_MAIN, "7").Value(QMD_V_SECOND, "40").End();
  b.End();
  b.Block(QMD_KW_ColorCapability, QMD_V_MAIN, "ON");  // a later value still lands in its field
  b.End();
  Parsed p(b);
  ASSERT_NE(p.d, nullptr) << p.error;
  const ModuleDescription& m = p.d->device.module;
  ASSERT_EQ(m.paperGroups.count, 2);
  EXPECT_EQ(m.paperGroups.items[0].kind, 1);
  EXPECT_EQ(Papers(m.paperGroups.items[0]), (std::vector<WORD>{9, 1}));
  EXPECT_EQ(m.paperGroups.items[1].kind, 3);
  EXPECT_EQ(Papers(m.paperGroups.items[1]), (std::vector<WORD>{8, 11}));
  ASSERT_EQ(m.paperFamilies.count, 1);
  ASSERT_EQ(m.paperFamilies.items[0].groups.count, 1);
  EXPECT_EQ(m.paperFamilies.items[0].groups.items[0].kind, 5);
  EXPECT_EQ(Papers(m.paperFamilies.items[0].groups.items[0]), (std::vector<WORD>{11}));
  EXPECT_EQ(m.fontSetLetter, 'Q');
  EXPECT_EQ(m.boxNameState, QMD_STATE_ON);
  EXPECT_EQ(m.collationState, QMD_STATE_ON);
  EXPECT_EQ(m.secondBinGroupState, QMD_STATE_OFF);
  EXPECT_EQ(m.offsetStackingState, QMD_STATE_ON);
  // An unknown state word is stored as the not-found value, which is different from the disable
  // state left when the block is absent.
  EXPECT_EQ(m.sourceOptionState, 0xFFFFu);
  EXPECT_EQ(m.extraSourceState, QMD_STATE_ON);
  ASSERT_EQ(m.valueRecords.count, 2);
  EXPECT_EQ(m.valueRecords.items[0].kind, 2);
  EXPECT_EQ(m.valueRecords.items[0].value, -5);
  EXPECT_EQ(m.valueRecords.items[1].kind, 7);
  EXPECT_EQ(m.valueRecords.items[1].value, 40);
  EXPECT_EQ(p.d->device.colorState, QMD_STATE_ON);
}

TEST_F(QmdParserTest, ADescriptionWithoutTheModuleBlocksLeavesThemEmpty) {
  QmdImageBuilder b;
  b.Open(QMD_KW_Device).Block(QMD_KW_ColorCapability, QMD_V_MAIN, "ON").End();
  Parsed p(b);
  ASSERT_NE(p.d, nullptr);
  const ModuleDescription& m = p.d->device.module;
  EXPECT_EQ(m.paperGroups.count, 0);
  // Without a block the list has no array at all, so not even an end mark can be read; the count
  // has to be checked first.
  EXPECT_EQ(m.paperGroups.items, nullptr);
  EXPECT_EQ(m.paperFamilies.count, 0);
  EXPECT_EQ(m.valueRecords.count, 0);
  EXPECT_EQ(m.fontSetLetter, 0);
  for (DWORD state : {m.boxNameState, m.collationState, m.secondBinGroupState, m.offsetStackingState,
                      m.sourceOptionState, m.extraSourceState})
    EXPECT_EQ(state, QMD_STATE_DISABLE);
}

TEST_F(QmdParserTest, SampleModelsCarryTheModuleBlocks) {
  const struct {
    const char* file;
    // Case matters here: 'q' and 'Q' are different font sets and belong to two different models.
    WORD fontSet;
    // Off means the block is present and says so; disable is also what remains when the block is
    // absent.
    DWORD collation, extraSource;
    WORD groups, families;
  } models[] = {{"KYQ2048.QMD", 'I', QMD_STATE_OFF, QMD_STATE_DISABLE, 2, 0},
                {"KYQ2065.QMD", 'q', QMD_STATE_ON, QMD_STATE_ON, 3, 1},
                {"KYQ2072.QMD", 'Q', QMD_STATE_OFF, QMD_STATE_ON, 3, 0},
                {"KYQ2081.QMD", 'N', QMD_STATE_ON, QMD_STATE_DISABLE, 2, 1}};
  for (const auto& m : models) {
    QmdLoadResult result = {};
    PrinterDescription* d = QMD_LoadDescription(DriverFile(m.file).c_str(), &result);
    ASSERT_NE(d, nullptr) << m.file;
    EXPECT_EQ(d->device.module.fontSetLetter, m.fontSet) << m.file;
    EXPECT_EQ(d->device.module.collationState, m.collation) << m.file;
    EXPECT_EQ(d->device.module.extraSourceState, m.extraSource) << m.file;
    EXPECT_EQ(d->device.module.paperGroups.count, m.groups) << m.file;
    EXPECT_EQ(d->device.module.paperFamilies.count, m.families) << m.file;
    QMD_FreeDescription(d);
  }
}
