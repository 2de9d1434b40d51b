// Code-page conversions of whole strings and small byte and bit helpers.
#pragma once

#include "plat/basetypes.h"

// The destination holds 2 bytes per source character plus 2. NULL destination: NULL; NULL
// source: an empty destination. Returns the destination.
LPSTR UT_WideToAnsi(LPSTR pszDest, LPCWSTR pszSrc);
// The destination holds one character per source byte plus 1. Returns the destination.
LPWSTR UT_AnsiToWide(LPWSTR pszDest, LPCSTR pszSrc);

// TRUE when the byte's two 4-bit halves differ.
BOOL UT_NibblesDiffer(BYTE b);
// FALSE when each 4-bit half of the byte is one 2-bit pair repeated (0x0, 0x5, 0xA or 0xF).
BOOL UT_BitPairsDiffer(BYTE b);

// Integer length of the vector (a, b) by the driver's own approximation: (3, 4) gives 6.
LONG UT_Hypot(LONG a, LONG b);

// count bytes from src starting at a bit offset; bytes beyond srcLength read as 0.
void UT_CopyBitsAt(BYTE* pDest, const BYTE* pSrc, ULONG ulBitOffset, ULONG cBytes, ULONG cbSrc);
// The row of cBits bits that starts at bit `shift` (1..7) of pSrc, into ceil(cBits / 8) bytes;
// pSrc holds ceil((cBits + shift) / 8) bytes.
void UT_ShiftRowLeft(const BYTE* pSrc, BYTE* pDest, ULONG cBits, ULONG shift);
