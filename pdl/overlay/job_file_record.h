// The record at the head of every job file: the one layout its builder, its writer, its finisher
// and every reader go through. A job file is this 517-byte record followed by the registered
// job's page stream; an overlay is such a file sent to the printer as a stream.
#pragma once

#include <cstddef>

#include "plat/basetypes.h"

namespace jobfile {

inline constexpr DWORD kHeaderBytes = 387;  // the header proper
inline constexpr DWORD kRecordBytes = 517;  // header, the trailing word and its zero pad
inline constexpr DWORD kDataOffset = kRecordBytes;
inline constexpr BYTE kMarker = 0x3C;  // '<'
inline constexpr BYTE kHeaderVersion = 3;
inline constexpr BYTE kBuilderVersion = 2;
inline constexpr char kSignature[6] = {'K', 'y', 'r', 'e', 'l', 0};
inline constexpr DWORD kDeviceNameBytes = 32;
inline constexpr DWORD kTextBytes = 64;

// Byte offsets of the stored record, little-endian throughout.
namespace at {
inline constexpr DWORD HeaderLength = 0;
inline constexpr DWORD DataLength = 4;
inline constexpr DWORD Signature = 8;
inline constexpr DWORD HeaderVersion = 14;
inline constexpr DWORD DeviceName = 15;
inline constexpr DWORD SpecVersion = 47;
inline constexpr DWORD DriverVersion = 49;
inline constexpr DWORD ModelId = 51;
inline constexpr DWORD SetupFlag1 = 53;
inline constexpr DWORD SetupFlag2 = 55;
inline constexpr DWORD Reserved57 = 57;
inline constexpr DWORD Reserved59 = 59;
inline constexpr DWORD Marker = 61;
inline constexpr DWORD ColorJob = 62;
inline constexpr DWORD PaperId = 64;
inline constexpr DWORD PaperId2 = 66;
inline constexpr DWORD Landscape = 68;
inline constexpr DWORD Resolution = 69;
inline constexpr DWORD Resolution2 = 71;
inline constexpr DWORD Resolution3 = 73;
inline constexpr DWORD OsVersion = 75;
inline constexpr DWORD Reserved79 = 79;
inline constexpr DWORD Reserved83 = 83;
inline constexpr DWORD ImageLeft = 85;
inline constexpr DWORD ImageTop = 87;
inline constexpr DWORD ImageRight = 89;
inline constexpr DWORD ImageBottom = 91;
inline constexpr DWORD Year = 93;
inline constexpr DWORD Month = 95;
inline constexpr DWORD Day = 96;
inline constexpr DWORD DayOfWeek = 97;
inline constexpr DWORD Hour = 98;
inline constexpr DWORD Minute = 99;
inline constexpr DWORD Second = 100;
inline constexpr DWORD Millisecond = 101;
inline constexpr DWORD Text1 = 111;
inline constexpr DWORD Text2 = 175;
inline constexpr DWORD Reserved379 = 379;
inline constexpr DWORD Reserved380 = 380;
inline constexpr DWORD Reserved381 = 381;
inline constexpr DWORD PaperWidth = 383;
inline constexpr DWORD PaperLength = 385;
inline constexpr DWORD TrailerWord = 387;  // u16 1, then zeros up to the page stream
}  // namespace at

inline constexpr WORD kReservedWord = 0xFFFF;
inline constexpr DWORD kReserved79Value = 100;
inline constexpr BYTE kReserved83Value = 1;
inline constexpr BYTE kReserved381Value = 20;
inline constexpr WORD kTrailerValue = 1;

// The header unpacked, one member per field.
struct Header {
  DWORD headerLength;
  DWORD dataLength;
  char signature[6];
  BYTE headerVersion;
  char deviceName[kDeviceNameBytes];
  WORD specVersion;
  WORD driverVersion;
  WORD modelId;
  WORD setupFlag1;
  WORD setupFlag2;
  WORD reserved57;
  WORD reserved59;
  BYTE marker;
  BYTE colorJob;
  WORD paperId;
  WORD paperId2;
  BYTE landscape;
  WORD resolution;
  WORD resolution2;
  WORD resolution3;
  WORD osVersion;
  DWORD reserved79;
  BYTE reserved83;
  WORD imageLeft;
  WORD imageTop;
  WORD imageRight;
  WORD imageBottom;
  WORD year;
  BYTE month;
  BYTE day;
  BYTE dayOfWeek;
  BYTE hour;
  BYTE minute;
  BYTE second;
  BYTE millisecond;
  char text1[kTextBytes];
  char text2[kTextBytes];
  BYTE reserved381;
  WORD paperWidth;
  WORD paperLength;
};

// The 387 header bytes from the fields; the names and texts are cut to their fields, each
// terminated.
void PackHeader(const Header& header, BYTE* out /* kHeaderBytes */);
// The whole 517-byte record: the header, the trailing word 1 and the zero pad.
void PackRecord(const Header& header, BYTE* out /* kRecordBytes */);
// The fields of `size` bytes (FALSE and nothing read when fewer than kHeaderBytes); texts come
// back terminated whatever the file holds.
BOOL UnpackHeader(const BYTE* bytes, size_t size, Header* header);
// Whether the bytes carry the job-file signature.
BOOL HasSignature(const BYTE* bytes, size_t size);

// Dots to tenths of a millimetre at `dpi` (0 when the resolution is not positive), clamped to
// the 16-bit field.
WORD DotsToTenths(LONG dots, LONG dpi);

}  // namespace jobfile
