/*
 * Turns an internal devmode into its exported form: public part and header, a tag area at byte
 * 338, and a value area right behind the tags. DM_PackPrivate runs without cursors to count and
 * with cursors to write. The counts taken from the default devmode are cached in the ConfigObject
 * and fix where the value area starts, so they must be known before anything is written.
 */
#include "config/export/export_devmode.h"

#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/export/stream_writer.h"
#include "config/object/config_object.h"
#include "config/object/config_tables.h"

inline constexpr DWORD kFlags80NoDriverIcm = 0x800000;

DWORD DM_ExportedDevmodeSize(ConfigObject* o) {
  if (o->exportedDevmodeSize != 0 && o->exportedTagCount != 0 && o->exportedValueCount != 0)
    return o->exportedDevmodeSize;
  DEVMODEW* defaults = DM_BuildDefaultDevmode(o, 0, 0);
  if (defaults == nullptr) return 0;
  DevmodeStreamWriter counter{};
  const DWORD counts = DM_PackPrivate(o, defaults, nullptr, &counter);
  const DWORD tags = counts >> 16;
  const DWORD values = counts & 0xFFFF;
  o->exportedTagCount = static_cast<WORD>(tags);
  o->exportedValueCount = static_cast<WORD>(values);
  // Rounded up to a multiple of 4: 100 tags and 500 values give 938 bytes, stored as 940.
  o->exportedDevmodeSize = (kExportedTagArea + tags + values + 3) & ~3u;
  return o->exportedDevmodeSize;
}

DWORD CFG_GetExportedDevmodeSize(ConfigObject* o) { return DM_ExportedDevmodeSize(o); }

BOOL CFG_ExportInternalDevmode(ConfigObject* o, DEVMODEW* output, DEVMODEW* internal) {
  if (o == nullptr || output == nullptr || internal == nullptr) return FALSE;
  if (o->exportedTagCount == 0 || o->exportedValueCount == 0) o->exportedDevmodeSize = 0;
  const DWORD size = DM_ExportedDevmodeSize(o);
  if (size == 0) return FALSE;
  // The internal devmode is ours, but a damaged one must not be followed past its end.
  if (!DM_IsSoundInternalDevmode(DM_Bytes(internal), DM_DeclaredSize(internal), CFG_ModuleSettingsBytes(o)))
    return FALSE;
  // A devmode that packs to another shape than the default would overrun the areas.
  DevmodeStreamWriter counter{};
  const DWORD expected = DM_PackPrivate(o, internal, nullptr, &counter);
  // The tag count must match exactly because the value area starts right behind exportedTagCount
  // bytes; fewer values just leave zeros at the end.
  if ((expected >> 16) != o->exportedTagCount || (expected & 0xFFFF) > o->exportedValueCount) return FALSE;
  BYTE* out = DM_Bytes(output);
  BYTE* in = DM_Bytes(internal);
  std::memset(out, 0, size);
  std::memcpy(out, in, dmhdr::kFormFlags);  // public part and header words 220..239
  // Keeps the top four bits and sets bit 0: 0xA5C2 becomes 0xA001. The import drops bit 0 again.
  DM_StoreU16(out + dmhdr::kFormFlags, (DM_LoadU16(in + dmhdr::kFormFlags) & 0xF001) | 1);
  DM_StoreU32(out + dmhdr::kVersion, kPrivateVersion);
  std::memcpy(out + dmhdr::kFixedSize, in + dmhdr::kFixedSize, dmhdr::kModelName - dmhdr::kFixedSize);
  std::memcpy(out + dmhdr::kModelName, in + dmhdr::kModelName, 2 * dmhdr::kModelNameChars);
  DM_StoreU16(out + dmhdr::kModelName + 2 * (dmhdr::kModelNameChars - 1), 0);
  std::memcpy(out + dmhdr::kExtensionSize, in + dmhdr::kExtensionSize, 2);

  if (BYTE* b2 = DM_BlockInDevmode(internal, DevmodeBlock::PageSetup)) {
    // This has to come before the writing pass, which packs this same block. The exported
    // dmICMMethod then reads 3, and FinishPageSetupBlock puts the saved method back on import.
    if (!(DM_LoadU32(b2 + dmb2::kRenderingFlags) & kFlags80NoDriverIcm)) {
      std::memcpy(b2 + dmb2::kSavedIcmMethod, in + dmpub::kICMMethod, 4);
      DM_StoreU32(out + dmpub::kFields, DM_LoadU32(out + dmpub::kFields) | DM_ICMMETHOD);
      DM_StoreU32(out + dmpub::kICMMethod, 3);
    }
  }
  DM_StoreU16(out + dmpub::kDriverExtra, size - dmpub::kPublicSize);

  DevmodeStreamWriter writer{};
  writer.tagCursor = out + kExportedTagArea;
  writer.valueCursor = out + kExportedTagArea + o->exportedTagCount;
  const DWORD counts = DM_PackPrivate(o, internal, out, &writer);
  // writer.flags is filled in by the module's part during packing, so the kind can't be chosen
  // earlier.
  DM_StoreU16(out + dmhdr::kHeaderKind, (writer.flags & 1) ? kExportedHeaderKindFlagged : kExportedHeaderKind);
  return counts != 0;
}
