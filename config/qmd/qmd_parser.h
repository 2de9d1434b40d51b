// The printer description parser: a .QMD file (or its bytes) in, a PrinterDescription out.
#pragma once

#include "config/qmd/qmd_description.h"
#include "config/qmd/qmd_error.h"
#include "plat/basetypes.h"

// Why the last load failed, for the caller that reports it.
struct QmdLoadResult {
  QmdError error;    // QMD_OK on success
  DWORD win32Error;  // the platform error standing for it (0 on success)
};

// Parses the description file at `path`; NULL on any failure. A damaged file is reported to the
// event log; `result` (optional) receives the reason.
PrinterDescription* QMD_LoadDescription(const WCHAR* path, QmdLoadResult* result = nullptr);

// Parses a description held in memory (the whole file image). Never reads outside the image.
PrinterDescription* QMD_ParseDescriptionImage(const BYTE* image, SIZE_T size, QmdError* error = nullptr);

// Frees every array, nested array and string of the description, then the description. NULL is ignored.
void QMD_FreeDescription(PrinterDescription* description);

// Writes an error event naming the file and the fault under the driver's event source.
void QMD_ReportLoadFailure(const WCHAR* path, QmdError error);
