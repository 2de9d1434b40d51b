// The core's implementation of the driver services and the block's set-up. Other layers reach
// these only through the service table in the PDEV.
#pragma once

#include "contracts/device/driver_services.h"

// The service in a slot, for table-driven callers.
PFN SVC_SlotAt(const DriverServiceTable* table, DWORD iSlot);

// Fills the block of a freshly allocated, zero-filled PDEV: signature, size, PDL state address,
// the 98 services and the core's three default handlers (slots 18, 31, 73). Nothing for null.
void SVC_InitServices(PDEV* pdev);

// Every service, by the name it carries in the slot table; a service named for a number says
// what it reaches.
BOOL SVC_GetDevmodeProperty(PDEV*, DWORD dwId, PVOID pvBuffer, DWORD cbBuffer);
BOOL SVC_True(PDEV*);
const DWORD* SVC_GetMonoPalette(PDEV*);
// The renderer's band state (renderer entry 30), 1 when it was asked.
ULONG_PTR SVC_RendererCall30(PDEV*, ULONG_PTR value);
ULONG SVC_GetBitsPerPixel(PDEV*);
BOOL SVC_GetCallBounds(PDEV*, RECTL* prcl);
BOOL SVC_GetCallOpaqueBounds(PDEV*, RECTL* prcl);
ULONG SVC_GetCallMeasure(PDEV*);
ULONG SVC_GetCallClass(PDEV*);
LONG SVC_GetCopies(PDEV*);
HMODULE SVC_GetModuleHandle(PDEV*);
ULONG SVC_GetModelNameCrc(PDEV*);
ULONG SVC_GetCallIndex(PDEV*);
DdiCallRecord* SVC_GetCallRecord(PDEV*);
ULONG SVC_GetStateFlags(PDEV*);
PVOID SVC_GetDevmode(PDEV*);
LPCWSTR SVC_GetDocumentName(PDEV*);
LPCWSTR SVC_GetDriverPath(PDEV*);
FLONG SVC_GetFillMode(PDEV*);
LPCWSTR SVC_GetPrinterName(PDEV*);
ULONG SVC_GetRenderPath(PDEV*);
// The render option the renderers read (devmode item RenderOption).
ULONG SVC_GetDevmodeProperty40005(PDEV*);
PVOID SVC_GetJobInfo(PDEV*, DWORD dwLevel);
DWORD SVC_GetJobId(PDEV*);
LINEATTRS* SVC_GetLineAttrs(PDEV*);
LPCWSTR SVC_GetModelName(PDEV*);
ULONG SVC_GetTopCallIndex(PDEV*);
ULONG SVC_GetPageCount(PDEV*);
ULONG SVC_GetPathPass(PDEV*);
HMODULE SVC_GetModuleHandle2(PDEV*);
PVOID SVC_GetPrinterInfo(PDEV*, DWORD dwLevel);
LPCWSTR SVC_GetDataFilePath(PDEV*);
PVOID SVC_GetDriverInfo(PDEV*, DWORD dwLevel);
LPCWSTR SVC_GetDriverDirectory(PDEV*);
HANDLE SVC_GetPrinterHandle(PDEV*);
DWORD SVC_GetModelId(PDEV*);
ULONG SVC_GetDevmodeResolution(PDEV*);
PVOID SVC_GetPrivateSettings(PDEV*);
PVOID SVC_GetRealizedBrush(PDEV*, BRUSHOBJ* pbo);
ULONG SVC_GetOutputBitsPerPixel(PDEV*);
// The renderer's memory query (renderer entry 33), through a temporary renderer without one.
ULONG_PTR SVC_RendererCall33(PDEV*, ULONG_PTR value);
// The renderer's tile size (renderer entry 34).
ULONG_PTR SVC_RendererCall34(PDEV*, ULONG_PTR value);
LPCWSTR SVC_GetUserName(PDEV*);
BOOL SVC_IsColourJob(PDEV*);
ULONG SVC_GetColourState(PDEV*);
// The renderer's colour-callback query (renderer entry 31).
ULONG SVC_RendererCall31(PDEV*);
HMODULE SVC_LoadDriverLibrary(PDEV*, LPCWSTR pszFileName);
HMODULE SVC_LoadDriverLibraryEx(PDEV*, LPCWSTR pszName, DWORD dwMode);
// A call into the resource accessor that nothing makes; it answers 0.
ULONG_PTR SVC_ResourceCall6(PDEV*, ULONG_PTR a, ULONG_PTR b, ULONG_PTR c);
INT SVC_LoadResourceString(PDEV*, UINT uId, LPWSTR pszBuffer, INT cchBuffer);
BOOL SVC_QueryInterface(PDEV*, ULONG ulNumber, PVOID* ppObject);
ULONG SVC_ClearStateFlags(PDEV*, ULONG flMask);
BOOL SVC_SetCopies(PDEV*, LONG lCopies);
ULONG SVC_SetStateFlags(PDEV*, ULONG flMask);
BOOL SVC_SetModeWords(PDEV*, ULONG ulValue, ULONG flFlags);
// Slots 58 and 87: no operation.
void SVC_Nop(PDEV*);
BOOL SVC_QueryDescriptionList(PDEV*, DWORD dwKind, DWORD dwSelector, PVOID pvBuffer, DWORD cbBuffer, DWORD* pcbNeeded,
                              DWORD* pcItems);
BOOL SVC_GetDescriptionValue(PDEV*, DWORD dwKind, PVOID pvBuffer, DWORD cbBuffer, DWORD* pcbNeeded);
BOOL SVC_GetDescriptionFlag(PDEV*, DWORD dwKind, DWORD* pdwFlag);
BOOL SVC_GetFontSlotValue(PDEV*, DWORD dwId, PVOID pSlot, ULONG_PTR* pValue);
BOOL SVC_GetFontCacheValue(PDEV*, DWORD dwId, ULONG_PTR* pValue);
BOOL SVC_GetFontValue(PDEV*, DWORD dwId, PVOID pFont, ULONG_PTR* pValue);
BOOL SVC_SetFontValue(PDEV*, DWORD dwId, PVOID pFont, ULONG_PTR value);
PVOID SVC_DlcGetSlot(PDEV*, ULONG iSlot);
BOOL SVC_DlcFits(PDEV*, ULONG cb);
void SVC_DlcAddCacheMemory(PDEV*, ULONG cb);
BOOL SVC_GetDeviceOptionProperty(PDEV*, ULONG_PTR item, PVOID pvOut, ULONG_PTR width);
PVOID SVC_GetDeviceOptionBlock(PDEV*);
BOOL SVC_GetFontSubstitute(PDEV*, LPCWSTR pszFace, LPWSTR pszBuffer, DWORD cchBuffer);
// The renderer's plane count (renderer entry 25).
ULONG SVC_RendererCall25(PDEV*);
// The renderer's ink bounds (renderer entry 27).
ULONG_PTR SVC_RendererCall27(PDEV*, ULONG_PTR a, ULONG_PTR b, ULONG_PTR c);
// The renderer's auxiliary surface information (renderer entry 32).
ULONG_PTR SVC_RendererCall32(PDEV*, ULONG_PTR value);
// Erases the renderer's surface (renderer entry 29).
ULONG_PTR SVC_RendererCall29(PDEV*, ULONG_PTR a, ULONG_PTR b);
ULONG_PTR SVC_OpenUiFocalDot(PDEV*, ULONG_PTR a, ULONG_PTR b, PVOID pItems, DWORD cItems, const DWORD* pWords,
                             DWORD cWords, ULONG_PTR c);
BOOL SVC_SetOutputFlags(PDEV*, DWORD dwOperation, DWORD dwValue);
BOOL SVC_SetResolution(PDEV*, DWORD dwOperation, DWORD dwValue);
PVOID SVC_RefreshPaperList(PDEV*);
BOOL SVC_SetCapsPoint(PDEV*, const POINTL* pptl);
BOOL SVC_IsSameClip(PDEV*);
// Sets the renderer's shift points (renderer entry 37).
ULONG_PTR SVC_RendererCall37(PDEV*, ULONG_PTR value);
// Sets the renderer's page rotation (renderer entry 36).
ULONG_PTR SVC_RendererCall36(PDEV*, ULONG_PTR value);
ULONG SVC_GetJobFlags(PDEV*);
DWORD SVC_GetLastError(PDEV*);
void SVC_SetLastError(PDEV*, DWORD dwCode);
void SVC_RestoreLastError(PDEV*);
void SVC_ClearLastError(PDEV*);
void SVC_CopyLastError(PDEV*, PDEV* pdevOther);

// Spool output services (slots 72 to 75, 80, 84, 85) and the default output write.
BOOL OUT_FlushDocBuffer(PDEV*);
BOOL OUT_Write(PDEV*, const void* pvBytes, DWORD cb);
BOOL OUT_WriteByte(PDEV*, BYTE b);
BOOL OUT_WriteString(PDEV*, LPCSTR psz);
DWORD OUT_GetBytesWritten(PDEV*);
BOOL OUT_SetOutputFile(PDEV*, DWORD dwCode, ULONG_PTR ignored, LPCWSTR pszPath);
BOOL OUT_GetOutputFile(PDEV*, DWORD* pdwCode, ULONG_PTR ignored1, ULONG_PTR ignored2, LPWSTR pszBuffer,
                       DWORD* pcchBuffer);
BOOL OUT_WriteDefault(PDEV*, const void* pvBytes, DWORD cb, DWORD* pcbWritten);

// The core's default handlers of graphics slots 18 and 31.
ULONG ESC_DrawEscapeDefault(PDEV*, SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn);
BOOL DDI_RealizeBrushDefault(PDEV*, BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                             XLATEOBJ* pxlo, ULONG iHatch);
