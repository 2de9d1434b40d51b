// The few COM runtime services used at the add-in boundary.
#pragma once

#include "plat/basetypes.h"

inline bool IsEqualGUID(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" upper-case; returns characters written including the
// terminator, 0 when cchMax is below 39.
int StringFromGUID2(const GUID& rguid, LPWSTR lpsz, int cchMax);
LPVOID CoTaskMemAlloc(SIZE_T cb);
void CoTaskMemFree(LPVOID pv);
