// The devmode's job-file settings as the interface reads them: the mode (none, registration,
// overlay), the no-default flag, the file name and the two texts of the header.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

struct JobFileDevmodeSettings {
  BYTE mode;           // 1 registration, 2 overlay mode, else none
  BYTE noDefault;      // 1: the named file is not made the overlay of entry 1
  char fileName[129];  // terminated; empty when the devmode names none
  char text1[65];
  char text2[65];
};

// The devmode's job-file block, or null when the devmode has none.
const BYTE* JobFile_FindSettingsBlock(PDEV* pdev);
// Reads every field through the devmode's own item layout; an unreadable field stays zero.
void JobFile_ReadDevmodeSettings(PDEV* pdev, JobFileDevmodeSettings* out);
