// PJL value sanitiser: control characters and quotes out, limits kept on character boundaries.
#include "encoding/pjl_sanitizer/pjl_sanitizer.h"

namespace {

bool Dropped(unsigned char c) { return c < 0x20 || c == 0x7F || c == '"'; }

// Bytes of the UTF-8 sequence that starts with lead, 0 for a byte that cannot start one.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

int PJL_IsBuiltinLeadByte(unsigned int codePage, unsigned char value) {
  switch (codePage) {
    case 932: return (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC);
    case 936:
    case 949:
    case 950: return value >= 0x81 && value <= 0xFE;
    default: return 0;
  }
}

size_t PJL_SanitizeQuotedValue(char* dst, size_t dstSize, const char* src, size_t srcLength, size_t maxBytes,
                               unsigned int codePage, PjlLeadByteTest isLeadByte) {
  if (!dst || dstSize == 0) return 0;
  size_t limit = dstSize - 1;
  if (maxBytes < limit) limit = maxBytes;
  size_t out = 0;
  if (!src) {
    dst[0] = 0;
    return 0;
  }
  size_t length = 0;
  while (length < srcLength && src[length] != 0) ++length;
  const auto* s = reinterpret_cast<const unsigned char*>(src);

  size_t i = 0;
  while (i < length) {
    const unsigned char c = s[i];
    size_t width = 1;
    if (codePage == kPjlCodePageUtf8) {
      width = Utf8SequenceLength(c);
      bool whole = width != 0 && i + width <= length;
      for (size_t k = 1; whole && k < width; ++k) whole = (s[i + k] & 0xC0) == 0x80;
      if (!whole || (width == 1 && Dropped(c))) {  // a broken sequence is dropped byte by byte
        ++i;
        continue;
      }
    } else if (c >= 0x80 && (isLeadByte ? isLeadByte(codePage, c) : PJL_IsBuiltinLeadByte(codePage, c))) {
      // Trail bytes of the double-byte code pages are 0x40 and above, never a control
      // character or a quote; anything else leaves the lead byte alone, and it is dropped.
      if (i + 1 >= length || s[i + 1] < 0x40 || s[i + 1] == 0x7F) {
        ++i;
        continue;
      }
      width = 2;
    } else if (Dropped(c)) {
      ++i;
      continue;
    }
    if (out + width > limit) break;
    for (size_t k = 0; k < width; ++k) dst[out++] = static_cast<char>(s[i + k]);
    i += width;
  }
  dst[out] = 0;
  return out;
}

size_t PJL_SanitizeNumericId(char* dst, size_t dstSize, const char* src, size_t srcLength, size_t maxDigits) {
  if (!dst || dstSize == 0) return 0;
  size_t limit = dstSize - 1;
  if (maxDigits < limit) limit = maxDigits;
  size_t out = 0;
  for (size_t i = 0; src && i < srcLength && src[i] != 0 && out < limit; ++i) {
    if (src[i] >= '0' && src[i] <= '9') dst[out++] = src[i];
  }
  dst[out] = 0;
  return out;
}
