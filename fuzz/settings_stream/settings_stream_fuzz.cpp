// Feeds the settings-stream reader arbitrary module parts through the parse entry. The input is
// a 16-bit little-endian descriptor length, the descriptor area (from the part's tag on), then
// the value area; each area is copied into a buffer of exactly its size so that any read
// outside it is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "model/options/le_bytes.h"
#include "model/options/module_functions.h"
#include "tests/support/options/fake_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  std::size_t descriptorSize = data[0] | (data[1] << 8);
  data += 2;
  size -= 2;
  if (descriptorSize < 2 || descriptorSize > size) return 0;
  const std::size_t valueSize = size - descriptorSize;
  auto descriptor = std::make_unique<BYTE[]>(descriptorSize);
  auto value = std::make_unique<BYTE[]>(valueSize == 0 ? 1 : valueSize);
  std::memcpy(descriptor.get(), data, descriptorSize);
  if (valueSize) std::memcpy(value.get(), data + descriptorSize, valueSize);

  static options_test::FakeHost* fake = new options_test::FakeHost();
  fake->ResetDevmode();
  StoreLe16(fake->devmodeBytes() + 66, 0x60F);
  SettingsStreamContext context{};
  context.descriptorCursor = descriptor.get() + 1;  // the library consumed the part's tag
  context.descriptorLast = descriptor.get() + descriptorSize - 1;
  context.valueCursor = value.get();
  context.valueLast = valueSize == 0 ? nullptr : value.get() + valueSize - 1;
  context.status = 1;
  const DWORD result = MDL_ParseSettings(fake->host(), fake->devmode(), &context);
  if (result != 0 && result != 0x620) __builtin_trap();
  return 0;
}
