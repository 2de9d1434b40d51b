// Covers and inserted sheets: mode words, the six source tables, the group choice, the two
// position forms and the INSERTIONID line, with the counts read from the devmode held to the
// 100 entries of the page array.
#include <gtest/gtest.h>

#include "contracts/config/devmode_items.h"
#include "model/profiles/class_catalogue.h"
#include "model/profiles/ticket_fields.h"
#include "model/profiles/ticket_source_names.h"
#include "model/profiles/tickets.h"
#include "model/profiles/variant_rows.h"
#include "tests/model/profiles/tickets/ticket_fixture.h"
#include "support/profiles/bound_variants.h"

namespace tickets_test {
namespace {

XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteCovers, PJLEXT_WriteCovers_C21)
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteCovers, PJLEXT_WriteCovers_C34)
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteCovers, PJLEXT_WriteCovers_C56)
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteInsertion, PJLEXT_WriteInsertion_C21)
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteInsertion, PJLEXT_WriteInsertion_C34)
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteInsertion, PJLEXT_WriteInsertion_C56)
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteInsertion, PJLEXT_WriteInsertion_C58)
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteInsertion, PJLEXT_WriteInsertion_C64)
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteInsertion, PJLEXT_WriteInsertion_C73)

using Lines = std::vector<std::string>;

// The comma goes before each item but the first, so List(161, 20, 2) runs 161,163 and on up to
// 199.
std::string List(int first, int count, int step) {
  std::string s;
  for (int i = 0; i < count; ++i) s += (i ? "," : "") + std::to_string(first + i * step);
  return s;
}

class Covers : public ::testing::Test {
 protected:
  void SetUp() override { InstallTicketFakes(); }
  // Property value 5 turns sheet insertion on here; with 3 the writers give no insertion line. The
  // flags replace the whole field, so a second call drops the groups chosen by the first.
  void SheetInsertion(DWORD flags) {
    dev.Prop(DMPROP_SpecialPages_319, 5, 1);
    dev.Settings16(settings_field::InsertFlags, flags);
  }
  TicketDevice dev;
};

// The six source tables, each as a variant's row names it.
VariantTable SourceTable(int t) {
  struct Use {
    const char* variant;
    DWORD column;
  };
  // Table t is entry t - 1, so t must be 1 to 6. Tables 3 and 5 sit in column 1 of their rows; in
  // the C64 row that column serves insertion group B.
  static const Use uses[] = {{"PJLEXT_WriteCovers_C34", 0},    {"PJLEXT_WriteCovers_C21", 0},
                             {"PJLEXT_WriteInsertion_C64", 1}, {"PJLEXT_WriteCovers_C56", 0},
                             {"PJLEXT_WriteInsertion_C56", 1}, {"PJLEXT_WriteInsertion_C73", 0}};
  for (size_t i = 0; i < kVariantRowCount; ++i)
    if (std::string(kVariantRows[i].variant) == uses[t - 1].variant)
      return kVariantRows[i].row->Table(uses[t - 1].column);
  return VariantTable{nullptr, 0, 0};
}

TEST_F(Covers, SourceTables) {
  struct Case {
    SHORT word;
    bool perfectBinding;
    const char* names[6];
  };
  // Perfect binding changes the inserter name only in tables 4 and 6: 403 turns from INSERTER1
  // into INSERTER3 there, while table 5 keeps INSERTER1. The words 5 and -1 have no name in any
  // table and stand for unknown input.
  const Case cases[] = {
      {1, false, {"TRAY2", "TRAY2", "TRAY2", "TRAY2", "TRAY2", "TRAY2"}},
      {4, false, {"TRAY1", "TRAY1", "TRAY1", "TRAY1", "TRAY1", "TRAY1"}},
      {265, false, {"TRAY6", "TRAY6", "TRAY6", "TRAY6", "TRAY6", "TRAY6"}},
      {266, false, {nullptr, "TRAY6", "TRAY6", "TRAY6", "TRAY6", "TRAY6"}},
      {402, false, {nullptr, "INSERTER1", nullptr, nullptr, nullptr, "INSERTER1"}},
      {403, false, {nullptr, nullptr, nullptr, "INSERTER1", "INSERTER1", "INSERTER1"}},
      {403, true, {nullptr, nullptr, nullptr, "INSERTER3", "INSERTER1", "INSERTER3"}},
      {404, true, {nullptr, nullptr, nullptr, "INSERTER4", "INSERTER2", "INSERTER4"}},
      {5, false, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
      {-1, false, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
  };
  for (const Case& c : cases) {
    for (int t = 0; t < 6; ++t) {
      char name[kTktSourceNameSize];
      const bool found = TKT_SourceName(SourceTable(t + 1), c.word, c.perfectBinding, name);
      EXPECT_EQ(found, c.names[t] != nullptr) << c.word << " table " << t + 1;
      // The buffer is compared only when a name was both found and expected; otherwise it may
      // never have been written, and any mismatch is already reported by the check on found.
      if (found && c.names[t]) {
        EXPECT_STREQ(name, c.names[t]) << c.word << " table " << t + 1;
      }
    }
  }
}

TEST_F(Covers, CoverLines) {
  EXPECT_TRUE(RunEntry(dev, PJLEXT_WriteCovers_C21).empty());
  // Bit 0x1 asks for the front cover and 0x2 for the back cover. Source 5 is in no table and 403
  // is missing from table 2, which C21 uses, so the first run gives the two mode lines alone.
  dev.Settings16(settings_field::InsertFlags, 0x3);
  dev.Settings8(settings_field::FrontCoverMode, 0);
  dev.Settings16(settings_field::FrontCoverSource, 5);
  dev.Settings8(settings_field::BackCoverMode, 3);
  dev.Settings16(settings_field::BackCoverSource, 403);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteCovers_C21), (Lines{Lf("FRONTCOVERMODE=BLANK"), Lf("BACKCOVERMODE=PRINTBOTH")}));
  // C56 looks in table 4, where perfect binding makes 403 INSERTER3; the front source 5 still has
  // no name, so only the back cover gains a source line.
  dev.Settings16(settings_field::PerfectBinding, 1);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteCovers_C56),
            (Lines{Lf("FRONTCOVERMODE=BLANK"), Lf("BACKCOVERMODE=PRINTBOTH"), Lf("BACKCOVERSOURCE=INSERTER3")}));
  dev.Settings16(settings_field::FrontCoverSource, 266);
  // Mode 9 is outside the known modes and comes out as BLANK, so the line is kept. An insertion
  // mode out of range is treated otherwise: its line is dropped.
  dev.Settings8(settings_field::FrontCoverMode, 9);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteCovers_C34)[0], Lf("FRONTCOVERMODE=BLANK"));
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteCovers_C34).size(), 2u);  // 266 has no name in table 1
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteCovers_C21)[1], Lf("FRONTCOVERSOURCE=TRAY6"));
  dev.specialJob = 1;
  EXPECT_TRUE(RunEntry(dev, PJLEXT_WriteCovers_C56).empty());
}

TEST_F(Covers, InsertionWithoutGroupAndSlipSheets) {
  dev.Prop(DMPROP_SourceFlags_200, 1, 4);
  dev.Prop(DMPROP_SpecialPages_319, 3, 1);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteInsertion_C21), Lines{Lf("SLIPSHEET=GENERICON")});
  EXPECT_TRUE(RunEntry(dev, PJLEXT_WriteInsertion_C56).empty());
  // Neither group bit is set, so there is no source, type or position to write and the mode falls
  // back to BLANK.
  SheetInsertion(0);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteInsertion_C21), (Lines{Lf("INSERTIONMODE=BLANK"), Lf("SLIPSHEET=GENERICON")}));
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteInsertion_C73), (Lines{CrLf("INSERTIONID=000000FE"), Lf("INSERTIONMODE=BLANK")}));
  // Tab-stock insertion takes over; the slip-sheet line stays.
  SheetInsertion(0x10 | 0x4);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteInsertion_C58), Lines{Lf("SLIPSHEET=GENERICON")});
  dev.specialJob = 1;
  EXPECT_TRUE(RunEntry(dev, PJLEXT_WriteInsertion_C21).empty());
}

TEST_F(Covers, GroupsSourcesAndOneLinePositions) {
  SheetInsertion(0x4 | 0x8);
  dev.Settings8(settings_field::InsertTypeA, 1);
  dev.Settings16(settings_field::InsertSourceA, 402);
  dev.Settings8(settings_field::InsertCountA, 3);
  dev.Settings8(settings_field::InsertTypeB, 2);
  dev.Settings16(settings_field::InsertSourceB, 402);
  dev.Settings8(settings_field::InsertCountB, 1);
  // Both group bits are set, and group A wins. Each entry carries a tab, a group A and a group B
  // position, here 1000, then 3, 5 or 7, then 900, so a writer that reads the wrong part shows in
  // the positions line.
  for (int i = 0; i < 3; ++i) dev.InsertPage(i, 1000, 3 + 2 * i, 900);
  const Lines groupA = {Lf("INSERTIONMODE=PRINTFRONT"), Lf("INSERTIONSOURCE=INSERTER1"), Lf("INSERTIONTYPE=AUTO"),
                        CrLf("INSERTIONPOSITIONS=3,5,7")};
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteInsertion_C64), groupA);
  // Only group B remains. It has the same source word 402, yet no source line: C64 takes group B's
  // names from table 3, which lacks 402, while group A's table has it. Count 1 gives the single
  // position 900.
  dev.Settings16(settings_field::InsertFlags, 0x8);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteInsertion_C64),
            (Lines{Lf("INSERTIONMODE=PRINTBACK"), Lf("INSERTIONTYPE=AUTO"), CrLf("INSERTIONPOSITIONS=900")}));
  // A mode above 3 drops only its line; a count of 0 leaves out the positions.
  dev.Settings8(settings_field::InsertTypeB, 4);
  dev.Settings8(settings_field::InsertCountB, 0);
  dev.Settings16(settings_field::InsertSourceB, 1);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteInsertion_C34), (Lines{Lf("INSERTIONSOURCE=TRAY2"), Lf("INSERTIONTYPE=AUTO")}));
  // The one-line form carries at most 20 positions.
  dev.Settings8(settings_field::InsertCountB, 30);
  for (int i = 0; i < 30; ++i) dev.InsertPage(i, 0, 0, i + 1);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteInsertion_C21).back(), CrLf("INSERTIONPOSITIONS=" + List(1, 20, 1)));
}

TEST_F(Covers, BlocksOfTwentyAndTheCountLimit) {
  SheetInsertion(0x4);
  dev.Settings8(settings_field::InsertTypeA, 3);
  // Entry i holds 1 + 2 * i for group A, so a position tells its index: 41 and 43 are entries 20
  // and 21, the start of the second block, whose key gets the suffix 1.
  for (int i = 0; i < 100; ++i) dev.InsertPage(i, 0, 1 + 2 * i, 0);
  dev.Settings8(settings_field::InsertCountA, 22);
  // Group A's source is the module's default, 1, the second tray.
  Lines lines = RunEntry(dev, PJLEXT_WriteInsertion_C56);
  EXPECT_EQ(lines, (Lines{Lf("INSERTIONMODE=PRINTBOTH"), Lf("INSERTIONSOURCE=TRAY2"), Lf("INSERTIONTYPE=AUTO"),
                          CrLf("INSERTIONPOSITIONS=" + List(1, 20, 2)), CrLf("INSERTIONPOSITIONS1=41,43")}));
  // Exactly 20 positions fill one block, and no empty second line may follow: three leading lines
  // and one of positions make 4.
  dev.Settings8(settings_field::InsertCountA, 20);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteInsertion_C56).size(), 4u);
  // A count beyond the array, as a damaged devmode may hold, stops at its 100 entries.
  for (DWORD count : {100u, 101u, 255u}) {
    dev.Settings8(settings_field::InsertCountA, count);
    lines = RunEntry(dev, PJLEXT_WriteInsertion_C56);
    // A full array gives five blocks after the three leading lines, 8 in all. The last block
    // starts at entry 80, so it begins with 1 + 2 * 80 = 161.
    ASSERT_EQ(lines.size(), 8u) << count;
    EXPECT_EQ(lines[7], CrLf("INSERTIONPOSITIONS4=" + List(161, 20, 2)));
  }
}

TEST_F(Covers, InsertionIdentifierOfClass73) {
  dev.view.modelId = PRF_FindClassDescription(73)->modelIds[0];
  ASSERT_EQ(PRF_InitModelProfile(dev.pdev()), 1u);
  ASSERT_GT(dev.profile.mediaTypeMapSize, 0u);
  const MediaTypeEntry mapped = dev.profile.mediaTypeMap[0];
  SheetInsertion(0x4);
  dev.Settings16(settings_field::MediaType4, mapped.MediaTypeId);
  dev.Settings16(settings_field::InsertSourceA, 404);
  dev.Settings16(settings_field::PerfectBinding, 1);
  char id[32];
  std::snprintf(id, sizeof(id), "INSERTIONID=0000%04X", mapped.MediumCode);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteInsertion_C73),
            (Lines{CrLf(id), Lf("INSERTIONMODE=BLANK"), Lf("INSERTIONSOURCE=INSERTER4")}));
  // Without a brand the high half of the identifier is 0 and the low half is the medium code. With
  // brand 0x0105 the high half is the brand and the low half becomes the media type's own
  // identifier.
  dev.brandMediaId = 0x0105;
  std::snprintf(id, sizeof(id), "INSERTIONID=0105%04X", mapped.MediaTypeId);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteInsertion_C73)[0], CrLf(id));
  PRF_FreeModelProfile(dev.pdev());
}

}  // namespace
}  // namespace tickets_test
