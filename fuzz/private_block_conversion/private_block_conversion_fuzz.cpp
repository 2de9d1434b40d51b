// Feeds the conversion of older device-option module parts arbitrary parts. The input is a
// 16-bit little-endian printer model id followed by the stored part, copied into a buffer of
// exactly its size so that any read outside it is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "config/options/private_block_conversion.h"
#include "config/options/private_block_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 0xFFFF + 2) return 0;
  const LONG model = data[0] | (data[1] << 8);
  const std::size_t partSize = size - 2;
  auto part = std::make_unique<BYTE[]>(partSize == 0 ? 1 : partSize);
  if (partSize != 0) std::memcpy(part.get(), data + 2, partSize);
  BYTE block[kPrivateBlockSize];
  MDL_ConvertPrivateBlockPart(block, part.get(), static_cast<DWORD>(partSize), model);
  MDL_NormaliseOptionCount(block, model);
  return 0;
}
