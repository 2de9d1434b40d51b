/*
 * Drives the formatting, bounded string, comparison and MulDiv calls declared by plat/kernel.h and
 * compares their results with exact expected text and numbers. The format tests go through two
 * variadic helpers that turn a call into a std::string, so one comparison covers a whole line of
 * conversions. The later tests call the functions directly on small stack buffers, because there
 * the return code and the state of the buffer after a cut matter as much as the text. Several
 * tests reuse one buffer from step to step, so the order of their lines counts.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "plat/kernel.h"
#include "plat/path_translation.h"

namespace {

// Passes 255 of the 256 units as the limit, so n is at most 255 and writing buffer[n] stays in
// range. The terminator is added by hand because the formatter writes none when the text fits the
// limit exactly. A negative result becomes "<cut>", which keeps a truncated case from looking like
// real output.
std::string Wide(const WCHAR* format, ...) {
  WCHAR buffer[256];
  va_list args;
  va_start(args, format);
  int n = _vsnwprintf(buffer, 255, format, args);
  va_end(args);
  if (n < 0) return "<cut>";
  buffer[n] = 0;
  return XlUtf8FromUtf16(buffer);
}

std::string Narrow(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  int n = _vsnprintf(buffer, 255, format, args);
  va_end(args);
  if (n < 0) return "<cut>";
  buffer[n] = 0;
  return buffer;
}

TEST(Format, WideFormatterFollowsThePlatformsStringRules) {
  // Plain %s means wide text in the wide formatter and narrow text in the narrow one, and %S means
  // the opposite kind. %ls and %hs name the width outright and behave the same in both.
  EXPECT_EQ(Wide(u"%s|%ls|%hs|%S", u"w1", u"w2", "n1", "n2"), "w1|w2|n1|n2");
  EXPECT_EQ(Wide(u"%c%c%hc", u'x', 0x263A, 'y'), "x\u263Ay");
  EXPECT_EQ(Wide(u"[%5s][%-5s][%.2s]", u"ab", u"ab", u"abcdef"), "[   ab][ab   ][ab]");
  EXPECT_EQ(Wide(u"%s", static_cast<const WCHAR*>(nullptr)), "(null)");
}

TEST(Format, NarrowFormatterFollowsThePlatformsStringRules) {
  EXPECT_EQ(Narrow("%s|%hs|%ls|%S", "n1", "n2", u"w1", u"w2"), "n1|n2|w1|w2");
  EXPECT_EQ(Narrow("%c%C", 'a', u'b'), "ab");
}

TEST(Format, IntegersFollowThePlatformsSizes) {
  // "l" is the platform's 32-bit long; I64 and ll are 64-bit.
  EXPECT_EQ(Narrow("%d %i %u %ld %lu", -5, 7, 4000000000u, static_cast<LONG>(-9), static_cast<ULONG>(4000000000u)),
            "-5 7 4000000000 -9 4000000000");
  // Minus one shifted left by 40 is -1099511627776, which needs more than 32 bits, so a conversion
  // that read only a 32-bit argument would fail here.
  EXPECT_EQ(Narrow("%I64d %lld %I64X", static_cast<LONGLONG>(-1) << 40, 123456789012ll, 0xABCDEF0123ull),
            "-1099511627776 123456789012 ABCDEF0123");
  EXPECT_EQ(Narrow("%x %X %08X %#x %o", 255u, 255u, 0xBEEFu, 255u, 8u), "ff FF 0000BEEF 0xff 10");
  // The h prefix keeps the low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(Narrow("%+d % d %05d %-4d| %.3d %hd %hu", 3, 3, -42, 7, 5, 70000, 70000), "+3  3 -0042 7   | 005 4464 4464");
  // Each * takes an int from the arguments ahead of the value: width 4 for 1, left-aligned width 3
  // for 2, precision 3 for 4.
  EXPECT_EQ(Narrow("%*d|%-*d|%.*d", 4, 1, 3, 2, 3, 4), "   1|2  |004");
  EXPECT_EQ(Narrow("%Iu %zu", static_cast<SIZE_T>(1) << 33, static_cast<SIZE_T>(9)), "8589934592 9");
}

TEST(Format, PointersAreSixteenUpperCaseDigits) {
  EXPECT_EQ(Wide(u"%p", reinterpret_cast<void*>(0x1234abcdull)), "000000001234ABCD");
  EXPECT_EQ(Wide(u"%p", nullptr), "0000000000000000");
}

TEST(Format, PercentSignsAndUnknownConversions) {
  // An unknown conversion is copied through with its percent sign, and so is a lone percent sign
  // at the end.
  EXPECT_EQ(Narrow("100%% %q %"), "100% %q %");
  EXPECT_EQ(Narrow("%.2f %e", 3.14159, 1000.0), "3.14 1.000000e+03");
}

TEST(Format, BoundedFormatterReportsCutText) {
  WCHAR buffer[8];
  EXPECT_EQ(_snwprintf(buffer, 4, u"%s", u"abc"), 3);
  EXPECT_EQ(buffer[3], 0);
  EXPECT_EQ(_snwprintf(buffer, 3, u"%s", u"abc"), 3);  // fits exactly: not terminated
  EXPECT_EQ(_snwprintf(buffer, 2, u"%s", u"abc"), -1);
  EXPECT_EQ(buffer[0], u'a');
  EXPECT_EQ(buffer[1], u'b');
}

TEST(StringCch, CopyCatAndPrintfReportTruncation) {
  WCHAR d[4];
  EXPECT_EQ(StringCchCopyW(d, 4, u"abc"), S_OK);
  EXPECT_EQ(StringCchCopyW(d, 4, u"abcd"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(d), u"abc");
  EXPECT_EQ(StringCchCopyW(d, 0, u"a"), E_INVALIDARG);
  EXPECT_EQ(StringCchCopyW(d, 4, u"a"), S_OK);
  EXPECT_EQ(StringCchCatW(d, 4, u"bc"), S_OK);
  EXPECT_EQ(StringCchCatW(d, 4, u"d"), STRSAFE_E_INSUFFICIENT_BUFFER);
  // Unlike a refused call, a cut one still fills the buffer: 12345 leaves three digits and the
  // terminator in four units.
  EXPECT_EQ(StringCchPrintfW(d, 4, u"%d", 12345), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(d), u"123");
  SIZE_T length = 99;
  EXPECT_EQ(StringCchLengthW(u"hello", 10, &length), S_OK);
  EXPECT_EQ(length, 5u);
  // The limit counts the terminator, so "hello" needs 6; with 5 no terminator is found in range
  // and the call fails.
  EXPECT_EQ(StringCchLengthW(u"hello", 5, &length), E_INVALIDARG);
  char a[3];
  EXPECT_EQ(StringCchPrintfA(a, 3, "%s", "xyz"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_STREQ(a, "xy");
}

TEST(Strings, LengthsCopiesAndComparisons) {
  EXPECT_EQ(lstrlenW(u"abc"), 3);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  WCHAR d[8];
  // The count of 4 includes the terminator, leaving room for three characters.
  lstrcpynW(d, u"abcdef", 4);
  EXPECT_EQ(std::u16string(d), u"abc");
  lstrcpyW(d, u"ab");
  lstrcatW(d, u"cd");
  EXPECT_EQ(std::u16string(d), u"abcd");
  EXPECT_EQ(lstrcmpiW(u"QPF10S.DLL", u"qpf10s.dll"), 0);
  EXPECT_EQ(lstrcmpiW(u"\u00e9t\u00e9", u"\u00c9T\u00c9"), 0);
  EXPECT_LT(lstrcmpW(u"a", u"b"), 0);
  EXPECT_GT(lstrcmpW(u"b", u"a"), 0);
  EXPECT_NE(lstrcmpW(u"a", u"A"), 0);
  WCHAR up[] = u"mixed \u0434\u00fc";
  // Converts in place, so the text must be a writable array and not a literal.
  CharUpperW(up);
  EXPECT_EQ(std::u16string(up), u"MIXED \u0414\u00dc");
}

TEST(MulDiv, RoundsHalfAwayFromZeroAndRefusesOverflow) {
  // 7*1/2 is 3.5 and gives 4, and the negative gives -4. Both a zero divisor and a quotient beyond
  // 32 bits give -1. 0x7FFFFFFF*2/2 must still succeed, so the product has to be held in more than
  // 32 bits before the division.
  struct Case {
    int a, b, c, expected;
  } cases[] = {{10, 72, 600, 1},   {5, 255, 31, 41},   {-5, 255, 31, -41},       {7, 1, 2, 4},
               {-7, 1, 2, -4},     {1, 1, 0, -1},      {0x7FFFFFFF, 2, 1, -1},   {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
               {300, 72, -600, -36}};
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

}  // namespace
