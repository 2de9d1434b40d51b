/*
 * Checks resource and string lookup against small tables that this program registers for itself
 * and against the table of a loaded test module. Lookups go from a module handle to an entry, then
 * to its size and bytes, with a null handle standing for the program. Strings registered one by
 * one are also read back as blocks of sixteen, the form in which RT_STRING resources are stored.
 * The tests share the constant tables, so adding an entry can change what they expect, above all
 * the exact size of string block 1.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "plat/kernel.h"
#include "plat/kernel_control.h"

namespace {

const BYTE kVersion[] = {1, 2, 3, 4};
const BYTE kMetrics[] = {'p', 'f', 'm'};
// The last entry shares its bytes with the second but declares 2 of the 3, so a size of 2 shows
// that the named entry was found.
const XlResourceEntry kEntries[] = {
    {RT_VERSION, 1, kVersion, sizeof kVersion},
    {256, 1000, kMetrics, sizeof kMetrics},
    {u"FONTMETRICS", u"Courier", kMetrics, 2},
};
XL_RESOURCES(resource_test_entries, kEntries);

// Two string tables from different files of one module (here: two arrays of this program).
const XlStringResource kStringsA[] = {{1, u"first"}, {17, u"seventeen"}};
// Strings 1, 2 and 3 fall into one block although they come from two arrays, so the arrays have to
// be merged before a block can be built.
const XlStringResource kStringsB[] = {{2, u"second"}, {3, u""}};
XL_STRING_RESOURCES(resource_test_strings_a, kStringsA);
XL_STRING_RESOURCES(resource_test_strings_b, kStringsB);

TEST(Resources, RegisteredEntriesAreFoundByIntegerOrName) {
  HMODULE exe = GetModuleHandleW(nullptr);
  HRSRC r = FindResourceW(exe, MAKEINTRESOURCEW(1), RT_VERSION);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(exe, r), 4u);
  auto* data = static_cast<const BYTE*>(LockResource(LoadResource(exe, r)));
  EXPECT_EQ(std::memcmp(data, kVersion, 4), 0);
  r = FindResourceW(nullptr, MAKEINTRESOURCEW(1000), MAKEINTRESOURCEW(256));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, r), 3u);
  r = FindResourceW(exe, u"courier", u"FontMetrics");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(exe, r), 2u);
  // "#1000" is the text form of the integer name 1000 and must reach the same entry.
  EXPECT_NE(FindResourceW(exe, u"#1000", u"#256"), nullptr);

  // The error tells how far the search got: RT_VERSION exists but has no name 2, while RT_BITMAP
  // has no entries at all.
  EXPECT_EQ(FindResourceW(exe, MAKEINTRESOURCEW(2), RT_VERSION), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceW(exe, MAKEINTRESOURCEW(1), RT_BITMAP), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}

TEST(Resources, StringsFromSeveralTablesOfOneModule) {
  WCHAR buffer[16];
  EXPECT_EQ(LoadStringW(nullptr, 1, buffer, 16), 5);
  EXPECT_EQ(std::u16string(buffer), u"first");
  EXPECT_EQ(LoadStringW(nullptr, 2, buffer, 16), 6);
  // Room for 4 units leaves 3 characters and the terminating zero, and the result counts the
  // characters copied, not the full nine.
  EXPECT_EQ(LoadStringW(nullptr, 17, buffer, 4), 3);
  EXPECT_EQ(std::u16string(buffer), u"sev");
  EXPECT_EQ(LoadStringW(nullptr, 3, buffer, 16), 0);  // an empty string is no string
  EXPECT_EQ(LoadStringW(nullptr, 99, buffer, 16), 0);
  EXPECT_EQ(buffer[0], 0);
  LPCWSTR direct = nullptr;
  // With a size of 0 the buffer argument receives a pointer to the stored string, and the result
  // is still its length. The comparison below reads up to a zero unit, so one must follow the
  // text.
  EXPECT_EQ(LoadStringW(nullptr, 2, reinterpret_cast<LPWSTR>(&direct), 0), 6);
  EXPECT_EQ(std::u16string(direct), u"second");
  char narrow[4];
  EXPECT_EQ(LoadStringA(nullptr, 1, narrow, 4), 3);
  EXPECT_STREQ(narrow, "fir");
}

TEST(Resources, StringBlocksHaveThePlatformsLayout) {
  // A block's number is the string id divided by 16, plus 1: ids 1 to 3 give block 1 and id 17
  // gives block 2.
  HRSRC block = FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_STRING);  // strings 0..15
  ASSERT_NE(block, nullptr);
  auto* p = static_cast<const BYTE*>(LoadResource(nullptr, block));
  DWORD size = SizeofResource(nullptr, block);
  // 16 lengths; string 1 "first" and string 2 "second" (string 3 is empty).
  EXPECT_EQ(size, 16u * 2 + (5 + 6) * 2);
  EXPECT_EQ(p[0], 0);  // string 0 absent
  EXPECT_EQ(p[2], 5);
  EXPECT_EQ(p[4], 'f');
  EXPECT_EQ(p[5], 0);
  // String 2 has its length at byte 14: two lengths take bytes 0 to 3 and the five 16-bit units of
  // "first" take bytes 4 to 13.
  EXPECT_EQ(p[14], 6);
  HRSRC second = FindResourceW(nullptr, MAKEINTRESOURCEW(2), RT_STRING);  // strings 16..31
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(3), RT_STRING), nullptr);
}

TEST(Resources, EachModuleHasItsOwnTableWhichGoesWithIt) {
  HMODULE m = LoadLibraryW(u"KTESTMOD.DLL");
  ASSERT_NE(m, nullptr);
  HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(7), RT_RCDATA);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::memcmp(LockResource(LoadResource(m, r)), "mod", 3), 0);
  // Neither module's lookup falls back to the other's table.
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(7), RT_RCDATA), nullptr);
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(1), RT_VERSION), nullptr);
  WCHAR buffer[32];
  EXPECT_EQ(LoadStringW(m, 5, buffer, 32), 13);
  EXPECT_EQ(LoadStringW(nullptr, 5, buffer, 32), 0);
  FreeLibrary(m);
  // The freed handle is now unknown, which gives an error of its own instead of a missing type or
  // name.
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(7), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
}

}  // namespace
