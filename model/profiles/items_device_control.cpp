// Device-control items: line control, box storage, resolution and the device keyword packets.
#include <cstring>

#include "contracts/config/devmode_items.h"
#include "model/profiles/ansi_text.h"
#include "model/profiles/items.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/profile_device.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "model/profiles/jpk_output.h"

namespace {

// Sends device-control settings in two ways: as numbered attributes through SendB, and as key and
// value strings through Keyword or Keyword2. The attribute writers fetch the packet from the
// device themselves, while the keyword writers are handed one and reuse it for each pair. Some
// settings send nothing at certain values, so a missing item is a normal result.
constexpr BYTE kBoxRecordKind = 0x0B;

DWORD Settings(PDEV* d, const SettingsField& field) { return PRF_SettingsField(d, field); }
DWORD Prop(PDEV* d, DWORD number, DWORD width) { return PRF_DevmodeProperty(d, number, width); }

void SendB(PDEV* device, DWORD item, const void* input, const void* extra, const void* record) {
  JobAttributePacket* packet = JPK_Packet(device);
  if (packet == nullptr) return;
  JPK_Send(device, packet, JPK_EncodeAttributeB(packet, item, input, extra, record));
}

// The box name: the settings block's typed name in the ANSI code page, cut to 64 bytes.
void BoxName(PDEV* device, char (&name)[kItmDocNameChars + 1]) {
  std::memset(name, 0, sizeof name);
  const BYTE* block = PRF_SettingsBlock(device);
  // Without a settings block the name stays empty, and BoxStore still sends the box.
  if (block == nullptr) return;
  WCHAR wide[kItmDocNameChars + 1] = {};
  ReadSettingsText(block, kSettingsBlockSize, settings_field::DocNameText, wide, kItmDocNameChars + 1);
  // The limit is one less than the buffer, so the last byte keeps the zero from memset and ends
  // the string.
  PRF_AnsiFromWide(wide, name, kItmDocNameChars);
}

void BoxStore(PDEV* device) {
  if (Settings(device, settings_field::FormUseKind) != 1 || Prop(device, DMPROP_JobFileMode_312, 1) != 2 ||
      JPK_SpecialJob(device) == 1) {
    return;
  }
  char name[kItmDocNameChars + 1];
  BoxName(device, name);
  bool duplex = Prop(device, DMPROP_PageOptionFlags_110, 4) & 0x01;
  BYTE mode = 1;
  switch (Settings(device, settings_field::BoxStoreMode)) {
    // The stored mode shows only in duplex jobs: mode 2 gives 3 with duplex and 1 without. Unknown
    // modes also give 1.
    case 1: mode = duplex ? 2 : 1; break;
    case 2: mode = duplex ? 3 : 1; break;
    default: break;
  }
  // The entry points at the local name buffer, so it must be sent before this function returns.
  JpkNameListEntry box{Settings(device, settings_field::BoxNumber), name, mode, kBoxRecordKind};
  BYTE count = 1;
  SendB(device, jpk_item::BoxStore, &box, &count, nullptr);
}

void Keyword(PDEV* device, JobAttributePacket* packet, const char* key, const char* value) {
  if (packet == nullptr) return;
  // Starts the packet afresh before the pair is added. Two calls in a row, as in
  // MOP_DeviceKeywords_C18, therefore send two packets with one keyword each.
  JPK_EncodeOp29A(packet);
  JPK_Send(device, packet, JPK_EncodeUserStrings(packet, "", key, value));
}

void Keyword2(PDEV* device, JobAttributePacket* packet, WORD group, const char* key, const char* value) {
  if (packet == nullptr) return;
  JPK_EncodeOp29B(packet);
  JPK_Send(device, packet, JPK_EncodeUserStrings2(packet, group, key, value));
}

// Sends ON or OFF in either case; a null page counts as OFF.
void TraySwitch(PDEV* device, JobAttributePacket* packet) {
  PdlPageFields* page = PRF_Page(device);
  bool automatic = page != nullptr && page->paperSourceId == 7 && Prop(device, DMPROP_SpecialPages_319, 1) == 0;
  Keyword(device, packet, "TRAYSWITCH", automatic ? "ON" : "OFF");
}

// Returns null outside 1 to 3, so a caller must check the range or the result before using it as a
// value.
const char* ModeText(DWORD mode) {
  switch (mode) {
    case 1: return "MODE1";
    case 2: return "MODE2";
    case 3: return "MODE3";
    default: return nullptr;
  }
}

}  // namespace

void MOP_LineControl_C10(PDEV* device) {
  DWORD control = Settings(device, settings_field::LineControl);
  if (control == 0) return;
  // Zero has already left without sending. A setting of 1 sends 1, and any other value sends 0.
  BYTE on = control == 1 ? 1 : 0;
  SendB(device, jpk_item::LineControl, &on, nullptr, nullptr);
}

void MOP_BoxStore_C10(PDEV* device) { BoxStore(device); }
void MOP_BoxStore_C35(PDEV* device) { BoxStore(device); }

void MOP_Resolution_C18(PDEV* device) {
  WORD dpi = 600;
  SendB(device, jpk_item::Resolution, &dpi, nullptr, nullptr);
  // Tests one bit of the setting, so both 2 and 3 give mode 3, and 1 gives mode 2.
  BYTE mode = (Settings(device, settings_field::ResolutionMode) & 0x02) ? 3 : 2;
  SendB(device, jpk_item::ResolutionMode, &mode, nullptr, nullptr);
}

void MOP_Resolution_C55(PDEV* device) {
  // Reads the same setting as a whole number: only exactly 1 gives 1200.
  WORD dpi = Settings(device, settings_field::ResolutionMode) == 1 ? 1200 : 600;
  SendB(device, jpk_item::Resolution, &dpi, &dpi, &dpi);
}

void MOP_DeviceKeywords_C18(PDEV* device, JobAttributePacket* packet) {
  PdlPageFields* page = PRF_Page(device);
  // Either the page's own source asks for manual feed, or the special pages do, through the pair
  // of properties 3 and 4. A null page leaves only the second way.
  bool manual = (page != nullptr && page->paperSourceId == 4) ||
                (Prop(device, DMPROP_SpecialPages_319, 1) == 3 && Prop(device, DMPROP_MediaType_208, 2) == 4);
  Keyword(device, packet, "MANUALFEED", manual ? "ON" : "OFF");
  TraySwitch(device, packet);
}

void MOP_DeviceKeywords_C25(PDEV* device, JobAttributePacket* packet) { TraySwitch(device, packet); }

void MOP_DeviceKeywords_C54(PDEV* device, JobAttributePacket* packet) {
  constexpr WORD kGroup = 0xFF;
  if (Settings(device, settings_field::MediaFlags) & 0x10)
    Keyword2(device, packet, kGroup, "MANUAL-2SIDED", "2ND-SIDE");
  Keyword2(device, packet, kGroup, "CAD-MODE",
           ((Settings(device, settings_field::ImageFlags) & 0xFFFF) & 0x200) ? "ON" : "OFF");
  DWORD plain = Settings(device, settings_field::PlainPaperMode);
  if (plain == 1) {
    Keyword2(device, packet, kGroup, "PLAIN-PAPER-MODE", "OFF");
  } else if (plain >= 2 && plain <= 4) {
    // The setting runs one ahead of the mode names because 1 means OFF: 2 gives MODE1 and 4 gives
    // MODE3. Zero and values above 4 send nothing.
    Keyword2(device, packet, kGroup, "PLAIN-PAPER-MODE", ModeText(plain - 1));
  }
  DWORD coated = Settings(device, settings_field::CoatedPaperMode);
  if (coated == 1) Keyword2(device, packet, kGroup, "COAT-PAPER-MODE", "OFF");
  if (coated == 2) Keyword2(device, packet, kGroup, "COAT-PAPER-MODE", "ON");
  // The keyword is only ever sent as OFF, and under group 3 instead of kGroup.
  if (Settings(device, settings_field::PaperSaveCheckOff) == 0) {
    DWORD jobFlags = Prop(device, DMPROP_DeviceFlags_100, 4);
    bool twoSided = Prop(device, DMPROP_PageOptionFlags_110, 4) & 0x01;
    bool other = (Prop(device, DMPROP_SpecialPages_319, 1) == 3 && !(Prop(device, DMPROP_SourceFlags_200, 4) & 0x02)) ||
                 Prop(device, DMPROP_PageArrangement_304, 1) == 5 || (jobFlags & 0x400);
    // Two-sided printing is enough alone. Otherwise job flag 0x001 must join one of the other
    // conditions: flags 0x401 send the keyword, 0x400 alone does not.
    if (twoSided || ((jobFlags & 0x001) && other)) Keyword2(device, packet, 3, "PAPER-SAVE", "OFF");
  }
  const char* level = ModeText(Settings(device, settings_field::PrintSpLevel));
  if (level != nullptr) Keyword2(device, packet, kGroup, "PRINT-SP-LEVEL", level);
}
