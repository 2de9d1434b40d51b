// The core's providers of the service objects, by number.
#pragma once

#include "contracts/services/service_objects.h"

// Providers: (owner PDEV, out object) -> 1 with the new object, or 0 with *ppObject NULL. The
// two-variant providers also receive the number.
using PFN_QifProvider = BOOL (*)(PDEV* pdev, PVOID* ppObject);
using PFN_QifVariantProvider = BOOL (*)(PDEV* pdev, ULONG ulNumber, PVOID* ppObject);

BOOL QIF_CreateHeap(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateHalftone(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateLutConversion(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreatePrinterColourMatching(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateGrayHalftone(PDEV* pdev, PVOID* ppObject);
BOOL JobFile_CreateInterface(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateColourExtension(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateClipList(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateBemx(PDEV* pdev, ULONG ulNumber, PVOID* ppObject);
BOOL QIF_CreateAppColourManagement(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateColourPipeline(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateWorkFile(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateFaxLanguage(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateVarit(PDEV* pdev, ULONG ulNumber, PVOID* ppObject);
BOOL QIF_CreateScanConv(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateGdiServices(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateWidener(PDEV* pdev, PVOID* ppObject);
BOOL QIF_CreateGradient(PDEV* pdev, PVOID* ppObject);

// The process-wide driver heap that service objects come from.
HANDLE QIF_DriverHeap();
