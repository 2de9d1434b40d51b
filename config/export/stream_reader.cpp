/*
 * Decodes the two areas of an exported stream into private blocks. Ids, types and array counts
 * come from the tag cursor, field bytes from the value cursor, and both must move on together,
 * even for items that are dropped. DM_ReadItemList finds the table entry for an id, and ReadItem
 * converts from the stream's type to the field's width. Failure is kept in r->status: once
 * cleared, further reads fail too, so callers can check it once after a whole list.
 */
#include "config/export/stream_reader.h"

#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/export/stream_items.h"

namespace {

bool Ok(const SettingsStreamContext* r) { return r->status == 1; }
void Fail(SettingsStreamContext* r) { r->status = 0; }

bool IsSigned(BYTE type) { return type == STYPE_I16 || type == STYPE_I8 || type == STYPE_I32 || type == STYPE_I32B; }

// A scalar of the stream's own type, widened to 32 bits.
bool ReadScalar(SettingsStreamContext* r, BYTE type, LONG* value) {
  const DWORD width = DM_StreamTypeBytes(type);
  // Refuses codes without a value and records wider than the four-byte buffer.
  if (width == 0 || width > 4) {
    Fail(r);
    return false;
  }
  BYTE bytes[4] = {};
  if (!DM_ReadValueBytes(r, bytes, width)) return false;
  DWORD v = DM_LoadU32(bytes);
  // Sign extension: a 16-bit 0xFFFE becomes 0xFFFFFFFE, which is -2. The width test also avoids a
  // shift by 32 bits, which is undefined.
  if (IsSigned(type) && width < 4 && (bytes[width - 1] & 0x80)) v |= ~0u << (8 * width);
  *value = static_cast<LONG>(v);
  return true;
}

// A narrower field keeps the low bytes: 300 stored into one byte becomes 44.
void StoreScalar(BYTE* field, DWORD width, LONG value) {
  if (width == 1)
    field[0] = static_cast<BYTE>(value);
  else if (width == 2)
    DM_StoreU16(field, static_cast<DWORD>(value));
  else
    DM_StoreU32(field, static_cast<DWORD>(value));
}

// Lists nest no deeper than this in any stream the driver writes.
constexpr DWORD kMaxSkipDepth = 8;

void SkipItem(SettingsStreamContext* r, DWORD depth);

void SkipList(SettingsStreamContext* r, DWORD depth) {
  if (depth > kMaxSkipDepth) return Fail(r);
  BYTE id = 0;
  while (Ok(r) && DM_ReadTagByte(r, &id) && id != 0) SkipItem(r, depth);
}

// Steps over an item whose id has just been read; only scalars, raw records and nested lists
// can be told apart without the item's table entry.
void SkipItem(SettingsStreamContext* r, DWORD depth) {
  BYTE type = 0;
  if (!DM_ReadTagByte(r, &type)) return;
  if (type == STYPE_Nested) return SkipList(r, depth + 1);
  const DWORD bytes = DM_StreamTypeBytes(type);
  if (bytes == 0) return Fail(r);
  // Holds the largest value DM_StreamTypeBytes returns. Skipping reads the bytes instead of just
  // moving the cursor, so the end of the area is checked as usual.
  BYTE scratch[180];
  DM_ReadValueBytes(r, scratch, bytes);
}

// The stream's element count and width may differ from the field's; the field is cleared first, so
// unused elements are 0.
void ReadArray(SettingsStreamContext* r, const StreamItem& item, BYTE* block) {
  BYTE type = 0, count = 0;
  if (!DM_ReadTagByte(r, &type) || !DM_ReadTagByte(r, &count)) return;
  const DWORD streamWidth = DM_ArrayElementBytes(type);
  const DWORD fieldWidth = DM_ArrayElementBytes(item.type);
  // An array that is too long keeps one element less than the field holds, leaving a closing zero:
  // 40 characters into 32 store 31. Exactly 32 are all stored.
  const DWORD stored = count > item.elements ? item.elements - 1u : count;
  BYTE* field = block + item.offset;
  std::memset(field, 0, DM_StreamFieldBytes(item));
  for (DWORD i = 0; i < count && Ok(r); ++i) {
    BYTE element[2] = {};
    if (!DM_ReadValueBytes(r, element, streamWidth)) return;
    // Surplus elements are still read, or the next item would start in the middle of this one.
    if (i >= stored) continue;
    // Narrow characters are widened with a zero byte; wide ones going into a narrow field lose
    // their high byte.
    const WORD c = streamWidth == 2 ? DM_LoadU16(element) : element[0];
    if (fieldWidth == 2)
      DM_StoreU16(field + 2 * i, c);
    else
      field[i] = static_cast<BYTE>(c);
  }
}

void ReadItem(SettingsStreamContext* r, const StreamItem& item, BYTE* block, BOOL strict) {
  if (item.elements != 0) return ReadArray(r, item, block);
  BYTE type = 0;
  if (!DM_ReadTagByte(r, &type)) return;
  if (item.type == STYPE_Nested) {
    if (type != STYPE_Nested) return Fail(r);
    // maxId isn't passed on, so an id limit applies to the outer list and not to lists nested in
    // it.
    return DM_ReadItemList(r, *item.nested, block, strict);
  }
  const DWORD fieldBytes = DM_StreamFieldBytes(item);
  if (type >= STYPE_RawBlock && type <= STYPE_Rect) {
    // A raw record goes only into a field of its own size.
    if (DM_StreamTypeBytes(type) != fieldBytes) return Fail(r);
    DM_ReadValueBytes(r, block + item.offset, fieldBytes);
    return;
  }
  // A field wider than four bytes accepts a raw record of its size but no scalar.
  if (fieldBytes > 4) return Fail(r);
  LONG value = 0;
  if (ReadScalar(r, type, &value)) StoreScalar(block + item.offset, fieldBytes, value);
}

}  // namespace

BOOL DM_ReadTagByte(SettingsStreamContext* r, BYTE* out) {
  if (!Ok(r) || r->descriptorCursor == nullptr || r->descriptorCursor > r->descriptorLast) {
    Fail(r);
    return FALSE;
  }
  *out = *r->descriptorCursor++;
  return TRUE;
}

BOOL DM_ReadValueBytes(SettingsStreamContext* r, BYTE* out, DWORD count) {
  if (!Ok(r) || r->valueCursor == nullptr) {
    Fail(r);
    return FALSE;
  }
  if (count == 0) return TRUE;
  // valueLast is inclusive, so a cursor standing on it still has one byte left.
  const SIZE_T left = r->valueCursor > r->valueLast ? 0 : static_cast<SIZE_T>(r->valueLast - r->valueCursor) + 1;
  if (left < count) {
    Fail(r);
    return FALSE;
  }
  std::memcpy(out, r->valueCursor, count);
  r->valueCursor += count;
  return TRUE;
}

// Returns no result: callers must check the status afterwards. An id that appears twice is read
// twice, and the later value stays.
void DM_ReadItemList(SettingsStreamContext* r, const StreamList& list, BYTE* block, BOOL strict, BYTE maxId) {
  BYTE id = 0;
  while (Ok(r) && DM_ReadTagByte(r, &id) && id != 0) {
    const StreamItem* item = nullptr;
    for (DWORD i = 0; i < list.count && id <= maxId; ++i)
      if (list.items[i].id == id) item = &list.items[i];
    if (item != nullptr)
      ReadItem(r, *item, block, strict);
    else if (strict)
      Fail(r);
    else
      SkipItem(r, 0);
  }
}
