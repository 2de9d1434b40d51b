// Page set-up entries: the page origin and its binding-margin shift, the mixed-size binding edge,
// the orientation value and the page queries, one table of cases per rule family.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "model/profiles/model_profile.h"
#include "model/profiles/page_setup_entries.h"
#include "support/profiles/bound_variants.h"
#include "support/profiles/fake_profile_device.h"
#include "tools/xldump/xl_decoder.h"

namespace {

// Runs page set-up variants on fake devices and checks what they write or return. Origin tests set
// the binding edge, margin and page state, call a variant, and decode the XL bytes with
// DecodeOrigin; they also check the origin stored in the page, which can differ from the written
// one. The other tests call queries directly and compare return values. The macros make each bound
// variant callable by its own name, with the return type given first.
XL_BOUND_VARIANT(void, MOPE_MOP_XLPageOrigin, MOP_XLPageOrigin_C07)
XL_BOUND_VARIANT(void, MOPE_MOP_XLPageOrigin, MOP_XLPageOrigin_C09)
XL_BOUND_VARIANT(void, MOPE_MOP_XLPageOrigin, MOP_XLPageOrigin_C18)
XL_BOUND_VARIANT(void, MOPE_MOP_XLPageOrigin, MOP_XLPageOrigin_C30)
XL_BOUND_VARIANT(DWORD, MOPE_MOP_IsFormMatchSource, MOP_IsFormMatchSource_C10)
XL_BOUND_VARIANT(DWORD, MOPE_MOP_IsFormMatchSource, MOP_IsFormMatchSource_C16)
XL_BOUND_VARIANT(DWORD, MOPE_MOP_IsFormMatchSource, MOP_IsFormMatchSource_C26)
XL_BOUND_VARIANT(DWORD, MOPE_MOP_IsFormMatchSource, MOP_IsFormMatchSource_C38)
XL_BOUND_VARIANT(DWORD, MOPE_MOP_IsFormMatchSource, MOP_IsFormMatchSource_C45)
XL_BOUND_VARIANT(DWORD, MOPE_MOP_IsFormMatchSource, MOP_IsFormMatchSource_C55)

using profiles_test::FakeDevice;

// The page origin as the stream decoder reads it: one SetPageOrigin with an sint16 PageOrigin pair.
struct Origin {
  int x, y;
};
// Expects exactly one operator in the bytes, so output of an earlier call has to be cleared first.
// On a decoding failure it returns 0x7FFF for both coordinates, which no case expects, so the
// caller's comparisons fail too. The checks are non-fatal because fatal ones are not allowed in a
// function that returns a value.
Origin DecodeOrigin(const std::string& bytes) {
  const xldump::Decoding d = xldump::DecodeFragment({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  EXPECT_TRUE(d.ok());
  EXPECT_EQ(d.operators.size(), 1u);
  if (d.operators.size() != 1) return {0x7FFF, 0x7FFF};
  const xldump::Operator& op = d.operators[0];
  EXPECT_EQ(op.code, 0x75);                       // SetPageOrigin
  const xldump::Attribute* origin = op.find(42);  // PageOrigin
  EXPECT_NE(origin, nullptr);
  if (!origin) return {0x7FFF, 0x7FFF};
  EXPECT_EQ(origin->value.type, xldump::DataType::SInt16);
  EXPECT_EQ(origin->value.shape, xldump::DataShape::XY);
  return {static_cast<int>(origin->value.intAt(0)), static_cast<int>(origin->value.intAt(1))};
}

class PageSetup : public ::testing::Test {
 protected:
  // The two coordinates differ, so a shift on the wrong axis or a swapped pair is noticed.
  void SetUp() override {
    dev.page.originLeft = 100;
    dev.page.originTop = 200;
    dev.SetDeviceResolution(600);
    dev.SetProperty(DMPROP_NupSelector_305, 1, 1);  // 4-up selector: no edge folding unless a case asks
  }
  FakeDevice dev;
};

struct OriginCase {
  const char* name;
  SHORT orientation;
  BYTE edge;
  BYTE marginMm;
  DWORD layoutFlags;
  DWORD pageNumber;
  BYTE selector;
  DWORD nupLayout;
  bool rotate180;
  int x, y;
};

// Binding-edge rules of the class-7 page origin, 600 dpi: 5 mm is 118 dots.
const OriginCase kBindingEdgeCases[] = {
    {"no margin", 1, 0, 0, 0, 0, 1, 0, false, 100, 200},
    {"left, one-sided", 1, 0, 5, 0, 0, 1, 0, false, 218, 200},
    {"left, two-sided, odd page", 1, 0, 5, 1, 1, 1, 0, false, -18, 200},
    {"left, two-sided, even page", 1, 0, 5, 1, 2, 1, 0, false, 218, 200},
    {"right, two-sided, odd page", 1, 1, 5, 1, 3, 1, 0, false, 218, 200},
    {"right, two-sided, even page", 1, 1, 5, 1, 4, 1, 0, false, -18, 200},
    {"left, rotated 180", 1, 0, 5, 0, 0, 1, 0, true, -18, 200},
    {"landscape, left", 2, 0, 5, 0, 0, 1, 0, false, 100, 318},
    {"portrait, top", 1, 2, 5, 0, 0, 1, 0, false, 100, 318},
    {"portrait, bottom", 1, 3, 5, 0, 0, 1, 0, false, 100, 82},
    {"portrait, bottom, 2-up selector folds to top", 1, 3, 5, 0, 0, 0, 0, false, 100, 318},
    {"landscape, top becomes bottom", 2, 2, 5, 0, 0, 1, 0, false, 218, 200},
    {"4-up two-sided, page 5 is the back of sheet 1", 1, 0, 5, 1, 5, 1, 3, false, -18, 200},
    {"4-up two-sided, page 4 also lies on sheet 1", 1, 0, 5, 1, 4, 1, 3, false, -18, 200},
    {"4-up two-sided, page 8 is the front of sheet 2", 1, 0, 5, 1, 8, 1, 3, false, 218, 200},
    {"2-up writes the pair turned", 1, 0, 5, 0, 0, 0, 1, false, 200, 218},
    {"top, two-sided back page of a fresh job turns the shift back", 1, 2, 5, 1, 1, 1, 0, false, 100, 318},
    {"10 mm at 600 dpi is 236 dots", 1, 0, 10, 0, 0, 1, 0, false, 336, 200},
};

TEST_F(PageSetup, BindingEdgeRulesOfTheFullVariant) {
  for (const OriginCase& c : kBindingEdgeCases) {
    SCOPED_TRACE(c.name);
    FakeDevice d;
    // Takes just the page state from the fixture; properties and settings start afresh for each
    // row.
    d.page = dev.page;
    d.SetDeviceResolution(600);
    d.orientation = c.orientation;
    d.SetProperty(DMPROP_BindingEdge_301, c.edge, 1);
    d.SetProperty(DMPROP_BindingMargin_302, c.marginMm, 1);
    d.SetProperty(DMPROP_PageOptionFlags_110, c.layoutFlags, 4);
    d.SetProperty(DMPROP_NupSelector_305, c.selector, 1);
    // Odd numbers are back pages and turn the shift round: 100 - 118 = -18 on page 1 against 218
    // on page 2. With the 4-up layout, the number divided by four decides: pages 4 and 5 give 1, a
    // back side, and page 8 gives 2, a front side.
    d.page.pageNumber = c.pageNumber;
    d.page.nupLayout = c.nupLayout;
    d.SetSettings(settings_field::Rotate180, c.rotate180 ? 1 : 0);
    MOP_XLPageOrigin_C07(d.pdev());
    const Origin o = DecodeOrigin(d.xl);
    EXPECT_EQ(o.x, c.x);
    EXPECT_EQ(o.y, c.y);
    // The cell offsets must stay zero in the n-up rows as well.
    EXPECT_EQ(d.page.nupCellOffsetX, 0);
    EXPECT_EQ(d.page.nupCellOffsetY, 0);
  }
}

// Pairs with the "fresh job" row above, where no front page was recorded and a top shift on the
// back page stays at 318. Here the front page runs first with the same orientation, so the back
// page subtracts: 200 - 118 = 82.
TEST_F(PageSetup, BackPageKeepsTheShiftWhenTheFrontHadTheSameOrientation) {
  dev.SetProperty(DMPROP_BindingEdge_301, 2, 1);
  dev.SetProperty(DMPROP_BindingMargin_302, 5, 1);
  dev.SetProperty(DMPROP_PageOptionFlags_110, 1, 4);
  dev.page.pageNumber = 0;
  MOP_XLPageOrigin_C07(dev.pdev());  // front: records the orientation
  EXPECT_EQ(dev.page.lastFrontOrientation, 1);
  // DecodeOrigin accepts a single operator, so the front page's output must go.
  dev.xl.clear();
  dev.page.pageNumber = 1;
  MOP_XLPageOrigin_C07(dev.pdev());
  const Origin o = DecodeOrigin(dev.xl);
  EXPECT_EQ(o.y, 82);
  // Without trim or cell placement the stored origin equals the written pair.
  EXPECT_EQ(dev.page.pageOriginY, 82);
  EXPECT_EQ(dev.page.pageOriginX, 100);
}

struct GateCase {
  const char* name;
  DWORD layoutFlags;
  BYTE pageLayout;
  BYTE special;
  DWORD mediaFlags;
  WORD insertFlags;
  USHORT mediaId;
  WORD mixedSizeMode;
  // 218 means the 118-dot shift was applied, 100 that it was suppressed.
  int x;
};

TEST_F(PageSetup, ShiftGatesAndSuppression) {
  const GateCase cases[] = {
      {"plain", 0, 0, 0, 0, 0, 0, 0, 218},
      {"tab stock chosen by media type", 0, 0, 0, 0x2, 0, 0x16, 0, 100},
      {"tab stock, other special pages", 0, 0, 3, 0x2, 0, 0x16, 0, 218},
      {"sheet insertion with tab stock", 0, 0, 5, 0, 0x10, 0, 0, 100},
      {"layout flag 8", 0x8, 0, 0, 0, 0, 0, 0, 100},
      {"layout flag 0x40 without mixed sizes", 0x40, 0, 0, 0, 0, 0, 0, 100},
      {"layout flag 0x40 with mixed sizes", 0x40, 0, 0, 0, 0, 0, 1, 218},
      {"booklet", 0, 2, 0, 0, 0, 0, 0, 100},
  };
  // The pairs of rows show what lifts a gate. Media 0x16 with media flag 2 suppresses the shift,
  // but not when the special pages value is 3. Layout flag 0x40 suppresses it, but not when
  // mixed-size mode is on.
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice d;
    d.page = dev.page;
    d.SetProperty(DMPROP_NupSelector_305, 1, 1);
    d.SetProperty(DMPROP_BindingEdge_301, 0, 1);
    d.SetProperty(DMPROP_BindingMargin_302, 5, 1);
    d.SetProperty(DMPROP_PageOptionFlags_110, c.layoutFlags, 4);
    d.SetProperty(DMPROP_PageArrangement_304, c.pageLayout, 1);
    d.SetProperty(DMPROP_SpecialPages_319, c.special, 1);
    d.SetSettings(settings_field::MediaFlags, c.mediaFlags);
    d.SetSettings(settings_field::InsertFlags, c.insertFlags);
    d.SetSettings(settings_field::MixedSizeMode, c.mixedSizeMode);
    d.page.mediaId = c.mediaId;
    MOP_XLPageOrigin_C07(d.pdev());
    EXPECT_EQ(DecodeOrigin(d.xl).x, c.x);
  }
}

TEST_F(PageSetup, Entry85OfTheClassSkipsTheShift) {
  // The model id must be set before the profile is initialised, since the class and its operations
  // table follow from it.
  dev.view.modelId = 1026;  // class 34: entry 85 is MOP_SkipsBindingShift_C34
  ASSERT_EQ(PRF_InitModelProfile(dev.pdev()), 1u);
  dev.SetProperty(DMPROP_BindingEdge_301, 0, 1);
  dev.SetProperty(DMPROP_BindingMargin_302, 5, 1);
  dev.SetProperty(DMPROP_PageOptionFlags_110, 0, 4);
  MOP_XLPageOrigin_C07(dev.pdev());
  EXPECT_EQ(DecodeOrigin(dev.xl).x, 218);
  dev.xl.clear();
  dev.SetProperty(DMPROP_PageOptionFlags_110, 1, 4);  // two-sided: the printer handles the binding side
  // On an even page a left margin would normally add 118, so the 100 expected below proves that
  // the shift was skipped and not turned round.
  dev.page.pageNumber = 2;
  MOP_XLPageOrigin_C07(dev.pdev());
  EXPECT_EQ(DecodeOrigin(dev.xl).x, 100);
  PRF_FreeModelProfile(dev.pdev());
}

TEST_F(PageSetup, OtherVariants) {
  struct Case {
    const char* name;
    void (*variant)(PDEV*);
    SHORT orientation;
    DWORD layoutFlags;
    bool rotate;
    DWORD trim;
    int x, y;
    // The origin kept in the page is shifted but not trimmed. For class 18 the written x is 100 +
    // 118 - 47 = 171, while 218 is stored.
    LONG storedX;
  };
  // In landscape the left margin acts on y, and so does the trim: 200 + 118 - 47 = 271. Rotation
  // does not turn the shift round for class 30, which stays at 218 where the class-7 variant gives
  // -18.
  const Case cases[] = {
      {"class 9: never shifted", MOP_XLPageOrigin_C09, 1, 0, false, 0, 100, 200, 100},
      {"class 30: shifted", MOP_XLPageOrigin_C30, 1, 0, false, 0, 218, 200, 218},
      {"class 30: mask 0x48 suppresses", MOP_XLPageOrigin_C30, 1, 0x40, false, 0, 100, 200, 100},
      {"class 30: never subtracts", MOP_XLPageOrigin_C30, 1, 0, true, 0, 218, 200, 218},
      {"class 18: trim lowers the shifted coordinate", MOP_XLPageOrigin_C18, 1, 0, false, 8, 171, 200, 218},
      {"class 18: trim in landscape", MOP_XLPageOrigin_C18, 2, 0, false, 8, 100, 271, 100},
      {"class 30: no trim rule", MOP_XLPageOrigin_C30, 1, 0, false, 8, 218, 200, 218},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDevice d;
    d.page = dev.page;
    d.orientation = c.orientation;
    d.SetProperty(DMPROP_NupSelector_305, 1, 1);
    d.SetProperty(DMPROP_BindingEdge_301, 0, 1);
    d.SetProperty(DMPROP_BindingMargin_302, 5, 1);
    d.SetProperty(DMPROP_PageOptionFlags_110, c.layoutFlags, 4);
    d.SetSettings(settings_field::Rotate180, c.rotate ? 1 : 0);
    d.page.shiftTrimFlag = c.trim;
    c.variant(d.pdev());
    const Origin o = DecodeOrigin(d.xl);
    EXPECT_EQ(o.x, c.x);
    EXPECT_EQ(o.y, c.y);
    EXPECT_EQ(d.page.pageOriginX, c.storedX);
  }
}

// The placement offset is added to the written pair only: 100 + 1000 and 200 + 2000. The stored
// origin must stay free of it.
TEST_F(PageSetup, NupPlacementMovesTheWrittenPair) {
  dev.page.placementOffsetX = 1000;
  dev.page.placementOffsetY = 2000;
  MOP_XLPageOrigin_C09(dev.pdev());
  const Origin o = DecodeOrigin(dev.xl);
  EXPECT_EQ(o.x, 1100);
  EXPECT_EQ(o.y, 2200);
  EXPECT_EQ(dev.page.pageOriginX, 100) << "the stored origin is before the cell placement";
}

TEST_F(PageSetup, MixedSizeBindingEdge) {
  struct Case {
    SHORT paper;
    DWORD binding, criterion;
    USHORT orientation;
    BYTE edge;
  };
  // Binding 1 and 2 choose opposite edges on the same axis, and orientation chooses the axis:
  // paper 8 with criterion 1 gives edge 2 for orientation 1 and edge 3 for orientation 2, and
  // binding 2 turns the first into 0. Paper 1 looks at criterion values 8 and 16, paper 9 at 1 and
  // 2. Rows with no match, such as paper 20 or binding 3, keep edge 1.
  const Case cases[] = {
      {8, 1, 1, 1, 2}, {8, 1, 1, 2, 3},  {8, 2, 1, 1, 0}, {17, 1, 0, 1, 2}, {11, 1, 0, 1, 0}, {13, 2, 0, 2, 3},
      {1, 1, 8, 1, 0}, {1, 1, 16, 1, 2}, {1, 1, 1, 1, 1}, {1, 2, 8, 1, 2},  {1, 2, 16, 2, 0}, {9, 1, 1, 1, 0},
      {9, 1, 2, 2, 3}, {9, 2, 1, 1, 2},  {9, 2, 2, 1, 0}, {9, 1, 4, 1, 1},  {20, 1, 1, 1, 1}, {8, 3, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "paper " << c.paper << " binding " << c.binding << " criterion " << c.criterion);
    FakeDevice d;
    d.SetProperty(DMPROP_BindingEdge_301, 1, 1);  // "keep" leaves the read edge, 1
    d.SetSettings(settings_field::MixedSizeMode, 1);
    d.SetSettings(settings_field::MixedSizeBinding, c.binding);
    d.SetSettings(settings_field::MixedSizeCriterion, c.criterion);
    d.page.paperSizeId = c.paper;
    // Starts at a value that is no edge, so the rows that keep the edge also prove that it is
    // written.
    BYTE edge = 0xFF;
    MOP_MixedBindingEdge(d.pdev(), c.orientation, &edge);
    EXPECT_EQ(edge, c.edge);
  }
  FakeDevice plain;
  plain.SetProperty(DMPROP_BindingEdge_301, 3, 1);
  // Binding and paper are set as in a matching row, so mixed-size mode being off is what leaves
  // the edge at 3.
  plain.SetSettings(settings_field::MixedSizeBinding, 1);
  plain.page.paperSizeId = 8;
  BYTE edge = 0;
  MOP_MixedBindingEdge(plain.pdev(), 1, &edge);
  EXPECT_EQ(edge, 3) << "without mixed sizes the edge is property 301";
}

TEST_F(PageSetup, OrientationValues) {
  struct Case {
    USHORT (*variant)(PDEV*, USHORT);
    bool rotate;
    SHORT paper;
    USHORT in, out;
  };
  // The C10 variant turns 1 and 2 into 0 and 1, adds 2 when rotated, and passes an unknown value
  // such as 7 through. The C15 variant depends on the paper instead: orientation 2 gives 3 on
  // papers 5, 8 and 12 but 1 on paper 9, and the rotated row on paper 1 still gives 1.
  const Case cases[] = {
      {MOP_XLOrientation_C10, false, 9, 1, 0},  {MOP_XLOrientation_C10, false, 9, 2, 1},
      {MOP_XLOrientation_C10, true, 9, 1, 2},   {MOP_XLOrientation_C10, true, 9, 2, 3},
      {MOP_XLOrientation_C10, true, 9, 7, 7},   {MOP_XLOrientation_C15, false, 8, 2, 3},
      {MOP_XLOrientation_C15, false, 9, 2, 1},  {MOP_XLOrientation_C15, false, 8, 1, 0},
      {MOP_XLOrientation_C15, false, 17, 5, 3}, {MOP_XLOrientation_C15, false, 12, 2, 3},
      {MOP_XLOrientation_C15, false, 5, 2, 3},  {MOP_XLOrientation_C15, true, 1, 2, 1},
  };
  for (const Case& c : cases) {
    FakeDevice d;
    d.SetSettings(settings_field::Rotate180, c.rotate ? 1 : 0);
    d.page.paperSizeId = c.paper;
    EXPECT_EQ(c.variant(d.pdev(), c.in), c.out) << "paper " << c.paper << " in " << c.in;
  }
}

TEST_F(PageSetup, BindingSkipAndDeviceOptionQueries) {
  // The calls below share this device and its settings add up, so their order matters.
  FakeDevice d;
  EXPECT_EQ(MOP_SkipsBindingShift_C34(d.pdev(), 1), 0u);
  d.SetSettings(settings_field::MixedSizeMode, 1);
  // Mixed-size mode makes the result follow the second argument: 1 skips the shift and 0 does not.
  EXPECT_EQ(MOP_SkipsBindingShift_C34(d.pdev(), 1), 1u);
  EXPECT_EQ(MOP_SkipsBindingShift_C34(d.pdev(), 0), 0u);
  d.SetProperty(DMPROP_PageOptionFlags_110, 1, 4);
  // The two-sided flag is enough by itself to skip, even with a second argument of 0.
  EXPECT_EQ(MOP_SkipsBindingShift_C34(d.pdev(), 0), 1u);
  for (SHORT level : {SHORT(0), SHORT(1)}) {
    d.SetDeviceLevel(level);
    EXPECT_EQ(MOP_SkipsBindingShift_C20(d.pdev(), 0), 0u) << level;
  }
  d.SetDeviceLevel(2);
  EXPECT_EQ(MOP_SkipsBindingShift_C20(d.pdev(), 0), 1u);

  struct OptionCase {
    DWORD (*variant)(PDEV*);
    BYTE optionFlags;
    DWORD option519, memory, finishing;
    DWORD result;
  };
  // C15 looks at bit 0x8 of the option flags, so 0x7 fails despite finishing 0x100. For C18 with
  // option 519 at 0, memory decides, and 0xFA0000 is the lowest value that counts: 0xF9FFFF fails.
  // With option 519 at 1, memory no longer helps and finishing 0x100 is needed. C30 follows the
  // same split but asks for no memory.
  const OptionCase options[] = {
      {MOP_HasDeviceOption_C15, 0x8, 1, 0, 0, 1},      {MOP_HasDeviceOption_C15, 0x7, 0, 0, 0x100, 0},
      {MOP_HasDeviceOption_C18, 0, 0, 0xFA0000, 0, 1}, {MOP_HasDeviceOption_C18, 0, 0, 0xF9FFFF, 0, 0},
      {MOP_HasDeviceOption_C18, 0, 1, 0xFA0000, 0, 0}, {MOP_HasDeviceOption_C18, 0, 1, 0, 0x100, 1},
      {MOP_HasDeviceOption_C30, 0, 0, 0, 0, 1},        {MOP_HasDeviceOption_C30, 0, 1, 0, 0, 0},
      {MOP_HasDeviceOption_C30, 0, 1, 0, 0x100, 1},
  };
  for (const OptionCase& c : options) {
    FakeDevice o;
    o.SetPrivate(private_field::OptionFlags, c.optionFlags);
    o.SetPrivate(private_field::MemorySize, c.memory);
    o.SetPrivateProperty(519, c.option519);
    o.SetProperty(DMPROP_FinishingFlags_190, c.finishing, 4);
    EXPECT_EQ(c.variant(o.pdev()), c.result);
  }
}

TEST_F(PageSetup, FormMatchSources) {
  struct Variant {
    DWORD (*fn)(PDEV*);
    std::vector<int> accepted;
  };
  const Variant variants[] = {
      {MOP_IsFormMatchSource_C16, {1, 2, 3, 7, 264, 500}},   {MOP_IsFormMatchSource_C10, {2, 7, 264, 266, 500}},
      {MOP_IsFormMatchSource_C55, {2, 4, 7, 264, 266, 500}}, {MOP_IsFormMatchSource_C26, {1, 2, 3, 7, 264, 265, 266}},
      {MOP_IsFormMatchSource_C45, {2, 4, 7, 264, 500}},      {MOP_IsFormMatchSource_C38, {1, 2, 3, 4, 7, 264, 500}},
  };
  // Holds the accepted ids together with their neighbours, such as 263 and 267 around 264 to 266,
  // and 499 and 501 around 500. A range test in place of single ids would therefore fail.
  const int sources[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 263, 264, 265, 266, 267, 270, 499, 500, 501, -3};
  for (const Variant& v : variants) {
    for (int s : sources) {
      FakeDevice d;
      // The id is a signed 16-bit field, so -3 checks that a negative source is refused.
      d.page.paperSourceId = static_cast<SHORT>(s);
      const bool want = std::find(v.accepted.begin(), v.accepted.end(), s) != v.accepted.end();
      EXPECT_EQ(v.fn(d.pdev()), want ? 1u : 0u) << "source " << s;
    }
  }
}

TEST_F(PageSetup, SpineImageAndAlwaysTrue) {
  struct Case {
    DWORD feature2;
    WORD perfect, spine;
    DWORD result;
  };
  // The first case meets all three conditions; each of the others breaks exactly one, so none of
  // them can be dropped from the query.
  for (const Case& c : {Case{0x200, 1, 2, 1}, Case{0x000, 1, 2, 0}, Case{0x200, 0, 2, 0}, Case{0x200, 1, 1, 0}}) {
    FakeDevice d;
    d.SetPrivate(private_field::FeatureWord, c.feature2);
    d.SetSettings(settings_field::PerfectBinding, c.perfect);
    d.SetSettings(settings_field::CoverSpine, c.spine);
    EXPECT_EQ(MOP_HasSpineImage_C55(d.pdev()), c.result);
  }
  // The fixture device has no option or media source set for these two, which answer 1 regardless.
  EXPECT_EQ(MOP_True(dev.pdev()), 1u);
  EXPECT_EQ(MOP_SendsMediaSource_C18(dev.pdev()), 1u);
}

}  // namespace
