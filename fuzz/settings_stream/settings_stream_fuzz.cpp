// Feeds the settings-stream reader arbitrary module parts. The input is a 16-bit little-endian
// descriptor length, the descriptor area (from the part's tag on), then the value area; each
// area is copied into a buffer of exactly its size so that any read outside it is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "config/options/settings_block_layout.h"
#include "config/options/settings_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t descriptorSize = data[0] | (data[1] << 8);
  data += 2;
  size -= 2;
  if (descriptorSize < 2 || descriptorSize > size) return 0;
  const std::size_t valueSize = size - descriptorSize;
  auto descriptor = std::make_unique<BYTE[]>(descriptorSize);
  auto value = std::make_unique<BYTE[]>(valueSize == 0 ? 1 : valueSize);
  std::memcpy(descriptor.get(), data, descriptorSize);
  if (valueSize) std::memcpy(value.get(), data + descriptorSize, valueSize);

  BYTE block[kSettingsBlockSize] = {};
  SettingsStreamContext context{};
  context.descriptorCursor = descriptor.get() + 1;  // the library consumed the part's tag
  context.descriptorLast = descriptor.get() + descriptorSize - 1;
  context.valueCursor = value.get();
  context.valueLast = valueSize == 0 ? nullptr : value.get() + valueSize - 1;
  context.status = 1;
  const DWORD status = MDL_ReadSettingsSections(&context, block);
  if (status > 1) __builtin_trap();

  // The reader of the older first section walks the same grammar.
  OldSection1Record old{};
  SettingsStreamContext again{};
  again.descriptorCursor = descriptor.get() + 1;
  again.descriptorLast = context.descriptorLast;
  again.valueCursor = value.get();
  again.valueLast = context.valueLast;
  again.status = 1;
  MDL_ReadOldSection1(&again, &old);
  return 0;
}
