// The item lists of the exported devmode stream: for every private block, which item id holds
// which field, under which type code. The packer and the reader both walk these tables, so what
// is written and what is read back can never drift apart.
#pragma once

#include "plat/basetypes.h"

// Type codes of the stream.
enum StreamType : BYTE {
  STYPE_I16 = 1,
  STYPE_U8 = 2,
  STYPE_U32 = 3,
  STYPE_I8 = 4,  // as array element: ANSI character
  STYPE_I32 = 5,
  STYPE_U16 = 6,
  STYPE_I32B = 7,
  STYPE_U16B = 8,  // as array element: wide character
  STYPE_U32B = 10,
  STYPE_RawBlock = 13,  // 180 bytes
  STYPE_Raw8 = 14,
  STYPE_SizePair = 15,
  STYPE_Rect = 16,
  STYPE_Nested = 100,
};

struct StreamList;

struct StreamItem {
  BYTE id;
  BYTE type;                 // the scalar, raw or nested type; for arrays the element type
  WORD offset;               // of the field inside its block
  BYTE elements;             // 0 for a single value; otherwise an array of that many elements
  const StreamList* nested;  // for STYPE_Nested
};

struct StreamList {
  const StreamItem* items;
  DWORD count;
};

// Top-level section of a block.
struct StreamSection {
  BYTE sectionId;
  DWORD blockId;
  BYTE type;                // STYPE_Nested or STYPE_RawBlock
  const StreamList* items;  // null for the raw block
};

inline constexpr BYTE kSectionModulePart = 0x65;
inline constexpr BYTE kSectionExtensionPart = 0xC9;

// The eleven sections in stream order.
const StreamSection* DM_StreamSections(DWORD* count);
// The section of a section id, null when the id names no block.
const StreamSection* DM_SectionById(BYTE sectionId);

// Value bytes of a scalar or raw type code, 0 for codes that carry no value of their own.
DWORD DM_StreamTypeBytes(BYTE type);
// Bytes one array element of that element type takes in the stream and in its field.
inline DWORD DM_ArrayElementBytes(BYTE type) { return type == STYPE_U16B ? 2 : 1; }
// Bytes the field of an item occupies in its block.
DWORD DM_StreamFieldBytes(const StreamItem& item);
