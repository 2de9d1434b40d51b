// Paper sources and media of section 6 after a merge, against the sources the printer has
// installed and what the job's duplex and finishing leave usable.
#include <string>

#include "config/util/ut_printer_data.h"
#include "config/options/paper_class.h"
#include "config/options/settings_source_masks.h"
#include "contracts/config/devmode_items.h"
#include "tests/config/options/settings_merge/merge_fixture.h"

using namespace private_field;

namespace devmode_io_test {
namespace {

// Any test that wants the by-media choice to stay on leaves this as the default source; storing 7
// instead makes the merge clear that choice.
constexpr SHORT kLargeFeeder = 500;

// The lookup result is dereferenced without a test, so the id must be one that section 6 of the
// field table has.
const SettingsField& F6(BYTE id) { return *FindSettingsField(6, id); }

// Each test writes its request into the source devmode with In, sets up the printer through the
// private fields and the description, runs Merge and reads the destination with Out. SetUp repeats
// the same starting point for each test, and the tests then change single values.
class ReconcileSourcesTest : public MergeFixture {
 protected:
  void SetUp() override {
    MergeFixture::SetUp();
    description->device.media.flag = 1;  // the printer chooses sources by media
    SetSources({1, -1, 4, 7});
    SetDefaultSource(kLargeFeeder);
  }
  // The vector gets one zeroed entry more than the count tells, so four ids give five entries and
  // a count of 4. The description only borrows the storage: its pointer is taken after assign,
  // which may reallocate, and has to be set again if the vector ever changes size.
  void SetSources(std::initializer_list<SHORT> ids) {
    sources.assign(ids.size() + 1, SourceEntry{});
    std::size_t i = 0;
    for (SHORT id : ids) sources[i++].bin = static_cast<WORD>(id);
    description->device.sources.items = sources.data();
    description->device.sources.count = static_cast<WORD>(ids.size());
  }
  // Both devmodes get the same value, so the outcome does not depend on which of the two the merge
  // reads.
  void SetDefaultSource(SHORT s) {
    DM_StoreU16(DM_Bytes(destination) + dmpub::kDefaultSource, static_cast<WORD>(s));
    DM_StoreU16(DM_Bytes(source) + dmpub::kDefaultSource, static_cast<WORD>(s));
  }
  LONG Out(BYTE id) { return GetSettingsField(Settings(destination), F6(id)); }
  void In(BYTE id, LONG v) { SetSettingsField(Settings(source), F6(id), v); }
  SHORT Public(DWORD offset) { return DM_LoadI16(DM_Bytes(destination) + offset); }

  std::vector<SourceEntry> sources;
};

struct UsableCase {
  const char* name;
  DWORD installed;  // DeviceClassWord
  bool duplex;
  LONG asked, given;
  bool duplexDropped;
};

// Source n is installed when bit n-1 of the class word is set: 0x8 | 0x40 stands for sources 4 and
// 7. With the list 1, -1, 4, 7 a request for 3 moves on to 4, the first entry whose bit is set.
// With no bit set the answer is 2, though 2 is not in the list.
TEST_F(ReconcileSourcesTest, AnUninstalledSourceGivesWayToTheFirstUsableOne) {
  const UsableCase cases[] = {
      {"installed source stays", 0x1 | 0x8, false, 1, 1, false},
      {"not installed: the first installed of the list", 0x8 | 0x40, false, 3, 4, false},
      {"duplex leaves source 4 unusable: the next", 0x8 | 0x40, true, 3, 7, false},
      {"duplex leaves none: duplex goes, then the first without it", 0x8, true, 3, 4, true},
      {"none installed: source 2", 0, false, 3, 2, false},
  };
  for (const UsableCase& t : cases) {
    SetPrivateField(privateBlock, DeviceClassWord, t.installed);
    SetProp(destination, DM_Id(DevmodeItem::SpecialPages), 0, 1);
    // Duplex is held twice, as bit 0x1 of the page option flags and as the public duplex field (1
    // one-sided, 2 two-sided). Both are written anew for each case because a merge that drops
    // duplex changes the destination.
    SetProp(destination, DM_Id(DevmodeItem::PageOptionFlags), t.duplex ? 0x1 : 0, 4);
    DM_StoreU16(DM_Bytes(destination) + dmpub::kDuplex, t.duplex ? 2 : 1);
    In(7, t.asked);
    ASSERT_TRUE(Merge()) << t.name;
    EXPECT_EQ(Out(7), t.given) << t.name;
    EXPECT_EQ(Out(8), t.given) << t.name;  // staple mode 0: the second feed follows the first
    // The left side is true when the duplex bit is clear after the merge. It has to be clear if
    // duplex was never on or was dropped, and still set in the third case, where source 7 can
    // serve two-sided jobs.
    EXPECT_EQ((Prop(destination, DM_Id(DevmodeItem::PageOptionFlags), 4) & 0x1) == 0, !t.duplex || t.duplexDropped) << t.name;
    if (t.duplexDropped) {
      EXPECT_EQ(Public(dmpub::kDuplex), 1) << t.name;
    }
  }
}

struct ModeCase {
  const char* name;
  DWORD staple;
  std::initializer_list<BYTE> tested;
  std::initializer_list<BYTE> untouched;
};

// A field that is tested turns from 3 into 4, one that is not keeps the requested 3, so each
// field's result shows whether the mode reached it.
TEST_F(ReconcileSourcesTest, TheStapleModeDecidesWhichSourcesAreTested) {
  const ModeCase cases[] = {
      {"mode 1", 1, {2, 4, 7}, {3}},
      {"mode 2", 2, {2, 3, 4, 7}, {}},
      {"mode 4", 4, {2, 7}, {3, 4}},
      {"mode 6 tests none", 6, {}, {2, 3, 4, 7}},
  };
  for (const ModeCase& t : cases) {
    // Only source 4 is installed, which leaves a tested field a single place to go.
    SetPrivateField(privateBlock, DeviceClassWord, 0x8);
    for (BYTE id : {2, 3, 4, 7}) In(id, 3);
    SetProp(destination, DM_Id(DevmodeItem::SpecialPages), t.staple, 1);
    ASSERT_TRUE(Merge()) << t.name;
    for (BYTE id : t.tested) EXPECT_EQ(Out(id), 4) << t.name << " field " << int(id);
    for (BYTE id : t.untouched) EXPECT_EQ(Out(id), 3) << t.name << " field " << int(id);
  }
}

// Mode 3 depends on bit 0x8, that is source 4. Without it the mode returns to 0, and field 7 is
// then settled like an ordinary source: 9 would need bit 0x100, so the first installed one, 1,
// takes its place.
TEST_F(ReconcileSourcesTest, SaddleStitchingWithoutItsSourceIsDropped) {
  SetPrivateField(privateBlock, DeviceClassWord, 0x1);  // no bit 0x8: no saddle-stitch feed
  SetProp(destination, DM_Id(DevmodeItem::SpecialPages), 3, 1);
  In(7, 9);
  ASSERT_TRUE(Merge());
  EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::SpecialPages), 1), 0u);
  EXPECT_EQ(Out(7), 1);
}

// Either condition is enough by itself to leave the request at 3: first a default source other
// than the large feeder, then, with the large feeder restored, a description whose media flag is
// 0. Source 3 is not installed here, so a test of the sources would have changed it to 4.
TEST_F(ReconcileSourcesTest, SourcesAreLeftAloneWhenThePrinterDoesNotChooseByMedia) {
  SetPrivateField(privateBlock, DeviceClassWord, 0x8);
  In(7, 3);
  SetDefaultSource(7);  // not the large feeder: the by-media flag is cleared
  ASSERT_TRUE(Merge());
  EXPECT_EQ(Out(7), 3);
  EXPECT_EQ(Out(1) & 0x2, 0);
  description->device.media.flag = 0;
  SetDefaultSource(kLargeFeeder);
  ASSERT_TRUE(Merge());
  EXPECT_EQ(Out(7), 3);
}

TEST_F(ReconcileSourcesTest, InserterMediaNeedTheInserters) {
  // The medium a source falls back to is the output paper's class in the description's groups.
  const LONG paperClass = static_cast<LONG>(
      MDL_PaperClassOf(privateBlock, description, static_cast<WORD>(Prop(destination, DM_Id(DevmodeItem::OutputPaperKind), 2))));
  struct Case {
    const char* name;
    DWORD flags;
    LONG cover, insert;
  };
  // Flag 0x1 keeps the requested cover medium 402 but not the insert medium 403; flag 0x100 keeps
  // both. A medium that is not kept becomes the paper class worked out above.
  const Case cases[] = {
      {"no inserter", 0, paperClass, paperClass},
      {"inserter for covers", 0x1, 402, paperClass},
      {"inserters for both", 0x100, 402, 403},
  };
  for (const Case& t : cases) {
    SetPrivateField(privateBlock, AccessoryFlags, t.flags);
    // Held at zero so that the accessory flags are all that differs between the cases.
    SetPrivateField(privateBlock, CapabilityWord, 0);
    In(17, 402);
    In(25, 403);
    ASSERT_TRUE(Merge()) << t.name;
    EXPECT_EQ(Out(17), t.cover) << t.name;
    EXPECT_EQ(Out(25), t.insert) << t.name;
  }
}

TEST_F(ReconcileSourcesTest, TabLinesAndTheirPapersByTheFeatureWordAndLocale) {
  struct Case {
    DWORD feature, locale;
    LONG tabPaper;
  };
  // With feature word 0 both line bits, 0x300, come on although the source asks for none, and the
  // tab papers follow the language: 1 for 0x409, 9 for 0x407.
  for (const Case& t : {Case{0, 0x409, 1}, Case{0, 0x407, 9}}) {
    SetPrivateField(privateBlock, FeatureWord, t.feature);
    description->general.languageId = t.locale;
    In(1, 0);
    ASSERT_TRUE(Merge()) << t.locale;
    EXPECT_EQ(Out(1) & 0x300, 0x300) << t.locale;
    EXPECT_EQ(Out(43), t.tabPaper) << t.locale;
    EXPECT_EQ(Out(44), t.tabPaper) << t.locale;
  }
  // The language is still 0x407 from the last pass, which would give paper 9. Bit 0x400 lets the
  // request through instead: 0x100 stays alone and paper 5 is kept.
  SetPrivateField(privateBlock, FeatureWord, 0x400);
  In(1, 0x100);
  In(43, 5);
  ASSERT_TRUE(Merge());
  EXPECT_EQ(Out(1) & 0x300, 0x100);
  EXPECT_EQ(Out(43), 5);
}

// Brand media: the record the devmode's source names gives the media of the input fields and
// the brand id of the output fields; a number past the store's count is refused whole.
class BrandMediaSources : public ReconcileSourcesTest {
 protected:
  void Store(DWORD count) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr));
    // Records are 142 bytes each and start out as zeros, so the two bytes set below are the only
    // ones that differ from zero. Record 2 holds brand 52 and media 12.
    std::vector<BYTE> records(count * 142, 0);
    for (DWORD i = 0; i < count; ++i) {
      records[i * 142] = static_cast<BYTE>(50 + i);      // the brand id
      records[i * 142 + 2] = static_cast<BYTE>(10 + i);  // the media type: a source id here
    }
    ASSERT_TRUE(UT_SetPrinterDataDword(printer, nullptr, u"MediaCount", count));
    ASSERT_TRUE(UT_WriteChunkedPrinterData(printer, nullptr, u"MediaParameter", records.data(),
                                           static_cast<DWORD>(records.size())));
    ClosePrinter(printer);
  }
};

TEST_F(BrandMediaSources, TheChosenRecordGivesItsMediaAndBrand) {
  struct Case {
    const char* name;
    DWORD count;
    SHORT chosen;
    LONG media, brand;
  };
  // The bits below the flag bits are an index from zero: 0x4002 names record 2, which exists with
  // three records but not with two, where the request 9 and brand 0 stay. 0xC001 is negative as a
  // SHORT and still names record 1, giving 11 and 51.
  const Case cases[] = {
      {"record 2 of three", 3, 0x4002, 12, 52},
      {"record 2 of two", 2, 0x4002, 9, 0},
      {"a negative source keeps only its low bits", 3, static_cast<SHORT>(0xC001), 11, 51},
  };
  // With each bit set, sources 9, 11 and 12 all count as installed, so the fallback to another
  // source cannot hide what the record gave.
  SetPrivateField(privateBlock, DeviceClassWord, 0xFFFFFFFF);
  for (const Case& t : cases) {
    Store(t.count);
    SetDefaultSource(t.chosen);
    In(7, 9);
    In(38, 0);
    ASSERT_TRUE(Merge()) << t.name;
    EXPECT_EQ(Out(7), t.media) << t.name;
    EXPECT_EQ(Out(38), t.brand) << t.name;
  }
}

// A clear bit rules out the source at that position: 0xFFBF57F7 has bit 3 clear, which is source
// 4. All ones means no narrowing, as for model 1001 with Finishing80 and for 9999 with Staple.
TEST(SourceMasks, EachConditionNarrowsOnlyTheModelsItNames) {
  EXPECT_EQ(SourceMaskOf(SourceCondition::Duplex, 2048), 0xFFBF57F7u);
  EXPECT_EQ(SourceMaskOf(SourceCondition::TwoSided, 2041), 0x3FFFFFFFu);
  EXPECT_EQ(SourceMaskOf(SourceCondition::Punch, 2071), 0xFFFF7780u);
  EXPECT_EQ(SourceMaskOf(SourceCondition::SaddleStitch, 2087), 0xCFBF17F7u);
  EXPECT_EQ(SourceMaskOf(SourceCondition::Finishing80, 1001), 0xFFFFFFFFu);
  EXPECT_EQ(SourceMaskOf(SourceCondition::Staple, 9999), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace devmode_io_test
