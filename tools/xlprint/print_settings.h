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
// Who prints and under which name: what the system and the application say rather than the
// devmode. Empty members leave the machine's user and the job's document name.
struct JobIdentity {
  std::string userName;  // reported as the logged-on user while the job prints
  std::string jobName;   // the document name the application starts the job with
  std::string pin;       // secure print: handed to the driver in its escape, never traced
};

// The devmode for the job, in the driver's exported form: empty when no setting is given (the
// driver takes the printer's); else the printer's devmode with every setting applied. FALSE
// with *error naming a setting the model does not support or a bad value.
bool BuildDevmode(DriverHost& host, const std::vector<PrintSetting>& settings, std::vector<unsigned char>* devmode,
                  JobIdentity* identity, std::string* error);
