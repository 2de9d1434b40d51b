// Stored profiles are read from the configuration file and from the printer data by their own
// readers, which are not part of the library yet; until then no stored profile is found.
#include "config/sources/devmode_sources.h"

DEVMODEW* CFG_LoadConfigFileProfile(ConfigObject*, PWSTR, DWORD) { return nullptr; }
DEVMODEW* CFG_LoadPrinterDataProfile(ConfigObject*, PCWSTR) { return nullptr; }
