// The program-wide helpers (prefix UT_): strings, bytes, printer data, registry, files and the
// saved last error. They keep no state except the saved last error.
#pragma once

#include "config/util/ut_bytes.h"
#include "config/util/ut_files.h"
#include "config/util/ut_last_error.h"
#include "config/util/ut_printer_data.h"
#include "config/util/ut_registry.h"
#include "config/util/ut_strings.h"
