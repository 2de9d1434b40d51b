/*
 * Supplies two small heap objects whose first members are function pointers, so a caller works
 * through the object itself. The accessor finds strings and binary resources in the owner's
 * resource DLL or its moduleB, decided per resource. The builder collects font substitutions in
 * one block: Reserve must come first, then Add for each entry, then a single Commit that hands the
 * block to the printer-data writer. Both keep a plain pointer to their ConfigObject, which has to
 * outlive them.
 */
#include "config/object/sub_objects.h"

#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "config/object/config_printer.h"
#include "config/object/config_tables.h"
#include "plat/resource.h"

namespace {

// Without a resource DLL, moduleB serves everything; with a DLL but no function in the
// MDLFN_ResourceChoice slot, the DLL does. Otherwise that function decides for each id and type,
// so two lookups may end in different modules.
HMODULE ChooseModule(ConfigObject* o, DWORD id, DWORD type) {
  if (o->resourceDll == nullptr) return o->moduleB;
  auto choose = CFG_ModuleSlot<BOOL (*)(HostInterface*, DWORD, DWORD)>(o, MDLFN_ResourceChoice);
  if (choose == nullptr) return o->resourceDll;
  return choose(&o->host, id, type) ? o->resourceDll : o->moduleB;
}

BOOL RES_Release(ResourceAccessor* self) {
  if (self == nullptr) return FALSE;
  // The accessor holds resourceDll only if its own CFG_LoadResourceDll succeeded, so this free
  // pairs with that one load.
  if (self->resourceDll != nullptr && self->owner != nullptr) CFG_FreeResourceDll(self->owner);
  return CFG_HeapFree(self);
}

INT RES_LoadString(ResourceAccessor* self, UINT id, WCHAR* buffer, INT capacity) {
  // A capacity of 0 must not reach LoadStringW, which would then store a pointer to the resource
  // in the buffer instead of copying text.
  if (self == nullptr || buffer == nullptr || capacity <= 0) return 0;
  HMODULE module = ChooseModule(self->owner, id, 6);
  return LoadStringW(module, id, buffer, capacity);
}

void* RES_LoadResource(ResourceAccessor* self, DWORD id, DWORD type, DWORD* size) {
  if (size != nullptr) *size = 0;
  if (self == nullptr) return nullptr;
  HMODULE module = ChooseModule(self->owner, id, type);
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
  if (info == nullptr) return nullptr;
  HGLOBAL data = LoadResource(module, info);
  if (data == nullptr) return nullptr;
  if (size != nullptr) *size = SizeofResource(module, info);
  // The pointer leads into the loaded module: the caller must not free it or use it after the
  // module is unloaded.
  return LockResource(data);
}

void RES_Trace(ResourceAccessor*, PCSTR) {}

BOOL FST_Release(FontSubstBuilder* self) {
  if (self == nullptr) return FALSE;
  CFG_HeapFree(self->block);
  return CFG_HeapFree(self);
}

BOOL FST_Reserve(FontSubstBuilder* self, DWORD count) {
  if (self == nullptr || count == 0 || count > 0xFFFF) return FALSE;
  CFG_HeapFree(self->block);
  // 12 bytes of header, the entries' share and a 2-byte end mark: count 2 gives 268 + 14 = 282.
  // The limit of 0xFFFF keeps the product far below 32-bit overflow.
  const DWORD size = count * kFontSubstEntryBytes + 14;
  self->block = static_cast<BYTE*>(CFG_Alloc(size));
  if (self->block == nullptr) return FALSE;
  DM_StoreU32(self->block + 0, count * kFontSubstEntryBytes + 2);
  DM_StoreU32(self->block + 4, 0);
  DM_StoreU32(self->block + 8, 0);
  self->blockSize = size;
  self->capacity = count;
  self->firstEntry = self->block + 12;
  self->writePosition = 12;
  return TRUE;
}

// Characters of a face name up to its first tab or NUL, at most the face bound.
DWORD FaceLength(PCWSTR face) {
  DWORD n = 0;
  while (n < kFontSubstFaceChars && face[n] != 0 && face[n] != u'\t') ++n;
  return n;
}

BOOL FST_Add(FontSubstBuilder* self, PCWSTR faceA, PCWSTR faceB, WORD value) {
  if (self == nullptr || self->block == nullptr || faceA == nullptr || faceA[0] == 0) return FALSE;
  if (DM_LoadU32(self->block + 8) >= self->capacity) return FALSE;
  const DWORD lengthA = FaceLength(faceA);
  const DWORD lengthB = faceB != nullptr ? FaceLength(faceB) : 0;
  // Both names with their terminators plus two 16-bit words: "Arial" and "Helv" take 2 * (6 + 5) +
  // 4 = 26 bytes, moving writePosition from 12 to 38.
  const DWORD entryBytes = 2 * (lengthA + 1 + lengthB + 1) + 4;
  // The entry and the terminator after it must fit the block; a face longer than the bound is
  // cut, so one entry never exceeds its 134-byte share.
  if (static_cast<SIZE_T>(self->writePosition) + entryBytes + 2 > self->blockSize) return FALSE;
  BYTE* p = self->block + self->writePosition;
  for (DWORD i = 0; i < lengthA; ++i, p += 2) DM_StoreWChar(p, faceA[i]);
  DM_StoreWChar(p, 0), p += 2;
  for (DWORD i = 0; i < lengthB; ++i, p += 2) DM_StoreWChar(p, faceB[i]);
  DM_StoreWChar(p, 0), p += 2;
  DM_StoreU16(p, value), p += 2;
  DM_StoreU16(p, 0), p += 2;
  // This end mark is not counted in writePosition, so the next Add overwrites it and the list
  // stays terminated after each entry.
  DM_StoreWChar(p, 0);
  self->writePosition += entryBytes;
  DM_StoreU32(self->block + 4, DM_LoadU32(self->block + 4) + entryBytes);
  DM_StoreU32(self->block + 8, DM_LoadU32(self->block + 8) + 1);
  return TRUE;
}

BOOL FST_Commit(FontSubstBuilder* self) {
  if (self == nullptr || self->block == nullptr) return FALSE;
  if (static_cast<SIZE_T>(self->writePosition) + 2 > self->blockSize) return FALSE;
  DM_StoreWChar(self->block + self->writePosition, 0);
  // The end mark counts as used only now, so a single 26-byte entry is written as 28 bytes. Each
  // call adds 2 again, which is why Commit belongs once, after the last Add.
  DM_StoreU32(self->block + 4, DM_LoadU32(self->block + 4) + 2);
  BOOL written = CFG_WriteFontSubstBlock(self->owner, self->block, self->blockSize);
  ConfigObject* o = self->owner;
  // The cached table goes even when writing failed, since some values may already have changed;
  // clearing the slot keeps the freed pointer out of reach.
  CFG_HeapFree(o->cachedTables[2].data);
  o->cachedTables[2] = {};
  return written;
}

}  // namespace

BOOL CFG_CreateResourceAccessor(ConfigObject* o, void** out) {
  auto* accessor = static_cast<ResourceAccessor*>(CFG_Alloc(sizeof(ResourceAccessor)));
  if (accessor == nullptr) return FALSE;
  accessor->Release = RES_Release;
  accessor->LoadString = RES_LoadString;
  accessor->LoadResource = RES_LoadResource;
  accessor->Trace = RES_Trace;
  accessor->owner = o;
  accessor->moduleB = o->moduleB;
  // On failure resourceDll is not assigned, yet RES_Release tests it, so this relies on CFG_Alloc
  // returning zeroed memory.
  if (CFG_LoadResourceDll(o)) accessor->resourceDll = o->resourceDll;
  *out = accessor;
  return TRUE;
}

BOOL CFG_CreateFontSubstBuilder(ConfigObject* o, void** out) {
  auto* builder = static_cast<FontSubstBuilder*>(CFG_Alloc(sizeof(FontSubstBuilder)));
  if (builder == nullptr) return FALSE;
  builder->Release = FST_Release;
  builder->Reserve = FST_Reserve;
  builder->Add = FST_Add;
  builder->Commit = FST_Commit;
  builder->owner = o;
  *out = builder;
  return TRUE;
}

BOOL CFG_WriteFontSubstBlock(ConfigObject* o, const BYTE* table, DWORD blockSize) {
  if (table == nullptr || o->printerName == nullptr || blockSize < 12) return FALSE;
  const DWORD used = DM_LoadU32(table + 4);
  const DWORD count = DM_LoadU32(table + 8);
  // The value written is exactly the used bytes behind the header, which must lie in the block.
  if (static_cast<SIZE_T>(used) + 12 > blockSize) return FALSE;
  // The first failure ends the sequence; values stored before it are not rolled back here.
  if (!CFG_WritePrinterDwordCode(o, u"FontSubstTableSize", used, 5)) return FALSE;
  if (!CFG_WritePrinterDwordCode(o, u"FontSubstTableNum", count, 4)) return FALSE;
  return CFG_WritePrinterChunked(o, u"FontSubstTable", table + 12, used, 3);
}
