// Wide texts of the settings as ANSI bytes for the job-attribute items.
#pragma once

#include "plat/basetypes.h"

// The first 64 wide characters of `wide` (up to its terminator) in the ANSI code page, cut to at
// most `limit` bytes without splitting a double-byte character; out receives them terminated
// and must hold limit + 1 bytes. The conversion goes through scratch of its own, so a text whose
// bytes do not fit is cut, never dropped, and the scratch is wiped afterwards. Returns the bytes
// kept.
int PRF_AnsiFromWide(const WCHAR* wide, char* out, int limit);
