// The reconcilers of the settings merge whose model rules are not part of this module yet.
// Until they are, each passes its settings sections from the source through unchanged, so the
// user's choices survive a merge, and lets the merge go on; what the printer cannot honour is
// left for the rules to replace.
#include "model/options/settings_block_layout.h"
#include "model/options/settings_merge.h"

using namespace settings_field;

namespace {

void PassSectionThrough(SettingsMergeContext* c, BYTE tag) {
  if (c->sourceSettings == nullptr || c->destinationSettings == nullptr) return;
  const SettingsSectionRange range = SettingsSection(tag);
  for (std::size_t i = range.first; i < range.first + range.count; ++i) {
    const SettingsField& f = kSettingsFields[i];
    for (std::size_t k = 0; k < f.count; ++k)
      SetSettingsField(c->destinationSettings, f, GetSettingsField(c->sourceSettings, f, k), k);
  }
}

}  // namespace

BOOL MDL_ReconcileSourcesAndMedia(SettingsMergeContext* c) {
  PassSectionThrough(c, 6);
  return TRUE;
}
