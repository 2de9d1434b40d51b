// Sets of printer model ids as single ids and inclusive ranges: the per-model rules read as
// data, e.g. ModelIn(m, {5, 8, {2065, 2068}}).
#pragma once

#include <initializer_list>

#include "plat/basetypes.h"

struct ModelIdRange {
  constexpr ModelIdRange(LONG id) : first(id), last(id) {}
  constexpr ModelIdRange(LONG from, LONG to) : first(from), last(to) {}
  LONG first;
  LONG last;
};

using ModelIdSet = std::initializer_list<ModelIdRange>;

constexpr bool ModelIn(LONG model, ModelIdSet set) {
  for (const ModelIdRange& r : set)
    if (model >= r.first && model <= r.last) return true;
  return false;
}
