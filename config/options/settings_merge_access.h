// What every step of the settings merge reads the same way: the model id of a devmode, device
// option 0x207, words of the private block and the printer description's features.
#pragma once

#include "config/qmd/qmd_description.h"
#include "config/options/devmode_fields.h"
#include "config/options/host_calls.h"
#include "config/options/private_block_layout.h"
#include "config/options/settings_merge.h"

inline constexpr DWORD kDeviceOptionOutputPaper = 0x207;

inline LONG MergeModelOf(const DEVMODEW* devmode) { return DevmodeI16(devmode, devmode_offset::kPrinterModelId); }

// Device option 0x207 of `record` (null: the loaded device options). `readable` tells whether
// it could be read at all; an unreadable option counts as a value other than 2.
inline bool MergeOutputPaperIsTwo(SettingsMergeContext* c, void* record, bool* readable = nullptr) {
  SHORT value = 0;
  const BOOL ok = HostGetDeviceOptionProperty(c->host, record, kDeviceOptionOutputPaper, &value, 2);
  if (readable != nullptr) *readable = ok != FALSE;
  return ok && value == 2;
}

inline DWORD MergePrivateWord(const SettingsMergeContext* c, const PrivateField& field, std::size_t index = 0) {
  return c->privateBlock != nullptr ? GetPrivateField(c->privateBlock, field, index) : 0;
}

inline const PrinterDescription* MergeDescription(const SettingsMergeContext* c) {
  return static_cast<const PrinterDescription*>(c->description);
}

// Description features by the numbers the configuration library's feature query gives them.
inline DWORD MergeDescriptionFeature(const SettingsMergeContext* c, DWORD feature) {
  const PrinterDescription* d = MergeDescription(c);
  if (d == nullptr) return 0;
  if (feature == 2) return d->device.colorState;
  if (feature == 17) return d->device.media.flag;
  if (feature >= 6 && feature <= 16) return d->device.finishing.states[feature - 6];
  if (feature == 23) return d->device.state19D;
  if (feature >= 24 && feature <= 28) return d->device.states19E[feature - 24];
  return 0;
}

// The two device values the finishing and source rules read: the state that ties bits 0x4 and
// 0x8 of the finishing word to the printer, and the flag that lets SourceFlags keep its bit 0x1.
inline DWORD MergeDescriptionValue1(const SettingsMergeContext* c) {
  const PrinterDescription* d = MergeDescription(c);
  return d != nullptr ? d->device.state157 : 0;
}
inline DWORD MergeDescriptionValue3(const SettingsMergeContext* c) {
  const PrinterDescription* d = MergeDescription(c);
  return d != nullptr ? d->device.flags158[1] : 0;
}

// The printer's module states that the default devmode takes its offset stacking and its second
// bin group from: the merge reads the same facts.
inline DWORD MergeOffsetStackingState(const SettingsMergeContext* c) {
  const PrinterDescription* d = MergeDescription(c);
  return d != nullptr ? d->device.module.offsetStackingState : 0;
}
inline DWORD MergeSecondBinGroupState(const SettingsMergeContext* c) {
  const PrinterDescription* d = MergeDescription(c);
  return d != nullptr ? d->device.module.secondBinGroupState : 0;
}

inline DWORD MergeLocaleWord(const SettingsMergeContext* c) {
  const PrinterDescription* d = MergeDescription(c);
  return d != nullptr ? d->general.languageId : 0;
}

// What one paper allows of the finishing, as its restriction block in the description says.
// Each word is an availability state: 0 not allowed; for two-sided printing 1 means allowed
// unless device option 0x207 is 2.
struct PaperCapability {
  bool present;  // the paper has a restriction block
  DWORD duplex, twoSided, staple, fold, punch;
};
PaperCapability MergePaperCapability(const SettingsMergeContext* c, SHORT paperId);
