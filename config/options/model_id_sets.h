// Sets of printer model ids as runs of ids. The named sets a rule tests come from the model data
// files (model_sets::k..., compiled from resources/modeldata): code names a set, never an id.
#pragma once

#include <span>

#include "plat/basetypes.h"

struct ModelIdRange {
  LONG first;
  LONG last;
};

using ModelIdSet = std::span<const ModelIdRange>;

constexpr bool ModelIn(LONG model, ModelIdSet set) {
  for (const ModelIdRange& r : set)
    if (model >= r.first && model <= r.last) return true;
  return false;
}
