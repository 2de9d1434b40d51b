/*
 * Chooses the staple line from the job's finishing settings and makes its writer reachable through
 * the device's operations table. Installation matches the variant name in the model class's list,
 * and in any level patch, against a local table, and fills a slot only if it is still empty. When
 * the writer runs, it tests the staple flag, remaps the stored position and looks up the text by
 * the result.
 */
#include "contracts/config/devmode_items.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pjl/pjl_staple_line.h"

#include <cstring>

#include "model/profiles/class_catalogue.h"
#include "contracts/model/model_ops_table.h"
#include "model/profiles/model_profile.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pjl/pjl_job_header.h"
#include "pdl/pclxl/stream/xl_output.h"

namespace {

constexpr DWORD kFinishingStaple = 0x10;

// Indexed by position minus 9, so the order must follow the position numbers. Position 13, the
// middle one, gives the same text as stapling off.
const char* const kStapleValues[] = {
    "STAPLE=ONEUPLEFT",  "STAPLE=TWOUP",      "STAPLE=ONEUPRIGHT",   // 9, 10, 11
    "STAPLE=TWOLEFT",    "STAPLE=GENERICOFF", "STAPLE=TWORIGHT",     // 12, 13, 14
    "STAPLE=ONELOWLEFT", "STAPLE=TWOLOW",     "STAPLE=ONELOWRIGHT",  // 15, 16, 17
};
constexpr char kStapleOff[] = "STAPLE=GENERICOFF";

void StapleLine(PDEV* pdev, const char* value) { XL_TextPrintf(pdev, "%s%s%s", kPjlTicketPrefix, value, "\n"); }

struct ModuleOperation {
  int entry;
  const char* variant;
  MopProc proc;
};

const ModuleOperation kModuleOperations[] = {
    {MOPE_PJL_WriteStaple, "PCLCMD_WriteStaple", MOP_Proc<MOPE_PJL_WriteStaple>(&PCLCMD_WriteStaple)},
};

// The variant a list of installs names for an entry; null when it names none.
const char* NamedVariant(const MopInstall* installs, DWORD count, int entry, bool* listed) {
  // When an entry is listed more than once the last one wins. The listed flag separates an entry
  // named with a null variant from one that is absent, since both return null.
  const char* named = nullptr;
  for (DWORD i = 0; installs != nullptr && i < count; ++i) {
    if (installs[i].entry != entry) continue;
    *listed = true;
    named = installs[i].variant;
  }
  return named;
}

// Null matches nothing, not even another null, so an unnamed variant never counts as a match.
bool Same(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

}  // namespace

// Acts only when the remap mode is 1 and the first criterion is not 2. With the second value 1 and
// no turn, 9 becomes 11, 12 becomes 10 and 15 becomes 9; turned, 15, 16 and 17 become 11, 10 and
// 9. With another second value, only unturned 11 and 15 change, both to 9. Every other position
// passes through unchanged.
BYTE PDL_RemapStaplePosition(PDEV* pdev, BYTE position) {
  if (PDL_SettingsValue(pdev, settings_field::StapleRemapMode) != 1) return position;
  const DWORD first = PDL_SettingsValue(pdev, settings_field::MixedSizeCriterion);
  const DWORD second = PDL_SettingsValue(pdev, settings_field::MixedSizeBinding);
  if (first == 2) return position;
  const bool turned = first == 16 || (PDL_SettingsValue(pdev, settings_field::FoldMode) & 0x02) != 0;
  if (second == 1) {
    if (!turned) return position == 9 ? 11 : position == 12 ? 10 : position == 15 ? 9 : position;
    return position == 15 ? 11 : position == 16 ? 10 : position == 17 ? 9 : position;
  }
  if (!turned && (position == 11 || position == 15)) return 9;
  return position;
}

void PCLCMD_WriteStaple(PDEV* pdev) {
  const BYTE stored = PDL_GetSettingByte(pdev, DMPROP_StaplePosition_315);
  const DWORD finishing = PDL_GetSettingDword(pdev, DMPROP_FinishingFlags_190);
  const DWORD saddle = PDL_GetSettingDword(pdev, DMPROP_LayoutFlags_130);
  if ((finishing & kFinishingStaple) == 0) {
    // A saddle-stitched job says nothing of staples.
    if ((saddle & 1) == 0) StapleLine(pdev, kStapleOff);
    return;
  }
  const BYTE position = PDL_RemapStaplePosition(pdev, stored);
  // The range test keeps the index inside the nine texts; a position outside 9 to 17 is written as
  // stapling off.
  StapleLine(pdev, position >= 9 && position <= 17 ? kStapleValues[position - 9] : kStapleOff);
}

void PDL_InstallModuleOperations(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  ModelOpsTable* ops = s->profile.ops;
  if (ops == nullptr) return;
  const ModelClassDescription* d = PRF_FindClassDescription(PRF_LookupModelClass(pdev, s->device.printerModelId));
  if (d == nullptr) return;
  for (const ModuleOperation& op : kModuleOperations) {
    // An operation already in the table takes precedence and is never overwritten.
    if (ops->entry[op.entry] != nullptr) continue;
    bool listed = false;
    if (!Same(NamedVariant(d->ops, d->opsCount, op.entry, &listed), op.variant)) continue;
    // A level patch that touches the entry may have replaced or emptied it: leave it as built.
    bool patched = false;
    const char* patch = NamedVariant(d->level.patch, d->level.patchCount, op.entry, &patched);
    // A patch that lists the entry with a null or different variant blocks the installation; one
    // that repeats the same name allows it.
    if (patched && !Same(patch, op.variant)) continue;
    ops->entry[op.entry] = op.proc;
  }
}
