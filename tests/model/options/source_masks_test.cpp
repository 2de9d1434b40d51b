// The source masks compiled from the model data give every model, under every condition, the mask
// the hand-written rows gave.
#include <gtest/gtest.h>

#include <span>

#include "model/options/settings_source_masks.h"
#include "model_data/model_id_set_data.h"

namespace {

struct ConditionList {
  SourceCondition condition;
  std::span<const model_sets::ModelSetValue> rows;
};

const ConditionList kLists[] = {
    {SourceCondition::TwoSided, model_sets::kTwoSidedSourceMasks},
    {SourceCondition::Duplex, model_sets::kDuplexSourceMasks},
    {SourceCondition::Finishing80, model_sets::kFinishing80SourceMasks},
    {SourceCondition::Staple, model_sets::kStapleSourceMasks},
    {SourceCondition::Punch, model_sets::kPunchSourceMasks},
    {SourceCondition::SaddleStitch, model_sets::kSaddleStitchSourceMasks},
};

// The first matching row wins, so row order matters where model sets overlap. With no match the
// result is 0xFFFFFFFF, and the compiled list must then give the same.
DWORD FirstOf(std::span<const model_sets::ModelSetValue> rows, LONG model) {
  for (const model_sets::ModelSetValue& r : rows)
    if (ModelIn(model, r.models)) return r.value;
  return 0xFFFFFFFFu;
}

TEST(SourceMasks, CompiledListsGiveTheHandWrittenMasks) {
  // The range runs past 65535, so ids that do not fit in 16 bits are compared too. ASSERT_EQ ends
  // the whole test at the first model that differs, leaving later lists unchecked.
  for (const ConditionList& list : kLists)
    for (LONG model = 0; model <= 70000; ++model)
      ASSERT_EQ(SourceMaskOf(list.condition, model), FirstOf(list.rows, model))
          << "condition " << static_cast<int>(list.condition) << " model " << model;
}

}  // namespace
