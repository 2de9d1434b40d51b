// What kind of devmode a caller handed over, from its sizes, signature and version: public part
// only, an exported devmode of this or an earlier generation, or an older layout. Nothing
// outside the devmode's declared size, nor outside the buffer when its size is known, is read.
#pragma once

#include <cstdint>

#include "plat/basetypes.h"

enum DevmodeKind : WORD {
  DMKIND_Unusable = 0,
  DMKIND_PublicOnly = 1,
  DMKIND_Exported = 0x100,
  DMKIND_ExportedOtherPdl = 0x101,
  DMKIND_ExportedEarlier = 0x110,
  DMKIND_Older500 = 0x200,
  DMKIND_Older500OtherPdl = 0x201,
  DMKIND_OlderEarly = 0x210,
};

inline constexpr SIZE_T kDevmodeBufferSizeUnknown = SIZE_MAX;
inline constexpr WORD kAnsiDevmodePublicSize = 148;

struct DevmodeClassifyInput {
  const BYTE* bytes;
  SIZE_T bufferSize;    // kDevmodeBufferSizeUnknown: the devmode's own sizes are trusted
  WORD referencePdlId;  // PDL id of the printer description, 0 without one
  WORD objectCharset;   // 2 (wide) for every configuration object
};

// Returns the kind; *charset (when given) receives 1 (ANSI) or 2 (wide) for a usable devmode.
// With a convert flag, an exported ANSI devmode of this generation is accepted for conversion
// only as the flag or byte 218 allow (the flag becomes 1), every other case sets the flag to 0.
WORD DM_ClassifyDevmodeBytes(const DevmodeClassifyInput& input, WORD* charset, DWORD* convertFlag);

// The byte size a devmode of that kind and character set declares (dmSize, plus dmDriverExtra
// unless it is public-only); 0 when it cannot be read.
DWORD DM_DeclaredDevmodeSize(const BYTE* bytes, WORD kind, WORD charset);
