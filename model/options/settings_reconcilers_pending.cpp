// The reconcilers of the settings merge whose model rules are not part of this module yet.
// Until they are, each leaves the destination as the block merge and the earlier steps made it
// and lets the merge go on.
#include "model/options/settings_merge.h"

BOOL MDL_ReconcileQuality(SettingsMergeContext*) { return TRUE; }
BOOL MDL_ReconcileLayout(SettingsMergeContext*) { return TRUE; }
BOOL MDL_ReconcileSourcesAndMedia(SettingsMergeContext*) { return TRUE; }
BOOL MDL_ReconcileFinishing(SettingsMergeContext*) { return TRUE; }
BOOL MDL_LoadAccountTable(SettingsMergeContext*) { return TRUE; }
