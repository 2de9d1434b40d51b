// The text a model's configuration file is compiled from: one statement a line, '#' to the end
// of a line is a comment, a text with blanks in double quotes (\" and \\ inside).
//
//   description KYQ2078.QMD            the model's description in the driver directory
//   stamp 2                            the version stamp
//   header "TEXT"                      the header item: TEXT, zero-filled to its 320 bytes
//   header-name NAME                   the base name of the per-printer files (optional)
//   device-options --option-level 2    the device-option record: the model's default record
//                                      with these settings applied
//   default "NAME" --paper A5 ...      the stored default devmode: the model's built default with
//                                      these print settings applied (xlprint's), and its name
//   profile "NAME" --nup 2 ...         a settings profile, the same way (one line each)
//   current-profile "NAME"             the current profile, one of the profiles
#pragma once

#include <string>
#include <vector>

#include "tools/xlprint/print_settings.h"

struct NamedSettings {
  std::string name;
  std::vector<PrintSetting> settings;
};

struct ConfigFileSource {
  std::string description;
  bool hasStamp = false;
  unsigned long stamp = 0;
  bool hasHeader = false;
  std::string header;
  std::string headerName;
  std::vector<PrintSetting> deviceOptions;
  bool hasDefault = false;
  NamedSettings storedDefault;
  std::vector<NamedSettings> profiles;
  std::string currentProfile;
};

// FALSE with *error naming the line and the fault.
bool ParseConfigFileSource(const std::string& text, ConfigFileSource* source, std::string* error);
