// .QMD image to source text, in the canonical layout.
#include <cstdio>
#include <memory>

#include "contracts/formats/qmd_format.h"
#include "tools/qmdc/qmd_names_table.h"
#include "tools/qmdc/qmd_text.h"

namespace {

// One item of the token tree. The block flag tells which part is in use: value for a value token,
// items for a keyword block.
struct Node {
  std::uint16_t token;
  std::string value;                         // value tokens
  std::vector<std::unique_ptr<Node>> items;  // blocks
  bool block = false;
};

// Reads the image with two cursors: pos_ walks the tokens and dataPos_ the strings, which moves on
// by one string for each value token met. Each top-level block is read whole into a tree before it
// is printed, because its layout depends on what it contains.
class Dumper {
 public:
  explicit Dumper(const std::vector<std::uint8_t>& image) : image_(image) {}

  // Text is collected in out_ and handed over only on success, so a bad image does not leave half
  // a listing with the caller.
  bool Run(std::string* text, std::string* error) {
    if (!Open()) {
      *error = message_;
      return false;
    }
    char line[32];
    std::snprintf(line, sizeof(line), "stamp 0x%08X\n", QMD_GetU32(image_.data() + QMD_HDR_STAMP));
    out_ = line;
    while (pos_ < tokenEnd_) {
      const std::uint16_t t = Token();
      // A 0 token outside any block ends the listing; tokens after it are not printed.
      if (t == QMD_TOKEN_END) {
        out_ += "end\n";
        break;
      }
      Node node;
      // Marks have no items and no end token, so they must not go through Read, which would take
      // the following tokens as their contents.
      if (QMD_IsKeyword(t) && (t == QMD_KW_MARK1 || t == QMD_KW_MARK2)) {
        out_ += QmdKeywordName(t) + "\n";
        continue;
      }
      if (!Read(t, &node, 0)) {
        *error = message_;
        return false;
      }
      Print(node, 0);
    }
    *text = out_;
    return true;
  }

 private:
  bool Fail(const std::string& m) {
    message_ = m;
    return false;
  }

  // Checks the header before any offset is used. The later reads rely on the order proved here:
  // tokens, then data, then end, all inside the image.
  bool Open() {
    if (image_.size() < QMD_HEADER_SIZE) return Fail("shorter than the 80-byte header");
    const std::uint8_t* p = image_.data();
    const DWORD end = QMD_GetU32(p + QMD_HDR_END_OFFSET);
    const DWORD tokens = QMD_GetU32(p + QMD_HDR_TOKEN_OFFSET);
    const DWORD data = QMD_GetU32(p + QMD_HDR_DATA_OFFSET);
    if (QMD_GetU32(p + QMD_HDR_END_MARK) != QMD_END_MARK || end == 0) return Fail("not a printer description header");
    if (tokens > data || data > end || end > image_.size()) return Fail("section offsets out of order or past the end");
    pos_ = tokens;
    // Rounds the token section down to whole 2-byte tokens. With tokens at 80 and data at 87,
    // tokenEnd_ is 86 and the odd byte is left out, so Token() cannot take half a token.
    tokenEnd_ = tokens + (data - tokens) / 2 * 2;
    dataPos_ = data;
    dataEnd_ = end;
    return true;
  }

  // Does no check of its own: callers must first see that pos_ is below tokenEnd_.
  std::uint16_t Token() {
    const std::uint16_t t = QMD_GetU16(image_.data() + pos_);
    pos_ += 2;
    return t;
  }

  // Fills a node from a token already taken. A value token takes the next string of the data
  // section; any other token opens a block, whose items are read recursively up to its 0 token.
  bool Read(std::uint16_t t, Node* node, int depth) {
    node->token = t;
    if (QMD_IsValueToken(t)) {
      if (dataPos_ >= dataEnd_) return Fail("a value token has no value left in the data section");
      while (dataPos_ < dataEnd_ && image_[dataPos_] != 0) node->value.push_back(static_cast<char>(image_[dataPos_++]));
      if (dataPos_ >= dataEnd_) return Fail("the last value has no terminator");
      // Steps over the NUL, so that the next value token starts on its own string.
      ++dataPos_;
      return true;
    }
    node->block = true;
    if (depth >= 200) return Fail("blocks nest deeper than 200");
    for (;;) {
      if (pos_ >= tokenEnd_) return Fail("the token section ends inside a block");
      const std::uint16_t k = Token();
      if (k == QMD_TOKEN_END) return true;
      auto child = std::make_unique<Node>();
      if (!Read(k, child.get(), depth + 1)) return false;
      node->items.push_back(std::move(child));
    }
  }

  static std::string Quote(const std::string& v) {
    std::string q = "\"";
    for (const char c : v) {
      // Without the unsigned type a byte such as 0xE9 could be negative, fail the range test and
      // print as FFFFFFE9.
      const unsigned char b = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        q += '\\';
        q += c;
      } else if (b < 0x20 || b >= 0x7F) {
        char hex[8];
        // Always two digits, as the compiler expects, so a digit that follows in the value is not
        // taken into the escape.
        std::snprintf(hex, sizeof(hex), "\\x%02X", b);
        q += hex;
      } else {
        q += c;
      }
    }
    return q + "\"";
  }

  static std::string ValueText(const Node& n) {
    char t[16];
    // Small tokens print in decimal, larger ones in hex: 2 gives [2] and 16 gives [0x10]. The
    // compiler reads both.
    if (n.token < 0x10)
      std::snprintf(t, sizeof(t), "[%u] ", static_cast<unsigned>(n.token));
    else
      std::snprintf(t, sizeof(t), "[0x%X] ", static_cast<unsigned>(n.token));
    return t + Quote(n.value);
  }

  void Print(const Node& n, int depth) {
    const std::string indent(2 * depth, ' ');
    if (!n.block) {
      out_ += indent + ValueText(n) + "\n";
      return;
    }
    // An empty block counts as holding only values, so it prints on one line as a name followed by
    // { }.
    bool onlyValues = true;
    for (const auto& c : n.items) onlyValues = onlyValues && !c->block;
    if (onlyValues) {
      std::string line = indent + QmdKeywordName(n.token) + " {";
      for (const auto& c : n.items) line += " " + ValueText(*c);
      out_ += line + " }\n";
      return;
    }
    out_ += indent + QmdKeywordName(n.token) + " {\n";
    for (const auto& c : n.items) Print(*c, depth + 1);
    out_ += indent + "}\n";
  }

  const std::vector<std::uint8_t>& image_;
  std::size_t pos_ = 0, tokenEnd_ = 0, dataPos_ = 0, dataEnd_ = 0;
  std::string out_;
  std::string message_;
};

}  // namespace

bool QmdDumpImage(const std::vector<std::uint8_t>& image, std::string* text, std::string* error) {
  Dumper dumper(image);
  return dumper.Run(text, error);
}
