// Print-dialog settings (paper, orientation, copies, duplex, ...) applied to the job's devmode
// through the configuration library, the way the driver's own dialog would.
#pragma once

#include <string>
#include <vector>

#include "tools/xlprint/driver_host.h"

struct PrintSetting {
  std::string name;   // without the leading "--"
  std::string value;
};

bool IsPrintSettingName(const std::string& name);
// Prints the settings and their values.
int ListPrintSettings();
// The devmode for the job: empty when no setting is given (the driver takes the printer's);
// else the printer's devmode with every setting applied. FALSE with *error naming a setting
// the model does not support or a bad value. *userName receives the --user value (empty when
// none): the system reports it as the logged-on user while the job prints.
bool BuildDevmode(DriverHost& host, const std::vector<PrintSetting>& settings, std::vector<unsigned char>* devmode,
                  std::string* userName, std::string* error);
