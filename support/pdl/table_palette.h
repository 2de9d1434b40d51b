// The palette the core hands out for an indexed source, as a driver service double: the
// translation object's own table (null and a count of 0 without one).
#pragma once

#include "pdl/pclxl/images/xl_raster_image.h"

namespace pdltest {

DWORD* TablePalette(PDEV* pdev, PVOID record, ULONG iFormat, FLONG flRequest, ULONG* count);

}  // namespace pdltest
