/*
 * Converts the leading part of a wide string whole into a local buffer, then walks the bytes
 * character by character to find how many fit the caller's limit, and copies just those out.
 */
#include "model/profiles/ansi_text.h"

#include <cstring>

#include "plat/codepage.h"

namespace {

constexpr int kMaxChars = 64;
// Room for the longest character of any code page, so the conversion itself never runs short.
constexpr int kScratchBytes = 4 * kMaxChars;

void Wipe(void* buffer, size_t bytes) {
  // Volatile stops the compiler from dropping stores to a buffer that is not read again.
  volatile BYTE* p = static_cast<volatile BYTE*>(buffer);
  while (bytes-- != 0) *p++ = 0;
}

}  // namespace

int PRF_AnsiFromWide(const WCHAR* wide, char* out, int limit) {
  out[0] = '\0';
  if (wide == nullptr || limit <= 0) return 0;
  int chars = 0;
  while (chars < kMaxChars && wide[chars] != 0) ++chars;
  if (chars == 0) return 0;
  const UINT codePage = GetACP();
  char converted[kScratchBytes + 1] = {};
  const int n = WideCharToMultiByte(codePage, 0, wide, chars, converted, kScratchBytes, nullptr, nullptr);
  int kept = 0;
  while (kept < n && kept <= kScratchBytes) {
    const bool lead = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(converted[kept]));
    const int step = lead ? 2 : 1;
    // With limit 5 and three double-byte characters the walk stops at 4, since 4 + 2 exceeds 5.
    if (kept + step > limit || kept + step > n) break;
    kept += step;
  }
  std::memcpy(out, converted, static_cast<size_t>(kept));
  out[kept] = '\0';
  Wipe(converted, sizeof converted);
  return kept;
}
