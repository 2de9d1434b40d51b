#include "pdl/pclxl/job_block_fields.h"

#include "pdl/pclxl/pdl_block_fields.h"
#include "pdl/pclxl/pdl_core.h"

namespace {

constexpr JobBlockLayout MakeDefaultLayout() {
  JobBlockLayout layout{};
  for (WORD& offset : layout.settings) offset = kPdlFieldAbsent;
  for (WORD& offset : layout.privateBlock) offset = kPdlFieldAbsent;
  return layout;
}

constexpr JobBlockLayout kDefaultLayout = MakeDefaultLayout();
const JobBlockLayout* g_layout = &kDefaultLayout;

DWORD ReadLe(const BYTE* block, DWORD blockSize, WORD offset, DWORD width, DWORD index) {
  if (block == nullptr || offset == kPdlFieldAbsent || width == 0 || width > 4) return 0;
  const unsigned long long at = static_cast<unsigned long long>(offset) + 1ULL * index * width;
  if (at + width > blockSize) return 0;
  DWORD value = 0;
  for (DWORD i = 0; i < width; ++i) value |= static_cast<DWORD>(block[at + i]) << (8 * i);
  return value;
}

BOOL CopyWide(const BYTE* block, DWORD blockSize, WORD offset, DWORD chars, WCHAR* out) {
  out[0] = 0;
  if (block == nullptr || offset == kPdlFieldAbsent) return FALSE;
  DWORD n = 0;
  for (; n < chars; ++n) {
    const WCHAR c = static_cast<WCHAR>(ReadLe(block, blockSize, offset, 2, n));
    if (c == 0) break;
    out[n] = c;
  }
  out[n] = 0;
  return TRUE;
}

}  // namespace

const JobBlockLayout* PDL_JobBlockLayout() { return g_layout; }
void PDL_SetJobBlockLayout(const JobBlockLayout* layout) { g_layout = layout != nullptr ? layout : &kDefaultLayout; }
const JobBlockLayout& PDL_DefaultJobBlockLayout() { return kDefaultLayout; }

DWORD PDL_JobSettingsValue(PDEV* pdev, JobSettingsField field, DWORD width, DWORD index) {
  return ReadLe(PDL_GetSettingsBlock(pdev), kPdlSettingsBlockBytes, g_layout->settings[field], width, index);
}

DWORD PDL_JobPrivateValue(PDEV* pdev, JobPrivateField field, DWORD width, DWORD index) {
  return ReadLe(PDL_GetPrivateBlock(pdev), kPdlPrivateBlockBytes, g_layout->privateBlock[field], width, index);
}

BOOL PDL_JobPrivateWide(PDEV* pdev, JobPrivateField field, DWORD chars, WCHAR* out) {
  return CopyWide(PDL_GetPrivateBlock(pdev), kPdlPrivateBlockBytes, g_layout->privateBlock[field], chars, out);
}

BOOL PDL_JobSettingsWide(PDEV* pdev, JobSettingsField field, DWORD chars, WCHAR* out) {
  return CopyWide(PDL_GetSettingsBlock(pdev), kPdlSettingsBlockBytes, g_layout->settings[field], chars, out);
}
