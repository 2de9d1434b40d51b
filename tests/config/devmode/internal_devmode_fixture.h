// An internal devmode laid out and filled with the fixed block defaults, for tests that need no
// configuration object.
#pragma once

#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_defaults.h"
#include "config/devmode/devmode_layout.h"

// Owns the bytes. Pointers from dm and at lead into the vector, so they die when it is resized,
// and at does not check its offset.
struct InternalDevmode {
  std::vector<BYTE> bytes;
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  BYTE* at(DWORD offset) { return bytes.data() + offset; }
};

inline InternalDevmode MakeInternalDevmode(DWORD mask = kAllBlocksMask, DWORD settingsSize = 0) {
  InternalDevmode d;
  // The settings part is rounded up to four bytes, 0x21 taking 0x24, while the header below keeps
  // the exact size.
  DWORD size = DM_GetBaseSize(mask) + ((settingsSize + 3) & ~3u);
  d.bytes.assign(size, 0);
  DM_StoreU16(d.at(dmpub::kSize), dmpub::kPublicSize);
  DM_StoreU16(d.at(dmpub::kDriverExtra), size - dmpub::kPublicSize);
  // The sizes above and this offset table must be in place before the fills below, since
  // DM_BlockInDevmode relies on both and returns null for blocks outside the mask.
  DM_LayoutBlocks(d.dm(), mask);
  DM_StoreU16(d.at(dmhdr::kSettingsSize), settingsSize);
  DevmodeHeaderValues header{size, 0x300, 0x409, 0x1234, u"Model 5000"};
  DM_InitPrivateHeader(d.dm(), header);
  PageSetupDefaults b2{};
  b2.paper = {9, TRUE, 2100, 2970, {50, 50, 2050, 2920}, 0xBEEF};
  b2.resolution = 600;
  b2.resolutionShift = 1;
  b2.descriptionColourMode = 3;
  if (BYTE* block = DM_BlockInDevmode(d.dm(), DevmodeBlock::PageSetup)) DM_InitBlock20000(block, b2);
  for (DWORD id = DM_Id(DevmodeBlock::PageLayout); id <= DM_Id(DevmodeBlock::StoredJob); id += 0x10000)
    if (BYTE* block = DM_BlockInDevmode(d.dm(), id)) DM_InitFixedBlock(block, id, nullptr);
  return d;
}
