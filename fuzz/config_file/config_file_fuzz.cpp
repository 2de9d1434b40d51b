// Feeds arbitrary bytes to the configuration file reader as a memory image with each alignment,
// then asks every item for its size, type and bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/cfgfile/config_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0x100000) return 0;
  for (WORD alignment : {1, 2, 4, 8}) {
    ConfigFileReader* r = CFR_Open(nullptr, data, static_cast<DWORD>(size), alignment);
    if (r == nullptr) continue;
    CFR_GetHeaderName(r);
    for (DWORD item = CFF_FIRST_ITEM; item <= CFF_LAST_ITEM; ++item) {
      DWORD itemSize = 0;
      WORD type = 0;
      CFR_GetItemType(r, item, &type);
      if (!CFR_GetItemSize(r, item, &itemSize)) continue;
      std::vector<std::uint8_t> buffer(itemSize);
      CFR_GetItem(r, item, buffer.data(), itemSize);
    }
    CFR_Close(r);
  }
  return 0;
}
