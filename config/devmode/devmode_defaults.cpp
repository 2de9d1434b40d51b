/*
 * Fills the private part of a devmode with its default values, header first and then one function
 * per block. Apart from the settings name, whose text store clears its own field, each block is
 * zeroed over its full DM_BlockSize before single fields are set, so the caller must supply that
 * many bytes and any earlier content is lost. Page setup depends on printer values and is
 * initialised directly; DM_InitFixedBlock serves the other blocks by id.
 */
#include "config/devmode/devmode_defaults.h"

#include <cstring>
#include <initializer_list>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"

namespace {

// The offset counts from the start of the block, so the item must belong to the block passed in.
BYTE* Field(BYTE* block, DevmodeItem item) { return block + DM_ItemOffset(item); }

inline constexpr char16_t kArial[] = u"Arial";
inline constexpr char kProfileName[] = "\\KYPR42.ICC";
// The name takes 11 characters and a terminator, 12 bytes, and so fits uncut with two zero bytes
// left.
inline constexpr DWORD kProfileNameBytes = 14;

// Clears the whole record first, so bytes without a store of their own are zero. Negative heights
// keep their bit pattern through the cast.
void StoreFontRecord(BYTE* record, LONG height, LONG weight) {
  std::memset(record, 0, dmrec::kFontRecordSize);
  DM_StoreU32(record + dmrec::kFontHeight, static_cast<DWORD>(height));
  DM_StoreU32(record + dmrec::kFontAngle, 0);
  DM_StoreU32(record + dmrec::kFontWeight, static_cast<DWORD>(weight));
  record[dmrec::kFontStyle] = 0;
  DM_StoreWideText(record + dmrec::kFontFace, dmrec::kFontFaceChars, kArial);
}

// Kind and id both start as the paper id, cut to 16 bits. Without a paper record the width, length
// and area stay zero, while the checksum is stored either way.
void StorePaperSelection(BYTE* selection, const PaperSelectionValues& paper) {
  std::memset(selection, 0, dmrec::kPaperSelectionSize);
  DM_StoreU16(selection + dmrec::kPaperKind, static_cast<WORD>(paper.paperId));
  DM_StoreU16(selection + dmrec::kPaperId, static_cast<WORD>(paper.paperId));
  if (paper.hasRecord) {
    DM_StoreU32(selection + dmrec::kPaperWidth, static_cast<DWORD>(paper.width));
    DM_StoreU32(selection + dmrec::kPaperLength, static_cast<DWORD>(paper.length));
    for (DWORD i = 0; i < 4; ++i) DM_StoreU32(selection + dmrec::kPaperArea + 4 * i, static_cast<DWORD>(paper.area[i]));
  }
  DM_StoreU16(selection + dmrec::kPaperChecksum, paper.checksum);
}

}  // namespace

// Writes single fields and does not clear the rest of the header, so other bytes keep what the
// caller put there.
void DM_InitPrivateHeader(DEVMODEW* devmode, const DevmodeHeaderValues& values) {
  BYTE* p = DM_Bytes(devmode);
  DM_StoreAnsiText(p + dmhdr::kSignature, dmhdr::kSignatureBytes, kMakerSignature);
  // Counts only the bytes behind the public part, reduced to 16 bits: with a public size of 220,
  // an internal size of 2220 gives 2000, and 70220 gives 4464.
  DM_StoreU32(p + dmhdr::kPrivateSize, (values.internalSize - dmpub::kPublicSize) & 0xFFFF);
  DM_StoreU32(p + dmhdr::kReserved, 0);
  DM_StoreU32(p + dmhdr::kHeaderWord, kHeaderWordValue);
  DM_StoreU16(p + dmhdr::kFormFlags, 0);
  DM_StoreU32(p + dmhdr::kVersion, kPrivateVersion);
  DM_StoreU16(p + dmhdr::kPdlId, values.pdlId);
  DM_StoreU16(p + dmhdr::kLanguageId, static_cast<WORD>(values.languageId));
  DM_StoreU16(p + dmhdr::kModelId, static_cast<WORD>(values.modelId));
  // The result is ignored, so a model name too long for the field is cut without notice.
  DM_StoreWideText(p + dmhdr::kModelName, dmhdr::kModelNameChars, values.modelName);
  DM_StoreU16(p + dmhdr::kHeaderKind, kHeaderKindInternal);
}

// Mode 0 leaves the choice to the public dmColor, where 2 means colour. Modes 2, 3 and 4 map to 1,
// 2 and 3; everything else, including 1, gives 0.
BYTE DM_ColourModeByte(DWORD descriptionColourMode, SHORT publicColour) {
  switch (descriptionColourMode) {
    case 0: return publicColour == 2 ? 1 : 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 0;
  }
}

// Both paper selections start out equal, so either can be changed later without the other.
void DM_InitBlock20000(BYTE* block, const PageSetupDefaults& values) {
  std::memset(block, 0, DM_BlockSize(DevmodeBlock::PageSetup));
  DM_StoreU32(block + dmb2::kDeviceFlags, 0x40);
  DM_StoreU16(block + dmb2::kOutputMode, 1);
  StorePaperSelection(block + dmb2::kFirstPaper, values.paper);
  StorePaperSelection(block + dmb2::kSecondPaper, values.paper);
  DM_StoreU32(block + dmb2::kRenderingFlags, 0x818201);
  DM_StoreU16(block + dmb2::kResolution, static_cast<WORD>(values.resolution));
  // A shift of 16 or more would leave nothing in the 16-bit field and counts as 0. Resolution 600
  // with shift 1 stores 1200; higher bits of a larger result are lost.
  DWORD shift = values.resolutionShift < 16 ? values.resolutionShift : 0;
  DM_StoreU16(block + dmb2::kScaledResolution, static_cast<WORD>(values.resolution) << shift);
  block[dmb2::kColourMode] = DM_ColourModeByte(values.descriptionColourMode, values.publicColour);
  block[dmb2::kRenderPath] = 0;
  block[dmb2::kRenderBitsPerPixel] = 1;
  block[dmb2::kOutputBitsPerPixel] = 1;
  DM_StoreU32(block + dmb2::kSavedIcmMethod, 1);
}

// Options 16 and 20 are single bytes, while 22, 24 and 26 are words; a word store on the former
// would also overwrite the byte behind them.
void DM_InitBlock30000(BYTE* block) {
  std::memset(block, 0, DM_BlockSize(DevmodeBlock::PageLayout));
  DM_StoreU16(Field(block, DevmodeItem::ScalePercent), 100);
  *Field(block, DevmodeItem::LayoutOption16) = 1;
  *Field(block, DevmodeItem::LayoutOption20) = 1;
  for (DevmodeItem item : {DevmodeItem::LayoutOption22, DevmodeItem::LayoutOption24, DevmodeItem::LayoutOption26})
    DM_StoreU16(Field(block, item), 1);
  StoreFontRecord(Field(block, DevmodeItem::TextFont), 11, 400);
}

// The colour selection is a word, the other two fields are single bytes.
void DM_InitBlock40000(BYTE* block) {
  std::memset(block, 0, DM_BlockSize(DevmodeBlock::Quality));
  DM_StoreU16(Field(block, DevmodeItem::ColourSelection), 1);
  *Field(block, DevmodeItem::RenderOption) = 1;
  *Field(block, DevmodeItem::ImageProcessingLevel) = 100;
}

// Works with raw offsets instead of items, so a layout change must be repeated here by hand.
void DM_InitBlock50000(BYTE* block) {
  std::memset(block, 0, DM_BlockSize(DevmodeBlock::ColourMatching));
  static constexpr DWORD kParts[3] = {32, 88, 144};
  static constexpr BYTE kOptions[3][4] = {{0, 2, 1, 0}, {0, 2, 1, 0}, {0, 0, 1, 0}};
  for (DWORD i = 0; i < 3; ++i) {
    // Each part has its option bytes at +4 and the profile name at +8. The third name covers 144 +
    // 8 = 152 to 165, which leaves the tail at 170 untouched.
    std::memcpy(block + kParts[i] + 4, kOptions[i], 4);
    DM_StoreAnsiText(block + kParts[i] + 8, kProfileNameBytes, kProfileName);
  }
  static constexpr BYTE kTail[9] = {0, 2, 1, 1, 1, 1, 2, 2, 0};
  // Writes bytes 170 to 178, so the block must hold at least 179 bytes.
  std::memcpy(block + 170, kTail, sizeof kTail);
}

// The two stores must follow the clearing, as zero is not the default of these fields.
void DM_InitBlock60000(BYTE* block) {
  std::memset(block, 0, DM_BlockSize(DevmodeBlock::Finishing));
  *Field(block, DevmodeItem::StaplePosition) = 9;
  DM_StoreU16(Field(block, DevmodeItem::FinishingOption8), 0xFFFF);
}

void DM_InitBlock70000(BYTE* block) { std::memset(block, 0, DM_BlockSize(DevmodeBlock::JobFile)); }

void DM_InitBlock80000(BYTE* block) {
  std::memset(block, 0, DM_BlockSize(DevmodeBlock::Watermark));
  DM_StoreU32(Field(block, DevmodeItem::WatermarkFlags), 18);
  StoreFontRecord(Field(block, DevmodeItem::WatermarkFont), 600, 400);
  // The three colour bytes are equal, a medium grey in whichever order they are read.
  DM_StoreU32(Field(block, DevmodeItem::WatermarkColour), 0x808080);
}

void DM_InitBlock90000(BYTE* block) {
  std::memset(block, 0, DM_BlockSize(DevmodeBlock::PaperSources));
  // All four sources, the interleave one included, start with the same id.
  for (DevmodeItem source : {DevmodeItem::FirstSourceId, DevmodeItem::SecondSourceId, DevmodeItem::ThirdSourceId,
                             DevmodeItem::InterleaveSourceId})
    DM_StoreU16(Field(block, source), 7);
  DM_StoreU16(Field(block, DevmodeItem::MediaType), 4);
}

void DM_InitBlockA0000(BYTE* block) { std::memset(block, 0, DM_BlockSize(DevmodeBlock::Tray)); }

// No separate clearing is needed, since the store zeroes all 32 characters before writing. A null
// name selects the default name, whereas an empty one stays empty.
void DM_InitBlockB0000(BYTE* block, PCWSTR settingsName) {
  DM_StoreWideText(block, 32, settingsName != nullptr ? settingsName : kDefaultSettingsName);
}

void DM_InitBlockC0000(BYTE* block) { std::memset(block, 0, DM_BlockSize(DevmodeBlock::StoredJob)); }

// FALSE means the block was left untouched. That covers unknown ids and also page setup, whose
// function needs PageSetupDefaults. The settings name is used for its own block only and may be
// null.
BOOL DM_InitFixedBlock(BYTE* block, DWORD blockId, PCWSTR settingsName) {
  switch (blockId) {
    case DM_Id(DevmodeBlock::PageLayout): DM_InitBlock30000(block); return TRUE;
    case DM_Id(DevmodeBlock::Quality): DM_InitBlock40000(block); return TRUE;
    case DM_Id(DevmodeBlock::ColourMatching): DM_InitBlock50000(block); return TRUE;
    case DM_Id(DevmodeBlock::Finishing): DM_InitBlock60000(block); return TRUE;
    case DM_Id(DevmodeBlock::JobFile): DM_InitBlock70000(block); return TRUE;
    case DM_Id(DevmodeBlock::Watermark): DM_InitBlock80000(block); return TRUE;
    case DM_Id(DevmodeBlock::PaperSources): DM_InitBlock90000(block); return TRUE;
    case DM_Id(DevmodeBlock::Tray): DM_InitBlockA0000(block); return TRUE;
    case DM_Id(DevmodeBlock::SettingsName): DM_InitBlockB0000(block, settingsName); return TRUE;
    case DM_Id(DevmodeBlock::StoredJob): DM_InitBlockC0000(block); return TRUE;
    default: return FALSE;
  }
}
