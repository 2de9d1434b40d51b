// The lookup of devmode items and property numbers, built from the item list. A property number
// (100..332) stands for one item code; several items have two numbers.
#pragma once

#include "contracts/config/devmode_items.h"
#include "plat/basetypes.h"

struct DevmodeItemField {
  DWORD code;
  WORD offset;  // inside its block; for addresses, which address (see DM_GetProperty)
  DevmodeItemKind kind;
  BYTE flags;
  WORD size;  // bytes of a record, capacity of a text
};

// The item of an item code, or null when its block does not list it.
const DevmodeItemField* DM_LookupItem(DWORD itemCode);

// Item code of a property number or item code; 0 for a number that stands for nothing.
DWORD DM_PropertyToItem(DWORD id);

// Bytes a field occupies in its block.
DWORD DM_ItemFieldBytes(const DevmodeItemField& item);

// Every item and every (number, item) pair, for tests and the fuzz target.
struct DevmodePropertyNumber {
  WORD number;
  DWORD item;
};
const DevmodeItemField* DM_ItemTable(DWORD* count);
const DevmodePropertyNumber* DM_PropertyNumberTable(DWORD* count);
