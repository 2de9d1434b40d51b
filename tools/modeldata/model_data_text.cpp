// Texts of the model data: a quoted word of a data file (UTF-8, with escapes) read into the UTF-16
// units the driver's tables hold, and those units written as a C++ array.
#include <cstdio>
#include <sstream>

#include "tools/modeldata/model_data.h"

namespace modeldata {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Append(std::uint32_t point, std::u16string* out) {
  if (point < 0x10000) {
    out->push_back(static_cast<char16_t>(point));
    return;
  }
  point -= 0x10000;
  out->push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
  out->push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
}

// One UTF-8 sequence at text[*at]: its code point, *at past it; FALSE for a malformed, overlong
// or surrogate sequence.
bool Utf8(const std::string& text, size_t* at, std::uint32_t* point) {
  const unsigned char lead = static_cast<unsigned char>(text[*at]);
  int more = 0;
  std::uint32_t p = 0, least = 0;
  if (lead < 0x80) {
    *point = lead;
    ++*at;
    return true;
  }
  if ((lead & 0xE0) == 0xC0) more = 1, p = lead & 0x1F, least = 0x80;
  else if ((lead & 0xF0) == 0xE0) more = 2, p = lead & 0x0F, least = 0x800;
  else if ((lead & 0xF8) == 0xF0) more = 3, p = lead & 0x07, least = 0x10000;
  else return false;
  if (*at + more >= text.size()) return false;
  for (int i = 1; i <= more; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[*at + i]);
    if ((c & 0xC0) != 0x80) return false;
    p = (p << 6) | (c & 0x3F);
  }
  if (p < least || p > 0x10FFFF || (p >= 0xD800 && p <= 0xDFFF)) return false;
  *point = p;
  *at += more + 1;
  return true;
}

}  // namespace

bool ReadText(const std::string& word, std::u16string* out, std::string* why) {
  out->clear();
  if (word.size() < 2 || word.front() != '"') {
    *why = "'" + word + "' is not a quoted text";
    return false;
  }
  size_t at = 1;
  while (at < word.size()) {
    const char c = word[at];
    if (c == '"') {
      if (at + 1 != word.size()) {
        *why = "text " + word + " goes on after its closing quote";
        return false;
      }
      return true;
    }
    if (c == '\\') {
      const char e = at + 1 < word.size() ? word[at + 1] : '\0';
      if (e == '\\' || e == '"') {
        out->push_back(static_cast<char16_t>(e));
        at += 2;
        continue;
      }
      // \uXXXX: a character by its number, four hex digits, never half of a surrogate pair.
      std::uint32_t point = 0;
      bool sound = e == 'u' && at + 6 <= word.size();
      for (size_t i = 2; sound && i < 6; ++i) {
        const int d = HexDigit(word[at + i]);
        sound = d >= 0;
        point = point * 16 + static_cast<std::uint32_t>(d < 0 ? 0 : d);
      }
      if (!sound || (point >= 0xD800 && point <= 0xDFFF) || point == 0) {
        *why = "text " + word + " has a bad escape at '" + word.substr(at, 6) + "' (\\\\, \\\" or \\uXXXX)";
        return false;
      }
      Append(point, out);
      at += 6;
      continue;
    }
    std::uint32_t point;
    if (!Utf8(word, &at, &point)) {
      *why = "text " + word + " is not UTF-8";
      return false;
    }
    if (point < 0x20) {
      *why = "text " + word + " holds a control character";
      return false;
    }
    Append(point, out);
  }
  *why = "text " + word + " has no closing quote";
  return false;
}

std::string Utf16Array(const std::u16string& text) {
  std::ostringstream o;
  o << "{";
  for (char16_t u : text) {
    char hex[12];
    std::snprintf(hex, sizeof hex, "0x%04X, ", static_cast<unsigned>(u));
    o << hex;
  }
  o << "0}";
  return o.str();
}

}  // namespace modeldata
