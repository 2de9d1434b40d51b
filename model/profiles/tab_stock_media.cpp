/*
 * Decides whether a media selection is tab stock. Without the model's medium-identifier flag, or
 * without a brand, two fixed media ids give the answer; otherwise the brand store is searched for
 * the brand and media pair. A counter kept beside each copy of the store tells which copy to read.
 * The path and record buffers come from the device's heap and are released together at the end of
 * the search.
 */
#include "model/profiles/tab_stock_media.h"

#include "config/util/ut_printer_data.h"
#include "config/util/ut_registry.h"
#include "contracts/device/pdev.h"
#include "model/profiles/profile_device.h"
#include "plat/registry.h"

namespace {

constexpr DWORD kPathChars = 260;
constexpr DWORD kMissing = 0xFFFFFFFF;
constexpr WORD kTabStockClass = 2;

const WCHAR kUserKeyHead[] = u"Software\\Kyrel\\PCL6\\";
const WCHAR kUserKeyTail[] = u"\\PDLBrandMedia";
const WCHAR kCounterName[] = u"MediaGetCnt";
const WCHAR kCountName[] = u"MediaCount";
const WCHAR kParameterName[] = u"MediaParameter";

// The readers get kMissing as their default, so an absent value counts as 0.
DWORD Counted(DWORD value) { return value == kMissing ? 0 : value; }

HANDLE PrinterHandle(PDEV* pdev) { return pdev->hPrinter; }

DWORD ProfileFlags(PDEV* pdev) {
  const ModelProfile* profile = PRF_Profile(pdev);
  return profile != nullptr && profile->general != nullptr ? profile->general->flags : 0;
}

// Appends src to dst (capacity chars); false when it does not fit.
bool Append(WCHAR* dst, DWORD capacity, const WCHAR* src) {
  // Starts at the existing terminator, so dst must already hold a string; the zero-filled block
  // from PRF_Alloc serves as the empty one.
  DWORD n = 0;
  while (n < capacity && dst[n] != 0) ++n;
  for (DWORD i = 0; src[i] != 0; ++i, ++n) {
    if (n + 1 >= capacity) return false;
    dst[n] = src[i];
  }
  if (n >= capacity) return false;
  dst[n] = 0;
  return true;
}

// Low byte first: the bytes 0x16, 0x00 give 22.
WORD ReadWord(const BYTE* at) { return static_cast<WORD>(at[0] | (at[1] << 8)); }

}  // namespace

DWORD PDL_GetUserMediaCount(LPCWSTR keyPath) {
  return Counted(UT_RegGetDword(HKEY_CURRENT_USER, keyPath, kCountName, kMissing));
}

DWORD PDL_GetPrinterMediaCount(PDEV* pdev) {
  return Counted(UT_GetPrinterDataDword(PrinterHandle(pdev), nullptr, kCountName, kMissing));
}

BOOL PDL_ReadUserMediaParameters(LPCWSTR keyPath, BYTE* buffer, DWORD* size) {
  if (buffer == nullptr || size == nullptr) return FALSE;
  return UT_RegQueryValue(HKEY_CURRENT_USER, keyPath, kParameterName, buffer, size);
}

BOOL PDL_ReadPrinterMediaParameters(PDEV* pdev, BYTE* buffer, DWORD* size) {
  if (buffer == nullptr || size == nullptr) return FALSE;
  return UT_ReadChunkedPrinterData(PrinterHandle(pdev), nullptr, kParameterName, buffer, size);
}

BOOL PDL_LoadBrandMedia(PDEV* pdev, WORD mediaId, WORD brandId) {
  if ((ProfileFlags(pdev) & kGeneralFlagMediumIdentifiers) == 0 || brandId == 0) return mediaId == 22 || mediaId == 43;

  WCHAR* path = static_cast<WCHAR*>(PRF_Alloc(pdev, kPathChars * sizeof(WCHAR)));
  if (path == nullptr) return FALSE;
  BOOL result = FALSE;
  BYTE* records = nullptr;
  const WCHAR* printer = pdev->pszPrinterName;
  if (printer != nullptr && Append(path, kPathChars, kUserKeyHead) && Append(path, kPathChars, printer) &&
      Append(path, kPathChars, kUserKeyTail)) {
    const DWORD user = Counted(UT_RegGetDword(HKEY_CURRENT_USER, path, kCounterName, kMissing));
    const DWORD printerCounter = Counted(UT_GetPrinterDataDword(PrinterHandle(pdev), nullptr, kCounterName, kMissing));
    if (user != 0 || printerCounter != 0) {
      // The user copy is current only when its counter is exactly one ahead: 6 against 5 picks the
      // registry, while 5 against 5 or 7 against 5 picks the printer data.
      const bool userCopy = static_cast<unsigned long long>(user) == printerCounter + 1ULL;
      DWORD count = userCopy ? PDL_GetUserMediaCount(path) : PDL_GetPrinterMediaCount(pdev);
      // Bounds the block at 700 * 142 = 99400 bytes whatever count was stored.
      if (count > kBrandMediaMaxRecords) count = kBrandMediaMaxRecords;
      const unsigned long long bytes = 1ULL * count * kBrandMediaRecordBytes;
      if (count != 0) records = static_cast<BYTE*>(PRF_Alloc(pdev, static_cast<SIZE_T>(bytes)));
      DWORD read = static_cast<DWORD>(bytes);
      const BOOL ok = records != nullptr && (userCopy ? PDL_ReadUserMediaParameters(path, records, &read)
                                                      : PDL_ReadPrinterMediaParameters(pdev, records, &read));
      if (ok) {
        // Only the records whose bytes were really read are looked at.
        if (read > bytes) read = static_cast<DWORD>(bytes);
        // A trailing partial record is dropped: 300 bytes read give 2 whole records.
        const DWORD whole = read / kBrandMediaRecordBytes;
        for (DWORD i = 0; i < whole; ++i) {
          const BYTE* r = records + 1ULL * i * kBrandMediaRecordBytes;
          // A record holds the brand at offset 0, the media id at 2 and the class at 8. The first
          // match decides even when its class is not tab stock.
          if (ReadWord(r) == brandId && ReadWord(r + 2) == mediaId) {
            result = ReadWord(r + 8) == kTabStockClass ? TRUE : FALSE;
            break;
          }
        }
      }
    }
  }
  PRF_Free(pdev, records);
  PRF_Free(pdev, path);
  return result;
}
