// The media descriptor that entry 25 fills: the printer's media code, a second byte and the size
// code, with the two dimensions of a user-defined paper. Callers keep the descriptor as 4 bytes
// (the size code little-endian) beside two 32-bit dimensions, so both types are plain bytes and
// words with no padding.
#pragma once

#include "contracts/model/model_ops_table.h"
#include "plat/basetypes.h"

struct MediaCode {
  BYTE typeCode;     // 0xFE or 0xFF: none
  BYTE second;       // 0xFE in every operation
  BYTE sizeCode[2];  // little-endian; 0xFFFF or 0xFFFE none, 0x13 custom size
};
static_assert(sizeof(MediaCode) == 4);

struct CustomSize {
  DWORD width;  // tenths of a millimetre; 0 for a standard paper
  DWORD height;
};
static_assert(sizeof(CustomSize) == 8);

inline constexpr BYTE kMediaNone = 0xFE;
inline constexpr BYTE kMediaNoneOlder = 0xFF;
inline constexpr WORD kSizeNone = 0xFFFE;
inline constexpr WORD kSizeNoneOlder = 0xFFFF;
inline constexpr WORD kSizeCustom = 0x13;
inline constexpr USHORT kPaperUserDefined = 256;

inline WORD PRF_DescriptorSize(const MediaCode& code) {
  return static_cast<WORD>(code.sizeCode[0] | (code.sizeCode[1] << 8));
}
inline void PRF_SetDescriptorSize(MediaCode* code, WORD size) {
  code->sizeCode[0] = static_cast<BYTE>(size);
  code->sizeCode[1] = static_cast<BYTE>(size >> 8);
}
inline MediaCode PRF_MakeDescriptor(BYTE type, WORD size) {
  MediaCode code{type, kMediaNone, {}};
  PRF_SetDescriptorSize(&code, size);
  return code;
}

// Entry 25 of the device's table for a media type and paper; false (outputs untouched) when the
// model has no entry 25.
bool PRF_FillMediaDescriptor(PDEV* device, MediaCode* code, CustomSize* size, USHORT mediaType, USHORT paper);

// The size of the job's user-defined page in tenths of a millimetre from its extents in device
// dots (width first in portrait, the two turned otherwise), at the page's resolution; false when
// the extents are not known.
bool PRF_CustomPageSize(PDEV* device, CustomSize* size);
