/*
 * Fills a devmode with the module's starting values. MDL_SetDefaultDevmode finds the settings
 * block, gathers the printer's facts into a DefaultsContext and passes that to a run of
 * initialisers. Some write straight into the block; the font and watermark ones go through devmode
 * items, reading a record first so that the parts they do not change are kept. Texts come from
 * string resources, and the locale in the facts picks several values, so the facts must be loaded
 * before the initialisers run.
 */
#include "config/options/default_devmode.h"

#include <cstring>
#include <initializer_list>

#include "config/options/devmode_fields.h"
#include "config/options/devmode_property.h"
#include "config/options/host_calls.h"
#include "config/options/module_functions.h"
#include "config/options/settings_block_layout.h"
#include "contracts/config/devmode_items.h"

using namespace settings_field;

namespace {

inline constexpr DWORD kDriverVersion = 0x60F;
inline constexpr DWORD kSettingsNameCapacity = 32;  // characters of devmode item SettingsName
inline constexpr DWORD kFontRecordSize = 80;
// 32 characters from byte 14 end at byte 78, inside the 80-byte record.
inline constexpr DWORD kFontRecordFace = 14;  // wide face name of 32 characters

void ZeroField(BYTE* block, const SettingsField& f) {
  std::memset(SettingsFieldBytes(block, f), 0, SettingsFieldSize(f));
}
void Set(BYTE* block, const SettingsField& f, LONG v) { SetSettingsField(block, f, v); }

}  // namespace

// Returns the length up to the first terminator, or 0 with an empty string when loading fails.
// capacity must be at least 1, since the last character is always overwritten with 0. The initial
// clearing matters to callers that copy the whole array, as is done with the face names, and would
// otherwise store uninitialised characters.
DWORD MDL_LoadModuleString(HostInterface* host, UINT id, WCHAR* buffer, DWORD capacity) {
  std::memset(buffer, 0, capacity * sizeof(WCHAR));
  const INT n = HostLoadString(host, id, buffer, static_cast<INT>(capacity));
  buffer[capacity - 1] = 0;
  if (n <= 0) {
    buffer[0] = 0;
    return 0;
  }
  DWORD len = 0;
  while (len < capacity && buffer[len] != 0) ++len;
  return len;
}

// Cuts the text to capacity, itself held to 64, and sends its real length with the terminator:
// with capacity 32 a 7-character text goes as 16 bytes, and a 40-character one keeps 31 characters
// and goes as 64 bytes. text must not be null.
void MDL_SetDevPropText(HostInterface* host, DEVMODEW* devmode, DWORD id, const WCHAR* text, DWORD capacity) {
  WCHAR bounded[64] = {};
  if (capacity > 64) capacity = 64;
  DWORD len = 0;
  while (len + 1 < capacity && text[len] != 0) {
    bounded[len] = text[len];
    ++len;
  }
  MDL_SetDevProp(host, devmode, id, 0, bounded, (len + 1) * sizeof(WCHAR));
}

void MDL_InitSection7Defaults(DefaultsContext& c) {
  for (const SettingsField* f : {&FormUseKind, &DocNameMode, &BoxStoreMode, &BoxNumber, &Sec7Field6, &Sec7Field7,
                                 &Sec7Field8, &Sec7Field9, &Sec7Field10, &Sec7Field11, &Sec7Field12, &Sec7Field13})
    Set(c.block, *f, 0);
  SetSettingsField(c.block, DocNameText, 0, 0);
  Set(c.block, Sec7Field15, c.facts.localeWord == kLocaleEnglishUs ? 1 : 2);
}

void MDL_InitSection2Defaults(DefaultsContext& c) {
  ZeroField(c.block, MailboxNumbers);
  Set(c.block, MailboxCount, 1);
  Set(c.block, DestinationNumber, 0);
  ZeroField(c.block, DestinationName);
}

void MDL_InitSection5Defaults(DefaultsContext& c) {
  ZeroField(c.block, SecureUser);
  ZeroField(c.block, SecurePassword);
  ZeroField(c.block, Sec5Field4);
  Set(c.block, Sec5Field3, 1);
  // MDL_InitSection8Defaults runs later and leaves this field out, so adding it to the zeros there
  // would wipe this 1.
  Set(c.block, Sec8Field10, 1);
}

void MDL_InitSection8Defaults(DefaultsContext& c) {
  for (const SettingsField* f :
       {&LoginMode, &LoginOption, &Sec8Field5, &Sec8Field6, &PaperSaveCheckOff, &Sec8Field11, &BodyCustomWidth,
        &BodyCustomHeight, &FinishedCustomWidth, &FinishedCustomHeight, &CoverCustomWidth, &CoverCustomHeight})
    Set(c.block, *f, 0);
  for (const SettingsField* f : {&LoginUserId, &LoginPassword, &Sec8Field7, &Sec8Field8})
    SetSettingsField(c.block, *f, 0, 0);
  ZeroField(c.block, ChapterPages);
  ZeroField(c.block, SubsetPages);
}

void MDL_InitBlock3Name(DefaultsContext& c) {
  BYTE record[kFontRecordSize] = {};
  // Reading the record first means that only the face changes; the zero fill above covers bytes
  // the read does not supply.
  MDL_GetDevProp(c.host, c.devmode, DM_Id(DevmodeItem::TextFont), record, sizeof record);
  WCHAR face[32];
  MDL_LoadModuleString(c.host, kStringBlock3Face, face, 32);
  for (DWORD i = 0; i < 32; ++i) StoreLe16(record + kFontRecordFace + 2 * i, face[i]);
  MDL_SetDevProp(c.host, c.devmode, DM_Id(DevmodeItem::TextFont), 0, record, sizeof record);
}

void MDL_InitBlock8Defaults(DefaultsContext& c) {
  BYTE font[kFontRecordSize] = {};
  BYTE position[8] = {};
  WORD unused = 0;
  MDL_GetDevProp(c.host, c.devmode, DM_Id(DevmodeItem::WatermarkFont), font, sizeof font);
  DWORD colour = MDL_GetDevPropWord(c.host, c.devmode, DM_Id(DevmodeItem::WatermarkColour), 4);
  DWORD flags = MDL_GetDevPropWord(c.host, c.devmode, DM_Id(DevmodeItem::WatermarkFlags), 4);
  MDL_GetDevProp(c.host, c.devmode, DM_Id(DevmodeItem::WatermarkPosition), position, sizeof position);
  MDL_GetDevProp(c.host, c.devmode, DM_Id(DevmodeItem::WatermarkTurn), &unused, sizeof unused);

  StoreLe32(font + 0, 72);   // height
  StoreLe32(font + 8, 400);  // weight
  WCHAR face[32];
  MDL_LoadModuleString(c.host, kStringWatermarkFace, face, 32);
  for (DWORD i = 0; i < 32; ++i) StoreLe16(font + kFontRecordFace + 2 * i, face[i]);

  const bool japanese = c.facts.localeWord == kLocaleJapanese;
  colour = 0x808080;
  // The locale's bits are cleared before they are set, so choices left by another locale do not
  // mix with the new ones. Starting from 0x3FF, Japanese ends with 0x277 and other locales with
  // 0x97.
  flags = japanese ? (flags | 0x60) : (flags & ~0x60u);
  flags = (flags & ~0x388u) | (japanese ? 0x210 : 0x90);
  std::memset(position, 0, sizeof position);
  const SHORT angle = japanese ? -3600 : 450;

  WCHAR text[32];
  // One buffer serves two items in turn, so each load must be followed by its write before the
  // next load.
  MDL_LoadModuleString(c.host, kStringWatermarkName, text, 32);
  MDL_SetDevPropText(c.host, c.devmode, DM_Id(DevmodeItem::WatermarkName), text, 32);
  MDL_LoadModuleString(c.host, kStringWatermarkText, text, 32);
  MDL_SetDevPropText(c.host, c.devmode, DM_Id(DevmodeItem::WatermarkText), text, 32);
  MDL_SetDevProp(c.host, c.devmode, DM_Id(DevmodeItem::WatermarkFont), 0, font, sizeof font);
  MDL_SetDevPropWord(c.host, c.devmode, DM_Id(DevmodeItem::WatermarkColour), colour, 4);
  MDL_SetDevProp(c.host, c.devmode, DM_Id(DevmodeItem::WatermarkPosition), 0, position, sizeof position);
  // Going through WORD keeps the 16-bit pattern of a negative turn without sign extension: -3600
  // becomes 0xF1F0, stored in 2 bytes.
  MDL_SetDevPropWord(c.host, c.devmode, DM_Id(DevmodeItem::WatermarkTurn), static_cast<WORD>(angle), 2);
  MDL_SetDevPropWord(c.host, c.devmode, DM_Id(DevmodeItem::WatermarkFlags), flags, 4);
}

// Gives FALSE before changing any field when the host, the devmode or the settings block is
// missing. TRUE means that the sequence ran to its end; it does not vouch for each item write.
BOOL MDL_SetDefaultDevmode(HostInterface* host, DEVMODEW* devmode) {
  if (host == nullptr || devmode == nullptr) return FALSE;
  DefaultsContext c{host,
                    devmode,
                    static_cast<BYTE*>(HostGetObject(host, HOSTOBJ_ModuleSettingsBlock, devmode)),
                    DevmodeI16(devmode, devmode_offset::kPrinterModelId),
                    {}};
  // A devmode without room for the settings block cannot take the defaults.
  if (c.block == nullptr) return FALSE;
  MDL_GetPrinterFacts(host, &c.facts);

  SetDevmodeU16(devmode, devmode_offset::kDriverVersion, kDriverVersion);
  SetDevmodeU16(devmode, devmode_offset::kTTOption, static_cast<WORD>(kDmTTDownloadOutline));
  SetDevmodeU16(devmode, devmode_offset::kSettingsBlockSize, kSettingsBlockSize);
  // Adds the bits 0x3800 and keeps the flags already there: 0x1 becomes 0x3801.
  MDL_SetDevPropWord(host, devmode, DM_Id(DevmodeItem::DeviceFlags),
                     MDL_GetDevPropWord(host, devmode, DM_Id(DevmodeItem::DeviceFlags), 4) | 0x3800, 4);

  MDL_InitSection7Defaults(c);
  MDL_InitBlock8Defaults(c);
  MDL_InitSection1Defaults(c);
  MDL_InitSection2Defaults(c);
  MDL_InitQualityDefaults(c);
  MDL_InitSection4Defaults(c);
  MDL_InitSection6Defaults(c);
  MDL_InitSection5Defaults(c);
  MDL_InitSection8Defaults(c);
  MDL_InitBlock3Name(c);

  // The settings name goes over with its real length, cut to the item's capacity: a short size
  // would make the library count the text as empty.
  WCHAR name[60];
  // The buffer is larger than the item; at most 31 characters and the terminator pass through the
  // next call.
  MDL_LoadModuleString(host, kStringSettingsName, name, 60);
  MDL_SetDevPropText(host, devmode, DM_Id(DevmodeItem::SettingsName), name, kSettingsNameCapacity);
  return TRUE;
}
