// Value converters: every value of a description is text, turned into numbers, versions, tags or
// UTF-16 text here.
#include "config/qmd/qmd_memory.h"
#include "config/qmd/qmd_reader.h"
#include "plat/kernel.h"

#include <cstring>

char* QMD_ReadValue(char* destination, QmdReader* reader) {
  if (destination == nullptr) return nullptr;
  if (reader == nullptr || reader->data == nullptr || reader->dataPos >= reader->dataSize) {
    destination[0] = '\0';
    return destination;
  }
  // The section ends with an extra zero byte, so the length is always bounded by the section.
  const char* value = reader->data + reader->dataPos;
  const SIZE_T length = strnlen(value, reader->dataSize - reader->dataPos - 1);
  std::memcpy(destination, value, length);
  destination[length] = '\0';
  reader->dataPos += length + 1;
  if (reader->dataPos > reader->dataSize) reader->dataPos = reader->dataSize;
  return destination;
}

SIZE_T QMD_ValueLength(const QmdReader* reader) {
  if (reader == nullptr || reader->data == nullptr || reader->dataPos >= reader->dataSize) return 0;
  return strnlen(reader->data + reader->dataPos, reader->dataSize - reader->dataPos - 1);
}

const char* QMD_NextValue(QmdReader* reader) {
  // The values stay where they are: every one is terminated inside the section (the extra zero
  // byte ends the last), so the parser reads them in place instead of copying each one.
  if (reader->data == nullptr || reader->dataPos >= reader->dataSize) return "";
  const char* value = reader->data + reader->dataPos;
  reader->dataPos += strnlen(value, reader->dataSize - reader->dataPos - 1) + 1;
  if (reader->dataPos > reader->dataSize) reader->dataPos = reader->dataSize;
  return value;
}

LONG QMD_ParseInt(const char* text) {
  if (text == nullptr) return 0;
  bool negative = false;
  if (*text == '+' || *text == '-') {
    negative = *text == '-';
    ++text;
  }
  DWORD value = 0;  // wraps like the 32-bit arithmetic of the format's readers
  while (*text >= '0' && *text <= '9') {
    value = value * 10u + static_cast<DWORD>(*text - '0');
    ++text;
  }
  if (negative) value = 0u - value;
  return static_cast<LONG>(value);
}

DWORD QMD_ParseVersion(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  const char* point = std::strchr(text, '.');
  if (point == nullptr) return static_cast<DWORD>(QMD_ParseInt(text)) << 16;

  char major[16] = {};
  const SIZE_T majorLength = static_cast<SIZE_T>(point - text);
  // Digits beyond the width of a 32-bit number cannot change its low bits in a way that matters
  // more than the wrap itself; keep the copy bounded.
  std::memcpy(major, text, majorLength < sizeof(major) - 1 ? majorLength : sizeof(major) - 1);
  char minor[16] = {};
  std::strncpy(minor, point + 1, 15);
  SIZE_T minorLength = std::strlen(minor);
  while (minorLength < 3) minor[minorLength++] = '0';
  const DWORD majorValue = static_cast<DWORD>(QMD_ParseInt(major));
  const DWORD minorValue = static_cast<DWORD>(QMD_ParseInt(minor));
  return (majorValue << 16) | (minorValue & 0xFFFF);
}

DWORD QMD_ParseTag(const char* text) {
  if (text == nullptr) return 0;
  LONG c[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4 && text[i] != '\0'; ++i) c[i] = static_cast<signed char>(text[i]);
  const DWORD value =
      ((static_cast<DWORD>(c[3]) * 256u + static_cast<DWORD>(c[2])) * 256u + static_cast<DWORD>(c[1])) * 256u +
      static_cast<DWORD>(c[0]);
  return value;
}

LONG QMD_CodePageFromLcid(DWORD lcid) {
  if (lcid == 0) return static_cast<LONG>(GetACP());
  const int needed = GetLocaleInfoA(lcid, LOCALE_IDEFAULTANSICODEPAGE, nullptr, 0);
  if (needed <= 0) return -1;
  char* text = static_cast<char*>(QMD_Alloc(static_cast<SIZE_T>(needed) + 1));
  if (text == nullptr) return -1;
  LONG codePage = -1;
  if (GetLocaleInfoA(lcid, LOCALE_IDEFAULTANSICODEPAGE, text, needed) > 0) codePage = QMD_ParseInt(text);
  QMD_Free(text);
  return codePage;
}

WCHAR* QMD_AnsiToWide(WCHAR* destination, const char* source, LONG codePage) {
  if (destination == nullptr) return nullptr;
  if (source == nullptr) {
    destination[0] = u'\0';
    return destination;
  }
  const UINT cp = codePage == -1 ? GetACP() : static_cast<UINT>(codePage);
  const int bytes = static_cast<int>(std::strlen(source)) + 1;
  // A code page the platform cannot convert falls back to the ANSI code page, as a failed
  // code-page query does.
  if (MultiByteToWideChar(cp, 0, source, bytes, destination, bytes) == 0 &&
      MultiByteToWideChar(GetACP(), 0, source, bytes, destination, bytes) == 0)
    destination[0] = u'\0';
  return destination;
}

void QMD_ReadWideString(WCHAR* destination, SIZE_T capacity, QmdReader* reader) {
  const char* value = QMD_NextValue(reader);
  const SIZE_T length = std::strlen(value);
  if (destination == nullptr || length >= capacity || length >= 256) return;
  WCHAR converted[256] = {};
  QMD_AnsiToWide(converted, value, reader->codePage);
  std::memcpy(destination, converted, (length + 1) * sizeof(WCHAR));
}
