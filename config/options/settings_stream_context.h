// Cursor record shared by the writer and the readers of the tagged settings stream.
//
// The stream is two byte areas written and read in step: descriptors (tags, type codes,
// lengths, end bytes) and values (little-endian, back to back). The configuration library
// creates the record, all zero, then fills the cursors and, for reading, the two inclusive
// ends and the status word 1. Writers use only the cursors; readers clear the status at the
// first fault and never set it again.
#pragma once

#include "plat/basetypes.h"

struct SettingsStreamContext {
  BYTE* descriptorCursor;      // next descriptor byte to write or read
  BYTE* valueCursor;           // next value byte to write or read
  DWORD_PTR reserved[2];       // zero
  const BYTE* descriptorLast;  // last valid descriptor byte (inclusive), reading only
  const BYTE* valueLast;       // last valid value byte (inclusive), reading only
  DWORD status;                // 1 while a read is sound, 0 after the first fault
};
