// The output stream: every byte of the module (PJL text, PCL XL, job-attribute packets) goes
// through one 4096-byte block buffer that leaves for the core one full block at a time. When the
// job is framed in block packets, the head of the buffer is a reserve where the packet header is
// written in place just before the block is sent.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

inline constexpr DWORD kXlReserveBlock = 21;
inline constexpr DWORD kXlReserveFormBlock = 29;
inline constexpr DWORD kXlStringLimit = 256;  // strings of this length or more are refused
inline constexpr LONG kXlFormBlockA = 4037;

// Bytes ahead of the payload in the buffer, as the settings of the moment decide.
DWORD XL_GetReserve(PDEV* pdev);

// Appends bytes. After a failed send every later write returns TRUE and drops its bytes; the
// write during which the send failed returns FALSE.
BOOL XL_WriteData(PDEV* pdev, const void* data, DWORD length);
BOOL XL_WriteByte(PDEV* pdev, BYTE value);
// A NUL-terminated string without its terminator, raw; FALSE (nothing written) from 256 bytes on.
BOOL XL_WriteString(PDEV* pdev, const char* text);
// The raw string writer of the ticket lines: the same, but TRUE whatever the send did, and no
// write at all for an empty text (a line feed in the text stays a bare line feed).
BOOL PJL_WriteString(PDEV* pdev, const char* text);

// Sends the pending block, then asks the core to flush.
BOOL XL_FlushOutput(PDEV* pdev);
// The same, but nothing at all (TRUE) when no byte is pending.
BOOL XL_FlushBlock(PDEV* pdev);
BOOL XL_WriteAndFlush(PDEV* pdev, const void* data, DWORD length, DWORD unused);
// Sends `total` bytes of the buffer (reserve + payload) in the framing in force.
BOOL XL_SendBlock(PDEV* pdev, BYTE* buffer, DWORD total);

// Whether the stream has failed; once it has, it stays failed.
BOOL XL_OutputFailed(PDEV* pdev);

// The text formatter for PJL lines: LF becomes CR LF, CR is dropped; %% %d (16-bit) %ld
// (32-bit, a `long` argument) %s (raw). %s arguments that name a finishing keyword are recorded
// in the job's finishing summary. Any other conversion ends the format. Always TRUE.
BOOL XL_TextPrintf(PDEV* pdev, const char* format, ...);

// Decimal text of a signed 32-bit value (at most 11 characters and a NUL).
void PDL_FormatDecimal(LONG value, char* buffer);
// A hook for labels of the module's steps; it writes nothing.
void PDL_Trace(const char* label);
