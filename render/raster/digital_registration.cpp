/*
 * Fills the digital registration block, a packed byte layout with two groups of values for each
 * kind of object plus thresholds and counts. RndA_ReadDigiParameters fills it value by value from
 * the printer's stored data, following kDigiFields. RndA_ExpandDigiParameters builds it from a
 * much shorter set of words. Both write single bytes, so the block needs no alignment, and its
 * layout does not depend on how a compiler pads a struct.
 */
#include "render/raster/digital_registration.h"

#include "contracts/device/pdev.h"
#include "plat/errors.h"
#include "plat/spooler.h"

namespace {

// Words of the compact set per kind: cth, dark, light.
struct CompactKind {
  DigiKind kind;
  // Index of the first of three consecutive words, counted in words and not in bytes.
  DWORD iWord;
};
// Words 3, 11 and 19 of the compact set are not read, and words 10, 18 and 29 are the thresholds
// below. The highest index is 29, so the compact set has to hold at least 30 words, or 120 bytes.
constexpr CompactKind kCompactKinds[] = {
    {DIGI_KIND_FILL, 0},         {DIGI_KIND_TEXT_LARGE, 4},        {DIGI_KIND_TEXT_SMALL, 7},
    {DIGI_KIND_LINE_THICK, 12},  {DIGI_KIND_LINE_THIN, 15},        {DIGI_KIND_BITMAP_IMAGE, 20},
    {DIGI_KIND_BITMAP_EDGE, 23}, {DIGI_KIND_BITMAP_ISOLATION, 26},
};
constexpr DWORD kCompactTextPointThreshold = 10;
constexpr DWORD kCompactLineWidthThreshold = 18;
constexpr DWORD kCompactBitmapAreaThreshold = 29;
// How many values each section holds before its count.
constexpr DWORD kFillValues = 24;
// Two kinds with two groups of 12 values each, plus the point threshold: 2 * 2 * 12 + 1 = 49. The
// count field itself is not included.
constexpr DWORD kTextValues = 49;
constexpr DWORD kLineValues = 49;
// Three kinds instead of two: 3 * 2 * 12 + 1 = 73.
constexpr DWORD kBitmapValues = 73;

// Reads a little-endian word byte by byte, so pb may have any alignment. The position is a word
// index: index 7 starts at byte 28. Put, in contrast, takes a byte offset.
DWORD Word(const BYTE* pb, DWORD iWord) {
  const BYTE* p = pb + iWord * 4;
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

// Stores the value low byte first at a byte offset, the same byte order that Word reads.
void Put(BYTE* pb, DWORD dwOffset, DWORD dwValue) {
  for (DWORD i = 0; i < 4; ++i) pb[dwOffset + i] = static_cast<BYTE>(dwValue >> (8 * i));
}

// Fills one group from three compact words. The compact set has no scf values and does not tell
// singular from plural, so the scf bytes become 0 and each dark or light value is stored twice.
void PutGroup(BYTE* pbGroup, DWORD dwCth, DWORD dwDark, DWORD dwLight) {
  for (DWORD i = 0; i < 4; ++i) {
    pbGroup[DIGI_GROUP_SCF + i] = 0;
    // The cth word carries one byte for each ink, with C lowest: 0x04030201 stores C = 1, M = 2, Y
    // = 3 and K = 4.
    pbGroup[DIGI_GROUP_CTH + i] = static_cast<BYTE>(dwCth >> (8 * i));
  }
  Put(pbGroup, DIGI_GROUP_SINGULAR_DARK, dwDark);
  Put(pbGroup, DIGI_GROUP_PLURAL_DARK, dwDark);
  Put(pbGroup, DIGI_GROUP_SINGULAR_LIGHT, dwLight);
  Put(pbGroup, DIGI_GROUP_PLURAL_LIGHT, dwLight);
}

}  // namespace

// Byte offset of each kind's shift group, indexed by DigiKind; the revise group follows it
// directly. A kind takes 48 bytes, and the larger steps leave room for what ends a section: fill
// ends at 48 and its count fills 48 to 51, so the next kind starts at 52. After the second text
// kind, a threshold and a count move the start from 148 to 156.
const DWORD kDigiShiftGroupOffset[DIGI_KIND_COUNT] = {0, 52, 100, 156, 204, 260, 308, 356};

// Each row gives the name of a stored printer value, its byte offset in the block and the number
// of bytes kept. The rows cover the block without gaps, from 0 to the last count at 408, which
// makes 412 bytes. The names are lookup keys, so a changed spelling would look up a different
// value. Offsets here have to agree with kDigiShiftGroupOffset and the DIGI_ constants, because
// the other way of filling the block uses those.
const DigiField kDigiFields[DIGI_VALUE_COUNT] = {
    {u"digi_fill_shift_scf_C", 0, 1},
    {u"digi_fill_shift_scf_M", 1, 1},
    {u"digi_fill_shift_scf_Y", 2, 1},
    {u"digi_fill_shift_scf_K", 3, 1},
    {u"digi_fill_shift_cth_C", 4, 1},
    {u"digi_fill_shift_cth_M", 5, 1},
    {u"digi_fill_shift_cth_Y", 6, 1},
    {u"digi_fill_shift_cth_K", 7, 1},
    {u"digi_fill_shift_singular_dark", 8, 4},
    {u"digi_fill_shift_singular_light", 12, 4},
    {u"digi_fill_shift_plural_dark", 16, 4},
    {u"digi_fill_shift_plural_light", 20, 4},
    {u"digi_fill_revise_scf_C", 24, 1},
    {u"digi_fill_revise_scf_M", 25, 1},
    {u"digi_fill_revise_scf_Y", 26, 1},
    {u"digi_fill_revise_scf_K", 27, 1},
    {u"digi_fill_revise_cth_C", 28, 1},
    {u"digi_fill_revise_cth_M", 29, 1},
    {u"digi_fill_revise_cth_Y", 30, 1},
    {u"digi_fill_revise_cth_K", 31, 1},
    {u"digi_fill_revise_singular_dark", 32, 4},
    {u"digi_fill_revise_singular_light", 36, 4},
    {u"digi_fill_revise_plural_dark", 40, 4},
    {u"digi_fill_revise_plural_light", 44, 4},
    {u"digi_fill_Parameter_Num", 48, 4},
    {u"digi_text_large_shift_scf_C", 52, 1},
    {u"digi_text_large_shift_scf_M", 53, 1},
    {u"digi_text_large_shift_scf_Y", 54, 1},
    {u"digi_text_large_shift_scf_K", 55, 1},
    {u"digi_text_large_shift_cth_C", 56, 1},
    {u"digi_text_large_shift_cth_M", 57, 1},
    {u"digi_text_large_shift_cth_Y", 58, 1},
    {u"digi_text_large_shift_cth_K", 59, 1},
    {u"digi_text_large_shift_singular_dark", 60, 4},
    {u"digi_text_large_shift_singular_light", 64, 4},
    {u"digi_text_large_shift_plural_dark", 68, 4},
    {u"digi_text_large_shift_plural_light", 72, 4},
    {u"digi_text_large_revise_scf_C", 76, 1},
    {u"digi_text_large_revise_scf_M", 77, 1},
    {u"digi_text_large_revise_scf_Y", 78, 1},
    {u"digi_text_large_revise_scf_K", 79, 1},
    {u"digi_text_large_revise_cth_C", 80, 1},
    {u"digi_text_large_revise_cth_M", 81, 1},
    {u"digi_text_large_revise_cth_Y", 82, 1},
    {u"digi_text_large_revise_cth_K", 83, 1},
    {u"digi_text_large_revise_singular_dark", 84, 4},
    {u"digi_text_large_revise_singular_light", 88, 4},
    {u"digi_text_large_revise_plural_dark", 92, 4},
    {u"digi_text_large_revise_plural_light", 96, 4},
    {u"digi_text_small_shift_scf_C", 100, 1},
    {u"digi_text_small_shift_scf_M", 101, 1},
    {u"digi_text_small_shift_scf_Y", 102, 1},
    {u"digi_text_small_shift_scf_K", 103, 1},
    {u"digi_text_small_shift_cth_C", 104, 1},
    {u"digi_text_small_shift_cth_M", 105, 1},
    {u"digi_text_small_shift_cth_Y", 106, 1},
    {u"digi_text_small_shift_cth_K", 107, 1},
    {u"digi_text_small_shift_singular_dark", 108, 4},
    {u"digi_text_small_shift_singular_light", 112, 4},
    {u"digi_text_small_shift_plural_dark", 116, 4},
    {u"digi_text_small_shift_plural_light", 120, 4},
    {u"digi_text_small_revise_scf_C", 124, 1},
    {u"digi_text_small_revise_scf_M", 125, 1},
    {u"digi_text_small_revise_scf_Y", 126, 1},
    {u"digi_text_small_revise_scf_K", 127, 1},
    {u"digi_text_small_revise_cth_C", 128, 1},
    {u"digi_text_small_revise_cth_M", 129, 1},
    {u"digi_text_small_revise_cth_Y", 130, 1},
    {u"digi_text_small_revise_cth_K", 131, 1},
    {u"digi_text_small_revise_singular_dark", 132, 4},
    {u"digi_text_small_revise_singular_light", 136, 4},
    {u"digi_text_small_revise_plural_dark", 140, 4},
    {u"digi_text_small_revise_plural_light", 144, 4},
    {u"digi_text_pointThreshold", 148, 4},
    {u"digi_text_Parameter_Num", 152, 4},
    {u"digi_line_thick_shift_scf_C", 156, 1},
    {u"digi_line_thick_shift_scf_M", 157, 1},
    {u"digi_line_thick_shift_scf_Y", 158, 1},
    {u"digi_line_thick_shift_scf_K", 159, 1},
    {u"digi_line_thick_shift_cth_C", 160, 1},
    {u"digi_line_thick_shift_cth_M", 161, 1},
    {u"digi_line_thick_shift_cth_Y", 162, 1},
    {u"digi_line_thick_shift_cth_K", 163, 1},
    {u"digi_line_thick_shift_singular_dark", 164, 4},
    {u"digi_line_thick_shift_singular_light", 168, 4},
    {u"digi_line_thick_shift_plural_dark", 172, 4},
    {u"digi_line_thick_shift_plural_light", 176, 4},
    {u"digi_line_thick_revise_scf_C", 180, 1},
    {u"digi_line_thick_revise_scf_M", 181, 1},
    {u"digi_line_thick_revise_scf_Y", 182, 1},
    {u"digi_line_thick_revise_scf_K", 183, 1},
    {u"digi_line_thick_revise_cth_C", 184, 1},
    {u"digi_line_thick_revise_cth_M", 185, 1},
    {u"digi_line_thick_revise_cth_Y", 186, 1},
    {u"digi_line_thick_revise_cth_K", 187, 1},
    {u"digi_line_thick_revise_singular_dark", 188, 4},
    {u"digi_line_thick_revise_singular_light", 192, 4},
    {u"digi_line_thick_revise_plural_dark", 196, 4},
    {u"digi_line_thick_revise_plural_light", 200, 4},
    {u"digi_line_thin_shift_scf_C", 204, 1},
    {u"digi_line_thin_shift_scf_M", 205, 1},
    {u"digi_line_thin_shift_scf_Y", 206, 1},
    {u"digi_line_thin_shift_scf_K", 207, 1},
    {u"digi_line_thin_shift_cth_C", 208, 1},
    {u"digi_line_thin_shift_cth_M", 209, 1},
    {u"digi_line_thin_shift_cth_Y", 210, 1},
    {u"digi_line_thin_shift_cth_K", 211, 1},
    {u"digi_line_thin_shift_singular_dark", 212, 4},
    {u"digi_line_thin_shift_singular_light", 216, 4},
    {u"digi_line_thin_shift_plural_dark", 220, 4},
    {u"digi_line_thin_shift_plural_light", 224, 4},
    {u"digi_line_thin_revise_scf_C", 228, 1},
    {u"digi_line_thin_revise_scf_M", 229, 1},
    {u"digi_line_thin_revise_scf_Y", 230, 1},
    {u"digi_line_thin_revise_scf_K", 231, 1},
    {u"digi_line_thin_revise_cth_C", 232, 1},
    {u"digi_line_thin_revise_cth_M", 233, 1},
    {u"digi_line_thin_revise_cth_Y", 234, 1},
    {u"digi_line_thin_revise_cth_K", 235, 1},
    {u"digi_line_thin_revise_singular_dark", 236, 4},
    {u"digi_line_thin_revise_singular_light", 240, 4},
    {u"digi_line_thin_revise_plural_dark", 244, 4},
    {u"digi_line_thin_revise_plural_light", 248, 4},
    {u"digi_line_WideThreshold", 252, 4},
    {u"digi_line_Parameter_Num", 256, 4},
    {u"digi_bitmap_image_shift_scf_C", 260, 1},
    {u"digi_bitmap_image_shift_scf_M", 261, 1},
    {u"digi_bitmap_image_shift_scf_Y", 262, 1},
    {u"digi_bitmap_image_shift_scf_K", 263, 1},
    {u"digi_bitmap_image_shift_cth_C", 264, 1},
    {u"digi_bitmap_image_shift_cth_M", 265, 1},
    {u"digi_bitmap_image_shift_cth_Y", 266, 1},
    {u"digi_bitmap_image_shift_cth_K", 267, 1},
    {u"digi_bitmap_image_shift_singular_dark", 268, 4},
    {u"digi_bitmap_image_shift_singular_light", 272, 4},
    {u"digi_bitmap_image_shift_plural_dark", 276, 4},
    {u"digi_bitmap_image_shift_plural_light", 280, 4},
    {u"digi_bitmap_image_revise_scf_C", 284, 1},
    {u"digi_bitmap_image_revise_scf_M", 285, 1},
    {u"digi_bitmap_image_revise_scf_Y", 286, 1},
    {u"digi_bitmap_image_revise_scf_K", 287, 1},
    {u"digi_bitmap_image_revise_cth_C", 288, 1},
    {u"digi_bitmap_image_revise_cth_M", 289, 1},
    {u"digi_bitmap_image_revise_cth_Y", 290, 1},
    {u"digi_bitmap_image_revise_cth_K", 291, 1},
    {u"digi_bitmap_image_revise_singular_dark", 292, 4},
    {u"digi_bitmap_image_revise_singular_light", 296, 4},
    {u"digi_bitmap_image_revise_plural_dark", 300, 4},
    {u"digi_bitmap_image_revise_plural_light", 304, 4},
    {u"digi_bitmap_edge_shift_scf_C", 308, 1},
    {u"digi_bitmap_edge_shift_scf_M", 309, 1},
    {u"digi_bitmap_edge_shift_scf_Y", 310, 1},
    {u"digi_bitmap_edge_shift_scf_K", 311, 1},
    {u"digi_bitmap_edge_shift_cth_C", 312, 1},
    {u"digi_bitmap_edge_shift_cth_M", 313, 1},
    {u"digi_bitmap_edge_shift_cth_Y", 314, 1},
    {u"digi_bitmap_edge_shift_cth_K", 315, 1},
    {u"digi_bitmap_edge_shift_singular_dark", 316, 4},
    {u"digi_bitmap_edge_shift_singular_light", 320, 4},
    {u"digi_bitmap_edge_shift_plural_dark", 324, 4},
    {u"digi_bitmap_edge_shift_plural_light", 328, 4},
    {u"digi_bitmap_edge_revise_scf_C", 332, 1},
    {u"digi_bitmap_edge_revise_scf_M", 333, 1},
    {u"digi_bitmap_edge_revise_scf_Y", 334, 1},
    {u"digi_bitmap_edge_revise_scf_K", 335, 1},
    {u"digi_bitmap_edge_revise_cth_C", 336, 1},
    {u"digi_bitmap_edge_revise_cth_M", 337, 1},
    {u"digi_bitmap_edge_revise_cth_Y", 338, 1},
    {u"digi_bitmap_edge_revise_cth_K", 339, 1},
    {u"digi_bitmap_edge_revise_singular_dark", 340, 4},
    {u"digi_bitmap_edge_revise_singular_light", 344, 4},
    {u"digi_bitmap_edge_revise_plural_dark", 348, 4},
    {u"digi_bitmap_edge_revise_plural_light", 352, 4},
    {u"digi_bitmap_isolation_shift_scf_C", 356, 1},
    {u"digi_bitmap_isolation_shift_scf_M", 357, 1},
    {u"digi_bitmap_isolation_shift_scf_Y", 358, 1},
    {u"digi_bitmap_isolation_shift_scf_K", 359, 1},
    {u"digi_bitmap_isolation_shift_cth_C", 360, 1},
    {u"digi_bitmap_isolation_shift_cth_M", 361, 1},
    {u"digi_bitmap_isolation_shift_cth_Y", 362, 1},
    {u"digi_bitmap_isolation_shift_cth_K", 363, 1},
    {u"digi_bitmap_isolationc_shift_singular_dark", 364, 4},
    {u"digi_bitmap_isolation_shift_singular_light", 368, 4},
    {u"digi_bitmap_isolation_shift_plural_dark", 372, 4},
    {u"digi_bitmap_isolation_shift_plural_light", 376, 4},
    {u"digi_bitmap_isolation_revise_scf_C", 380, 1},
    {u"digi_bitmap_isolation_revise_scf_M", 381, 1},
    {u"digi_bitmap_isolation_revise_scf_Y", 382, 1},
    {u"digi_bitmap_isolation_revise_scf_K", 383, 1},
    {u"digi_bitmap_isolation_revise_cth_C", 384, 1},
    {u"digi_bitmap_isolation_revise_cth_M", 385, 1},
    {u"digi_bitmap_isolation_revise_cth_Y", 386, 1},
    {u"digi_bitmap_isolation_revise_cth_K", 387, 1},
    {u"digi_bitmap_isolation_revise_singular_dark", 388, 4},
    {u"digi_bitmap_isolation_revise_singular_light", 392, 4},
    {u"digi_bitmap_isolation_revise_plural_dark", 396, 4},
    {u"digi_bitmap_isolation_revise_plural_light", 400, 4},
    {u"digi_bitmap_AreaThreshold", 404, 4},
    {u"digi_bitmap_Parameter_Num", 408, 4},
};

// Goes through all the fields even after a failure. A value that cannot be read leaves its bytes
// in pbBlock as they were, so the caller should put defaults there beforehand. FALSE then means
// that at least one value is missing, not that nothing was stored.
BOOL RndA_ReadDigiParameters(PDEV* pdev, BYTE* pbBlock) {
  if (pdev == nullptr || pbBlock == nullptr) return FALSE;
  BOOL bComplete = TRUE;
  for (const DigiField& field : kDigiFields) {
    BYTE value[4] = {};
    DWORD dwType = 0, cbNeeded = 0;
    // Each value has to be exactly four bytes, even where the block keeps only one. A longer value
    // makes the call itself fail for lack of room; a shorter one succeeds, and only the size test
    // catches it.
    if (GetPrinterDataW(pdev->hPrinter, field.pszName, &dwType, value, sizeof(value), &cbNeeded) != ERROR_SUCCESS ||
        cbNeeded != sizeof(value)) {
      bComplete = FALSE;
      continue;
    }
    // Copies the first cbField bytes, which are the low ones of a little-endian DWORD. A one-byte
    // field therefore keeps the value modulo 256: 18 is stored as 18, but 300 (0x012C) as 44
    // (0x2C).
    for (DWORD i = 0; i < field.cbField; ++i) pbBlock[field.dwOffset + i] = value[i];
  }
  return bComplete;
}

// Writes the whole block: eight kinds of 48 bytes, three thresholds and four counts make 384 + 12
// + 16 = 412 bytes, so nothing has to be cleared first. The buffers must not overlap, since the
// first kind's groups would overwrite compact words that are still to be read. With either pointer
// null, nothing is written.
void RndA_ExpandDigiParameters(const BYTE* pbCompact, BYTE* pbBlock) {
  if (pbCompact == nullptr || pbBlock == nullptr) return;
  for (const CompactKind& k : kCompactKinds) {
    // For DIGI_KIND_TEXT_SMALL the three words are 7, 8 and 9, that is, bytes 28 to 39 of the
    // compact set.
    const DWORD dwCth = Word(pbCompact, k.iWord);
    const DWORD dwDark = Word(pbCompact, k.iWord + 1);
    const DWORD dwLight = Word(pbCompact, k.iWord + 2);
    BYTE* shift = pbBlock + kDigiShiftGroupOffset[k.kind];
    // With dark 3 and light 0, the shift group gets 3 and 0, and the revise group after it gets 0
    // and 1. Both groups receive the same cth bytes.
    PutGroup(shift, dwCth, dwDark, dwLight);
    // The revise group marks where the shift group has no value.
    PutGroup(shift + DIGI_GROUP_BYTES, dwCth, dwDark == 0 ? 1 : 0, dwLight == 0 ? 1 : 0);
  }
  // One threshold serves a whole section, not one kind, so the three are copied outside the loop.
  // Fill has none.
  Put(pbBlock, DIGI_TEXT_POINT_THRESHOLD, Word(pbCompact, kCompactTextPointThreshold));
  Put(pbBlock, DIGI_LINE_WIDTH_THRESHOLD, Word(pbCompact, kCompactLineWidthThreshold));
  Put(pbBlock, DIGI_BITMAP_AREA_THRESHOLD, Word(pbCompact, kCompactBitmapAreaThreshold));
  // The counts are fixed by the layout and do not come from the compact set. They have to change
  // along with the fields of their section in kDigiFields.
  Put(pbBlock, DIGI_FILL_COUNT, kFillValues);
  Put(pbBlock, DIGI_TEXT_COUNT, kTextValues);
  Put(pbBlock, DIGI_LINE_COUNT, kLineValues);
  Put(pbBlock, DIGI_BITMAP_COUNT, kBitmapValues);
}
