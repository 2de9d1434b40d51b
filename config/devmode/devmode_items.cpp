/*
 * Builds constant tables from the item list and answers lookups on them: property numbers turn
 * into item codes through a direct map, item codes into field descriptions through a linear
 * search. A caller holding an id of either sort goes through DM_PropertyToItem first and hands the
 * result to DM_LookupItem.
 */
#include "config/devmode/devmode_items.h"

#include <iterator>

namespace {

constexpr DevmodeItemField kItems[] = {
#define DM_ITEM_ROW(name, id, block, offset, kind, size, flags) \
  {id, offset, DevmodeItemKind::kind, static_cast<BYTE>(flags), size},
    DM_ITEMS(DM_ITEM_ROW)
#undef DM_ITEM_ROW
};

constexpr DevmodePropertyNumber kNumbers[] = {
#define DM_NUMBER_ROW(number, name) {number, DM_Id(DevmodeItem::name)},
    DM_PROPERTY_NUMBERS(DM_NUMBER_ROW)
#undef DM_NUMBER_ROW
};

// Direct map of the numbers 100..332.
struct NumberMap {
  DWORD items[233] = {};
  constexpr NumberMap() {
    for (const DevmodePropertyNumber& n : kNumbers) items[n.number - 100] = n.item;
  }
};
constexpr NumberMap kNumberMap{};

}  // namespace

const DevmodeItemField* DM_LookupItem(DWORD itemCode) {
  for (const DevmodeItemField& item : kItems)
    if (item.code == itemCode) return &item;
  return nullptr;
}

DWORD DM_PropertyToItem(DWORD id) {
  // Ids from 0x10000 up pass through unchecked, so DM_LookupItem still has to confirm them. Below
  // that, 100 reads slot 0, 332 slot 232, and an unlisted number finds 0.
  if (id >= 0x10000) return id;
  if (id < 100 || id > 332) return 0;
  return kNumberMap.items[id - 100];
}

DWORD DM_ItemFieldBytes(const DevmodeItemField& item) { return DM_FieldBytes(item.kind, item.size); }

const DevmodeItemField* DM_ItemTable(DWORD* count) {
  *count = static_cast<DWORD>(std::size(kItems));
  return kItems;
}

const DevmodePropertyNumber* DM_PropertyNumberTable(DWORD* count) {
  *count = static_cast<DWORD>(std::size(kNumbers));
  return kNumbers;
}
