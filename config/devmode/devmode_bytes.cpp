/*
 * Moves text between terminated strings and fixed-size devmode fields.
 */
#include "config/devmode/devmode_bytes.h"

#include <cstring>

BOOL DM_StoreWideText(BYTE* field, DWORD capacityChars, PCWSTR text) {
  std::memset(field, 0, static_cast<size_t>(capacityChars) * 2);
  if (text == nullptr || capacityChars == 0) return text == nullptr || text[0] == 0;
  DWORD i = 0;
  // One place stays for the terminator: capacity 4 holds "ABC" whole, while "ABCD" is stored as
  // "ABC" and returns FALSE because text[3] is not NUL.
  for (; i + 1 < capacityChars && text[i] != 0; ++i) DM_StoreWChar(field + 2 * i, text[i]);
  return text[i] == 0;
}

BOOL DM_StoreAnsiText(BYTE* field, DWORD capacityBytes, PCSTR text) {
  std::memset(field, 0, capacityBytes);
  if (text == nullptr || capacityBytes == 0) return text == nullptr || text[0] == 0;
  DWORD i = 0;
  for (; i + 1 < capacityBytes && text[i] != 0; ++i) field[i] = static_cast<BYTE>(text[i]);
  return text[i] == 0;
}

void DM_LoadWideText(const BYTE* field, DWORD capacityChars, WCHAR* out) {
  DWORD i = 0;
  for (; i < capacityChars; ++i) {
    out[i] = DM_LoadWChar(field + 2 * i);
    if (out[i] == 0) return;
  }
  // Reached only when the field has no terminator, hence the extra character in out.
  out[i] = 0;
}
