// The public devmode read and written field by field.
#include "plat/spooler.h"

#include <cstring>

namespace {

// Converts between the little-endian byte layout of a public devmode and the DEVMODEW struct,
// without relying on the struct's own padding or the host's byte order. Both directions walk
// kFields, which pairs a byte offset and width with a struct member, while the two name arrays are
// handled apart, one 16-bit unit at a time. Reading copes with input that stops early; writing
// produces a full DEVMODEW_SIZE image.
WORD Get16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD Get32(const BYTE* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
}
void Put16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Every field: its offset and width, and where it lives in the struct.
struct Field {
  DWORD offset;
  DWORD width;
  std::size_t member;
};
// Takes the width from the struct member, so a table entry cannot disagree with its type. The
// loops below handle widths of 2 and 4, and a member of another size would need its own branch.
#define XL_DM_FIELD(off, name) {off, sizeof(DEVMODEW::name), offsetof(DEVMODEW, name)}
constexpr Field kFields[] = {
    XL_DM_FIELD(DMOFF_SPECVERSION, dmSpecVersion),     XL_DM_FIELD(DMOFF_DRIVERVERSION, dmDriverVersion),
    XL_DM_FIELD(DMOFF_SIZE, dmSize),                   XL_DM_FIELD(DMOFF_DRIVEREXTRA, dmDriverExtra),
    XL_DM_FIELD(DMOFF_FIELDS, dmFields),               XL_DM_FIELD(DMOFF_ORIENTATION, dmOrientation),
    XL_DM_FIELD(DMOFF_PAPERSIZE, dmPaperSize),         XL_DM_FIELD(DMOFF_PAPERLENGTH, dmPaperLength),
    XL_DM_FIELD(DMOFF_PAPERWIDTH, dmPaperWidth),       XL_DM_FIELD(DMOFF_SCALE, dmScale),
    XL_DM_FIELD(DMOFF_COPIES, dmCopies),               XL_DM_FIELD(DMOFF_DEFAULTSOURCE, dmDefaultSource),
    XL_DM_FIELD(DMOFF_PRINTQUALITY, dmPrintQuality),   XL_DM_FIELD(DMOFF_COLOR, dmColor),
    XL_DM_FIELD(DMOFF_DUPLEX, dmDuplex),               XL_DM_FIELD(DMOFF_YRESOLUTION, dmYResolution),
    XL_DM_FIELD(DMOFF_TTOPTION, dmTTOption),           XL_DM_FIELD(DMOFF_COLLATE, dmCollate),
    XL_DM_FIELD(DMOFF_LOGPIXELS, dmLogPixels),         XL_DM_FIELD(DMOFF_BITSPERPEL, dmBitsPerPel),
    XL_DM_FIELD(DMOFF_PELSWIDTH, dmPelsWidth),         XL_DM_FIELD(DMOFF_PELSHEIGHT, dmPelsHeight),
    XL_DM_FIELD(DMOFF_NUP, dmNup),                     XL_DM_FIELD(DMOFF_DISPLAYFREQUENCY, dmDisplayFrequency),
    XL_DM_FIELD(DMOFF_ICMMETHOD, dmICMMethod),         XL_DM_FIELD(DMOFF_ICMINTENT, dmICMIntent),
    XL_DM_FIELD(DMOFF_MEDIATYPE, dmMediaType),         XL_DM_FIELD(DMOFF_DITHERTYPE, dmDitherType),
    XL_DM_FIELD(DMOFF_RESERVED1, dmReserved1),         XL_DM_FIELD(DMOFF_RESERVED2, dmReserved2),
    XL_DM_FIELD(DMOFF_PANNINGWIDTH, dmPanningWidth),   XL_DM_FIELD(DMOFF_PANNINGHEIGHT, dmPanningHeight),
};
#undef XL_DM_FIELD

}  // namespace

BOOL DevmodeReadPublic(const BYTE* bytes, SIZE_T size, DEVMODEW* out) {
  // The shortest input accepted ends just after dmFields. In the standard layout that is 72 + 4 =
  // 76 bytes, which also covers the 64-byte device name read below without a further check.
  if (bytes == nullptr || out == nullptr || size < DMOFF_FIELDS + 4) return FALSE;
  std::memset(out, 0, sizeof(*out));
  for (int i = 0; i < CCHDEVICENAME; ++i) out->dmDeviceName[i] = Get16(bytes + DMOFF_DEVICENAME + 2 * i);
  // Forces a terminator, since the incoming name may fill all its characters.
  out->dmDeviceName[CCHDEVICENAME - 1] = u'\0';
  BYTE* base = reinterpret_cast<BYTE*>(out);
  for (const Field& f : kFields) {
    // A field that is not wholly inside the input keeps the zero from the memset, so older,
    // shorter devmodes read as having it unset.
    if (f.offset + f.width > size) continue;
    if (f.width == 2) {
      const WORD v = Get16(bytes + f.offset);
      // Copying the bits through memcpy serves signed and unsigned members alike.
      std::memcpy(base + f.member, &v, 2);
    } else {
      const DWORD v = Get32(bytes + f.offset);
      std::memcpy(base + f.member, &v, 4);
    }
  }
  // The form name is taken whole or left empty, never cut at the end of the input.
  if (DMOFF_FORMNAME + 2 * CCHFORMNAME <= size) {
    for (int i = 0; i < CCHFORMNAME; ++i) out->dmFormName[i] = Get16(bytes + DMOFF_FORMNAME + 2 * i);
    out->dmFormName[CCHFORMNAME - 1] = u'\0';
  }
  return TRUE;
}

// The caller supplies at least DEVMODEW_SIZE bytes and a non-null devmode. Bytes not covered by a
// field or name come out as zero, and driver-private data after the public part is not written.
void DevmodeWritePublic(const DEVMODEW* devmode, BYTE* out) {
  std::memset(out, 0, DEVMODEW_SIZE);
  for (int i = 0; i < CCHDEVICENAME; ++i) Put16(out + DMOFF_DEVICENAME + 2 * i, devmode->dmDeviceName[i]);
  for (int i = 0; i < CCHFORMNAME; ++i) Put16(out + DMOFF_FORMNAME + 2 * i, devmode->dmFormName[i]);
  const BYTE* base = reinterpret_cast<const BYTE*>(devmode);
  for (const Field& f : kFields) {
    if (f.width == 2) {
      WORD v;
      std::memcpy(&v, base + f.member, 2);
      Put16(out + f.offset, v);
    } else {
      DWORD v;
      std::memcpy(&v, base + f.member, 4);
      Put32(out + f.offset, v);
    }
  }
}
