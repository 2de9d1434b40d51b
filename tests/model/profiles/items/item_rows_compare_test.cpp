// The rows of the job-medium, interleave, mixed-size, property-325 and item-0x50 variants
// compiled from the model data against the hand-written rows they replace (copied here as they
// stood in the item sources), entry for entry, and the media type each job-medium variant hands
// the descriptor against the hand-written rule, for every combination of its inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "model/profiles/items_fields.h"
#include "model/profiles/media_descriptor.h"
#include "model/profiles/op_bindings.h"
#include "model/profiles/variant_rows.h"
#include "tests/model/profiles/items/item_fixture.h"

namespace items_test {
namespace {

// Checks the compiled variant rows in two ways. The first test looks rows up by variant name and
// operation entry in kVariantRows and compares their columns with the small tables here, which
// state the old rules as enums and flags that the test turns into numbers. The second runs the
// bound job-medium procedures on a fake device and compares the media type that arrives in the
// packet with OldJobMediaType. kJobMediaRows drives both tests, so a job-medium variant added to
// the model data needs a row here too.
enum class JobMediaRule : BYTE { TransparencyByMediaType, TransparencyCode, TransparencyAlways };
enum class SpecialJobRule : BYTE { None, OlderCodes, LaterCodes };
struct JobMediaRow {
  const char* variant;
  JobMediaRule media;
  SpecialJobRule special;
};
constexpr JobMediaRow kJobMediaRows[] = {
    {"MOP_JobMediaDescriptor_C09", JobMediaRule::TransparencyByMediaType, SpecialJobRule::OlderCodes},
    {"MOP_JobMediaDescriptor_C18", JobMediaRule::TransparencyCode, SpecialJobRule::None},
    {"MOP_JobMediaDescriptor_C35", JobMediaRule::TransparencyByMediaType, SpecialJobRule::LaterCodes},
    {"MOP_JobMediaDescriptor_C54", JobMediaRule::TransparencyAlways, SpecialJobRule::LaterCodes},
};

enum class InterleaveType : BYTE { PlainWhenTyped, None };
struct InterleaveRow {
  const char* variant;
  InterleaveType type;
};
constexpr InterleaveRow kInterleaveRows[] = {
    {"MOP_InterleaveSheets_C35", InterleaveType::PlainWhenTyped},
    {"MOP_InterleaveSheets_C55", InterleaveType::None},
};

// The later classes' rows, and the two older variants' arguments (media, second, size).
struct MixedSizeRow {
  const char* variant;
  BYTE media;
  WORD sizeNone;
  bool auxiliaryPaper;
};
constexpr MixedSizeRow kMixedSizeRows[] = {
    {"MOP_MixedSizePage_C10", 0xFF, 0xFFFF, false},
    {"MOP_MixedSizePage_C35", 0xFE, 0xFFFE, false},
    {"MOP_MixedSizePage_C65", kMediaNoneOlder, kSizeNoneOlder, true},
    {"MOP_Slot22_C61", kMediaNone, kSizeNone, true},
};

struct Prop325Row {
  const char* variant;
  bool sendsWhenZero;
};
constexpr Prop325Row kProp325Rows[] = {{"MOP_Pkt4C_C35", true}, {"MOP_Pkt4C_C54", false}};

struct Item50Row {
  const char* variant;
  // The raw number expected in column 0 of the compiled row, 0 or 0x80, not a yes or no.
  DWORD oneWhenImageFlag;
};
constexpr Item50Row kItem50Rows[] = {{"MOP_Pkt50_C65", 0}, {"MOP_Pkt50_C68", 0x80}};

// Linear search that takes the first row matching both entry and name. The entry is compared
// first, so strcmp runs only on rows of that entry. A missing row gives nullptr, which callers
// must assert on before reading columns.
const VariantRow* CompiledRow(const char* variant, int entry) {
  for (size_t i = 0; i < kVariantRowCount; ++i)
    if (kVariantRows[i].entry == entry && std::strcmp(kVariantRows[i].variant, variant) == 0) return kVariantRows[i].row;
  return nullptr;
}
// Counts by entry alone, whatever the variant is called; each comparison adds 0 or 1.
size_t CompiledRowCount(int entry) {
  size_t n = 0;
  for (size_t i = 0; i < kVariantRowCount; ++i) n += kVariantRows[i].entry == entry;
  return n;
}

TEST(ItemRowsCompare, CompiledRowsEqualTheHandWrittenRows) {
  // The lookups below go by the names in the table, so they would miss an extra compiled row;
  // comparing the counts catches it.
  EXPECT_EQ(CompiledRowCount(MOPE_MOP_JobMediaDescriptor), std::size(kJobMediaRows));
  for (const JobMediaRow& old : kJobMediaRows) {
    SCOPED_TRACE(old.variant);
    const VariantRow* row = CompiledRow(old.variant, MOPE_MOP_JobMediaDescriptor);
    ASSERT_NE(row, nullptr);
    // Asserted rather than expected, because the reads of columns 0 to 4 below rely on it.
    ASSERT_EQ(row->count, 5u);
    // Column 0 is 2 for TransparencyAlways, 1 for TransparencyByMediaType and 0 for
    // TransparencyCode. The C54 row therefore expects 2 here and 1 in the next column, while C09
    // expects 1 and 0.
    const LONG transparencyType = old.media == JobMediaRule::TransparencyAlways ? 2
                                  : old.media == JobMediaRule::TransparencyByMediaType ? 1 : 0;
    EXPECT_EQ(row->At(0), transparencyType);
    EXPECT_EQ(row->At(1), old.media == JobMediaRule::TransparencyByMediaType ? 0 : 1);
    EXPECT_EQ(row->At(2), old.special == SpecialJobRule::None ? 0 : 1);
    const bool older = old.special == SpecialJobRule::OlderCodes;
    // Only OlderCodes selects the older "none" values. A variant without a special job rule, such
    // as C18, expects the same ones as LaterCodes.
    EXPECT_EQ(row->At(3), older ? kMediaNoneOlder : kMediaNone);
    EXPECT_EQ(row->At(4), older ? kSizeNoneOlder : kSizeNone);
  }
  EXPECT_EQ(CompiledRowCount(MOPE_MOP_InterleaveSheets), std::size(kInterleaveRows));
  for (const InterleaveRow& old : kInterleaveRows) {
    const VariantRow* row = CompiledRow(old.variant, MOPE_MOP_InterleaveSheets);
    ASSERT_NE(row, nullptr) << old.variant;
    ASSERT_EQ(row->count, 1u);
    EXPECT_EQ(row->At(0), old.type == InterleaveType::PlainWhenTyped ? 2 : 0) << old.variant;
  }
  EXPECT_EQ(CompiledRowCount(MOPE_MOP_MixedSizePage), std::size(kMixedSizeRows));
  for (const MixedSizeRow& old : kMixedSizeRows) {
    SCOPED_TRACE(old.variant);
    const VariantRow* row = CompiledRow(old.variant, MOPE_MOP_MixedSizePage);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->count, 3u);
    EXPECT_EQ(row->At(0), old.media);
    EXPECT_EQ(row->At(1), old.sizeNone);
    EXPECT_EQ(row->At(2), old.auxiliaryPaper ? 1 : 0);
  }
  EXPECT_EQ(CompiledRowCount(MOPE_MOP_Pkt4C), std::size(kProp325Rows));
  for (const Prop325Row& old : kProp325Rows) {
    const VariantRow* row = CompiledRow(old.variant, MOPE_MOP_Pkt4C);
    ASSERT_NE(row, nullptr) << old.variant;
    EXPECT_EQ(row->At(0), old.sendsWhenZero ? 1 : 0) << old.variant;
  }
  EXPECT_EQ(CompiledRowCount(MOPE_MOP_Pkt50), std::size(kItem50Rows));
  for (const Item50Row& old : kItem50Rows) {
    const VariantRow* row = CompiledRow(old.variant, MOPE_MOP_Pkt50);
    ASSERT_NE(row, nullptr) << old.variant;
    EXPECT_EQ(row->At(0), static_cast<LONG>(old.oneWhenImageFlag)) << old.variant;
  }
}

// The hand-written choice of the media type the job's descriptor is made for.
USHORT OldJobMediaType(JobMediaRule rule, bool interleave, bool byType, USHORT transparency, USHORT jobMedia) {
  switch (rule) {
    case JobMediaRule::TransparencyByMediaType:
      // With byType clear, both passed media types are ignored and the answer is 4 or 0. For
      // transparency 17 and job medium 9, this rule yields 17 or 9 with byType set.
      if (byType) return interleave ? transparency : jobMedia;
      return interleave ? 4 : 0;
    case JobMediaRule::TransparencyCode: return interleave ? 4 : jobMedia;
    case JobMediaRule::TransparencyAlways: return interleave ? transparency : jobMedia;
  }
  // Reached only for a value outside the enum, since the three cases all return.
  return 0;
}

// A descriptor entry that sends the media type it is handed as the media code.
void TypeAsCode(PDEV*, MediaCode* code, CustomSize* size, USHORT mediaType, USHORT) {
  *code = PRF_MakeDescriptor(static_cast<BYTE>(mediaType), 2);
  *size = CustomSize{0, 0};
}

class ItemRowsBehaviour : public ItemTest {};

// Visits four variants with eight input combinations each. The trace names the combination, since
// the same expectation runs 32 times.
TEST_F(ItemRowsBehaviour, EveryJobMediumVariantHandsTheDescriptorTheHandWrittenType) {
  for (const JobMediaRow& old : kJobMediaRows) {
    for (BYTE style : {BYTE{0}, BYTE{1}}) {
      for (BYTE specialPages : {BYTE{0}, BYTE{3}}) {
        for (DWORD mediaFlags : {0u, 2u}) {
          SCOPED_TRACE(std::string(old.variant) + " style " + std::to_string(style) + " pages " +
                       std::to_string(specialPages) + " flags " + std::to_string(mediaFlags));
          // A new device per combination keeps the captured output to one packet, which OnlyValue
          // requires.
          ItemDevice dev;
          dev.general.interleaveStyle = style;
          dev.SetProperty(kItmPropSpecialPages, specialPages, 1);
          dev.SetSettings(settings_field::MediaFlags, mediaFlags);
          dev.SetSettings(settings_field::SettingsFlags, 0);
          // 17 here and 9 for the page differ from each other and from the fixed codes 4 and 0, so
          // the byte sent shows which branch was taken. Both fit in the single byte TypeAsCode
          // keeps.
          dev.SetSettings(settings_field::TransparencyMediaType, 17);
          dev.page.mediaId = 9;
          dev.ops.entry[MOPE_MOP_MediaDescriptor] = MOP_Proc<MOPE_MOP_MediaDescriptor>(&TypeAsCode);
          const MopBinding* b = PRF_FindBinding(old.variant, MOPE_MOP_JobMediaDescriptor);
          ASSERT_NE(b, nullptr);
          // The binding stores a generic procedure pointer, so it must be cast back to the
          // signature of the entry it was looked up under.
          reinterpret_cast<MOP_JobMediaDescriptor_Fn>(b->proc)(dev.pdev());
          // Interleaving needs both conditions: style 1 with special pages 0, or style 0 with
          // special pages 3, counts as a plain job.
          const bool interleave = style == 1 && specialPages == 3;
          // Byte 0 holds the code from TypeAsCode. For C09 with style 1 and pages 3, flags 2 give
          // 17 and flags 0 give 4; C18 gives 4 for both.
          EXPECT_EQ(OnlyValue(dev, 2029)[0], OldJobMediaType(old.media, interleave, mediaFlags != 0, 17, 9));
        }
      }
    }
  }
}

}  // namespace
}  // namespace items_test
