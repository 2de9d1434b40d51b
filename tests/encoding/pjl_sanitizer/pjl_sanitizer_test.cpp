// The PJL value sanitiser with hostile values: control characters and quotes removed, limits
// kept without splitting double-byte or UTF-8 characters, numeric ids reduced to digits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "encoding/pjl_sanitizer/pjl_sanitizer.h"

namespace {

std::string Quoted(const std::string& in, size_t maxBytes, unsigned codePage = 1252, size_t dstSize = 256,
                   PjlLeadByteTest test = nullptr) {
  std::string out(dstSize, '\xEE');
  const size_t n = PJL_SanitizeQuotedValue(out.data(), dstSize, in.data(), in.size(), maxBytes, codePage, test);
  EXPECT_EQ(out[n], '\0');
  EXPECT_EQ(std::strlen(out.c_str()), n);
  return out.substr(0, n);
}

TEST(PjlSanitizer, RemovesEverythingThatCouldEndOrBreakTheValue) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain name", "plain name"},
      {"a\rb\nc", "abc"},
      {"\x1b%-12345X@PJL", "%-12345X@PJL"},
      {"say \"hi\"", "say hi"},
      {std::string("nul\0after", 9), "nul"},
      {"\x01\x02\x1f\x7f", ""},
      {"caf\xe9 \xa0", "caf\xe9 \xa0"},  // single-byte code page: high bytes are characters
  };
  for (const Case& c : cases) EXPECT_EQ(Quoted(c.in, 255), c.out);
}

TEST(PjlSanitizer, KeepsTheLimitAndTheDestination) {
  EXPECT_EQ(Quoted(std::string(300, 'x'), 32), std::string(32, 'x'));
  EXPECT_EQ(Quoted(std::string(300, 'x'), 255, 1252, 10), std::string(9, 'x'));
  EXPECT_EQ(Quoted("\"\"\"abc", 2), "ab") << "the limit counts written bytes";
  char one[1] = {'z'};
  EXPECT_EQ(PJL_SanitizeQuotedValue(one, 1, "abc", 3, 10, 1252, nullptr), 0u);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(PJL_SanitizeQuotedValue(nullptr, 0, "abc", 3, 10, 1252, nullptr), 0u);
  char out[8];
  EXPECT_EQ(PJL_SanitizeQuotedValue(out, sizeof(out), nullptr, 5, 10, 1252, nullptr), 0u);
  EXPECT_EQ(out[0], '\0');
}

TEST(PjlSanitizer, NeverSplitsADoubleByteCharacter) {
  const std::string kana = "\x82\xa0";  // one character of code page 932
  EXPECT_EQ(Quoted("A" + kana + kana, 4, 932), "A" + kana);
  EXPECT_EQ(Quoted("A" + kana + kana, 5, 932), "A" + kana + kana);
  // A trail byte that looks like a quote or backslash in a single-byte view stays with its lead.
  EXPECT_EQ(Quoted("\x83\x5c", 10, 932), "\x83\x5c");
  // A lead byte without a proper trail byte is dropped, and what follows is judged on its own.
  EXPECT_EQ(Quoted("x\x82\"y", 10, 932), "xy");
  EXPECT_EQ(Quoted("x\x82\n", 10, 932), "x");
  EXPECT_EQ(Quoted("x\x82", 10, 932), "x");
  // The caller's lead-byte test takes precedence over the built-in ranges.
  auto none = [](unsigned, unsigned char) { return 0; };
  EXPECT_EQ(Quoted("A" + kana, 2, 932, 256, none), "A\x82");
  EXPECT_EQ(Quoted("\xa4\xa4\xa4", 2, 950), "\xa4\xa4");
}

TEST(PjlSanitizer, Utf8SequencesStayWhole) {
  const std::string euro = "\xE2\x82\xAC";
  EXPECT_EQ(Quoted(euro + euro, 5, kPjlCodePageUtf8), euro);
  EXPECT_EQ(Quoted("a\xE2\x82" "b", 10, kPjlCodePageUtf8), "ab") << "a broken sequence is dropped";
  EXPECT_EQ(Quoted("\xC0\xAF\"", 10, kPjlCodePageUtf8), "") << "overlong forms are not characters";
}

TEST(PjlSanitizer, NumericIdsKeepDigitsOnly) {
  char out[16];
  EXPECT_EQ(PJL_SanitizeNumericId(out, sizeof(out), "12\"34\r\n56 ab-7", 14, 10), 7u);
  EXPECT_STREQ(out, "1234567");
  EXPECT_EQ(PJL_SanitizeNumericId(out, sizeof(out), "99999999", 8, 4), 4u);
  EXPECT_STREQ(out, "9999");
  EXPECT_EQ(PJL_SanitizeNumericId(out, 3, "12345", 5, 10), 2u);
  EXPECT_STREQ(out, "12");
  EXPECT_EQ(PJL_SanitizeNumericId(out, sizeof(out), "none", 4, 10), 0u);
  EXPECT_STREQ(out, "");
}

}  // namespace
