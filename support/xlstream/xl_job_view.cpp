/*
 * Answers questions about a print job by scanning what the decoder produced: operators, PJL lines
 * and packets. The job is decoded once, at construction; the queries are const and walk those
 * lists afresh on each call. Operator lookups compare names through NameOf, while the font and
 * character collectors compare operator codes. Raster queries find the nth opening operator and
 * pass its index to the image decoders. Returned pointers lead into the view's own decoding, so
 * they must not outlive it.
 */
#include "support/xlstream/xl_job_view.h"

#include <algorithm>

#include "tools/xldump/xl_listing.h"

namespace xlstream {
namespace {

constexpr uint8_t kBeginFontHeader = 0x4F, kReadFontHeader = 0x50, kEndFontHeader = 0x51;
constexpr uint8_t kBeginChar = 0x52, kReadChar = 0x53, kEndChar = 0x54;

DecodedRaster Missing(const char* why) {
  DecodedRaster r;
  r.error = why;
  return r;
}

// An operator without a name becomes "?", so no string is built from a null pointer; unnamed
// operators all share that spelling.
std::string NameOf(const xldump::Operator& op) { return op.name() ? op.name() : "?"; }

std::optional<std::string> ValueAfter(const std::vector<xldump::PjlLine>& lines, const std::string& prefix) {
  for (const xldump::PjlLine& line : lines) {
    // rfind at position 0 is a starts-with test. The first matching line wins, and an empty value
    // comes back as "", distinct from nullopt.
    if (line.text.rfind(prefix, 0) == 0) return line.text.substr(prefix.size());
  }
  return std::nullopt;
}

}  // namespace

JobView::JobView(std::span<const uint8_t> bytes)
    : decoding_(xldump::Decode(bytes)), source_(bytes.begin(), bytes.end()) {}

JobView JobView::Fragment(std::span<const uint8_t> bytes) {
  JobView view(xldump::DecodeFragment(bytes));
  view.source_.assign(bytes.begin(), bytes.end());
  return view;
}

std::string JobView::errorText() const { return xldump::FormatErrors(decoding_); }

std::vector<std::string> JobView::operatorNames() const {
  std::vector<std::string> names;
  for (const xldump::Operator& op : decoding_.operators) names.push_back(NameOf(op));
  return names;
}

std::vector<std::string> JobView::operatorNamesBetween(size_t from, std::string_view until) const {
  std::vector<std::string> names;
  for (size_t i = from; i < decoding_.operators.size(); ++i) {
    std::string name = NameOf(decoding_.operators[i]);
    // The i > from test keeps the starting operator even when it is itself named `until`, so a
    // search from one BeginImage to "BeginImage" stops at the next one.
    if (i > from && name == until) break;
    names.push_back(std::move(name));
  }
  return names;
}

size_t JobView::count(std::string_view name) const {
  size_t n = 0;
  for (const xldump::Operator& op : decoding_.operators) n += NameOf(op) == name;
  return n;
}

std::optional<size_t> JobView::indexOf(std::string_view name, size_t from) const {
  for (size_t i = from; i < decoding_.operators.size(); ++i) {
    if (NameOf(decoding_.operators[i]) == name) return i;
  }
  return std::nullopt;
}

const xldump::Operator* JobView::first(std::string_view name, size_t from) const {
  auto index = indexOf(name, from);
  return index ? &decoding_.operators[*index] : nullptr;
}

const xldump::Operator* JobView::lastBefore(std::string_view name, size_t before) const {
  // The index is compared before it is decremented: before = 3 visits 2, 1, 0, and the unsigned i
  // cannot wrap inside the body.
  for (size_t i = std::min(before, decoding_.operators.size()); i-- > 0;) {
    if (NameOf(decoding_.operators[i]) == name) return &decoding_.operators[i];
  }
  return nullptr;
}

std::vector<const xldump::Operator*> JobView::all(std::string_view name) const {
  std::vector<const xldump::Operator*> found;
  for (const xldump::Operator& op : decoding_.operators) {
    if (NameOf(op) == name) found.push_back(&op);
  }
  return found;
}

bool JobView::containsInOrder(const std::vector<std::string>& names) const {
  size_t next = 0;
  for (const xldump::Operator& op : decoding_.operators) {
    // One operator advances next by at most one, so a name listed twice needs two operators. An
    // empty list is satisfied at once.
    if (next < names.size() && NameOf(op) == names[next]) ++next;
  }
  return next == names.size();
}

std::vector<std::string> JobView::pjlTexts() const {
  std::vector<std::string> texts;
  for (const xldump::PjlLine& line : decoding_.pjlLines) texts.push_back(line.text);
  return texts;
}

const xldump::PjlLine* JobView::findPjl(std::string_view prefix) const {
  for (const xldump::PjlLine& line : decoding_.pjlLines) {
    if (line.text.rfind(prefix, 0) == 0) return &line;
  }
  return nullptr;
}

std::optional<std::string> JobView::pjlSet(std::string_view key) const {
  // The "=" is part of the prefix, so a key does not match a longer key that begins with it.
  return ValueAfter(decoding_.pjlLines, "@PJL SET " + std::string(key) + "=");
}

std::optional<std::string> JobView::ticket(std::string_view key) const {
  return ValueAfter(decoding_.pjlLines, "@PJL COMMENT KYRPJL SET " + std::string(key) + "=");
}

const xldump::StreamHeader* JobView::streamHeader() const {
  return decoding_.streamHeaders.empty() ? nullptr : &decoding_.streamHeaders.front();
}

std::vector<uint16_t> JobView::packetOpcodes() const {
  std::vector<uint16_t> opcodes;
  for (const xldump::Packet& p : decoding_.packets) opcodes.push_back(p.opcode);
  return opcodes;
}

std::vector<uint16_t> JobView::packetAttributeIds() const {
  std::vector<uint16_t> ids;
  for (const xldump::Packet& p : decoding_.packets) {
    for (const xldump::PacketAttribute& a : p.attributes) ids.push_back(a.id);
  }
  return ids;
}

const xldump::PacketAttribute* JobView::packetAttribute(uint16_t id, size_t nth) const {
  for (const xldump::Packet& p : decoding_.packets) {
    for (const xldump::PacketAttribute& a : p.attributes) {
      // nth drops only when the id matches, because && skips the decrement otherwise; nth = 1
      // passes the first match and returns the second, even in a later packet.
      if (a.id == id && nth-- == 0) return &a;
    }
  }
  return nullptr;
}

std::vector<uint8_t> JobView::blockStream() const {
  std::vector<uint8_t> stream;
  for (const xldump::Packet& p : decoding_.packets) {
    if (p.opcode != 26 || p.blockPayloadSize == 0) continue;
    // Both offsets share one origin, while p.data starts after the packet header. A payload lying
    // 6 bytes past the header gives skip = 6, which leaves the block's leading fields out of the
    // joined stream.
    const size_t skip = static_cast<size_t>(p.blockPayloadOffset - p.offset - xldump::kPacketHeaderSize);
    stream.insert(stream.end(), p.data.begin() + static_cast<std::ptrdiff_t>(skip), p.data.end());
  }
  return stream;
}

DecodedRaster JobView::image(size_t nth) const {
  size_t from = 0;
  for (;;) {
    auto index = indexOf("BeginImage", from);
    if (!index) return Missing("no such image");
    // With nth = 1 and images opening at operators 4 and 20, the first pass lowers nth to 0 and
    // resumes at 5; the second decodes from 20.
    if (nth-- == 0) return DecodeImage(decoding_, *index);
    from = *index + 1;
  }
}

DecodedRaster JobView::rastPattern(size_t nth) const {
  size_t from = 0;
  for (;;) {
    auto index = indexOf("BeginRastPattern", from);
    if (!index) return Missing("no such raster pattern");
    if (nth-- == 0) return DecodeRastPattern(decoding_, *index);
    from = *index + 1;
  }
}

std::vector<FontDownload> JobView::fonts() const {
  std::vector<FontDownload> fonts;
  const auto& ops = decoding_.operators;
  for (size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].code != kBeginFontHeader) continue;
    FontDownload font;
    font.name = AttrText(ops[i], "FontName").value_or("");
    font.format = AttrInt(ops[i], "FontFormat").value_or(-1);
    font.beginIndex = i;
    // Joins the header pieces in operator order until the end operator, or to the end of the list
    // when there is none.
    for (size_t k = i + 1; k < ops.size() && ops[k].code != kEndFontHeader; ++k) {
      if (ops[k].code == kReadFontHeader) {
        font.header.insert(font.header.end(), ops[k].data.bytes.begin(), ops[k].data.bytes.end());
      }
    }
    fonts.push_back(std::move(font));
  }
  return fonts;
}

std::vector<CharDownload> JobView::chars() const {
  std::vector<CharDownload> chars;
  const auto& ops = decoding_.operators;
  for (size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].code != kBeginChar) continue;
    const std::string fontName = AttrText(ops[i], "FontName").value_or("");
    for (size_t k = i + 1; k < ops.size() && ops[k].code != kEndChar; ++k) {
      // Each ReadChar yields its own entry under the enclosing BeginChar's font name, so one
      // BeginChar can give several entries or none.
      if (ops[k].code != kReadChar) continue;
      CharDownload c;
      c.fontName = fontName;
      c.charCode = AttrInt(ops[k], "CharCode").value_or(-1);
      c.data = ops[k].data.bytes;
      c.readIndex = k;
      chars.push_back(std::move(c));
    }
  }
  return chars;
}

}  // namespace xlstream
