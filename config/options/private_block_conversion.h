// Conversion of module parts written by older drivers into the current private block.
#pragma once

#include "plat/basetypes.h"

struct HostInterface;

// "BoxName" in the printer's data: 100 records of an ANSI name of up to 65 bytes, zero-padded to
// 68 bytes, and a u32.
inline constexpr PCWSTR kBoxNameValueName = u"BoxName";
inline constexpr DWORD kBoxNameCount = 100;
inline constexpr DWORD kBoxNameRecordBytes = 72;
inline constexpr DWORD kBoxNameChars = 66;
inline constexpr DWORD kBoxNameValueAt = 68;
inline constexpr DWORD kBoxNameValueBytes = kBoxNameCount * kBoxNameRecordBytes;

// The accessory mask of the older layouts as FinisherCode and AccessoryFlags. The first form
// writes the code and adds flag bits; the second, whose codes depend on the model, sets both.
void MDL_MapAccessoryMaskA(BYTE* block, DWORD mask, LONG model);
void MDL_MapAccessoryMaskB(BYTE* block, DWORD mask, LONG model);
// Brings an option count outside the model's valid set to its replacement and marks the block
// with the current version; a block that already carries a version only gets the current one.
void MDL_NormaliseOptionCount(BYTE* block, LONG model);
// Fills `block` (zeroed first) from an older module part of `oldSize` bytes; fields the old part
// does not reach stay 0. FALSE when a stored text has no terminator within its field.
BOOL MDL_ConvertPrivateBlockPart(BYTE* block, const BYTE* oldPart, DWORD oldSize, LONG model);
// Writes the box names of a 4652, 8652 or 8656-byte part to the printer's data; other layouts
// hold none (TRUE, nothing written). FALSE, and nothing written, when a stored name does not end
// inside its field.
BOOL MDL_MoveBoxNames(HostInterface* host, const BYTE* oldPart, DWORD oldSize);
