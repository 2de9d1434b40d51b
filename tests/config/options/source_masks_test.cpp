// The source masks each condition leaves a model, as compiled from the model data's set lists.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "config/options/settings_source_masks.h"
#include "model_data/model_id_set_data.h"

namespace {

using MaskList = std::span<const model_sets::ModelSetValue>;

struct ConditionList {
  SourceCondition condition;
  MaskList rows;
  // A mask the hand-kept rows gave, before the masks were data: the first set's models.
  ModelIdSet pinnedSet;
  DWORD pinnedMask;
};

const ConditionList kLists[] = {
    {SourceCondition::TwoSided, model_sets::kTwoSidedSourceMasks, model_sets::kSourceMaskRow23, 0xFFFFB7F3},
    {SourceCondition::Duplex, model_sets::kDuplexSourceMasks, model_sets::kSourceMaskRow23, 0xFFFFB7F3},
    {SourceCondition::Finishing80, model_sets::kFinishing80SourceMasks, model_sets::kSourceMaskRow1, 0xFFEF57F7},
    {SourceCondition::Staple, model_sets::kStapleSourceMasks, model_sets::kSourceMaskRow23, 0xFFFFB7F3},
    {SourceCondition::Punch, model_sets::kPunchSourceMasks, model_sets::kSourceMaskRow16, 0xFFEF57F7},
    {SourceCondition::SaddleStitch, model_sets::kSaddleStitchSourceMasks, model_sets::kSourceMaskRow23, 0xFFFFB7F7},
};

constexpr LONG kLastModel = 70000;
constexpr DWORD kEverySource = 0xFFFFFFFFu;

// Every row of a list decides for some model (no earlier set already holds all of its models)
// and takes a source away (a mask of every source would say nothing); every model gets the mask
// of the first row holding it from its condition's list, and a model no row holds keeps every
// source.
TEST(SourceMasks, EachConditionGivesTheFirstListedSetsMask) {
  for (const ConditionList& list : kLists) {
    std::vector<int> decided(list.rows.size(), 0);
    for (LONG model = 0; model <= kLastModel; ++model) {
      DWORD expected = kEverySource;
      for (size_t i = 0; i < list.rows.size(); ++i) {
        if (!ModelIn(model, list.rows[i].models)) continue;
        expected = list.rows[i].value;
        ++decided[i];
        break;
      }
      ASSERT_EQ(SourceMaskOf(list.condition, model), expected)
          << "condition " << static_cast<int>(list.condition) << " model " << model;
    }
    for (size_t i = 0; i < list.rows.size(); ++i) {
      EXPECT_GT(decided[i], 0) << "condition " << static_cast<int>(list.condition) << " row " << i << " never decides";
      EXPECT_NE(list.rows[i].value, kEverySource) << "condition " << static_cast<int>(list.condition) << " row " << i;
    }
  }
}

TEST(SourceMasks, MasksKeptFromBeforeTheData) {
  for (const ConditionList& list : kLists) {
    ASSERT_FALSE(list.pinnedSet.empty());
    for (const ModelIdRange& r : list.pinnedSet)
      for (LONG model = r.first; model <= r.last; ++model)
        EXPECT_EQ(SourceMaskOf(list.condition, model), list.pinnedMask)
            << "condition " << static_cast<int>(list.condition) << " model " << model;
  }
}

}  // namespace
