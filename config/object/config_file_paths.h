// Where the configuration file of a printer lies: the driver directory and the file name the
// description gives, or the file that the printer-data value "RenameConfigFile" names instead.
#pragma once

#include "plat/basetypes.h"

struct ConfigObject;

// TRUE for a plain file name: not empty, no directory part, no drive, no "." or ".." and no
// control characters.
BOOL CFG_IsBareFileName(PCWSTR name);

// The default configuration file path (driver directory, "\" and the description's file name),
// and, on a real printer handle, the path of the file "RenameConfigFile" names when that is a
// bare file name of a file that exists in the driver directory (else renamePath is empty).
// FALSE when the description names no configuration file of kind 4 or a path does not fit.
BOOL CFG_ConfigFilePaths(ConfigObject* object, PWSTR defaultPath, PWSTR renamePath, DWORD capacity);
