// The process-wide saved last error and the user's temporary folder.
#pragma once

#include "plat/basetypes.h"

// Remembers the code in one process-wide word and sets it as the thread's last error.
void UT_SetLastError(DWORD dwError);
// When the thread's last error is 0 and a code is remembered, sets it; then forgets the code.
void UT_RestoreLastError();

// The temporary folder of the thread's user ("%TMP%", then "%TEMP%", expanded for the user of
// the thread's token, with a final backslash), else GetTempPathW. The length in characters, 0
// when it does not fit within cch.
DWORD UT_GetUserTempPath(DWORD cch, LPWSTR pszBuffer);
