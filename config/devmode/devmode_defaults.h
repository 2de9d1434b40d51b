// Defaults of the private header and of every private block. The values that depend on the
// printer (description paper, resolution, colour mode, model, settings name) are handed in by
// the configuration object; everything else is fixed here.
#pragma once

#include "plat/basetypes.h"

struct DEVMODEW;

struct DevmodeHeaderValues {
  DWORD internalSize;  // whole internal devmode
  WORD pdlId;
  SHORT languageId;
  SHORT modelId;
  PCWSTR modelName;  // may be null
};

// The paper of both paper selections of the page-setup block.
struct PaperSelectionValues {
  SHORT paperId;
  BOOL hasRecord;  // FALSE: size and area stay 0
  LONG width;
  LONG length;
  LONG area[4];  // left, top, right, bottom
  WORD checksum;
};

struct PageSetupDefaults {
  PaperSelectionValues paper;
  SHORT resolution;
  DWORD resolutionShift;
  DWORD descriptionColourMode;  // 0 when the description gives none
  SHORT publicColour;           // dmColor of the devmode, used when the description gives none
};

inline constexpr char16_t kDefaultSettingsName[] = u"Default Settings";

// Writes signature, private size, reserved and header words, form flags, version, PDL id,
// language, model id, model name and header kind; leaves the fixed size, the settings block
// size, the extension part size and the offset table alone.
void DM_InitPrivateHeader(DEVMODEW* devmode, const DevmodeHeaderValues& values);

// One per block, named by its id (DevmodeBlock gives the names).
void DM_InitBlock20000(BYTE* block, const PageSetupDefaults& values);  // page setup
void DM_InitBlock30000(BYTE* block);                                   // page layout
void DM_InitBlock40000(BYTE* block);                                   // quality
void DM_InitBlock50000(BYTE* block);                                   // colour matching
void DM_InitBlock60000(BYTE* block);                                   // finishing
void DM_InitBlock70000(BYTE* block);                                   // job options
void DM_InitBlock80000(BYTE* block);                                   // watermark
void DM_InitBlock90000(BYTE* block);                                   // paper sources
void DM_InitBlockA0000(BYTE* block);                                   // tray
void DM_InitBlockB0000(BYTE* block, PCWSTR settingsName);              // settings name; null: "Default Settings"
void DM_InitBlockC0000(BYTE* block);                                   // stored job

// Defaults of any block other than the page-setup block (which needs the printer); FALSE for that one and ids
// that name no block.
BOOL DM_InitFixedBlock(BYTE* block, DWORD blockId, PCWSTR settingsName);

// The colour mode byte of the page-setup block for a description default colour mode.
BYTE DM_ColourModeByte(DWORD descriptionColourMode, SHORT publicColour);
