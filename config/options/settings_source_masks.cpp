/*
 * Chooses a table by condition and scans it for the model, yielding a mask to AND with the source
 * bits. Rows pair a set of models with a mask, so where a model sits in two sets of one table, the
 * order of the rows decides.
 */
#include "config/options/settings_source_masks.h"

#include <span>

#include "config/options/model_id_sets.h"
#include "model_data/model_id_set_data.h"

namespace {

inline constexpr DWORD kAll = 0xFFFFFFFFu;

using MaskList = std::span<const model_sets::ModelSetValue>;

// A condition's masks are tried in order; the first set that holds the model gives its mask.
DWORD FirstMask(MaskList rows, LONG model) {
  for (const model_sets::ModelSetValue& row : rows)
    if (ModelIn(model, row.models)) return row.value;
  // All ones leaves every source bit as it was.
  return kAll;
}

}  // namespace

DWORD SourceMaskOf(SourceCondition condition, LONG model) {
  switch (condition) {
    case SourceCondition::TwoSided: return FirstMask(model_sets::kTwoSidedSourceMasks, model);
    case SourceCondition::Duplex: return FirstMask(model_sets::kDuplexSourceMasks, model);
    case SourceCondition::Finishing80: return FirstMask(model_sets::kFinishing80SourceMasks, model);
    case SourceCondition::Staple: return FirstMask(model_sets::kStapleSourceMasks, model);
    case SourceCondition::Punch: return FirstMask(model_sets::kPunchSourceMasks, model);
    case SourceCondition::SaddleStitch: return FirstMask(model_sets::kSaddleStitchSourceMasks, model);
  }
  // Reached only by a value outside the enumerators, which then limits nothing.
  return kAll;
}
