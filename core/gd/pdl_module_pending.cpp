// The PDL module's query function as the core answers it until the module is linked in: the
// module lists no table. This definition goes away with the module's own.
#include "core/gd/pdl_interface.h"

BOOL PDL_QueryInterface(LPCWSTR, DWORD, DWORD, DWORD cbResult, FunctionTableRecord* pResult) {
  if (pResult == nullptr || cbResult < sizeof(FunctionTableRecord)) return FALSE;
  *pResult = {FUNCTION_TABLE_VERSION, 0, nullptr};
  return TRUE;
}
