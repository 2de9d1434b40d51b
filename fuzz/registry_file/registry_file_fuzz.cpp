// The registry file reader: any text is either refused as a whole or parsed, never more.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plat/kernel_control.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  XlRegistryParseText(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
