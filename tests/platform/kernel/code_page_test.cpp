/*
 * Converts text between UTF-16 and single-byte, double-byte, UTF-8 and symbol code pages, and
 * checks the bytes, lengths, flags and error codes. Encode and Decode wrap the two conversion
 * calls so that whole results can be compared, and the sample table runs through both. Tests of
 * size queries and failures call the functions directly, because the helpers turn a failure into
 * an empty result. The last test changes the ANSI code page and sets it back, since the setting
 * outlives the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/kernel.h"
#include "plat/kernel_control.h"

namespace {

// The length is passed explicitly, so no terminator appears in the result. Output is limited to 64
// bytes, and a failed call returns 0 and gives an empty vector. Bytes are widened through unsigned
// char so that 0x80 and above do not turn negative.
std::vector<unsigned> Encode(UINT cp, const std::u16string& text, BOOL* usedDefault = nullptr) {
  char out[64];
  int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out, sizeof out, nullptr, usedDefault);
  std::vector<unsigned> bytes;
  for (int i = 0; i < n; ++i) bytes.push_back(static_cast<unsigned char>(out[i]));
  return bytes;
}

// The reverse of Encode, limited to 64 UTF-16 units; a failed conversion gives an empty string.
std::u16string Decode(UINT cp, const std::vector<unsigned>& bytes, DWORD flags = 0) {
  std::string in;
  for (unsigned b : bytes) in.push_back(static_cast<char>(b));
  WCHAR out[64];
  int n = MultiByteToWideChar(cp, flags, in.data(), static_cast<int>(in.size()), out, 64);
  return std::u16string(out, static_cast<std::size_t>(n > 0 ? n : 0));
}

struct Sample {
  UINT cp;
  std::u16string text;
  std::vector<unsigned> bytes;
};

// Byte values from the public code-page tables.
const Sample kSamples[] = {
    {1252, u"A\u20ac\u0160\u00ff\u2122", {0x41, 0x80, 0x8A, 0xFF, 0x99}},
    {932, u"\u65e5\u672cA\uff71", {0x93, 0xFA, 0x96, 0x7B, 0x41, 0xB1}},
    {936, u"\u4e2d\u56fd", {0xD6, 0xD0, 0xB9, 0xFA}},
    {949, u"\ud55c\uad6d", {0xC7, 0xD1, 0xB1, 0xB9}},
    {950, u"\u4e2d\u6587", {0xA4, 0xA4, 0xA4, 0xE5}},
    {CP_UTF8, u"\u00e9\u4e2d", {0xC3, 0xA9, 0xE4, 0xB8, 0xAD}},
    {CP_SYMBOL, u"\uf061\uf0b7\uf0ff", {0x61, 0xB7, 0xFF}},
};

// Both U+0062 and U+F062 encode to 0x62, but decoding yields the private-use form, so Latin text
// does not survive a round trip and is tested here in one direction. U+0100 and U+F100 lie just
// past the two accepted ranges.
TEST(CodePages, TheSymbolPageTakesPrivateUseAndLatinOneAlike) {
  EXPECT_EQ(Encode(CP_SYMBOL, u"ab\u00b7"), (std::vector<unsigned>{0x61, 0x62, 0xB7}));
  BOOL used = FALSE;
  EXPECT_EQ(Encode(CP_SYMBOL, u"\u0100\uf100", &used), (std::vector<unsigned>{'?', '?'}));
  EXPECT_TRUE(used);
}

TEST(CodePages, ConvertBothWaysCharacterByCharacter) {
  for (const auto& s : kSamples) {
    EXPECT_EQ(Encode(s.cp, s.text), s.bytes) << "code page " << s.cp;
    EXPECT_EQ(Decode(s.cp, s.bytes), s.text) << "code page " << s.cp;
  }
}

TEST(CodePages, UnmappableCharactersBecomeTheDefaultCharacter) {
  BOOL used = FALSE;
  EXPECT_EQ(Encode(1252, u"a\u0100b", &used), (std::vector<unsigned>{'a', '?', 'b'}));
  EXPECT_TRUE(used);
  // Cleared so that the TRUE left by the first conversion cannot be mistaken for the result of the
  // second.
  used = FALSE;
  EXPECT_EQ(Encode(932, u"\u65e5", &used), (std::vector<unsigned>{0x93, 0xFA}));
  EXPECT_FALSE(used);
  char out[4];
  int n = WideCharToMultiByte(1252, 0, u"\u0100", 1, out, 4, "*", nullptr);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(out[0], '*');
}

TEST(CodePages, InvalidMultiByteInput) {
  // A lead byte at the end of the input.
  EXPECT_EQ(Decode(932, {0x41, 0x93}), u"A\u30fb");
  // The strict flag turns the same lone lead byte into an error, even when only the size is asked
  // for.
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "\x93", 1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(Decode(CP_UTF8, {0xC3}), u"\ufffd");
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3", 1, nullptr, 0), 0);
}

TEST(CodePages, SizeQueriesTerminatorsAndShortBuffers) {
  // A length of -1 includes the terminator: two bytes for the kanji, one for A and one for the
  // null make 4.
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65e5A", -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
  char small[2];
  // Three bytes are needed and two are available. The result is 0, not the number that would have
  // fitted.
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65e5A", 2, small, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(WideCharToMultiByte(12345, 0, u"a", 1, small, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // UTF-8 can encode every character, so passing a default character is an error.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, small, 2, "?", nullptr), 0);
}

// The cases sit on both sides of the range limits. In page 932 the bytes 0xA0..0xDF between the
// two lead ranges stand alone, as 0xB1 does in the sample table.
TEST(CodePages, LeadBytesOfTheDoubleBytePages) {
  struct Case {
    UINT cp;
    BYTE b;
    BOOL lead;
  } cases[] = {{932, 0x80, FALSE}, {932, 0x81, TRUE},  {932, 0x9F, TRUE},  {932, 0xA0, FALSE}, {932, 0xDF, FALSE},
               {932, 0xE0, TRUE},  {932, 0xFC, TRUE},  {932, 0xFD, FALSE}, {936, 0x81, TRUE},  {936, 0xFE, TRUE},
               {936, 0xFF, FALSE}, {949, 0x80, FALSE}, {950, 0xA4, TRUE},  {1252, 0x81, FALSE}};
  for (const auto& c : cases) EXPECT_EQ(IsDBCSLeadByteEx(c.cp, c.b), c.lead) << c.cp << " " << int(c.b);
}

TEST(CodePages, TheAnsiCodePageIsInjectable) {
  EXPECT_EQ(GetACP(), 1252u);
  XlSetAnsiCodePage(932);
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_TRUE(IsDBCSLeadByte(0x93));
  EXPECT_EQ(Encode(CP_ACP, u"\u65e5"), (std::vector<unsigned>{0x93, 0xFA}));
  WCHAR out[4];
  ULONG written = 0;
  // The literal is split because the hex escape would otherwise take in the A as another digit.
  // Sizes here are in bytes: two characters make 4.
  RtlMultiByteToUnicodeN(out, sizeof out, &written, "\x93\xFA" "A", 3);
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(out[0], u'\u65e5');
  EXPECT_EQ(out[1], u'A');
  CPINFO info;
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  EXPECT_EQ(info.MaxCharSize, 2u);
  // LeadByte holds pairs of first and last values, so the first range is 0x81..0x9F.
  EXPECT_EQ(info.LeadByte[0], 0x81);
  EXPECT_EQ(info.LeadByte[1], 0x9F);
  // Setting 0 brings back the default of 1252, which the check at the top of this test expects.
  XlSetAnsiCodePage(0);
  EXPECT_EQ(GetACP(), 1252u);
}

}  // namespace
