// Job and page information records: small binary records a numbered job event puts into the
// job's byte stream, each written and flushed as a block of its own (in a packet-framed job every
// record travels in its own block). The job record carries the copy count, the login and
// secure-print values and the job name; further records carry the document name, the page
// set-up, the destination, an overlay's name and short markers.
#pragma once

#include <cstdarg>

#include "plat/basetypes.h"

struct PDEV;

// Record types and sizes of the records with content.
inline constexpr DWORD kRecJobBytes = 128;
inline constexpr DWORD kRecDocumentNameBytes = 270;
inline constexpr DWORD kRecPageSetupBytes = 96;
inline constexpr DWORD kRecDestinationBytes = 480;
inline constexpr DWORD kRecNameBytes = 32;
inline constexpr DWORD kRecAreaBytes = 256;

// Kind-2 primitive 42: the records of `event` (its first argument, and the rest of its arguments
// behind `arguments`, which may be null). Unknown events write nothing and go to the core.
void PDL_WriteJobRecords(PDEV* pdev, DWORD event, LONG_PTR argument, va_list* arguments);
// The same with the arguments in place.
void PDL_RaiseJobEvent(PDEV* pdev, DWORD event, LONG_PTR argument, ...);

// A decimal number of a login or job text: an optional sign and the digits up to the first
// other character, held to the signed 32-bit range (a longer number does not wrap).
LONG PDL_ParseRecordNumber(const char* text, size_t size);
// Bit n AND 7 of byte n / 8 of a 32-byte set.
void PDL_SetMailboxBit(BYTE* set, BYTE number);
