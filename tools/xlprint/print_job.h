// One print job from start to end: driver loaded, printer installed, devmode from the settings,
// device enabled, job played, bytes taken from the spooler, everything released.
#pragma once

#include <cstddef>
#include <functional>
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
  // Set: the spooled bytes go here as the driver writes them and are not kept (outcome->bytes
  // stays empty); a sink that answers false fails the driver's write, and with it the job.
  std::function<bool(const unsigned char* bytes, std::size_t size)> sink;
  // Called once the driver holds the secure-print PIN, for the owner of the settings to forget
  // it (PrintSetting::Forget); a device reset after that keeps the secure-print mode without it.
  std::function<void()> pinHandedOver;
  // Diagnostic: 90, 180 or 270 asks the driver to print the page through its page transform turned
  // by that many degrees (the printer-data value the PDL module reads); 0 leaves the page as it is.
  unsigned pageTransform = 0;
};

struct PrintOutcome {
  std::vector<unsigned char> bytes;
  unsigned long long byteCount = 0;  // the job's bytes, kept or streamed
  unsigned pages = 0;
  bool recordedOverlay = false;  // the job went into an overlay's job file
  // An overlay was to be recorded, yet the driver sent the job to the printer.
  bool overlayNotRecorded = false;
  PlayResult played;
  // Where on the sheet the device page's corner lies, as GDI was told (for the last page).
  POINTL physicalOffset{0, 0};
};

// FALSE with *error naming the cause; outcome->bytes is then empty.
bool PrintJobThroughDriver(const PrintRequest& request, const JobDescription& job, PrintOutcome* outcome,
                           std::string* error);
