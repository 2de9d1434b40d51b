/*
 * Merges one internal devmode into another in a fixed sequence: the module's public merge, a fresh
 * private header, the private blocks, then the settings, extension and fixup entry points. Later
 * steps read what earlier ones left in the destination, so block rules judge against the merged
 * public fields and page setup. Sizes are checked before the first write and again once the header
 * is rebuilt. Nothing is rolled back, so a FALSE from a late step leaves a partly merged
 * destination. A source with only a public part takes a shorter path that ends with the public
 * merge.
 */
#include "config/merge/devmode_merge.h"

#include <cstring>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_defaults.h"
#include "config/devmode/devmode_layout.h"
#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "config/object/extension_dll.h"
#include "config/object/config_tables.h"
#include "contracts/config/paper_records.h"
#include "config/qmd/qmd_description.h"

namespace {

// Page setup must stay first: the rules of later blocks read its arrangement and render path from
// the destination, not from the source.
inline constexpr DWORD kMergeOrder[] = {
    DM_Id(DevmodeBlock::PageSetup),      DM_Id(DevmodeBlock::PageLayout),  DM_Id(DevmodeBlock::JobFile),
    DM_Id(DevmodeBlock::Watermark),      DM_Id(DevmodeBlock::Finishing),   DM_Id(DevmodeBlock::PaperSources),
    DM_Id(DevmodeBlock::ColourMatching), DM_Id(DevmodeBlock::Quality),     DM_Id(DevmodeBlock::Tray),
    DM_Id(DevmodeBlock::StoredJob),      DM_Id(DevmodeBlock::SettingsName)};
// Room for the longest accepted public part, 220 bytes, with 128 zero bytes behind it.
inline constexpr DWORD kPublicOnlyScratch = 348;

SHORT Flip(SHORT orientation) { return orientation == 1 ? 2 : 1; }

}  // namespace

// Searches only the list already stored in the object and never builds it, so callers fetch the
// list first. The search ends at the byte size or at the first record whose kind is not positive.
// The result points into that list and is good only as long as the list is.
const PaperRecord* DM_FindPaperById(const ConfigObject* o, SHORT id) {
  if (o->paperList == nullptr) return nullptr;
  const DWORD count = o->paperListSize / sizeof(PaperRecord);
  for (DWORD i = 0; i < count && o->paperList[i].kind > 0; ++i)
    if (o->paperList[i].paperId == id) return &o->paperList[i];
  return nullptr;
}

// With special ids allowed, 0x4003 is returned without a search; otherwise it must be in the list
// like any other id. A source id of 0 ends the list, so 0 itself is never found and becomes 7, as
// does every ordinary id when there is no list.
SHORT DM_CheckSourceId(SHORT id, const PaperSourceRecord* list, DWORD listBytes, BOOL special) {
  if (special && (id & 0x4000)) return id;
  const DWORD count = list != nullptr ? listBytes / sizeof(PaperSourceRecord) : 0;
  for (DWORD i = 0; i < count && list[i].sourceId != 0; ++i)
    if (list[i].sourceId == id) return id;
  return 7;
}

void DM_MergeFixedBlock(ConfigObject* o, DWORD id, const BYTE* source, DEVMODEW* destination) {
  BYTE* d = DM_BlockInDevmode(destination, id);
  if (d == nullptr) return;
  if (source == nullptr) {
    // The defaults of this printer, with the model's own, are those of the built default.
    const DEVMODEW* defaults = DM_BuildDefaultDevmode(o, 0, 0);
    // When the destination is the built default itself there is nothing to copy from, and memcpy
    // must not get the same block twice; the plain initialiser fills it instead.
    const BYTE* from = defaults != nullptr && defaults != destination ? DM_BlockInDevmode(defaults, id) : nullptr;
    if (from != nullptr)
      std::memcpy(d, from, DM_BlockSize(id));
    else
      DM_InitFixedBlock(d, id, o->defaultSettingsName);
    return;
  }
  BYTE* p = DM_Bytes(destination);
  const DWORD fields = DM_LoadU32(p + dmpub::kFields);
  const SHORT orientation = DM_LoadI16(p + dmpub::kOrientation);
  const BYTE* b2 = DM_BlockInDevmode(destination, DevmodeBlock::PageSetup);
  const BYTE arrangement = b2 != nullptr ? b2[dmb2::kArrangement] : 0;
  const PrinterDescription* desc = CFG_GetDescriptionCached(o);
  const DWORD colour = desc != nullptr ? desc->device.colorState : 0;
  // Only the first 10 bytes are taken from the source; whatever the block holds after them stays
  // the destination's. With render path 1, a 0 in byte 2 is raised to 1.
  if (id == DM_Id(DevmodeBlock::Quality)) {
    std::memcpy(d, source, 10);
    if (b2 != nullptr && b2[dmb2::kRenderPath] == 1 && d[2] == 0) d[2] = 1;
    return;
  }
  std::memcpy(d, source, DM_BlockSize(id));
  switch (id) {
    case DM_Id(DevmodeBlock::PageLayout):
      // Byte 3 must name an edge that fits the public duplex value. Duplex 2 turns 2 or 3 into 0.
      // Duplex 3 turns 0 or 1 into 2 for orientation 1 and into 3 otherwise, so duplex 3 with
      // orientation 2 and a 1 here gives 3.
      if (fields & DM_DUPLEX) {
        const SHORT duplex = DM_LoadI16(p + dmpub::kDuplex);
        if (duplex == 2 && (d[3] == 2 || d[3] == 3)) d[3] = 0;
        if (duplex == 3 && (d[3] == 0 || d[3] == 1)) d[3] = orientation == 1 ? 2 : 3;
      }
      // While byte 5 is 0, byte 6 has to suit the orientation: 0 or 1 for orientation 1, 2 or 3
      // for the others. A 3 in orientation 1 falls to 0, a 1 in orientation 2 becomes 2.
      if (d[5] == 0) {
        if (orientation == 1 && d[6] > 1) d[6] = 0;
        if (orientation != 1 && d[6] != 2 && d[6] != 3) d[6] = 2;
      }
      break;
    case DM_Id(DevmodeBlock::ColourMatching): {
      const DWORD method = DM_LoadU32(p + dmpub::kICMMethod);
      if ((fields & (DM_ICMMETHOD | DM_ICMINTENT)) && (method == 2 || method == 3)) {
        static const LONG kIntentToByte[] = {-1, 2, 0, 1, 3};  // by dmICMIntent 1..4
        const DWORD intent = DM_LoadU32(p + dmpub::kICMIntent);
        // The range test keeps the index inside the table and off its unused entry 0. Byte 149
        // alone decides whether all three bytes are rewritten: intent 2 with a 1 there stores 0 in
        // each.
        if (intent >= 1 && intent <= 4 && d[149] != kIntentToByte[intent]) {
          d[37] = d[93] = d[149] = static_cast<BYTE>(kIntentToByte[intent]);
        }
      }
      // This has to follow the intent step, which can itself store a 3: intent 4 gives 3, and
      // colour state 0 then lowers it to 1.
      if (colour == 0)
        for (DWORD at : {37u, 93u, 149u})
          if (d[at] == 3) d[at] = 1;
      d[176] = d[177] = 2;
      break;
    }
    case DM_Id(DevmodeBlock::JobFile):
      if (arrangement == 5) d[4] = 0;
      break;
    case DM_Id(DevmodeBlock::Watermark):
      if (arrangement == 5) d[0] &= ~1;
      break;
    case DM_Id(DevmodeBlock::PaperSources): {
      DriverConfigInterface* iface = &o->config;
      const PaperSourceRecord* list = iface->GetSourceList(iface, 0);
      if (list == nullptr) break;
      // The size is read after GetSourceList, since that call may have just built the list and set
      // it.
      const DWORD bytes = o->sourceListSize;
      auto slot40 = CFG_ModuleSlot<PFN_MDL_GetPrivateFeatureBit>(o, MDLFN_GetPrivateFeatureBit);
      const BOOL special = slot40 != nullptr && slot40(&o->host) == 1;
      // The public default source is corrected here too, so this block's merge also writes outside
      // its own block.
      DM_StoreU16(p + dmpub::kDefaultSource,
                  DM_CheckSourceId(DM_LoadI16(p + dmpub::kDefaultSource), list, bytes, special));
      for (DWORD at : {6u, 8u, 10u, 14u})
        DM_StoreU16(d + at, DM_CheckSourceId(DM_LoadI16(d + at), list, bytes, special));
      break;
    }
    default: break;
  }
}

BOOL DM_MergeDevmode(ConfigObject* o, DWORD mode, const DEVMODEW* source, DEVMODEW* destination) {
  if (o == nullptr || source == nullptr || destination == nullptr) return FALSE;
  if (CFG_GetDescriptionCached(o) == nullptr) return FALSE;
  // Both are devmodes of this object, in buffers of its internal size: neither may declare more.
  const DWORD buffer = o->internalDevmodeSize;
  const DWORD settingsBytes = CFG_ModuleSettingsBytes(o);
  if (!DM_IsSoundInternalDevmode(DM_Bytes(source), buffer, settingsBytes)) return FALSE;
  if (!DM_IsSoundInternalDevmode(DM_Bytes(destination), buffer, settingsBytes)) return FALSE;
  const DWORD declared = DM_DeclaredSize(source);
  // The public merge and the module rewrite fields of their source; the caller's devmode stays
  // as it was, so they work on a scratch copy.
  std::vector<BYTE> scratch(DM_Bytes(source), DM_Bytes(source) + declared);
  auto* src = reinterpret_cast<DEVMODEW*>(scratch.data());
  BYTE* p = DM_Bytes(destination);

  // The slot is optional here: without it the destination keeps its public fields and the merge
  // goes on. DM_MergePublicOnly, which has nothing else to do, fails instead.
  if (auto publicMerge = CFG_ModuleSlot<PFN_HOST_MergePublicFields>(o, MDLFN_MergePublicDevmode))
    publicMerge(&o->host, src, destination);

  const PrinterDescription* desc = CFG_GetDescriptionCached(o);
  DevmodeHeaderValues header{o->internalDevmodeSize, CFG_DescriptionPdlId(desc),
                             static_cast<SHORT>(desc->general.languageId),
                             static_cast<SHORT>(desc->general.printerModelId), desc->general.modelName};
  DM_InitPrivateHeader(destination, header);
  // The rebuilt header takes its module settings size from the source. That changes what the
  // destination declares, so it is checked again before any block is looked up in it.
  std::memcpy(p + dmhdr::kSettingsSize, scratch.data() + dmhdr::kSettingsSize, 2);
  if (!DM_IsSoundInternalDevmode(p, buffer, settingsBytes)) return FALSE;

  for (DWORD id : kMergeOrder) {
    const BYTE* from = DM_BlockInDevmode(src, id);
    if (id == DM_Id(DevmodeBlock::PageSetup)) {
      if (from == nullptr) {
        // Its defaults depend on the printer: the built default devmode holds them.
        const DEVMODEW* defaults = DM_BuildDefaultDevmode(o, 0, 0);
        from = defaults != nullptr ? DM_BlockInDevmode(defaults, DevmodeBlock::PageSetup) : nullptr;
      }
      if (from != nullptr) DM_MergeBlock20000(o, from, destination);
    } else {
      // A null block is passed on deliberately: DM_MergeFixedBlock then fills in the defaults.
      DM_MergeFixedBlock(o, id, from, destination);
    }
  }

  const DWORD fields = DM_LoadU32(p + dmpub::kFields);
  const BYTE* b2 = DM_BlockInDevmode(destination, DevmodeBlock::PageSetup);
  if ((o->moduleFlags & 4) && (fields & DM_PAPERSIZE) && b2 != nullptr) {
    const DWORD flags = DM_LoadU32(b2);
    const PaperRecord* r = DM_FindPaperById(o, DM_LoadI16(p + dmpub::kPaperSize));
    // Of the low two bits only the value 1 (bit 0 without bit 1) prevents the turn. It runs after
    // the block merges, so their rules saw the orientation before it was flipped.
    if ((!(flags & 1) || (flags & 2)) && r != nullptr && (r->flags & PAPERREC_FORM_TURNED)) {
      DM_StoreU16(p + dmpub::kOrientation, Flip(DM_LoadI16(p + dmpub::kOrientation)));
      DM_StoreU32(p + dmpub::kFields, fields | DM_ORIENTATION);
    }
  }
  BOOL result = TRUE;
  // Each of the three entry points runs only if the one before succeeded, and an absent one counts
  // as success.
  if (auto settings = CFG_ModuleSlot<PFN_MDL_MergeSettings>(o, MDLFN_MergeSettings))
    result = settings(&o->host, src, destination, mode);
  if (result) {
    if (auto extension = EXT_Slot<PFN_EXT_Merge>(o, EXTFN_Merge)) result = extension(&o->host, src, destination, mode);
  }
  if (result) {
    if (auto fixup = CFG_ModuleSlot<PFN_HOST_MonoFixup>(o, MDLFN_FixupDevmode)) result = fixup(&o->host, destination);
  }
  return result;
}

BOOL DM_MergePublicOnly(ConfigObject* o, const DEVMODEW* source, DEVMODEW* destination, SIZE_T sourceBytes) {
  if (o == nullptr || source == nullptr || destination == nullptr) return FALSE;
  const BYTE* s = DM_Bytes(source);
  // dmSize can be read only if the caller's bytes reach past it. A sourceBytes of 0 skips this and
  // the later comparison.
  if (sourceBytes != 0 && sourceBytes < dmpub::kSize + 2) return FALSE;
  const DWORD size = DM_LoadU16(s + dmpub::kSize);
  // dmSize comes from outside: a public part longer than DEVMODEW, or longer than the bytes the
  // caller holds, is refused rather than copied.
  if (size > dmpub::kPublicSize || (sourceBytes != 0 && size > sourceBytes) || size < dmpub::kSize + 2) return FALSE;
  BYTE scratch[kPublicOnlyScratch] = {};
  std::memcpy(scratch, s, size);
  // Makes public size plus driver extra come to 348: a dmSize of 220 gives 128. The private bytes
  // so declared exist in the scratch buffer and are zero.
  DM_StoreU16(scratch + dmpub::kDriverExtra, kPublicOnlyScratch - size);
  auto merge = CFG_ModuleSlot<PFN_HOST_MergePublicFields>(o, MDLFN_MergePublicDevmode);
  if (merge == nullptr) return FALSE;
  return merge(&o->host, reinterpret_cast<DEVMODEW*>(scratch), destination);
}
