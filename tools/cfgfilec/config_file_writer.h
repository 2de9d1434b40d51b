// Lays out a configuration file from its items, the exact inverse of the reader: the 80-byte
// header, one keyword and type token per item, and the values padded to the alignment.
#pragma once

#include <vector>

#include "plat/basetypes.h"

struct ConfigFileItemValue {
  WORD id;           // 0x808..0x824
  WORD type;         // CFF_TYPE_*
  const void* data;  // the value (for the string types: the string with its terminator)
  DWORD size;        // bytes of data
  DWORD secondSize;  // type 0x809 only
};

// FALSE for an id outside the items, a repeated id, a string without its terminator or a file
// beyond 2 GiB. headerName: the per-printer base name of header bytes 48..75 (at most 27
// characters), or null.
BOOL CFW_Build(PCSTR headerName, const ConfigFileItemValue* items, DWORD count, WORD alignment,
               std::vector<BYTE>* image);
// Writes an image to a new file (an existing one is replaced).
BOOL CFW_WriteFile(PCWSTR path, const std::vector<BYTE>& image);
