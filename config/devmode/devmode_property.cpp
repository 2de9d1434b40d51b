/*
 * Reads and writes single devmode items by property number or item code. DM_GetProperty and
 * DM_WriteProperty both turn the id into an item code, find the base (the devmode itself for
 * header items, otherwise the item's block) and then the field description, whose kind decides
 * which sizes are accepted and how the bytes are copied. An id that names no item fails the call,
 * as does a devmode without the item's block.
 */
#include "config/devmode/devmode_property.h"

#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_items.h"
#include "config/devmode/devmode_layout.h"

namespace {

// The header is the devmode itself, usable only when the declared size covers it.
const BYTE* HeaderOf(const DEVMODEW* devmode) {
  const BYTE* p = DM_Bytes(devmode);
  if (DM_LoadU16(p + dmpub::kSize) != dmpub::kPublicSize) return nullptr;
  if (DM_DeclaredSize(devmode) < dmhdr::kEnd) return nullptr;
  return p;
}

const BYTE* BaseOf(const DEVMODEW* devmode, DWORD itemCode) {
  if (devmode == nullptr) return nullptr;
  // Header item offsets count from the start of the devmode, not from byte 220, so the base here
  // is the devmode itself.
  if ((itemCode & 0xFF0000) == kHeaderBlockId) return HeaderOf(devmode);
  return DM_BlockInDevmode(devmode, itemCode);
}

// Counts a text's characters within the caller's size; no terminator inside counts as 0.
DWORD MeasureAnsi(const BYTE* text, DWORD sizeBytes) {
  for (DWORD i = 0; i < sizeBytes; ++i)
    if (text[i] == 0) return i;
  return 0;
}
// Works in characters: the caller halves its byte size, so 5 bytes count as two characters and the
// odd byte is not read.
DWORD MeasureWide(const BYTE* text, DWORD chars) {
  for (DWORD i = 0; i < chars; ++i)
    if (DM_LoadU16(text + 2 * i) == 0) return i;
  return 0;
}

DWORD ReadSourceScalar(const void* value, LONG size, DWORD width) {
  // Size 0 means the value travels in the pointer argument itself; otherwise the pointer is
  // followed for width bytes.
  if (size == 0) return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(value));
  const BYTE* p = static_cast<const BYTE*>(value);
  if (width == 1) return p[0];
  if (width == 2) return DM_LoadU16(p);
  return DM_LoadU32(p);
}

}  // namespace

const BYTE* DM_ItemField(const DEVMODEW* devmode, DWORD itemCode) {
  const DevmodeItemField* item = DM_LookupItem(itemCode);
  // The offset of an address item selects one of several addresses and is no position, so there is
  // no field to point to.
  if (item == nullptr || item->kind == DevmodeItemKind::Address) return nullptr;
  const BYTE* base = BaseOf(devmode, itemCode);
  return base == nullptr ? nullptr : base + item->offset;
}

BOOL DM_GetProperty(const DEVMODEW* devmode, DWORD id, void* buffer, DWORD sizeArg) {
  DWORD code = DM_PropertyToItem(id);
  if (buffer == nullptr || code == 0 || devmode == nullptr) return FALSE;
  // Only the low 16 bits count, taken as signed: 0x10004 acts as 4, and 0xFFFF becomes -1 and is
  // refused.
  const LONG size = static_cast<SHORT>(sizeArg);
  if (size <= 0) return FALSE;
  const BYTE* base = BaseOf(devmode, code);
  if (base == nullptr) return FALSE;
  const DevmodeItemField* item = DM_LookupItem(code);
  if (item == nullptr) return FALSE;
  // This takes base as the start of the devmode, so the flag fits header items only.
  if ((item->flags & DMITEM_NeedsExtension) && DM_LoadI16(base + dmhdr::kExtensionSize) == 0) return FALSE;
  BYTE* out = static_cast<BYTE*>(buffer);
  const BYTE* field = base + item->offset;
  switch (item->kind) {
    case DevmodeItemKind::U8:
    case DevmodeItemKind::I16:
    case DevmodeItemKind::U16:
    case DevmodeItemKind::U32: {
      if (size != 1 && size != 2 && size != 4) return FALSE;
      // Signed fields are sign-extended: a stored 0xFFFF read with size 4 gives 0xFFFFFFFF as I16
      // but 0x0000FFFF as U16.
      DWORD v = 0;
      if (item->kind == DevmodeItemKind::U8)
        v = field[0];
      else if (item->kind == DevmodeItemKind::I16)
        v = static_cast<DWORD>(static_cast<LONG>(DM_LoadI16(field)));
      else if (item->kind == DevmodeItemKind::U16)
        v = DM_LoadU16(field);
      else
        v = DM_LoadU32(field);
      // Stores the low byte first, so a smaller size truncates without an error: 0x0102 read with
      // size 1 gives 0x02.
      for (LONG i = 0; i < size; ++i) out[i] = static_cast<BYTE>(v >> (8 * i));
      return TRUE;
    }
    case DevmodeItemKind::Record:
    case DevmodeItemKind::AnsiText:
    case DevmodeItemKind::WideText: {
      DWORD bytes = DM_ItemFieldBytes(*item);
      if (static_cast<DWORD>(size) < bytes) return FALSE;
      std::memcpy(out, field, bytes);
      return TRUE;
    }
    case DevmodeItemKind::Address: {
      // An address is a pointer-sized word on this build.
      if (static_cast<DWORD>(size) < sizeof(UINT_PTR)) return FALSE;
      const DWORD declared = DM_DeclaredSize(devmode);
      LONG offset = 0;
      // Offset 0 gives the devmode, 1 the settings part, 2 the extension part. With a fixed size
      // of 444 and a settings size of 100 these are bytes 0, 444 and 544.
      if (item->offset >= 1) offset += DM_LoadI16(base + dmhdr::kFixedSize);
      if (item->offset >= 2) offset += DM_LoadI16(base + dmhdr::kSettingsSize);
      // An offset equal to the declared size passes and yields the end address, so success does
      // not promise readable bytes there.
      if (offset < 0 || static_cast<DWORD>(offset) > declared) return FALSE;
      UINT_PTR address = reinterpret_cast<UINT_PTR>(base + offset);
      std::memcpy(out, &address, sizeof address);
      return TRUE;
    }
  }
  return FALSE;
}

// The checks of each kind come before its first store, so a refused write leaves the devmode as it
// was.
BOOL DM_WriteProperty(DEVMODEW* devmode, DWORD id, const void* value, DWORD sizeArg, DWORD* written) {
  DWORD code = DM_PropertyToItem(id);
  if (value == nullptr || code == 0 || devmode == nullptr) return FALSE;
  const LONG size = static_cast<SHORT>(sizeArg);
  BYTE* base = const_cast<BYTE*>(BaseOf(devmode, code));
  if (base == nullptr) return FALSE;
  const DevmodeItemField* item = DM_LookupItem(code);
  if (item == nullptr || (item->flags & DMITEM_ReadOnly)) return FALSE;
  // Reports success without storing and leaves *written untouched, so a caller that looks at it
  // has to preset it.
  if (item->flags & DMITEM_IgnoreWrite) return TRUE;
  BYTE* field = base + item->offset;
  switch (item->kind) {
    case DevmodeItemKind::U8:
      // Always the byte the value points to (the low byte of a little-endian integer of the
      // given width); sizes that are no integer width fail.
      if (size != 0 && size != 1 && size != 2 && size != 4) return FALSE;
      field[0] = *static_cast<const BYTE*>(value);
      break;
    case DevmodeItemKind::I16:
    case DevmodeItemKind::U16:
      if (size != 0 && size != 2) return FALSE;
      DM_StoreU16(field, ReadSourceScalar(value, size, 2));
      break;
    case DevmodeItemKind::U32:
      if (size != 0 && size != 4) return FALSE;
      DM_StoreU32(field, ReadSourceScalar(value, size, 4));
      break;
    case DevmodeItemKind::Record:
      // The callers pass the whole record; a shorter buffer is refused rather than half-copied.
      if (static_cast<DWORD>(size) != item->size || size <= 0) return FALSE;
      std::memcpy(field, value, item->size);
      break;
    case DevmodeItemKind::AnsiText: {
      if (size < 0) return FALSE;
      const BYTE* text = static_cast<const BYTE*>(value);
      DWORD length = MeasureAnsi(text, static_cast<DWORD>(size));
      if (length > item->size) return FALSE;
      // The field is cleared before the copy, so value must not point into it. The clearing also
      // supplies the terminator and wipes the rest of a longer old text.
      std::memset(field, 0, item->size);
      // A text that exactly fills the capacity loses its last character to the terminator: with a
      // capacity of 32, 31 characters are kept whole, 32 are cut to 31, and 33 were refused above.
      DWORD copy = length < item->size ? length : item->size - 1u;
      std::memcpy(field, text, copy);
      break;
    }
    case DevmodeItemKind::WideText: {
      if (size < 0) return FALSE;
      const BYTE* text = static_cast<const BYTE*>(value);
      DWORD length = MeasureWide(text, static_cast<DWORD>(size) / 2);
      if (length > item->size) return FALSE;
      // The capacity of a wide text counts characters, hence the doubling here and in the copy.
      std::memset(field, 0, 2u * item->size);
      DWORD copy = length < item->size ? length : item->size - 1u;
      std::memcpy(field, text, 2u * copy);
      break;
    }
    case DevmodeItemKind::Address: return FALSE;
  }
  // Reports the item code even when the caller passed a property number.
  if (written != nullptr) *written = code;
  return TRUE;
}
