// Where the job-ticket writers find their inputs: fields of the model option module's settings
// and private blocks (byte offsets inside each block, little-endian as the module stores them)
// and the devmode properties they read by number.
#pragma once

#include "plat/basetypes.h"

// Settings block.
inline constexpr WORD kTktSettingsFlags = 0xC8;          // 32-bit
inline constexpr WORD kTktLineControl = 0xCC;            // 16-bit
inline constexpr WORD kTktMixedSizeMode = 0xCE;          // 16-bit
inline constexpr WORD kTktMixedSizeCriterion = 0xD0;     // 32-bit
inline constexpr WORD kTktMixedSizeBinding = 0xD4;       // 32-bit
inline constexpr WORD kTktTrimFlags = 0xDD;              // byte
inline constexpr WORD kTktTrimPosition = 0xDE;           // 16-bit signed
inline constexpr WORD kTktOutputBin = 0xE2;              // byte
inline constexpr WORD kTktSecureNumber = 0xE4;           // 16-bit signed, a secret
inline constexpr WORD kTktPrintFace = 0xE6;              // byte
inline constexpr WORD kTktRefine = 0xEA;                 // 16-bit signed
inline constexpr WORD kTktSetCount = 0xF4;               // 16-bit
inline constexpr WORD kTktPerfectBinding = 0xF6;         // 16-bit
inline constexpr WORD kTktTrimAngleSide = 0x10C;         // 16-bit signed
inline constexpr WORD kTktTrimAngleTop = 0x10E;
inline constexpr WORD kTktTrimAngleBottom = 0x110;
inline constexpr WORD kTktGutterFlags = 0x112;           // byte
inline constexpr WORD kTktGutterValue = 0x114;           // 16-bit signed
inline constexpr WORD kTktPageOrder = 0x120;             // 16-bit
inline constexpr WORD kTktFoldMode = 0x130;              // 32-bit
inline constexpr WORD kTktPrintPositionAdjust = 0x134;   // 16-bit signed
inline constexpr WORD kTktCoverHeightAdjust = 0x136;
inline constexpr WORD kTktCoverWidthAdjust = 0x138;
inline constexpr WORD kTktTrimPositionAdjust = 0x13A;
inline constexpr WORD kTktFoldKind = 0x13C;              // 32-bit
inline constexpr WORD kTktMediaFlags = 0x1E8;            // 32-bit
inline constexpr WORD kTktMediaType1 = 0x1EC;            // 16-bit each
inline constexpr WORD kTktMediaType2 = 0x1EE;
inline constexpr WORD kTktMediaType3 = 0x1F0;
inline constexpr WORD kTktInterleaveMediaType = 0x1F4;
inline constexpr WORD kTktMediaType4 = 0x1F6;
inline constexpr WORD kTktInsertFlags = 0x1FC;           // 16-bit
inline constexpr WORD kTktTabShift = 0x202;              // byte
inline constexpr WORD kTktTabInsertShift = 0x203;        // byte
inline constexpr WORD kTktFrontCoverMode = 0x204;        // byte
inline constexpr WORD kTktBackCoverMode = 0x205;         // byte
inline constexpr WORD kTktFrontCoverSource = 0x206;      // 16-bit signed
inline constexpr WORD kTktBackCoverSource = 0x208;       // 16-bit signed
inline constexpr WORD kTktInsertTypeA = 0x20E;           // byte
inline constexpr WORD kTktInsertTypeB = 0x20F;           // byte
inline constexpr WORD kTktTabType = 0x210;               // byte
inline constexpr WORD kTktTabSource = 0x212;             // 16-bit signed
inline constexpr WORD kTktInsertSourceA = 0x214;         // 16-bit signed
inline constexpr WORD kTktInsertSourceB = 0x216;         // 16-bit signed
inline constexpr WORD kTktTabCount = 0x218;              // byte, 0..100
inline constexpr WORD kTktInsertCountA = 0x219;          // byte, 0..100
inline constexpr WORD kTktInsertCountB = 0x21A;          // byte, 0..100
inline constexpr WORD kTktInsertPages = 0x21C;           // 100 x 32-bit
inline constexpr int kTktInsertPageSlots = 100;
inline constexpr WORD kTktTabMediaKind = 0x3B0;          // 16-bit
inline constexpr WORD kTktMediaBrand1 = 0x3B2;           // 16-bit brand-media ids
inline constexpr WORD kTktMediaBrand2 = 0x3B4;
inline constexpr WORD kTktMediaBrand3 = 0x3B6;
inline constexpr WORD kTktTabBrandId = 0x3BA;
inline constexpr WORD kTktMediaBrand4 = 0x3BC;
inline constexpr WORD kTktInterleaveMediaBrand = 0x3BE;
inline constexpr WORD kTktTabPaperSize = 0x3C2;          // 16-bit
inline constexpr WORD kTktTabMediumPaper = 0x3C4;        // 16-bit
// The form-use fields of the block's section 7 carry the composite (form overlay) choice.
inline constexpr WORD kTktCompositeKind = 0x3C8;         // 16-bit: 1 by name text, 2 by form name
inline constexpr WORD kTktCompositePages = 0x3CC;        // 16-bit: 1 front, 2 back
inline constexpr WORD kTktCompositeId = 0x3D0;           // 32-bit
inline constexpr WORD kTktDocNameText = 0x3D4;           // 65 wide characters
inline constexpr WORD kTktCompositeFormName = 0x466;     // 65 wide characters
inline constexpr int kTktNameTextChars = 65;
inline constexpr WORD kTktChapterPages = 0x578;          // 30 x 16-bit signed
inline constexpr WORD kTktSubsetPages = 0x5B4;           // 30 x 16-bit signed
inline constexpr int kTktPageListSlots = 30;

// Private block.
inline constexpr WORD kTktDeviceKind = 0x0;              // byte
inline constexpr WORD kTktDeviceFlags = 0x4;             // byte
inline constexpr WORD kTktCapabilityFlags = 0x28;        // 32-bit
inline constexpr WORD kTktFeatureWord = 0x58C;           // 32-bit
inline constexpr WORD kTktFeatureWord2 = 0x590;          // 32-bit
inline constexpr WORD kTktDeviceVariant = 0x5E6;         // 16-bit

// Devmode properties, with the width they are read with.
inline constexpr DWORD kTktPropLayoutFlags = 110;        // 4
inline constexpr DWORD kTktPropPaperSize = 116;          // 2
inline constexpr DWORD kTktPropSaddleFlags = 130;        // 4
inline constexpr DWORD kTktPropFinishing = 190;          // 4
inline constexpr DWORD kTktPropSpecialFlags = 200;       // 4
inline constexpr DWORD kTktPropInterleaveSource = 205;   // 2
inline constexpr DWORD kTktPropBindingEdge = 301;        // 1
inline constexpr DWORD kTktPropBindingMargin = 302;      // 1
inline constexpr DWORD kTktPropPageLayout = 304;         // 1
inline constexpr DWORD kTktPropNupSelector = 305;        // 1
inline constexpr DWORD kTktPropBookletOption = 310;      // 1
inline constexpr DWORD kTktPropJobFileMode = 312;        // 1
inline constexpr DWORD kTktPropStaplePosition = 315;     // 1
inline constexpr DWORD kTktPropSpecialPages = 319;       // 1
inline constexpr DWORD kTktPropTonerReduction = 325;     // 1

// Values shared by several writers.
inline constexpr USHORT kTktTabStockMedia = 0x16;
inline constexpr USHORT kTktMediaCodeAbsent = 254;
