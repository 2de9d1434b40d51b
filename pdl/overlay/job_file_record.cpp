/*
 * Converts a job file's fixed binary header between a Header struct and its stored bytes, and
 * turns dot counts into tenths of a millimetre for its 16-bit fields. Packing and unpacking walk
 * the same offset table through the little-endian and text helpers, so a field changed on one side
 * has to change on the other. PackRecord builds on PackHeader and adds the trailer. Nothing here
 * keeps state between calls, and the caller supplies each buffer.
 */
#include "pdl/overlay/job_file_record.h"

#include <cstring>

namespace jobfile {
namespace {

// Stores byte by byte because fields sit at odd offsets, such as 47, and the stored order must not
// depend on the host: 0x0203 becomes 03 02.
void Put16(BYTE* p, DWORD offset, WORD v) {
  p[offset] = static_cast<BYTE>(v);
  p[offset + 1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE* p, DWORD offset, DWORD v) {
  for (DWORD i = 0; i < 4; ++i) p[offset + i] = static_cast<BYTE>(v >> (8 * i));
}
WORD Get16(const BYTE* p, DWORD offset) { return static_cast<WORD>(p[offset] | (p[offset + 1] << 8)); }
// Each byte is widened to DWORD before its shift, so a top byte of 0x80 or more never reaches the
// sign bit of an int.
DWORD Get32(const BYTE* p, DWORD offset) {
  return static_cast<DWORD>(p[offset]) | (static_cast<DWORD>(p[offset + 1]) << 8) |
         (static_cast<DWORD>(p[offset + 2]) << 16) | (static_cast<DWORD>(p[offset + 3]) << 24);
}

// A text into its field: at most field - 1 bytes, the rest zero.
void PutText(BYTE* p, DWORD offset, DWORD field, const char* text, DWORD textCapacity) {
  // Clearing the field first supplies the terminator and wipes the tail; a 32-byte field keeps at
  // most 31 characters.
  std::memset(p + offset, 0, field);
  DWORD n = 0;
  while (n + 1 < field && n < textCapacity && text[n] != 0) ++n;
  std::memcpy(p + offset, text, n);
}
// Stops at the field's end even when no zero is stored there, and leaves room for a terminator: a
// full 32-byte name comes back as 31 characters.
void GetText(const BYTE* p, DWORD offset, DWORD field, char* out, DWORD capacity) {
  DWORD n = 0;
  while (n < field && n + 1 < capacity && p[offset + n] != 0) ++n;
  std::memcpy(out, p + offset, n);
  std::memset(out + n, 0, capacity - n);
}

// These tie the offset table to the sizes: 385 + 2 = 387 for the header, 387 + 2 + 128 = 517 for
// the record.
static_assert(at::PaperLength + 2 == kHeaderBytes);
static_assert(at::TrailerWord + 2 + 128 == kRecordBytes);
static_assert(at::Text2 + kTextBytes <= at::Reserved379);
static_assert(at::DeviceName + kDeviceNameBytes == at::SpecVersion);

}  // namespace

void PackHeader(const Header& h, BYTE* out) {
  // Offsets without a field of their own, such as 63, 84 and 102 to 110, stay zero through this.
  std::memset(out, 0, kHeaderBytes);
  Put32(out, at::HeaderLength, h.headerLength);
  Put32(out, at::DataLength, h.dataLength);
  // The signature, like both lengths, is taken from the struct as it stands, so the caller must
  // have filled it in.
  std::memcpy(out + at::Signature, h.signature, sizeof(h.signature));
  out[at::HeaderVersion] = h.headerVersion;
  PutText(out, at::DeviceName, kDeviceNameBytes, h.deviceName, kDeviceNameBytes);
  Put16(out, at::SpecVersion, h.specVersion);
  Put16(out, at::DriverVersion, h.driverVersion);
  Put16(out, at::ModelId, h.modelId);
  Put16(out, at::SetupFlag1, h.setupFlag1);
  Put16(out, at::SetupFlag2, h.setupFlag2);
  Put16(out, at::Reserved57, h.reserved57);
  Put16(out, at::Reserved59, h.reserved59);
  out[at::Marker] = h.marker;
  out[at::ColorJob] = h.colorJob;
  Put16(out, at::PaperId, h.paperId);
  Put16(out, at::PaperId2, h.paperId2);
  out[at::Landscape] = h.landscape;
  Put16(out, at::Resolution, h.resolution);
  Put16(out, at::Resolution2, h.resolution2);
  Put16(out, at::Resolution3, h.resolution3);
  Put16(out, at::OsVersion, h.osVersion);
  Put32(out, at::Reserved79, h.reserved79);
  out[at::Reserved83] = h.reserved83;
  Put16(out, at::ImageLeft, h.imageLeft);
  Put16(out, at::ImageTop, h.imageTop);
  Put16(out, at::ImageRight, h.imageRight);
  Put16(out, at::ImageBottom, h.imageBottom);
  Put16(out, at::Year, h.year);
  out[at::Month] = h.month;
  out[at::Day] = h.day;
  out[at::DayOfWeek] = h.dayOfWeek;
  out[at::Hour] = h.hour;
  out[at::Minute] = h.minute;
  out[at::Second] = h.second;
  out[at::Millisecond] = h.millisecond;
  PutText(out, at::Text1, kTextBytes, h.text1, kTextBytes);
  PutText(out, at::Text2, kTextBytes, h.text2, kTextBytes);
  out[at::Reserved381] = h.reserved381;
  Put16(out, at::PaperWidth, h.paperWidth);
  Put16(out, at::PaperLength, h.paperLength);
}

void PackRecord(const Header& header, BYTE* out) {
  std::memset(out, 0, kRecordBytes);
  // PackHeader clears only its own 387 bytes, so the trailing word and pad lie outside its reach.
  PackHeader(header, out);
  Put16(out, at::TrailerWord, kTrailerValue);
}

BOOL UnpackHeader(const BYTE* p, size_t size, Header* h) {
  // Checked before the struct is touched, so on FALSE the caller's old values remain.
  if (p == nullptr || h == nullptr || size < kHeaderBytes) return FALSE;
  std::memset(h, 0, sizeof(*h));
  h->headerLength = Get32(p, at::HeaderLength);
  h->dataLength = Get32(p, at::DataLength);
  // Copied without comparison; HasSignature is the separate test.
  std::memcpy(h->signature, p + at::Signature, sizeof(h->signature));
  h->headerVersion = p[at::HeaderVersion];
  GetText(p, at::DeviceName, kDeviceNameBytes, h->deviceName, sizeof(h->deviceName));
  h->specVersion = Get16(p, at::SpecVersion);
  h->driverVersion = Get16(p, at::DriverVersion);
  h->modelId = Get16(p, at::ModelId);
  h->setupFlag1 = Get16(p, at::SetupFlag1);
  h->setupFlag2 = Get16(p, at::SetupFlag2);
  h->reserved57 = Get16(p, at::Reserved57);
  h->reserved59 = Get16(p, at::Reserved59);
  h->marker = p[at::Marker];
  h->colorJob = p[at::ColorJob];
  h->paperId = Get16(p, at::PaperId);
  h->paperId2 = Get16(p, at::PaperId2);
  h->landscape = p[at::Landscape];
  h->resolution = Get16(p, at::Resolution);
  h->resolution2 = Get16(p, at::Resolution2);
  h->resolution3 = Get16(p, at::Resolution3);
  h->osVersion = Get16(p, at::OsVersion);
  h->reserved79 = Get32(p, at::Reserved79);
  h->reserved83 = p[at::Reserved83];
  h->imageLeft = Get16(p, at::ImageLeft);
  h->imageTop = Get16(p, at::ImageTop);
  h->imageRight = Get16(p, at::ImageRight);
  h->imageBottom = Get16(p, at::ImageBottom);
  h->year = Get16(p, at::Year);
  h->month = p[at::Month];
  h->day = p[at::Day];
  h->dayOfWeek = p[at::DayOfWeek];
  h->hour = p[at::Hour];
  h->minute = p[at::Minute];
  h->second = p[at::Second];
  h->millisecond = p[at::Millisecond];
  GetText(p, at::Text1, kTextBytes, h->text1, sizeof(h->text1));
  GetText(p, at::Text2, kTextBytes, h->text2, sizeof(h->text2));
  h->reserved381 = p[at::Reserved381];
  h->paperWidth = Get16(p, at::PaperWidth);
  h->paperLength = Get16(p, at::PaperLength);
  return TRUE;
}

BOOL HasSignature(const BYTE* bytes, size_t size) {
  // Needs just 14 bytes (8 + 6, the closing zero included), so TRUE does not mean a whole header
  // is there.
  if (bytes == nullptr || size < at::Signature + sizeof(kSignature)) return FALSE;
  return std::memcmp(bytes + at::Signature, kSignature, sizeof(kSignature)) == 0 ? TRUE : FALSE;
}

WORD DotsToTenths(LONG dots, LONG dpi) {
  if (dpi <= 0) return 0;
  // An inch is 254 tenths of a millimetre, and half the divisor rounds to nearest: 4960 dots at
  // 600 dpi give 1260140 / 600 = 2100. The 64-bit product keeps large dot counts from overflowing.
  const long long tenths = (static_cast<long long>(dots) * 254 + dpi / 2) / dpi;
  if (tenths < 0) return 0;
  return tenths > 0xFFFF ? 0xFFFF : static_cast<WORD>(tenths);
}

}  // namespace jobfile
