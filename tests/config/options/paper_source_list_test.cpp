/*
 * Tests how the module builds the list of paper sources for a printer. A fixture describes a model
 * with base sources and feeder groups, sets option bits and private source entries, and turns the
 * returned block into records that tests can compare. Base sources come first, and installed
 * options then add groups that are found by matching a host string with a group name. Several
 * models have rules of their own for base sources, manual feed and an extra source. The returned
 * block belongs to the caller, who frees it to the configuration library's heap, and the heap
 * tests count live blocks to prove that failures leave none behind.
 */
#include <gtest/gtest.h>

#include "config/util/config_heap.h"
#include "plat/kernel_control.h"

#include <string>
#include <vector>

#include "contracts/config/paper_records.h"
#include "config/qmd/qmd_description.h"
#include "config/options/little_endian.h"
#include "config/options/module_functions.h"
#include "config/options/private_block_layout.h"
#include "plat/kernel.h"
#include "support/options/fake_host.h"
using namespace private_field;

namespace {

using options_test::FakeHost;

struct Source {
  std::u16string name;
  WORD id;
};

// A printer description with base sources and feeder groups, handed out by the fake host.
class SourceListTest : public ::testing::Test {
 protected:
  // The description only receives pointers into the fixture's vectors, so those must stay
  // unchanged until the list has been built. Another call replaces the sources and groups.
  void Describe(WORD model, std::vector<Source> base, std::vector<std::pair<std::u16string, std::vector<Source>>> groups = {},
                WORD defaultPaper = 9, DWORD locale = 0x409) {
    fake_.description.modelId = model;
    fake_.description.languageId = locale;
    auto* d = const_cast<PrinterDescription*>(fake_.ParsedDescription());
    baseEntries_ = Entries(base);
    d->device.sources = {0, static_cast<WORD>(base.size()), baseEntries_.empty() ? nullptr : baseEntries_.data()};
    d->device.defaultPaper = defaultPaper;
    groupEntries_.clear();
    groups_.clear();
    for (auto& g : groups) groupEntries_.push_back(Entries(g.second));
    for (std::size_t i = 0; i < groups.size(); ++i) {
      FeederUnit unit{};
      // `copy` writes no terminator; the zeroed unit supplies it after at most 63 characters.
      groups[i].first.copy(unit.name, 63);
      unit.sources = {0, static_cast<WORD>(groups[i].second.size()), groupEntries_[i].data()};
      groups_.push_back(unit);
    }
    d->device.units.feederUnits = {0, static_cast<WORD>(groups_.size()), groups_.empty() ? nullptr : groups_.data()};
  }

  BYTE* privateBlock() { return fake_.options.data() + 36; }
  // Both words are written on each call, so leaving out `b` also clears what an earlier call set
  // in OptionWordB.
  void Options(DWORD a, DWORD b = 0) {
    SetPrivateField(privateBlock(), OptionWordA, a);
    SetPrivateField(privateBlock(), OptionWordB, b);
  }
  // Fills one 132-byte entry: the name at 0, the source number at 68, the paper at 70 and the
  // short name at 76. The constants 11, 22 and 33 are markers that come back as value3, value5 and
  // value4. No terminators are written, so the slot has to be zero beforehand.
  void PrivateSource(int slot, const std::u16string& name, WORD id, WORD paper, const char* shortName) {
    BYTE* e = privateBlock() + SourceEntries.offset + slot * 132;
    for (std::size_t i = 0; i < name.size(); ++i) StoreLe16(e + 2 * i, name[i]);
    StoreLe16(e + 68, id);
    StoreLe16(e + 70, paper);
    StoreLe16(e + 72, 11);
    StoreLe16(e + 74, 22);
    for (std::size_t i = 0; shortName[i] != 0; ++i) e[76 + i] = static_cast<BYTE>(shortName[i]);
    StoreLe16(e + 94, 33);
  }

  // The records before the end record.
  std::vector<PaperSourceRecord> List(DWORD* size = nullptr) {
    DWORD bytes = 0;
    PaperSourceRecord* list = MDL_GetPaperSourceList(fake_.host(), &bytes);
    if (size != nullptr) *size = bytes;
    std::vector<PaperSourceRecord> records;
    if (list == nullptr) return records;
    // The byte size may include more room than the list uses, so the first record with an empty
    // name ends it and the size is only the outer limit.
    const DWORD count = bytes / sizeof(PaperSourceRecord);
    DWORD i = 0;
    for (; i < count && list[i].name[0] != 0; ++i) records.push_back(list[i]);
    EXPECT_LT(i, count) << "the list ends with an empty record";
    // The block is freed here, so tests work on the copied records and never on the list itself.
    EXPECT_TRUE(CFG_HeapFree(list)) << "the configuration library frees the list to its own heap";
    return records;
  }

  static std::u16string Name(const PaperSourceRecord& r) { return std::u16string(r.name); }
  static std::vector<std::u16string> Names(const std::vector<PaperSourceRecord>& list) {
    std::vector<std::u16string> names;
    for (const auto& r : list) names.push_back(Name(r));
    return names;
  }

  FakeHost fake_;

 private:
  static std::vector<SourceEntry> Entries(const std::vector<Source>& sources) {
    // The extra zeroed entry keeps `data()` non-null even for an empty list, so a description
    // without sources is recognised by its count.
    std::vector<SourceEntry> entries(sources.size() + 1);
    for (std::size_t i = 0; i < sources.size(); ++i) {
      sources[i].name.copy(entries[i].name, 63);
      entries[i].bin = sources[i].id;
    }
    return entries;
  }
  // These vectors own the arrays that the description points into.
  std::vector<SourceEntry> baseEntries_;
  std::vector<std::vector<SourceEntry>> groupEntries_;
  std::vector<FeederUnit> groups_;
};

TEST_F(SourceListTest, BaseSourcesTakeTheDescriptionsDefaults) {
  Describe(2010, {{u"Cassette", 1}, {u"Auto", 7}});
  DWORD size = 0;
  auto list = List(&size);
  ASSERT_EQ(list.size(), 2u);
  // Two sources and the end record need at least three records.
  EXPECT_GE(size, 3 * sizeof(PaperSourceRecord));
  EXPECT_EQ(size % sizeof(PaperSourceRecord), 0u);
  EXPECT_EQ(Name(list[0]), u"Cassette");
  EXPECT_EQ(list[0].sourceId, 1);
  EXPECT_EQ(list[0].value, 0u);
  EXPECT_EQ(list[1].sourceId, 7);
  // Source number 7 is the automatic one, DMBIN_AUTO, and is flagged with 1.
  EXPECT_EQ(list[1].value, 1u);
  for (const auto& r : list) {
    EXPECT_EQ(r.value2, 9);
    EXPECT_EQ(r.value3, 4);
    // The cast makes the comparison independent of the field's sign: 0xFFFE in a signed 16-bit
    // field is -2.
    EXPECT_EQ(static_cast<WORD>(r.value5), 0xFFFE);
    EXPECT_EQ(r.shortName[0], 0);
    EXPECT_EQ(static_cast<WORD>(r.value4), 0xFFFE);
  }
}

TEST_F(SourceListTest, EnvelopeOptionGivesTheUpperTrayItsPaperByLocale) {
  for (DWORD locale : {0x409u, 1041u}) {
    Describe(2047, {{u"Cassette", 1}, {u"Auto", 7}}, {}, 9, locale);
    Options(0, 0x4);
    auto list = List();
    ASSERT_EQ(list.size(), 2u);
    // Locale 1041 is Japanese and gets paper 91, a Japanese You #4 envelope; the other locale gets
    // 20, the #10 envelope. Only the upper tray, source 1, changes, and Auto keeps the default 9.
    EXPECT_EQ(list[0].value2, locale == 1041 ? 91 : 20);
    EXPECT_EQ(list[1].value2, 9);
  }
}

TEST_F(SourceListTest, PrivateSettingsApplyToTheFirstEntryOfTheSameNameAndNumber) {
  Describe(2047, {{u"Cassette", 1}, {u"Manual", 4}});
  // The first entry has the right name but the wrong number, and the third fits as well as the
  // second but comes later. Paper 8 therefore shows that both keys are compared and that the
  // search stops at the first match.
  PrivateSource(0, u"Cassette", 2, 5, "WRONG");
  PrivateSource(1, u"Cassette", 1, 8, "TRAY1");
  PrivateSource(2, u"Cassette", 1, 12, "LATER");
  auto list = List();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].value2, 8);
  EXPECT_EQ(list[0].value3, 11);
  EXPECT_EQ(list[0].value5, 22);
  EXPECT_EQ(list[0].value4, 33);
  EXPECT_STREQ(list[0].shortName, "TRAY1");
  EXPECT_EQ(list[1].value2, 9);  // no entry of its own
  EXPECT_EQ(list[1].value, 0u);  // manual feed is flagged on a few models only
}

TEST_F(SourceListTest, InstalledFeedersAddTheirGroupsInTheModelsOrder) {
  Describe(2048, {{u"Cassette 1", 1}},
           {{u"Paper Feeder PF-A", {{u"Cassette 2", 3}}},
            {u"Bulk Feeder", {{u"Cassette 3", 2}, {u"Cassette 4", 264}}},
            {u"Envelope", {{u"Envelope feeder", 5}}}});
  // An installed option leads to a string id, and the text behind it must equal the name of a
  // group. These strings join the two.
  fake_.strings[10256] = u"Paper Feeder PF-A";
  fake_.strings[10257] = u"Bulk Feeder";
  fake_.strings[10066] = u"Envelope";
  EXPECT_EQ(Names(List()), (std::vector<std::u16string>{u"Cassette 1"}));
  Options(0x40);
  EXPECT_EQ(Names(List()), (std::vector<std::u16string>{u"Cassette 1", u"Cassette 3", u"Cassette 4"}));
  // Adding 0x2 brings in the PF-A group ahead of the bulk feeder and the envelope group behind it,
  // so the order is not simply that in which the bits were set.
  Options(0x42);
  auto list = List();
  EXPECT_EQ(Names(list), (std::vector<std::u16string>{u"Cassette 1", u"Cassette 2", u"Cassette 3", u"Cassette 4",
                                                      u"Envelope feeder"}));
  EXPECT_EQ(list[3].sourceId, 264);
  // A text naming no group of the description adds nothing.
  fake_.strings[10257] = u"bulk feeder";
  EXPECT_EQ(List().size(), 3u);
}

TEST_F(SourceListTest, AnInstalledEnvelopeFeederRenamesTheUpperTray) {
  Describe(2010, {{u"Cassette", 1}, {u"Manual", 4}}, {{u"Envelope feeder EF-1", {{u"Envelopes", 5}}}});
  fake_.strings[10070] = u"Envelope feeder EF-1";
  // Bit 0x4 of the second word gives the upper tray the name of the feeder's source, "Envelopes",
  // in place of "Cassette". The manual source is not renamed.
  Options(0, 0x4);
  EXPECT_EQ(Names(List()), (std::vector<std::u16string>{u"Envelopes", u"Manual"}));
  // Bit 0x4 of the first word also lists the feeder itself.
  Options(0x4, 0x4);
  EXPECT_EQ(Names(List()), (std::vector<std::u16string>{u"Envelopes", u"Manual", u"Envelopes"}));
  Options(0, 0);
  EXPECT_EQ(Names(List()), (std::vector<std::u16string>{u"Cassette", u"Manual"}));
}

TEST_F(SourceListTest, ManualFeedIsFlaggedOnItsModels) {
  for (WORD model : {2009, 2041, 2047}) {
    Describe(model, {{u"Manual", 4}});
    auto list = List();
    ASSERT_EQ(list.size(), 1u) << model;
    // Models 2009 and 2041 flag source 4 with 1, while 2047 leaves it at 0.
    EXPECT_EQ(list[0].value, model == 2047 ? 0u : 1u) << model;
  }
}

TEST_F(SourceListTest, LongNamesAreCutTo33Characters) {
  const std::u16string longName(50, u'x');
  Describe(2047, {{longName, 1}});
  auto list = List();
  ASSERT_EQ(list.size(), 1u);
  // The name keeps its first 33 characters and is still terminated, since Name reads up to the
  // zero.
  EXPECT_EQ(Name(list[0]), longName.substr(0, 33));
}

TEST_F(SourceListTest, ModelsWithTheirOwnBaseRules) {
  Describe(2086, {{u"Cassette", 1}, {u"Auto A", 7}, {u"Auto B", 7}});
  // This model lists just the first source numbered 7; the cassette and the second automatic
  // source are both left out.
  EXPECT_EQ(Names(List()), (std::vector<std::u16string>{u"Auto A"}));

  Describe(2071, {{u"Cassette", 1}, {u"Manual", 4}}, {{u"Deck", {{u"Deck", 3}}}, {u"Side", {{u"Side", 11}}}});
  fake_.strings[10328] = u"Deck";
  fake_.strings[10329] = u"Side";
  Options(0x40);
  // With bit 0x40 the two groups take the place of the manual source, which returns once the
  // options are 0.
  EXPECT_EQ(Names(List()), (std::vector<std::u16string>{u"Cassette", u"Deck", u"Side"}));
  // 0x200000 lists the deck group a second time, directly after the first.
  Options(0x200040);
  EXPECT_EQ(Names(List()), (std::vector<std::u16string>{u"Cassette", u"Deck", u"Deck", u"Side"}));
  Options(0);
  EXPECT_EQ(Names(List()), (std::vector<std::u16string>{u"Cassette", u"Manual"}));
}

// Model 2071 lists one group twice: a list counted for each group once grows on the library's
// heap instead of running past its end, and a failed growth gives no list and leaks nothing.
TEST_F(SourceListTest, AGroupListedTwiceGrowsTheList) {
  std::vector<Source> deck;
  std::vector<std::u16string> want = {u"Cassette"};
  // Six deck sources make the repetition large. Counting each group once gives 2 + 6 + 1 = 9
  // sources, but the list needs 1 + 12 + 1 = 14 and an end record.
  for (int i = 0; i < 6; ++i) deck.push_back({u"Deck " + std::u16string(1, u'A' + i), static_cast<WORD>(20 + i)});
  for (int pass = 0; pass < 2; ++pass)
    for (const Source& s : deck) want.push_back(s.name);
  want.push_back(u"Side");
  Describe(2071, {{u"Cassette", 1}, {u"Manual", 4}}, {{u"Deck", deck}, {u"Side", {{u"Side", 11}}}});
  fake_.strings[10328] = u"Deck";
  fake_.strings[10329] = u"Side";
  Options(0x200040);
  HANDLE heap = CFG_Heap();
  const SIZE_T before = XlHeapLiveBlocks(heap);
  DWORD size = 0;
  PaperSourceRecord* list = MDL_GetPaperSourceList(fake_.host(), &size);
  ASSERT_NE(list, nullptr);
  // One more live block means that neither the scratch nor the block from before the growth is
  // left.
  EXPECT_EQ(XlHeapLiveBlocks(heap), before + 1);
  std::vector<std::u16string> got;
  for (DWORD i = 0; i < size / sizeof(PaperSourceRecord) && list[i].name[0] != 0; ++i) got.push_back(list[i].name);
  EXPECT_EQ(got, want);
  EXPECT_GT(size, want.size() * sizeof(PaperSourceRecord)) << "room for the end record";
  CFG_HeapFree(list);

  XlHeapFailNthAllocation(heap, 3);  // scratch, list, then the growth
  EXPECT_EQ(MDL_GetPaperSourceList(fake_.host(), &size), nullptr);
  // Passing 0 switches the forced failure off, so later allocations on this shared heap succeed
  // again.
  XlHeapFailNthAllocation(heap, 0);
  EXPECT_EQ(XlHeapLiveBlocks(heap), before);
}

// Both blocks come from the configuration library's heap: a failure there at either allocation
// gives no list and leaves nothing behind.
TEST_F(SourceListTest, TheListAndItsScratchComeFromTheLibrarysHeap) {
  Describe(2010, {{u"Cassette", 1}, {u"Auto", 7}});
  HANDLE heap = CFG_Heap();
  // Each round lets a different allocation fail: the first is the scratch and the second is the
  // list, when the scratch already exists and has to be released.
  for (ULONG n = 1; n <= 2; ++n) {
    const SIZE_T before = XlHeapLiveBlocks(heap);
    XlHeapFailNthAllocation(heap, n);
    DWORD size = 0;
    PaperSourceRecord* list = MDL_GetPaperSourceList(fake_.host(), &size);
    XlHeapFailNthAllocation(heap, 0);
    EXPECT_EQ(list, nullptr) << n;
    EXPECT_EQ(XlHeapLiveBlocks(heap), before) << n;
    CFG_HeapFree(list);
  }
  const SIZE_T before = XlHeapLiveBlocks(heap);
  // The size pointer is optional; a null one must still give a list.
  PaperSourceRecord* list = MDL_GetPaperSourceList(fake_.host(), nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(XlHeapLiveBlocks(heap), before + 1) << "the scratch is freed, the list stays";
  EXPECT_TRUE(CFG_HeapFree(list));
}

TEST_F(SourceListTest, NoListWithoutBaseSources) {
  Describe(2047, {});
  // The marker 77 shows that a call without a list leaves the caller's size alone.
  DWORD size = 77;
  EXPECT_EQ(MDL_GetPaperSourceList(fake_.host(), &size), nullptr);
  EXPECT_EQ(size, 77u);
  fake_.hasDescription = false;
  EXPECT_EQ(MDL_GetPaperSourceList(fake_.host(), nullptr), nullptr);
}

}  // namespace

TEST_F(SourceListTest, TheExtraSourceFollowsTheDescriptionAndTheModel) {
  fake_.strings[10727] = u"Extra feed";
  // QMD_STATE_OFF still lists the source; only QMD_STATE_DISABLE removes it. Models 2001, 2008 and
  // 2086 go without it even when the state is on.
  const struct {
    WORD model;
    DWORD state;
    bool listed;
  } cases[] = {{2047, QMD_STATE_ON, true},  {2047, QMD_STATE_OFF, true},  {2047, QMD_STATE_DISABLE, false},
               {2001, QMD_STATE_ON, false}, {2008, QMD_STATE_ON, false}, {2086, QMD_STATE_ON, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    SCOPED_TRACE(c.state);
    fake_.description.extraSourceState = c.state;
    Describe(c.model, {{u"Cassette", 1}, {u"Auto", 7}});
    const auto list = List();
    // Two base sources and the extra one make 3. Model 2086 has 1 because its own rule keeps only
    // the automatic source.
    ASSERT_EQ(list.size(), c.model == 2086 ? 1u : (c.listed ? 3u : 2u));
    if (!c.listed) continue;
    EXPECT_EQ(Name(list.back()), u"Extra feed");
    EXPECT_EQ(list.back().sourceId, 500);
    EXPECT_EQ(list.back().value, 1u);
    EXPECT_EQ(list.back().value2, 9);
  }
}
