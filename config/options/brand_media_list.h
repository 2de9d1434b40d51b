// The brand-media store: named media with their parameter records, kept per machine in the
// printer's data and per user under the current user's key, read only.
#pragma once

#include "plat/basetypes.h"

inline constexpr DWORD kBrandMediaRecordBytes = 142;
inline constexpr DWORD kBrandMediaTypeAt = 2;   // u16 media type
inline constexpr DWORD kBrandMediaNameAt = 14;  // ANSI name, zero-terminated
// The most media a store may list: more than the chunked printer data can hold is damage.
inline constexpr DWORD kBrandMediaMaxCount = 200;
inline constexpr SHORT kBrandMediaSourceBit = 0x4000;

// The count of the chosen copy; 0 when the printer's language keeps no store, the count is
// missing, or it claims more records than the store holds or than the cap allows.
DWORD MDL_ReadBrandMediaCount(HANDLE printer, PCWSTR printerName, WORD pdlKind);
// Reads the chosen copy's parameter records, exactly `size` bytes of them, into the buffer.
BOOL MDL_ReadBrandMediaParams(HANDLE printer, PCWSTR printerName, BYTE* buffer, WORD pdlKind, DWORD size);
