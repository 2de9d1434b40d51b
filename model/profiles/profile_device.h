// Reading the device's values for the model operations: devmode properties by number with an
// explicit width, the current devmode's orientation and resolutions, fields of the model option
// module's settings and private blocks and the job's document name from the device's own
// members; the private block's properties through the core's driver services block at the head
// of the device; the PDL module state's profile and page fields through the device's
// ProfileView.
#pragma once

#include "config/options/block_field_read.h"
#include "model/profiles/profile_view.h"
#include "plat/basetypes.h"

inline constexpr int kDocNameTextChars = settings_field::DocNameText.count;

// A private devmode property read here.
inline constexpr DWORD kPrivatePropDeviceOption = 519;  // 32-bit
inline constexpr int kStoredJobNameBytes = 34;

// A devmode property of width 1, 2 or 4 bytes, zero-extended; 0 when it cannot be read.
DWORD PRF_DevmodeProperty(PDEV* device, DWORD number, DWORD width);
// A devmode property of any size (a record or a text) into the buffer, which keeps what it holds
// when the property cannot be read.
void PRF_DevmodeBytes(PDEV* device, DWORD number, void* buffer, DWORD size);
DWORD PRF_PrivateBlockProperty(PDEV* device, DWORD id, DWORD width);

// Fields of the model option module's blocks by its layout tables, as stored and zero-extended;
// 0 when the block is absent or the field is on the module's unplaced list.
DWORD PRF_SettingsField(PDEV* device, const SettingsField& field, DWORD index = 0);
DWORD PRF_PrivateField(PDEV* device, const PrivateField& field, DWORD index = 0);
const BYTE* PRF_SettingsBlock(PDEV* device);

// The device level; 1 when the private block cannot be read.
SHORT PRF_DeviceLevel(PDEV* device);

// dmOrientation of the current devmode (1 portrait, 2 landscape); 1 without a devmode.
SHORT PRF_Orientation(PDEV* device);
// The device resolution in dots per inch (the low 16 bits of the devmode's resolution); 0 when
// not known.
DWORD PRF_DeviceResolution(PDEV* device);
// The print job's document name; null when the job has none.
const WCHAR* PRF_DocumentName(PDEV* device);

// The resolution a page is set up with: the devmode's dmPrintQuality, or the device resolution
// when that is 0 or below (a divisor is never 0); 600 when neither is known.
DWORD PRF_PageResolution(PDEV* device);

// Device dots to tenths of a millimetre, rounded; 0 for a resolution of 0.
LONG PRF_DotsToTenthsMm(LONG dots, DWORD dotsPerInch);
