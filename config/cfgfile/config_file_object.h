// The configuration-file object the configuration library hands out (sub-object kind 4): the
// model's configuration file, or the one the printer data names instead, opened with the reader.
#pragma once

#include "config/cfgfile/config_file_reader.h"
#include "plat/basetypes.h"

struct ConfigObject;

struct ConfigFileObject {
  BOOL (*Release)(ConfigFileObject* self);
  DWORD (*GetItemSize)(ConfigFileObject* self, DWORD item);  // 0 when absent
  WORD (*GetItemType)(ConfigFileObject* self, DWORD item);   // 0 when absent
  BOOL (*GetItem)(ConfigFileObject* self, DWORD item, void* buffer, DWORD size);
  ConfigFileReader* reader;
  WCHAR path[MAX_PATH];
};

// *out receives the object, or stays null when the description names no configuration file or
// the file is not usable (its header item is present and not 320 readable bytes).
BOOL CFG_CreateConfigFileObject(ConfigObject* object, void** out);
// Opens the configuration file of the object for the caller; null when there is none.
ConfigFileObject* CFG_OpenConfigFile(ConfigObject* object);
// The file name tied to the configuration file: the driver directory into outDirectory (MAX_PATH
// characters) and the configuration file's name into outName, replaced by "<base>_D<checksum of
// the file's header name>.<ext>" of fileName when the file's header names one (then TRUE).
BOOL CFG_ConfigFileTiedName(ConfigObject* object, PCWSTR fileName, PWSTR outName, PWSTR outDirectory, DWORD nameSize);
