// Where the job-attribute item operations find their inputs: fields of the model option
// module's settings and private blocks (byte offsets, little-endian as the module stores them)
// and the devmode properties they read by number.
#pragma once

#include "plat/basetypes.h"

// Settings block.
inline constexpr WORD kItmResolutionMode = 0x14;      // 32-bit
inline constexpr WORD kItmImageFlags = 0x1C;          // 16-bit
inline constexpr WORD kItmSettingsFlags = 0xC8;       // 32-bit
inline constexpr WORD kItmLineControl = 0xCC;         // 16-bit
inline constexpr WORD kItmMixedSizeMode = 0xCE;       // 16-bit
inline constexpr WORD kItmMediaType0 = 0xDA;          // 16-bit
inline constexpr WORD kItmTrimFlags = 0xDD;           // byte
inline constexpr WORD kItmTrimPosition = 0xDE;        // 16-bit signed
inline constexpr WORD kItmOutputBin = 0xE2;           // byte
inline constexpr WORD kItmPrintFace = 0xE6;           // byte
inline constexpr WORD kItmSetCount = 0xF4;            // 16-bit
inline constexpr WORD kItmOffsetOn = 0x118;           // 16-bit
inline constexpr WORD kItmPlainPaperMode = 0x125;     // byte
inline constexpr WORD kItmCoatedPaperMode = 0x126;    // byte
inline constexpr WORD kItmPrintSpLevel = 0x128;       // 16-bit
inline constexpr WORD kItmMediaFlags = 0x1E8;         // 32-bit
inline constexpr WORD kItmMediaType1 = 0x1EC;         // 16-bit each
inline constexpr WORD kItmMediaType2 = 0x1EE;
inline constexpr WORD kItmMediaType3 = 0x1F0;
inline constexpr WORD kItmMediaType4 = 0x1F6;
inline constexpr WORD kItmMediaType5 = 0x1F8;
inline constexpr WORD kItmInsertFlags = 0x1FC;        // 16-bit
inline constexpr WORD kItmBoxStoreOn = 0x3C8;         // 16-bit
inline constexpr WORD kItmBoxStoreMode = 0x3CC;       // 16-bit
inline constexpr WORD kItmBoxNumber = 0x3D0;          // 32-bit
inline constexpr WORD kItmDocNameText = 0x3D4;        // 65 wide characters
inline constexpr int kItmDocNameChars = 64;
inline constexpr WORD kItmPaperSaveCheckOff = 0x574;  // byte

// Private block.
inline constexpr WORD kItmDeviceKind = 0x0;           // byte
inline constexpr WORD kItmDeviceFlags = 0x4;          // byte
inline constexpr WORD kItmDeviceVariant = 0x5E6;      // 16-bit

// Devmode properties, with their widths.
inline constexpr DWORD kItmPropJobFlags = 100;        // 4
inline constexpr DWORD kItmPropLayoutFlags = 110;     // 4
inline constexpr DWORD kItmPropSaddleFlags = 130;     // 4
inline constexpr DWORD kItmPropFinishing = 190;       // 4
inline constexpr DWORD kItmPropSpecialFlags = 200;    // 4
inline constexpr DWORD kItmPropSpecialSource = 208;   // 2
inline constexpr DWORD kItmPropPageLayout = 304;      // 1
inline constexpr DWORD kItmPropJobFileMode = 312;     // 1
inline constexpr DWORD kItmPropSpecialPages = 319;    // 1
