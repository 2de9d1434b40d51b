// Device keyword packets of the later classes (a keyword and a value word each, in a packet of
// its own) and the logon-domain item of the identity list.
#include <cstring>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "model/profiles/item_bindings.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/profile_device.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "model/profiles/job_view.h"
#include "model/profiles/jpk_output.h"
#include "plat/codepage.h"
#include "plat/security.h"

namespace {

constexpr WORD kPaperSaveGroup = 3;
constexpr WORD kDeviceGroup = 0xFF;
constexpr DWORD kSpecialPagesInterleave = 3;
constexpr DWORD kPageLayoutPoster = 5;
constexpr DWORD kSpecialFlagPrintedSheets = 0x02;
constexpr DWORD kJobFlagPaperSave = 0x001;
constexpr DWORD kJobFlagPaperSaveAlways = 0x400;
constexpr DWORD kComputerNameChars = 512;
constexpr size_t kDomainMostChars = 16;  // the terminator included
constexpr WORD kLogonDomainCode = 3;

DWORD Settings(PDEV* d, const SettingsField& field) { return PRF_SettingsField(d, field); }
DWORD Prop(PDEV* d, DWORD number, DWORD width) { return PRF_DevmodeProperty(d, number, width); }

// One keyword in a packet of its own: a fresh header each time, so no keyword goes out twice.
void Keyword(PDEV* device, JobAttributePacket* packet, WORD value, const char* key, const char* word) {
  if (packet == nullptr) return;
  JPK_EncodeOp29B(packet);
  JPK_Send(device, packet, JPK_EncodeUserStrings2(packet, value, key, word));
}

// Whether the printer is told to keep its paper-saving off for this job.
bool PaperSaveOff(PDEV* device, bool perfectBoundDuplex) {
  if (Prop(device, DMPROP_PageOptionFlags_110, 4) & 0x01) return true;
  if (perfectBoundDuplex && Settings(device, settings_field::PerfectBinding) == 1 &&
      JPK_View(device).page.duplex == 1) {
    return true;
  }
  const DWORD jobFlags = Prop(device, DMPROP_DeviceFlags_100, 4);
  if ((jobFlags & kJobFlagPaperSave) == 0) return false;
  const bool blankInterleave = Prop(device, DMPROP_SpecialPages_319, 1) == kSpecialPagesInterleave &&
                               (Prop(device, DMPROP_SourceFlags_200, 4) & kSpecialFlagPrintedSheets) == 0;
  return blankInterleave || Prop(device, DMPROP_PageArrangement_304, 1) == kPageLayoutPoster ||
         (jobFlags & kJobFlagPaperSaveAlways) != 0;
}

void PaperSaveLine(PDEV* device, JobAttributePacket* packet, bool perfectBoundDuplex) {
  if (Settings(device, settings_field::PaperSaveCheckOff) != 0 || !PaperSaveOff(device, perfectBoundDuplex)) return;
  Keyword(device, packet, kPaperSaveGroup, "PAPER-SAVE", "OFF");
}

void DeviceKeywordsC55(PDEV* device, JobAttributePacket* packet) { PaperSaveLine(device, packet, true); }

const char* ModeWord(DWORD mode) {
  switch (mode) {
    case 1: return "MODE1";
    case 2: return "MODE2";
    case 3: return "MODE3";
    case 4: return "MODE4";
    default: return nullptr;
  }
}

void DeviceKeywordsC78(PDEV* device, JobAttributePacket* packet) {
  PaperSaveLine(device, packet, false);
  if (const char* level = ModeWord(Settings(device, settings_field::PrintSpeedLevel))) {
    Keyword(device, packet, kDeviceGroup, "PRINT-SP-LEVEL", level);
  }
  const DWORD second = Settings(device, settings_field::PrintSpeedLevel2);
  const char* level2 = second >= 1 && second <= 3 ? ModeWord(second) : second == 5 ? "OFF" : nullptr;
  if (level2 != nullptr) Keyword(device, packet, kDeviceGroup, "PRINT-SP-LEVEL2", level2);
}

bool SameAsciiName(const WCHAR* a, const WCHAR* b) {
  auto fold = [](WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; };
  for (;; ++a, ++b) {
    if (fold(*a) != fold(*b)) return false;
    if (*a == 0) return true;
  }
}

// The domain in the ANSI code page, in a buffer from the PDL module's heap sized for two bytes a
// character (a double-byte code page), then appended to the identity list.
void AppendDomain(PDEV* device, JobAttributePacket* list, const WCHAR* domain, size_t chars) {
  const SIZE_T bytes = 2 * chars + 1;
  char* ansi = static_cast<char*>(PRF_Alloc(device, bytes));
  if (ansi == nullptr) return;
  const int made = WideCharToMultiByte(GetACP(), 0, domain, static_cast<int>(chars), ansi, static_cast<int>(bytes - 1),
                                       nullptr, nullptr);
  if (made > 0) {
    ansi[made] = '\0';
    const bool building = JPK_IsListUnderConstruction(list);
    const DWORD size = JPK_EncodeAttributeC(list, jpk_item::LogonDomain, ansi, &kLogonDomainCode, nullptr);
    if (!building) JPK_Send(device, list, size);
  }
  PRF_Free(device, ansi);
}

void LogonDomain(PDEV* device, JobAttributePacket* list) {
  if (list == nullptr) return;
  WCHAR computer[kComputerNameChars] = {};
  DWORD chars = kComputerNameChars;
  if (!GetComputerNameW(computer, &chars)) return;
  computer[kComputerNameChars - 1] = 0;
  LPBYTE buffer = nullptr;
  if (NetWkstaUserGetInfo(nullptr, 1, &buffer) != 0) {
    if (buffer != nullptr) NetApiBufferFree(buffer);
    return;
  }
  if (buffer == nullptr) return;
  const auto* info = reinterpret_cast<const WKSTA_USER_INFO_1*>(buffer);
  const WCHAR* domain = info->wkui1_logon_domain;
  if (domain != nullptr && !SameAsciiName(domain, computer)) {
    size_t n = 0;
    while (n < kDomainMostChars && domain[n] != 0) ++n;
    // A local logon names the computer; an empty or too long name is not sent.
    if (n > 0 && n < kDomainMostChars) AppendDomain(device, list, domain, n);
  }
  NetApiBufferFree(buffer);
}

}  // namespace

MopBindingGroup PRF_KeywordItemBindings() {
  static const std::vector<MopBinding> bindings = {
      {"MOP_DeviceKeywords_C55", MOPE_MOP_DeviceKeywords, MOP_Proc<MOPE_MOP_DeviceKeywords>(&DeviceKeywordsC55)},
      {"MOP_DeviceKeywords_C78", MOPE_MOP_DeviceKeywords, MOP_Proc<MOPE_MOP_DeviceKeywords>(&DeviceKeywordsC78)},
      {"MOP_StrItem82_C59", MOPE_MOP_StrItem82, MOP_Proc<MOPE_MOP_StrItem82>(&LogonDomain)},
  };
  return {bindings.data(), bindings.size()};
}
