// Plain "@PJL SET" lines of classes 8, 11 and 15: words by paper, orientation, finisher kind and
// bin; every line ends in a single LF.
#include <gtest/gtest.h>

#include "contracts/config/devmode_items.h"
#include "model/profiles/ticket_fields.h"
#include "model/profiles/tickets.h"
#include "tests/model/profiles/tickets/ticket_fixture.h"
#include "support/profiles/bound_variants.h"

namespace tickets_test {
namespace {

// Both names run the same function for a different class, which is why one medium can give two
// different words in the test below.
XL_BOUND_VARIANT(void, MOPE_PJL_WriteMediaType, PJL_WriteMediaType_C8)
XL_BOUND_VARIANT(void, MOPE_PJL_WriteMediaType, PJL_WriteMediaType_C15)

using Lines = std::vector<std::string>;

// The device starts with finisher code 8, and tests change it to 9 or 0 where the output depends
// on it. Settings made in one step remain for the next, so the order of the steps is part of what
// is expected.
class PlainPjl : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallTicketFakes();
    dev.SetPrivate(private_field::FinisherCode, 8);
  }
  TicketDevice dev;
};

TEST_F(PlainPjl, StapleWordByPaperOrientationAndPosition) {
  dev.Prop(DMPROP_FinishingFlags_190, 0x10, 4);
  struct Case {
    SHORT paper;
    SHORT orientation;
    DWORD layout;    // the page's N-up layout: 2 turns the orientation
    DWORD position;
    const char* word;
  };
  // Paper, orientation and position must fit together. Position 16 gives TWO in orientation 2 but
  // NONE in orientation 1, and papers 5 and 13 give NONE at positions that work for paper 9. In
  // the row with layout 2, orientation 2 is turned, so position 9 gives ONEPORT just as it does in
  // orientation 1.
  const Case cases[] = {
      {9, 1, 0, 10, "TWO"},     {5, 1, 0, 10, "NONE"},   {9, 1, 0, 9, "ONEPORT"}, {9, 2, 0, 15, "ONELAND"},
      {9, 2, 0, 16, "TWO"},     {9, 1, 0, 16, "NONE"},   {9, 2, 2, 9, "ONEPORT"}, {13, 1, 0, 9, "NONE"},
      {17, 1, 0, 12, "TWO"},
  };
  for (const Case& c : cases) {
    dev.page.paperSizeId = c.paper;
    dev.orientation = c.orientation;
    dev.page.nupLayout = c.layout;
    dev.Prop(DMPROP_StaplePosition_315, c.position, 1);
    EXPECT_EQ(RunEntry(dev, PJL_WriteStaple_C15), Lines{std::string("@PJL SET STAPLE=") + c.word + "\n"})
        << c.paper << " " << c.orientation << " " << c.position;
  }
  // The last row would give TWO. Another finisher suppresses the line altogether and does not
  // write NONE.
  dev.SetPrivate(private_field::FinisherCode, 9);
  EXPECT_TRUE(RunEntry(dev, PJL_WriteStaple_C15).empty());
}

TEST_F(PlainPjl, QuantityOnlyForTwoCopiesOrMoreWithSortingOrStapling) {
  // Bit 0x1 is set but the device is still at its initial copy count, so no line is due.
  dev.Prop(DMPROP_FinishingFlags_190, 0x1, 4);
  EXPECT_TRUE(RunEntry(dev, PJL_WriteQty_C15).empty());
  dev.copies = 2;
  dev.Prop(DMPROP_FinishingFlags_190, 0x10, 4);
  EXPECT_EQ(RunEntry(dev, PJL_WriteQty_C15), Lines{"@PJL SET QTY=2\n"});
  // Two copies remain set. With neither finishing bit the count is not written.
  dev.Prop(DMPROP_FinishingFlags_190, 0, 4);
  EXPECT_TRUE(RunEntry(dev, PJL_WriteQty_C15).empty());
  // Bit 0x1 is set again so that the copy count alone can suppress the line.
  dev.Prop(DMPROP_FinishingFlags_190, 0x1, 4);
  dev.copies = 0x10001;  // taken as a 16-bit count: 1
  EXPECT_TRUE(RunEntry(dev, PJL_WriteQty_C15).empty());
}

TEST_F(PlainPjl, MediaTypeWordsByClass) {
  struct Case {
    USHORT media;
    const char* c8;
    const char* c15;
  };
  // Class 8 has three words and writes PAPER for anything it does not single out, while class 15
  // names more media and falls back to PLAIN. Media 27 and 32 are the ends of the CUSTOM1 to
  // CUSTOM6 range, 33 is special to class 8 alone, and 99 is unknown to both.
  const Case cases[] = {{2, "PAPER", "PLAIN"},       {4, "TRANSPARENCY", "TRANSPARENCY"}, {9, "PAPER", "RECYCLED"},
                        {11, "PAPER", "ROUGH"},      {18, "PAPER", "BOND"},               {27, "PAPER", "CUSTOM1"},
                        {32, "PAPER", "CUSTOM6"},    {33, "SPECIAL", "PLAIN"},            {99, "PAPER", "PLAIN"}};
  for (const Case& c : cases) {
    dev.page.mediaId = c.media;
    EXPECT_EQ(RunEntry(dev, PJL_WriteMediaType_C8), Lines{std::string("@PJL SET MEDIATYPE=") + c.c8 + "\n"}) << c.media;
    EXPECT_EQ(RunEntry(dev, PJL_WriteMediaType_C15), Lines{std::string("@PJL SET MEDIATYPE=") + c.c15 + "\n"})
        << c.media;
  }
  // Special pages value 3 removes the line for both classes, including the fallback word.
  dev.Prop(DMPROP_SpecialPages_319, 3, 1);
  EXPECT_TRUE(RunEntry(dev, PJL_WriteMediaType_C8).empty());
  EXPECT_TRUE(RunEntry(dev, PJL_WriteMediaType_C15).empty());
}

TEST_F(PlainPjl, OutputBinByFinisherKind) {
  dev.Settings8(settings_field::OutputBin, 8);
  EXPECT_EQ(RunEntry(dev, PJL_WriteOutBin_C15), Lines{"@PJL SET OUTBIN=OPTIONALOUTPUTBIN2\n"});
  // The bin setting is still 8. Finishing flag 0x4 moves the result from optional bin 2 to
  // optional bin 5.
  dev.Prop(DMPROP_FinishingFlags_190, 0x4, 4);
  EXPECT_EQ(RunEntry(dev, PJL_WriteOutBin_C15), Lines{"@PJL SET OUTBIN=OPTIONALOUTPUTBIN5\n"});
  // For finisher 9 the same bin and flag lead to SORTER.
  dev.SetPrivate(private_field::FinisherCode, 9);
  EXPECT_EQ(RunEntry(dev, PJL_WriteOutBin_C15), Lines{"@PJL SET OUTBIN=SORTER\n"});
  // These bits add a SEVENBIN line, which has to come before the OUTBIN line.
  dev.Settings32(settings_field::SettingsFlags, 0x20000 | 0x40000);
  EXPECT_EQ(RunEntry(dev, PJL_WriteOutBin_C15), (Lines{"@PJL SET SEVENBIN=STACKING\n", "@PJL SET OUTBIN=SORTER\n"}));
  // Replaces the two earlier bits. In mailbox mode bin 8 is written as MAILBOX2, while bin 3 below
  // keeps its plain word UPPER.
  dev.Settings32(settings_field::SettingsFlags, 0x8000);
  EXPECT_EQ(RunEntry(dev, PJL_WriteOutBin_C15), (Lines{"@PJL SET SEVENBIN=MAILBOX\n", "@PJL SET OUTBIN=MAILBOX2\n"}));
  dev.Settings8(settings_field::OutputBin, 3);
  EXPECT_EQ(RunEntry(dev, PJL_WriteOutBin_C15), (Lines{"@PJL SET SEVENBIN=MAILBOX\n", "@PJL SET OUTBIN=UPPER\n"}));
  // The mailbox bit is still set, but with finisher code 0 no SEVENBIN line is written.
  dev.SetPrivate(private_field::FinisherCode, 0);
  dev.Settings8(settings_field::OutputBin, 2);
  EXPECT_EQ(RunEntry(dev, PJL_WriteOutBin_C15), Lines{"@PJL SET OUTBIN=LOWER\n"});
}

TEST_F(PlainPjl, JobOffset) {
  dev.page.paperSizeId = 9;
  dev.Settings8(settings_field::OutputBin, 16);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteLayoutGroup_C15), Lines{"@PJL SET JOBOFFSET=ON\n"});
  // Bin 16 would still allow the offset, so flag 0x10 is what turns it off.
  dev.Prop(DMPROP_FinishingFlags_190, 0x10, 4);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteLayoutGroup_C15), Lines{"@PJL SET JOBOFFSET=OFF\n"});
  // Cleared so that bin 1 is the one reason left for OFF.
  dev.Prop(DMPROP_FinishingFlags_190, 0, 4);
  dev.Settings8(settings_field::OutputBin, 1);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteLayoutGroup_C15), Lines{"@PJL SET JOBOFFSET=OFF\n"});
  // Written as one raw string, so the line keeps its single LF.
  EXPECT_GT(dev.writeStringCalls, 0);
}

}  // namespace
}  // namespace tickets_test
