// The interface registry: small service objects handed out by number to any component that holds
// a PDEV. Each object begins with entry points copied from its provider's template and takes
// itself as first argument; entry 0 releases it (entry 1 for the fax job-language interface).
// Objects are neither shared nor cached: the caller owns what it receives.
#pragma once

#include "plat/basetypes.h"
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
void QIF_Release(ULONG ulNumber, PVOID pObject);

// Providers: (owner PDEV, out object) -> 1 with the new object, or 0 with *ppObject NULL. The
// two-variant providers also receive the number.
using PFN_QifProvider = BOOL (*)(PDEV* pdev, PVOID* ppObject);
using PFN_QifVariantProvider = BOOL (*)(PDEV* pdev, ULONG ulNumber, PVOID* ppObject);

BOOL QIF_CreateHeap(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateHalftone(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateLutConversion(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreatePrinterColorMatching(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateGrayHalftone(PDEV* pdev, PVOID* ppObject);
BOOL JobFile_CreateInterface(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateColorExtension(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateClipList(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateBemx(PDEV* pdev, ULONG ulNumber, PVOID* ppObject);
BOOL QIF_CreateAppColorManagement(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateColorPipeline(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateWorkFile(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateFaxLanguage(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateVarit(PDEV* pdev, ULONG ulNumber, PVOID* ppObject);
BOOL QIF_CreateScanConv(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateGdiServices(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateWidener(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateGradient(PDEV* pdev, PVOID* ppObject);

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

// The process-wide driver heap that service objects come from.
HANDLE QIF_DriverHeap();
