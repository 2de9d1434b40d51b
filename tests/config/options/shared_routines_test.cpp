/*
 * Tests small routines shared by the options code: setting one bit in a bit set, mapping a paper
 * source to a bit, reading and writing devmode items, and sorting a paper into one of four
 * classes. The paper tests build a description in memory. Its groups and families, together with
 * two option words and the model id, decide the class, and 4 is the result when nothing matches.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "config/qmd/qmd_description.h"
#include "config/options/devmode_property.h"
#include "config/options/paper_class.h"
#include "config/options/private_block_layout.h"
#include "support/options/fake_host.h"

namespace {

TEST(SetSingleBit, SetsOneBitOfTheHundred) {
  BYTE set[16];
  // Starting from all ones shows that the call clears the 16 bytes before setting its bit. Bit 99
  // is bit 3 of byte 12, since 99 = 12 * 8 + 3, hence 0x08.
  std::memset(set, 0xFF, sizeof set);
  ASSERT_TRUE(MDL_SetSingleBit(set, 99));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(set[i], i == 12 ? 0x08 : 0) << i;
  ASSERT_TRUE(MDL_SetSingleBit(set, 1));
  EXPECT_EQ(set[0], 0x02);
  EXPECT_EQ(set[12], 0);
}

TEST(SetSingleBit, RefusesBitNumbersFromHundredWithoutTruncating) {
  BYTE set[16] = {0x11};
  // Cut to one byte, 256 would become 0 and 257 would become 1, both valid bits. They must be
  // refused at full width, with the set left untouched.
  for (DWORD bit : {100u, 255u, 256u, 257u, 356u, 0x10001u}) {
    EXPECT_FALSE(MDL_SetSingleBit(set, bit)) << bit;
    EXPECT_EQ(set[0], 0x11) << bit;
  }
  EXPECT_FALSE(MDL_SetSingleBit(nullptr, 3));
}

TEST(SourceIdToBit, MapsListedSourcesAndDefaultsToBitOne) {
  EXPECT_EQ(MDL_SourceIdToBit(-2), 0u);
  EXPECT_EQ(MDL_SourceIdToBit(1), 0x1u);
  // The mapping is not a plain shift: 21 gives bit 20, but 22 gives bit 22 and 33 takes bit 21.
  EXPECT_EQ(MDL_SourceIdToBit(21), 0x100000u);
  EXPECT_EQ(MDL_SourceIdToBit(22), 0x400000u);
  EXPECT_EQ(MDL_SourceIdToBit(33), 0x200000u);
  EXPECT_EQ(MDL_SourceIdToBit(56), 0x80000000u);
  for (SHORT other : {0, 2, 24, -1, 500}) EXPECT_EQ(MDL_SourceIdToBit(other), 0x2u) << other;
}

TEST(DevProp, ReadsIntoThePointerOrAWordAndWritesByPointerOrValue) {
  options_test::FakeHost fake;
  ASSERT_TRUE(MDL_SetDevProp(fake.host(), nullptr, DM_Id(DevmodeItem::PageOptionFlags), 0x1234, nullptr, 4));
  DWORD word = 0;
  // With a buffer the return value is the buffer's address, not the item. With a null pointer, as
  // below, the item's value itself is returned, so a stored zero looks the same as a missing item.
  EXPECT_EQ(MDL_GetDevProp(fake.host(), nullptr, DM_Id(DevmodeItem::PageOptionFlags), &word, 4), reinterpret_cast<DWORD_PTR>(&word));
  EXPECT_EQ(word, 0x1234u);
  EXPECT_EQ(MDL_GetDevProp(fake.host(), nullptr, DM_Id(DevmodeItem::PageOptionFlags), nullptr, 4), 0x1234u);
  EXPECT_EQ(MDL_GetDevProp(fake.host(), nullptr, 0x12345, nullptr, 4), 0u);  // no such item
}

}  // namespace

namespace {

// A description's paper groups and families, held by the test; the description points at them.
class PaperClassTest : public ::testing::Test {
 protected:
  struct Group {
    WORD kind;
    std::vector<WORD> papers;
  };
  // Replaces the description's own groups, while Family adds one more family at each call.
  void Groups(std::vector<Group> groups) { Fill(groups, groupStore_, paperStore_, d_.device.module.paperGroups); }
  void Family(std::vector<Group> groups) {
    familyGroups_.emplace_back();
    familyPapers_.emplace_back();
    QmdList<PaperGroupEntry> list{};
    Fill(groups, familyGroups_.back(), familyPapers_.back(), list);
    families_.push_back(PaperFamilyEntry{list});
    // The pointer is set again at each call because families_ is a vector and may move its
    // elements when it grows.
    d_.device.module.paperFamilies = {0, static_cast<WORD>(families_.size()), families_.data()};
  }
  DWORD Class(WORD paper) { return MDL_PaperClassOf(block_.data(), &d_, paper); }
  void Options(DWORD a, DWORD b) {
    SetPrivateField(block_.data(), private_field::OptionWordA, a);
    SetPrivateField(block_.data(), private_field::OptionWordB, b);
  }

  PrinterDescription d_{};
  std::vector<BYTE> block_ = std::vector<BYTE>(kPrivateBlockSize, 0);

 private:
  static void Fill(const std::vector<Group>& groups, std::vector<PaperGroupEntry>& entries,
                   std::list<std::vector<WORD>>& papers, QmdList<PaperGroupEntry>& list) {
    entries.clear();
    for (const Group& g : groups) {
      papers.push_back(g.papers);
      // The entry must point at the stored copy, as the caller's groups are temporary. A std::list
      // does not move its elements when more are added, so earlier pointers stay valid.
      entries.push_back(PaperGroupEntry{g.kind, {0, static_cast<WORD>(papers.back().size()), papers.back().data()}});
    }
    // Set after the loop, because entries may move while it is still growing.
    list = {0, static_cast<WORD>(entries.size()), entries.data()};
  }
  std::vector<PaperGroupEntry> groupStore_;
  std::list<std::vector<WORD>> paperStore_;
  std::list<std::vector<PaperGroupEntry>> familyGroups_;
  std::list<std::list<std::vector<WORD>>> familyPapers_;
  std::vector<PaperFamilyEntry> families_;
};

}  // namespace

TEST_F(PaperClassTest, TheFirstGroupOfEachKindDecidesInOrder) {
  // Paper 9 is in the first kind-1 group and in a kind-2 group: class 1 wins. Paper 70 is only
  // in the second kind-1 group, which does not count.
  Groups({{1, {9, 1}}, {2, {9, 8}}, {1, {70}}, {3, {20, 8}}});
  // Papers 66 and 11 are in no group of the description itself. The family's kind-2 group gives 66
  // class 2, but kind 5 does not count while the options are zero.
  Family({{2, {66}}, {5, {11}}});
  const struct {
    WORD paper;
    DWORD wanted;
  } cases[] = {{9, 1}, {1, 1}, {8, 2}, {20, 3}, {70, 4}, {66, 2}, {11, 4}, {5, 4}};
  for (const auto& c : cases) EXPECT_EQ(Class(c.paper), c.wanted) << c.paper;
}

TEST_F(PaperClassTest, TheFamilyLookupReplacesTheFirstGroup) {
  Groups({{1, {9}}, {2, {8}}});
  Family({{5, {11}}});
  Family({{2, {66}}, {5, {12}}});
  // With bit 0x4 in word B, kind-5 groups of both families give class 1, so 11 and 12 match. Paper
  // 9, in the description's own kind-1 group, falls to 4; class 2 is found as before.
  Options(0, 0x4);
  const struct {
    WORD paper;
    DWORD wanted;
  } cases[] = {{11, 1}, {12, 1}, {9, 4}, {8, 2}, {66, 2}};
  for (const auto& c : cases) EXPECT_EQ(Class(c.paper), c.wanted) << c.paper;
}

TEST_F(PaperClassTest, OneModelTakesTwoPapersAsFirstClassWithItsFeeders) {
  d_.general.printerModelId = 2071;
  const struct {
    WORD model;
    DWORD optionWordA;
    WORD paper;
    DWORD wanted;
  } cases[] = {{2071, 0x40, 6, 1},     {2071, 0x200000, 11, 1}, {2071, 0, 6, 4},
               {2071, 0x40, 9, 4},     {2072, 0x40, 6, 4}};
  // No groups are set, so class 1 can come only from the model rule: model 2071 takes paper 6 with
  // bit 0x40 and paper 11 with bit 0x200000.
  for (const auto& c : cases) {
    d_.general.printerModelId = c.model;
    Options(c.optionWordA, 0);
    EXPECT_EQ(Class(c.paper), c.wanted) << c.model << " " << c.optionWordA << " " << c.paper;
  }
  EXPECT_EQ(MDL_PaperClassOf(nullptr, nullptr, 9), 4u);
}

TEST(GetPaperClass, ReadsTheOptionsOfTheGivenRecord) {
  options_test::FakeHost fake;
  fake.description.modelId = 2071;
  // The private block starts 36 bytes into the options record, and the routine is handed the
  // record's start.
  SetPrivateField(fake.options.data() + 36, private_field::OptionWordA, 0x40);
  const PrinterDescription* d = fake.ParsedDescription();
  EXPECT_EQ(MDL_GetPaperClass(fake.host(), fake.options.data(), d, 6), 1u);
  // Clearing the word changes the next answer, so the options are read again at each call.
  SetPrivateField(fake.options.data() + 36, private_field::OptionWordA, 0);
  EXPECT_EQ(MDL_GetPaperClass(fake.host(), fake.options.data(), d, 6), 4u);
}
