// Why a printer description could not be read. The configuration object forwards the platform
// error of QMD_ErrorToWin32 as its last error; QMD_ErrorText names the fault for the event log.
#pragma once

#include "plat/basetypes.h"

enum QmdError : DWORD {
  QMD_OK = 0,
  QMD_E_NO_NAME,    // NULL or empty path
  QMD_E_OPEN,       // the file cannot be opened
  QMD_E_READ,       // a read failed or came up short
  QMD_E_TOO_BIG,    // the file is larger than a description can be
  QMD_E_HEADER,     // shorter than the header, wrong end mark or an end offset of 0
  QMD_E_OFFSETS,    // section offsets out of order or beyond the end of the file
  QMD_E_TRUNCATED,  // the token stream ends inside an open block
  QMD_E_NESTING,    // an item nests deeper than 50 blocks
  QMD_E_COUNTS,     // element counts ask for far more memory than the file could describe
  QMD_E_MEMORY,     // an allocation failed
};

// The platform error code that stands for the fault (2, 5, 8, 13, ...).
DWORD QMD_ErrorToWin32(QmdError error, DWORD openError);

// A short English text naming the fault, for the event log.
const char16_t* QMD_ErrorText(QmdError error);
