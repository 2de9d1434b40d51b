// The job-identity record the PDL module hands the job-identity consumer (interface 9), and the
// reply record it gets back: the offsets of the fields that both sides read.
#pragma once

#include <cstddef>

#include "plat/basetypes.h"

inline constexpr size_t kJobIdentitySizeOffset = 0;     // u32, kJobIdentitySizeWord
inline constexpr size_t kJobIdentityVersionOffset = 4;  // u32, kJobIdentityVersion
inline constexpr size_t kJobIdentityJobIdOffset = 8;    // u32, the spooler's job id
inline constexpr size_t kJobIdentityOwnerOffset = 12;   // ANSI, terminated
inline constexpr size_t kJobIdentityOwnerBytes = 21;
inline constexpr DWORD kJobIdentitySizeWord = 0x238;
inline constexpr DWORD kJobIdentityVersion = 0x00020000;

// The reply: a line of text for the job header (ANSI, terminated within the field), then a u32.
inline constexpr size_t kJobIdentityReplyTextOffset = 0;
inline constexpr size_t kJobIdentityReplyTextBytes = 80;
inline constexpr size_t kJobIdentityReplyValueOffset = 80;
