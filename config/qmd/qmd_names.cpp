// Name checksums, per-printer file names and the description-file test.
#include "config/qmd/qmd_names.h"

namespace {

constexpr WORD kLow[16] = {0x0000, 0xC0C1, 0xC181, 0x0140, 0xC301, 0x03C0, 0x0280, 0xC241,
                           0xC601, 0x06C0, 0x0780, 0xC741, 0x0500, 0xC5C1, 0xC481, 0x0440};
constexpr WORD kHigh[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                            0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4600};

// Handles one byte in two table lookups, one per nibble of the byte mixed with the low half of the
// checksum. Starting from 0, 'A' (0x41) takes kHigh[4] = 0xF001 and kLow[1] = 0xC0C1, which gives
// 0x30C0.
WORD Step(WORD crc, BYTE b) {
  const unsigned v = (b ^ crc) & 0xFFu;
  return static_cast<WORD>((crc >> 8) ^ kHigh[v >> 4] ^ kLow[v & 15u]);
}

SIZE_T Length(const WCHAR* s) {
  SIZE_T n = 0;
  while (s[n] != u'\0') ++n;
  return n;
}

WCHAR Upper(WCHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

}  // namespace

WORD CFG_Crc16A(const char* text) {
  WORD crc = 0;
  if (text == nullptr) return 0;
  for (; *text != '\0'; ++text) crc = Step(crc, static_cast<BYTE>(*text));
  return crc;
}

WORD CFG_Crc16W(const WCHAR* text) {
  WORD crc = 0;
  if (text == nullptr) return 0;
  // Only the low byte counts, so U+0141 adds the same as 'A', and a plain ASCII name gets the same
  // checksum here as in CFG_Crc16A.
  for (; *text != u'\0'; ++text) crc = Step(crc, static_cast<BYTE>(*text & 0xFF));
  return crc;
}

BOOL CFG_MakePrinterFileName(const WCHAR* printerName, const WCHAR* fileName, WCHAR* out, DWORD outSize) {
  if (printerName == nullptr || printerName[0] == u'\0' || fileName == nullptr || fileName[0] == u'\0' ||
      out == nullptr)
    return FALSE;
  const SIZE_T n = Length(fileName);
  // The result is six characters longer than the file name, "_D" and four digits, and the strict
  // comparison keeps one more place for the terminator.
  if (!(n + 6 < outSize) || n >= 260) return FALSE;
  SIZE_T point = 0;
  // Searches backwards for the last point and stops before index 0, so ".qmd" counts as having no
  // extension.
  for (SIZE_T i = n - 1; i >= 1; --i) {
    if (fileName[i] == u'.') {
      point = i;
      break;
    }
  }
  if (point == 0) return FALSE;

  // Bounded by the out size; the length check above leaves room for "_D", four digits and the point
  // only together with a short extension, so every write is checked.
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  const WORD crc = CFG_Crc16W(printerName);
  SIZE_T o = 0;
  auto put = [&](WCHAR c) {
    if (o + 1 < outSize) out[o++] = c;
  };
  for (SIZE_T i = 0; i < point; ++i) put(fileName[i]);
  put(u'_');
  put(u'D');
  // Highest digit first and always four of them: 0x30C0 gives "30C0".
  for (int shift = 12; shift >= 0; shift -= 4) put(kHex[(crc >> shift) & 0xF]);
  for (SIZE_T i = point; i < n; ++i) put(fileName[i]);
  out[o] = u'\0';
  return TRUE;
}

BOOL CFG_IsDescriptionFile(const WCHAR* fileName) {
  if (fileName == nullptr) return FALSE;
  const WCHAR* point = nullptr;
  for (const WCHAR* p = fileName; *p != u'\0'; ++p) {
    if (*p == u'.') point = p;
  }
  if (point == nullptr) return FALSE;
  static constexpr char16_t kExtension[] = u".QMD";
  // The fifth comparison covers the terminator, so ".QMDX" fails. A shorter extension fails at its
  // own terminator, before anything behind it is read.
  for (int i = 0; i < 5; ++i) {
    if (Upper(point[i]) != kExtension[i]) return FALSE;
    if (kExtension[i] == u'\0') break;
  }
  return TRUE;
}
