// The interpreter of the private block's per-model rules.
#include "config/options/model_rules.h"

#include <algorithm>

namespace {

// Both sides are 64-bit so that a signed count and an unsigned 32-bit field compare by true value:
// -1 is less than 0, and 0x80000000 is greater. An unknown comparison fails, which skips the step.
bool Holds(int64_t actual, ModelRuleCompare compare, int64_t value) {
  switch (compare) {
    case kRuleEqual: return actual == value;
    case kRuleNotEqual: return actual != value;
    case kRuleLess: return actual < value;
    case kRuleLessOrEqual: return actual <= value;
    case kRuleGreater: return actual > value;
    case kRuleGreaterOrEqual: return actual >= value;
  }
  return false;
}

// Every condition must hold, and the first failure ends the test. A step without conditions always
// applies.
bool ConditionsHold(const ModelRuleStep& step, const BYTE* block, WORD pdlKind) {
  for (DWORD i = 0; i < step.conditionCount; ++i) {
    const ModelRuleCondition& c = step.conditions[i];
    int64_t actual = 0;
    switch (c.operand) {
      case kRuleOperandOptionCount:
        // The cast restores the sign, so a stored 0xFFFF compares as -1.
        actual = static_cast<SHORT>(GetPrivateField(block, private_field::OptionCount));
        break;
      case kRuleOperandPdlKind: actual = pdlKind; break;
      case kRuleOperandField: actual = GetPrivateField(block, *c.field); break;
    }
    if (!Holds(actual, c.compare, c.value)) return false;
  }
  return true;
}

DWORD Applied(const ModelRuleStep& step, DWORD old) {
  return step.assign == kRuleAddBits ? old | step.value : step.value;
}

}  // namespace

const ModelRules* MDL_FindModelRules(LONG model) {
  const ModelRules* end = kModelRules + kModelRuleCount;
  // The search depends on ascending model ids and stops at the first one not below the model. With
  // ids 10 and 20, asking for 15 lands on 20, hence the equality test afterwards.
  const ModelRules* found = std::lower_bound(
      kModelRules, end, model, [](const ModelRules& r, LONG id) { return static_cast<LONG>(r.modelId) < id; });
  return found != end && static_cast<LONG>(found->modelId) == model ? found : nullptr;
}

void MDL_ApplyInitialRules(BYTE* block, LONG model, WORD pdlKind) {
  const ModelRules* rules = MDL_FindModelRules(model);
  if (!rules) return;
  for (DWORD i = 0; i < rules->initialCount; ++i) {
    const ModelRuleStep& step = rules->initial[i];
    if (!ConditionsHold(step, block, pdlKind)) continue;
    // The result is stored at once, so later steps test and extend what earlier ones wrote;
    // reordering the rows can change the block.
    SetPrivateField(block, *step.target, Applied(step, GetPrivateField(block, *step.target)));
  }
}

// Conditions read the stored block, never the words being built, and the caller receives the words
// without the block changing.
CapabilityWords MDL_RefreshRuleWords(const BYTE* block, LONG model, WORD pdlKind) {
  CapabilityWords words;
  const ModelRules* rules = MDL_FindModelRules(model);
  if (!rules) return words;
  for (DWORD i = 0; i < rules->refreshCount; ++i) {
    const ModelRuleStep& step = rules->refresh[i];
    if (!ConditionsHold(step, block, pdlKind)) continue;
    // The target is recognised by its offset; a step aimed at any other field has no effect here.
    DWORD* word = step.target->offset == private_field::CapabilityWord.offset ? &words.capability
                  : step.target->offset == private_field::FeatureWord.offset  ? &words.feature
                  : step.target->offset == private_field::ExtraWord.offset    ? &words.extra
                                                                              : nullptr;
    // Bits gather on the fresh word, not the stored one: adding 0x1 and then 0x4 gives 0x5, and
    // old bits drop out.
    if (word) *word = Applied(step, *word);
  }
  return words;
}
