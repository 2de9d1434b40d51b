// One print job from start to end: driver loaded, printer installed, devmode from the settings,
// device enabled, job played, bytes taken from the spooler, everything released.
#pragma once

#include <string>
#include <vector>

#include "tools/xlprint/driver_host.h"
#include "tools/xlprint/job_description.h"
#include "tools/xlprint/job_player.h"
#include "tools/xlprint/print_settings.h"

struct PrintRequest {
  DriverHostSetup host;
  std::vector<PrintSetting> settings;
  PlayOptions play;
};

struct PrintOutcome {
  std::vector<unsigned char> bytes;
  unsigned pages = 0;
  PlayResult played;
};

// FALSE with *error naming the cause; outcome->bytes is then empty.
bool PrintJobThroughDriver(const PrintRequest& request, const JobDescription& job, PrintOutcome* outcome,
                           std::string* error);
