/*
 * Judges a devmode by comparing its stored values with fixed ranges and sets. Public fields are
 * tested mostly under the dmFields bits that claim them. Private blocks are looked up by id and
 * handed to one predicate per block, after which the model option module and the extension are
 * asked. Each check stops at the first failure and answers only FALSE, so a caller learns nothing
 * about which field was refused. The three text helpers are shared by both passes and look for a
 * terminator inside the field.
 */
#include "config/export/devmode_checks.h"

#include <initializer_list>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/object/extension_dll.h"
#include "config/object/config_object.h"
#include "plat/spooler.h"

namespace {

// dmDisplayFlags shares its place with dmNup: a devmode cannot claim both.
constexpr DWORD kFieldsDisplayFlags = 0x200000;

bool In(LONG v, LONG lo, LONG hi) { return v >= lo && v <= hi; }
// Paper ids, ICM values and the like: a known range or a driver-defined value from 256 on.
bool KnownOrPrivate(LONG v, LONG lo, LONG hi) { return In(v, lo, hi) || v >= 256; }
// N is deduced from the array, so a set can grow without a separate count to keep in step.
template <size_t N>
bool OneOf(LONG v, const LONG (&set)[N]) {
  for (LONG s : set)
    if (v == s) return true;
  return false;
}

// Reads 28 bytes from s: two 16-bit ids, two 32-bit values that must be at least 1, then four that
// may be zero but not negative, the last at offset 24.
bool PaperSelectionValid(const BYTE* s) {
  if (!KnownOrPrivate(DM_LoadI16(s), 1, 118) || !KnownOrPrivate(DM_LoadI16(s + 2), 1, 118)) return false;
  if (DM_LoadI32(s + 4) < 1 || DM_LoadI32(s + 8) < 1) return false;
  for (DWORD i = 0; i < 4; ++i)
    if (DM_LoadI32(s + 12 + 4 * i) < 0) return false;
  return true;
}

// The ICM method passes as 1 to 4 or from 256 on, so 5 to 255 are refused. The && chain stops at
// the first value out of range.
bool PageSetupBlockValid(const BYTE* b) {
  static const LONG kResolutions[] = {96, 150, 200, 300, 400, 600, 1200, 2400};
  static const LONG kRenderBits[] = {0, 1, 3, 4, 8, 24};
  static const LONG kOutputBits[] = {1, 8, 24};
  return In(DM_LoadI16(b + dmb2::kOutputMode), 1, 256) && b[dmb2::kPagesPerSheet] <= 16 && b[dmb2::kArrangement] <= 5 &&
         PaperSelectionValid(b + dmb2::kFirstPaper) && PaperSelectionValid(b + dmb2::kSecondPaper) &&
         OneOf(DM_LoadI16(b + dmb2::kResolution), kResolutions) &&
         OneOf(DM_LoadI16(b + dmb2::kScaledResolution), kResolutions) && b[dmb2::kColourMode] <= 3 &&
         b[dmb2::kRenderPath] <= 2 && OneOf(b[dmb2::kRenderBitsPerPixel], kRenderBits) &&
         OneOf(b[dmb2::kOutputBitsPerPixel], kOutputBits) &&
         KnownOrPrivate(DM_LoadI32(b + dmb2::kSavedIcmMethod), 1, 4);
}

// Byte 3 has 255 as an extra accepted value beside 0 to 3. The text at 46 is counted in
// characters, so its 32 take bytes 46 to 109.
bool PageLayoutBlockValid(const BYTE* b) {
  return (b[3] <= 3 || b[3] == 255) && b[5] <= 5 && b[6] <= 7 && b[7] <= 2 && b[17] <= 1 && DM_LoadI16(b + 18) >= 0 &&
         In(b[20], 1, 12) && In(DM_LoadI32(b + 32), 1, 72) && DM_LoadI32(b + 36) == 0 &&
         In(DM_LoadI32(b + 40), 0, 1000) && b[44] <= 1 && DM_StoredWideFits(b + 46, 32);
}

bool QualityBlockValid(const BYTE* b) {
  static const LONG kByte8[] = {0, 50, 100, 150, 200};
  return DM_LoadI16(b) >= 0 && b[2] <= 4 && b[3] <= 2 && b[4] <= 2 && b[5] <= 9 && b[6] <= 2 && b[7] <= 2 &&
         OneOf(b[8], kByte8);
}

// The cast makes the byte signed: 0xF6 reads as -10 and passes, 0xF5 as -11 and fails. Read
// unsigned, every negative adjustment would be refused.
bool Adjust(const BYTE* p) { return In(static_cast<signed char>(*p), -10, 10); }

bool ColourMatchingBlockValid(const BYTE* b) {
  // This word decides how the bytes before it are read. Both layouts hold three records 56 bytes
  // apart, but 512 starts at 32 with the adjustments first, and 256 starts at 0 with the choices
  // first. Any other value fails, as its records could not be interpreted.
  const WORD layout = DM_LoadU16(b + 170);
  if (layout == 512) {
    for (DWORD at : {32u, 88u, 144u}) {
      const BYTE* p = b + at;
      for (DWORD i = 0; i < 4; ++i)
        if (!Adjust(p + i)) return false;
      if (p[4] > 1 || p[5] > 4 || p[6] > 3 || p[7] > 2 || !DM_StoredAnsiFits(p + 8, 14)) return false;
    }
  } else if (layout == 256) {
    for (DWORD at : {0u, 56u, 112u}) {
      const BYTE* p = b + at;
      if (p[0] > 1 || p[1] > 4 || p[2] > 3 || p[3] > 2) return false;
      for (DWORD i = 4; i < 18; ++i)
        if (!Adjust(p + i)) return false;
      if (!DM_StoredAnsiFits(p + 18, 14)) return false;
    }
  } else {
    return false;
  }
  // From here on the bytes mean the same in both layouts, so they are checked once.
  for (DWORD i = 172; i <= 175; ++i)
    if (b[i] > 1) return false;
  return In(b[176], 1, 5) && In(b[177], 1, 5) && b[178] <= 3;
}

bool FinishingBlockValid(const BYTE* b) {
  const LONG v = DM_LoadI16(b + 8);
  return b[4] <= 26 && b[5] <= 3 && b[6] <= 3 && b[7] <= 20 && (In(v, 1, 20) || In(v, -5, 0));
}

bool JobOptionsBlockValid(const BYTE* b) {
  return b[4] <= 2 && b[5] <= 2 && DM_StoredAnsiFits(b + 10, 128) && DM_StoredAnsiFits(b + 138, 64) &&
         DM_StoredAnsiFits(b + 202, 64);
}

bool WatermarkBlockValid(const BYTE* b) {
  // Loaded as a signed 16-bit value, since most accepted turns are negative.
  const LONG turn = DM_LoadI16(b + 224);
  return DM_StoredWideFits(b + 4, 32) && DM_StoredWideFits(b + 68, 32) && In(DM_LoadI32(b + 132), 1, 500) &&
         In(DM_LoadI32(b + 136), -1800, 1800) && In(DM_LoadI32(b + 140), 0, 1000) && b[144] <= 1 &&
         DM_StoredWideFits(b + 146, 32) && In(DM_LoadI32(b + 216), -50, 50) && In(DM_LoadI32(b + 220), -50, 50) &&
         (turn == -450 || turn == 450 || In(turn, -5400, -1800));
}

bool BlockValid(DWORD id, const BYTE* b) {
  switch (id) {
    case DM_Id(DevmodeBlock::PageSetup): return PageSetupBlockValid(b);
    case DM_Id(DevmodeBlock::PageLayout): return PageLayoutBlockValid(b);
    case DM_Id(DevmodeBlock::Quality): return QualityBlockValid(b);
    case DM_Id(DevmodeBlock::ColourMatching): return ColourMatchingBlockValid(b);
    case DM_Id(DevmodeBlock::Finishing): return FinishingBlockValid(b);
    case DM_Id(DevmodeBlock::JobFile): return JobOptionsBlockValid(b);
    case DM_Id(DevmodeBlock::Watermark): return WatermarkBlockValid(b);
    case DM_Id(DevmodeBlock::PaperSources): return b[4] <= 5 && DM_StoredWideFits(b + 16, 18);
    case DM_Id(DevmodeBlock::Tray): return In(DM_LoadI16(b), 0, 4);
    case DM_Id(DevmodeBlock::SettingsName): return DM_StoredWideFits(b, 32);
    case DM_Id(DevmodeBlock::StoredJob): return DM_StoredAnsiFits(b + 1, 34);
    // A block without a case passes, so a newly added block goes unchecked here until it gets one.
    default: return true;
  }
}

}  // namespace

// The terminator must be among the n characters, so a field of 32 holds at most 31 of text. Null
// counts as not fitting.
BOOL DM_WideStringFits(const WCHAR* text, DWORD n) {
  if (text == nullptr) return FALSE;
  for (DWORD i = 0; i < n; ++i)
    if (text[i] == 0) return TRUE;
  return FALSE;
}

BOOL DM_StoredWideFits(const BYTE* field, DWORD n) {
  // n counts characters while the offset counts bytes, hence the doubling.
  for (DWORD i = 0; i < n; ++i)
    if (DM_LoadU16(field + 2 * i) == 0) return TRUE;
  return FALSE;
}

BOOL DM_StoredAnsiFits(const BYTE* field, DWORD n) {
  for (DWORD i = 0; i < n; ++i)
    if (field[i] == 0) return TRUE;
  return FALSE;
}

BOOL DM_CheckPublicFields(ConfigObject*, const DEVMODEW* devmode) {
  const BYTE* p = DM_Bytes(devmode);
  const DWORD f = DM_LoadU32(p + dmpub::kFields);
  auto i16 = [p](DWORD at) { return static_cast<LONG>(DM_LoadI16(p + at)); };
  auto i32 = [p](DWORD at) { return DM_LoadI32(p + at); };
  // Checked whatever dmFields says, unlike the fields below.
  if (!DM_StoredWideFits(p + dmpub::kDeviceName, dmpub::kDeviceNameChars)) return FALSE;
  // In a DEVMODEW the position overlays orientation, paper size, length and width, so claiming
  // both would give the same bytes two meanings.
  if ((f & DM_POSITION) && (f & (DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH))) return FALSE;
  if ((f & DM_ORIENTATION) && !In(i16(dmpub::kOrientation), 1, 2)) return FALSE;
  if (f & DM_PAPERSIZE) {
    const LONG id = i16(dmpub::kPaperSize);
    // Accepts 0, which the paper ids of the private page setup block do not; 119 to 255 are
    // refused.
    if (!(In(id, 0, 118) || id >= 256)) return FALSE;
  } else if ((f & DM_PAPERLENGTH) && (f & DM_PAPERWIDTH)) {
    // Reached only when no paper size is claimed and both dimensions are.
    if (i16(dmpub::kPaperLength) < 0 || i16(dmpub::kPaperWidth) < 0) return FALSE;
  }
  if ((f & DM_SCALE) && i16(dmpub::kScale) < 0) return FALSE;
  if ((f & DM_COPIES) && i16(dmpub::kCopies) < 0) return FALSE;
  if ((f & DM_COLOR) && !In(i16(dmpub::kColour), 1, 2)) return FALSE;
  if ((f & DM_DUPLEX) && !In(i16(dmpub::kDuplex), 1, 3)) return FALSE;
  if ((f & DM_TTOPTION) && !In(i16(dmpub::kTTOption), 1, 4)) return FALSE;
  if ((f & DM_COLLATE) && !In(i16(dmpub::kCollate), 0, 1)) return FALSE;
  if ((f & DM_FORMNAME) && !DM_StoredWideFits(p + dmpub::kFormName, dmpub::kFormNameChars)) return FALSE;
  if ((f & kFieldsDisplayFlags) && (f & DM_NUP)) return FALSE;
  if ((f & DM_ICMMETHOD) && !KnownOrPrivate(i32(dmpub::kICMMethod), 1, 4)) return FALSE;
  if ((f & DM_ICMINTENT) && !KnownOrPrivate(i32(dmpub::kICMIntent), 1, 4)) return FALSE;
  if ((f & DM_MEDIATYPE) && !KnownOrPrivate(i32(dmpub::kMediaType), 1, 3)) return FALSE;
  if ((f & DM_DITHERTYPE) && !KnownOrPrivate(i32(dmpub::kDitherType), 1, 10)) return FALSE;
  return TRUE;
}

BOOL DM_CheckPrivateBlocks(ConfigObject* o, DEVMODEW* devmode) {
  // The block number sits in the high word of the id, so adding 0x10000 moves to the next block.
  for (DWORD id = DM_Id(DevmodeBlock::PageSetup); id <= DM_Id(DevmodeBlock::StoredJob); id += 0x10000) {
    const BYTE* block = DM_BlockInDevmode(devmode, id);
    if (block != nullptr && !BlockValid(id, block)) return FALSE;
  }
  // Asked only after the blocks have passed, and skipped when the module has no such entry.
  if (auto check = CFG_ModuleSlot<PFN_MDL_ValidateSettings>(o, MDLFN_ValidateSettings))
    if (!check(&o->host, devmode)) return FALSE;
  if (auto check = EXT_Slot<PFN_EXT_ValidateImported>(o, EXTFN_ValidateImported))
    if (!check(&o->host, devmode)) return FALSE;
  return TRUE;
}

BOOL DM_AllBlocksPresent(ConfigObject* o, const DEVMODEW* devmode) {
  // Bit i of the mask stands for block number i + 2: bit 0 is id 0x20000, bit 3 is 0x50000. An
  // offset of 0 means the block is absent, which matters only if its bit is set.
  for (DWORD i = 0; i < kBlockCount; ++i)
    if ((o->sectionMask & (1u << i)) && DM_GetBlockOffset(devmode, (i + 2) << 16) == 0) return FALSE;
  return TRUE;
}
