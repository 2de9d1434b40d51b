// The driver UI module as the device side meets it: its device-mode call answers the UI data
// kinds a filter module is handed (sizes first, then the data) and the add-ins' host call.
#include <cstring>

#include "contracts/modules/filter_module.h"
#include "plat/basetypes.h"

namespace {

// Kind 0x400: a block of 64 words, word 62 asking for kind 0x42F; kind 0x42F: 16 words; kind
// 0x412: one word, 1.
constexpr DWORD kMainWords = 64;
constexpr DWORD kExtraWords = 16;

DWORD Answer(DWORD operation, DWORD kind, PVOID out) {
  if (out == nullptr) return 1;
  DWORD cb = 0;
  if (kind == UI_DATA_MAIN) cb = kMainWords * sizeof(DWORD);
  else if (kind == UI_DATA_EXTRA) cb = kExtraWords * sizeof(DWORD);
  else if (kind == UI_DATA_FLAG) cb = sizeof(DWORD);
  else return 1;
  if (operation == UI_OP_SIZE) {
    std::memcpy(out, &cb, sizeof cb);
    return 0;
  }
  if (operation != UI_OP_FETCH) return 1;
  if (kind == UI_DATA_FLAG) {
    const DWORD one = 1;
    std::memcpy(out, &one, sizeof one);
    return 0;
  }
  std::memset(out, 0, cb);
  auto* words = static_cast<BYTE*>(out);
  const DWORD tag = kind;
  std::memcpy(words, &tag, sizeof tag);
  if (kind == UI_DATA_MAIN) {
    const DWORD want = 1;
    std::memcpy(words + UI_DATA_MAIN_EXTRA_WORD * sizeof(DWORD), &want, sizeof want);
  }
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD KyrelDeviceModeW(DWORD, LPCWSTR, DWORD, DWORD operation,
                                                                          DWORD kind, PVOID, PVOID out) {
  return Answer(operation, kind, out);
}

extern "C" __attribute__((visibility("default"))) DWORD KyrelDeviceMode(DWORD, LPCWSTR, DWORD, DWORD operation,
                                                                         DWORD kind, PVOID, PVOID out) {
  return Answer(operation, kind, out);
}
