/*
 * Reads job-control fields out of the settings and private blocks through a table of offsets. Each
 * reader fetches the device's block, looks up the field's offset in the layout in force and passes
 * both, with the block's size, to the shared block readers. The layout is one pointer for the
 * whole module, so replacing it changes the reads of every device.
 */
#include "pdl/pclxl/job_block_fields.h"

#include "pdl/pclxl/pdl_block_fields.h"
#include "pdl/pclxl/pdl_core.h"

namespace {

constexpr JobBlockLayout MakeDefaultLayout() {
  JobBlockLayout layout{};
  // A zeroed offset would name the start of the block, so each field is marked absent before the
  // known places are filled in.
  for (WORD& offset : layout.settings) offset = kPdlFieldAbsent;
  for (WORD& offset : layout.privateBlock) offset = kPdlFieldAbsent;
  // The settings block's places the model option module has fixed: its mailbox section.
  layout.settings[kJobSetMailboxList] = 44;
  // The list's 100 one-byte box numbers start at 44, so the count follows at 44 + 100 = 144.
  layout.settings[kJobSetMailboxCount] = 144;
  return layout;
}

constexpr JobBlockLayout kDefaultLayout = MakeDefaultLayout();
const JobBlockLayout* g_layout = &kDefaultLayout;

}  // namespace

const JobBlockLayout* PDL_JobBlockLayout() { return g_layout; }
// Only the pointer is kept, so a caller's layout must stay alive and in place while it is in
// force.
void PDL_SetJobBlockLayout(const JobBlockLayout* layout) { g_layout = layout != nullptr ? layout : &kDefaultLayout; }
const JobBlockLayout& PDL_DefaultJobBlockLayout() { return kDefaultLayout; }

DWORD PDL_JobSettingsValue(PDEV* pdev, JobSettingsField field, DWORD width, DWORD index) {
  return PDL_ReadBlockField(PDL_GetSettingsBlock(pdev), kPdlSettingsBlockBytes, g_layout->settings[field], width, index);
}

DWORD PDL_JobPrivateValue(PDEV* pdev, JobPrivateField field, DWORD width, DWORD index) {
  return PDL_ReadBlockField(PDL_GetPrivateBlock(pdev), kPdlPrivateBlockBytes, g_layout->privateBlock[field], width, index);
}

BOOL PDL_JobPrivateWide(PDEV* pdev, JobPrivateField field, DWORD chars, WCHAR* out) {
  return PDL_CopyBlockWide(PDL_GetPrivateBlock(pdev), kPdlPrivateBlockBytes, g_layout->privateBlock[field], chars, out);
}

BOOL PDL_JobSettingsWide(PDEV* pdev, JobSettingsField field, DWORD chars, WCHAR* out) {
  return PDL_CopyBlockWide(PDL_GetSettingsBlock(pdev), kPdlSettingsBlockBytes, g_layout->settings[field], chars, out);
}
