// Which paper sources each model can still feed once the job prints two-sided, duplexes,
// staples, punches or saddle-stitches: one AND mask of source bits per condition and model.
#pragma once

#include "config/options/model_id_sets.h"
#include "plat/basetypes.h"

enum class SourceCondition {
  TwoSided,      // devmode property PageArrangement is 2
  Duplex,        // bit 0x1 of PageOptionFlags
  Finishing80,   // bit 0x80 of the finishing word
  Staple,        // bit 0x10 of the finishing word
  Punch,         // bit 0x20 of the finishing word
  SaddleStitch,  // staple mode 3
};

// The mask of the condition for the model; all bits for a model the condition does not limit.
DWORD SourceMaskOf(SourceCondition condition, LONG model);
