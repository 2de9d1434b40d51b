// The interface registry: small service objects handed out by number to any component that holds
// a PDEV. Each object begins with entry points copied from its provider's template and takes
// itself as first argument; entry 0 releases it (entry 1 for the fax job-language interface).
// Objects are neither shared nor cached: the caller owns what it receives.
#pragma once

#include "plat/basetypes.h"
#include "contracts/function_cast.h"
#include "plat/ddi.h"

struct PDEV;

inline constexpr ULONG QIF_INTERFACE_COUNT = 20;

enum ServiceInterfaceNumber : ULONG {
  QIF_HEAP = 0,
  QIF_HALFTONE = 1,
  QIF_LUT_CONVERSION = 2,
  QIF_PRINTER_COLOR_MATCHING = 3,
  QIF_GRAY_HALFTONE = 4,
  QIF_JOB_FILE = 5,
  QIF_COLOR_EXTENSION = 6,
  QIF_CLIP_LIST = 7,
  QIF_JOB_EXTENSION = 8,
  QIF_JOB_EXTENSION2 = 9,
  QIF_APP_COLOR_MANAGEMENT = 10,
  QIF_COLOR_PIPELINE = 11,
  QIF_TEMP_FILE = 12,
  QIF_FAX_LANGUAGE = 13,
  QIF_IMAGE_SCALING = 14,
  QIF_IMAGE_SCALING2 = 15,
  QIF_SCAN_CONVERSION = 16,
  QIF_GDI_SERVICES = 17,
  QIF_PATH_WIDENING = 18,
  QIF_GRADIENT_FILL = 19,
};

// The entry that releases an object of a number: 1 for the fax job-language interface, else 0.
inline constexpr DWORD QIF_ReleaseEntry(ULONG ulNumber) { return ulNumber == QIF_FAX_LANGUAGE ? 1 : 0; }

// Releases an object of the registry through its release entry; NULL is ignored.
inline void QIF_Release(ULONG ulNumber, PVOID pObject) {
  if (pObject == nullptr) return;
  using Release = void (*)(PVOID);
  auto release = EntryAs<Release>(EntryAt(pObject, QIF_ReleaseEntry(ulNumber)));
  release(pObject);
}

// The heap interface (number 0): a private heap of its own, independent of the device.
struct HeapInterface;
struct HeapInterfaceEntries {
  void (*pfnRelease)(HeapInterface* self);
  PVOID (*pfnAlloc)(HeapInterface* self, DWORD dwFlags, SIZE_T cb);
  BOOL (*pfnFree)(HeapInterface* self, PVOID pv);
  PVOID (*pfnReAlloc)(HeapInterface* self, DWORD dwFlags, PVOID pv, SIZE_T cb);
  SIZE_T (*pfnSize)(HeapInterface* self, PVOID pv);
};
struct HeapInterface {
  HeapInterfaceEntries entries;
  HANDLE hHeap;
};
