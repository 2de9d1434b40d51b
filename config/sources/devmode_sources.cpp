/*
 * Builds the devmodes a configuration object works with by layering sources over the driver's
 * built default. The default devmode takes in the printer's own; the current one starts from the
 * cached default and takes in the user's devmode after the settings profile, if one applies, has
 * been merged into it. Each source is classified first, and what cannot be used whole is reduced
 * to its public fields or to the defaults. The work happens in temporary buffers of the internal
 * size, so a builder hands out a finished devmode or null.
 */
#include "config/sources/devmode_sources.h"

#include <cstring>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_classify.h"
#include "config/devmode/devmode_layout.h"
#include "config/merge/devmode_merge.h"
#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "config/object/config_printer.h"
#include "config/object/config_tables.h"
#include "contracts/config/paper_records.h"
#include "config/qmd/qmd_description.h"
#include "config/sources/devmode_import.h"
#include "config/sources/stored_devmodes.h"
#include "config/spooler/spl_layer.h"
#include "plat/eventlog.h"

namespace {

constexpr DWORD kSettingsRefusedEventId = 0x80000003;  // warning severity

// A job's devmode of this driver that the checks refuse loses its private settings to the
// defaults. The job still prints, so the user is told here that what was chosen is not used.
void ReportRefusedSettings(const ConfigObject* o) {
  HANDLE source = RegisterEventSourceW(nullptr, u"KyrelPrinterDriver3");
  if (source == nullptr) return;
  LPCWSTR strings[2] = {o->printerName != nullptr ? o->printerName : u"?",
                        u"the job's driver settings are damaged or hold a value outside its range; the job is "
                        u"printed with the printer's default settings in their place"};
  ReportEventW(source, EVENTLOG_WARNING_TYPE, 0, kSettingsRefusedEventId, nullptr, 2, 0, strings, nullptr);
  DeregisterEventSource(source);
}

// Without a template the caller has to fill the buffer before reading it; the result is null when
// the allocation fails.
DEVMODEW* NewDevmode(ConfigObject* o, const DEVMODEW* from) {
  auto* dm = static_cast<DEVMODEW*>(CFG_Alloc(o->internalDevmodeSize));
  if (dm != nullptr && from != nullptr) std::memcpy(dm, from, o->internalDevmodeSize);
  return dm;
}

// Classification that reads nothing beyond the bytes the caller holds.
WORD Classify(ConfigObject* o, const DEVMODEW* dm, SIZE_T bytes, WORD* charset, DWORD* convert) {
  DevmodeClassifyInput input{DM_Bytes(dm), bytes == kSourceSizeUnknown ? kDevmodeBufferSizeUnknown : bytes,
                             CFG_DescriptionPdlId(CFG_GetDescriptionCached(o)), o->devmodeCharset};
  return DM_ClassifyDevmodeBytes(input, charset, convert);
}

// Tests bits 8 to 11 of the kind alone: 0x102 passes, 0x202 does not.
bool IsExportKind(WORD kind) { return (kind & 0xF00) == 0x100; }

// The devmode was made for this printer model: wide layout, current public version and the
// description's model name in its header.
bool MadeForThisModel(ConfigObject* o, const BYTE* dm) {
  const PrinterDescription* d = CFG_GetDescriptionCached(o);
  if (d == nullptr || DM_LoadU16(dm + dmpub::kSpecVersion) != 0x401) return false;
  for (DWORD i = 0; i < dmhdr::kModelNameChars; ++i) {
    const WCHAR c = DM_LoadWChar(dm + dmhdr::kModelName + 2 * i);
    if (c != d->general.modelName[i]) return false;
    if (c == 0) return true;
  }
  // Reached when the name fills the whole field without a terminator; it then matches only if the
  // description's name ends at the same length.
  return d->general.modelName[dmhdr::kModelNameChars] == 0;
}

void NotePaperOfUser(ConfigObject* o, const BYTE* dm) {
  if ((DM_LoadU32(dm + dmpub::kFields) & DM_PAPERSIZE) && DM_LoadI16(dm + dmpub::kPaperSize) == kUserDefinedPaperId &&
      DM_LoadI16(dm + dmpub::kPaperWidth) != 0 && DM_LoadI16(dm + dmpub::kPaperLength) != 0) {
    o->userPaperWidth = DM_LoadI16(dm + dmpub::kPaperWidth);
    o->userPaperLength = DM_LoadI16(dm + dmpub::kPaperLength);
    o->userPaperSource = 2;
  }
  // Also runs for a user paper noted by an earlier call, and comes after the new size is stored,
  // so DM_GetPaperList finds that size on the object.
  if (o->userPaperSource != 0) DM_GetPaperList(o, 1);
}

}  // namespace

DEVMODEW* CFG_BuildDefaultDevmode(ConfigObject* o) {
  DWORD printerBytes = 0;
  DEVMODEW* printer = CFG_GetPrinterDevmode(o, &printerBytes);
  WORD kind = DMKIND_Unusable;
  WORD charset = 0;
  if (printer != nullptr && !CFG_IsRealPrinterHandle(o)) {
    // An emulated handle carries no devmode of the printer's own.
    CFG_HeapFree(printer);
    printer = nullptr;
  }
  if (printer != nullptr) {
    kind = Classify(o, printer, printerBytes, &charset, nullptr);
    // A devmode for another PDL or of no usable form adds nothing, so the built default stands
    // alone.
    if (kind == DMKIND_ExportedOtherPdl || kind == DMKIND_Older500OtherPdl || kind == DMKIND_Unusable) {
      CFG_HeapFree(printer);
      printer = nullptr;
    }
  }
  const DEVMODEW* built = DM_GetDefaultDevmode(o, 0);
  DEVMODEW* fresh = NewDevmode(o, built);
  if (built == nullptr || fresh == nullptr) {
    CFG_HeapFree(fresh);
    CFG_HeapFree(printer);
    return nullptr;
  }
  if (printer != nullptr) {
    DEVMODEW* temp = NewDevmode(o, nullptr);
    bool ready = false;
    if (temp != nullptr) {
      ready = CFG_ImportDevmodeInto(o, temp, printer, IsExportKind(kind) ? 1 : 0, printerBytes) != FALSE;
      // CFG_ImportDevmodeInto has no case for public-only devmodes and refuses them, so their
      // public fields are laid over a copy of the defaults here, provided the character set
      // matches.
      if (!ready && kind == DMKIND_PublicOnly && charset == o->devmodeCharset) {
        std::memcpy(temp, built, o->internalDevmodeSize);
        ready = DM_MergePublicOnly(o, printer, temp, printerBytes) != FALSE;
      }
      // A failed merge puts the built default back, whatever the merge had already changed in
      // fresh.
      if (ready && !DM_MergeDevmode(o, 2, temp, fresh)) std::memcpy(fresh, built, o->internalDevmodeSize);
    }
    CFG_HeapFree(temp);
    CFG_HeapFree(printer);
  }
  return fresh;
}

DEVMODEW* CFG_BuildCurrentDevmode(ConfigObject* o) {
  const DEVMODEW* defaults = CFG_GetDefaultDevmodeCached(o, 0);
  if (defaults == nullptr) return nullptr;
  const DEVMODEW* user = o->userDevmodeCopy;
  // With no user devmode the profile step is not reached either.
  if (user == nullptr) return NewDevmode(o, defaults);

  // work gathers what the user chose; result starts as the defaults and takes work in at the end.
  DEVMODEW* result = NewDevmode(o, defaults);
  DEVMODEW* work = NewDevmode(o, nullptr);
  if (result == nullptr || work == nullptr) {
    CFG_HeapFree(result);
    CFG_HeapFree(work);
    return nullptr;
  }
  const BYTE* u = DM_Bytes(user);
  WORD charset = 0;
  DWORD convert = 0;
  const WORD kind = CFG_ClassifyDevmode(o, user, &charset, &convert);
  if (kind == DMKIND_PublicOnly || kind == DMKIND_Unusable) {
    std::memcpy(work, defaults, o->internalDevmodeSize);
  } else if (charset == o->devmodeCharset) {
    const bool ours = (kind == DMKIND_Exported || kind == DMKIND_ExportedEarlier) && MadeForThisModel(o, u);
    const bool refused = ours && !CFG_ImportDevmodeInto(o, work, user, 0);
    if (refused) ReportRefusedSettings(o);
    if (!ours || refused) {
      // Only the public part survives; the zeroed private part holds no model name for the
      // MadeForThisModel test further down.
      std::memset(work, 0, o->internalDevmodeSize);
      std::memcpy(work, u, dmpub::kPublicSize);
    }
  } else if (convert == 0 || !CFG_ImportDevmodeInto(o, work, user, convert)) {
    std::memcpy(work, defaults, o->internalDevmodeSize);
  }
  // work holds the defaults at this point, so the user's public fields go on top of them.
  if (kind == DMKIND_PublicOnly && charset == o->devmodeCharset) DM_MergePublicOnly(o, user, work);

  bool ok = CFG_ApplyCurrentProfile(o, work) != FALSE;
  if (ok) {
    const BYTE* w = DM_Bytes(work);
    NotePaperOfUser(o, w);
    // A complete devmode of this model is merged as it stands. Anything else first has its public
    // fields put over a copy of the defaults, so that its private part does not reach the result.
    if (DM_LoadU16(w + dmpub::kSize) == dmpub::kPublicSize && MadeForThisModel(o, w)) {
      ok = DM_MergeDevmode(o, 0, work, result) != FALSE;
    } else {
      DEVMODEW* base = NewDevmode(o, defaults);
      ok = base != nullptr;
      if (ok) {
        DM_MergePublicOnly(o, work, base);
        ok = DM_MergeDevmode(o, 0, base, result) != FALSE;
      }
      CFG_HeapFree(base);
    }
  }
  CFG_HeapFree(work);
  if (!ok) {
    CFG_HeapFree(result);
    return nullptr;
  }
  return result;
}

BOOL CFG_ApplyProfileDevmode(ConfigObject* o, DEVMODEW* devmode, const DEVMODEW* profile, SIZE_T profileBytes) {
  WORD charset = 0;
  const WORD kind = Classify(o, profile, profileBytes, &charset, nullptr);
  // A profile of another kind or character set is skipped as a success, leaving the devmode
  // untouched.
  if ((kind != DMKIND_Exported && kind != DMKIND_ExportedEarlier) || charset != o->devmodeCharset) return TRUE;
  DEVMODEW* temp = NewDevmode(o, nullptr);
  if (temp == nullptr) return FALSE;
  BOOL ok = CFG_ImportDevmodeInto(o, temp, profile, 0, profileBytes);
  if (ok) {
    // The profile brings its settings; the devmode keeps what the user chose for this job.
    BYTE* t = DM_Bytes(temp);
    const BYTE* d = DM_Bytes(devmode);
    BYTE* tb = DM_BlockInDevmode(temp, DevmodeBlock::PageSetup);
    const BYTE* db = DM_BlockInDevmode(devmode, DevmodeBlock::PageSetup);
    if (tb != nullptr && db != nullptr) {
      std::memcpy(tb + 4, db + 4, 2);
      const DWORD own = DM_LoadU32(db);
      DWORD flags = DM_LoadU32(tb);
      // Bit 1 of the profile is dropped when the devmode has bit 0 without bit 1: own 1 with flags
      // 3 gives 1. The OR that follows can only add bits 0, 1 and 8 to 10, while the kCopied bits
      // are replaced whether set or clear.
      if ((own & 1) && !(own & 2)) flags &= ~2u;
      flags |= own & 0x703;
      constexpr DWORD kCopied = 0xE0003800;  // bits 11-13 and 29-31
      flags = (flags & ~kCopied) | (own & kCopied);
      DM_StoreU32(tb, flags);
    }
    BYTE* tc = DM_BlockInDevmode(temp, DevmodeBlock::StoredJob);
    const BYTE* dc = DM_BlockInDevmode(devmode, DevmodeBlock::StoredJob);
    if (tc != nullptr && dc != nullptr) std::memcpy(tc, dc, 35);
    BYTE* tn = DM_BlockInDevmode(temp, DevmodeBlock::SettingsName);
    const BYTE* dn = DM_BlockInDevmode(devmode, DevmodeBlock::SettingsName);
    if (tn != nullptr && dn != nullptr) std::memcpy(tn, dn, 64);
    // Copied into temp because the merge below lays temp over devmode and would otherwise bring in
    // the profile's values for these fields.
    for (DWORD at : {dmpub::kOrientation, dmpub::kPaperSize, dmpub::kCopies, dmpub::kDefaultSource,
                     dmpub::kPrintQuality, dmpub::kDuplex})
      std::memcpy(t + at, d + at, 2);
    ok = DM_MergeDevmode(o, 1, temp, devmode);
  }
  CFG_HeapFree(temp);
  return ok;
}

BOOL CFG_ApplyCurrentProfile(ConfigObject* o, DEVMODEW* devmode) {
  // Both values have value codes of their own: a handle that emulates a printer keeps them in
  // fields of its block, which the plain code never reaches.
  HANDLE printer = CFG_GetPrinterHandle(o);
  const DWORD permit =
      printer != nullptr ? SPL_GetDwordData(printer, nullptr, u"PermitSelect", 1, SPL_VALUE_PERMIT_SELECT) : 1;
  // The value defaults to 1, so a printer without it gets no profile. A null handle also gives 1,
  // which means the handle is not null from here on.
  if (permit != 0) return TRUE;
  WCHAR name[kSettingsNameChars] = {};
  const PCWSTR fallback = o->defaultSettingsName;
  DWORD size = sizeof(name);
  const BOOL named = SPL_GetStringData(printer, nullptr, u"PPCurPName", fallback, name, &size, SPL_VALUE_CURRENT_PAPER);
  name[kSettingsNameChars - 1] = 0;
  DEVMODEW* profile = nullptr;
  // The configuration file names its own current profile; the printer data's profiles are
  // looked up by the printer's current name, or the default settings name without one.
  if (!named) profile = CFG_LoadConfigFileProfile(o, name, kSettingsNameChars);
  if (profile == nullptr) profile = DM_LoadCurrentProfile(o);
  // Finding no profile counts as success, since the devmode can be used without one.
  if (profile == nullptr) return TRUE;
  const BOOL ok = CFG_ApplyProfileDevmode(o, devmode, profile, kSourceSizeUnknown);
  CFG_HeapFree(profile);
  return ok;
}
