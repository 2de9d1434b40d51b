// The model option module's two blocks as the module itself builds them for a printer model:
// the settings block from its default devmode, the private block from its initial device
// options (recomputed as at every load). Tests set single fields in them through the module's
// layout and writer (block_field_write.h), never through a copy of the layout.
#pragma once

#include <vector>

#include "plat/basetypes.h"

namespace options_test {

struct ModuleBlocks {
  std::vector<BYTE> settings;      // kSettingsBlockSize bytes
  std::vector<BYTE> privateBlock;  // kPrivateBlockSize bytes
};

// Empty blocks when the module refuses the model.
ModuleBlocks BuildModuleBlocks(WORD modelId, WORD pdlKind = 0x200);

}  // namespace options_test
