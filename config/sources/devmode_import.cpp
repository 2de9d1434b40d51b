/*
 * Brings a devmode into the internal layout in stages: classify the source, widen it if its
 * strings are ANSI, hand it to the importer its kind calls for, then complete the extension's part
 * and let the module adjust the target. Each stage needs a usable result from those before it, and
 * a failure can leave the target partly written.
 */
#include "config/sources/devmode_import.h"

#include "config/sources/older_devmode.h"

#include <cstring>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_classify.h"
#include "config/devmode/devmode_layout.h"
#include "config/export/export_devmode.h"
#include "config/export/import_exported.h"
#include "config/object/config_methods.h"
#include "config/object/config_object.h"
#include "config/object/extension_dll.h"
#include "config/object/config_tables.h"

BOOL CFG_ImportDevmodeInto(ConfigObject* o, DEVMODEW* target, const DEVMODEW* source, DWORD convertFlag,
                           SIZE_T sourceBytes) {
  if (o == nullptr || target == nullptr || source == nullptr) return FALSE;
  const BYTE* bytes = DM_Bytes(source);
  DevmodeClassifyInput input{bytes, sourceBytes == kSourceSizeUnknown ? kDevmodeBufferSizeUnknown : sourceBytes,
                             CFG_DescriptionPdlId(CFG_GetDescriptionCached(o)), o->devmodeCharset};
  WORD charset = 0;
  DWORD convert = convertFlag;
  WORD kind = DM_ClassifyDevmodeBytes(input, &charset, &convert);
  const SIZE_T declared = DM_DeclaredDevmodeSize(bytes, kind, charset);
  // With no size from the caller, the size the devmode declares is the bound given to the
  // importers.
  const SIZE_T held = sourceBytes == kSourceSizeUnknown ? declared : sourceBytes;

  std::vector<BYTE> converted;
  const DEVMODEW* exported = source;
  SIZE_T exportedBytes = held;
  // The classifier received convert by address, so this is its answer and not just the caller's
  // flag. The kind found for the original still selects the importer after a conversion; a failed
  // conversion turns it into DMKIND_Unusable.
  if (convert != 0 && kind != DMKIND_Unusable) {
    converted.assign(DM_ExportedDevmodeSize(o), 0);
    if (converted.empty() || !CFG_ConvertAnsiDevmode(o, bytes, held, converted.data(), converted.size())) {
      kind = DMKIND_Unusable;
    } else {
      exported = reinterpret_cast<const DEVMODEW*>(converted.data());
      exportedBytes = converted.size();
    }
  }
  BOOL ok = FALSE;
  switch (kind) {
    case DMKIND_Exported:
    case DMKIND_ExportedOtherPdl:
    case DMKIND_ExportedEarlier:
      ok = DM_ImportExported(o, exported, target, exportedBytes);
      // Only a devmode that came through the ANSI conversion gets the module's fixup.
      if (ok && !converted.empty()) {
        if (auto fixup = CFG_ModuleSlot<PFN_HOST_FixupAfterConvert>(o, MDLFN_FixupAfterConvert))
          fixup(&o->host, target);
      }
      break;
    case DMKIND_Older500:
    case DMKIND_Older500OtherPdl:
    case DMKIND_OlderEarly: ok = DM_ImportOlder(o, target, exported, held); break;
    default: ok = FALSE; break;
  }
  if (ok && o->extensionTable != nullptr) {
    // A devmode made without the extension brings no part of it: the default's part stands in.
    BYTE* t = DM_Bytes(target);
    // A size equal to the extension's own means the importer filled the part. DM_ImportOlder, for
    // one, leaves 0 here when it read no extension items.
    if (DM_LoadU16(t + dmhdr::kExtensionSize) != o->extensionSettingsBytes) {
      DM_StoreU16(t + dmhdr::kExtensionSize, o->extensionSettingsBytes);
      DEVMODEW* defaults = DM_BuildDefaultDevmode(o, 0, 0);
      BYTE* to = DM_SettingsPartInDevmode(target, o->extensionSettingsBytes, TRUE);
      BYTE* from = defaults != nullptr ? DM_SettingsPartInDevmode(defaults, o->extensionSettingsBytes, TRUE) : nullptr;
      if (to == nullptr)
        ok = FALSE;
      else if (from != nullptr)
        std::memcpy(to, from, o->extensionSettingsBytes);
    }
  }
  if (ok) {
    using PFN_AfterImport = BOOL (*)(HostInterface*, DEVMODEW*, DWORD);
    if (auto after = CFG_ModuleSlot<PFN_AfterImport>(o, MDLFN_AfterImport)) after(&o->host, target, kind);
  }
  return ok;
}
