// Reader of a configuration file: opens a file by path or the same bytes in memory, indexes the
// items once and loads an item's value only when it is asked for.
#pragma once

#include "contracts/formats/config_file_format.h"
#include "plat/basetypes.h"

struct ConfigFileItem {
  WORD id;
  WORD type;
  DWORD position;  // from the start of the file or image; 0: absent
  DWORD size;
  DWORD secondSize;  // the size, except for type 0x809
  DWORD loaded;
  BYTE* value;  // owned, size + 1 bytes
};

struct ConfigFileReader {
  BYTE header[CFF_HEADER_SIZE];
  char headerName[CFF_HDR_NAME_BYTES + 1];  // terminated copy of header bytes 48..75
  BYTE* tokens;                             // owned
  DWORD tokenCount;
  DWORD tokenBytes;
  PCWSTR path;        // not owned; null in memory mode
  const BYTE* image;  // not owned; null in file mode
  DWORD fileSize;     // bytes of the file or image
  DWORD dataCursor;
  WORD alignment;
  ConfigFileItem items[CFF_ITEM_COUNT];
};

// Null when both path and image are null, or when the bytes are not a sound container. In
// memory mode imageSize is the number of bytes at image (every read stays inside it).
ConfigFileReader* CFR_Open(PCWSTR path, const BYTE* image, DWORD imageSize, WORD alignment);
void CFR_Close(ConfigFileReader* reader);
BOOL CFR_GetItemSize(ConfigFileReader* reader, DWORD item, DWORD* size);
BOOL CFR_GetItemType(ConfigFileReader* reader, DWORD item, WORD* type);
// FALSE when the item is absent, the buffer null or smaller than the item; nothing is copied then.
BOOL CFR_GetItem(ConfigFileReader* reader, DWORD item, void* buffer, DWORD bufferSize);
// The ANSI name of header bytes 48..75 (terminated within them), or null when empty.
PCSTR CFR_GetHeaderName(ConfigFileReader* reader);
