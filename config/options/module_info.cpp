/*
 * Fills the record that describes this module to the configuration library. The PDL name is chosen
 * from the facts of the printer description, the default settings name comes from a host string,
 * and the rest are constants. A PDL name too long for its array makes the call fail.
 */
#include <cstring>

#include "config/options/host_calls.h"
#include "config/options/module_functions.h"
#include "config/options/printer_facts.h"

namespace {

inline constexpr UINT kStringDefaultSettingsName = 10726;

const ModuleAppEntry kModuleAppTable[] = {
    {u"acrord32", 0x20},
    {u"acrobat", 0x20},
    {nullptr, 0},
};

// Bounded copy that always terminates; FALSE when the text does not fit.
template <std::size_t N>
BOOL CopyName(WCHAR (&dst)[N], const char16_t* src) {
  std::size_t n = 0;
  while (src[n] != 0) ++n;
  if (n >= N) {
    dst[0] = 0;
    return FALSE;
  }
  std::memcpy(dst, src, (n + 1) * sizeof(WCHAR));
  return TRUE;
}

}  // namespace

BOOL MDL_GetModuleInfo(HostInterface* host, ModuleInfo* info) {
  if (info == nullptr) return FALSE;
  PrinterFacts facts;
  MDL_GetPrinterFacts(host, &facts);
  *info = ModuleInfo{};
  info->flags = kModuleInfoFlags;
  info->settingsBlockSize = kModuleSettingsBlockSize;
  info->privateBlockSize = kModulePrivateBlockSize;
  info->devmodeBlockMask = kModuleDevmodeBlockMask;
  // PCL5c needs both a colour printer and a first language other than PCL XL. Without a
  // description the facts are all zero, so colourCapability 0 gives PCL6.
  const char16_t* pdlName = (facts.colourCapability != 0 && facts.pdlKind != kPdlKindPclXl) ? u"PCL5c" : u"PCL6";
  if (!CopyName(info->pdlName, pdlName) || !CopyName(info->productKeyName, pdlName)) return FALSE;
  // A missing string leaves the name empty; the library then uses its own.
  if (HostLoadString(host, kStringDefaultSettingsName, info->defaultSettingsName, 32) <= 0)
    info->defaultSettingsName[0] = 0;
  info->appTable = kModuleAppTable;
  return TRUE;
}
