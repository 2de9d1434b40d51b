// Checksums of names and the per-printer file names built from them, and the test whether a file
// name is a printer description.
#pragma once

#include "plat/basetypes.h"

// 16-bit checksum over the bytes of an ANSI string / the low bytes of a wide string. It is the
// reflected 0xA001 checksum computed by nibbles, except that the last entry of its high-nibble
// table reads 0x4600; stored per-printer file names depend on that table, so it stays.
WORD CFG_Crc16A(const char* text);
WORD CFG_Crc16W(const WCHAR* text);

// "<base>_D<checksum of the printer name>.<ext>"; FALSE (nothing written) when a name is missing
// or empty, the result would not fit, or the file name has no extension point after its first
// character.
BOOL CFG_MakePrinterFileName(const WCHAR* printerName, const WCHAR* fileName, WCHAR* out, DWORD outSize);

// TRUE when the name ends in ".QMD" (A to Z compared without case) after its last point.
BOOL CFG_IsDescriptionFile(const WCHAR* fileName);
