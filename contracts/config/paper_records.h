// Elements of the configuration lists: the paper list (PaperRecord, ended by a record whose
// kind is 0 or negative) and the paper-source list (PaperSourceRecord, ended by a record whose
// source id is below 1). Both are plain records without pointers; their byte layout is the one
// the model option module and the device capabilities hand on.
#pragma once

#include "plat/basetypes.h"

inline constexpr SHORT kUserDefinedPaperId = 256;

struct PaperRecord {
  SHORT kind;     // > 0 for a record in use
  SHORT paperId;  // 256: the user-defined paper
  WCHAR name[32];
  WCHAR secondName[32];
  LONG width;  // tenths of a millimetre
  LONG length;
  LONG area[4];  // imageable area: left, top, right, bottom (coordinates)
  BYTE unused[16];
  DWORD flags;
  DWORD value;
};
static_assert(sizeof(PaperRecord) == 180, "paper record is 180 bytes");

struct PaperSourceRecord {
  WCHAR name[34];
  SHORT sourceId;
  SHORT value2;
  SHORT value3;
  SHORT value5;
  CHAR shortName[18];
  SHORT value4;
  DWORD value;
};
static_assert(sizeof(PaperSourceRecord) == 100, "paper-source record is 100 bytes");

// Paper record flags.
inline constexpr DWORD PAPERREC_NOT_OUTPUT = 0x100;
inline constexpr DWORD PAPERREC_OPTION2_ZERO = 0x200;
inline constexpr DWORD PAPERREC_FORM_TURNED = 0x1000000;

// A data pointer and a 16-bit byte count: the records module slot 54 copies between.
struct CountedBlockRecord {
  DWORD_PTR reserved;
  BYTE* data;
  WORD unused;
  WORD count;
};
