// The fax module: describes the fax job header the printer expects (the language's name, its
// version and the transmission values) and lists the recipients of the user's fax job, read
// from the user's registry.
#include <cstring>
#include <string>
#include <vector>

#include "contracts/modules/fax_language_module.h"
#include "plat/codepage.h"
#include "plat/errors.h"
#include "plat/registry.h"

namespace {

constexpr char kLanguageName[] = "KYRFAX";
constexpr SHORT kMajorVersion = 2;
constexpr SHORT kMinorVersion = 0;
constexpr SHORT kResolutionDpi = 200;
constexpr SHORT kRedialAttempts = 3;
// The settings, when the devmode carries them: u32 delay in minutes, u16 cover page.
constexpr size_t kSettingsDelay = 0;
constexpr size_t kSettingsCover = 4;

void Put16(BYTE* at, SHORT v) {
  at[0] = static_cast<BYTE>(v);
  at[1] = static_cast<BYTE>(static_cast<WORD>(v) >> 8);
}
void Put32(BYTE* at, DWORD v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(v >> (8 * i));
}

// Copies text into a field, cut to leave the terminator.
void PutText(BYTE* field, size_t bytes, const std::string& text) {
  std::memset(field, 0, bytes);
  std::memcpy(field, text.data(), text.size() < bytes ? text.size() : bytes - 1);
}

std::string Ansi(const std::u16string& wide) {
  if (wide.empty()) return {};
  char buffer[512];
  int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), buffer, sizeof(buffer) - 1,
                              nullptr, nullptr);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The recipient list, or FALSE when it cannot all be sent: more recipients than a job takes, a
// value too large to be a list, or one that is not a list. No list at all is no recipients.
bool Recipients(std::vector<std::vector<std::string>>* list) {
  list->clear();
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, FAX_RECIPIENTS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
  DWORD type = 0;
  DWORD bytes = 0;
  const LONG asked = RegQueryValueExW(key, FAX_RECIPIENTS_VALUE, nullptr, &type, nullptr, &bytes);
  if (asked != ERROR_SUCCESS) {
    RegCloseKey(key);
    return true;
  }
  bool sound = type == REG_MULTI_SZ && bytes <= FAX_MAX_RECIPIENT_LIST_BYTES;
  std::vector<WCHAR> data(bytes / sizeof(WCHAR) + 1, 0);
  if (sound && bytes != 0)
    sound = RegQueryValueExW(key, FAX_RECIPIENTS_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes) ==
            ERROR_SUCCESS;
  RegCloseKey(key);
  if (!sound) return false;
  data.back() = 0;
  for (size_t i = 0; i < data.size() && data[i] != 0;) {
    std::u16string line(&data[i]);
    i += line.size() + 1;
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
      size_t semi = line.find(u';', start);
      fields.push_back(Ansi(line.substr(start, semi == std::u16string::npos ? std::u16string::npos : semi - start)));
      if (semi == std::u16string::npos) break;
      start = semi + 1;
    }
    fields.resize(5);
    if (fields[0].empty()) continue;
    if (list->size() == FAX_MAX_RECIPIENTS) return false;
    list->push_back(fields);
  }
  return true;
}

}  // namespace

XL_EXPORT BOOL GetFaxJobLanguageInfo2(const BYTE* pSettings, BYTE* pExchange, BYTE* pData, DWORD* pReserved) {
  if (pExchange == nullptr || pReserved == nullptr) return FALSE;
  const WORD recordBytes = static_cast<WORD>(pExchange[FAXX_SIZE] | pExchange[FAXX_SIZE + 1] << 8);
  const WORD entryBytes = static_cast<WORD>(pExchange[FAXX_ENTRY_SIZE] | pExchange[FAXX_ENTRY_SIZE + 1] << 8);
  if (recordBytes != FAXX_RECORD_BYTES || entryBytes != FAXD_ENTRY_BYTES) return FALSE;
  std::vector<std::vector<std::string>> recipients;
  if (!Recipients(&recipients)) return FALSE;
  const DWORD dataBytes = static_cast<DWORD>(FAXD_HEAD_BYTES + recipients.size() * FAXD_ENTRY_BYTES);

  DWORD delay = 0;
  SHORT cover = 0;
  if (pSettings != nullptr) {
    delay = static_cast<DWORD>(pSettings[kSettingsDelay]) | static_cast<DWORD>(pSettings[kSettingsDelay + 1]) << 8 |
            static_cast<DWORD>(pSettings[kSettingsDelay + 2]) << 16 |
            static_cast<DWORD>(pSettings[kSettingsDelay + 3]) << 24;
    cover = static_cast<SHORT>(pSettings[kSettingsCover] | pSettings[kSettingsCover + 1] << 8) != 0 ? 1 : 0;
  }
  Put32(pExchange + FAXX_DATA_BYTES, dataBytes);
  Put16(pExchange + FAXX_VALUE1, kMajorVersion);
  Put16(pExchange + FAXX_VALUE2, kMinorVersion);
  Put16(pExchange + FAXX_UNEXPOSED, 0);
  Put16(pExchange + FAXX_ENTRY_COUNT, static_cast<SHORT>(recipients.size()));
  Put16(pExchange + FAXX_VALUE5, kResolutionDpi);
  Put16(pExchange + FAXX_VALUE6, kRedialAttempts);
  Put32(pExchange + FAXX_VALUE7, delay);
  PutText(pExchange + FAXX_NAME, FAXX_NAME_BYTES, kLanguageName);
  Put16(pExchange + FAXX_VALUE8, cover);
  if (pData == nullptr) return TRUE;

  std::memset(pData, 0, dataBytes);
  for (size_t i = 0; i < recipients.size(); ++i) {
    BYTE* entry = pData + FAXD_HEAD_BYTES + i * FAXD_ENTRY_BYTES;
    const auto& r = recipients[i];
    PutText(entry + FAXD_NAME, FAXD_NAME_BYTES, r[1]);
    PutText(entry + FAXD_NUMBER, FAXD_NUMBER_BYTES, r[0]);
    PutText(entry + FAXD_SUBADDRESS, FAXD_SHORT_BYTES, r[2]);
    PutText(entry + FAXD_COMPANY, FAXD_SHORT_BYTES, r[3]);
    PutText(entry + FAXD_DEPARTMENT, FAXD_SHORT_BYTES, r[4]);
  }
  return TRUE;
}
