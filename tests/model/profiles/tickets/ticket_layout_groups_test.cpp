// The finishing and layout groups: each family's choice of line, and the calling order of the
// families in the group of each class.
#include <gtest/gtest.h>

#include "config/options/block_field_read.h"
#include "contracts/config/devmode_items.h"
#include "model/profiles/class_catalogue.h"
#include "model/profiles/ticket_fields.h"
#include "model/profiles/tickets.h"
#include "tests/model/profiles/tickets/ticket_fixture.h"

namespace tickets_test {
namespace {

using Lines = std::vector<std::string>;

// Keeps the lines that start with the PJL comment prefix plus the key, in their written order. The
// key is a plain prefix: "SORTERMODE=" picks one setting, while "INTERLEAVE" also takes
// INTERLEAVEMEDIA, INTERLEAVEID and INTERLEAVESOURCE. The copies line has another prefix, so it
// never passes.
Lines Keyed(const Lines& lines, const std::string& key) {
  Lines out;
  for (const std::string& l : lines) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // starts-with test that doesn't scan the rest.
    if (l.rfind("@PJL COMMENT KYRPJL SET " + key, 0) == 0) out.push_back(l);
  }
  return out;
}

// Each test gets its own device, but within a test the settings pile up from one RunEntry call to
// the next. Many expectations below rely on values set several steps earlier, so moving a step can
// change what later ones prove.
class Groups : public ::testing::Test {
 protected:
  void SetUp() override { InstallTicketFakes(); }
  void TearDown() override { PRF_FreeModelProfile(dev.pdev()); }
  // Builds the profile of a class, so that the general block and the media-type map are in force.
  void Build(DWORD modelClass, SHORT level = 1) {
    // The first model stands for its class. The lookup result is used unchecked, so the class must
    // be in the catalogue. Model and level are set before the profile is initialised from the
    // device.
    dev.view.modelId = PRF_FindClassDescription(modelClass)->modelIds[0];
    dev.SetDeviceLevel(level);
    // A failed ASSERT leaves this helper but not the test that called it, which is why tests using
    // the profile check it again, as Interleaving does.
    ASSERT_EQ(PRF_InitModelProfile(dev.pdev()), 1u);
  }
  // Switches interleaving on, which takes both the style in the general block and the
  // special-pages value 3. Call Build first: without a general block the check fails and neither
  // value is set.
  void Interleaving() {
    ASSERT_NE(dev.profile.general, nullptr);
    dev.profile.general->interleaveStyle = 1;
    dev.Prop(DMPROP_SpecialPages_319, 3, 1);
  }
  TicketDevice dev;
};

// With nothing requested, class 21 still writes explicit off or automatic lines for punch, slip
// sheet and output bin, while sorting, Z-fold and stapling leave no line at all.
TEST_F(Groups, Class21WithoutFinishingOptions) {
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteFinishingGroup_C21),
            (Lines{"@PJL SET COPIES=1\n", Lf("PUNCH=GENERICOFF"), Lf("SLIPSHEET=GENERICOFF"), Lf("OUTPUTBIN=AUTO")}));
}

// Compares whole line lists instead of using Keyed, so a line that is missing, extra or out of
// order fails. The six groups run on the same device state, and the differences between the lists
// come from the classes alone.
TEST_F(Groups, FinishingGroupsInTheirOrder) {
  dev.copies = 3;
  dev.Prop(DMPROP_FinishingFlags_190, 0x1 | 0x20 | 0x40, 4);  // sort, punch, Z-fold
  dev.Prop(DMPROP_OutputPaperKind_116, 8, 2);                 // A3
  dev.Prop(DMPROP_BindingEdge_301, 2, 1);
  dev.Prop(DMPROP_LayoutFlags_130, 1, 4);
  // This bit is what lets A3 be saddle stitched: SaddleStitchSizeLists shows that class 20 writes
  // no STAPLE line for paper 8 when it is clear.
  dev.Prop(DMPROP_PageOptionFlags_110, 0x8, 4);
  dev.Prop(DMPROP_SourceFlags_200, 1, 4);
  dev.Settings8(settings_field::OutputBin, 2);
  const std::string copies = "@PJL SET COPIES=3\n";
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteFinishingGroup_C20),
            (Lines{copies, Lf("SORTERMODE=GENERICON"), Lf("PUNCH=TOP"), Lf("STAPLE=SADDLESTITCH")}));
  // Class 34 gives the class 20 list with the output bin added at the end.
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteFinishingGroup_C34),
            (Lines{copies, Lf("SORTERMODE=GENERICON"), Lf("PUNCH=TOP"), Lf("STAPLE=SADDLESTITCH"),
                   Lf("OUTPUTBIN=FINISHER2")}));
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteFinishingGroup_C21),
            (Lines{copies, Lf("SORTERMODE=GENERICON"), Lf("PUNCH=TOP"), Lf("ZFOLD=GENERICON"),
                   Lf("SLIPSHEET=GENERICON"), Lf("STAPLE=SADDLESTITCH"), Lf("OUTPUTBIN=FINISHER2")}));
  // Class 26 writes neither copies nor punch in this group, although three copies and the punch
  // bit are set.
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteFinishingGroup_C26),
            (Lines{Lf("SORTERMODE=GENERICON"), Lf("STAPLE=SADDLESTITCH")}));
  // The module's default settings flags have shift output on: sorting with shift.
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteFinishingGroup_C40),
            (Lines{copies, Lf("SORTERMODE=GENERICON"), Lf("PUNCH=TOP"), Lf("ZFOLD=GENERICON"),
                   Lf("SLIPSHEET=GENERICON"), Lf("STAPLE=SADDLESTITCH")}));
  // Class 56 has the Z-fold line but, unlike classes 21 and 40, no slip-sheet line between it and
  // the stapling.
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteFinishingGroup_C56), (Lines{copies, Lf("SORTERMODE=GENERICON"), Lf("PUNCH=TOP"),
                                                                  Lf("ZFOLD=GENERICON"), Lf("STAPLE=SADDLESTITCH")}));
}

// Runs the same flags through classes 20 and 40, which differ in whether the shift setting affects
// the sorter mode.
TEST_F(Groups, SorterModeByFinishingAndSettingsFlags) {
  struct Case {
    DWORD finishing;
    DWORD settings;
    // A null pointer in either column means that the class must write no SORTERMODE line.
    const char* c20;
    const char* c40;
  };
  // Bit 0x80 turns sort (0x1) or group (0x100) into its cross form, so 0x81 gives CROSSSORT, but
  // alone it writes nothing. Without 0x400000 class 40 picks the WOSHIFT names, which class 20
  // never does here. Bit 0x10 sorts without shift in class 40 even when 0x400000 is set, and
  // 0x4000 switches grouping off in both.
  const Case cases[] = {
      {0x81, 0, "SORTERMODE=CROSSSORT", "SORTERMODE=CROSSSORT"},
      {0x1, 0x400000, "SORTERMODE=GENERICON", "SORTERMODE=GENERICON"},
      {0x1, 0, "SORTERMODE=GENERICON", "SORTERMODE=SORTWOSHIFT"},
      {0x180, 0, "SORTERMODE=CROSSGROUP", "SORTERMODE=CROSSGROUP"},
      {0x100, 0x4000, "SORTERMODE=GENERICOFF", "SORTERMODE=GENERICOFF"},
      {0x100, 0x400000, "SORTERMODE=GROUP", "SORTERMODE=GROUP"},
      {0x100, 0, "SORTERMODE=GROUP", "SORTERMODE=GROUPWOSHIFT"},
      {0x10, 0x400000, "SORTERMODE=GENERICON", "SORTERMODE=SORTWOSHIFT"},
      {0x80, 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    dev.Prop(DMPROP_FinishingFlags_190, c.finishing, 4);
    // Written in every round, because the default settings flags have shift output on and would
    // otherwise hide the WOSHIFT rows.
    dev.Settings32(settings_field::SettingsFlags, c.settings);
    const Lines none;
    EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteFinishingGroup_C20), "SORTERMODE="), c.c20 ? Lines{Lf(c.c20)} : none)
        << std::hex << c.finishing;
    EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteFinishingGroup_C40), "SORTERMODE="), c.c40 ? Lines{Lf(c.c40)} : none)
        << std::hex << c.finishing;
  }
}

// Covers punching by binding edge, where class 20 also tests the paper, and then mixed sizes,
// where a separate binding setting decides.
TEST_F(Groups, PunchByEdgePaperAndMixedSizes) {
  dev.Prop(DMPROP_FinishingFlags_190, 0x20, 4);
  struct Case {
    DWORD edge;
    DWORD paper;
    DWORD paper256;
    const char* c20;
    const char* c56;
  };
  // Edges 0 to 3 stand for left, right, top and bottom, and 4 gives GENERICOFF in both classes.
  // Class 20 refuses paper 2 and accepts 256 only while paper256 is 1; class 56 follows the edge
  // in those rows whatever the paper.
  const Case cases[] = {
      {0, 9, 0, "PUNCH=LEFT", "PUNCH=LEFT"},     {1, 2, 0, "PUNCH=GENERICOFF", "PUNCH=RIGHT"},
      {3, 1, 0, "PUNCH=BOTTOM", "PUNCH=BOTTOM"}, {4, 1, 0, "PUNCH=GENERICOFF", "PUNCH=GENERICOFF"},
      {2, 256, 1, "PUNCH=TOP", "PUNCH=TOP"},     {2, 256, 0, "PUNCH=GENERICOFF", "PUNCH=TOP"},
  };
  for (const Case& c : cases) {
    dev.Prop(DMPROP_BindingEdge_301, c.edge, 1);
    dev.Prop(DMPROP_OutputPaperKind_116, c.paper, 2);
    dev.paper256 = c.paper256;
    EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteFinishingGroup_C20), "PUNCH="), Lines{Lf(c.c20)})
        << c.edge << " " << c.paper;
    EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteFinishingGroup_C56), "PUNCH="), Lines{Lf(c.c56)})
        << c.edge << " " << c.paper;
  }
  // The last row left paper 256 with paper256 at 0, which class 20 refused. Edge 0 would mean
  // LEFT, so the TOP expected below can come only from mixed-size binding 1, not from edge or
  // paper.
  dev.Settings16(settings_field::MixedSizeMode, 1);
  dev.Settings32(settings_field::MixedSizeCriterion, 16);
  dev.Settings32(settings_field::MixedSizeBinding, 1);
  dev.Prop(DMPROP_BindingEdge_301, 0, 1);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteFinishingGroup_C20), "PUNCH="), Lines{Lf("PUNCH=TOP")});
  dev.Settings32(settings_field::MixedSizeBinding, 2);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteFinishingGroup_C20), "PUNCH="), Lines{Lf("PUNCH=GENERICOFF")});
}

// Whether saddle stitching is written depends on the paper size, the class and the booklet bits;
// for Legal in class 21 it also depends on a printer capability.
TEST_F(Groups, SaddleStitchSizeLists) {
  dev.Prop(DMPROP_LayoutFlags_130, 1, 4);
  dev.Prop(DMPROP_OutputPaperKind_116, 5, 2);  // Legal
  dev.Prop(DMPROP_PageOptionFlags_110, 0x8, 4);
  // A printer whose capability word lacks Legal saddle stitching, then one that has it.
  const DWORD capability = ReadPrivateValue(dev.privateBlock.data(), kPrivateBlockSize, private_field::CapabilityWord);
  // Changes just bit 0x400 of the word read from the device, so the other default capabilities
  // stay the same in both runs.
  dev.SetPrivate(private_field::CapabilityWord, capability & ~0x400u);
  EXPECT_TRUE(Keyed(RunEntry(dev, PJLEXT_WriteFinishingGroup_C21), "STAPLE=").empty());
  dev.SetPrivate(private_field::CapabilityWord, capability | 0x400u);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteFinishingGroup_C21), "STAPLE="), Lines{Lf("STAPLE=SADDLESTITCH")});
  // The capability bit is still set here, so the missing line shows that class 20 leaves Legal out
  // regardless of it.
  EXPECT_TRUE(Keyed(RunEntry(dev, PJLEXT_WriteFinishingGroup_C20), "STAPLE=").empty());
  // Without the booklet bits the short list applies: 6 is in it, 8 is not.
  dev.Prop(DMPROP_PageOptionFlags_110, 0, 4);
  dev.Prop(DMPROP_OutputPaperKind_116, 6, 2);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteFinishingGroup_C20), "STAPLE="), Lines{Lf("STAPLE=SADDLESTITCH")});
  dev.Prop(DMPROP_OutputPaperKind_116, 8, 2);
  EXPECT_TRUE(Keyed(RunEntry(dev, PJLEXT_WriteFinishingGroup_C20), "STAPLE=").empty());
  // Bit 0x80000 counts as a booklet bit just as 0x8 does: paper 8, refused a moment ago, is
  // accepted again.
  dev.Prop(DMPROP_PageOptionFlags_110, 0x80000, 4);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteFinishingGroup_C20), "STAPLE="), Lines{Lf("STAPLE=SADDLESTITCH")});
}

TEST_F(Groups, FoldingOfClass56) {
  EXPECT_TRUE(Keyed(RunEntry(dev, PJLEXT_WriteFinishingGroup_C56), "CFOLD=").empty());
  dev.Settings32(settings_field::FoldMode, 1);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteFinishingGroup_C56), "CFOLD="), Lines{Lf("CFOLD=GENERICON")});
  // Until this feature bit is set, the fold mode gives the plain GENERICON line; afterwards
  // FoldKind picks the line.
  dev.SetPrivate(private_field::FeatureWord, 0x1000);
  // The kinds are read as bits with the lowest first: 3 holds both 1 and 2 and gives REVERSEOUT,
  // the line for 1.
  const std::pair<DWORD, const char*> kinds[] = {{1, "CFOLD=REVERSEOUT"},
                                                 {2, "CFOLD=REVERSEIN"},
                                                 {4, "CFOLD=OBVERSEIN"},
                                                 {8, "CFOLD=OBVERSEOUT"},
                                                 {3, "CFOLD=REVERSEOUT"}};
  for (const auto& [kind, line] : kinds) {
    dev.Settings32(settings_field::FoldKind, kind);
    EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteFinishingGroup_C56), "CFOLD="), Lines{Lf(line)}) << kind;
  }
  // Z-fold wins and needs no particular paper size here; class 21 tests the size.
  dev.Prop(DMPROP_FinishingFlags_190, 0x40, 4);
  // Paper 9 is A4. FoldMode is still 1 from above, so the missing CFOLD line is due to the Z-fold.
  // Class 21 wrote ZFOLD for A3 in FinishingGroupsInTheirOrder but must not for this size.
  dev.Prop(DMPROP_OutputPaperKind_116, 9, 2);
  const Lines c56 = RunEntry(dev, PJLEXT_WriteFinishingGroup_C56);
  EXPECT_EQ(Keyed(c56, "ZFOLD="), Lines{Lf("ZFOLD=GENERICON")});
  EXPECT_TRUE(Keyed(c56, "CFOLD=").empty());
  EXPECT_TRUE(Keyed(RunEntry(dev, PJLEXT_WriteFinishingGroup_C21), "ZFOLD=").empty());
}

TEST_F(Groups, LineControlRefineAndTonerReduction) {
  // The setting has three states: 0 writes no line, 1 writes on and 2 writes off. Leaving the line
  // out is thus different from switching the feature off.
  for (DWORD lc : {0u, 1u, 2u}) {
    dev.Settings16(settings_field::LineControl, lc);
    const Lines want = lc == 0 ? Lines{} : Lines{Lf(lc == 1 ? "LINECONTROL=GENERICON" : "LINECONTROL=GENERICOFF")};
    EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C21), "LINECONTROL="), want) << lc;
  }
  dev.Settings16(settings_field::Refine, 2);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C26), "REFINE="), Lines{Lf("REFINE=GENERICOFF")});
  // 0xFFFF is neither on nor off, and no REFINE line is written for it.
  dev.Settings16(settings_field::Refine, 0xFFFF);
  EXPECT_TRUE(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C26), "REFINE=").empty());
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C20), "TONERREDUCTION="),
            Lines{Lf("TONERREDUCTION=GENERICOFF")});
  // The toner property has not been set yet. Class 20 writes GENERICOFF in that state, while class
  // 56 stays silent until the property holds a value, even if that value, 1, also means off.
  EXPECT_TRUE(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C56), "TONERREDUCTION=").empty());
  dev.Prop(DMPROP_QualityOption3_325, 1, 1);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C56), "TONERREDUCTION="),
            Lines{Lf("TONERREDUCTION=GENERICOFF")});
  dev.Prop(DMPROP_QualityOption3_325, 2, 1);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C20), "TONERREDUCTION="),
            Lines{Lf("TONERREDUCTION=GENERICON")});
}

TEST_F(Groups, MixedSizeLines) {
  dev.Settings16(settings_field::MixedSizeMode, 1);
  dev.Settings32(settings_field::MixedSizeCriterion, 4);
  dev.Settings32(settings_field::MixedSizeBinding, 2);
  const Lines lines = RunEntry(dev, PJLEXT_WriteLayoutGroup_C21);
  // Stops the test before the two index accesses below if the group wrote too little.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], Lf("CRITERION=JISB4"));
  EXPECT_EQ(lines[1], Lf("MIXBINDING=LEFTTOP"));
  dev.Settings32(settings_field::MixedSizeCriterion, 2);
  dev.Settings32(settings_field::MixedSizeBinding, 3);
  // The criterion and binding lines come first when they are written, so finding IMAGESHIFT at
  // index 0 shows that this pair of values produces neither.
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteLayoutGroup_C21)[0], Lf("IMAGESHIFT=0"));
}

// A single walk through the shift rules: a margin of 5 gives 50, and the edge, orientation and
// N-up layout set its sign. Each step changes the state left by the one before.
TEST_F(Groups, ImageShiftSignsAndGates) {
  dev.Prop(DMPROP_BindingMargin_302, 5, 1);
  dev.Prop(DMPROP_PageOptionFlags_110, 0x1, 4);  // two-sided, left binding, no mixed sizes
  // The margin is already 5, yet the shift stays 0 because page option bit 0x800 is clear. Adding
  // that bit gives 50 in the next step.
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C40), "IMAGESHIFT="), Lines{Lf("IMAGESHIFT=0")});
  dev.Prop(DMPROP_PageOptionFlags_110, 0x801, 4);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C40), "IMAGESHIFT="), Lines{Lf("IMAGESHIFT=50")});
  dev.Prop(DMPROP_BindingEdge_301, 1, 1);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C40), "IMAGESHIFT="), Lines{Lf("IMAGESHIFT=-50")});
  // Top edge in landscape turns negative, and an N-up 2-up layout turns it back.
  dev.Prop(DMPROP_BindingEdge_301, 2, 1);
  dev.orientation = 2;
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C40), "IMAGESHIFT="), Lines{Lf("IMAGESHIFT=-50")});
  dev.page.nupLayout = 3;
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C40), "IMAGESHIFT="), Lines{Lf("IMAGESHIFT=50")});
  // One-sided: class 20 keeps the shift, class 40 drops it without mixed sizes.
  dev.page.nupLayout = 0;
  dev.orientation = 1;
  dev.Prop(DMPROP_BindingEdge_301, 0, 1);
  // Keeps 0x800 but clears 0x1, which makes the job one-sided with the shift still requested.
  dev.Prop(DMPROP_PageOptionFlags_110, 0x800, 4);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C20), "IMAGESHIFT="), Lines{Lf("IMAGESHIFT=50")});
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C40), "IMAGESHIFT="), Lines{Lf("IMAGESHIFT=0")});
  // Mixed sizes: written unsigned of edge, and class 21 needs a device level above 1.
  dev.Settings16(settings_field::MixedSizeMode, 1);
  // Edge 1 gave -50 above. With mixed sizes the same edge must give plain 50, and class 40 writes
  // it although the job is one-sided.
  dev.Prop(DMPROP_BindingEdge_301, 1, 1);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C40), "IMAGESHIFT="), Lines{Lf("IMAGESHIFT=50")});
  dev.SetDeviceLevel(1);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C21), "IMAGESHIFT="), Lines{Lf("IMAGESHIFT=0")});
  dev.SetDeviceLevel(2);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C21), "IMAGESHIFT="), Lines{Lf("IMAGESHIFT=50")});
  // Tab-stock insertion forces 0 in classes 21 and 40, not in class 20.
  dev.Prop(DMPROP_SpecialPages_319, 5, 1);
  dev.Settings16(settings_field::InsertFlags, 0x10);
  // The device level is still 2, where class 21 has just given 50, so the 0 comes from the
  // tab-stock insertion.
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C21), "IMAGESHIFT="), Lines{Lf("IMAGESHIFT=0")});
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C20), "IMAGESHIFT="), Lines{Lf("IMAGESHIFT=50")});
}

// TABSHIFT is written only when a tab medium is selected, and the special-pages value decides
// which media setting is examined.
TEST_F(Groups, TabShiftByMediaSelection) {
  dev.Settings32(settings_field::MediaFlags, 0x2);
  dev.Settings8(settings_field::TabShift, 7);
  EXPECT_TRUE(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C21), "TABSHIFT=").empty());
  dev.page.mediaId = 0x16;
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C21), "TABSHIFT="), Lines{Lf("TABSHIFT=7")});
  dev.Prop(DMPROP_SpecialPages_319, 1, 1);  // the sheet no longer counts; media type 2 is not looked at
  dev.Settings16(settings_field::MediaType2, 0x16);
  EXPECT_TRUE(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C21), "TABSHIFT=").empty());
  // With special-pages value 2, media type 2 is consulted. It has held 0x16 since the previous
  // step, so the line returns.
  dev.Prop(DMPROP_SpecialPages_319, 2, 1);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C21), "TABSHIFT="), Lines{Lf("TABSHIFT=7")});
  // Class 63 asks the brand-media store, and writes the tab medium lines when the printer takes them.
  dev.Settings16(settings_field::MediaType2, 2);
  dev.Settings16(settings_field::MediaType3, 27);
  dev.Settings16(settings_field::MediaBrand3, 0x41);
  EXPECT_TRUE(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C63), "TABSHIFT=").empty());
  ModelGeneralBlock general{};
  general.flags = kGeneralFlagMediumIdentifiers;  // the model keeps brand media
  dev.profile.general = &general;
  dev.StoreBrandMedium(0x41, 27, 2);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C63), "TABSHIFT="), Lines{Lf("TABSHIFT=7")});
  dev.SetPrivate(private_field::FeatureWord, 0x400);
  dev.orientation = 2;
  Lines lines = RunEntry(dev, PJLEXT_WriteLayoutGroup_C63);
  // Sizes are in tenths of a millimetre. Letter is 2159 by 2794; landscape swaps the sides and the
  // short one grows by 127 to 2286. With the medium described this way TABSHIFT becomes 0 instead
  // of 7.
  const Lines medium = {CrLf("TABMEDIUMSIZE=LETTER"), CrLf("TABCUSTOMWIDTH=2794"), CrLf("TABCUSTOMHEIGHT=2286"),
                        Lf("TABSHIFT=0")};
  auto at = std::find(lines.begin(), lines.end(), medium[0]);
  ASSERT_NE(at, lines.end());
  // Comparing four neighbouring entries checks the order of the lines and that nothing stands
  // between them.
  EXPECT_EQ(Lines(at, at + 4), medium);
  // Paper 9 is A4, 2100 by 2970. In portrait the extra 130 goes to the width, giving 2230, and the
  // height stays 2970.
  dev.Settings16(settings_field::TabMediumPaper, 9);
  dev.orientation = 1;
  lines = RunEntry(dev, PJLEXT_WriteLayoutGroup_C73);
  at = std::find(lines.begin(), lines.end(), CrLf("TABMEDIUMSIZE=A4"));
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(Lines(at, at + 4), (Lines{CrLf("TABMEDIUMSIZE=A4"), CrLf("TABCUSTOMWIDTH=2230"),
                                      CrLf("TABCUSTOMHEIGHT=2970"), Lf("TABSHIFT=0")}));
  // Adds 0x200 to the earlier 0x2. The short key "TAB" matches the medium lines too, so this shows
  // that they are gone and the shift of 7 is back.
  dev.Settings32(settings_field::MediaFlags, 0x202);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C73), "TAB"), Lines{Lf("TABSHIFT=7")});
}

TEST_F(Groups, InterleaveSourcesAndMedia) {
  Build(27);
  dev.profile.general->interleaveStyle = 1;
  // The style alone is not enough: without special-pages value 3 the line is written as off, with
  // no source line after it.
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C27), "INTERLEAVE"), Lines{Lf("INTERLEAVE=GENERICOFF")});
  Interleaving();
  dev.Prop(DMPROP_InterleaveSourceId_205, 266, 2);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C27), "INTERLEAVE"),
            (Lines{Lf("INTERLEAVE=BLANK"), Lf("INTERLEAVESOURCE=TRAY6")}));
  // The group of another class runs on the class 27 profile. Source 266 is TRAY6 for class 27 but
  // unknown to class 20, which falls back to AUTO.
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C20), "INTERLEAVE"),
            (Lines{Lf("INTERLEAVE=BLANK"), Lf("INTERLEAVESOURCE=AUTO")}));
  dev.Prop(DMPROP_InterleaveSourceId_205, 4, 2);
  // Source flag 0x2 changes the interleaved sheet from BLANK to PRINT. Source 4 is TRAY1 for class
  // 20 and AUTO for class 26.
  dev.Prop(DMPROP_SourceFlags_200, 0x2, 4);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C26), "INTERLEAVE"),
            (Lines{Lf("INTERLEAVE=PRINT"), Lf("INTERLEAVESOURCE=AUTO")}));
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C20), "INTERLEAVE"),
            (Lines{Lf("INTERLEAVE=PRINT"), Lf("INTERLEAVESOURCE=TRAY1")}));
  dev.Settings32(settings_field::MediaFlags, 0x2);
  // With media selection on, a media line goes between the interleave and source lines. Type 10 is
  // LETTERHEAD in class 27 and LETTERHEAD1 in class 64.
  dev.Settings16(settings_field::InterleaveMediaType, 10);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C27), "INTERLEAVE"),
            (Lines{Lf("INTERLEAVE=PRINT"), Lf("INTERLEAVEMEDIA=LETTERHEAD"), Lf("INTERLEAVESOURCE=AUTO")}));
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C64), "INTERLEAVE"),
            (Lines{Lf("INTERLEAVE=PRINT"), Lf("INTERLEAVEMEDIA=LETTERHEAD1"), Lf("INTERLEAVESOURCE=AUTO")}));
  // An unknown media type still gets a line, with PAPER as the fallback.
  dev.Settings16(settings_field::InterleaveMediaType, 99);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C27), "INTERLEAVEMEDIA="), Lines{Lf("INTERLEAVEMEDIA=PAPER")});
}

// Class 63 names the interleaved medium by an eight-digit hexadecimal identifier instead of a
// media name, and ends that line with CR LF.
TEST_F(Groups, InterleaveIdentifierOfClass63) {
  Build(63, 7);
  Interleaving();
  dev.Settings32(settings_field::MediaFlags, 0x2);
  dev.Settings16(settings_field::InterleaveMediaType, 0x7777);  // no entry in the media-type map
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C63), "INTERLEAVE"),
            (Lines{Lf("INTERLEAVE=BLANK"), CrLf("INTERLEAVEID=000000FE"), Lf("INTERLEAVESOURCE=AUTO")}));
  // With a brand set, the identifier holds the brand in its upper four digits and the type in the
  // lower four: 0x12 and 0xAB give 001200AB.
  dev.Settings16(settings_field::InterleaveMediaBrand, 0x12);
  dev.Settings16(settings_field::InterleaveMediaType, 0xAB);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C63), "INTERLEAVEID="), Lines{CrLf("INTERLEAVEID=001200AB")});
  ASSERT_GT(dev.profile.mediaTypeMapSize, 0u);
  // Takes a real entry from the built map, so the expected code follows the table instead of being
  // fixed here. The brand is cleared next, because a brand would put the raw type in the
  // identifier.
  const MediaTypeEntry mapped = dev.profile.mediaTypeMap[0];
  dev.Settings16(settings_field::InterleaveMediaBrand, 0);
  dev.Settings16(settings_field::InterleaveMediaType, mapped.MediaTypeId);
  char want[32];
  std::snprintf(want, sizeof(want), "INTERLEAVEID=0000%04X", mapped.MediumCode);
  EXPECT_EQ(Keyed(RunEntry(dev, PJLEXT_WriteLayoutGroup_C63), "INTERLEAVEID="), Lines{CrLf(want)});
}

TEST_F(Groups, OutputBinTables) {
  struct Case {
    DWORD bin;
    const char* c40;
    const char* c64;
    const char* c56;
  };
  // Bin numbers mean different things by class: 4 is FINISHER1 for classes 64 and 56 but AUTO for
  // class 40, and 9 is FINISHER2 in class 56 alone. A number that a class does not know gives
  // AUTO, never a missing line.
  const Case cases[] = {
      {0, "AUTO", "AUTO", "AUTO"},           {1, "FINISHER1", "AUTO", "AUTO"},   {2, "FINISHER2", "AUTO", "AUTO"},
      {4, "AUTO", "FINISHER1", "FINISHER1"}, {7, "AUTO", "AUTO", "SAMPLETRAY1"}, {9, "AUTO", "AUTO", "FINISHER2"},
      {10, "AUTO", "FINISHER2", "AUTO"},     {11, "AUTO", "FINISHER3", "AUTO"},  {13, "AUTO", "AUTO", "FINISHER3"},
      {16, "AUTO", "AUTO", "FINISHER1"},     {17, "AUTO", "AUTO", "FINISHER2"},  {18, "AUTO", "AUTO", "SAMPLETRAY1"},
      {19, "AUTO", "AUTO", "STACKERTRAY1"},
  };
  const auto bin = [this](void (*group)(PDEV*)) { return Keyed(RunEntry(dev, group), "OUTPUTBIN="); };
  for (const Case& c : cases) {
    dev.Settings8(settings_field::OutputBin, c.bin);
    // The std::string is needed because two C strings cannot be joined with a plus sign.
    EXPECT_EQ(bin(PJLEXT_WriteLayoutGroup_C40), Lines{Lf(std::string("OUTPUTBIN=") + c.c40)}) << c.bin;
    EXPECT_EQ(bin(PJLEXT_WriteLayoutGroup_C64), Lines{Lf(std::string("OUTPUTBIN=") + c.c64)}) << c.bin;
    EXPECT_EQ(bin(PJLEXT_WriteLayoutGroup_C56), Lines{Lf(std::string("OUTPUTBIN=") + c.c56)}) << c.bin;
    EXPECT_EQ(bin(PJLEXT_WriteLayoutGroup_C46), Lines{Lf("OUTPUTBIN=AUTO")}) << c.bin;  // device kind 0
  }
  // With this finisher code class 46 stops answering AUTO, and bin 11 gives FINISHER3 as in the
  // class 64 column.
  dev.SetPrivate(private_field::FinisherCode, 0x13);
  dev.Settings8(settings_field::OutputBin, 11);
  EXPECT_EQ(bin(PJLEXT_WriteLayoutGroup_C46), Lines{Lf("OUTPUTBIN=FINISHER3")});
  dev.Settings8(settings_field::OutputBin, 4);
  // Bin 4 is FINISHER1 for class 56 in the table; this accessory bit redirects it to the sample
  // tray.
  dev.SetPrivate(private_field::AccessoryFlags, 0x80);
  EXPECT_EQ(bin(PJLEXT_WriteLayoutGroup_C56), Lines{Lf("OUTPUTBIN=SAMPLETRAY1")});
  // A tab-stock job with punching on the finisher variant 5 goes to the finisher.
  dev.Settings8(settings_field::OutputBin, 1);
  dev.SetPrivate(private_field::DeviceVariant, 5);
  dev.Settings16(settings_field::InsertFlags, 0x10);
  dev.Prop(DMPROP_FinishingFlags_190, 0x20, 4);
  EXPECT_EQ(bin(PJLEXT_WriteLayoutGroup_C56), Lines{Lf("OUTPUTBIN=FINISHER1")});
}

}  // namespace
}  // namespace tickets_test
