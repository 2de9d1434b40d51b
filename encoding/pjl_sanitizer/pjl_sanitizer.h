// The one sanitiser of every value that goes into a PJL line from outside (document, job, user
// and composite names, user ids, passwords, escape texts).
//
// It works on ANSI bytes after the code-page conversion, so a length limit is a limit in bytes
// of the line as written. Characters are never split: the lead-byte test of the code page keeps
// a double-byte character whole (a lead byte without its trail byte is dropped), and in the
// UTF-8 code page a sequence is kept whole or not at all.
//
// Dependency-free on purpose: the caller passes the platform's lead-byte test
// (IsDBCSLeadByteEx), or null to use the built-in ranges of the double-byte code pages
// 932, 936, 949 and 950.
#pragma once

#include <cstddef>

using PjlLeadByteTest = int (*)(unsigned int codePage, unsigned char value);

inline constexpr unsigned int kPjlCodePageUtf8 = 65001;

// Copies src (srcLength bytes, stopping early at a NUL) into dst for a quoted PJL value: drops
// CR, LF, ESC, every other control character (below 0x20 and 0x7F) and the double quote, and
// keeps at most maxBytes bytes (and at most dstSize - 1). dst is always terminated when dstSize
// is not 0. Returns the number of bytes written, without the terminator.
size_t PJL_SanitizeQuotedValue(char* dst, size_t dstSize, const char* src, size_t srcLength, size_t maxBytes,
                               unsigned int codePage, PjlLeadByteTest isLeadByte);

// Copies only the digits of src, at most maxDigits of them (and at most dstSize - 1); dst is
// always terminated when dstSize is not 0. Returns the number of digits written.
size_t PJL_SanitizeNumericId(char* dst, size_t dstSize, const char* src, size_t srcLength, size_t maxDigits);

// The built-in lead-byte ranges of the double-byte code pages; 0 for any other code page.
int PJL_IsBuiltinLeadByte(unsigned int codePage, unsigned char value);
