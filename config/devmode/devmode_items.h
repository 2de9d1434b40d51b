// Devmode items and property numbers. An item code names a field: bits 16..23 its block
// (0x10000 the private header, 0x20000..0xC0000 the private blocks), the low 16 bits the field.
// A property number (100..332) stands for one item code; several items have two numbers.
#pragma once

#include "plat/basetypes.h"

enum class DevmodeItemKind : BYTE {
  U8,
  I16,
  U16,
  U32,
  Record,     // fixed-size bytes, `size` long
  AnsiText,   // capacity `size` bytes
  WideText,   // capacity `size` characters
  Address,    // an address inside the devmode, read only
};

enum DevmodeItemFlag : BYTE {
  DMITEM_ReadOnly = 1,        // writing fails
  DMITEM_IgnoreWrite = 2,     // writing succeeds and changes nothing (name checksums)
  DMITEM_NeedsExtension = 4,  // reading fails while the extension part size is 0
};

struct DevmodeItem {
  DWORD code;
  WORD offset;  // inside its block; for addresses, which address (see DM_GetProperty)
  DevmodeItemKind kind;
  BYTE flags;
  WORD size;    // bytes of a record, capacity of a text
};

// The item of an item code, or null when its block does not list it.
const DevmodeItem* DM_LookupItem(DWORD itemCode);

// Item code of a property number or item code; 0 for a number that stands for nothing.
DWORD DM_PropertyToItem(DWORD id);

// Bytes a field occupies in its block.
DWORD DM_ItemFieldBytes(const DevmodeItem& item);

// Every item and every (number, item) pair, for tests and the fuzz target.
struct DevmodePropertyNumber {
  WORD number;
  DWORD item;
};
const DevmodeItem* DM_ItemTable(DWORD* count);
const DevmodePropertyNumber* DM_PropertyNumberTable(DWORD* count);
