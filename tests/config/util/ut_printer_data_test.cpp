/*
 * Tests storing driver settings as printer data, plain or split into numbered chunks, and reading
 * registry values with defaults. The fixture installs one printer in a simulated spooler and opens
 * it. Tests write through the UT_ functions and often look at the result through Stored, which
 * asks the spooler directly, so a mistake shared by writer and reader would still show. Size
 * arguments go in as capacity and come back as a byte count, so they are set again before each
 * read.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "config/util/ut_printer_data.h"
#include "config/util/ut_registry.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/spooler.h"
#include "plat/spooler_control.h"

namespace {

class PrinterDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XlSpoolerReset();
    XlPrinterSetup setup;
    setup.name = u"Test Printer";
    setup.driverName = u"Test Driver";
    ASSERT_TRUE(XlSpoolerInstallPrinter(setup));
    ASSERT_TRUE(OpenPrinterW(u"Test Printer", &printer_, nullptr));
  }
  void TearDown() override {
    ClosePrinter(printer_);
    XlSpoolerReset();
  }
  // The present flag separates a value that exists but is empty from one that does not exist,
  // since both give an empty vector.
  std::vector<BYTE> Stored(const std::u16string& name, BOOL* present = nullptr) {
    return XlSpoolerPrinterData(u"Test Printer", name, nullptr, present);
  }
  static std::vector<BYTE> Pattern(std::size_t n) {
    std::vector<BYTE> v(n);
    // i * 7 alone repeats every 256 bytes, which would make all full chunks identical. Adding i /
    // 256 tells them apart: byte 0 is 0 and byte 1024 is 4, so swapped chunks are noticed.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>(i * 7 + i / 256);
    return v;
  }
  HANDLE printer_ = nullptr;
};

TEST_F(PrinterDataTest, PlainValuesWithDefaults) {
  EXPECT_EQ(UT_GetPrinterDataDword(printer_, nullptr, u"RenderMode", 256), 256u);
  ASSERT_TRUE(UT_SetPrinterDataDword(printer_, nullptr, u"RenderMode", 3));
  EXPECT_EQ(UT_GetPrinterDataDword(printer_, nullptr, u"RenderMode", 256), 3u);
  WCHAR text[8];
  DWORD size = sizeof text;
  // The size is in bytes: 16 bytes hold seven characters and the terminator, so "Default name" is
  // cut to "Default". FALSE tells the caller that the text is the default and not a stored value.
  EXPECT_FALSE(UT_GetPrinterDataString(printer_, nullptr, u"PPCurPName", u"Default name", text, &size));
  EXPECT_EQ(std::u16string(text), u"Default");  // cut to the buffer, terminated
  // Stored as 6 bytes with no terminator; the string getter has to add one, as the comparison with
  // "abc" shows.
  const WCHAR unterminated[] = {u'a', u'b', u'c'};
  ASSERT_TRUE(UT_SetPrinterDataBinary(printer_, nullptr, u"PPCurPName", reinterpret_cast<const BYTE*>(unterminated),
                                      sizeof unterminated));
  size = sizeof text;
  EXPECT_TRUE(UT_GetPrinterDataString(printer_, nullptr, u"PPCurPName", u"x", text, &size));
  EXPECT_EQ(std::u16string(text), u"abc");
  BYTE raw[2];
  size = sizeof raw;
  EXPECT_FALSE(UT_GetPrinterDataRaw(printer_, nullptr, u"PPCurPName", raw, &size));
  // A buffer of 2 bytes is too small for the value, and the size comes back as the 6 bytes needed.
  EXPECT_EQ(size, sizeof unterminated);
}

TEST_F(PrinterDataTest, WritingMakesChunksOfAtMost1024Bytes) {
  std::vector<BYTE> value = Pattern(2048);
  ASSERT_TRUE(UT_WriteChunkedPrinterData(printer_, nullptr, u"DeviceOption", value.data(), 2048));
  EXPECT_EQ(Stored(u"DeviceOption01"), std::vector<BYTE>(value.begin(), value.begin() + 1024));
  EXPECT_EQ(Stored(u"DeviceOption02"), std::vector<BYTE>(value.begin() + 1024, value.end()));
  BOOL present = FALSE;
  EXPECT_TRUE(Stored(u"DeviceOption03", &present).empty());
  EXPECT_TRUE(present);  // a multiple of 1024 ends with an empty chunk
  Stored(u"DeviceOption04", &present);
  EXPECT_FALSE(present);

  std::vector<BYTE> back(2048);
  DWORD size = 2048;
  ASSERT_TRUE(UT_ReadChunkedPrinterData(printer_, nullptr, u"DeviceOption", back.data(), &size));
  EXPECT_EQ(size, 2048u);
  EXPECT_EQ(back, value);
}

TEST_F(PrinterDataTest, LimitsOnChunksAndNames) {
  // 99 full chunks would need an empty hundredth one to end the value, and the chunk names carry
  // two-digit numbers.
  std::vector<BYTE> big(99 * 1024);
  EXPECT_FALSE(UT_WriteChunkedPrinterData(printer_, nullptr, u"Big", big.data(), static_cast<DWORD>(big.size())));
  EXPECT_EQ(XlSpoolerCallCount(XL_SPL_SET_PRINTER_DATA), 0u);  // refused before writing anything
  std::u16string longName(65, u'n');
  BYTE b = 1;
  DWORD size = 1;
  EXPECT_FALSE(UT_WriteChunkedPrinterData(printer_, nullptr, longName.c_str(), &b, 1));
  EXPECT_FALSE(UT_ReadChunkedPrinterData(printer_, nullptr, longName.c_str(), &b, &size));
  EXPECT_EQ(UT_GetChunkedPrinterDataSize(printer_, nullptr, longName.c_str()), 0u);
  EXPECT_FALSE(UT_DeleteChunkedPrinterData(printer_, longName.c_str()));
  // 64 characters is the longest base name accepted; with 65, writing, reading, sizing and
  // deleting all refuse.
  std::u16string name64(64, u'n');
  EXPECT_TRUE(UT_WriteChunkedPrinterData(printer_, nullptr, name64.c_str(), &b, 1));
}

TEST_F(PrinterDataTest, SizeCountsAtMostThirtyChunks) {
  // 40959 bytes make 39 full chunks and one of 1023, so no empty chunk follows. The size then
  // stops at 30 * 1024 = 30720, less than what is stored.
  std::vector<BYTE> value = Pattern(40 * 1024 - 1);  // 40 chunks
  ASSERT_TRUE(UT_WriteChunkedPrinterData(printer_, nullptr, u"Wide", value.data(), static_cast<DWORD>(value.size())));
  EXPECT_EQ(UT_GetChunkedPrinterDataSize(printer_, nullptr, u"Wide"), 30720u);
  std::vector<BYTE> small = Pattern(1500);
  ASSERT_TRUE(UT_WriteChunkedPrinterData(printer_, nullptr, u"Small", small.data(), 1500));
  EXPECT_EQ(UT_GetChunkedPrinterDataSize(printer_, nullptr, u"Small"), 1500u);
  EXPECT_EQ(UT_GetChunkedPrinterDataSize(printer_, nullptr, u"Missing"), 0u);
}

TEST_F(PrinterDataTest, AReadThatPassesOverAChunkDoesNotReportSuccess) {
  std::vector<BYTE> value = Pattern(1500);  // chunk 01: 1024 bytes, chunk 02: 476
  ASSERT_TRUE(UT_WriteChunkedPrinterData(printer_, nullptr, u"DeviceOption", value.data(), 1500));
  // A buffer of 1200 bytes leaves 176 for chunk 02: it does not fit and is passed over.
  std::vector<BYTE> back(1200, 0xEE);
  DWORD size = 1200;
  EXPECT_FALSE(UT_ReadChunkedPrinterData(printer_, nullptr, u"DeviceOption", back.data(), &size));
  // The size reports only the bytes copied, here chunk 01, and the 0xEE after them shows that
  // nothing of chunk 02 was written.
  EXPECT_EQ(size, 1024u);
  EXPECT_EQ(std::vector<BYTE>(back.begin(), back.begin() + 1024), std::vector<BYTE>(value.begin(), value.begin() + 1024));
  EXPECT_EQ(back[1024], 0xEE);
  // A missing chunk ends the read.
  size = 3000;
  // Both chunks fit this time, but they hold 1500 of the 3000 bytes asked for and chunk 03 does
  // not exist, so the result is FALSE. The read that succeeds above passes the exact length of the
  // value.
  back.assign(3000, 0);
  EXPECT_FALSE(UT_ReadChunkedPrinterData(printer_, nullptr, u"DeviceOption", back.data(), &size));
}

TEST_F(PrinterDataTest, AFailedWriteStopsAndDeleteRemovesEveryChunk) {
  std::vector<BYTE> value = Pattern(3000);
  // The failure hits one call only: the first write fails on it, and the same write succeeds right
  // after.
  XlSpoolerFailCall(XL_SPL_SET_PRINTER_DATA, ERROR_ACCESS_DENIED, 1);
  EXPECT_FALSE(UT_WriteChunkedPrinterData(printer_, nullptr, u"Opt", value.data(), 3000));
  ASSERT_TRUE(UT_WriteChunkedPrinterData(printer_, nullptr, u"Opt", value.data(), 3000));
  EXPECT_TRUE(UT_DeleteChunkedPrinterData(printer_, u"Opt"));
  BOOL present = TRUE;
  // 3000 bytes were split into 1024, 1024 and 952, so these three names are the complete set.
  for (const char16_t* chunk : {u"Opt01", u"Opt02", u"Opt03"}) {
    Stored(chunk, &present);
    EXPECT_FALSE(present);
  }
  // Deleting a value that has no chunks left still counts as success.
  EXPECT_TRUE(UT_DeleteChunkedPrinterData(printer_, u"Opt"));
}

TEST(UtRegistry, ReadsWithDefaults) {
  XlRegistryClear();
  EXPECT_EQ(UT_RegGetDword(HKEY_CURRENT_USER, u"Software\\Kyrel", u"V", 9), 9u);
  // The z shows that the default really is copied when the key is missing.
  WCHAR text[8] = {u'z', 0};
  DWORD size = sizeof text;
  EXPECT_FALSE(UT_RegGetString(HKEY_CURRENT_USER, u"Software\\Kyrel", u"S", u"dflt", text, &size));
  EXPECT_EQ(std::u16string(text), u"dflt");
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Kyrel", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD v = 5;
  RegSetValueExW(key, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  // 12 bytes are the five characters of "value" and the terminator, two bytes each.
  RegSetValueExW(key, u"S", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"value"), 12);
  RegCloseKey(key);
  EXPECT_EQ(UT_RegGetDword(HKEY_CURRENT_USER, u"Software\\Kyrel", u"V", 9), 5u);
  size = sizeof text;
  EXPECT_TRUE(UT_RegGetString(HKEY_CURRENT_USER, u"Software\\Kyrel", u"S", u"dflt", text, &size));
  EXPECT_EQ(std::u16string(text), u"value");
  // The key opens but the value is missing: FALSE, buffer untouched.
  size = sizeof text;
  EXPECT_FALSE(UT_RegGetString(HKEY_CURRENT_USER, u"Software\\Kyrel", u"None", u"dflt", text, &size));
  // Unlike the missing key at the start, a missing value does not bring in "dflt"; a caller that
  // needs the default here has to supply it when FALSE comes back.
  EXPECT_EQ(std::u16string(text), u"value");
  BYTE raw[4];
  size = sizeof raw;
  EXPECT_TRUE(UT_RegQueryValue(HKEY_CURRENT_USER, u"Software\\Kyrel", u"V", raw, &size));
  // The registry contents outlive the test, so they are cleared at the end as well as at the
  // start.
  XlRegistryClear();
}

}  // namespace
