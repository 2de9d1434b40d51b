#include "model/options/printer_facts.h"

#include <cstring>

#include "model/options/host_calls.h"

namespace {

DWORD LoadWordAt(DWORD_PTR address, DWORD index) {
  if (address == 0) return 0;
  DWORD v = 0;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(address) + 4 * index, sizeof v);
  return v;
}

}  // namespace

BOOL MDL_GetPrinterFacts(HostInterface* host, PrinterFacts* facts) {
  *facts = PrinterFacts{};
  if (host == nullptr || HostGetObject(host, HOSTOBJ_PrinterDescription, nullptr) == nullptr) return FALSE;
  facts->present = TRUE;
  facts->modelId = static_cast<SHORT>(HostGetDescProperty(host, kDescPropModelId));
  facts->pdlKind = static_cast<WORD>(LoadWordAt(HostGetDescProperty(host, kDescPropFirstPdlRecord), 0));
  facts->colourCapability = static_cast<DWORD>(HostGetDescProperty(host, kDescPropColourState));
  facts->localeWord = static_cast<DWORD>(HostGetDescProperty(host, kDescPropLanguageId));
  // Feature 7 is the second state of the device's finishing set.
  facts->feature7 = LoadWordAt(HostGetDescProperty(host, kDescPropFinishingSet), 1);
  if (DWORD_PTR name = HostGetDescProperty(host, kDescPropModelName)) {
    const WCHAR* text = reinterpret_cast<const WCHAR*>(name);
    for (DWORD i = 0; i + 1 < 64 && text[i] != 0; ++i) facts->modelName[i] = text[i];
  }
  return TRUE;
}
