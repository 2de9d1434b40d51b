/*
 * Turns a devmode from outside into one of three output forms, picked by the mode number given to
 * DM_ConvertDevmode. The exported form is reached through the internal layout: the source is
 * imported when its private part can be used, otherwise its public fields are merged over a
 * default devmode, and the result is exported. The public form needs no internal layout and goes
 * through DM_CopyPublicPart, which lets the destination's header words decide length and version,
 * so callers store those first. Failures recorded here go to the configuration object.
 */
#include "config/sources/devmode_convert.h"

#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_classify.h"
#include "config/devmode/devmode_layout.h"
#include "config/export/export_devmode.h"
#include "config/merge/devmode_merge.h"
#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "config/object/config_tables.h"
#include "config/sources/devmode_import.h"
#include "plat/errors.h"

namespace {

inline constexpr DWORD kErrorInvalid = 87;
inline constexpr DWORD kErrorTooSmall = 122;
inline constexpr WORD kSize400 = 212;
inline constexpr WORD kSize401 = 220;
inline constexpr DWORD kMinimumPrivateForSignature = 8;
inline constexpr DWORD kSignatureCompared = 6;  // "Kyrel" and its terminator

BOOL Fail(ConfigObject* o, DWORD code) {
  CFG_SetLastErrorOf(o, code);
  return FALSE;
}

// Looks at the first bytes behind the public part, which ends at dmSize. The private length is
// tested first, so a devmode that declares less than 8 private bytes is never compared.
bool CarriesMakerSignature(const BYTE* source) {
  const WORD size = DM_LoadU16(source + dmpub::kSize);
  if (DM_LoadU16(source + dmpub::kDriverExtra) < kMinimumPrivateForSignature) return false;
  return std::memcmp(source + size, kMakerSignature, kSignatureCompared) == 0;
}

BOOL ToExported(ConfigObject* o, const BYTE* source, BYTE* output, DWORD* size) {
  if (source == nullptr || output == nullptr) return Fail(o, kErrorInvalid);
  if (DM_LoadU16(source + dmpub::kSpecVersion) == kSpecVersion320) {
    if (size == nullptr || *size < kPublic320Size) return Fail(o, kErrorTooSmall);
    // The output is a 188-byte public devmode whatever its buffer held before.
    DM_StoreU16(output + dmpub::kSize, kPublic320Size);
    // The copy takes its length and dmSpecVersion from the destination's dmSize, so 188 has to be
    // stored before this call.
    DM_CopyPublicPart(source, output, *size < kPublic320Size ? *size : kPublic320Size);
    *size = kPublic320Size;
    return TRUE;
  }
  const DWORD needed = CFG_GetExportedDevmodeSize(o);
  if (needed == 0) return FALSE;
  if (size == nullptr || *size < needed) {
    if (size != nullptr) *size = needed;
    return Fail(o, kErrorTooSmall);
  }
  BOOL result = FALSE;
  bool done = false;
  const auto* sourceDm = reinterpret_cast<const DEVMODEW*>(source);
  if (CarriesMakerSignature(source)) {
    const WORD kind = CFG_ClassifyDevmode(o, sourceDm, nullptr, nullptr);
    // These kinds bring no private settings this driver can take over, so done stays false and the
    // public merge below handles them.
    if (kind != DMKIND_ExportedOtherPdl && kind != DMKIND_Older500OtherPdl && kind != DMKIND_Unusable) {
      auto* internal = static_cast<DEVMODEW*>(CFG_Alloc(o->internalDevmodeSize));
      if (internal == nullptr) return FALSE;
      if (CFG_ImportDevmodeInto(o, internal, sourceDm, 0)) {
        result = CFG_ExportInternalDevmode(o, reinterpret_cast<DEVMODEW*>(output), internal);
        // Set once the import succeeds, even if the export fails: the fallback is for sources that
        // cannot be imported, not for a second try at exporting.
        done = true;
      }
      CFG_HeapFree(internal);
    }
  }
  if (!done) {
    DEVMODEW* copy = DM_BuildDefaultDevmode(o, 1, 1);
    if (copy == nullptr) return FALSE;
    std::memcpy(DM_Bytes(copy) + dmpub::kDeviceName, source + dmpub::kDeviceName, 2 * dmpub::kDeviceNameChars);
    if (DM_MergePublicOnly(o, sourceDm, copy))
      result = CFG_ExportInternalDevmode(o, reinterpret_cast<DEVMODEW*>(output), copy);
    CFG_HeapFree(copy);
  }
  *size = needed;
  return result;
}

BOOL ToPublic320(ConfigObject* o, const BYTE* source, BYTE* output, DWORD* size) {
  if (source == nullptr) return Fail(o, kErrorInvalid);
  const bool roomy = size != nullptr && *size >= kPublic320Size;
  // Written before the checks, so a call with a null output or a short size still learns that 188
  // bytes are needed.
  if (size != nullptr) *size = kPublic320Size;
  if (!roomy || output == nullptr) return Fail(o, kErrorTooSmall);
  // DM_CopyPublicPart keeps these words as it finds them in the destination; a dmDriverExtra of
  // zero declares that no private part follows.
  DM_StoreU16(output + dmpub::kDriverVersion, 0);
  DM_StoreU16(output + dmpub::kDriverExtra, 0);
  DM_StoreU16(output + dmpub::kSpecVersion, kSpecVersion320);
  DM_StoreU16(output + dmpub::kSize, kPublic320Size);
  DM_CopyPublicPart(source, output, kPublic320Size);
  return TRUE;
}

BOOL DriverDefault(ConfigObject* o, BYTE* output, DWORD* size) {
  const DWORD needed = CFG_GetExportedDevmodeSize(o);
  const bool roomy = size != nullptr && *size >= needed;
  if (size != nullptr) *size = needed;
  if (needed == 0) return FALSE;
  if (!roomy || output == nullptr) return Fail(o, kErrorTooSmall);
  DEVMODEW* defaults = DM_BuildDefaultDevmode(o, 0, 1);
  if (defaults == nullptr) return FALSE;
  return CFG_ExportInternalDevmode(o, reinterpret_cast<DEVMODEW*>(output), defaults);
}

}  // namespace

void DM_CopyPublicPart(const BYTE* source, BYTE* destination, DWORD limit) {
  // Saved because the copy below runs over them.
  const WORD driverVersion = DM_LoadU16(destination + dmpub::kDriverVersion);
  const WORD ownSize = DM_LoadU16(destination + dmpub::kSize);
  const WORD driverExtra = DM_LoadU16(destination + dmpub::kDriverExtra);
  const WORD specVersion = DM_LoadU16(destination + dmpub::kSpecVersion);
  DWORD bytes = DM_LoadU16(source + dmpub::kSize);
  // The shortest bound wins: a source dmSize of 220, a destination dmSize of 188 and a limit of
  // 200 give 188 after these two steps.
  if (ownSize < bytes) bytes = ownSize;
  if (limit < bytes) bytes = limit;
  if (dmpub::kPublicSize < bytes) bytes = dmpub::kPublicSize;
  std::memmove(destination, source, bytes);
  DM_StoreU16(destination + dmpub::kDriverVersion, driverVersion);
  DM_StoreU16(destination + dmpub::kSize, ownSize);
  DM_StoreU16(destination + dmpub::kDriverExtra, driverExtra);
  if (ownSize == kPublic320Size)
    DM_StoreU16(destination + dmpub::kSpecVersion, kSpecVersion320);
  else if (ownSize == kSize400)
    DM_StoreU16(destination + dmpub::kSpecVersion, kSpecVersion400);
  else if (ownSize == kSize401)
    DM_StoreU16(destination + dmpub::kSpecVersion, kSpecVersion401);
  else
    DM_StoreU16(destination + dmpub::kSpecVersion, specVersion);
}

BOOL DM_ConvertDevmode(ConfigObject* o, DWORD_PTR, const DEVMODEW* source, void* output, DWORD* size, DWORD mode) {
  // Without an object there is nowhere to record an error.
  if (o == nullptr) return FALSE;
  const BYTE* in = DM_Bytes(source);
  auto* out = static_cast<BYTE*>(output);
  switch (mode) {
    case DMCONVERT_ToExported: return ToExported(o, in, out, size);
    case DMCONVERT_ToPublic320: return ToPublic320(o, in, out, size);
    case DMCONVERT_DriverDefault: return DriverDefault(o, out, size);
    default: return FALSE;
  }
}
