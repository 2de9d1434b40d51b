// Whether a media selection (media id, brand-media id) is tab stock. Plain media follow a fixed
// rule; brand media are looked up in the brand-media store, kept both in the printer's data and
// in a per-user registry key, whichever copy is current. The PDL module, the model's items and
// the job-ticket writers all ask here.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

inline constexpr DWORD kBrandMediaRecordBytes = 142;
// The store holds at most this many records: a larger count from the registry or the printer
// data is damaged and is not believed.
inline constexpr DWORD kBrandMediaMaxRecords = 700;

// TRUE when the selection is tab stock. Reads the printer's handle and name and the model's
// profile flags from the device, and takes its work buffers from the PDL module's heap.
BOOL PDL_LoadBrandMedia(PDEV* pdev, WORD mediaId, WORD brandId);
// The same test under the name its callers know it by.
inline BOOL PDL_IsTabStock(PDEV* pdev, WORD mediaId, WORD brandId) {
  return PDL_LoadBrandMedia(pdev, mediaId, brandId);
}

DWORD PDL_GetUserMediaCount(LPCWSTR keyPath);
DWORD PDL_GetPrinterMediaCount(PDEV* pdev);
// Read "MediaParameter" into the buffer; *size is the buffer's size on entry and the bytes
// really read on return.
BOOL PDL_ReadUserMediaParameters(LPCWSTR keyPath, BYTE* buffer, DWORD* size);
BOOL PDL_ReadPrinterMediaParameters(PDEV* pdev, BYTE* buffer, DWORD* size);
