// The user's department account for a printer, read from the user's own registry hive into the
// loaded device options, where the device enable takes it over. The texts are secrets: they are
// never traced, and the record written back to the printer's data never carries them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/util/ut_registry.h"
#include "config/options/department_accounting.h"
#include "config/options/host_calls.h"
#include "config/options/little_endian.h"
#include "config/options/private_block_layout.h"
#include "config/options/settings_merge.h"
#include "plat/registry.h"
#include "plat/spooler.h"
using namespace private_field;

namespace {

constexpr DWORD kRecordBytes = 40;
constexpr DWORD kIdAt = 4;
constexpr DWORD kIdChars = 8;
constexpr DWORD kDigitsAt = 20;
constexpr DWORD kCodeChars = 8;
constexpr DWORD kKeyChars = 256;
constexpr DWORD kNameChars = 255;
constexpr DWORD kPrinterInfoLevel = 2;

void ClearText(BYTE* block, const PrivateField& field) {
  for (DWORD i = 0; i < field.count; ++i) SetPrivateField(block, field, 0, i);
}

// The printer's name as a key: a leading pair of backslashes goes, and of every further pair the
// first, so a network printer's host and queue become two key levels.
std::u16string PrinterKeyName(HostInterface* host) {
  HANDLE printer = HostGetHandle(host, HOSTHANDLE_PrinterHandle);
  DWORD needed = 0;
  HostGetPrinter(host, printer, kPrinterInfoLevel, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return {};
  std::vector<BYTE> info(needed, 0);
  if (!HostGetPrinter(host, printer, kPrinterInfoLevel, info.data(), needed, &needed)) return {};
  PRINTER_INFO_2W level2;
  std::memcpy(&level2, info.data(), sizeof level2);
  PCWSTR name = level2.pPrinterName;
  if (name == nullptr) return {};
  if (name[0] == u'\\' && name[1] == u'\\') name += 2;
  std::u16string key;
  for (; *name != 0 && key.size() < kNameChars; ++name) {
    if (name[0] == u'\\' && name[1] == u'\\') continue;
    key.push_back(*name);
  }
  return key;
}

}  // namespace

void MDL_FormatPaddedNumber(const BYTE* digitsAndCode, BYTE* block) {
  const DWORD digits = digitsAndCode[0];
  if (digits == 0) {
    ClearText(block, AccountCodeText);
    return;
  }
  const LONG code = static_cast<LONG>(LoadLe32(digitsAndCode + 1));
  char text[kCodeChars];
  const int n = std::snprintf(text, sizeof text, "%ld", static_cast<long>(code));
  if (n < 0 || static_cast<DWORD>(n) >= kCodeChars) return;
  char padded[kCodeChars];
  const char* result = text;
  if (static_cast<DWORD>(n) < digits) {
    if (digits >= kCodeChars) return;
    const DWORD zeros = digits - static_cast<DWORD>(n);
    std::memset(padded, '0', zeros);
    std::memcpy(padded + zeros, text, static_cast<size_t>(n) + 1);
    result = padded;
  }
  ClearText(block, AccountCodeText);
  for (DWORD i = 0; i < kCodeChars && result[i] != 0; ++i)
    SetPrivateField(block, AccountCodeText, static_cast<BYTE>(result[i]), i);
}

BOOL MDL_LoadAccountTable(SettingsMergeContext* c) {
  BYTE* block = c->privateBlock != nullptr
                    ? c->privateBlock
                    : static_cast<BYTE*>(HostGetObject(c->host, HOSTOBJ_ModulePrivateBlock, nullptr));
  if (block == nullptr) return TRUE;
  std::u16string key = u"SOFTWARE\\Kyrel\\PCL6\\" + PrinterKeyName(c->host) + u"\\AccountMngTBL";
  if (key.size() >= kKeyChars) return TRUE;

  BYTE record[kRecordBytes] = {};
  DWORD size = kRecordBytes;
  if (!UT_RegQueryValue(HKEY_CURRENT_USER, key.c_str(), u"DATA", record, &size)) {
    ClearText(block, AccountIdText);
    ClearText(block, AccountCodeText);
    return TRUE;
  }
  // The id field holds 8 characters; one that fills it is taken whole and terminated.
  ClearText(block, AccountIdText);
  for (DWORD i = 0; i < kIdChars; ++i) {
    const WORD ch = LoadLe16(record + kIdAt + 2 * i);
    if (ch == 0) break;
    SetPrivateField(block, AccountIdText, ch, i);
  }
  MDL_FormatPaddedNumber(record + kDigitsAt, block);
  std::memset(record, 0, sizeof record);
  return TRUE;
}
