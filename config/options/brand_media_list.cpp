// The brand-media list the configuration library offers as further paper sources, and the two
// readers of the store the settings merge uses. The count comes from a value any user can
// write, so it is bounded by the bytes the store really holds before anything is allocated.
#include "config/options/brand_media_list.h"

#include <cstring>

#include "config/util/config_heap.h"
#include "contracts/config/paper_records.h"
#include "config/util/ut_bytes.h"
#include "config/util/ut_printer_data.h"
#include "config/util/ut_registry.h"
#include "config/options/host_calls.h"
#include "config/options/module_functions.h"
#include "config/options/printer_facts.h"
#include "config/options/private_block_layout.h"
#include "plat/registry.h"

namespace {

constexpr DWORD kKeyChars = 260;
constexpr DWORD kListNameChars = 23;
constexpr DWORD kNameBytes = 128;  // a name of at most 127 bytes and its terminator
constexpr DWORD kBrandMediaFeatureBit = 0x40000;
constexpr PCWSTR kGetCount = u"MediaGetCnt";
constexpr PCWSTR kCount = u"MediaCount";
constexpr PCWSTR kCharCode = u"MediaCharCode";
constexpr PCWSTR kParameters = u"MediaParameter";
constexpr PCWSTR kKeySuffix = u"\\PDLBrandMedia";
constexpr DWORD kMissing = 0xFFFFFFFF;

PCWSTR PrefixOf(WORD pdlKind) {
  switch (pdlKind) {
    case kPdlKindPclXl: return u"Software\\Kyrel\\PCL6\\";
    case kPdlKindPcl5e: return u"Software\\Kyrel\\PCL5e\\";
    case kPdlKindPcl5c: return u"Software\\Kyrel\\PCL5c\\";
    default: return nullptr;
  }
}

bool Append(WCHAR* key, DWORD& used, PCWSTR text) {
  for (; *text != 0; ++text) {
    if (used + 1 >= kKeyChars) return false;
    key[used++] = *text;
  }
  key[used] = 0;
  return true;
}

// The per-user key of the printer; false when the language keeps no store or the name is long.
bool BuildKey(WORD pdlKind, PCWSTR printerName, WCHAR* key) {
  PCWSTR prefix = PrefixOf(pdlKind);
  if (prefix == nullptr || printerName == nullptr) return false;
  DWORD used = 0;
  key[0] = 0;
  return Append(key, used, prefix) && Append(key, used, printerName) && Append(key, used, kKeySuffix);
}

DWORD UserDword(const WCHAR* key, PCWSTR name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (!UT_RegQueryValue(HKEY_CURRENT_USER, key, name, reinterpret_cast<BYTE*>(&value), &size) || size != sizeof value)
    return kMissing;
  return value;
}

// The per-user copy counts only when its change counter is exactly one ahead of the machine's.
bool UseUserCopy(HANDLE printer, const WCHAR* key) {
  const DWORD machine = UT_GetPrinterDataDword(printer, nullptr, kGetCount, 0);
  const DWORD user = UserDword(key, kGetCount);
  return user != kMissing && user == machine + 1;
}

DWORD ChosenDword(HANDLE printer, const WCHAR* key, bool user, PCWSTR name) {
  return user ? UserDword(key, name) : UT_GetPrinterDataDword(printer, nullptr, name, kMissing);
}

// The bytes the chosen copy really holds of the parameter records.
DWORD StoredParameterBytes(HANDLE printer, const WCHAR* key, bool user) {
  if (!user) return UT_GetChunkedPrinterDataSize(printer, nullptr, kParameters);
  DWORD size = 0;
  if (!UT_RegQueryValue(HKEY_CURRENT_USER, key, kParameters, nullptr, &size)) return 0;
  return size;
}

bool ReadParameters(HANDLE printer, const WCHAR* key, bool user, BYTE* buffer, DWORD size) {
  DWORD got = size;
  const BOOL ok = user ? UT_RegQueryValue(HKEY_CURRENT_USER, key, kParameters, buffer, &got)
                       : UT_ReadChunkedPrinterData(printer, nullptr, kParameters, buffer, &got);
  return ok && got == size;
}

// n from the store, bounded by the records the store holds and the cap; 0 when damaged.
DWORD BoundedCount(HANDLE printer, const WCHAR* key, bool user, DWORD n) {
  if (n == kMissing || n == 0 || n > kBrandMediaMaxCount) return 0;
  const unsigned long long need = static_cast<unsigned long long>(n) * kBrandMediaRecordBytes;
  if (need > StoredParameterBytes(printer, key, user)) return 0;
  return n;
}

}  // namespace

// Callers size their buffers by this count, so it is bounded here as for the list.
DWORD MDL_ReadBrandMediaCount(HANDLE printer, PCWSTR printerName, WORD pdlKind) {
  WCHAR key[kKeyChars];
  if (!BuildKey(pdlKind, printerName, key)) return 0;
  const bool user = UseUserCopy(printer, key);
  return BoundedCount(printer, key, user, ChosenDword(printer, key, user, kCount));
}

BOOL MDL_ReadBrandMediaParams(HANDLE printer, PCWSTR printerName, BYTE* buffer, WORD pdlKind, DWORD size) {
  WCHAR key[kKeyChars];
  if (buffer == nullptr || size == 0 || !BuildKey(pdlKind, printerName, key)) return FALSE;
  return ReadParameters(printer, key, UseUserCopy(printer, key), buffer, size) ? TRUE : FALSE;
}

DWORD MDL_GetPrivateFeatureBit(HostInterface* host) {
  const BYTE* block = static_cast<const BYTE*>(HostGetObject(host, HOSTOBJ_ModulePrivateBlock, nullptr));
  if (block == nullptr) return 0;
  return (GetPrivateField(block, private_field::FeatureWord) & kBrandMediaFeatureBit) != 0 ? 1 : 0;
}

PaperSourceRecord* MDL_GetBrandMediaList(HostInterface* host, DWORD*) {
  PrinterFacts facts;
  if (!MDL_GetPrinterFacts(host, &facts)) return nullptr;
  WCHAR key[kKeyChars];
  if (!BuildKey(facts.pdlKind, HostGetPrinterName(host), key)) return nullptr;
  HANDLE printer = HostGetHandle(host, HOSTHANDLE_PrinterHandle);
  const bool user = UseUserCopy(printer, key);
  const DWORD n = BoundedCount(printer, key, user, ChosenDword(printer, key, user, kCount));
  if (n == 0 || ChosenDword(printer, key, user, kCharCode) == kMissing) return nullptr;

  const DWORD bytes = n * kBrandMediaRecordBytes;  // n is capped: no overflow
  auto* records = static_cast<BYTE*>(CFG_Alloc(bytes));
  if (records == nullptr) return nullptr;
  if (!ReadParameters(printer, key, user, records, bytes)) {
    CFG_HeapFree(records);
    return nullptr;
  }
  auto* list = static_cast<PaperSourceRecord*>(CFG_Alloc(static_cast<SIZE_T>(n + 1) * sizeof(PaperSourceRecord)));
  if (list != nullptr) {
    for (DWORD i = 0; i < n; ++i) {
      CHAR name[kNameBytes] = {};
      std::memcpy(name, records + i * kBrandMediaRecordBytes + kBrandMediaNameAt, kNameBytes - 1);
      WCHAR wide[kNameBytes + 1] = {};
      UT_AnsiToWide(wide, name);
      DWORD c = 0;
      for (; c < kListNameChars && wide[c] != 0; ++c) list[i].name[c] = wide[c];
      list[i].name[c] = 0;
      list[i].sourceId = static_cast<SHORT>(i | kBrandMediaSourceBit);
    }
  }
  CFG_HeapFree(records);
  return list;
}
