// Whether a media selection (media id, brand-media id) is tab stock. Plain media follow a fixed
// rule; brand media are looked up in the brand-media store, kept both in the printer's data and
// in a per-user registry key, whichever copy is current.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

inline constexpr DWORD kBrandMediaRecordBytes = 142;
// The store holds at most this many records: a larger count from the registry or the printer
// data is damaged and is not believed.
inline constexpr DWORD kBrandMediaMaxRecords = 700;

BOOL PDL_LoadBrandMedia(PDEV* pdev, WORD mediaId, WORD brandId);

DWORD PDL_GetUserMediaCount(LPCWSTR keyPath);
DWORD PDL_GetPrinterMediaCount(PDEV* pdev);
// Read "MediaParameter" into the buffer; *size is the buffer's size on entry and the bytes
// really read on return.
BOOL PDL_ReadUserMediaParameters(LPCWSTR keyPath, BYTE* buffer, DWORD* size);
BOOL PDL_ReadPrinterMediaParameters(PDEV* pdev, BYTE* buffer, DWORD* size);
