// Fields of the model option module's settings block and private block that this module reads.
// Where a field lies is the model option module's layout: the table below holds its offset, or
// kPdlFieldAbsent for a field whose place is not fixed yet (it reads as 0 / an empty string).
// Every read is bounds-checked against the block's size.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

inline constexpr WORD kPdlFieldAbsent = 0xFFFF;
inline constexpr DWORD kPdlSettingsBlockBytes = 0x620;
inline constexpr DWORD kPdlPrivateBlockBytes = 0x638;
inline constexpr DWORD kPdlSourceRecordBytes = 132;
inline constexpr DWORD kPdlSourceRecordCount = 8;
inline constexpr DWORD kPdlDuplexListEntries = 32;

enum PdlSettingsField : int {
  kSetFlagWord,          // 32-bit: form-mode bits 0x100000, 0x200000, 0x800000
  kSetFlagByte,          // 8-bit: bit 1 = ticket values and media source from the block
  kSetSourceWord,        // 16-bit
  kSetTicketA,           // 16-bit
  kSetTicketB,           // 16-bit
  kSetFormWordA,         // 16-bit
  kSetFormWordB,         // 16-bit
  kSetSecureUser,        // 33 wide characters
  kSetSecurePassword,    // 33 wide characters
  kSetDestinationNumber, // 16-bit
  kSetDestinationName,   // 25 wide characters
  kSetLoginMode,         // 8-bit
  kSetLoginUser,         // 33 wide characters
  kSetLoginPassword,     // 33 wide characters
  kSetCassetteSwitch,    // 16-bit
  kSetCassetteCode,      // 32-bit
  kSetDuplexSwitch,      // 16-bit
  kSetDuplexRangeMode,   // 8-bit
  kSetDuplexSecondMode,  // 8-bit
  kSetDuplexListA,       // 32-bit entries
  kSetDuplexListACount,  // 8-bit
  kSetDuplexListB,       // 32-bit entries
  kSetDuplexListBCount,  // 8-bit
  kSetImageOptionWord,   // 16-bit: bit 0x800 = gray-palette images on monochrome pages
  kSetScreenSelector,    // 8-bit: halftone screen row 11..15
  kPdlSettingsFieldCount
};

enum PdlPrivateField : int {
  kPrvOptionByteB,       // 8-bit: bit 4 = login lines by default
  kPrvLoginUser,         // 33 wide characters
  kPrvLoginPassword,     // 33 wide characters
  kPrvFeatureWord,       // 32-bit
  kPrvSourceRecords,     // kPdlSourceRecordCount records of 132 bytes: 16-bit id, 16-bit kind
  kPdlPrivateFieldCount
};

struct PdlBlockLayout {
  WORD settings[kPdlSettingsFieldCount];
  WORD privateBlock[kPdlPrivateFieldCount];
};

// The layout in force; PDL_SetBlockLayout(nullptr) returns to the built-in one.
const PdlBlockLayout* PDL_BlockLayout();
void PDL_SetBlockLayout(const PdlBlockLayout* layout);
const PdlBlockLayout& PDL_DefaultBlockLayout();

// Little-endian reads of `width` bytes (1, 2 or 4) at the field, plus `index` elements of that
// width; 0 for an absent field, a missing block or a read past the block's end.
DWORD PDL_SettingsValue(PDEV* pdev, PdlSettingsField field, DWORD width, DWORD index = 0);
DWORD PDL_PrivateValue(PDEV* pdev, PdlPrivateField field, DWORD width, DWORD index = 0);
// Bounded copy of a wide field of `chars` characters into `out` (chars + 1 characters), always
// terminated; FALSE when the field is absent or the block is missing (out is then empty).
BOOL PDL_SettingsWide(PDEV* pdev, PdlSettingsField field, DWORD chars, WCHAR* out);
BOOL PDL_PrivateWide(PDEV* pdev, PdlPrivateField field, DWORD chars, WCHAR* out);

// Whether the private block's source records hold one of kind -3, 4327 or 4328 before the end
// of the list (entry id 0). `kindWanted` 0 accepts any of the three.
BOOL PDL_HasSourceKind(PDEV* pdev, SHORT kindWanted);

// A little-endian field of `width` bytes (1..4), the index-th of its array, inside a block of
// blockSize bytes; 0 when the field is absent or outside the block.
DWORD PDL_ReadBlockField(const BYTE* block, DWORD blockSize, WORD offset, DWORD width, DWORD index);
// A wide text of at most `chars` characters starting at the field; `out` holds chars + 1.
BOOL PDL_CopyBlockWide(const BYTE* block, DWORD blockSize, WORD offset, DWORD chars, WCHAR* out);
