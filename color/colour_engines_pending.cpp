// The LUT and halftoning engines draw their tables and screens from colour modules, sibling files
// of the driver that this build does not carry. Until the engines are built they cannot be had:
// every caller takes its path for a printer without a colour module.
#include "color/halftone/halftone_engine.h"
#include "color/lut/lut_engine.h"

LutEngine* CM_Create(const ColourEngineParams*, const char*, WORD) { return nullptr; }
void CM_Delete(LutEngine*) {}
LONG CM_ConvertChannelValue(LutEngine*, DWORD, DWORD) { return -1; }

HalftoneEngine* HT_Create(const ColourEngineParams*, const char*, WORD) { return nullptr; }
void HT_Delete(HalftoneEngine*) {}
LONG HT_ExportMatrix(HalftoneEngine*, BYTE*, DWORD, DWORD) { return -1; }
