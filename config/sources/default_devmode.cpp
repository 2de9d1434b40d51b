// The devmodes of the configuration object: the built default (header, blocks and public part
// from the description, then the model's own defaults), the default and the current devmode,
// and block lookup and property writes on their behalf.
#include <cstring>
#include <utility>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_classify.h"
#include "config/devmode/devmode_defaults.h"
#include "config/devmode/devmode_items.h"
#include "config/devmode/devmode_layout.h"
#include "config/devmode/devmode_property.h"
#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "config/object/config_tables.h"
#include "config/object/extension_dll.h"
#include "config/sources/stored_devmodes.h"
#include "contracts/config/devmode_items.h"
#include "contracts/config/paper_records.h"
#include "config/qmd/qmd_description.h"
#include "config/sources/devmode_sources.h"

namespace {

// The position in this table is also the index into the object's fallbackBlocks, so the order must
// not change between the two.
constexpr DWORD kFallbackIds[kFallbackBlockCount] = {DM_Id(DevmodeBlock::PageLayout), DM_Id(DevmodeBlock::Quality),
                                                     DM_Id(DevmodeBlock::ColourMatching),
                                                     DM_Id(DevmodeBlock::Finishing), DM_Id(DevmodeBlock::PaperSources)};

// Searches only a list that is already loaded, so both callers run DM_GetPaperList first. Returns
// NULL when there is no list or no such paper.
const PaperRecord* FindPaper(const ConfigObject* o, SHORT paperId) {
  if (o->paperList == nullptr) return nullptr;
  const DWORD count = o->paperListSize / sizeof(PaperRecord);
  // The size is only an upper limit: a record whose kind is not above 0 ends the list early.
  for (DWORD i = 0; i < count && o->paperList[i].kind > 0; ++i)
    if (o->paperList[i].paperId == paperId) return &o->paperList[i];
  return nullptr;
}

// Creates the block on first use and keeps it in the object. Later calls for the same id return
// the same block, including whatever was written to it in between. NULL means an id outside the
// table or no memory.
BYTE* FallbackBlock(ConfigObject* o, DWORD blockId) {
  for (DWORD i = 0; i < kFallbackBlockCount; ++i) {
    if (kFallbackIds[i] != blockId) continue;
    if (o->fallbackBlocks[i] == nullptr) {
      auto* block = static_cast<BYTE*>(CFG_Alloc(DM_BlockSize(blockId)));
      if (block == nullptr) return nullptr;
      DM_InitFixedBlock(block, blockId, o->defaultSettingsName);
      o->fallbackBlocks[i].Reset(block);
    }
    return o->fallbackBlocks[i];
  }
  return nullptr;
}

BOOL InitPageSetupBlock(ConfigObject* o, DEVMODEW* devmode) {
  BYTE* block = DM_BlockInDevmode(devmode, DevmodeBlock::PageSetup);
  // A devmode laid out without this block needs no page setup, which counts as success.
  if (block == nullptr) return TRUE;
  const PrinterDescription* d = CFG_GetDescriptionCached(o);
  if (d == nullptr || DM_GetPaperList(o, 0) == nullptr) return FALSE;
  PageSetupDefaults values{};
  const SHORT paperId = static_cast<SHORT>(d->device.defaultPaper);
  values.paper.paperId = paperId;
  // A default paper missing from the list keeps its id, while hasRecord, the sizes and the
  // checksum stay zero.
  if (const PaperRecord* record = FindPaper(o, paperId)) {
    values.paper.hasRecord = TRUE;
    values.paper.width = record->width;
    values.paper.length = record->length;
    std::memcpy(values.paper.area, record->area, sizeof values.paper.area);
    values.paper.checksum = DM_PaperNameCrc(o, record, paperId);
  }
  values.resolution = static_cast<SHORT>(d->device.baseResolution.defaultResolution);
  values.resolutionShift = d->device.baseResolution.resolutionShift;
  values.descriptionColourMode = d->device.defaultColourMode;
  // Read back from the public part, so the public defaults must already be in the devmode when
  // this runs.
  values.publicColour = DM_LoadI16(DM_Bytes(devmode) + dmpub::kColour);
  DM_InitBlock20000(block, values);
  return TRUE;
}

// Lays out and fills a zeroed block of the internal devmode size from scratch.
BOOL BuildFromScratch(ConfigObject* o, DEVMODEW* devmode) {
  // Needs a description and an internal size of at least dmhdr::kEnd; DM_BuildDefaultDevmode
  // checks both before it calls.
  BYTE* p = DM_Bytes(devmode);
  const PrinterDescription* d = CFG_GetDescriptionCached(o);
  std::memset(p, 0, o->internalDevmodeSize);
  // The sizes first, so the blocks can be found while they are filled.
  DM_StoreU16(p + dmpub::kSize, dmpub::kPublicSize);
  DM_StoreU16(p + dmpub::kDriverExtra, o->internalDevmodeSize - dmpub::kPublicSize);
  DM_LayoutBlocks(devmode, o->sectionMask);
  DevmodeHeaderValues header{o->internalDevmodeSize, CFG_DescriptionPdlId(d), static_cast<SHORT>(d->general.languageId),
                             static_cast<SHORT>(d->general.printerModelId), d->general.modelName};
  DM_InitPrivateHeader(devmode, header);
  // Every from-scratch build gets the public defaults, not only the first one.
  if (auto publicDefaults = CFG_ModuleSlot<PFN_HOST_SetPublicDefaults>(o, MDLFN_SetPublicDefaults))
    publicDefaults(&o->host, devmode);
  // Has to follow the public defaults, whose colour value it reads.
  InitPageSetupBlock(o, devmode);
  // Block ids step by 0x10000. Blocks that the section mask left out are not found and are passed
  // over.
  for (DWORD id = DM_Id(DevmodeBlock::PageLayout); id <= DM_Id(DevmodeBlock::StoredJob); id += 0x10000)
    if (BYTE* block = DM_BlockInDevmode(devmode, id)) DM_InitFixedBlock(block, id, o->defaultSettingsName);
  // The module comes after the general defaults, so it can replace any of them. If it refuses, the
  // build fails.
  if (auto moduleDefaults = CFG_ModuleSlot<PFN_MDL_SetDefaultDevmode>(o, MDLFN_SetDefaultDevmode)) {
    if (!moduleDefaults(&o->host, devmode)) return FALSE;
  }
  // The extension's part lies behind the module's settings, inside the internal size.
  const DWORD extension = o->extensionTable != nullptr ? o->extensionSettingsBytes : 0;
  DM_StoreU16(p + dmhdr::kExtensionSize, extension);
  // The layout is checked once the module has written to it and before the extension receives it.
  // The extension size is stored first so that the check sees the final header.
  if (!DM_IsSoundInternalDevmode(p, o->internalDevmodeSize, CFG_ModuleSettingsBytes(o))) return FALSE;
  if (auto extensionDefaults = EXT_Slot<PFN_EXT_DefaultDevmode>(o, EXTFN_DefaultDevmode)) {
    if (!extensionDefaults(&o->host, devmode)) return FALSE;
  }
  return TRUE;
}

// Copies the full internal size, so the source must be a block of that size. The caller owns the
// copy; NULL means no source or no memory.
DEVMODEW* CopyOf(ConfigObject* o, const DEVMODEW* devmode) {
  if (devmode == nullptr) return nullptr;
  auto* copy = static_cast<DEVMODEW*>(CFG_Alloc(o->internalDevmodeSize));
  if (copy != nullptr) std::memcpy(copy, devmode, o->internalDevmodeSize);
  return copy;
}

}  // namespace

DEVMODEW* DM_BuildDefaultDevmode(ConfigObject* o, DWORD wantCopy, DWORD tryConfigFile) {
  // A default is built once and replaced at most once, by the configuration file's stored
  // default on the one try the object gives the file: callers hold the default they were
  // handed, and the one replaced stays with the object until it ends.
  const bool held = o->builtDefaultDevmode != nullptr;
  // For example, a first call with tryConfigFile 0 builds from scratch. A later call with 1 comes
  // in here again and tries the file: on success the new default takes over, on failure the held
  // one stays. After that the held one is returned without another try.
  if (!held || (o->configFileTried == 0 && tryConfigFile != 0)) {
    if (CFG_GetDescriptionCached(o) == nullptr || o->internalDevmodeSize < dmhdr::kEnd) return nullptr;
    auto* devmode = static_cast<DEVMODEW*>(CFG_Alloc(o->internalDevmodeSize));
    if (devmode == nullptr) return nullptr;
    bool keepHeld = false;
    bool fromFile = false;
    if (tryConfigFile != 0) {
      // The configuration file's default is tried once per object.
      const bool firstTry = o->configFileTried == 0;
      // Set before the load, so a failed load uses up the try as well.
      o->configFileTried = 1;
      fromFile = firstTry && DM_LoadConfigFileDevmode(o, devmode);
      // Looks at the object again instead of using held, so a default that was built while the
      // file was being loaded is kept too.
      keepHeld = !fromFile && o->builtDefaultDevmode != nullptr;
    }
    if (keepHeld) {
      CFG_HeapFree(devmode);
    } else {
      // After a failed file load the same buffer is used again; BuildFromScratch clears it first,
      // so nothing read from the file is left in it.
      if (!fromFile && !BuildFromScratch(o, devmode)) {
        CFG_HeapFree(devmode);
        return nullptr;
      }
      // Moved out before Reset, because callers may still hold the pointer to the old default.
      if (held) o->replacedDefaultDevmode = std::move(o->builtDefaultDevmode);
      o->builtDefaultDevmode.Reset(devmode);
    }
  }
  // Without wantCopy the result belongs to the object and must not be freed by the caller.
  return wantCopy != 0 ? CopyOf(o, o->builtDefaultDevmode) : o->builtDefaultDevmode;
}

// Asks for the configuration file, so the first call can replace a default that was built earlier
// without it.
DEVMODEW* DM_GetDefaultDevmode(ConfigObject* o, DWORD wantCopy) { return DM_BuildDefaultDevmode(o, wantCopy, 1); }

// A module that asks for a devmode while that devmode is being built gets none, rather than
// starting the build again inside itself.
inline constexpr DWORD kBuildingDefault = 1;
// A bit of its own, so that the default devmode can still be built while the current one is in
// progress.
inline constexpr DWORD kBuildingCurrent = 2;

// Without copy the result stays owned by the object; with copy the caller owns it. NULL means a
// failed build or copy, or a call from inside the build.
DEVMODEW* CFG_GetDefaultDevmodeCached(ConfigObject* o, DWORD copy) {
  if (o->defaultDevmode == nullptr) {
    if (o->buildsInProgress & kBuildingDefault) return nullptr;
    o->buildsInProgress |= kBuildingDefault;
    o->defaultDevmode.Reset(CFG_BuildDefaultDevmode(o));
    // Cleared after a failure as well, so the next call tries the build again.
    o->buildsInProgress &= ~kBuildingDefault;
    if (o->defaultDevmode == nullptr) return nullptr;
  }
  return copy != 0 ? CopyOf(o, o->defaultDevmode) : o->defaultDevmode;
}

// The object keeps the result. NULL means that the build failed or is still running further up the
// call stack; a later call tries again.
DEVMODEW* CFG_GetCurrentDevmode(ConfigObject* o) {
  if (o->currentDevmode == nullptr && !(o->buildsInProgress & kBuildingCurrent)) {
    o->buildsInProgress |= kBuildingCurrent;
    o->currentDevmode.Reset(CFG_BuildCurrentDevmode(o));
    o->buildsInProgress &= ~kBuildingCurrent;
  }
  return o->currentDevmode;
}

BYTE* DM_FindBlock(ConfigObject* o, DEVMODEW* devmode, DWORD id) {
  DWORD code = DM_PropertyToItem(id);
  if (code == 0 || DM_BlockIndex(code) < 0) return nullptr;
  // Drops the item part of the code and keeps the block: 0x50012 becomes 0x50000.
  const DWORD blockId = code & 0xFF0000;
  // An offset of 0 means that the devmode does not contain the block.
  if (devmode != nullptr && DM_GetBlockOffset(devmode, blockId) != 0) return DM_BlockInDevmode(devmode, blockId);
  // The fallback block belongs to the object and not to the devmode, so a write through this
  // pointer does not reach the devmode.
  if (o != nullptr && (o->moduleFlags & 2)) return FallbackBlock(o, blockId);
  return nullptr;
}

BOOL DM_SetProperty(ConfigObject* o, DEVMODEW* devmode, DWORD id, const void* value, DWORD size) {
  DWORD item = 0;
  if (!DM_WriteProperty(devmode, id, value, size, &item)) return FALSE;
  // A new paper id makes the stored name checksum stale, so it is worked out again. Without an
  // object this is left out and the old checksum stays.
  if (o != nullptr && (item == DM_Id(DevmodeItem::DocumentPaperId) || item == DM_Id(DevmodeItem::OutputPaperId))) {
    BYTE* block = DM_BlockInDevmode(devmode, DevmodeBlock::PageSetup);
    // The document and output papers have the same layout 32 bytes apart: ids at 18 and 50, each
    // with its checksum 26 bytes further on, at 44 and 76.
    const DWORD at = item == DM_Id(DevmodeItem::DocumentPaperId) ? 18 : 50;
    const DWORD checksumAt = item == DM_Id(DevmodeItem::DocumentPaperId) ? 44 : 76;
    DM_StoreU16(block + checksumAt, DM_PaperNameCrc(o, nullptr, DM_LoadI16(block + at)));
  }
  return TRUE;
}

BOOL DM_SetPublicDefaults(HostInterface* host, DEVMODEW* devmode) {
  ConfigObject* o = CFG_FromHost(host);
  const PrinterDescription* d = CFG_GetDescriptionCached(o);
  // These checks come before the first write, so a FALSE leaves the devmode as it was.
  if (d == nullptr || devmode == nullptr || DM_GetPaperList(o, 0) == nullptr) return FALSE;
  BYTE* p = DM_Bytes(devmode);
  // Emptied first, so that an object without a printer name leaves an empty name and not an old
  // one.
  DM_StoreU16(p + dmpub::kDeviceName, 0);
  if (o->printerName != nullptr) DM_StoreWideText(p + dmpub::kDeviceName, dmpub::kDeviceNameChars, o->printerName);
  DM_StoreU16(p + dmpub::kSpecVersion, 0x401);
  DM_StoreU16(p + dmpub::kDriverVersion, 0x100);
  DM_StoreU16(p + dmpub::kSize, dmpub::kPublicSize);
  DM_StoreU16(p + dmpub::kDriverExtra, o->internalDevmodeSize - dmpub::kPublicSize);
  const DWORD colour = d->device.colorState;
  // A device with a colour state gets the extra bits 0x1800000. The colour and duplex bits are
  // added further down, which is why the fields are stored near the end.
  DWORD fields = colour != 0 ? 0x1814703 : 0x14703;
  DM_StoreU16(p + dmpub::kOrientation, 1);
  const SHORT paperId = static_cast<SHORT>(d->device.defaultPaper);
  DM_StoreU16(p + dmpub::kPaperSize, static_cast<WORD>(paperId));
  // When the paper is not in the list, its id is still stored, but form name, length and width
  // keep what the devmode held before.
  if (const PaperRecord* record = FindPaper(o, paperId)) {
    // The name is copied as raw characters into a zeroed buffer, so that it is terminated even if
    // it fills its field in the record.
    WCHAR name[33] = {};
    std::memcpy(name, record->name, sizeof record->name);
    DM_StoreWideText(p + dmpub::kFormName, dmpub::kFormNameChars, name);
    DM_StoreU16(p + dmpub::kPaperLength, static_cast<WORD>(record->length));
    DM_StoreU16(p + dmpub::kPaperWidth, static_cast<WORD>(record->width));
  }
  DM_StoreU16(p + dmpub::kScale, 100);
  DM_StoreU16(p + dmpub::kCopies, 1);
  DM_StoreU16(p + dmpub::kDefaultSource, d->device.defaultSource);
  DM_StoreU16(p + dmpub::kPrintQuality, d->device.baseResolution.defaultResolution);
  SHORT colorValue = 1;
  // The default colour mode goes before the colour state. Mode 2 gives 2 whatever the state is;
  // mode 0 with state 1 gives 1, and with state 3 gives 2. If both are 0 the value stays 1 and
  // DM_COLOR is not set.
  if (d->device.defaultColourMode != 0) {
    fields |= DM_COLOR;
    colorValue = d->device.defaultColourMode == 1 ? 1 : 2;
  } else if (colour != 0) {
    fields |= DM_COLOR;
    colorValue = colour == 1 ? 1 : 2;
  }
  DM_StoreU16(p + dmpub::kColour, static_cast<WORD>(colorValue));
  // The device's duplex state only decides whether the field is announced; the stored value is 1
  // either way.
  if (d->device.finishing.states[QMD_FIN_DUPLEX] != 0) fields |= DM_DUPLEX;
  DM_StoreU16(p + dmpub::kDuplex, 1);
  DM_StoreU32(p + dmpub::kFields, fields);
  DM_StoreU16(p + dmpub::kTTOption, 3);
  DM_StoreU16(p + dmpub::kCollate, 0);
  DM_StoreU32(p + dmpub::kICMMethod, 1);
  DM_StoreU32(p + dmpub::kICMIntent, 2);
  DM_StoreU32(p + dmpub::kMediaType, 1);
  DM_StoreU32(p + dmpub::kDitherType, 2);
  DM_StoreU32(p + dmpub::kPanningWidth, 0);
  DM_StoreU32(p + dmpub::kPanningHeight, 0);
  return TRUE;
}
