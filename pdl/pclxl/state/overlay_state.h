// What the PDL module keeps of the overlay feature for one device.
#pragma once

#include "plat/basetypes.h"

struct JobFileInterface;
struct OverlaySummary;

struct PdlOverlayState {
  JobFileInterface* object;  // interface 5, from enable (or the first overlay escape) to disable
  DWORD selectionChanged;    // an application changed the selection while the job runs
  OverlaySummary* kept;      // the page settings before a device reset, until the next page
};
