/*
 * Places the private blocks of a devmode and finds them again through the header's offset table.
 * DM_LayoutBlocks packs the chosen blocks behind the header and records where each starts; the
 * block lookups read those entries, while the settings and extension parts are reached from the
 * fixed size. DM_IsSoundInternalDevmode checks a raw buffer of known length as a whole.
 */
#include "config/devmode/devmode_layout.h"

#include "config/devmode/devmode_bytes.h"

DWORD DM_DeclaredSize(const DEVMODEW* devmode) {
  const BYTE* p = DM_Bytes(devmode);
  return static_cast<DWORD>(DM_LoadU16(p + dmpub::kSize)) + DM_LoadU16(p + dmpub::kDriverExtra);
}

DWORD DM_LayoutBlocks(DEVMODEW* devmode, DWORD mask) {
  if ((mask & kAllBlocksMask) == 0) return 0;
  DWORD running = dmhdr::kEnd;
  for (DWORD i = 0; i < kBlockCount; ++i) {
    // Entry 0 marks an absent block for the lookups. Mask 3 gives entries 348 and 444, since the
    // page-setup block takes 96 bytes, and zeros for the other nine.
    DWORD entry = 0;
    if (mask & (1u << i)) {
      entry = running;
      running += kBlockSizes[i];
    }
    if (devmode != nullptr) DM_StoreU16(DM_Bytes(devmode) + dmhdr::kOffsetTable + 2 * i, entry);
  }
  if (devmode != nullptr) DM_StoreU16(DM_Bytes(devmode) + dmhdr::kFixedSize, running);
  return running;
}

DWORD DM_GetBlockOffset(const DEVMODEW* devmode, DWORD id) {
  INT index = DM_BlockIndex(id & 0xFF0000);
  if (devmode == nullptr || index < 0) return 0;
  return DM_LoadU16(DM_Bytes(devmode) + dmhdr::kOffsetTable + 2 * index);
}

const BYTE* DM_BlockInDevmode(const DEVMODEW* devmode, DWORD id) {
  if (devmode == nullptr) return nullptr;
  const BYTE* p = DM_Bytes(devmode);
  if (DM_LoadU16(p + dmpub::kSize) != dmpub::kPublicSize) return nullptr;
  DWORD declared = DM_DeclaredSize(devmode);
  // The offset table fills the last 22 bytes before 348, so the declared size must reach that far
  // before an entry may be read.
  if (declared < dmhdr::kEnd) return nullptr;
  DWORD offset = DM_GetBlockOffset(devmode, id);
  if (offset == 0) return nullptr;
  if (offset < dmhdr::kEnd || offset + DM_BlockSize(id) > declared) return nullptr;
  return p + offset;
}

BYTE* DM_BlockInDevmode(DEVMODEW* devmode, DWORD id) {
  return const_cast<BYTE*>(DM_BlockInDevmode(static_cast<const DEVMODEW*>(devmode), id));
}

BOOL DM_IsSoundInternalDevmode(const BYTE* bytes, SIZE_T bufferSize, DWORD settingsBlockBytes) {
  if (bytes == nullptr || bufferSize < dmhdr::kEnd) return FALSE;
  if (DM_LoadU16(bytes + dmpub::kSize) != dmpub::kPublicSize) return FALSE;
  SIZE_T declared = static_cast<SIZE_T>(dmpub::kPublicSize) + DM_LoadU16(bytes + dmpub::kDriverExtra);
  if (declared < dmhdr::kEnd || declared > bufferSize) return FALSE;
  for (DWORD i = 0; i < kBlockCount; ++i) {
    DWORD offset = DM_LoadU16(bytes + dmhdr::kOffsetTable + 2 * i);
    if (offset == 0) continue;
    if (offset < dmhdr::kEnd || offset + kBlockSizes[i] > declared) return FALSE;
  }
  LONG fixed = DM_LoadI16(bytes + dmhdr::kFixedSize);
  LONG settings = DM_LoadI16(bytes + dmhdr::kSettingsSize);
  LONG extension = DM_LoadI16(bytes + dmhdr::kExtensionSize);
  // The signs are settled before the sums below, because a negative part would turn huge or cancel
  // another part once converted to unsigned.
  if (fixed < static_cast<LONG>(dmhdr::kEnd) || settings < 0 || extension < 0) return FALSE;
  if (static_cast<SIZE_T>(fixed) + settings + extension > declared) return FALSE;
  if (static_cast<SIZE_T>(fixed) + settingsBlockBytes > declared) return FALSE;
  return TRUE;
}

BYTE* DM_SettingsPartInDevmode(DEVMODEW* devmode, DWORD partBytes, BOOL extension) {
  if (devmode == nullptr) return nullptr;
  BYTE* p = DM_Bytes(devmode);
  const ULONGLONG declared = DM_DeclaredSize(devmode);
  if (declared < dmhdr::kEnd) return nullptr;
  LONGLONG start = DM_LoadI16(p + dmhdr::kFixedSize);
  if (extension) {
    const LONG settings = DM_LoadI16(p + dmhdr::kSettingsSize);
    if (settings < 0) return nullptr;
    start += settings;
  }
  if (start < static_cast<LONGLONG>(dmhdr::kEnd)) return nullptr;
  // Summed in 64 bits, so a partBytes close to 4 GB cannot wrap round and pass the test.
  if (static_cast<ULONGLONG>(start) + partBytes > declared) return nullptr;
  return p + start;
}

BYTE* DM_SettingsBlockOfDevmode(PVOID devmode) {
  if (devmode == nullptr) return nullptr;
  BYTE* p = static_cast<BYTE*>(devmode);
  const SHORT offset = DM_LoadI16(p + dmhdr::kFixedSize);
  if (offset <= 0) return nullptr;
  return p + offset;
}
