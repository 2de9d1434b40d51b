/*
 * Flattens the host's parsed printer description into the PrinterFacts record that the model rules
 * work from.
 */
#include "model/options/printer_facts.h"

#include "config/qmd/qmd_description.h"
#include "model/options/host_calls.h"

BOOL MDL_GetPrinterFacts(HostInterface* host, PrinterFacts* facts) {
  *facts = PrinterFacts{};
  const auto* d =
      host != nullptr ? static_cast<const PrinterDescription*>(HostGetObject(host, HOSTOBJ_PrinterDescription, nullptr))
                      : nullptr;
  // The record is already zeroed, so a caller that ignores the result sees model 0.
  if (d == nullptr) return FALSE;
  facts->present = TRUE;
  facts->modelId = static_cast<SHORT>(d->general.printerModelId);
  facts->pdlKind = static_cast<WORD>(d->general.languages[0].kind);
  facts->colourCapability = d->device.colorState;
  facts->localeWord = d->general.languageId;
  facts->colourDefault = d->device.defaultColorMode;
  facts->feature7 = d->device.finishing.states[QMD_FIN_144];
  // Index 62 is the last one written, leaving slot 63 as the terminating zero.
  for (DWORD i = 0; i + 1 < 64 && d->general.modelName[i] != 0; ++i) facts->modelName[i] = d->general.modelName[i];
  return TRUE;
}
