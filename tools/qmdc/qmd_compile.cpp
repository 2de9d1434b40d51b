// Source text to .QMD image.
#include <cctype>
#include <cstdlib>

#include "contracts/formats/qmd_format.h"
#include "tools/qmdc/qmd_names_table.h"
#include "tools/qmdc/qmd_text.h"

namespace {

// Compiles in one pass by recursive descent, filling two lists side by side: tokens_ takes
// keywords, value tokens and end tokens, and data_ takes the values' bytes. Nothing links a value
// token to its text but order, so the nth value token owns the nth string. Run does not reset this
// state, so one object compiles one text.
class Compiler {
 public:
  explicit Compiler(const std::string& text) : text_(text) {}

  // Parses everything first and lays out the image only once the sizes are known, so a failure
  // leaves the caller's image as it was. On failure line_ is where scanning stopped, which may be
  // past the faulty word when blanks or comments were skipped after it.
  bool Run(std::vector<std::uint8_t>* image, std::string* error) {
    bool ok = Top();
    if (!ok) {
      *error = "line " + std::to_string(line_) + ": " + message_;
      return false;
    }
    const std::size_t tokenBytes = 2 * tokens_.size();
    // The sections follow each other without gaps. With the 80-byte header, Device { [2] "ON" }
    // makes three tokens (keyword, 2, end) and the data "ON" plus its NUL: data starts at 80 + 6 =
    // 86 and the image ends at 89.
    const std::size_t size = QMD_HEADER_SIZE + tokenBytes + data_.size();
    // The header keeps offsets in 32 bits, so a larger size would be cut by the casts below.
    if (size > 0xFFFFFFFFu) {
      *error = "the description is too large";
      return false;
    }
    // Zero filling gives a defined value to the header bytes that none of the stores below sets.
    image->assign(size, 0);
    std::uint8_t* p = image->data();
    QMD_PutU32(p + QMD_HDR_END_OFFSET, static_cast<DWORD>(size));
    QMD_PutU32(p + QMD_HDR_TOKEN_OFFSET, QMD_HEADER_SIZE);
    QMD_PutU32(p + QMD_HDR_DATA_OFFSET, static_cast<DWORD>(QMD_HEADER_SIZE + tokenBytes));
    QMD_PutU32(p + QMD_HDR_STAMP, stamp_);
    QMD_PutU32(p + QMD_HDR_END_MARK, QMD_END_MARK);
    for (std::size_t i = 0; i < tokens_.size(); ++i) QMD_PutU16(p + QMD_HEADER_SIZE + 2 * i, tokens_[i]);
    for (std::size_t i = 0; i < data_.size(); ++i) p[QMD_HEADER_SIZE + tokenBytes + i] = static_cast<std::uint8_t>(data_[i]);
    return true;
  }

 private:
  // Returns false so that a caller can report and leave in one statement. A later call replaces
  // the message, which is how String() turns the general "expected" text of Expect into its own.
  bool Fail(const std::string& m) {
    message_ = m;
    return false;
  }

  // The one place that counts lines. That is enough because no other token may contain a line
  // break: a raw one inside a value is an error. A comment stops before its line break so that the
  // next turn counts it.
  void SkipSpace() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  bool AtEnd() {
    SkipSpace();
    return pos_ >= text_.size();
  }

  // Gives an empty string, and consumes nothing but blanks, when the next character cannot be part
  // of a word. Callers must test for that, or they would stay on the same character.
  std::string Word() {
    SkipSpace();
    std::size_t start = pos_;
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  bool Expect(char c) {
    SkipSpace();
    if (pos_ >= text_.size() || text_[pos_] != c) return Fail(std::string("expected '") + c + "'");
    ++pos_;
    return true;
  }

  bool Peek(char c) {
    SkipSpace();
    return pos_ < text_.size() && text_[pos_] == c;
  }

  // Takes the whole word or nothing: "12ab" is refused because conversion stops at the "a". An
  // empty word needs its own test, since strtoul would report 0 with nothing left over.
  bool Number(const std::string& w, unsigned long max, unsigned long* v) {
    if (w.empty()) return false;
    char* end = nullptr;
    *v = std::strtoul(w.c_str(), &end, 0);
    return *end == '\0' && *v <= max;
  }

  // Blanks are skipped only before the opening quote. From there on bytes are taken as they stand,
  // so spaces and # belong to the value.
  bool String() {
    if (!Expect('"')) return Fail("expected a quoted value");
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') return Fail("unterminated value");
      const char c = text_[pos_++];
      if (c == '"') break;
      // The reader ends a value at its first NUL: one inside would cut the value and shift
      // every later one, so a raw NUL is refused as \x00 is.
      if (c == '\0') return Fail("a value cannot hold a NUL byte");
      if (c != '\\') {
        data_.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) return Fail("unterminated value");
      const char e = text_[pos_++];
      if (e == '"' || e == '\\') {
        data_.push_back(e);
      } else if (e == 'x' && pos_ + 2 <= text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_])) &&
                 std::isxdigit(static_cast<unsigned char>(text_[pos_ + 1]))) {
        // Exactly two digits are used, so \x414 is the byte 0x41 followed by the character 4.
        const int b = static_cast<int>(std::strtoul(text_.substr(pos_, 2).c_str(), nullptr, 16));
        if (b == 0) return Fail("a value cannot hold a NUL byte");
        data_.push_back(static_cast<char>(b));
        pos_ += 2;
      } else {
        return Fail("unknown escape in value");
      }
    }
    // The terminator is written for an empty value too. Without that byte the reader would pair
    // each later value token with the wrong string.
    data_.push_back('\0');
    return true;
  }

  // [N] "text"
  bool Value() {
    // The caller has already seen the bracket with Peek, which also skipped the blanks before it.
    ++pos_;  // '['
    const std::string w = Word();
    unsigned long v = 0;
    // Zero is kept out because a 0 token closes a block in the token section.
    if (!Number(w, QMD_LAST_VALUE_TOKEN, &v) || v == 0) return Fail("value token must be 1 .. 0x100");
    if (!Expect(']')) return false;
    // Token and text are appended in the same call, which keeps the two sections in step.
    tokens_.push_back(static_cast<std::uint16_t>(v));
    return String();
  }

  // Items until '}' (inside a block) or the end of the text (top level).
  bool Items(bool top, int depth) {
    for (;;) {
      // Running out of text is the normal end at the top level, but leaves a block open anywhere
      // deeper.
      if (AtEnd()) return top ? true : Fail("missing '}'");
      if (Peek('}')) {
        if (top) return Fail("unexpected '}'");
        // Only the brace is consumed here; the caller that opened the block appends its end token.
        ++pos_;
        return true;
      }
      if (Peek('[')) {
        // The reader takes values only as items of a keyword block.
        if (top) return Fail("a value belongs inside a keyword block");
        if (!Value()) return false;
        continue;
      }
      const std::string w = Word();
      if (w.empty()) return Fail("unexpected character");
      // Inside a block "end" is not special and goes through the keyword lookup like any other
      // word. At the top level it does not stop the compiler: what follows is still compiled.
      if (top && w == "end") {
        tokens_.push_back(QMD_TOKEN_END);
        continue;
      }
      if (top && w == "stamp") return Fail("stamp must come first");
      std::uint16_t keyword = 0;
      if (!QmdKeywordFromName(w, &keyword)) return Fail("unknown keyword " + w);
      tokens_.push_back(keyword);
      if (!Peek('{')) {
        // A mark standing alone gets neither a block nor an end token. Inside a block the same
        // keyword must have braces.
        if (top && (keyword == QMD_KW_MARK1 || keyword == QMD_KW_MARK2)) continue;
        return Fail("expected '{' after " + w);
      }
      ++pos_;
      // Bounds the recursion. The outermost block is met at depth 0, so 200 nested blocks pass and
      // the 201st fails, the same limit the dumper applies.
      if (depth >= 200) return Fail("blocks nest too deep");
      if (!Items(false, depth + 1)) return false;
      tokens_.push_back(QMD_TOKEN_END);
    }
  }

  bool Top() {
    // A byte order mark is how some editors begin a UTF-8 file; it is not part of the text.
    constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
    if (text_.compare(0, 3, kUtf8Bom) == 0) pos_ = 3;
    // An empty description would be a file the driver reads as no printer at all.
    if (AtEnd()) return Fail("the source holds no description (nothing but blanks and comments)");
    SkipSpace();
    // Remembers the place before the first word, because only reading the word tells whether it is
    // the stamp.
    const std::size_t save = pos_;
    const int saveLine = line_;
    if (Word() == "stamp") {
      unsigned long v = 0;
      if (!Number(Word(), 0xFFFFFFFFul, &v)) return Fail("stamp needs a number");
      stamp_ = static_cast<std::uint32_t>(v);
    } else {
      // The first word was not a stamp, so it is given back for Items to read as a keyword.
      pos_ = save;
      line_ = saveLine;
    }
    return Items(true, 0);
  }

  // A reference, not a copy: the source text must outlive the compiler.
  const std::string& text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::string message_;
  // Stays 0 when the source has no stamp line.
  std::uint32_t stamp_ = 0;
  std::vector<std::uint16_t> tokens_;
  std::vector<char> data_;
};

}  // namespace

bool QmdCompileText(const std::string& text, std::vector<std::uint8_t>* image, std::string* error) {
  Compiler compiler(text);
  return compiler.Run(image, error);
}

const char* QmdTextSyntaxHelp() {
  return R"(Source syntax (one description per file, UTF-8 or ASCII text):
  stamp 0x00000000          optional first line: the header stamp (header offset 44)
  # comment                 to the end of the line; not kept in the binary
  Name { ... }              a keyword block; Name is a keyword name (General, Device, Papers,
                            Paper, ...) or its number written 0x1F3
  Name { [2] "ON" }         inside a block, [N] "text" is value token N (1 .. 0x100) with its
                            value; N is decimal or 0x hex; there are no values outside blocks
  Mark1 / Mark2             stand alone at the top level (keywords 0x101 and 0x102)
  end                       a 0 token at the top level (the reader stops there)
Values are bytes of the description's ANSI code page: \" and \\ escape, \xHH gives any byte
but 0; a value holds no NUL byte, raw or escaped. --dump prints the canonical layout: two-space
indents, a block with only values on one line; compiling a canonical text and dumping it again
gives the same text.)";
}
