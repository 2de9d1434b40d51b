/*
 * Copies what the module's rules need from the host's printer description into a flat record. The
 * record is cleared before anything is read, so a null host or a missing description returns FALSE
 * with every member zero, and callers that ignore the result still read defined values.
 */
#include "config/options/printer_facts.h"

#include "config/qmd/qmd_description.h"
#include "config/options/host_calls.h"

namespace {

// The numbered default whose value becomes the block-3 default of item LayoutOption16.
constexpr SHORT kValueRecordKind2 = 2;

}  // namespace

BOOL MDL_GetPrinterFacts(HostInterface* host, PrinterFacts* facts) {
  *facts = PrinterFacts{};
  const auto* d = host != nullptr
                      ? static_cast<const PrinterDescription*>(HostGetObject(host, HOSTOBJ_PrinterDescription, nullptr))
                      : nullptr;
  if (d == nullptr) return FALSE;
  facts->present = TRUE;
  facts->modelId = static_cast<SHORT>(d->general.printerModelId);
  facts->pdlKind = static_cast<WORD>(d->general.languages[0].kind);
  facts->colourCapability = d->device.colorState;
  facts->localeWord = d->general.languageId;
  facts->colourDefault = d->device.defaultColourMode;
  facts->feature7 = d->device.finishing.states[QMD_FIN_144];
  const ModuleDescription& m = d->device.module;
  facts->collationDefault = m.collationState;
  facts->finishingWord8 = m.secondBinGroupState;
  facts->offsetOnWord = m.offsetStackingState;
  facts->sourceModeWord = m.sourceOptionState;
  // The first kind 2 record wins. The separate flag tells a record whose value is 0 from no record
  // at all.
  for (WORD i = 0; m.valueRecords.items != nullptr && i < m.valueRecords.count; ++i) {
    if (m.valueRecords.items[i].kind != kValueRecordKind2) continue;
    facts->hasKind2Record = TRUE;
    facts->kind2RecordValue = m.valueRecords.items[i].value;
    break;
  }
  facts->fontSetLetter = m.fontSetLetter;
  facts->boxNameWord = m.boxNameState;
  facts->hasExtraSource = m.extraSourceState != QMD_STATE_DISABLE ? TRUE : FALSE;
  // Copies at most 63 characters. The terminator is the zero left by the clearing at the top, so
  // that step must stay ahead of this one.
  for (DWORD i = 0; i + 1 < 64 && d->general.modelName[i] != 0; ++i) facts->modelName[i] = d->general.modelName[i];
  return TRUE;
}
