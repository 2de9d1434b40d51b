// A value for a quoted PJL line from a wide or ANSI text: converted to the ANSI code page within
// a bounded buffer, then passed through the PJL value sanitiser (no control characters, no
// double quotes, cut to maxBytes on a character boundary). Every line writer of the model
// operations takes its outside texts through these.
#pragma once

#include <cstddef>

#include "plat/basetypes.h"

// Longest value any line takes, and the buffer that holds it with its terminator.
inline constexpr size_t kPjlValueBufferBytes = 256;

// At most 255 wide characters are converted (a surrogate pair is never split). Returns the bytes
// written to out (always terminated when outSize is not 0).
size_t PRF_PjlValueFromWide(char* out, size_t outSize, const WCHAR* wide, size_t maxBytes);
size_t PRF_PjlValueFromAnsi(char* out, size_t outSize, const CHAR* ansi, size_t ansiCapacity, size_t maxBytes);
