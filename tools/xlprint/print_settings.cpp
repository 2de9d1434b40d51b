#include "tools/xlprint/print_settings.h"

#include <cstdio>

namespace {

const char* const kSettingNames[] = {"paper", "orientation", "copies", "collate", "duplex", "resolution", "color",
                                     "source", "media", "bin", "staple", "punch", "fold", "booklet", "nup", "pin",
                                     "user", "job-name"};

}  // namespace

bool IsPrintSettingName(const std::string& name) {
  for (const char* n : kSettingNames)
    if (name == n) return true;
  return false;
}

int ListPrintSettings() {
  for (const char* n : kSettingNames) std::printf("--%s\n", n);
  return 0;
}

bool BuildDevmode(DriverHost&, const std::vector<PrintSetting>& settings, std::vector<unsigned char>* devmode,
                  std::string* error) {
  devmode->clear();
  if (settings.empty()) return true;
  *error = "--" + settings[0].name + " is not supported yet";
  return false;
}
