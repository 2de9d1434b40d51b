// Builds tagged-stream areas for the module part and reader contexts over them, as the
// configuration library lays them out: two separate areas, each ending at its last valid byte.
#pragma once

#include <vector>

#include "config/options/settings_stream_context.h"
#include "plat/basetypes.h"

namespace options_test {

struct StreamAreas {
  std::vector<BYTE> descriptor;  // starts with the part's tag 101
  std::vector<BYTE> value;
};

// The module part written from a settings block (counting pass, then writing pass).
StreamAreas WriteModulePart(const BYTE* block);

// A reading context over the areas, its descriptor cursor at `descriptorStart` (normally 1: on
// the part's type byte after the tag the library consumed). Empty areas give null ends.
SettingsStreamContext ReadContext(std::vector<BYTE>& descriptor, std::vector<BYTE>& value,
                                  std::size_t descriptorStart = 1);

// Bytes of the settings block that belong to a declared field.
std::vector<bool> DeclaredSettingsBytes();

}  // namespace options_test
