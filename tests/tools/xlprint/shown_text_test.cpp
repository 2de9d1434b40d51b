// Outside text as messages show it: whatever could break the line or drive a terminal is an
// escape, letters of any script stay as they are.
#include "tools/xlprint/shown_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownText, ControlsAndBrokenBytesBecomeEscapes) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text, 42 & more", "plain text, 42 & more"},
      {"two\nlines\r\n", "two\\nlines\\r\\n"},
      {"tab\there", "tab\\there"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {std::string("nul\0in", 6), "nul\\x00in"},
      {"del\x7f", "del\\x7f"},
      {"\xc2\x9b" "31m", "\\u009b31m"},             // the one-character CSI
      {"\xc2\x85", "\\u0085"},                      // next line
      {"a\xe2\x80\xa8" "b", "a\\u2028b"},           // line separator
      {"Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x96\xa8", "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x96\xa8"},
      {"cut \xe6\x97", "cut \\xe6\\x97"},           // a sequence the text ends inside
      {"\xff\xfe", "\\xff\\xfe"},                   // never UTF-8
      {"\xc0\x8a", "\\xc0\\x8a"},                   // an overlong newline
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},          // a surrogate
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(c.text), c.shown) << c.shown;
}

}  // namespace
