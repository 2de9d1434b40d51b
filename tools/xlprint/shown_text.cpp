/*
 * Makes arbitrary bytes printable: Shown walks the text, copies printable ASCII and most valid
 * UTF-8, and turns the rest into backslash escapes. SequenceLength decides what is valid and Hex
 * formats the numeric escapes. CutValue works apart from them and only shortens, without escaping.
 */
#include "tools/xlprint/shown_text.h"

#include <cstdio>
#include <string>

namespace {

void Hex(std::string* out, const char* form, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, form, value);
  *out += buffer;
}

// The length of the UTF-8 sequence at text[i], 0 when it is not a whole, shortest one.
std::size_t SequenceLength(const std::string& text, std::size_t i, unsigned* code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned lead = byte(i);
  std::size_t length = 0;
  unsigned value = 0, least = 0;
  // C0 and C1 are left out because they could only begin overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, value = lead & 0x1F, least = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, value = lead & 0x0F, least = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, value = lead & 0x07, least = 0x10000;
  else return 0;
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 80 A8 goes from 0x2 to 0x80 to 0x2028.
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  // E0 80 80 decodes to 0, below 0x800, so it is rejected as overlong; ED A0 80 gives the
  // surrogate 0xD800.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

}  // namespace

std::string Shown(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: Hex(&out, "\\x%02x", c);
      }
      ++i;
      continue;
    }
    unsigned code = 0;
    const std::size_t length = SequenceLength(text, i, &code);
    if (length == 0) {
      // Only one byte is consumed, so a valid character right after a broken one is still
      // recognised.
      Hex(&out, "\\x%02x", c);
      ++i;
      continue;
    }
    // C1 controls (CSI among them) and the line and paragraph separators.
    if (code <= 0x9F || code == 0x2028 || code == 0x2029) Hex(&out, "\\u%04x", code);
    else out.append(text, i, length);
    i += length;
  }
  return out;
}

std::string CutValue(const std::string& value) {
  if (value.size() <= kShownValueBytes) return value;
  // The size check above makes this a valid index. If it falls on the third byte of a character,
  // end steps back two to the lead byte and the whole character is dropped.
  std::size_t end = kShownValueBytes;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  return value.substr(0, end) + "... (" + std::to_string(value.size()) + " bytes)";
}
