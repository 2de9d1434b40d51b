// Entries whose model rules are not part of this module yet. Each gives the configuration
// library's own answer where the library has one, and otherwise the answer that changes nothing.
#include "model/options/host_calls.h"
#include "model/options/module_functions.h"

BOOL MDL_BuildFontFaceName(HostInterface* host, BYTE* buffer, DWORD* size, DWORD* count, DWORD allRows) {
  return HostDefBuildFontFaceName(host, buffer, size, count, allRows);
}



