/*
 * Holds the fixed tables that translate colour object types into engine object ids, classes, mask
 * bits and module mode codes, with small lookups over them. The type lookups search
 * kObjectTypeCodes from the start and give an unknown type a fixed answer, so they cannot fail.
 */
#include "render/raster/colour_context.h"

namespace {

constexpr DWORD kDefaultTypeMasks[CLR_RENDER_OPTION_COUNT] = {0, 0x66, 0x64, 0, 0x66, 2, 1, 0x65, 3, 0x67, 0};

struct MaskModeCode {
  DWORD flMaskBit;
  BYTE bCode;
};
constexpr MaskModeCode kModeCodes[] = {{1, 1}, {2, 2}, {4, 4}, {0x20, 0xA8}, {0x40, 0xC8}};

// Runs parallel to kObjectTypeCodes: type 10 stands at index 3 there, so its class is 1.
// Reordering one table means reordering the other.
constexpr DWORD kPlainClasses[CLR_OBJECT_TYPE_COUNT] = {2, 1, 0, 1, 0};
constexpr DWORD kPlainOtherClass = 2;

}  // namespace

const ObjectTypeCode kObjectTypeCodes[CLR_OBJECT_TYPE_COUNT] = {
    {1, 0x8002, 1}, {2, 0x8001, 2}, {4, 0x8000, 4}, {10, 0x8101, 0x20}, {12, 0x8100, 0x40},
};

DWORD ClrCb_PlainMapper(DWORD dwType) {
  for (DWORD i = 0; i < CLR_OBJECT_TYPE_COUNT; ++i) {
    if (kObjectTypeCodes[i].dwType == dwType) return kPlainClasses[i];
  }
  return kPlainOtherClass;
}

DWORD ClrCb_SpecialMapper(DWORD dwType) {
  for (const ObjectTypeCode& code : kObjectTypeCodes) {
    if (code.dwType == dwType) return code.dwObjectId;
  }
  return kObjectTypeCodes[0].dwObjectId;
}

DWORD ClrCb_TypeMaskBit(DWORD dwType) {
  for (const ObjectTypeCode& code : kObjectTypeCodes) {
    if (code.dwType == dwType) return code.flMaskBit;
  }
  return kObjectTypeCodes[0].flMaskBit;
}

DWORD ClrCb_CheckMode(DWORD dwMode) { return dwMode <= 2 ? dwMode : CLR_MODE_REFUSED; }

DWORD ClrCb_DefaultTypeMask(DWORD dwRenderOption) {
  return kDefaultTypeMasks[dwRenderOption < CLR_RENDER_OPTION_COUNT ? dwRenderOption : 0];
}

// Codes are ORed, so shared bits merge: mask 0x66 gives 2 | 4 | 0xA8 | 0xC8 = 0xEE. Mask bits
// outside the table add nothing.
BYTE ClrCb_ModeCodeOfMask(DWORD flTypeMask) {
  BYTE bCode = 0;
  for (const MaskModeCode& code : kModeCodes) {
    if (flTypeMask & code.flMaskBit) bCode |= code.bCode;
  }
  return bCode;
}
