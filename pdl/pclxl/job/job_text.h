// Text helpers of the job-control code: wide to ANSI conversion, PJL values through the one
// sanitiser, bounded copies and the wiping of secrets.
#pragma once

#include <cstddef>

#include "plat/basetypes.h"

// Converts a wide string to the ANSI code page into out (outSize bytes), cut on a character
// boundary and always terminated when outSize is not 0. Returns the bytes written.
size_t PDL_WideToAnsi(const WCHAR* wide, char* out, size_t outSize);

// A wide value from outside made fit for a PJL line: converted to ANSI, then CR, LF, ESC, other
// control characters and the double quote removed, at most maxBytes bytes kept whole-character.
size_t PDL_PjlValueFromWide(const WCHAR* wide, char* out, size_t outSize, size_t maxBytes);
// The same for ANSI text.
size_t PDL_PjlValueFromAnsi(const char* ansi, char* out, size_t outSize, size_t maxBytes);

// Copies at most maxChars bytes of src, cut on a character boundary of the ANSI code page;
// always terminated (outSize > maxChars is the caller's duty).
void PDL_CopyAnsiCut(char* out, size_t outSize, const char* src, size_t maxChars);

// Wipes memory so that the compiler cannot drop it (passwords, PINs).
void PDL_WipeSecret(void* data, size_t size);

// Signed decimal with an optional sign that stops at the first non-digit (as atol does).
LONG PDL_ParseDecimal(const char* text);
