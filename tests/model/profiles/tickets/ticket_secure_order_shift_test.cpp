// Secure print and the booklet flag, page order, shift number, gutter shift, QUILLPRINT and the
// perfect-binding adjustments, with their exact line ends.
#include <gtest/gtest.h>

#include "contracts/config/devmode_items.h"
#include "model/profiles/ticket_fields.h"
#include "model/profiles/tickets.h"
#include "tests/model/profiles/tickets/ticket_fixture.h"
#include "support/profiles/bound_variants.h"

namespace tickets_test {
namespace {

// One function serves both classes. Class 56 adds the booklet flag line that class 27 leaves out.
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteSecurePrint, PJLEXT_WriteSecurePrint_C27)
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteSecurePrint, PJLEXT_WriteSecurePrint_C56)

using Lines = std::vector<std::string>;

// Line ends belong to the expectation and follow no simple pattern: SECRETTYPE ends in LF,
// SECRETNUMBER in CR LF, and GUTTERSHIFT=DEFAULT in CR LF although it is a fixed word. A new
// expectation needs the end of its own line.
class SecureOrderShift : public ::testing::Test {
 protected:
  void SetUp() override { InstallTicketFakes(); }
  TicketDevice dev;
};

TEST_F(SecureOrderShift, SecurePrint) {
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteSecurePrint_C27), Lines{Lf("SECRETTYPE=NONE")});
  // This bit selects AUTO and brings the number line with it. Without it the number is not written
  // at all.
  dev.Settings32(settings_field::SettingsFlags, 0x2000000);
  dev.Settings16(settings_field::SecureNumber, 42);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteSecurePrint_C27), (Lines{Lf("SECRETTYPE=AUTO"), CrLf("SECRETNUMBER=42")}));
  // Special job 2 leaves secure printing as it is, while 1, set below, forces NONE although the
  // bit and the number are still there.
  dev.specialJob = 2;
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteSecurePrint_C56), (Lines{Lf("SECRETTYPE=AUTO"), CrLf("SECRETNUMBER=42")}));
  dev.specialJob = 1;
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteSecurePrint_C56), Lines{Lf("SECRETTYPE=NONE")});
}

TEST_F(SecureOrderShift, BookletFlagOfClass56) {
  dev.Prop(DMPROP_PageArrangement_304, 2, 1);
  struct Case {
    DWORD mode;
    DWORD layoutFlags;
    const char* line;
  };
  // Size mode 0 gives FALSE even with layout flag 0x8, mode 1 follows that flag, and mode 2 gives
  // TRUE without it.
  const Case cases[] = {{0, 0x8, "BOOKLETFLAG=FALSE"}, {1, 0, "BOOKLETFLAG=FALSE"}, {1, 0x8, "BOOKLETFLAG=TRUE"},
                        {2, 0, "BOOKLETFLAG=TRUE"}};
  for (const Case& c : cases) {
    dev.page.sizeModeFlag = c.mode;
    dev.Prop(DMPROP_PageOptionFlags_110, c.layoutFlags, 4);
    EXPECT_EQ(RunEntry(dev, PJLEXT_WriteSecurePrint_C56), (Lines{Lf("SECRETTYPE=NONE"), Lf(c.line)})) << c.mode;
    EXPECT_EQ(RunEntry(dev, PJLEXT_WriteSecurePrint_C27), Lines{Lf("SECRETTYPE=NONE")});
  }
  // The last row gave TRUE. Outside arrangement 2 the flag line disappears and is not written as
  // FALSE.
  dev.Prop(DMPROP_PageArrangement_304, 3, 1);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteSecurePrint_C56), Lines{Lf("SECRETTYPE=NONE")});
}

TEST_F(SecureOrderShift, PageOrderAndShiftNumber) {
  // Orders 1 and 3 have words of their own, and 0 and 2 are both written as GENERICOFF.
  const std::pair<DWORD, const char*> orders[] = {
      {0, "PAGEORDER=GENERICOFF"}, {1, "PAGEORDER=REVERSE"}, {2, "PAGEORDER=GENERICOFF"}, {3, "PAGEORDER=FORWARD"}};
  for (const auto& [order, line] : orders) {
    dev.Settings16(settings_field::PageOrder, order);
    EXPECT_EQ(RunEntry(dev, PJLEXT_WritePageOrder_C56), Lines{Lf(line)});
  }
  dev.Settings16(settings_field::SetCount, 9999);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteShiftNumber_C56), Lines{CrLf("SHIFTNUMBER=9999")});
}

TEST_F(SecureOrderShift, GutterShift) {
  // Three bits are set at once. When the line appears below it says DEFAULT, so 0x8 wins over
  // 0x20.
  dev.Settings8(settings_field::GutterFlags, 0x4 | 0x8 | 0x20);
  EXPECT_TRUE(RunEntry(dev, PJLEXT_WriteGutterShift_C56).empty());  // neither booklet nor bit 19
  dev.Prop(DMPROP_PageOptionFlags_110, 0x80000, 4);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteGutterShift_C56), Lines{CrLf("GUTTERSHIFT=DEFAULT")});
  // With 0x8 gone, 0x10 next to 0x4 selects PERSHEET.
  dev.Settings8(settings_field::GutterFlags, 0x4 | 0x10);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteGutterShift_C56), Lines{CrLf("GUTTERSHIFT=PERSHEET")});
  // Bit 0x4 is the main switch: without it 0x20 writes nothing, although page option bit 19 is
  // still set.
  dev.Settings8(settings_field::GutterFlags, 0x20);
  EXPECT_TRUE(RunEntry(dev, PJLEXT_WriteGutterShift_C56).empty());
  dev.Settings8(settings_field::GutterFlags, 0x4 | 0x20);
  // The value is rounded up to a multiple of 5 and held to 1000: 1 becomes 5, 995 stays, 996
  // becomes 1000, and 1016 would round to 1020 but is cut to 1000.
  const std::pair<DWORD, const char*> values[] = {{0, "0"}, {1, "5"}, {995, "995"}, {996, "1000"}, {1016, "1000"}};
  for (const auto& [value, written] : values) {
    dev.Settings16(settings_field::GutterValue, value);
    EXPECT_EQ(RunEntry(dev, PJLEXT_WriteGutterShift_C56),
              (Lines{CrLf("GUTTERSHIFT=TOTAL"), CrLf(std::string("GUTTERSHIFTVALUE=") + written)}));
  }
}

TEST_F(SecureOrderShift, QuillPrintNeedsTheCapability) {
  // The setting is on from the start, so the empty results that follow come from the missing
  // capability.
  dev.Settings32(settings_field::SettingsFlags, 0x1000000);
  dev.SetPrivate(private_field::CapabilityWord, 0);
  EXPECT_TRUE(RunEntry(dev, PJLEXT_WriteQuillPrint_C63).empty());
  dev.SetPrivate(private_field::OptionWordC, 0x40000);
  EXPECT_TRUE(RunEntry(dev, PJLEXT_WriteQuillPrint_C63).empty()) << "the bit lives in the capability word";
  dev.SetPrivate(private_field::CapabilityWord, 0x40000);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteQuillPrint_C63), Lines{CrLf("QUILLPRINT=GENERICON")});
  // With the capability present, a cleared setting is written as GENERICOFF and does not drop the
  // line.
  dev.Settings32(settings_field::SettingsFlags, 0);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteQuillPrint_C63), Lines{CrLf("QUILLPRINT=GENERICOFF")});
}

TEST_F(SecureOrderShift, PerfectBindingAdjustmentsClamped) {
  dev.SetPrivate(private_field::FeatureWord, 0x40);
  // Cover adjustments are held to 50 either way and trim angles to 100. The negative values are
  // stored as 16-bit patterns: -51 is 0xFFCD, which read as unsigned would be 65485 and clamp to
  // 50 instead of -50. The values 7, -3 and 50 are in range and must pass unchanged.
  dev.Settings16(settings_field::CoverWidthAdjust, 51);
  dev.Settings16(settings_field::CoverHeightAdjust, static_cast<WORD>(-51));
  dev.Settings16(settings_field::TrimAngleTop, static_cast<WORD>(-102));
  dev.Settings16(settings_field::TrimAngleBottom, 102);
  dev.Settings16(settings_field::TrimAngleSide, 7);
  dev.Settings16(settings_field::PrintPositionAdjust, static_cast<WORD>(-3));
  dev.Settings16(settings_field::TrimPositionAdjust, 50);
  // The feature bit and the adjustments are in place, but perfect binding itself is not chosen
  // yet.
  EXPECT_TRUE(RunEntry(dev, PJLEXT_WritePBAdjust_C63).empty());
  dev.Settings16(settings_field::PerfectBinding, 1);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WritePBAdjust_C63),
            (Lines{CrLf("PBCOVERADJUSTMENTWIDTH=50"), CrLf("PBCOVERADJUSTMENTHEIGHT=-50"),
                   CrLf("PBTRIMANGLEADJUSTMENTTOP=-100"), CrLf("PBTRIMANGLEADJUSTMENTBOTTOM=100"),
                   CrLf("PBTRIMANGLEADJUSTMENTSIDE=7"), CrLf("PBPRINTPOSITIONADJUSTMENT=-3"),
                   CrLf("PBTRIMPOSITIONADJUSTMENT=50")}));
  // Perfect binding is still chosen here, so both conditions are needed for the lines.
  dev.SetPrivate(private_field::FeatureWord, 0);
  EXPECT_TRUE(RunEntry(dev, PJLEXT_WritePBAdjust_C63).empty());
}

}  // namespace
}  // namespace tickets_test
