// Tab-stock insertion lines: mode, source, type or INSERTIONID, positions, the tab medium size
// lines and TABSHIFT; the user's tab shift in the settings stays as chosen.
#include <gtest/gtest.h>

#include "contracts/config/devmode_items.h"
#include "model/profiles/ticket_fields.h"
#include "model/profiles/tickets.h"
#include "tests/model/profiles/tickets/ticket_fixture.h"
#include "support/profiles/bound_variants.h"

namespace tickets_test {
namespace {

// The three classes share one function and differ in the sources they know, in how positions are
// split, and in the identifier and size lines.
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteTabInsertion, PJLEXT_WriteTabInsertion_C21)
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteTabInsertion, PJLEXT_WriteTabInsertion_C56)
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteTabInsertion, PJLEXT_WriteTabInsertion_C73)

using Lines = std::vector<std::string>;

// SetUp fulfils the conditions for tab insertion, namely special pages 5 and insert flag 0x10, and
// picks source 264. A test then starts from a device that writes lines and changes what it wants
// to examine.
class Tabs : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallTicketFakes();
    dev.Prop(DMPROP_SpecialPages_319, 5, 1);
    dev.Settings16(settings_field::InsertFlags, 0x10);
    dev.Settings16(settings_field::TabSource, 264);
  }
  TicketDevice dev;
};

TEST_F(Tabs, NothingWithoutTabInsertion) {
  // The conditions are broken one at a time and put back before the next, so each empty result has
  // a single cause: the insert flag, the special pages value, then the special job.
  dev.Settings16(settings_field::InsertFlags, 0x4);
  EXPECT_TRUE(RunEntry(dev, PJLEXT_WriteTabInsertion_C21).empty());
  dev.Settings16(settings_field::InsertFlags, 0x10);
  dev.Prop(DMPROP_SpecialPages_319, 3, 1);
  EXPECT_TRUE(RunEntry(dev, PJLEXT_WriteTabInsertion_C56).empty());
  dev.Prop(DMPROP_SpecialPages_319, 5, 1);
  dev.specialJob = 1;
  EXPECT_TRUE(RunEntry(dev, PJLEXT_WriteTabInsertion_C73).empty());
}

TEST_F(Tabs, ModeSourceAndTypeWithoutPages) {
  // Type 1 gives PRINTFRONT and is the one that brings the TABSHIFT line. Types 2 and 0 below
  // write none.
  dev.Settings8(settings_field::TabType, 1);
  dev.Settings8(settings_field::TabInsertShift, 9);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteTabInsertion_C21),
            (Lines{Lf("INSERTIONMODE=PRINTFRONT"), Lf("INSERTIONSOURCE=TRAY5"), Lf("INSERTIONTYPE=TABSTOCK"),
                   CrLf("TABSHIFT=9")}));
  dev.Settings8(settings_field::TabType, 2);
  // Class 21 writes no source line for 402, while class 56 knows it as INSERTER1. Type 2 also
  // drops the mode line.
  dev.Settings16(settings_field::TabSource, 402);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteTabInsertion_C21), Lines{Lf("INSERTIONTYPE=TABSTOCK")});
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteTabInsertion_C56), (Lines{Lf("INSERTIONSOURCE=INSERTER1"), Lf("INSERTIONTYPE=TABSTOCK")}));
  dev.Settings8(settings_field::TabType, 0);
  dev.Settings16(settings_field::TabSource, 2);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteTabInsertion_C56),
            (Lines{Lf("INSERTIONMODE=BLANK"), Lf("INSERTIONSOURCE=TRAY4"), Lf("INSERTIONTYPE=TABSTOCK")}));
}

TEST_F(Tabs, Class73SizeLinesUseALocalShift) {
  dev.Settings8(settings_field::TabType, 1);
  dev.Settings8(settings_field::TabInsertShift, 12);
  dev.Settings16(settings_field::TabPaperSize, 9);
  // Brand and media kind form the INSERTIONID as four hexadecimal digits each: 0x33 and 0x16 give
  // 00330016. It stands where the other classes write INSERTIONTYPE.
  dev.Settings16(settings_field::TabBrandId, 0x33);
  dev.Settings16(settings_field::TabMediaKind, 0x16);
  dev.SetPrivate(private_field::FeatureWord, 0x400);
  dev.orientation = 2;
  dev.Settings8(settings_field::TabCount, 3);
  for (int i = 0; i < 3; ++i) dev.InsertPage(i, 2 + i, 500, 600);
  // Sizes are in tenths of a millimetre. A4 in orientation 2 is 2970 wide, and its short side of
  // 2100 is written as 2230 to take in the tab. TABSHIFT is 0 although 12 is set, because the size
  // lines already account for it.
  const Lines want = {Lf("INSERTIONMODE=PRINTFRONT"), Lf("INSERTIONSOURCE=TRAY5"), CrLf("INSERTIONID=00330016"),
                      CrLf("INSERTIONPOSITIONS=2,3,4"), CrLf("TABMEDIUMSIZE=A4"), CrLf("TABCUSTOMWIDTH=2970"),
                      CrLf("TABCUSTOMHEIGHT=2230"), CrLf("DOCUMENTMEDIUMTYPE=DEFAULT"), CrLf("TABSHIFT=0")};
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteTabInsertion_C73), want);
  // The setting itself is untouched, so the next job (and the tab items) still see 12.
  EXPECT_EQ(dev.settings[settings_field::TabInsertShift.offset], 12);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteTabInsertion_C73), want);
  // Letter in portrait.
  dev.Settings16(settings_field::TabPaperSize, 1);
  dev.orientation = 1;
  const Lines letter = RunEntry(dev, PJLEXT_WriteTabInsertion_C73);
  // Guards the range taken below, which would run past the end of a shorter list. In portrait the
  // extra width falls on the other measure: letter is 2159 wide and written as 2286, and its
  // height of 2794 is unchanged.
  ASSERT_EQ(letter.size(), 9u);
  EXPECT_EQ(Lines(letter.begin() + 4, letter.begin() + 7),
            (Lines{CrLf("TABMEDIUMSIZE=LETTER"), CrLf("TABCUSTOMWIDTH=2286"), CrLf("TABCUSTOMHEIGHT=2794")}));
  // The printer that takes no size lines gets the shift as set.
  dev.Settings32(settings_field::MediaFlags, 0x100);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteTabInsertion_C73).back(), CrLf("TABSHIFT=12"));
  // Without tab pages there are no size lines either.
  dev.Settings32(settings_field::MediaFlags, 0);
  dev.Settings8(settings_field::TabCount, 0);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteTabInsertion_C73),
            (Lines{Lf("INSERTIONMODE=PRINTFRONT"), Lf("INSERTIONSOURCE=TRAY5"), CrLf("INSERTIONID=00330016"),
                   CrLf("TABSHIFT=12")}));
}

TEST_F(Tabs, PositionsOfTheTwoForms) {
  dev.Settings8(settings_field::TabType, 3);
  dev.Settings8(settings_field::TabCount, 200);  // beyond the array: 100 entries
  for (int i = 0; i < 100; ++i) dev.InsertPage(i, i + 1, 0, 0);
  // Class 56 splits the 100 entries into five lines of 20. They start at index 2, behind the two
  // lines that come first, so index 5 begins at page 61 and index 6 at page 81.
  const Lines blocks = RunEntry(dev, PJLEXT_WriteTabInsertion_C56);
  ASSERT_EQ(blocks.size(), 7u);
  const auto run = [](int first) {
    std::string s;
    for (int p = first; p < first + 20; ++p) s += (p > first ? "," : "") + std::to_string(p);
    return s;
  };
  EXPECT_EQ(blocks[2], CrLf("INSERTIONPOSITIONS=" + run(1)));
  EXPECT_EQ(blocks[5], CrLf("INSERTIONPOSITIONS3=" + run(61)));
  EXPECT_EQ(blocks[6], CrLf("INSERTIONPOSITIONS4=" + run(81)));
  // Class 21 has a single positions line and stops after 20 entries, leaving the other 80 out.
  const Lines oneLine = RunEntry(dev, PJLEXT_WriteTabInsertion_C21);
  ASSERT_EQ(oneLine.size(), 3u);
  EXPECT_EQ(oneLine[2], CrLf("INSERTIONPOSITIONS=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20"));
}

}  // namespace
}  // namespace tickets_test
