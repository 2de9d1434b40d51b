/*
 * Renders a finished or still running Decoding as text. A listing walks the items in file order
 * and sends each through FormatItem, which picks the vector by the item's kind, takes the entry at
 * its index and hands operators and packets to their own helpers; the errors follow at the end.
 * The summary relies on the per-code operator counts instead of the operators, so it also works
 * when those were not kept. Nothing is shared between calls: helpers return a string or append to
 * the one passed in.
 */
#include "tools/xldump/xl_listing.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "tools/xldump/xl_vocabulary.h"

namespace xldump {
namespace {

constexpr size_t kDataPreviewBytes = 16;
// The packet attribute that carries the secure-print password; listings do not show it.
constexpr uint16_t kSecurePrintPasswordAttribute = 19;

// Eight digits are a minimum, not a limit: offsets past 4 GiB grow the column up to 16 digits,
// which the buffer still holds.
std::string OffsetText(uint64_t offset) {
  char text[24];
  std::snprintf(text, sizeof text, "%08llx", static_cast<unsigned long long>(offset));
  return text;
}

// Text with every byte outside printable ASCII shown as \xNN.
std::string Printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // The backslash is escaped too, so a literal \x41 in the input comes out as \x5Cx41 and cannot
    // be mistaken for an escaped byte.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

std::string HexBytes(const std::vector<uint8_t>& bytes, size_t limit) {
  std::string out;
  char text[4];
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    std::snprintf(text, sizeof text, "%02X", bytes[i]);
    if (!out.empty()) out.push_back(' ');
    out += text;
  }
  // The dots tell a cut list from a complete one: 20 bytes with a limit of 16 give 16 pairs and
  // the dots, exactly 16 bytes give no dots.
  if (bytes.size() > limit) out += " ...";
  return out;
}

std::string Number(const Value& value, size_t i) {
  char text[40];
  if (value.isReal()) {
    // %g keeps six significant digits, so a real 1234567 is listed as 1.23457e+06; integers take
    // the other branch and stay exact.
    std::snprintf(text, sizeof text, "%g", value.at(i));
  } else {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value.intAt(i)));
  }
  return text;
}

// Listings get passed around; the secrets a job carries in its PJL lines are not shown in them.
std::string MaskSecrets(const std::string& text) {
  static const char* const kSecretKeys[] = {"PWD=", "PASSWD=", "PASSWORD=", "PIN="};
  for (const char* key : kSecretKeys) {
    const size_t at = text.find(key);
    if (at != std::string::npos) return text.substr(0, at + std::string(key).size()) + "****";
  }
  return text;
}

const char* LineEndName(LineEnd end) {
  switch (end) {
    case LineEnd::LF: return "LF";
    case LineEnd::CRLF: return "CRLF";
    default: return "no line end";
  }
}

std::string ValueTypeName(const Value& value) {
  std::string name = DataTypeName(value.type);
  switch (value.shape) {
    case DataShape::Array: return name + "_array[" + std::to_string(value.size()) + "]";
    case DataShape::XY: return name + "_xy";
    case DataShape::Box: return name + "_box";
    default: return name;
  }
}

bool LooksLikeText(const Value& value) {
  // An empty array is refused here and is therefore listed as () instead of as an empty quoted
  // string.
  if (value.type != DataType::UByte || value.shape != DataShape::Array || value.size() == 0) return false;
  for (double e : value.elements) {
    if (e < 0x20 || e >= 0x7F) return false;
  }
  return true;
}

void ListOperator(const Operator& op, std::string& out) {
  const char* marker = op.framed ? "> " : "  ";
  // Attributes come before the operator line because the stream carries them in that order, so the
  // offsets in the left column keep rising.
  for (const Attribute& a : op.attributes) {
    const char* name = a.name();
    char line[64];
    // An id without a name is shown as its number, such as #300. The temporary string behind
    // c_str() lives until the snprintf call has ended.
    std::snprintf(line, sizeof line, "      %-22s ", name ? name : ("#" + std::to_string(a.id)).c_str());
    out += OffsetText(a.offset) + marker + line + ValueTypeName(a.value) + "  " + FormatAttributeValue(a) + "\n";
  }
  const char* name = op.name();
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", op.code);
  out += OffsetText(op.offset) + marker + (name ? name : "?") + " (" + code + ")\n";
  if (op.data.present) {
    out += OffsetText(op.data.offset) + marker + "      data " + std::to_string(op.data.bytes.size()) + " bytes: " +
           HexBytes(op.data.bytes, kDataPreviewBytes) + "\n";
  }
}

bool PrintableText(const std::vector<uint8_t>& bytes, size_t from) {
  for (size_t i = from; i < bytes.size(); ++i) {
    if (bytes[i] < 0x20 || bytes[i] >= 0x7F) return false;
  }
  return true;
}

// What a packet attribute's value most likely holds, from its size and shape alone (the
// attribute numbers are the maker's and their forms are not all known here).
std::string PacketValueHint(const std::vector<uint8_t>& v) {
  if (v.size() == 1) return " (= " + std::to_string(v[0]) + ")";
  if (v.size() == 2) return " (= " + std::to_string(v[0] << 8 | v[1]) + ")";
  // The sizes 1, 2 and 4 are settled as big-endian numbers before the string forms are tried, so
  // 03 41 42 43 is shown as a number and not as "ABC". Each byte is widened to uint32_t first, as
  // shifting a promoted int of 0x80 or more by 24 would overflow.
  if (v.size() == 4) {
    return " (= " + std::to_string(uint32_t{v[0]} << 24 | uint32_t{v[1]} << 16 | uint32_t{v[2]} << 8 | v[3]) + ")";
  }
  // Two bytes of code, one of length, then text: 00 05 02 41 42 has size 5 = 3 + 2 and gives code
  // 5 "AB". The size test comes first because v[2] is read right after it.
  if (v.size() >= 3 && v.size() == 3u + v[2] && PrintableText(v, 3)) {
    return " (code " + std::to_string(v[0] << 8 | v[1]) + " \"" + std::string(v.begin() + 3, v.end()) + "\")";
  }
  // A length byte and its text: 04 41 42 43 44 gives "ABCD". An empty value stops at the size test
  // and gets no hint.
  if (v.size() >= 1 && v.size() == 1u + v[0] && PrintableText(v, 1)) {
    return " (\"" + std::string(v.begin() + 1, v.end()) + "\")";
  }
  return "";
}

void ListPacket(const Packet& p, std::string& out) {
  const char* name = PacketOpcodeName(p.opcode);
  char head[160];
  std::snprintf(head, sizeof head, "PACKET opcode %u (%s) flags 0x%02X length %u", p.opcode, name ? name : "?",
                p.flags, p.length);
  out += OffsetText(p.offset) + "  " + head;
  if (p.userCode != 0xFFFF0000u || p.passwordCode != 0) {
    char codes[64];
    std::snprintf(codes, sizeof codes, " user %u password ****", p.userCode);
    out += codes;
  }
  out += "\n";
  if (p.opcode == 107) out += "          entries " + std::to_string(p.listCount) + "\n";
  for (const PacketAttribute& a : p.attributes) {
    // Only the length of this value is listed; the continue keeps it from the hex and hint output
    // below.
    if (a.id == kSecurePrintPasswordAttribute) {
      out += OffsetText(a.offset) + "      attribute " + std::to_string(a.id) + " [" + std::to_string(a.value.size()) +
             "] ****\n";
      continue;
    }
    out += OffsetText(a.offset) + "      attribute " + std::to_string(a.id) + " [" + std::to_string(a.value.size()) +
           "] " + HexBytes(a.value, 48) + PacketValueHint(a.value) + "\n";
  }
  if (p.opcode == 26) {
    out += "          block kind " + std::to_string(p.blockKind) + ", " + std::to_string(p.blockPayloadSize) +
           " stream bytes\n";
  } else if (p.opcode == 29) {
    // These strings are arbitrary bytes from the job, hence the escaping, which keeps a line break
    // inside one from splitting the listing line.
    for (const std::string& s : p.strings) out += "          string \"" + Printable(s) + "\"\n";
  } else if (p.attributes.empty() && !p.data.empty()) {
    out += "          data " + HexBytes(p.data, 48) + "\n";
  }
}

}  // namespace

std::string FormatAttributeValue(const Attribute& attribute) {
  const Value& value = attribute.value;
  if (LooksLikeText(value)) return "\"" + value.text() + "\"";
  if (value.shape == DataShape::Scalar) {
    std::string text = Number(value, 0);
    // Names are looked up by an unsigned value, so negatives are kept out: -1 would otherwise be
    // searched as 4294967295. Reals have no named values and print as plain numbers.
    if (!value.isReal() && value.at(0) >= 0) {
      if (const char* name = AttributeValueName(attribute.id, static_cast<uint32_t>(value.intAt(0)))) {
        return std::string(name) + " (" + text + ")";
      }
    }
    return text;
  }
  std::string out = "(";
  // Long arrays are cut to keep one line per attribute: 40 elements show the first 32 and then the
  // dots.
  const size_t shown = std::min<size_t>(value.size(), 32);
  for (size_t i = 0; i < shown; ++i) {
    if (i) out += ", ";
    out += Number(value, i);
  }
  if (value.size() > shown) out += ", ...";
  return out + ")";
}

std::string FormatItem(const Decoding& d, const ItemRef& item) {
  std::string out;
  switch (item.kind) {
    case ItemKind::Uel:
      out += OffsetText(item.offset) + (d.uels[item.index].framed ? "> " : "  ") + "UEL\n";
      break;
    case ItemKind::PjlLine: {
      const PjlLine& line = d.pjlLines[item.index];
      out += OffsetText(item.offset) + (line.framed ? "> " : "  ") + "PJL \"" + Printable(MaskSecrets(line.text)) + "\" [" +
             LineEndName(line.lineEnd) + "]\n";
      break;
    }
    case ItemKind::StreamHeader: {
      const StreamHeader& h = d.streamHeaders[item.index];
      const char* binding = h.binding == ')' ? "binary little-endian" : h.binding == '(' ? "binary big-endian" : "ASCII";
      out += OffsetText(item.offset) + (h.framed ? "> " : "  ") + "STREAM \"" + Printable(h.text) + "\" " + binding +
             ", class " + std::to_string(h.protocolClass) + "." + std::to_string(h.revision) + "\n";
      break;
    }
    // The index must still be valid in d. When operators are not kept, the vector holds just the
    // latest one, so such an item has to be formatted inside the onItem callback.
    case ItemKind::Operator: ListOperator(d.operators[item.index], out); break;
    case ItemKind::Packet: ListPacket(d.packets[item.index], out); break;
  }
  return out;
}

std::string FormatListing(const Decoding& d) {
  std::string out;
  // With keepOperators off items is empty, and the result is the errors alone.
  for (const ItemRef& item : d.items) out += FormatItem(d, item);
  out += FormatErrors(d);
  return out;
}

std::string FormatSummary(const Decoding& d) {
  std::map<std::string, size_t> counts;
  uint64_t operators = 0;
  for (size_t code = 0; code < d.operatorCounts.size(); ++code) {
    if (d.operatorCounts[code] == 0) continue;
    // A throwaway operator that carries just the code, to reach the name lookup.
    Operator op;
    op.code = static_cast<uint8_t>(code);
    const char* name = op.name();
    // Codes without a name share the single "?" entry, so their counts add up there.
    counts[name ? name : "?"] += d.operatorCounts[code];
    operators += d.operatorCounts[code];
  }
  const uint64_t pages = d.operatorCounts[0x43], sessions = d.operatorCounts[0x41];
  // Lines without a line end are in neither counter, so the two can sum to less than the number of
  // PJL lines.
  size_t lf = 0, crlf = 0;
  for (const PjlLine& line : d.pjlLines) {
    if (line.lineEnd == LineEnd::LF) ++lf;
    if (line.lineEnd == LineEnd::CRLF) ++crlf;
  }
  std::map<uint16_t, size_t> packetCounts;
  for (const Packet& p : d.packets) ++packetCounts[p.opcode];

  std::string out;
  out += "bytes: " + std::to_string(d.size) + "\n";
  out += "pages: " + std::to_string(pages) + "\n";
  out += "sessions: " + std::to_string(sessions) + "\n";
  out += "pjl lines: " + std::to_string(d.pjlLines.size()) + " (LF " + std::to_string(lf) + ", CRLF " +
         std::to_string(crlf) + ")\n";
  out += "packets: " + std::to_string(d.packets.size()) + "\n";
  for (const auto& [opcode, count] : packetCounts) {
    const char* name = PacketOpcodeName(opcode);
    out += "  " + std::to_string(opcode) + " " + (name ? name : "?") + " " + std::to_string(count) + "\n";
  }
  out += "operators: " + std::to_string(operators) + "\n";
  std::vector<std::pair<std::string, size_t>> byCount(counts.begin(), counts.end());
  // The pairs arrive from the map in name order and the stable sort keeps that order among equal
  // counts, which makes the output repeatable.
  std::stable_sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [name, count] : byCount) out += "  " + name + " " + std::to_string(count) + "\n";
  // Counts the errors kept; when errorsCut is set, more were found than this number says.
  out += "errors: " + std::to_string(d.errors.size()) + (d.errorsCut ? " (more not shown)" : "") + "\n";
  return out;
}

std::string FormatErrors(const Decoding& d) {
  std::string out;
  for (const Diagnostic& e : d.errors) out += "offset 0x" + OffsetText(e.offset) + ": " + e.reason + "\n";
  if (d.errorsCut) out += "(further errors not shown)\n";
  return out;
}

}  // namespace xldump
