/*
 * Runs the module's own set-up functions on a temporary FakeHost and copies out the two blocks
 * they fill.
 */
#include "support/options/module_blocks.h"

#include "config/options/module_functions.h"
#include "config/options/private_block_layout.h"
#include "config/options/settings_block_layout.h"
#include "support/options/fake_host.h"

namespace options_test {

ModuleBlocks BuildModuleBlocks(WORD modelId, WORD pdlKind) {
  FakeHost fake;
  fake.description.modelId = modelId;
  fake.description.pdlKind = pdlKind;
  // The constructor built the devmode with the default ids, so it must be rebuilt for these to
  // reach its header.
  fake.ResetDevmode();
  ModuleBlocks blocks;
  if (!MDL_SetDefaultDevmode(fake.host(), fake.devmode())) return blocks;
  if (!MDL_InitPrivateBlock(fake.host(), fake.options.data())) return blocks;
  if (!MDL_RefreshPrivateBlock(fake.host(), fake.options.data(), 16)) return blocks;
  // Copied because the host's buffers end with this function.
  blocks.settings.assign(fake.settingsBlock(), fake.settingsBlock() + kSettingsBlockSize);
  const BYTE* module = fake.options.data() + 36;
  blocks.privateBlock.assign(module, module + kPrivateBlockSize);
  return blocks;
}

}  // namespace options_test
