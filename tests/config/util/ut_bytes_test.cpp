/*
 * Pins down small arithmetic, bit-copying and string helpers by feeding them literal inputs and
 * comparing exact results. The hypotenuse is also compared with a slow counting loop that serves
 * as its definition. The tests share no fixture; the one piece of shared state is the ANSI code
 * page, which the conversion test changes and sets back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "config/util/ut_bytes.h"
#include "config/util/ut_strings.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"

namespace {

TEST(UtHypot, KnownValues) {
  // For 3 and 4, k = 0 gives 0 and k = 1 gives 11, which reaches 9, so the result is 4 + 1 + 1 =
  // 6. A zero side skips the formula: 0 and -7 give 7, not 8.
  struct Case {
    LONG a, b, expected;
  } cases[] = {{0, -7, 7}, {-5, 0, 5}, {3, 4, 6}, {1, 1, 3}, {0, 0, 0}, {-3, -4, 6}, {100, 1, 102}};
  for (const auto& c : cases) EXPECT_EQ(UT_Hypot(c.a, c.b), c.expected) << c.a << "," << c.b;
}

TEST(UtHypot, MatchesTheCountingDefinitionAndFinishesOnLargeValues) {
  // The definition: the first k >= 0 with (2B + 2 + k) k >= S², result B + k + 1.
  for (LONG a = 1; a < 60; a += 7) {
    for (LONG b = 1; b < 60; b += 5) {
      LONG big = a > b ? a : b, small = a > b ? b : a, k = 0;
      while ((2 * big + 2 + k) * k < small * small) ++k;
      EXPECT_EQ(UT_Hypot(a, b), big + k + 1) << a << "," << b;
    }
  }
  EXPECT_EQ(UT_Hypot(50000, 50000), 50000);  // S² wraps in 32 bits: the larger side
  // S² is 900000000 here and still fits in 32 bits; the definition gives k = 10000 and so 50001.
  EXPECT_GT(UT_Hypot(40000, 30000), 49000);
}

TEST(UtBytes, NibbleAndBitPairTables) {
  int nibbles = 0, pairs = 0;
  for (int b = 0; b < 256; ++b) {
    nibbles += UT_NibblesDiffer(static_cast<BYTE>(b)) ? 1 : 0;
    pairs += UT_BitPairsDiffer(static_cast<BYTE>(b)) ? 1 : 0;
  }
  // The two nibbles are equal in 16 of the 256 values, which leaves 240.
  EXPECT_EQ(nibbles, 240);
  // A byte counts as equal when each nibble repeats its own bit pair, as 0x5A (01 01 10 10) does.
  // Four choices per nibble make 16 such bytes. 0x77 has equal nibbles but differs here, since 01
  // is not 11.
  EXPECT_EQ(pairs, 240);
  EXPECT_FALSE(UT_NibblesDiffer(0x77));
  EXPECT_TRUE(UT_NibblesDiffer(0x78));
  for (BYTE b : {0x00, 0x05, 0x0A, 0x0F, 0x50, 0xA5, 0xFF, 0x5A}) EXPECT_FALSE(UT_BitPairsDiffer(b)) << int(b);
  for (BYTE b : {0x01, 0x06, 0x77, 0xF1}) EXPECT_TRUE(UT_BitPairsDiffer(b)) << int(b);
}

TEST(UtBytes, CopyBitsAtAnOffset) {
  const BYTE src[] = {0xAB, 0xCD, 0xEF};
  BYTE out[3] = {};
  UT_CopyBitsAt(out, src, 4, 2, 3);  // start byte 0, shift 4; a byte follows the two
  EXPECT_EQ(out[0], 0xBC);
  EXPECT_EQ(out[1], 0xDE);
  UT_CopyBitsAt(out, src, 12, 2, 3);  // start byte 1: the last byte has nothing after it
  EXPECT_EQ(out[0], 0xDE);
  EXPECT_EQ(out[1], 0xF0);
  UT_CopyBitsAt(out, src, 8, 2, 3);  // whole bytes
  EXPECT_EQ(out[0], 0xCD);
  EXPECT_EQ(out[1], 0xEF);
  UT_CopyBitsAt(out, src, 16, 3, 3);  // past the end of the source: zeros, never a read beyond it
  EXPECT_EQ(out[0], 0xEF);
  EXPECT_EQ(out[1], 0x00);
  EXPECT_EQ(out[2], 0x00);
}

TEST(UtBytes, ShiftRowLeft) {
  const BYTE src[] = {0x81, 0xC3, 0xFF};
  BYTE out[3] = {};
  UT_ShiftRowLeft(src, out, 10, 1);  // 11 source bits; two output bytes
  EXPECT_EQ(out[0], 0x03);           // 1000 0001 1 -> 0000 0011
  EXPECT_EQ(out[1], 0x86);           // 1100 0011 << 1
  // 16 bits shifted by 1 need 17 source bits, so the top bit of the third byte now comes in and
  // 0x86 becomes 0x87.
  UT_ShiftRowLeft(src, out, 16, 1);
  EXPECT_EQ(out[0], 0x03);
  EXPECT_EQ(out[1], 0x87);
  UT_ShiftRowLeft(src, out, 5, 3);  // fits in the first byte
  EXPECT_EQ(out[0], 0x08);
}

TEST(UtStrings, CopyReportsWhetherTheSourceFitted) {
  WCHAR d[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_FALSE(UT_CopyStringW(d, u"abcd", 4));
  EXPECT_EQ(std::u16string(d), u"abc");
  EXPECT_TRUE(UT_CopyStringW(d, u"ab", 4));
  EXPECT_EQ(d[2], 0);
  EXPECT_EQ(d[3], 0);
  EXPECT_TRUE(UT_CopyStringW(d, u"abc", 4));
  EXPECT_FALSE(UT_CopyStringW(d, u"a", 0));
  EXPECT_FALSE(UT_CopyStringW(nullptr, u"a", 4));
  EXPECT_FALSE(UT_CopyStringW(d, nullptr, 4));
}

TEST(UtStrings, FormatIsBoundedAndTerminated) {
  WCHAR d[6];
  EXPECT_EQ(UT_FormatString(d, 6, u"%d-%s", 42, u"ab"), 5);
  EXPECT_EQ(std::u16string(d), u"42-ab");
  // Six characters and a terminator do not fit in 6, so the result is negative, while the buffer
  // still holds a terminated five-character string.
  EXPECT_LT(UT_FormatString(d, 6, u"%d-%s", 42, u"abc"), 0);
  EXPECT_EQ(std::u16string(d), u"42-ab");
  EXPECT_EQ(UT_FormatString(d, 0, u"x"), 0);
  EXPECT_EQ(UT_FormatString(nullptr, 6, u"x"), 0);
}

TEST(UtStrings, AnsiConversionsUseTheAnsiCodePage) {
  char ansi[16];
  EXPECT_STREQ(UT_WideToAnsi(ansi, u"caf\u00e9"), "caf\xE9");
  XlSetAnsiCodePage(932);
  UT_WideToAnsi(ansi, u"\u65e5\u672c");
  EXPECT_EQ(std::string(ansi), "\x93\xFA\x96\x7B");
  WCHAR wide[16];
  // The literal is split because a hex escape takes every hex digit that follows: joined, the A
  // would become part of \xFA.
  EXPECT_EQ(std::u16string(UT_AnsiToWide(wide, "\x93\xFA" "A")), u"\u65e5A");
  XlSetAnsiCodePage(0);
  EXPECT_EQ(UT_WideToAnsi(nullptr, u"x"), nullptr);
  EXPECT_STREQ(UT_WideToAnsi(ansi, nullptr), "");
  EXPECT_EQ(std::u16string(UT_AnsiToWide(wide, nullptr)), u"");
}

}  // namespace
