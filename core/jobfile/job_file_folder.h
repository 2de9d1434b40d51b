// Where job files live: a folder of the user's own, and bare names inside it.
#pragma once

#include "plat/basetypes.h"

inline constexpr DWORD kJobFilePathBytes = 260;

// TRUE when `name` is a bare file name: not empty, shorter than a path, no folder separators,
// drive, "." or "..", no control characters or characters a file name cannot hold, and not a
// device name (CON, PRN, AUX, NUL, COM1..9, LPT1..9, with or without an extension).
BOOL JobFile_IsBareName(const char* name);

// The user's job-file folder with a final backslash ("<user temp folder>JobFiles\"), created
// when missing; FALSE when it cannot be had within `capacity` bytes.
BOOL JobFile_UserFolder(char* out, DWORD capacity);

// The full path of a bare name in that folder; FALSE for a name that is not bare or a path that
// does not fit.
BOOL JobFile_ResolvePath(const char* name, char* out, DWORD capacity);
