// Print quality, colour matching and layout after a merge, by printer capabilities.
#include "contracts/config/devmode_items.h"
#include "tests/config/options/settings_merge/merge_fixture.h"

using namespace settings_field;
using namespace private_field;

namespace devmode_io_test {
namespace {


// Checks what a merge does to resolution, TrueType handling, colour matching, zoom, binding edge
// and the bin count. The tests set up printer capabilities and both devmodes, call Merge(), and
// read the result from the destination. Several of these settings are stored twice, in the public
// devmode part and in the driver's own properties or settings block, and the tests check that both
// agree. Start values are mostly chosen to differ from the expected ones, so a field the merge
// fails to write shows up.
class ReconcileQualityTest : public MergeFixture {
 protected:
  SHORT PrintQuality(DEVMODEW* dm) { return DM_LoadI16(DM_Bytes(dm) + dmpub::kPrintQuality); }
  void SetPrintQuality(DEVMODEW* dm, SHORT v) { DM_StoreU16(DM_Bytes(dm) + dmpub::kPrintQuality, static_cast<WORD>(v)); }
  // The property is 16 bytes, four 32-bit values in the order left, top, right, bottom. They are
  // stored one by one at offsets 0, 4, 8 and 12, and a negative extent keeps its bit pattern
  // through the cast.
  void SetRect(DEVMODEW* dm, DWORD id, LONG left, LONG top, LONG right, LONG bottom) {
    BYTE r[16];
    const LONG v[4] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i) DM_StoreU32(r + 4 * i, static_cast<DWORD>(v[i]));
    MDL_SetDevProp(host(), dm, id, 0, r, sizeof r);
  }
};

struct ResolutionCase {
  const char* name;
  // An initializer_list does not own its numbers; they live as long as the table. Loop over the
  // cases by reference, and do not keep a copy of one beyond the test.
  std::initializer_list<WORD> list;
  WORD defaultDpi;
  WORD asked;
  LONG sourceBits;
  SHORT quality;  // dmPrintQuality afterwards
  WORD sent;      // Resolution afterwards
  LONG bits;      // low five resolution bits afterwards
};

// One of five bits ends up set: 0x1 for 1200, 0x8 for 400, 0x10 for 300, and for 600 either 0x4 or
// 0x2, depending on whether the source has 0x4. 2400 is the case where the fields part: the public
// quality stays 2400 while 600 is sent. An unlisted 800 falls back to the default 600 with 0x4,
// even though the source has 0x1.
TEST_F(ReconcileQualityTest, ResolutionBitsFollowTheListedResolution) {
  const ResolutionCase cases[] = {
      {"1200 dpi", {300, 600, 1200, 2400}, 600, 1200, 0x4, 1200, 1200, 0x1},
      {"2400 dpi is sent as 600", {300, 600, 1200, 2400}, 600, 2400, 0x4, 2400, 600, 0x2},
      {"300 dpi", {300, 600, 1200, 2400}, 600, 300, 0, 300, 300, 0x10},
      {"400 dpi", {400, 600}, 600, 400, 0, 400, 400, 0x8},
      {"600 dpi keeps the source's fine bit", {300, 600}, 600, 600, 0x4, 600, 600, 0x4},
      {"600 dpi without it", {300, 600}, 600, 600, 0x1, 600, 600, 0x2},
      {"unlisted: the default", {300, 600, 1200}, 600, 800, 0x1, 600, 600, 0x4},
      {"unlisted: a 400 default", {400, 1200}, 400, 800, 0x1, 400, 400, 0x8},
      {"a single resolution wins", {1200}, 600, 600, 0x1, 1200, 1200, 0x4},
  };
  for (const ResolutionCase& t : cases) {
    SetResolutions(t.list, t.defaultDpi);
    SetProp(destination, DM_Id(DevmodeItem::Resolution), t.asked, 2);
    SetSettingsField(Settings(source), ResolutionMode, t.sourceBits);
    // All five low bits start set, so the merge must clear the wrong ones; 0x100 lies outside them
    // and must survive.
    SetSettingsField(Settings(destination), ResolutionMode, 0x1F | 0x100);
    ASSERT_TRUE(Merge()) << t.name;
    EXPECT_EQ(PrintQuality(destination), t.quality) << t.name;
    EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::Resolution), 2), t.sent) << t.name;
    EXPECT_EQ(GetSettingsField(Settings(destination), ResolutionMode), 0x100 | t.bits) << t.name;
  }
}

// Neither the 800 asked for nor the default 600 is in the list, so there is nothing to fall back
// to. Both stored values stay as they were, but the five resolution bits are still cleared.
TEST_F(ReconcileQualityTest, UnlistedResolutionWithoutListedDefaultLeavesTheQuality) {
  SetResolutions({300, 1200}, 600);
  SetProp(destination, DM_Id(DevmodeItem::Resolution), 800, 2);
  SetPrintQuality(destination, 777);
  SetSettingsField(Settings(destination), ResolutionMode, 0x1F);
  ASSERT_TRUE(Merge());
  EXPECT_EQ(PrintQuality(destination), 777);
  EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::Resolution), 2), 800u);
  EXPECT_EQ(GetSettingsField(Settings(destination), ResolutionMode), 0);
}

// In the public field 2 is download, 3 is substitution and 4 is outline. From 3 the merge goes to
// 4 if flag 0x400 is set and to 2 otherwise.
TEST_F(ReconcileQualityTest, TrueTypeOptionFollowsTheQualityFlags) {
  for (DWORD flags : {0x400u, 0u}) {
    DM_StoreU16(DM_Bytes(destination) + dmpub::kTTOption, 3);  // substitution does not survive
    SetProp(destination, DM_Id(DevmodeItem::RenderingFlags), flags, 4);
    ASSERT_TRUE(Merge());
    EXPECT_EQ(DM_LoadI16(DM_Bytes(destination) + dmpub::kTTOption), flags ? 4 : 2);
    // Of the two masked bits, 0x20000 must be on and 0x2000 off, whichever option was chosen.
    EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::RenderingFlags), 4) & 0x22000, 0x20000u);
  }
  // Download or outline named in the public part stays, and the flag follows it.
  for (SHORT option : {2, 4}) {
    DM_StoreU16(DM_Bytes(destination) + dmpub::kTTOption, static_cast<WORD>(option));
    // The flag starts out contradicting the option, so agreement afterwards shows that the public
    // field wins.
    SetProp(destination, DM_Id(DevmodeItem::RenderingFlags), option == 2 ? 0x400 : 0, 4);
    ASSERT_TRUE(Merge());
    EXPECT_EQ(DM_LoadI16(DM_Bytes(destination) + dmpub::kTTOption), option);
    EXPECT_EQ((Prop(destination, DM_Id(DevmodeItem::RenderingFlags), 4) & 0x400) != 0, option == 4);
  }
}

// The intent bytes of the three object records lie 56 bytes apart, at 37, 93 and 149. The record
// starts out all zero, so the 2 and the 4 are the merge's work, and byte 36 shows that the
// neighbouring byte is not touched.
TEST_F(ReconcileQualityTest, ColourMatchingSelectsTheObjectIntents) {
  description->device.colorState = 1;
  SetSettingsField(Settings(source), ImageFlags, 0x20);
  SetProp(destination, DM_Id(DevmodeItem::RenderingFlags), 0x2, 4);
  BYTE record[180] = {};
  MDL_SetDevProp(host(), destination, DM_Id(DevmodeItem::ColourMatchingSettings), 0, record, sizeof record);
  ASSERT_TRUE(Merge());
  MDL_GetDevProp(host(), destination, DM_Id(DevmodeItem::ColourMatchingSettings), record, sizeof record);
  // Intent byte of the text, graphics and image object records.
  EXPECT_EQ(record[37], 2);
  EXPECT_EQ(record[93], 0);
  EXPECT_EQ(record[149], 4);
  EXPECT_EQ(record[36], 0);
}

// The source carries the 3 in its first object record only. On model 2040 it spreads to all three
// records, on 2048 none gets it, and the public ICM method and intent come over on both.
TEST_F(ReconcileQualityTest, DeviceProfileMatchingSurvivesOnModelsThatKeepIt) {
  description->device.colorState = 1;
  BYTE record[180] = {};
  record[37] = 3;
  MDL_SetDevProp(host(), source, DM_Id(DevmodeItem::ColourMatchingSettings), 0, record, sizeof record);
  DM_StoreU32(DM_Bytes(source) + dmpub::kICMMethod, 4);
  DM_StoreU32(DM_Bytes(source) + dmpub::kICMIntent, 1);
  for (SHORT model : {2040, 2048}) {
    // The destination record is zeroed for each model, or the 3s written for 2040 would still be
    // there when 2048 is checked.
    BYTE clear[180] = {};
    MDL_SetDevProp(host(), destination, DM_Id(DevmodeItem::ColourMatchingSettings), 0, clear, sizeof clear);
    SetModel(destination, model);
    ASSERT_TRUE(Merge());
    MDL_GetDevProp(host(), destination, DM_Id(DevmodeItem::ColourMatchingSettings), clear, sizeof clear);
    const BYTE want = model == 2040 ? 3 : 0;
    EXPECT_EQ(clear[37], want) << model;
    EXPECT_EQ(clear[93], want) << model;
    EXPECT_EQ(clear[149], want) << model;
    EXPECT_EQ(DM_LoadU32(DM_Bytes(destination) + dmpub::kICMMethod), 4u);
    EXPECT_EQ(DM_LoadU32(DM_Bytes(destination) + dmpub::kICMIntent), 1u);
  }
}

struct ZoomCase {
  const char* name;
  LONG docW, docH, outW, outH;
  DWORD docPaper, outPaper;
  DWORD zoom;
};

// Zoom is the smaller of the two side ratios in percent: 1000 by 1000 into 3000 by 2000 gives 300
// and 200, so 200. Results outside 25 to 400 become 100 and are not clamped: 4000 gives 400, but
// 4010 gives 401 and so 100. A zero document side must not be divided by, and it too yields 100.
TEST_F(ReconcileQualityTest, ZoomFitsTheDocumentIntoTheOutputPaper) {
  const ZoomCase cases[] = {
      {"half", 2000, 3000, 1000, 1500, 9, 11, 50},
      {"double", 1000, 1500, 2000, 3000, 11, 9, 200},
      {"smaller side wins", 1000, 1000, 3000, 2000, 11, 9, 200},
      {"below a quarter", 1000, 1000, 200, 200, 9, 11, 100},
      {"above four times", 1000, 1000, 4010, 4010, 9, 11, 100},
      {"exactly 400", 1000, 1000, 4000, 4000, 9, 11, 400},
      {"no document width", 0, 1000, 1000, 1000, 9, 11, 100},
      {"no document height", 1000, 0, 1000, 1000, 9, 11, 100},
      {"same paper", 2000, 3000, 1000, 1500, 9, 9, 100},
      {"ratio beyond 32 bits", 1, 1, 0x7FFFFFF0, 0x7FFFFFF0, 9, 11, 100},
      {"negative extent", 1000, 1000, -2000, -2000, 9, 11, 100},
  };
  for (const ZoomCase& t : cases) {
    SetRect(destination, DM_Id(DevmodeItem::DocumentPrintableArea), 0, 0, t.docW, t.docH);
    SetRect(destination, DM_Id(DevmodeItem::OutputPrintableArea), 0, 0, t.outW, t.outH);
    SetProp(destination, DM_Id(DevmodeItem::DocumentPaperKind), t.docPaper, 2);
    SetProp(destination, DM_Id(DevmodeItem::OutputPaperKind), t.outPaper, 2);
    SetProp(destination, DM_Id(DevmodeItem::PageArrangement), 0, 1);
    // 77 is not an expected result in the table, so a zoom the merge left alone would fail the
    // row.
    SetProp(destination, DM_Id(DevmodeItem::ScalePercent), 77, 2);
    ASSERT_TRUE(Merge()) << t.name;
    EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::ScalePercent), 2), t.zoom) << t.name;
  }
}

// These are the sizes and papers of the table's "half" row, which would give 50; with option 2 the
// zoom is left at 77.
TEST_F(ReconcileQualityTest, ZoomStaysWhenTheOutputPaperOptionIsTwo) {
  SetOutputPaperOption(2);
  SetRect(destination, DM_Id(DevmodeItem::DocumentPrintableArea), 0, 0, 2000, 3000);
  SetRect(destination, DM_Id(DevmodeItem::OutputPrintableArea), 0, 0, 1000, 1500);
  SetProp(destination, DM_Id(DevmodeItem::DocumentPaperKind), 9, 2);
  SetProp(destination, DM_Id(DevmodeItem::OutputPaperKind), 11, 2);
  SetProp(destination, DM_Id(DevmodeItem::ScalePercent), 77, 2);
  ASSERT_TRUE(Merge());
  EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::ScalePercent), 2), 77u);
}

// a is written to BindingEdge and g to StaplePosition; outA and outG are the same two after the
// merge.
struct BindingCase {
  SHORT orientation;
  DWORD a, g;
  DWORD outA, outG;
};

// The edge is turned first and the position is then checked against the new edge. In portrait,
// edge 3 becomes 2, which does not allow 15, so the position becomes 9. Edge 1 keeps 14 but
// replaces 9 with 11.
TEST_F(ReconcileQualityTest, BindingEdgeTurnsWithTheOrientation) {
  SetPrivateField(privateBlock, FinisherCode, 0);
  const BindingCase cases[] = {
      {1, 3, 15, 2, 9},   // portrait: right edge becomes left edge, position checked for it
      {2, 2, 9, 3, 15},   // landscape: the other way round
      {1, 2, 10, 2, 10},  // allowed position stays
      {1, 0, 13, 0, 9},   // top edge allows 9, 12 and 15 only
      {1, 1, 14, 1, 14},
      {1, 1, 9, 1, 11},
  };
  for (const BindingCase& t : cases) {
    DM_StoreU16(DM_Bytes(destination) + dmpub::kOrientation, static_cast<WORD>(t.orientation));
    SetProp(destination, DM_Id(DevmodeItem::PageArrangement), 0, 1);
    SetProp(destination, DM_Id(DevmodeItem::BindingEdge), t.a, 1);
    SetProp(destination, DM_Id(DevmodeItem::StaplePosition), t.g, 1);
    ASSERT_TRUE(Merge());
    EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::BindingEdge), 1), t.outA) << t.orientation << "/" << t.a << "/" << t.g;
    EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::StaplePosition), 1), t.outG) << t.orientation << "/" << t.a << "/" << t.g;
  }
}

// The count depends on the finishing word as well as on the finisher: code 4 gives 20 bins with
// 0x1800 but 1 with 0x400. Code 6 gives 5 with an empty word, while code 9 gets the single bin.
TEST_F(ReconcileQualityTest, OutputBinsCountTheFinishersTrays) {
  struct Case {
    DWORD finisher, word, used, bins;
  } const cases[] = {{4, 0x1800, 1, 20}, {2, 0x1800, 3, 8}, {6, 0, 0, 5}, {4, 0x400, 0, 1}, {9, 0, 0, 1}};
  for (const Case& t : cases) {
    SetPrivateField(privateBlock, FinisherCode, t.finisher);
    SetProp(destination, DM_Id(DevmodeItem::FinishingFlags), t.word, 4);
    SetProp(destination, DM_Id(DevmodeItem::BinsInUse), t.used, 1);
    ASSERT_TRUE(Merge());
    EXPECT_EQ(Prop(destination, DM_Id(DevmodeItem::OutputBins), 1), t.bins) << t.finisher << "/" << t.word;
  }
}

}  // namespace
}  // namespace devmode_io_test
