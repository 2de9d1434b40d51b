// The per-model rules of the module private block, as rows compiled from the model data files:
// the steps that fill a model's initial block and those that recompute its capability words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/options/private_block_layout.h"
#include "plat/basetypes.h"

enum ModelRuleOperand : BYTE {
  kRuleOperandOptionCount,  // the block's OptionCount, signed
  kRuleOperandPdlKind,      // the printer's PDL kind (0x100, 0x110, 0x200)
  kRuleOperandField,        // a field of the block
};

enum ModelRuleCompare : BYTE {
  kRuleEqual,
  kRuleNotEqual,
  kRuleLess,
  kRuleLessOrEqual,
  kRuleGreater,
  kRuleGreaterOrEqual,
};

struct ModelRuleCondition {
  ModelRuleOperand operand;
  const PrivateField* field;  // kRuleOperandField only
  ModelRuleCompare compare;
  int64_t value;
};

enum ModelRuleAssign : BYTE {
  kRuleSet,      // the field takes the value
  kRuleAddBits,  // the value's bits are added to the field
};

// One step: when every condition holds, the target takes (or gains the bits of) the value.
struct ModelRuleStep {
  const PrivateField* target;
  ModelRuleAssign assign;
  DWORD value;
  const ModelRuleCondition* conditions;
  DWORD conditionCount;
};

// A bit of an option or mask word and what it stands for (a text id, a flag, a finisher code).
struct ModelBitValue {
  DWORD bit;
  DWORD value;
};

// A model's steps, run in the order written: at initialisation on the zeroed block, at refresh on
// the three capability words (cleared first); and the option levels a converted block may keep.
struct ModelRules {
  DWORD modelId;
  const ModelRuleStep* initial;
  DWORD initialCount;
  const ModelRuleStep* refresh;
  DWORD refreshCount;
  const WORD* optionLevels;  // null: every level is kept
  DWORD optionLevelCount;
  WORD optionLevelOtherwise;          // the level that replaces any other
  const ModelBitValue* feederGroups;  // its own feeder groups of the paper-source list, in order
  DWORD feederGroupCount;
  const ModelBitValue* accessoryFlags;  // the second accessory mask: flags added per bit
  DWORD accessoryFlagCount;
  const ModelBitValue* accessoryCodes;  // the finisher code of the first bit present
  DWORD accessoryCodeCount;
};

// The rules in model id order.
extern const ModelRules kModelRules[];
extern const size_t kModelRuleCount;

// The rules of a model; null for a model without any.
const ModelRules* MDL_FindModelRules(LONG model);

// The three words a refresh recomputes.
struct CapabilityWords {
  DWORD capability = 0;
  DWORD feature = 0;
  DWORD extra = 0;
};

// Runs a model's initial steps on a block whose defaults are already in place.
void MDL_ApplyInitialRules(BYTE* block, LONG model, WORD pdlKind);
// The three words by a model's refresh steps, from the block's OptionCount and other fields.
CapabilityWords MDL_RefreshRuleWords(const BYTE* block, LONG model, WORD pdlKind);
