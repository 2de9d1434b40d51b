// A driver devmode with every private block, as the devmode code lays it out and fills it for a
// model that has given no other defaults, and the model option module's settings block behind
// them: the devmode the test devices hold as their current one, so that every reader and writer
// goes through the devmode's own layout.
#pragma once

#include <algorithm>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_defaults.h"
#include "config/devmode/devmode_layout.h"
#include "contracts/config/devmode_items.h"

namespace devmode_test {

inline constexpr WORD kDriverDevmodePdlId = 0x200;
inline constexpr SHORT kDriverDevmodeLanguageId = 0x409;
inline constexpr SHORT kDriverDevmodeResolution = 600;
inline constexpr DWORD kBlockIdStep = 0x10000;  // private block ids run 0x20000, 0x30000, ...

inline std::vector<BYTE> DriverDevmode(WORD modelId, const std::vector<BYTE>& settingsBlock) {
  const DWORD base = DM_GetBaseSize(kAllBlocksMask);
  const auto size = static_cast<DWORD>(base + settingsBlock.size());
  std::vector<BYTE> bytes(size);
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  DM_StoreU16(bytes.data() + dmpub::kSize, dmpub::kPublicSize);
  DM_StoreU16(bytes.data() + dmpub::kDriverExtra, size - dmpub::kPublicSize);
  DM_LayoutBlocks(devmode, kAllBlocksMask);  // the settings block starts at the fixed size it writes
  DM_StoreU16(bytes.data() + dmhdr::kSettingsSize, static_cast<WORD>(settingsBlock.size()));
  std::copy(settingsBlock.begin(), settingsBlock.end(), bytes.begin() + base);
  DM_InitPrivateHeader(devmode, DevmodeHeaderValues{size, kDriverDevmodePdlId, kDriverDevmodeLanguageId,
                                                    static_cast<SHORT>(modelId), nullptr});
  PageSetupDefaults page{};
  page.paper.paperId = DMPAPER_A4;
  page.resolution = kDriverDevmodeResolution;
  if (BYTE* block = DM_BlockInDevmode(devmode, DevmodeBlock::PageSetup)) DM_InitBlock20000(block, page);
  for (DWORD id = DM_Id(DevmodeBlock::PageLayout); id <= DM_Id(DevmodeBlock::StoredJob); id += kBlockIdStep)
    if (BYTE* block = DM_BlockInDevmode(devmode, id)) DM_InitFixedBlock(block, id, nullptr);
  return bytes;
}

}  // namespace devmode_test
