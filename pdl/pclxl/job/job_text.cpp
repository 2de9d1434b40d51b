/*
 * Converts and shortens text for the job-control code, parses decimals and wipes buffers. A wide
 * PJL value is converted by PDL_WideToAnsi, which cuts it through PDL_CopyAnsiCut, and then passes
 * through the sanitiser in PDL_PjlValueFromAnsi. Nothing is kept between calls. With a non-zero
 * outSize the output is emptied before the input is examined, so an early return still leaves a
 * terminated string.
 */
#include "pdl/pclxl/job/job_text.h"

#include <cstring>

#include "encoding/pjl_sanitizer/pjl_sanitizer.h"
#include "plat/codepage.h"

namespace {

int LeadByte(unsigned int codePage, unsigned char value) { return IsDBCSLeadByteEx(codePage, value) ? 1 : 0; }

size_t WideLength(const WCHAR* wide) {
  size_t n = 0;
  while (wide[n] != 0) ++n;
  return n;
}

}  // namespace

size_t PDL_WideToAnsi(const WCHAR* wide, char* out, size_t outSize) {
  if (outSize == 0) return 0;
  out[0] = 0;
  if (wide == nullptr || wide[0] == 0) return 0;
  // Convert in full into scratch, then cut whole characters into the field.
  char scratch[1024];
  const size_t chars = WideLength(wide);
  // In a double-byte code page 500 units need at most 1000 bytes, which fits the 1023 offered
  // here.
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(chars > 500 ? 500 : chars), scratch,
                                    static_cast<int>(sizeof(scratch) - 1), nullptr, nullptr);
  if (n <= 0) return 0;
  // With an explicit input length the conversion writes no terminator; the byte held back above
  // takes it.
  scratch[n] = 0;
  PDL_CopyAnsiCut(out, outSize, scratch, outSize - 1);
  PDL_WipeSecret(scratch, sizeof(scratch));  // the text may be a password
  return std::strlen(out);
}

size_t PDL_PjlValueFromAnsi(const char* ansi, char* out, size_t outSize, size_t maxBytes) {
  if (outSize == 0) return 0;
  out[0] = 0;
  if (ansi == nullptr) return 0;
  return PJL_SanitizeQuotedValue(out, outSize, ansi, std::strlen(ansi), maxBytes, GetACP(), &LeadByte);
}

size_t PDL_PjlValueFromWide(const WCHAR* wide, char* out, size_t outSize, size_t maxBytes) {
  char ansi[1024];
  PDL_WideToAnsi(wide, ansi, sizeof(ansi));
  const size_t n = PDL_PjlValueFromAnsi(ansi, out, outSize, maxBytes);
  PDL_WipeSecret(ansi, sizeof(ansi));
  return n;
}

void PDL_CopyAnsiCut(char* out, size_t outSize, const char* src, size_t maxChars) {
  if (outSize == 0) return;
  out[0] = 0;
  if (src == nullptr) return;
  if (maxChars > outSize - 1) maxChars = outSize - 1;
  const UINT cp = GetACP();
  size_t i = 0;
  while (src[i] != 0) {
    const bool lead = cp != CP_UTF8 && IsDBCSLeadByteEx(cp, static_cast<BYTE>(src[i]));
    size_t width = 1;
    if (lead) {
      // A lead byte with nothing after it gets width 0, which ends the copy and drops the half
      // character.
      width = src[i + 1] != 0 ? 2 : 0;
    } else if (cp == CP_UTF8) {
      const unsigned char c = static_cast<unsigned char>(src[i]);
      width = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      // Checking each following byte keeps i from stepping past the terminator when the last
      // sequence is incomplete.
      for (size_t k = 1; k < width; ++k) {
        if (src[i + k] == 0) {
          width = 0;
          break;
        }
      }
    }
    // With maxChars 4, three ASCII letters and a two-byte character give 3 + 2 = 5, so only the
    // three letters are copied.
    if (width == 0 || i + width > maxChars) break;
    i += width;
  }
  std::memcpy(out, src, i);
  out[i] = 0;
}

void PDL_WipeSecret(void* data, size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

LONG PDL_ParseDecimal(const char* text) {
  if (text == nullptr) return 0;
  size_t i = 0;
  while (text[i] == ' ' || text[i] == '\t') ++i;
  bool negative = false;
  // Either sign is stepped over, but only a minus sets negative.
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  long long value = 0;
  for (; text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 0x80000000LL) value = 0x80000000LL;  // saturate instead of overflowing
  }
  if (negative) value = -value;
  // The loop saturates at 2147483648 so that the lowest LONG stays reachable; a positive value has
  // to come down one more. "3000000000" gives 2147483647 and "-3000000000" gives -2147483648.
  if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
  return static_cast<LONG>(value);
}
