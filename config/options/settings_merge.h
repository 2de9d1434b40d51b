// The module's part of a devmode merge: after the configuration library has merged the public
// fields and the private blocks, the module copies its own settings from the source devmode and
// makes the destination consistent with this printer, its device options and its model.
#pragma once

#include "plat/basetypes.h"

struct HostInterface;
struct DEVMODEW;

// What every merge routine shares for one merge; allocated from the driver heap per call.
struct SettingsMergeContext {
  DEVMODEW* destination;
  DEVMODEW* source;
  BYTE* deviceOptions;  // may be null
  HostInterface* host;
  const void* description;    // the parsed printer description
  BYTE* destinationSettings;  // ModuleSettingsBlock of the destination
  BYTE* sourceSettings;       // ModuleSettingsBlock of the source
  BYTE* privateBlock;         // ModulePrivateBlock of the loaded device options
  WORD mode;
};

// Module function id 3 is MDL_MergeSettings (config/options/module_functions.h): 1 when the merge
// is complete, 0 when it failed (the destination may then be partly changed).

BOOL MDL_MergeOutputPaper(SettingsMergeContext* c);
BOOL MDL_ReconcileFormMode(SettingsMergeContext* c);
BOOL MDL_FormKind1Supported(SettingsMergeContext* c);
BOOL MDL_FormKind2Supported(SettingsMergeContext* c);
BOOL MDL_CopySection8(SettingsMergeContext* c);
BOOL MDL_CopySection5(SettingsMergeContext* c);
BOOL MDL_CopySection2(SettingsMergeContext* c);

// The larger reconcilers of the merge; each returns 1 unless it says otherwise.
BOOL MDL_ReconcileQuality(SettingsMergeContext* c);
BOOL MDL_ReconcileColourMatching(SettingsMergeContext* c);  // run by MDL_ReconcileQuality on colour printers
BOOL MDL_ReconcileLayout(SettingsMergeContext* c);          // 0 when device option 0x207 cannot be read
BOOL MDL_ReconcileSourcesAndMedia(SettingsMergeContext* c);
// Clears from `mask` the bits of the sources the destination's duplex and finishing cannot use.
BOOL MDL_RestrictSourceMask(SettingsMergeContext* c, DWORD* mask);
// The first source of the description's list that the restricted installed sources hold; -1 for none.
SHORT MDL_FirstUsableSource(SettingsMergeContext* c);
BOOL MDL_ReconcileFinishing(SettingsMergeContext* c);  // 0 makes the whole merge fail
BOOL MDL_LoadAccountTable(SettingsMergeContext* c);
