// The driver devmode as stored: the public DEVMODEW part (220 bytes), the 128-byte private
// header, then the fixed-size private blocks chosen by the section mask, in ascending id order,
// then the model option module's settings block and the extension's part.
//
// Blocks are found through the header's offset table only, and only where the table entry and
// the block's size lie inside the devmode's own declared size (dmSize + dmDriverExtra).
#pragma once

#include "contracts/config/devmode_items.h"
#include "plat/basetypes.h"
#include "plat/spooler.h"  // DEVMODEW and the dmFields bits

// Public part (wide layout).
namespace dmpub {
inline constexpr DWORD kDeviceName = 0;  // 32 wide characters
inline constexpr DWORD kDeviceNameChars = 32;
inline constexpr DWORD kSpecVersion = 64;
inline constexpr DWORD kDriverVersion = 66;
inline constexpr DWORD kSize = 68;
inline constexpr DWORD kDriverExtra = 70;
inline constexpr DWORD kFields = 72;
inline constexpr DWORD kOrientation = 76;
inline constexpr DWORD kPaperSize = 78;
inline constexpr DWORD kPaperLength = 80;
inline constexpr DWORD kPaperWidth = 82;
inline constexpr DWORD kScale = 84;
inline constexpr DWORD kCopies = 86;
inline constexpr DWORD kDefaultSource = 88;
inline constexpr DWORD kPrintQuality = 90;
inline constexpr DWORD kColour = 92;
inline constexpr DWORD kDuplex = 94;
inline constexpr DWORD kYResolution = 96;
inline constexpr DWORD kTTOption = 98;
inline constexpr DWORD kCollate = 100;
inline constexpr DWORD kFormName = 102;  // 32 wide characters
inline constexpr DWORD kFormNameChars = 32;
inline constexpr DWORD kICMMethod = 188;
inline constexpr DWORD kICMIntent = 192;
inline constexpr DWORD kMediaType = 196;
inline constexpr DWORD kDitherType = 200;
inline constexpr DWORD kPanningWidth = 212;
inline constexpr DWORD kPanningHeight = 216;
inline constexpr DWORD kPublicSize = 220;
static_assert(kPanningHeight + 4 == kPublicSize, "DEVMODEW public part is 220 bytes");
static_assert(kFormName + 2 * kFormNameChars == 166, "dmFormName ends before dmLogPixels");
}  // namespace dmpub

// The ANSI form of an exported devmode: a 148-byte public part, then the private header, whose
// tag area starts at 230.
namespace dmansi {
inline constexpr DWORD kSize = 36;
inline constexpr DWORD kDriverExtra = 38;
inline constexpr DWORD kTagArea = 230;
}  // namespace dmansi

// Private header.
namespace dmhdr {
inline constexpr DWORD kSignature = 220;  // 8 bytes, ANSI "Kyrel" zero-filled
inline constexpr DWORD kSignatureBytes = 8;
inline constexpr DWORD kPrivateSize = 228;   // u32: internal size - 220, modulo 65536
inline constexpr DWORD kReserved = 232;      // u32
inline constexpr DWORD kHeaderWord = 236;    // u32: 0x100
inline constexpr DWORD kFormFlags = 240;     // u16
inline constexpr DWORD kVersion = 244;       // u32: 0x602
inline constexpr DWORD kFixedSize = 248;     // i16: header plus present blocks
inline constexpr DWORD kSettingsSize = 250;  // i16
inline constexpr DWORD kPdlId = 252;         // u16
inline constexpr DWORD kLanguageId = 254;    // i16
inline constexpr DWORD kModelId = 256;       // i16
inline constexpr DWORD kModelName = 258;     // 32 wide characters
inline constexpr DWORD kModelNameChars = 32;
inline constexpr DWORD kExtensionSize = 322;  // i16
inline constexpr DWORD kHeaderKind = 324;     // u16: 2
inline constexpr DWORD kOffsetTable = 326;    // 11 x u16
inline constexpr DWORD kEnd = 348;
static_assert(kModelName + 2 * kModelNameChars == kExtensionSize, "model name fills 258..321");
static_assert(kOffsetTable + 11 * 2 == kEnd, "offset table ends the 128-byte header");
static_assert(kEnd - kSignature == 128, "private header is 128 bytes");
}  // namespace dmhdr

inline constexpr char kMakerSignature[] = "Kyrel";
inline constexpr DWORD kPrivateVersion = 0x602;
inline constexpr DWORD kHeaderWordValue = 0x100;
inline constexpr WORD kHeaderKindInternal = 2;
inline constexpr WORD kCharsetAnsi = 1;
inline constexpr WORD kCharsetWide = 2;

// Private blocks by mask bit.
inline constexpr DWORD kBlockCount = 11;
inline constexpr DWORD kBlockSizes[kBlockCount] = {
#define DM_BLOCK_SIZE(name, id, bytes) bytes,
    DM_BLOCKS(DM_BLOCK_SIZE)
#undef DM_BLOCK_SIZE
};
inline constexpr DWORD kAllBlocksMask = 0x7FF;
inline constexpr DWORD kFullBaseSize = 1416;

constexpr DWORD DM_BaseSizeOfMask(DWORD mask) {
  DWORD size = dmhdr::kEnd;
  for (DWORD i = 0; i < kBlockCount; ++i)
    if (mask & (1u << i)) size += kBlockSizes[i];
  return size;
}
static_assert(DM_BaseSizeOfMask(kAllBlocksMask) == kFullBaseSize, "all eleven blocks: 1416 bytes");
static_assert(DM_BaseSizeOfMask(1) == 444, "header and the page-setup block");

inline constexpr DWORD kHeaderBlockId = DM_Id(DevmodeBlock::PrivateHeader);

// Mask bit of a block id (its id bits 16..23), or -1 for anything that is not a block.
constexpr INT DM_BlockIndex(DWORD id) {
  DWORD block = (id >> 16) & 0xFF;
  return (block >= 2 && block <= 12) ? static_cast<INT>(block - 2) : -1;
}
constexpr DWORD DM_BlockSize(DWORD id) {
  INT index = DM_BlockIndex(id);
  return index < 0 ? 0 : kBlockSizes[index];
}
constexpr DWORD DM_BlockSize(DevmodeBlock block) { return DM_BlockSize(DM_Id(block)); }

// Every item of the list lies inside its block (header items inside the private header); address
// items hold no field.
constexpr bool DM_ItemInsideBlock(DevmodeBlock block, DWORD offset, DevmodeItemKind kind, DWORD size) {
  const DWORD bytes = DM_FieldBytes(kind, size);
  if (kind == DevmodeItemKind::Address) return block == DevmodeBlock::PrivateHeader && offset <= DMADDR_Extension;
  if (block == DevmodeBlock::PrivateHeader) return offset >= dmhdr::kSignature && offset + bytes <= dmhdr::kEnd;
  return bytes > 0 && offset + bytes <= DM_BlockSize(block);
}
#define DM_ITEM_INSIDE(name, id, block, offset, kind, size, flags)                              \
  static_assert(DM_ItemInsideBlock(DevmodeBlock::block, offset, DevmodeItemKind::kind, size) && \
                    DM_BlockOf(DevmodeItem::name) == DevmodeBlock::block,                       \
                "devmode item " #name " lies outside its block");
DM_ITEMS(DM_ITEM_INSIDE)
#undef DM_ITEM_INSIDE

// Records inside blocks.
namespace dmrec {
// Paper selection (32 bytes).
inline constexpr DWORD kPaperKind = 0;
inline constexpr DWORD kPaperId = 2;
inline constexpr DWORD kPaperWidth = 4;
inline constexpr DWORD kPaperLength = 8;
inline constexpr DWORD kPaperArea = 12;  // left, top, right, bottom
inline constexpr DWORD kPaperChecksum = 28;
inline constexpr DWORD kPaperSelectionSize = 32;
// Font record (80 bytes).
inline constexpr DWORD kFontHeight = 0;
inline constexpr DWORD kFontAngle = 4;
inline constexpr DWORD kFontWeight = 8;
inline constexpr DWORD kFontStyle = 12;
inline constexpr DWORD kFontFace = 14;
inline constexpr DWORD kFontFaceChars = 32;
inline constexpr DWORD kFontRecordSize = 80;
static_assert(kFontFace + 2 * kFontFaceChars + 2 == kFontRecordSize, "font record is 80 bytes");
}  // namespace dmrec

// Offsets inside the page-setup block, from the item list.
namespace dmb2 {
inline constexpr DWORD kDeviceFlags = DM_ItemOffset(DevmodeItem::DeviceFlags);
inline constexpr DWORD kOutputMode = DM_ItemOffset(DevmodeItem::OutputMode);
inline constexpr DWORD kOptionFlags = DM_ItemOffset(DevmodeItem::PageOptionFlags);
inline constexpr DWORD kPagesPerSheet = DM_ItemOffset(DevmodeItem::PagesPerSheet);
inline constexpr DWORD kArrangement = DM_ItemOffset(DevmodeItem::PageArrangement);
inline constexpr DWORD kFirstPaper = DM_ItemOffset(DevmodeItem::DocumentPaperKind);
inline constexpr DWORD kSecondPaper = DM_ItemOffset(DevmodeItem::OutputPaperKind);
inline constexpr DWORD kRenderingFlags = DM_ItemOffset(DevmodeItem::RenderingFlags);
inline constexpr DWORD kResolution = DM_ItemOffset(DevmodeItem::Resolution);
inline constexpr DWORD kScaledResolution = DM_ItemOffset(DevmodeItem::ScaledResolution);
inline constexpr DWORD kColourMode = DM_ItemOffset(DevmodeItem::ColourMode);
inline constexpr DWORD kRenderPath = DM_ItemOffset(DevmodeItem::RenderPath);
inline constexpr DWORD kRenderBitsPerPixel = DM_ItemOffset(DevmodeItem::RenderBitsPerPixel);
inline constexpr DWORD kOutputBitsPerPixel = DM_ItemOffset(DevmodeItem::OutputBitsPerPixel);
inline constexpr DWORD kSavedIcmMethod = 92;  // no item: kept for the export of the ICM method
static_assert(kSecondPaper + dmrec::kPaperSelectionSize == kRenderingFlags, "selections fill 16..79");
static_assert(kOutputBitsPerPixel + 1 == kSavedIcmMethod, "the saved ICM method follows the items");
}  // namespace dmb2

// The devmode's own declared size, dmSize + dmDriverExtra (wide layout).
DWORD DM_DeclaredSize(const DEVMODEW* devmode);

// Writes the offset table and the fixed size (when a devmode is given) and returns the base size
// of the mask; a mask of 0 returns 0 and writes nothing.
DWORD DM_LayoutBlocks(DEVMODEW* devmode, DWORD mask);
inline DWORD DM_GetBaseSize(DWORD mask) { return DM_LayoutBlocks(nullptr, mask); }

// The offset table entry of a block id (any id whose bits 16..23 name a block), 0 otherwise.
DWORD DM_GetBlockOffset(const DEVMODEW* devmode, DWORD id);
inline DWORD DM_GetBlockOffset(const DEVMODEW* devmode, DevmodeBlock block) {
  return DM_GetBlockOffset(devmode, DM_Id(block));
}

// The block of that id inside the devmode, or null when the devmode lacks it or its table entry
// points outside the devmode (below the header end or past the declared size).
BYTE* DM_BlockInDevmode(DEVMODEW* devmode, DWORD id);
const BYTE* DM_BlockInDevmode(const DEVMODEW* devmode, DWORD id);
inline BYTE* DM_BlockInDevmode(DEVMODEW* devmode, DevmodeBlock block) {
  return DM_BlockInDevmode(devmode, DM_Id(block));
}
inline const BYTE* DM_BlockInDevmode(const DEVMODEW* devmode, DevmodeBlock block) {
  return DM_BlockInDevmode(devmode, DM_Id(block));
}

// TRUE when the wide internal layout can be followed safely inside a buffer of bufferSize
// bytes: dmSize 220, the declared size within the buffer and past the header, every offset table
// entry either 0 or a whole block inside the declared size, and the settings and extension parts
// inside it too. The model option module reads its whole settings block (settingsBlockBytes)
// from the fixed size on, whatever size the header gives the part, so that block must fit too.
BOOL DM_IsSoundInternalDevmode(const BYTE* bytes, SIZE_T bufferSize, DWORD settingsBlockBytes);

// The module's settings part (from the fixed size at header offset 248) or, with `extension`,
// the extension's part behind it, when `partBytes` bytes from its start lie inside the devmode's
// declared size; null otherwise.
BYTE* DM_SettingsPartInDevmode(DEVMODEW* devmode, DWORD partBytes, BOOL extension);

// The model option module's settings block as the core hands it out: at the fixed size the
// header gives, unchecked against the declared size. Null without a devmode or when that size is
// 0 or below.
BYTE* DM_SettingsBlockOfDevmode(PVOID devmode);
