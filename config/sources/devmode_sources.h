// The three devmodes a configuration object works with, built from their sources: the default
// (the driver's built default with the printer's own devmode merged in), the current (the
// user's devmode on top of the default, with the user's settings profile applied), and the
// profile step itself.
#pragma once

#include "plat/basetypes.h"

struct ConfigObject;
struct DEVMODEW;

// A new heap devmode of the internal size, or null. The caller (the object's cache) owns it.
DEVMODEW* CFG_BuildDefaultDevmode(ConfigObject* object);
DEVMODEW* CFG_BuildCurrentDevmode(ConfigObject* object);

// Applies the user's current settings profile to the devmode; TRUE also when none applies.
BOOL CFG_ApplyCurrentProfile(ConfigObject* object, DEVMODEW* devmode);
// The step after a profile has been found: the profile's settings, with the devmode's own
// output mode, public choices and settings name, merged into the devmode.
BOOL CFG_ApplyProfileDevmode(ConfigObject* object, DEVMODEW* devmode, const DEVMODEW* profile, SIZE_T profileBytes);

// The configuration file's current profile (its name written to name): a heap copy of an
// exported devmode, or null when there is none.
DEVMODEW* CFG_LoadConfigFileProfile(ConfigObject* object, PWSTR name, DWORD nameChars);
