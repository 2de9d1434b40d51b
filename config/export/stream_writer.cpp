#include "config/export/stream_writer.h"

#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/export/stream_items.h"
#include "config/object/config_object.h"
#include "config/object/extension_dll.h"
#include "config/options/settings_stream_context.h"

void DM_PutTag(DevmodeStreamWriter* w, BYTE tag) {
  if (w->tagCursor != nullptr) *w->tagCursor++ = tag;
  ++w->tagCount;
}

void DM_PutValue(DevmodeStreamWriter* w, const BYTE* bytes, DWORD count) {
  if (w->valueCursor != nullptr) {
    std::memcpy(w->valueCursor, bytes, count);
    w->valueCursor += count;
  }
  w->valueCount = static_cast<WORD>(w->valueCount + count);
}

void DM_PutArray(DevmodeStreamWriter* w, BYTE id, const BYTE* elements, BYTE elementType, BYTE count) {
  DM_PutTag(w, id);
  DM_PutTag(w, elementType);
  DM_PutTag(w, count);
  DM_PutValue(w, elements, count * DM_ArrayElementBytes(elementType));
}

void DM_PackItemList(DevmodeStreamWriter* w, const StreamList& list, const BYTE* block) {
  for (DWORD i = 0; i < list.count; ++i) {
    const StreamItem& item = list.items[i];
    if (item.elements != 0) {
      DM_PutArray(w, item.id, block + item.offset, item.type, item.elements);
    } else if (item.type == STYPE_Nested) {
      DM_PutTag(w, item.id);
      DM_PutTag(w, STYPE_Nested);
      DM_PackItemList(w, *item.nested, block);
    } else {
      DM_PutTag(w, item.id);
      DM_PutTag(w, item.type);
      DM_PutValue(w, block + item.offset, DM_StreamTypeBytes(item.type));
    }
  }
  DM_PutTag(w, 0);
}

namespace {

// The module's serializer writes through the settings-stream cursor record; it starts on the
// section byte the packer has just counted and writes its own section byte over it.
DWORD PackModulePart(ConfigObject* o, DEVMODEW* internal, bool write, DevmodeStreamWriter* w) {
  auto serialize = CFG_ModuleSlot<PFN_MDL_SerializeSettings>(o, MDLFN_SerializeSettings);
  if (serialize == nullptr) return 0;
  DM_PutTag(w, kSectionModulePart);
  SettingsStreamContext part{};
  if (write && w->tagCursor != nullptr && w->valueCursor != nullptr) {
    part.descriptorCursor = w->tagCursor - 1;
    part.valueCursor = w->valueCursor;
  }
  const DWORD counts = serialize(&o->host, write ? &part : nullptr, internal);
  const WORD tags = static_cast<WORD>(counts >> 16);
  const WORD values = static_cast<WORD>(counts);
  if (write && w->tagCursor != nullptr) {
    w->tagCursor = part.descriptorCursor;
    w->valueCursor = part.valueCursor;
    // The counted byte beyond the module's last one stays 0: it ends the stream's top level.
    *w->tagCursor++ = 0;
  }
  w->tagCount = static_cast<WORD>(w->tagCount + tags);
  w->valueCount = static_cast<WORD>(w->valueCount + values);
  w->flags = static_cast<WORD>(part.reserved[0]);
  return counts;
}

// The extension writes its items after a section byte of its own, in front of the top level's
// closing zero, which therefore moves behind them.
DWORD PackExtensionPart(ConfigObject* o, DEVMODEW* internal, bool write, DevmodeStreamWriter* w) {
  auto items = EXT_Slot<PFN_EXT_WriteItems>(o, EXTFN_WriteItems);
  if (items == nullptr) return 0;
  SettingsStreamContext part{};
  const bool writing = write && w->tagCursor != nullptr && w->valueCursor != nullptr;
  if (writing) {
    w->tagCursor[-1] = kSectionExtensionPart;
    part.descriptorCursor = w->tagCursor;
    part.valueCursor = w->valueCursor;
  }
  const DWORD counts = items(&o->host, internal, writing ? &part : nullptr);
  const WORD tags = static_cast<WORD>(counts >> 16);
  const WORD values = static_cast<WORD>(counts);
  if (writing) {
    w->tagCursor = part.descriptorCursor;
    w->valueCursor = part.valueCursor;
    *w->tagCursor++ = 0;
  }
  w->tagCount = static_cast<WORD>(w->tagCount + tags + 1);
  w->valueCount = static_cast<WORD>(w->valueCount + values);
  return counts;
}

}  // namespace

DWORD DM_PackPrivate(ConfigObject* o, DEVMODEW* internal, BYTE* header, DevmodeStreamWriter* w) {
  DWORD sectionCount = 0;
  const StreamSection* sections = DM_StreamSections(&sectionCount);
  DWORD mask = 0;
  for (DWORD i = 0; i < sectionCount; ++i) {
    const StreamSection& s = sections[i];
    const INT bit = DM_BlockIndex(s.blockId);
    if (!(o->sectionMask & (1u << bit))) continue;
    // The stream's shape never depends on the devmode: a block the devmode lacks is written
    // from zeros.
    static const BYTE kZeros[268] = {};
    const BYTE* block = internal != nullptr ? DM_BlockInDevmode(internal, s.blockId) : nullptr;
    if (block == nullptr) block = kZeros;
    DM_PutTag(w, s.sectionId);
    DM_PutTag(w, s.type);
    if (s.items == nullptr)
      DM_PutValue(w, block, DM_BlockSize(s.blockId));
    else
      DM_PackItemList(w, *s.items, block);
    mask |= 1u << bit;
  }
  if (header != nullptr) DM_StoreU16(header + dmhdr::kFixedSize, w->valueCount);
  const bool write = header != nullptr;
  const DWORD module = PackModulePart(o, internal, write, w);
  if (CFG_ModuleSlot<PFN_MDL_SerializeSettings>(o, MDLFN_SerializeSettings) == nullptr) {
    // Without a module part the top level still needs its closing zero byte.
    DM_PutTag(w, 0);
  } else if (write) {
    DM_StoreU16(header + dmhdr::kSettingsSize, module & 0xFFFF);
    DM_StoreU16(header + 334, module >> 16);
  }
  const DWORD extension = PackExtensionPart(o, internal, write, w);
  if (write && EXT_Slot<PFN_EXT_WriteItems>(o, EXTFN_WriteItems) != nullptr) {
    DM_StoreU16(header + dmhdr::kExtensionSize, extension & 0xFFFF);
    DM_StoreU16(header + 336, (extension >> 16) + 1);  // with its section byte
  }
  if (write) {
    DM_StoreU32(header + 328, mask);
    DM_StoreU16(header + 332, w->tagCount);
  }
  return (static_cast<DWORD>(w->tagCount) << 16) | w->valueCount;
}
