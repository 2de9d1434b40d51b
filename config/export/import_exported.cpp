/*
 * Rebuilds an internal devmode from an exported one. OpenReader checks the sizes and sets up the
 * two cursors, CopyHeader fills the header, and ReadSection places the blocks one behind another
 * from dmhdr::kEnd on. The module and the extension then read their own parts through the same
 * cursors, or, when the PDL id differs from the default devmode's, those parts are copied from the
 * defaults. The running offset and the reader's status link the steps, and the finished layout is
 * checked as a whole before success is reported.
 */
#include "config/export/import_exported.h"

#include <cstring>
#include <initializer_list>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/export/devmode_checks.h"
#include "config/export/export_devmode.h"
#include "config/export/stream_items.h"
#include "config/export/stream_reader.h"
#include "config/object/config_object.h"
#include "config/object/extension_dll.h"
#include "config/object/config_tables.h"
#include "config/options/settings_stream_context.h"

namespace {

// While this bit is clear, dmICMMethod 3 stands for the method saved in the page setup block.
inline constexpr DWORD kFlags80NoDriverIcm = 0x800000;
// Size of the scratch buffer for sections that are read but not kept. The job options items alone
// reach byte 266 (202 + 64).
inline constexpr DWORD kMaxBlockSize = 268;

// The areas of an exported devmode, or FALSE when its sizes do not fit the bytes it has.
BOOL OpenReader(const BYTE* src, SIZE_T bufferSize, SettingsStreamContext* r) {
  // The header fields below lie in front of the tag area, so this many bytes must exist before
  // they are read. With an unknown buffer size this test and the declared-size test both pass, and
  // the declared size becomes the limit.
  if (bufferSize < kExportedTagArea) return FALSE;
  if (DM_LoadU16(src + dmpub::kSize) != dmpub::kPublicSize) return FALSE;
  const DWORD declared = DM_LoadU16(src + dmpub::kSize) + DM_LoadU16(src + dmpub::kDriverExtra);
  if (declared > bufferSize) return FALSE;
  const DWORD tags = DM_LoadU16(src + kExportedTagCountAt);
  if (tags == 0 || kExportedTagArea + tags > declared) return FALSE;
  // The value counts of the parts the stream carries must fit in the bytes that really follow
  // the tag area. A part without tags of its own carries no values: its count is then the
  // internal part's size, checked once it is laid out.
  const LONG sections = DM_LoadI16(src + dmhdr::kFixedSize);
  const LONG module = DM_LoadI16(src + dmhdr::kSettingsSize);
  const LONG extension = DM_LoadI16(src + dmhdr::kExtensionSize);
  // The words are loaded signed, so a value above 0x7FFF shows up as negative here instead of as a
  // huge count after the casts below.
  if (sections <= 0 || module < 0 || extension < 0) return FALSE;
  // In the exported form this word counts the value bytes of the block sections; in the internal
  // form it is the offset where the blocks end.
  DWORD carried = static_cast<DWORD>(sections);
  if (DM_LoadU16(src + kExportedModuleTagsAt) != 0) carried += static_cast<DWORD>(module);
  if (DM_LoadU16(src + kExportedExtensionTagsAt) != 0) carried += static_cast<DWORD>(extension);
  if (kExportedTagArea + tags + carried > declared) return FALSE;
  BYTE* base = const_cast<BYTE*>(src);  // the reader never writes through its cursors
  *r = SettingsStreamContext{};
  r->descriptorCursor = base + kExportedTagArea;
  r->descriptorLast = base + kExportedTagArea + tags - 1;
  r->valueCursor = base + kExportedTagArea + tags;
  // Both last pointers are inclusive. With 100 tags and 940 declared bytes, tags occupy 338 to 437
  // and values may run from 438 to 939, rounding bytes included.
  r->valueLast = base + declared - 1;
  r->status = 1;
  return TRUE;
}

// Fills the header from the exported devmode or from the defaults. The caller must store the
// version and the fixed size afterwards, because the copied fixed size may be a count of stream
// values.
void CopyHeader(BYTE* dst, const BYTE* from) {
  std::memcpy(dst + dmhdr::kSignature, from + dmhdr::kSignature, dmhdr::kFormFlags - dmhdr::kSignature);
  DM_StoreU16(dst + dmhdr::kFormFlags, DM_LoadU16(from + dmhdr::kFormFlags) & 0xF000);
  std::memcpy(dst + dmhdr::kFixedSize, from + dmhdr::kFixedSize, dmhdr::kModelName - dmhdr::kFixedSize);
  std::memcpy(dst + dmhdr::kModelName, from + dmhdr::kModelName, 2 * dmhdr::kModelNameChars);
  DM_StoreU16(dst + dmhdr::kModelName + 2 * (dmhdr::kModelNameChars - 1), 0);
  std::memcpy(dst + dmhdr::kExtensionSize, from + dmhdr::kExtensionSize, 4);  // extension size, kind
}

void FinishPageSetupBlock(ConfigObject* o, BYTE* dm, BYTE* b, DWORD version) {
  // Setting the flag for older versions also keeps the restore step at the end of this function
  // from running on them.
  if (version < kPrivateVersion) {
    DM_StoreU32(b + dmb2::kRenderingFlags, DM_LoadU32(b + dmb2::kRenderingFlags) | kFlags80NoDriverIcm);
    DM_StoreU32(b + dmb2::kSavedIcmMethod, 1);
  }
  for (DWORD at : {dmb2::kFirstPaper, dmb2::kSecondPaper}) {
    BYTE* selection = b + at;
    // A checksum of zero is filled in from the paper id; one that came with the stream is kept.
    if (DM_LoadU16(selection + dmrec::kPaperChecksum) == 0)
      DM_StoreU16(selection + dmrec::kPaperChecksum,
                  DM_PaperNameCrc(o, nullptr, DM_LoadI16(selection + dmrec::kPaperId)));
  }
  // Undoes the swap made on export: method 2 leaves as 3 with 2 saved, and becomes 2 again here. A
  // saved value of 1 also removes DM_ICMMETHOD from dmFields.
  if (!(DM_LoadU32(b + dmb2::kRenderingFlags) & kFlags80NoDriverIcm) && DM_LoadU32(dm + dmpub::kICMMethod) == 3) {
    const DWORD saved = DM_LoadU32(b + dmb2::kSavedIcmMethod);
    DM_StoreU32(dm + dmpub::kICMMethod, saved);
    const DWORD fields = DM_LoadU32(dm + dmpub::kFields);
    if ((fields & DM_ICMMETHOD) && saved == 1) DM_StoreU32(dm + dmpub::kFields, fields & ~DM_ICMMETHOD);
  }
}

// Reads one section whose id has been read; FALSE ends the import.
BOOL ReadSection(ConfigObject* o, const StreamSection& s, SettingsStreamContext* r, BYTE* dm, const DEVMODEW* defaults,
                 DWORD version, DWORD* running) {
  auto* internal = reinterpret_cast<DEVMODEW*>(dm);
  if (DM_GetBlockOffset(internal, s.blockId) != 0) return FALSE;  // a section given twice
  const INT index = DM_BlockIndex(s.blockId);
  const DWORD size = kBlockSizes[index];
  // Page setup is placed whatever the mask says. Other sections the object lacks are still read,
  // into scratch, so that both cursors end up behind them.
  const bool place = s.blockId == DM_Id(DevmodeBlock::PageSetup) || (o->sectionMask & (1u << index));
  BYTE scratch[kMaxBlockSize] = {};
  BYTE* block = scratch;
  if (place) {
    if (*running + size > o->internalDevmodeSize) return FALSE;
    block = dm + *running;
    // Fields whose items are missing from the stream stay 0.
    std::memset(block, 0, size);
  }
  BYTE type = 0;
  if (!DM_ReadTagByte(r, &type) || type != s.type) return FALSE;
  if (s.items == nullptr) {
    DM_ReadValueBytes(r, block, size);
  } else if (s.blockId == DM_Id(DevmodeBlock::PageSetup)) {
    const bool current = version >= kPrivateVersion;
    // Older page setup lists are read leniently and only up to id 14, so an item 15 in them is
    // stepped over, not stored.
    DM_ReadItemList(r, *s.items, block, current, current ? 0xFF : 14);
  } else {
    if (s.blockId == DM_Id(DevmodeBlock::PageLayout) && version < 0x601) {
      // Bytes 20 to 111 hold the font group of the page layout. Older streams start from the
      // default values there, and the items they do carry overwrite them.
      if (const BYTE* d = DM_BlockInDevmode(defaults, DevmodeBlock::PageLayout)) std::memcpy(block + 20, d + 20, 92);
    }
    DM_ReadItemList(r, *s.items, block, TRUE);
  }
  // The list and value reads above return nothing usable here, so a short or malformed section
  // shows up in the status. The offset is entered after this test, so a failed block isn't
  // registered.
  if (r->status != 1) return FALSE;
  if (place) {
    DM_StoreU16(dm + dmhdr::kOffsetTable + 2 * index, *running);
    *running += size;
    if (s.blockId == DM_Id(DevmodeBlock::PageSetup)) FinishPageSetupBlock(o, dm, block, version);
  }
  return TRUE;
}

}  // namespace

BOOL DM_ImportExported(ConfigObject* o, const DEVMODEW* exported, DEVMODEW* internal, SIZE_T bufferSize) {
  if (o == nullptr || exported == nullptr || internal == nullptr) return FALSE;
  const DEVMODEW* defaults = DM_BuildDefaultDevmode(o, 0, 0);
  if (defaults == nullptr || o->internalDevmodeSize < dmhdr::kEnd) return FALSE;
  const BYTE* src = DM_Bytes(exported);
  BYTE* dm = DM_Bytes(internal);
  SettingsStreamContext reader{};
  if (!OpenReader(src, bufferSize, &reader)) return FALSE;
  const bool samePdl = DM_LoadU16(src + dmhdr::kPdlId) == DM_LoadU16(DM_Bytes(defaults) + dmhdr::kPdlId);
  // Compares addresses, not contents: the extra field checks apply when the caller passes one of
  // the object's own two user devmodes.
  const bool isUser = exported == o->userDevmode || exported == o->userDevmodeCopy;
  const DWORD version = DM_LoadU32(src + dmhdr::kVersion);

  // ReadSection takes a non-zero block offset as a repeated section, so the buffer must not keep
  // old contents.
  std::memset(dm, 0, o->internalDevmodeSize);
  std::memcpy(dm, src, dmpub::kPublicSize);
  if (isUser && !DM_CheckPublicFields(o, internal)) return FALSE;
  CopyHeader(dm, samePdl ? src : DM_Bytes(defaults));
  if (!samePdl) std::memcpy(dm + dmpub::kDriverVersion, DM_Bytes(defaults) + dmpub::kDriverVersion, 2);
  DM_StoreU16(dm + dmpub::kDriverExtra, o->internalDevmodeSize - dmpub::kPublicSize);
  DM_StoreU32(dm + dmhdr::kVersion, kPrivateVersion);

  DWORD running = dmhdr::kEnd;
  BYTE tag = 0;
  // Block sections must come before the module and extension parts. The tag that ends this loop
  // stays in tag and decides what the part loop below does first.
  for (;;) {
    if (!DM_ReadTagByte(&reader, &tag)) return FALSE;
    if (tag == 0 || tag == kSectionModulePart || tag == kSectionExtensionPart) break;
    if (tag == STYPE_Nested) continue;
    const StreamSection* section = DM_SectionById(tag);
    if (section == nullptr) return FALSE;
    if (!ReadSection(o, *section, &reader, dm, defaults, version, &running)) return FALSE;
  }
  // From here on the word has its internal meaning, the offset just behind the last block, where
  // the parts begin.
  DM_StoreU16(dm + dmhdr::kFixedSize, running);
  if (!DM_AllBlocksPresent(o, internal)) return FALSE;

  if (!samePdl) {
    const BYTE* d = DM_Bytes(defaults);
    const DWORD from = DM_LoadU16(d + dmhdr::kFixedSize);
    const DWORD parts = DM_LoadU16(d + dmhdr::kSettingsSize) + DM_LoadU16(d + dmhdr::kExtensionSize);
    // Both the source range in the defaults and the target range must fit: with an internal size
    // of 1240 and blocks ending at 1040, 200 bytes of parts just fit.
    if (from + parts > o->internalDevmodeSize || running + parts > o->internalDevmodeSize) return FALSE;
    std::memcpy(dm + running, d + from, parts);
  } else {
    while (tag != 0) {
      if (tag == kSectionModulePart) {
        auto parse = CFG_ModuleSlot<PFN_MDL_ParseSettings>(o, MDLFN_ParseSettings);
        if (parse != nullptr) {
          // The module's part must find room behind the blocks.
          DM_StoreU16(dm + dmhdr::kSettingsSize, o->internalDevmodeSize - running);
          const DWORD size = parse(&o->host, internal, &reader);
          if (size == 0) return FALSE;
          // Replaces the provisional room with the size the module really used; otherwise the size
          // test below would count all the free space as claimed.
          DM_StoreU16(dm + dmhdr::kSettingsSize, size);
        }
      } else if (tag == kSectionExtensionPart) {
        if (auto items = EXT_Slot<PFN_EXT_ReadItems>(o, EXTFN_ReadItems)) {
          // The extension finds its part by the header's size, which is its own one here.
          DM_StoreU16(dm + dmhdr::kExtensionSize, o->extensionSettingsBytes);
          if (items(&o->host, internal, &reader) == 0) return FALSE;
        }
      } else {
        return FALSE;  // a part nobody writes
      }
      if (reader.status != 1) return FALSE;
      // The packer writes the extension part last, so no further section id is read after it.
      if (tag == kSectionExtensionPart) break;
      if (!DM_ReadTagByte(&reader, &tag)) return FALSE;
    }
    // Nobody has filled in the extension's bytes in this case, so the header must not claim them.
    if (tag == kSectionExtensionPart && EXT_Slot<PFN_EXT_ReadItems>(o, EXTFN_ReadItems) == nullptr)
      DM_StoreU16(dm + dmhdr::kExtensionSize, 0);
  }
  if (reader.status != 1) return FALSE;
  // Parts claimed beyond the internal size make the devmode unusable; within it, an extension
  // size means nothing without an extension, and would only send readers past the settings.
  const LONGLONG claimed = static_cast<LONGLONG>(DM_LoadI16(dm + dmhdr::kFixedSize)) +
                           DM_LoadI16(dm + dmhdr::kSettingsSize) + DM_LoadI16(dm + dmhdr::kExtensionSize);
  if (claimed > static_cast<LONGLONG>(o->internalDevmodeSize)) return FALSE;
  if (o->extensionTable == nullptr) DM_StoreU16(dm + dmhdr::kExtensionSize, 0);
  // The parts the header now claims must lie inside the internal devmode.
  if (!DM_IsSoundInternalDevmode(dm, o->internalDevmodeSize, CFG_ModuleSettingsBytes(o))) return FALSE;
  // Comes last because the block offsets must have passed the layout check before the blocks are
  // examined.
  if (isUser && !DM_CheckPrivateBlocks(o, internal)) return FALSE;
  return TRUE;
}
