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
  PCWSTR modelName;    // may be null
};

// The paper of both paper selections of block 0x20000.
struct PaperSelectionValues {
  SHORT paperId;
  BOOL hasRecord;  // FALSE: size and area stay 0
  LONG width;
  LONG length;
  LONG area[4];    // left, top, right, bottom
  WORD checksum;
};

struct Block20000Defaults {
  PaperSelectionValues paper;
  SHORT resolution;
  DWORD resolutionShift;
  DWORD descriptionColourMode;  // 0 when the description gives none
  SHORT publicColor;            // dmColor of the devmode, used when the description gives none
};

inline constexpr char16_t kDefaultSettingsName[] = u"Default Settings";

// Writes signature, private size, reserved and header words, form flags, version, PDL id,
// language, model id, model name and header kind; leaves the fixed size, the settings block
// size, the extension part size and the offset table alone.
void DM_InitPrivateHeader(DEVMODEW* devmode, const DevmodeHeaderValues& values);

void DM_InitBlock20000(BYTE* block, const Block20000Defaults& values);
void DM_InitBlock30000(BYTE* block);
void DM_InitBlock40000(BYTE* block);
void DM_InitBlock50000(BYTE* block);
void DM_InitBlock60000(BYTE* block);
void DM_InitBlock70000(BYTE* block);
void DM_InitBlock80000(BYTE* block);
void DM_InitBlock90000(BYTE* block);
void DM_InitBlockA0000(BYTE* block);
void DM_InitBlockB0000(BYTE* block, PCWSTR settingsName);  // null: "Default Settings"
void DM_InitBlockC0000(BYTE* block);

// Defaults of any block other than 0x20000 (which needs the printer); FALSE for 0x20000 and ids
// that name no block.
BOOL DM_InitFixedBlock(BYTE* block, DWORD blockId, PCWSTR settingsName);

// The colour mode byte of block 0x20000 for a description default colour mode.
BYTE DM_ColourModeByte(DWORD descriptionColourMode, SHORT publicColor);
