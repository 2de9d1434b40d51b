// The output-bin rows and the finishing groups compiled from the model data: what the lookup
// promises of them, for every row and every model id.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "config/options/model_id_sets.h"
#include "config/options/settings_finishing_groups.h"
#include "model_data/model_id_set_data.h"

namespace {

using Row = model_sets::AllowedValueRow;
const std::span<const Row> kRows = model_sets::kAllowedOutputBins;

constexpr LONG kLastModel = 70000;
const LONG kFarModels[] = {-1, -70000, INT32_MIN, 70001, 0xFFFF, 0x10000, INT32_MAX};
constexpr DWORD kHighestValue = 40;  // beyond the values an allowed set can hold

bool RowMatches(const Row& row, LONG model, DWORD code, DWORD flags) {
  if (!row.models.empty() && !ModelIn(model, row.models)) return false;
  bool codeMatches = row.codes.empty();
  for (DWORD c : row.codes) codeMatches |= c == code;
  return codeMatches && (flags & row.flagsSet) == row.flagsSet && (flags & row.flagsClear) == 0;
}

// The list read as its rows say: the first matching row decides.
size_t FirstMatch(LONG model, DWORD code, DWORD flags) {
  for (size_t i = 0; i < kRows.size(); ++i)
    if (RowMatches(kRows[i], model, code, flags)) return i;
  return kRows.size();
}

bool SameSet(const Row& a, const Row& b) { return a.models.data() == b.models.data(); }

// A model of the row's set that no earlier row's set holds, or -1.
LONG ModelOnlyLaterSetsHold(size_t index) {
  for (const ModelIdRange& r : kRows[index].models)
    for (LONG m = r.first; m <= r.last && m <= kLastModel; ++m) {
      bool earlier = false;
      for (size_t i = 0; i < index && !earlier; ++i) earlier = !SameSet(kRows[i], kRows[index]) && ModelIn(m, kRows[i].models);
      if (!earlier) return m;
    }
  return -1;
}

// Each set's rows stand together and end with a row for any code and flags, so that no model
// of a set falls to another set's rows; the list ends with the row for every other model.
TEST(AllowedOutputBinRows, EachSetsRowsStandTogetherAndEndWithACatchAll) {
  ASSERT_FALSE(kRows.empty());
  EXPECT_TRUE(kRows.back().models.empty()) << "the closing row is for every model";
  std::vector<const ModelIdRange*> closed;
  for (size_t i = 0; i + 1 < kRows.size(); ++i) {
    const Row& row = kRows[i];
    ASSERT_FALSE(row.models.empty()) << "row " << i << ": only the last row is for every model";
    for (const ModelIdRange* set : closed) EXPECT_NE(row.models.data(), set) << "row " << i << " after its set's last row";
    EXPECT_EQ(row.flagsSet & row.flagsClear, 0u) << "row " << i;
    if (!SameSet(row, kRows[i + 1])) {
      EXPECT_TRUE(row.codes.empty() && row.flagsSet == 0 && row.flagsClear == 0) << "row " << i << " ends its set";
      closed.push_back(row.models.data());
    }
  }
}

// Every row decides for some model, code and flags (none is dead behind earlier rows), and there
// the lookup gives what the row says for every value: the value where the row keeps or allows
// it, else 0.
TEST(AllowedOutputBinRows, EveryRowDecidesSomeCaseAndTheLookupFollowsIt) {
  DWORD namedBits = 0;
  for (const Row& row : kRows) namedBits |= row.flagsSet;
  std::vector<DWORD> bits;
  for (DWORD b = 1; b != 0; b <<= 1)
    if (namedBits & b) bits.push_back(b);
  ASSERT_LE(bits.size(), 10u);
  for (size_t i = 0; i < kRows.size(); ++i) {
    const Row& row = kRows[i];
    const LONG model = row.models.empty() ? 1 : ModelOnlyLaterSetsHold(i);
    ASSERT_GE(model, 0) << "row " << i << ": every model of its set is in a set listed before";
    std::vector<DWORD> codes(row.codes.begin(), row.codes.end());
    if (codes.empty())
      for (DWORD c = 0; c <= 0xFF; ++c) codes.push_back(c);
    bool decided = false;
    for (size_t c = 0; c < codes.size() && !decided; ++c)
      for (unsigned subset = 0; subset < 1u << bits.size() && !decided; ++subset) {
        DWORD flags = row.flagsSet;
        for (size_t b = 0; b < bits.size(); ++b)
          if (subset & (1u << b)) flags |= bits[b];
        if (FirstMatch(model, codes[c], flags) != i) continue;
        decided = true;
        for (DWORD v = 0; v <= kHighestValue; ++v) {
          const DWORD expected = row.keep || (v < 32 && (row.allowed >> v & 1u)) ? v : 0;
          EXPECT_EQ(AllowedOutputBin(model, codes[c], flags, v), expected)
              << "row " << i << " model " << model << " code 0x" << std::hex << codes[c] << " flags 0x" << flags
              << std::dec << " value " << v;
        }
      }
    EXPECT_TRUE(decided) << "row " << i << " never decides";
  }
}

// A model no row's set holds keeps any value, whatever its finisher.
TEST(AllowedOutputBinRows, AModelOfNoSetKeepsItsValue) {
  std::vector<LONG> models(std::begin(kFarModels), std::end(kFarModels));
  for (LONG m = 0; m <= kLastModel; ++m) models.push_back(m);
  for (LONG m : models) {
    bool inSomeSet = false;
    for (const Row& row : kRows) inSomeSet |= !row.models.empty() && ModelIn(m, row.models);
    if (inSomeSet) continue;
    for (DWORD code : {0u, 0x15u, 0x28u, 0x2Eu})
      for (DWORD value : {4u, 19u, 30u, 200u}) ASSERT_EQ(AllowedOutputBin(m, code, 0x30, value), value) << "model " << m;
  }
}

// The third group is every model id of neither of the first two, and Z1 holds Y2's models.
TEST(FinishingGroupSets, TheGroupsMadeFromOthersHoldWhatTheyAreMadeOf) {
  std::vector<LONG> models(std::begin(kFarModels), std::end(kFarModels));
  for (LONG m = 0; m <= kLastModel; ++m) models.push_back(m);
  size_t inG3 = 0, inZ1 = 0;
  for (LONG m : models) {
    const bool g1 = InFinishingGroup(m, FinishingGroup::G1), g2 = InFinishingGroup(m, FinishingGroup::G2);
    ASSERT_EQ(InFinishingGroup(m, FinishingGroup::G3), !g1 && !g2) << "model " << m;
    ASSERT_EQ(InFinishingGroup(m, FinishingGroup::Z1), InFinishingGroup(m, FinishingGroup::Y2)) << "model " << m;
    inG3 += InFinishingGroup(m, FinishingGroup::G3);
    inZ1 += InFinishingGroup(m, FinishingGroup::Z1);
  }
  EXPECT_GT(inZ1, 0u);
  EXPECT_LT(inG3, models.size());
}

}  // namespace
