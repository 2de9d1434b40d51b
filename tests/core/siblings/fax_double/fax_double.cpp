// A fax module that answers as the test told it: a sound list of one recipient, or a count the
// data block does not hold, a negative count, a text without its end, or a block that changed
// size between the two calls.
#include <cstring>

#include "contracts/modules/fax_language_module.h"

namespace {

int g_mode = 0;

void Put16(BYTE* at, int v) {
  at[0] = static_cast<BYTE>(v);
  at[1] = static_cast<BYTE>(v >> 8);
}

}  // namespace

XL_EXPORT void XlFaxDoubleSetMode(int mode) { g_mode = mode; }

XL_EXPORT BOOL GetFaxJobLanguageInfo2(const BYTE*, BYTE* pExchange, BYTE* pData, DWORD*) {
  const DWORD entries = g_mode == 1 ? 1 : 1;
  DWORD bytes = static_cast<DWORD>(FAXD_HEAD_BYTES + entries * FAXD_ENTRY_BYTES);
  if (g_mode == 4 && pData != nullptr) bytes += FAXD_ENTRY_BYTES;
  pExchange[FAXX_DATA_BYTES] = static_cast<BYTE>(bytes);
  pExchange[FAXX_DATA_BYTES + 1] = static_cast<BYTE>(bytes >> 8);
  Put16(pExchange + FAXX_ENTRY_COUNT, g_mode == 1 ? 2 : (g_mode == 2 ? -1 : 1));
  std::memcpy(pExchange + FAXX_NAME, "DOUBLE", 7);
  Put16(pExchange + FAXX_VALUE1, 9);
  if (pData == nullptr) return TRUE;
  BYTE* entry = pData + FAXD_HEAD_BYTES;
  if (g_mode == 3) {
    std::memset(entry + FAXD_NAME, 'A', FAXD_NAME_BYTES);
  } else {
    std::memcpy(entry + FAXD_NAME, "Desk", 5);
  }
  std::memcpy(entry + FAXD_NUMBER, "555", 4);
  return TRUE;
}
