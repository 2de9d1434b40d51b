/*
 * Reads fields of the settings block and the private block by enum name. The name picks an offset
 * from the layout in force, and PDL_ReadBlockField or PDL_CopyBlockWide takes the bytes from
 * there. Blocks are fetched anew on each call, so no block pointer is held here. The one piece of
 * shared state is g_layout, which starts at the built-in table and is swapped by
 * PDL_SetBlockLayout.
 */
#include "pdl/pclxl/pdl_block_fields.h"

#include "pdl/pclxl/pdl_core.h"

namespace {

// Every entry is first marked absent because 0 is a valid offset: a zeroed entry would read the
// start of the block. No settings field gets a place here, so under this layout settings reads
// give 0.
constexpr PdlBlockLayout MakeDefaultLayout() {
  PdlBlockLayout layout{};
  for (WORD& offset : layout.settings) offset = kPdlFieldAbsent;
  for (WORD& offset : layout.privateBlock) offset = kPdlFieldAbsent;
  // The private block's places the model option module has fixed.
  layout.privateBlock[kPrvSourceRecords] = 120;
  layout.privateBlock[kPrvFeatureWord] = 1424;
  return layout;
}

constexpr PdlBlockLayout kDefaultLayout = MakeDefaultLayout();
const PdlBlockLayout* g_layout = &kDefaultLayout;

}  // namespace

DWORD PDL_ReadBlockField(const BYTE* block, DWORD blockSize, WORD offset, DWORD width, DWORD index) {
  if (block == nullptr || offset == kPdlFieldAbsent) return 0;
  // The position is worked out in 64 bits so that a large index cannot wrap round and pass the
  // bounds check below. Offset 120, width 2 and index 3 give 126.
  const unsigned long long at = static_cast<unsigned long long>(offset) + 1ULL * index * width;
  if (width == 0 || width > 4 || at + width > blockSize) return 0;
  DWORD value = 0;
  // Going byte by byte needs no alignment: bytes 0x34, 0x12 give 0x1234.
  for (DWORD i = 0; i < width; ++i) value |= static_cast<DWORD>(block[at + i]) << (8 * i);
  return value;
}

BOOL PDL_CopyBlockWide(const BYTE* block, DWORD blockSize, WORD offset, DWORD chars, WCHAR* out) {
  out[0] = 0;
  if (block == nullptr || offset == kPdlFieldAbsent) return FALSE;
  DWORD n = 0;
  for (; n < chars; ++n) {
    // A read past the block's end gives 0, so a text running over the end is cut there and still
    // counts as copied.
    WCHAR c = static_cast<WCHAR>(PDL_ReadBlockField(block, blockSize, offset, 2, n));
    if (c == 0) break;
    out[n] = c;
  }
  out[n] = 0;
  return TRUE;
}

const PdlBlockLayout* PDL_BlockLayout() { return g_layout; }
// The pointer is kept, not the table's contents, so a caller's table must outlive its use here.
void PDL_SetBlockLayout(const PdlBlockLayout* layout) { g_layout = layout != nullptr ? layout : &kDefaultLayout; }
const PdlBlockLayout& PDL_DefaultBlockLayout() { return kDefaultLayout; }

DWORD PDL_SettingsValue(PDEV* pdev, PdlSettingsField field, DWORD width, DWORD index) {
  return PDL_ReadBlockField(PDL_GetSettingsBlock(pdev), kPdlSettingsBlockBytes, g_layout->settings[field], width, index);
}

DWORD PDL_PrivateValue(PDEV* pdev, PdlPrivateField field, DWORD width, DWORD index) {
  return PDL_ReadBlockField(PDL_GetPrivateBlock(pdev), kPdlPrivateBlockBytes, g_layout->privateBlock[field], width, index);
}

BOOL PDL_SettingsWide(PDEV* pdev, PdlSettingsField field, DWORD chars, WCHAR* out) {
  return PDL_CopyBlockWide(PDL_GetSettingsBlock(pdev), kPdlSettingsBlockBytes, g_layout->settings[field], chars, out);
}

BOOL PDL_PrivateWide(PDEV* pdev, PdlPrivateField field, DWORD chars, WCHAR* out) {
  return PDL_CopyBlockWide(PDL_GetPrivateBlock(pdev), kPdlPrivateBlockBytes, g_layout->privateBlock[field], chars, out);
}

BOOL PDL_HasSourceKind(PDEV* pdev, SHORT kindWanted) {
  const BYTE* block = PDL_GetPrivateBlock(pdev);
  const WORD base = g_layout->privateBlock[kPrvSourceRecords];
  if (block == nullptr || base == kPdlFieldAbsent) return FALSE;
  for (DWORD i = 0; i < kPdlSourceRecordCount; ++i) {
    const DWORD at = base + i * kPdlSourceRecordBytes;
    // The loop indexes the block directly, so it does its own bounds check. From base 120 the
    // eighth record starts at 120 + 7 * 132 = 1044, well inside the block.
    if (at + 4 > kPdlPrivateBlockBytes) break;
    const WORD id = static_cast<WORD>(block[at] | (block[at + 1] << 8));
    if (id == 0) break;
    // The cast to SHORT makes the kind signed: 0xFFFD becomes -3.
    const SHORT kind = static_cast<SHORT>(block[at + 2] | (block[at + 3] << 8));
    const bool listed = kind == -3 || kind == 4327 || kind == 4328;
    if (listed && (kindWanted == 0 || kind == kindWanted)) return TRUE;
  }
  return FALSE;
}
