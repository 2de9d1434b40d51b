// Plays a job description to the driver the way the graphics engine would: for each page,
// DrvStartPage, one drawing call per item with engine objects built from the item, DrvSendPage.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/xlprint/driver_host.h"
#include "tools/xlprint/job_description.h"

struct PlayOptions {
  // Items whose drawing call the driver refuses are skipped (noted under verbose) instead of
  // failing the job: the built-in sample uses it so that it prints whatever the driver draws.
  bool skipRefused = false;
  // The orientation the device is enabled in, and the devmode an application resets the device
  // with for a page in the other orientation (without it such pages keep the device's).
  JobOrientation orientation = JobOrientation::Portrait;
  std::function<bool(JobOrientation, std::vector<unsigned char>*, std::string*)> resetDevmode;
  // Set: the document name the job starts with instead of the job description's.
  std::u16string documentName;
};

// One gamut item's answers: a byte a pixel, row by row, non-zero out of the printer's gamut.
struct GamutCheck {
  unsigned pixels = 0;
  unsigned outOfGamut = 0;
  std::vector<unsigned char> results;
};

struct PlayResult {
  unsigned itemsDrawn = 0;
  unsigned itemsSkipped = 0;
  unsigned bands = 0;  // bands the engine played on a banding surface (0: whole pages)
  std::vector<GamutCheck> gamutChecks;
};

// The whole document: StartDocument, the pages, EndDocument. FALSE with *error naming the page,
// the job line and the call that failed; the document is then aborted.
bool PlayJob(DriverHost& host, const JobDescription& job, const PlayOptions& options, PlayResult* result,
             std::string* error);
