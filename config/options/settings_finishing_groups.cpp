/*
 * Answers from static tables which finishing group a model is in and whether an output-bin value
 * is allowed. Group membership is an array lookup by enum value. The bin check walks its rows in
 * table order, and the first row that fits model, finisher code and flags decides.
 */
#include "config/options/settings_finishing_groups.h"

#include <algorithm>

#include "config/options/model_id_sets.h"
#include "model_data/model_id_set_data.h"

namespace {

// Indexed by FinishingGroup.
constexpr ModelIdSet kGroups[] = {
    model_sets::kFinishingGroupS1, model_sets::kFinishingGroupS2, model_sets::kFinishingGroupS3,
    model_sets::kFinishingGroupS4, model_sets::kFinishingGroupG1, model_sets::kFinishingGroupG2,
    model_sets::kFinishingGroupG3, model_sets::kFinishingGroupY1, model_sets::kFinishingGroupY2,
    model_sets::kFinishingGroupZ1, model_sets::kFinishingGroupZ2, model_sets::kFinishingGroupP1,
    model_sets::kFinishingGroupT1,
};
// This checks the count only; the entries must also follow the enum's order, with T1 last.
static_assert(std::size(kGroups) == static_cast<size_t>(FinishingGroup::T1) + 1);

// The allowed-set word holds one bit a value.
constexpr DWORD kAllowedValueBits = 32;

// An empty code list accepts every finisher code, and a zero mask asks nothing. With flagsSet 1
// and flagsClear 4, flags 3 pass and flags 5 fail.
bool Matches(const model_sets::AllowedValueRow& row, DWORD code, DWORD flags) {
  if (!row.codes.empty() && std::find(row.codes.begin(), row.codes.end(), code) == row.codes.end()) return false;
  return (flags & row.flagsSet) == row.flagsSet && (flags & row.flagsClear) == 0;
}

}  // namespace

bool InFinishingGroup(LONG m, FinishingGroup group) {
  const size_t index = static_cast<size_t>(group);
  return index < std::size(kGroups) && ModelIn(m, kGroups[index]);
}

DWORD AllowedOutputBin(LONG model, DWORD finisherCode, DWORD accessoryFlags, DWORD value) {
  // A set's rows stand together: once the model is not in a row's set, the set's other rows
  // are passed without asking again.
  const ModelIdRange* notIn = nullptr;
  for (const model_sets::AllowedValueRow& row : model_sets::kAllowedOutputBins) {
    if (!row.models.empty()) {
      if (row.models.data() == notIn) continue;
      if (!ModelIn(model, row.models)) {
        notIn = row.models.data();
        continue;
      }
    }
    if (!Matches(row, finisherCode, accessoryFlags)) continue;
    if (row.keep) return value;
    // The range test comes first because shifting a DWORD by 32 or more is undefined. With allowed
    // 0x0B, value 3 is kept and value 2 becomes 0.
    return value < kAllowedValueBits && (row.allowed >> value & 1u) ? value : 0;
  }
  return value;
}
