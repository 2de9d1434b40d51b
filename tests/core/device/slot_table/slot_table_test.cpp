/*
 * Loads a device's slot and primitive tables from fake sources and checks which source ends up
 * owning each entry. The fixture installs a PDL module double, a test may then change its hooks or
 * the two fake tables, and Load runs the real loader over them. Each fake function is identified
 * by its table and listed index, so comparing pointers shows both who won a slot and how the index
 * was mapped. The fake tables and the source log are shared between tests and have to be reset
 * before each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/device/slot_table.h"
#include "support/core/fake_tables.h"
#include "support/core/pdl_module_double.h"
#include "support/core/test_pdev.h"
#include "core/services/service_functions.h"
#include "core/device/slot_loading.h"

namespace {

// Who is expected in a slot: a fake table and the index it listed, or one of the core's defaults.
enum class Owner { Pdl, Raster, Vector, EscapeDefault, BrushDefault, WriteDefault, Empty };
// The index is the one the source listed, which can differ from the slot: slot 62 expects raster
// index 75. It has no meaning for the defaults or an empty slot.
struct Expected {
  Owner owner;
  DWORD index;
};

// The PDL module's drawing-hook table as the system's module lists it: index 6 with no function,
// then 8, 10, 12, 43, 44, 50, 51 and 63.
FakePairTable SystemDrawHooks() {
  FakePairTable hooks = FakePairTable::Of(FakeTable::Pdl, {8, 10, 12, 43, 44, 50, 51, 63});
  // The null pair goes in front, where the loader has to pass over it and still take the entries
  // behind it. Slot 6 therefore stays open for the vector table.
  hooks.pairs.insert(hooks.pairs.begin(), FunctionPair{6, nullptr});
  return hooks;
}

// Every slot after loading the system's tables, worked out by hand from the slot map, the fill
// order and the drawing layer's two tables.
std::vector<Expected> SystemSlotExpectations() {
  // Later assignments overwrite earlier ones, so the order counts: 43, 44, 50 and 51 are first
  // given to the vector table in the range 32 to 54 and then to the PDL module. No slot from 0 to
  // 73 is left empty at the end.
  std::vector<Expected> e(GFX_SLOT_COUNT, {Owner::Empty, 0});
  for (DWORD s : {0u, 2u, 4u, 6u, 14u, 16u, 19u, 21u, 23u, 25u, 27u, 29u, 30u}) e[s] = {Owner::Vector, s};
  for (DWORD s = 32; s <= 54; ++s) e[s] = {Owner::Vector, s};
  for (DWORD s : {1u, 3u, 5u, 7u, 9u, 11u, 13u, 15u, 17u, 20u, 22u, 24u, 26u, 28u}) e[s] = {Owner::Raster, s};
  for (DWORD s : {8u, 10u, 12u, 43u, 44u, 50u, 51u}) e[s] = {Owner::Pdl, s};
  for (DWORD s = 55; s <= 61; ++s) e[s] = {Owner::Raster, s};
  // From here on slot and index part ways. Index 75 takes slot 62, which moves index 62 to slot
  // 63, and slots 64 to 67 come from indexes 76 to 79.
  e[62] = {Owner::Raster, 75};
  e[63] = {Owner::Raster, 62};
  for (DWORD s = 64; s <= 67; ++s) e[s] = {Owner::Raster, s + 12};
  // Indexes 63 and up land five slots higher: 63 in slot 68 for the module, then 64 to 67 in slots
  // 69 to 72 for the vector table.
  e[68] = {Owner::Pdl, 63};
  for (DWORD s = 69; s <= 72; ++s) e[s] = {Owner::Vector, s - 5};
  e[18] = {Owner::EscapeDefault, 0};
  e[31] = {Owner::BrushDefault, 0};
  e[73] = {Owner::WriteDefault, 0};
  return e;
}

// Turns an expectation into the exact pointer the loader should have stored. The fakes are looked
// up by listed index, never by slot.
PFN ExpectedFunction(const Expected& e) {
  switch (e.owner) {
    case Owner::Pdl:
      return FakeFunction(FakeTable::Pdl, e.index);
    case Owner::Raster:
      return FakeFunction(FakeTable::Raster, e.index);
    case Owner::Vector:
      return FakeFunction(FakeTable::Vector, e.index);
    case Owner::EscapeDefault:
      return AsEntry(ESC_DrawEscapeDefault);
    case Owner::BrushDefault:
      return AsEntry(DDI_RealizeBrushDefault);
    case Owner::WriteDefault:
      return AsEntry(OUT_WriteDefault);
    case Owner::Empty:
      return nullptr;
  }
  return nullptr;
}

class SlotTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFakeRenderingTables();
    // One test compares the whole log, so entries left by an earlier test would make it fail.
    FakeSourceLog().clear();
    // These are only the starting hooks. Tests replace them after Install and still see the
    // effect, because they are read when the tables are loaded.
    module_.drawHooks = SystemDrawHooks();
    module_.Install();
  }
  void TearDown() override { ResetFakeRenderingTables(); }

  void Load() { SVC_LoadSlotTablesFrom(pdev_.get(), FakeSlotSources()); }
  PFN Slot(DWORD s) const { return pdev_->slots.apfnSlot[s]; }

  PdlModuleDouble module_;
  TestPdev pdev_;
};

TEST_F(SlotTableTest, IndexMapsToSlotNumbers) {
  struct Case {
    DWORD index;
    DWORD slot;
  };
  // The cases sit at the edges of each range: up to 61 unchanged, 62 to 63, 63 to 68 raised by 5,
  // 75 to 62, 76 to 79 lowered by 12. The gaps between and everything above give GFX_NO_SLOT.
  const Case cases[] = {{0, 0},   {61, 61}, {62, 63}, {63, 68}, {68, 73}, {69, GFX_NO_SLOT}, {70, GFX_NO_SLOT},
                        {74, GFX_NO_SLOT}, {75, 62}, {76, 64}, {79, 67}, {80, GFX_NO_SLOT}, {0xFFFFFFFF, GFX_NO_SLOT}};
  for (const Case& c : cases) EXPECT_EQ(SLOT_SlotOfIndex(c.index), c.slot) << "index " << c.index;

  // Primitive 7 is reserved for index 48, so indexes 7 to 47 move up by one and 49 is the first
  // without a place.
  const Case primitives[] = {{0, 0}, {6, 6}, {7, 8}, {47, 48}, {48, 7}, {49, GFX_NO_SLOT}, {1000, GFX_NO_SLOT}};
  for (const Case& c : primitives) EXPECT_EQ(SLOT_PrimitiveOfIndex(c.index), c.slot) << "index " << c.index;
}

TEST_F(SlotTableTest, SystemTablesFillEverySlotWhereTheyBelong) {
  Load();
  std::vector<Expected> expected = SystemSlotExpectations();
  for (DWORD s = 0; s < GFX_SLOT_COUNT; ++s) {
    EXPECT_EQ(Slot(s), ExpectedFunction(expected[s])) << "slot " << s;
  }
  // The order of the queries matters too: the module is asked first because its hooks take
  // precedence, each table is fetched before it is installed, and the module's second query comes
  // last.
  EXPECT_EQ((std::vector<std::string>{"pdl:1", "raster:get", "raster:install", "vector:get", "vector:install", "pdl:2"}),
            FakeSourceLog());
}

TEST_F(SlotTableTest, EarlierStepsWinOverLaterOnes) {
  // Every source names slots 18, 31, 40 and 73 and the PDL module also 5; the first writer wins:
  // the PDL module over everything, the core's defaults over both tables, table A over table B.
  module_.drawHooks = FakePairTable::Of(FakeTable::Pdl, {5, 40});
  SetFakeRasterTable(FakePairTable::Of(FakeTable::Raster, {5, 18, 31, 40, 41, 68}));
  // Index 41 is in both tables and goes to the raster one. Index 42 is only here, so it shows that
  // an unclaimed slot still reaches the last source.
  SetFakeVectorTable(FakePairTable::Of(FakeTable::Vector, {5, 18, 31, 40, 41, 42, 68}));
  Load();
  EXPECT_EQ(Slot(5), FakeFunction(FakeTable::Pdl, 5));
  EXPECT_EQ(Slot(40), FakeFunction(FakeTable::Pdl, 40));
  EXPECT_EQ(Slot(18), AsEntry(ESC_DrawEscapeDefault));
  EXPECT_EQ(Slot(31), AsEntry(DDI_RealizeBrushDefault));
  EXPECT_EQ(Slot(73), AsEntry(OUT_WriteDefault)) << "index 68 is slot 73, which the default took first";
  EXPECT_EQ(Slot(41), FakeFunction(FakeTable::Raster, 41));
  EXPECT_EQ(Slot(42), FakeFunction(FakeTable::Vector, 42));
}

TEST_F(SlotTableTest, PdlModuleClaimsDefaultSlotsAndNullPairsLeaveThemFree) {
  module_.drawHooks = FakePairTable::Of(FakeTable::Pdl, {18, 68});
  module_.drawHooks.pairs.push_back({31, nullptr});
  module_.drawHooks.pairs.push_back({6, nullptr});
  // Index 70 has no slot, while 75 and 62 go to slots 62 and 63. Storing any of them by its raw
  // number would show up in the checks below.
  module_.drawHooks.pairs.push_back({70, FakeFunction(FakeTable::Pdl, 70)});
  module_.drawHooks.pairs.push_back({75, FakeFunction(FakeTable::Pdl, 75)});
  module_.drawHooks.pairs.push_back({62, FakeFunction(FakeTable::Pdl, 62)});
  Load();
  EXPECT_EQ(Slot(18), FakeFunction(FakeTable::Pdl, 18)) << "the module's draw-escape handler is kept";
  EXPECT_EQ(Slot(73), FakeFunction(FakeTable::Pdl, 68)) << "and so is its output write";
  EXPECT_EQ(Slot(31), AsEntry(DDI_RealizeBrushDefault)) << "a NULL pair leaves the slot to the default";
  EXPECT_EQ(Slot(6), FakeFunction(FakeTable::Vector, 6)) << "a NULL pair leaves the slot to table B";
  EXPECT_EQ(Slot(62), FakeFunction(FakeTable::Pdl, 75));
  EXPECT_EQ(Slot(63), FakeFunction(FakeTable::Pdl, 62));
  // Every slot is searched, since a wrong mapping could have put the function anywhere.
  for (DWORD s = 0; s < GFX_SLOT_COUNT; ++s) {
    EXPECT_NE(Slot(s), FakeFunction(FakeTable::Pdl, 70)) << "index 70 is ignored, found in slot " << s;
  }
}

TEST_F(SlotTableTest, PrimitivesAreWrittenByTheirMappedNumber) {
  std::vector<DWORD> indices;
  for (DWORD i = 0; i <= 48; ++i) indices.push_back(i);
  // One index past the last valid one, which must be dropped without disturbing the others.
  indices.push_back(49);
  module_.primitives = FakePairTable::Of(FakeTable::Primitive, indices);
  Load();
  for (DWORD p = 0; p < GFX_PRIMITIVE_COUNT; ++p) {
    // This is the mapping in reverse: primitive 6 comes from index 6, 7 from 48, 8 from 7 and 48
    // from 47.
    DWORD index = p <= 6 ? p : p == 7 ? 48 : p - 1;
    EXPECT_EQ(pdev_->slots.apfnPrimitive[p], FakeFunction(FakeTable::Primitive, index)) << "primitive " << p;
  }
}

TEST_F(SlotTableTest, LoadingTwiceGivesTheSameTables) {
  module_.primitives = FakePairTable::Of(FakeTable::Primitive, {0, 7, 48});
  Load();
  // A copy by value, so the second load cannot alter what it is compared with.
  GraphicsSlotTable once = pdev_->slots;
  Load();
  for (DWORD s = 0; s < GFX_SLOT_COUNT; ++s) EXPECT_EQ(pdev_->slots.apfnSlot[s], once.apfnSlot[s]) << "slot " << s;
  for (DWORD p = 0; p < GFX_PRIMITIVE_COUNT; ++p) {
    EXPECT_EQ(pdev_->slots.apfnPrimitive[p], once.apfnPrimitive[p]) << "primitive " << p;
  }
}

TEST_F(SlotTableTest, MissingTablesContributeNothing) {
  PdlModuleDouble::Uninstall();  // the PDL query fails
  SetFakeRasterTable({});
  SetFakeVectorTable({});
  Load();
  for (DWORD s = 0; s < GFX_SLOT_COUNT; ++s) {
    PFN expected = s == 18 ? AsEntry(ESC_DrawEscapeDefault)
                   : s == 31 ? AsEntry(DDI_RealizeBrushDefault)
                   : s == 73 ? AsEntry(OUT_WriteDefault)
                             : nullptr;
    EXPECT_EQ(Slot(s), expected) << "slot " << s;
  }
  SlotTableSources none = {};
  // A fresh device is needed, because the first one already holds the defaults from the load above
  // and would hide a failure to write them.
  TestPdev other;
  SVC_LoadSlotTablesFrom(other.get(), &none);
  EXPECT_EQ(other->slots.apfnSlot[18], AsEntry(ESC_DrawEscapeDefault));
  // A null device or null sources must simply be tolerated. There is no result to compare, so
  // returning is the whole check.
  SVC_LoadSlotTablesFrom(nullptr, FakeSlotSources());
  SVC_LoadSlotTablesFrom(other.get(), nullptr);
}

TEST_F(SlotTableTest, DefaultHandlerArrayHoldsTheSameThreeDefaults) {
  // Nothing is loaded here: the default handlers are in place once the test device is built. They
  // are kept apart from the slots, so a default stays reachable even when a module has taken its
  // slot.
  for (DWORD s = 0; s < GFX_SLOT_COUNT; ++s) {
    PFN expected = s == 18 ? AsEntry(ESC_DrawEscapeDefault)
                   : s == 31 ? AsEntry(DDI_RealizeBrushDefault)
                   : s == 73 ? AsEntry(OUT_WriteDefault)
                             : nullptr;
    EXPECT_EQ(pdev_->services.apfnDefault[s], expected) << "default handler " << s;
  }
}

}  // namespace
