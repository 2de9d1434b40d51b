/*
 * Prepares outside text for a quoted PJL line: wide text is first converted into a stack buffer,
 * then takes the same sanitising path as ANSI text.
 */
#include "model/profiles/pjl_value.h"

#include "encoding/pjl_sanitizer/pjl_sanitizer.h"
#include "plat/codepage.h"

namespace {

constexpr int kWideLimit = 255;
constexpr size_t kAnsiScratchBytes = 1024;  // 255 wide characters in any code page, terminated

}  // namespace

// The platform's lead-byte test has the sanitiser's shape.
size_t PRF_PjlValueFromAnsi(char* out, size_t outSize, const CHAR* ansi, size_t ansiCapacity, size_t maxBytes) {
  return PJL_SanitizeQuotedValue(out, outSize, ansi, ansi ? ansiCapacity : 0, maxBytes, GetACP(), &IsDBCSLeadByteEx);
}

size_t PRF_PjlValueFromWide(char* out, size_t outSize, const WCHAR* wide, size_t maxBytes) {
  char ansi[kAnsiScratchBytes];
  ansi[0] = 0;
  size_t converted = 0;
  if (wide) {
    int count = 0;
    while (count < kWideLimit && wide[count] != 0) ++count;
    // A high surrogate in the last place has lost its partner to the limit, so it is dropped and
    // 254 characters are converted.
    if (count == kWideLimit && wide[count - 1] >= 0xD800 && wide[count - 1] <= 0xDBFF) --count;
    if (count > 0) {
      // With an explicit count no terminator is written, so one byte is held back for it.
      const int written = WideCharToMultiByte(GetACP(), 0, wide, count, ansi, static_cast<int>(kAnsiScratchBytes - 1),
                                              nullptr, nullptr);
      // A failed conversion returns 0 and yields an empty value.
      converted = written > 0 ? static_cast<size_t>(written) : 0;
    }
  }
  ansi[converted] = 0;
  return PRF_PjlValueFromAnsi(out, outSize, ansi, converted, maxBytes);
}
