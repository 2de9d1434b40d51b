/*
 * Loads the fax module from the driver directory and serves the language data it reports through a
 * table of functions. Creation only loads the module and notes where the device's settings lie;
 * until FXL_LoadLanguageInfo or FXL_CloneInfo has filled pInfo, the getters answer 0 or null. A
 * load asks the module twice, first for the size and then for the data, and unpacks the answer
 * into one heap block of a header followed by its records. The object owns that block and its load
 * of the module, while the settings are only borrowed from the device.
 */
#include "contracts/services/fax_language_interface.h"

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/modules/fax_language_module.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "plat/heap.h"
#include "plat/module.h"
#include "plat/wstring.h"
#include "core/services/service_providers.h"

namespace {

HANDLE Heap() { return QIF_DriverHeap(); }

// The bytes are read low first and one at a time, so the address needs no alignment. The result is
// signed: 34 12 gives 0x1234, and FF FF gives -1.
SHORT Word16(const BYTE* at) { return static_cast<SHORT>(at[0] | at[1] << 8); }
DWORD Word32(const BYTE* at) {
  return static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16 |
         static_cast<DWORD>(at[3]) << 24;
}

// A text of the module's block into a field: it must end within its source field and fit the
// destination with its terminator.
bool CopyText(char* dst, size_t dstBytes, const BYTE* src, size_t srcBytes) {
  // The scan stops at srcBytes, so a field without a terminator is never read past its end.
  size_t n = 0;
  while (n < srcBytes && src[n] != 0) ++n;
  // n counts the characters without the terminator: a text of 7 needs a destination of at least 8
  // bytes. A refused text leaves the destination untouched.
  if (n == srcBytes || n + 1 > dstBytes) return false;
  std::memcpy(dst, src, n);
  dst[n] = 0;
  return true;
}

// The records follow the header in the same allocation. This steps by the size of the struct while
// InfoBytes counts FXL_HEADER_BYTES, so the two must agree.
FaxLanguageRecord* Records(FaxLanguageInfo* info) { return reinterpret_cast<FaxLanguageRecord*>(info + 1); }

SIZE_T InfoBytes(LONG count) { return FXL_HEADER_BYTES + static_cast<SIZE_T>(count) * FXL_RECORD_BYTES; }

BOOL FXL_LoadLanguageInfo(FaxLanguageObject* self, DWORD dwReserved) {
  if (self == nullptr || dwReserved != 0 || self->hModule == nullptr) return FALSE;
  auto get = reinterpret_cast<PFN_GetFaxJobLanguageInfo2>(GetProcAddress(self->hModule, FAX_LANGUAGE_EXPORT));
  if (get == nullptr) return FALSE;
  // The first call gets the record with just the two sizes filled in and no data pointer. It
  // serves as the size query, whose byte count is read back from the same record.
  BYTE exchange[FAXX_RECORD_BYTES] = {};
  exchange[FAXX_SIZE] = static_cast<BYTE>(FAXX_RECORD_BYTES);
  exchange[FAXX_ENTRY_SIZE] = static_cast<BYTE>(FAXD_ENTRY_BYTES);
  DWORD reserved = 0;
  if (!get(self->pSettings, exchange, nullptr, &reserved)) return FALSE;
  const DWORD dataBytes = Word32(exchange + FAXX_DATA_BYTES);
  // The block must at least hold its head, because the entries are addressed from behind it.
  if (dataBytes < FAXD_HEAD_BYTES) return FALSE;
  auto* data = static_cast<BYTE*>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, dataBytes));
  if (data == nullptr) return FALSE;
  // The first call was given the address of this word and may have changed it, so the second
  // starts from 0 again.
  reserved = 0;
  BOOL ok = get(self->pSettings, exchange, data, &reserved);
  // The second answer must describe the block it was given.
  const LONG count = Word16(exchange + FAXX_ENTRY_COUNT);
  // The count is a signed word, so a stored FFFF reads as -1 and is refused. The size needed is
  // added up in 64 bits, so it cannot wrap around and pass as smaller than dataBytes.
  if (ok && (Word32(exchange + FAXX_DATA_BYTES) != dataBytes || count < 0 ||
             FAXD_HEAD_BYTES + static_cast<ULONGLONG>(count) * FAXD_ENTRY_BYTES > dataBytes)) {
    ok = FALSE;
  }
  auto* info = ok ? static_cast<FaxLanguageInfo*>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, InfoBytes(count))) : nullptr;
  if (info != nullptr) {
    info->cbHeader = FXL_HEADER_BYTES;
    info->dwSecond = FXL_SECOND_WORD;
    info->lValue1 = Word16(exchange + FAXX_VALUE1);
    info->lValue2 = Word16(exchange + FAXX_VALUE2);
    info->lValue6 = Word16(exchange + FAXX_VALUE6);
    info->lValue5 = Word16(exchange + FAXX_VALUE5);
    info->lUnexposed = Word16(exchange + FAXX_UNEXPOSED);
    info->lEntryCount = count;
    info->dwValue7 = Word32(exchange + FAXX_VALUE7);
    // A single text that does not fit ends the unpacking and drops the whole block, so a caller
    // never sees a partly filled list.
    bool fits = CopyText(info->szName, sizeof(info->szName), exchange + FAXX_NAME, FAXX_NAME_BYTES);
    info->lValue8 = Word16(exchange + FAXX_VALUE8);
    for (LONG i = 0; fits && i < count; ++i) {
      const BYTE* entry = data + FAXD_HEAD_BYTES + static_cast<SIZE_T>(i) * FAXD_ENTRY_BYTES;
      FaxLanguageRecord& r = Records(info)[i];
      r.cbRecord = FXL_RECORD_BYTES;
      fits = CopyText(r.szText48, sizeof(r.szText48), entry + FAXD_NUMBER, FAXD_NUMBER_BYTES) &&
             CopyText(r.szTextB, sizeof(r.szTextB), entry + FAXD_DEPARTMENT, FAXD_SHORT_BYTES) &&
             CopyText(r.szText88, sizeof(r.szText88), entry + FAXD_NAME, FAXD_NAME_BYTES) &&
             CopyText(r.szTextC, sizeof(r.szTextC), entry + FAXD_SUBADDRESS, FAXD_SHORT_BYTES) &&
             CopyText(r.szTextD, sizeof(r.szTextD), entry + FAXD_COMPANY, FAXD_SHORT_BYTES);
    }
    if (!fits) {
      HeapFree(Heap(), 0, info);
      info = nullptr;
    }
  }
  // The module's block is only a source for the copies, so it is freed on success and failure
  // alike.
  HeapFree(Heap(), 0, data);
  if (info == nullptr) return FALSE;
  // The old block goes only once the new one is complete, so a failed reload keeps the earlier
  // data. Text pointers handed out from the old block become invalid here.
  HeapFree(Heap(), 0, self->pInfo);
  self->pInfo = info;
  return TRUE;
}

void FXL_Release(FaxLanguageObject* self) {
  if (self == nullptr) return;
  // The handle is read out first because the object that holds it is freed before the library is.
  HMODULE module = self->hModule;
  HeapFree(Heap(), 0, self->pInfo);
  HeapFree(Heap(), 0, self);
  if (module != nullptr) FreeLibrary(module);
}

BOOL FXL_CloneInfo(FaxLanguageObject* self, const FaxLanguageObject* other) {
  if (self == nullptr || other == nullptr) return FALSE;
  // A source that has loaded nothing counts as success and leaves this object's data and settings
  // as they were.
  if (other->pInfo == nullptr) return TRUE;
  const LONG count = other->pInfo->lEntryCount;
  auto* copy = static_cast<FaxLanguageInfo*>(HeapAlloc(Heap(), 0, InfoBytes(count)));
  if (copy == nullptr) return FALSE;
  // The texts lie inside the block itself, so one flat copy of header and records is complete. It
  // is finished before the old block is freed, and a failed allocation leaves self unchanged.
  std::memcpy(copy, other->pInfo, InfoBytes(count));
  HeapFree(Heap(), 0, self->pInfo);
  self->pInfo = copy;
  // The fax values of the settings go along, where both devmodes have room for them.
  if (self->pSettings != nullptr && other->pSettings != nullptr && self->cbSettings >= FXL_CLONED_SETTINGS_BYTES &&
      other->cbSettings >= FXL_CLONED_SETTINGS_BYTES) {
    // pSettings is the address the device reported, not a private copy, so this writes into the
    // settings of self's own device.
    std::memcpy(self->pSettings, other->pSettings, FXL_CLONED_SETTINGS_BYTES);
  }
  return TRUE;
}

// The value getters answer 0 both for a stored 0 and for an object without data.
LONG FXL_GetValue5(FaxLanguageObject* self) { return self != nullptr && self->pInfo ? self->pInfo->lValue5 : 0; }
// The name points into pInfo and stays valid until the next successful load or clone, or the
// release.
const char* FXL_GetName(FaxLanguageObject* self) {
  return self != nullptr && self->pInfo ? self->pInfo->szName : nullptr;
}
LONG FXL_GetValue1(FaxLanguageObject* self) { return self != nullptr && self->pInfo ? self->pInfo->lValue1 : 0; }
LONG FXL_GetValue2(FaxLanguageObject* self) { return self != nullptr && self->pInfo ? self->pInfo->lValue2 : 0; }
LONG FXL_GetEntryCount(FaxLanguageObject* self) {
  return self != nullptr && self->pInfo ? self->pInfo->lEntryCount : 0;
}

// The one range check for all entry texts: with 3 entries the indexes 0 to 2 are valid, and others
// give null. The result points into pInfo and lives as long as that block.
const FaxLanguageRecord* RecordAt(FaxLanguageObject* self, LONG index) {
  if (self == nullptr || self->pInfo == nullptr || index < 0 || index >= self->pInfo->lEntryCount) return nullptr;
  return &Records(self->pInfo)[index];
}
const char* FXL_GetEntryText48(FaxLanguageObject* self, LONG index) {
  const FaxLanguageRecord* r = RecordAt(self, index);
  return r != nullptr ? r->szText48 : nullptr;
}
const char* FXL_GetEntryTextB(FaxLanguageObject* self, LONG index) {
  const FaxLanguageRecord* r = RecordAt(self, index);
  return r != nullptr ? r->szTextB : nullptr;
}
const char* FXL_GetEntryText88(FaxLanguageObject* self, LONG index) {
  const FaxLanguageRecord* r = RecordAt(self, index);
  return r != nullptr ? r->szText88 : nullptr;
}
const char* FXL_GetEntryTextC(FaxLanguageObject* self, LONG index) {
  const FaxLanguageRecord* r = RecordAt(self, index);
  return r != nullptr ? r->szTextC : nullptr;
}
const char* FXL_GetEntryTextD(FaxLanguageObject* self, LONG index) {
  const FaxLanguageRecord* r = RecordAt(self, index);
  return r != nullptr ? r->szTextD : nullptr;
}
LONG FXL_GetValue6(FaxLanguageObject* self) { return self != nullptr && self->pInfo ? self->pInfo->lValue6 : 0; }
DWORD FXL_GetValue7(FaxLanguageObject* self) { return self != nullptr && self->pInfo ? self->pInfo->dwValue7 : 0; }
// Keeps its slot filled so that FXL_GetValue8 behind it stays at its position.
LONG FXL_Reserved(FaxLanguageObject*) { return 0; }
LONG FXL_GetValue8(FaxLanguageObject* self) { return self != nullptr && self->pInfo ? self->pInfo->lValue8 : 0; }

// Callers reach the functions by slot, so the order here is part of the interface and must follow
// FaxLanguageEntries.
const FaxLanguageEntries kTemplate = {
    FXL_LoadLanguageInfo, FXL_Release,       FXL_CloneInfo,     FXL_GetValue5,      FXL_GetName,
    FXL_GetValue1,        FXL_GetValue2,     FXL_GetEntryCount, FXL_GetEntryText48, FXL_GetEntryTextB,
    FXL_GetEntryText88,   FXL_GetEntryTextC, FXL_GetEntryTextD, FXL_GetValue6,      FXL_GetValue7,
    FXL_Reserved,         FXL_GetValue8,
};

}  // namespace

BOOL QIF_CreateFaxLanguage(PDEV* pdev, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  if (pdev == nullptr) return FALSE;
  auto getProperty = pdev->services.svc.pfnGetDevmodeProperty;
  if (getProperty == nullptr) return FALSE;
  WORD mode = 0;
  // The object exists only for fax output; in another mode creation ends before anything is
  // loaded.
  if (!getProperty(pdev, DMPROP_OutputMode_102, &mode, sizeof(mode)) || mode != FXL_OUTPUT_FAX) return FALSE;
  auto getDirectory = pdev->services.svc.pfnGetDriverDirectory;
  LPCWSTR directory = getDirectory != nullptr ? getDirectory(pdev) : nullptr;
  if (directory == nullptr) return FALSE;
  // The 14 extra characters cover the backslash, a module name of up to 12 characters and the
  // terminator. A directory of 30 characters gives 44: 30 + 1 + 12 + 1. A longer module name needs
  // a larger number here.
  const SIZE_T cchPath = static_cast<SIZE_T>(lstrlenW(directory)) + 14;
  auto* path = static_cast<LPWSTR>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, cchPath * sizeof(WCHAR)));
  if (path == nullptr) return FALSE;
  lstrcpynW(path, directory, static_cast<int>(cchPath));
  lstrcatW(path, u"\\");
  lstrcatW(path, FAX_MODULE_NAME);
  HMODULE module = LoadLibraryW(path);
  HeapFree(Heap(), 0, path);
  if (module == nullptr) return FALSE;
  auto* object = static_cast<FaxLanguageObject*>(HeapAlloc(Heap(), HEAP_ZERO_MEMORY, sizeof(FaxLanguageObject)));
  if (object == nullptr) {
    // From the load on, each failure must give the module back, since no object exists yet to
    // release it.
    FreeLibrary(module);
    return FALSE;
  }
  // The table is copied as raw bytes, so apfnEntry must be at least as large as
  // FaxLanguageEntries.
  std::memcpy(object->apfnEntry, &kTemplate, sizeof(kTemplate));
  object->hModule = module;
  SHORT extension = 0;
  PVOID settings = nullptr;
  // Settings are optional: without an extension the object is still created, with the null pointer
  // and zero size of its zeroed allocation. A size of 0 or less is rejected before the cast, which
  // would turn a negative one into a huge count.
  if (getProperty(pdev, DM_Id(DevmodeItem::ExtensionSize), &extension, sizeof(extension)) && extension > 0 &&
      getProperty(pdev, DM_Id(DevmodeItem::ExtensionAddress), &settings, sizeof(settings))) {
    object->pSettings = static_cast<BYTE*>(settings);
    object->cbSettings = static_cast<DWORD>(extension);
  }
  *ppObject = object;
  return TRUE;
}
