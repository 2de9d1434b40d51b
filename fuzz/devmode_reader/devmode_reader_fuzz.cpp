// Feeds arbitrary bytes to the devmode reader: classification, the soundness check of the
// internal layout, block lookup, and every property read and write by number and item code.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "config/devmode/devmode_classify.h"
#include "config/devmode/devmode_items.h"
#include "config/devmode/devmode_layout.h"
#include "config/devmode/devmode_property.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A private copy sized exactly, so any read past the declared or the real size is caught.
  std::vector<BYTE> bytes(data, data + size);
  DevmodeClassifyInput input{bytes.data(), bytes.size(), 0x300, kCharsetWide};
  WORD charset = 0;
  DWORD convert = 0;
  WORD kind = DM_ClassifyDevmodeBytes(input, &charset, &convert);
  (void)DM_DeclaredDevmodeSize(bytes.data(), kind, charset);

  // No module block to hold here: the properties read only the header and the fixed blocks.
  if (!DM_IsSoundInternalDevmode(bytes.data(), bytes.size(), 0)) return 0;
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  for (DWORD id = DM_Id(DevmodeBlock::PageSetup); id <= DM_Id(DevmodeBlock::StoredJob); id += 0x10000) (void)DM_BlockInDevmode(devmode, id);

  BYTE buffer[256];
  DWORD count = 0;
  const DevmodeItemField* items = DM_ItemTable(&count);
  for (DWORD i = 0; i < count; ++i) {
    for (DWORD readSize : {1u, 2u, 4u, 8u, 255u}) (void)DM_GetProperty(devmode, items[i].code, buffer, readSize);
  }
  for (DWORD number = 100; number <= 332; ++number) {
    (void)DM_GetProperty(devmode, number, buffer, sizeof buffer);
    std::memset(buffer, 0x41, sizeof buffer);
    buffer[sizeof buffer - 1] = 0;
    DWORD value = number;
    (void)DM_WriteProperty(devmode, number, &value, 4);
    (void)DM_WriteProperty(devmode, number, buffer, sizeof buffer);
  }
  return 0;
}
