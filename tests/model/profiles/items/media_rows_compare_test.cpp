// The media descriptor's rows compiled from the model data against the hand-written tables they
// replace (copied here as they stood in the item source), entry for entry, and the descriptor
// each variant fills against what the hand-written table gave, for every media type.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "model/profiles/media_descriptor.h"
#include "model/profiles/op_bindings.h"
#include "model/profiles/variant_rows.h"
#include "model/options/settings_block_layout.h"
#include "tests/model/profiles/items/item_fixture.h"

namespace items_test {
namespace {

// One pairing from a code table. Order matters as well as content, because the comparison test
// checks pair i against row i of the compiled table, media type in column 0 and code in column 1.
struct MediaTypeCode {
  USHORT mediaType;
  BYTE code;
};

// Expected data for one variant. The four values from gated to customFromSetting line up with
// cells 0 to 3 of the compiled row, and codes and count with its single table.
struct DescriptorRow {
  const char* variant;
  bool gated;
  BYTE fallback;
  // Size expected when the paper has no entry in the size map, as with paper 8 in the behaviour
  // test.
  WORD sizeMissing;
  // Checked only as a cell of the compiled row; the behaviour test expects a width of 0 whatever
  // its value.
  bool customFromSetting;
  const MediaTypeCode* codes;
  size_t count;
};

// Shared by the C09 and C35 rows, which differ only in their fallback. Types in the gaps, such as
// 5 or 16, get that fallback.
constexpr MediaTypeCode kCodesC09[] = {{2, 3},   {3, 8},   {4, 4},   {8, 10},  {9, 11},  {10, 16},
                                       {11, 19}, {12, 7},  {13, 21}, {14, 20}, {15, 6},  {17, 12},
                                       {18, 33}, {19, 26}, {21, 18}, {22, 34}};
constexpr MediaTypeCode kCodesC18[] = {{2, 3}, {3, 8}, {4, 4}, {8, 10}, {12, 7}, {15, 6}};
constexpr MediaTypeCode kCodesC25[] = {{2, 3}, {3, 8}, {4, 4}, {12, 7}, {15, 6}};
constexpr MediaTypeCode kCodesC30[] = {{2, 3}, {3, 8}, {4, 4}, {8, 10}, {12, 7}, {15, 6}, {18, 33}};
constexpr MediaTypeCode kCodesC50[] = {{2, 3},  {3, 8},   {4, 4},   {9, 11},  {12, 7},  {15, 6},
                                       {17, 12}, {18, 33}, {21, 18}, {22, 34}, {35, 47}, {36, 42}};
constexpr MediaTypeCode kCodesC54[] = {{2, 3}, {3, 8}, {4, 4}, {7, 9}, {8, 10}, {15, 6}};
constexpr MediaTypeCode kCodesC60[] = {{2, 3},  {3, 8},   {4, 4},   {9, 11},  {10, 48}, {12, 7},
                                       {14, 20}, {17, 12}, {18, 33}, {21, 18}, {22, 34}};
constexpr MediaTypeCode kCodesC59[] = {{2, 3}, {3, 8}, {4, 4}, {8, 10}, {12, 7}, {15, 6}, {35, 47}, {36, 42}};
constexpr MediaTypeCode kCodesC67[] = {{2, 3}, {3, 8}, {4, 4}, {6, 10}, {7, 47}, {15, 6}};
constexpr MediaTypeCode kCodesC71[] = {{2, 3},  {3, 8},   {4, 4},   {9, 11},  {12, 7}, {15, 6},
                                       {17, 12}, {18, 33}, {21, 18}, {35, 47}, {36, 42}};
// This table has no entry for type 4 and its row is not gated, so type 4 yields the fallback here,
// while every gated variant yields 4.
constexpr MediaTypeCode kCodesC80[] = {{2, 3}, {3, 8}, {5, 36}, {7, 42}, {8, 10}, {12, 7}, {15, 6}};

// Fills codes and count from the same array so they cannot disagree. The argument must be a real
// array, since std::size rejects a pointer.
#define CODES(t) t, std::size(t)
constexpr DescriptorRow kDescriptorRows[] = {
    {"MOP_MediaDescriptor_C09", true, kMediaNoneOlder, kSizeNoneOlder, false, CODES(kCodesC09)},
    {"MOP_MediaDescriptor_C18", false, kMediaNoneOlder, kSizeNoneOlder, false, CODES(kCodesC18)},
    {"MOP_MediaDescriptor_C25", false, kMediaNoneOlder, kSizeNoneOlder, false, CODES(kCodesC25)},
    {"MOP_MediaDescriptor_C30", false, kMediaNoneOlder, kSizeNoneOlder, true, CODES(kCodesC30)},
    {"MOP_MediaDescriptor_C35", true, kMediaNone, kSizeNoneOlder, false, CODES(kCodesC09)},
    {"MOP_MediaDescriptor_C50", true, kMediaNone, kSizeNoneOlder, false, CODES(kCodesC50)},
    {"MOP_MediaDescriptor_C54", false, kMediaNone, kSizeNoneOlder, false, CODES(kCodesC54)},
    {"MOP_MediaDescriptor_C60", true, kMediaNone, kSizeNoneOlder, false, CODES(kCodesC60)},
    {"MOP_MediaDescriptor_C59", false, kMediaNone, kSizeNone, false, CODES(kCodesC59)},
    {"MOP_MediaDescriptor_C67", false, kMediaNone, kSizeNone, false, CODES(kCodesC67)},
    {"MOP_MediaDescriptor_C71", true, kMediaNone, kSizeNone, false, CODES(kCodesC71)},
    {"MOP_MediaDescriptor_C80", false, kMediaNone, kSizeNone, false, CODES(kCodesC80)},
};
#undef CODES

// Matches the variant by its text, not its pointer, and gives nullptr when no row has both the
// name and the entry.
const VariantRow* CompiledRow(const char* variant, int entry) {
  for (size_t i = 0; i < kVariantRowCount; ++i)
    if (kVariantRows[i].entry == entry && std::strcmp(kVariantRows[i].variant, variant) == 0) return kVariantRows[i].row;
  return nullptr;
}

size_t CompiledRowCount(int entry) {
  size_t n = 0;
  for (size_t i = 0; i < kVariantRowCount; ++i) n += kVariantRows[i].entry == entry;
  return n;
}

TEST(MediaRowsCompare, DescriptorRowsEqualTheHandWrittenTables) {
  // The loop below only looks up names listed here, so this count is what exposes a compiled
  // variant that has no expected row.
  EXPECT_EQ(CompiledRowCount(MOPE_MOP_MediaDescriptor), std::size(kDescriptorRows));
  for (const DescriptorRow& old : kDescriptorRows) {
    SCOPED_TRACE(old.variant);
    const VariantRow* row = CompiledRow(old.variant, MOPE_MOP_MediaDescriptor);
    // The ASSERT checks end the whole test at the first failure, leaving later variants unchecked.
    // They guard the pointer and the cell and table indexes used after them.
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->count, 4u);
    EXPECT_EQ(row->At(0), old.gated ? 1 : 0);
    EXPECT_EQ(row->At(1), old.fallback);
    EXPECT_EQ(row->At(2), old.sizeMissing);
    EXPECT_EQ(row->At(3), old.customFromSetting ? 1 : 0);
    ASSERT_EQ(row->tableCount, 1u);
    const VariantTable codes = row->Table(0);
    ASSERT_EQ(codes.width, 2u);
    // Must hold before the loop, which uses old.count as the bound for both tables.
    ASSERT_EQ(codes.rows, old.count);
    for (size_t i = 0; i < old.count; ++i) {
      EXPECT_EQ(codes.At(static_cast<DWORD>(i), 0), old.codes[i].mediaType) << "row " << i;
      EXPECT_EQ(codes.At(static_cast<DWORD>(i), 1), old.codes[i].code) << "row " << i;
    }
  }
}

// The hand-written lookup: a gated table only with sheets chosen by media type or a special
// job's own media; otherwise a transparency keeps its code and any other type the fallback.
BYTE OldCode(const DescriptorRow& row, DWORD mediaFlags, DWORD settingsFlags, USHORT mediaType) {
  // Either flag opens a gated table. For C09, type 2 gives kMediaNoneOlder when both are clear,
  // but 3 once mediaFlags has 0x02 or settingsFlags has 0x800000.
  const bool useTable = !row.gated || (mediaFlags & 0x02) != 0 || (settingsFlags & 0x800000) != 0;
  if (!useTable) return mediaType == 4 ? 4 : row.fallback;
  for (size_t i = 0; i < row.count; ++i)
    if (row.codes[i].mediaType == mediaType) return row.codes[i].code;
  return row.fallback;
}

// The first number is the paper and the last the size expected for it: paper 9 gives 2, paper 1
// gives 13. Paper 8 is left out so that the missing-size path runs too.
PaperSizeEntry kSizes[] = {{9, 2, 2}, {1, 0, 13}};

class MediaRowsBehaviour : public ItemTest {};

TEST_F(MediaRowsBehaviour, EveryVariantFillsTheDescriptorTheHandWrittenTableGave) {
  for (const DescriptorRow& old : kDescriptorRows) {
    // Of the four flag pairs, only 0/0 keeps a gated table closed; ungated variants must give the
    // same codes under all four.
    for (DWORD mediaFlags : {0u, 2u}) {
      for (DWORD settingsFlags : {0u, 0x800000u}) {
        for (USHORT paper : {USHORT{9}, USHORT{1}, USHORT{8}}) {
          // Runs past 36, the highest type in any table, and starts below 2, the lowest, so
          // unlisted types are tried at both ends and in the gaps.
          for (USHORT type = 0; type <= 40; ++type) {
            SCOPED_TRACE(std::string(old.variant) + " type " + std::to_string(type) + " paper " + std::to_string(paper) +
                         " flags " + std::to_string(mediaFlags) + "/" + std::to_string(settingsFlags));
            ItemDevice dev;
            dev.profile.paperSizeMap = kSizes;
            // A length in bytes, not a number of entries.
            dev.profile.paperSizeMapSize = sizeof kSizes;
            dev.SetSettings(settings_field::MediaFlags, mediaFlags);
            dev.SetSettings(settings_field::SettingsFlags, settingsFlags);
            const MopBinding* b = PRF_FindBinding(old.variant, MOPE_MOP_MediaDescriptor);
            ASSERT_NE(b, nullptr);
            // Installs the variant's procedure in the device's own table, so the call below goes
            // through MOP_Get dispatch rather than straight to the function.
            dev.ops.entry[MOPE_MOP_MediaDescriptor] = b->proc;
            MediaCode code{};
            // Starts at nonzero values so that the width of 0 checked below proves the call wrote
            // it.
            CustomSize size{7, 7};
            MOP_Get<MOPE_MOP_MediaDescriptor>(&dev.ops)(dev.pdev(), &code, &size, type, paper);
            EXPECT_EQ(code.typeCode, OldCode(old, mediaFlags, settingsFlags, type));
            EXPECT_EQ(code.second, 0xFE);
            EXPECT_EQ(PRF_DescriptorSize(code), paper == 9 ? 2 : paper == 1 ? 13 : old.sizeMissing);
            EXPECT_EQ(size.width, 0u);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace items_test
