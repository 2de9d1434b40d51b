// The finishing reconciliation's questions to the model data: which group of printer models
// whose finishing rules agree a model is in, and which output-bin values its finisher allows.
// The members and the values are rows of resources/modeldata (finishing_rules.mdl and the sets
// the models' sections join).
#pragma once

#include "config/options/model_id_sets.h"
#include "plat/basetypes.h"

enum class FinishingGroup {
  S1,
  S2,
  S3,
  S4,
  G1,
  G2,
  G3,
  Y1,
  Y2,
  Z1,
  Z2,
  P1,
  T1,
};

bool InFinishingGroup(LONG model, FinishingGroup group);

// The output-bin value `value` as the model's finisher (`finisherCode`) and accessories
// (`accessoryFlags`) allow it: the value itself, or 0 when it lies outside the allowed set.
DWORD AllowedOutputBin(LONG model, DWORD finisherCode, DWORD accessoryFlags, DWORD value);
