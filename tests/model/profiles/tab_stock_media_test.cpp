// Tab stock of a media selection: the fixed rule of plain media and the brand-media store, in
// the printer's data and in the user's key, whichever copy is current.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "config/util/ut_printer_data.h"
#include "model/profiles/tab_stock_media.h"
#include "plat/kernel_control.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/spooler_control.h"
#include "support/profiles/fake_profile_device.h"

namespace {

const char16_t kPrinter[] = u"Office printer";
const char16_t kUserKey[] = u"Software\\Kyrel\\PCL6\\Office printer\\PDLBrandMedia";

std::vector<BYTE> Records(std::initializer_list<std::array<WORD, 3>> rows) {
  std::vector<BYTE> bytes;
  for (const auto& r : rows) {
    std::vector<BYTE> rec(kBrandMediaRecordBytes);
    std::memcpy(&rec[0], &r[0], 2);
    std::memcpy(&rec[2], &r[1], 2);
    std::memcpy(&rec[8], &r[2], 2);
    bytes.insert(bytes.end(), rec.begin(), rec.end());
  }
  return bytes;
}

class BrandMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    XlRegistryClear();
    XlSpoolerReset();
    XlPrinterSetup setup;
    setup.name = kPrinter;
    setup.driverName = u"Test driver";
    ASSERT_TRUE(XlSpoolerInstallPrinter(setup));
    ASSERT_TRUE(OpenPrinterW(reinterpret_cast<LPCWSTR>(kPrinter), &printer, nullptr));
    d.pdev()->hPrinter = printer;
    d.pdev()->pszPrinterName = name.data();
    general.flags = kGeneralFlagMediumIdentifiers;
    d.profile.general = &general;
  }
  void TearDown() override {
    ClosePrinter(printer);
    XlSpoolerReset();
    XlRegistryClear();
  }
  void PrinterCopy(DWORD counter, DWORD count, const std::vector<BYTE>& records) {
    SetPrinterDataW(printer, reinterpret_cast<LPCWSTR>(u"MediaGetCnt"), REG_DWORD, reinterpret_cast<const BYTE*>(&counter), 4);
    SetPrinterDataW(printer, reinterpret_cast<LPCWSTR>(u"MediaCount"), REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4);
    ASSERT_TRUE(UT_WriteChunkedPrinterData(printer, nullptr, reinterpret_cast<LPCWSTR>(u"MediaParameter"),
                                           records.data(), static_cast<DWORD>(records.size())));
  }
  void UserCopy(DWORD counter, DWORD count, const std::vector<BYTE>& records) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(kUserKey), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, reinterpret_cast<LPCWSTR>(u"MediaGetCnt"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&counter), 4);
    RegSetValueExW(key, reinterpret_cast<LPCWSTR>(u"MediaCount"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4);
    RegSetValueExW(key, reinterpret_cast<LPCWSTR>(u"MediaParameter"), 0, REG_BINARY, records.data(),
                   static_cast<DWORD>(records.size()));
    RegCloseKey(key);
  }
  BOOL Tab(WORD media, WORD brand) { return PDL_IsTabStock(d.pdev(), media, brand); }

  profiles_test::FakeDevice d;
  std::u16string name = kPrinter;
  ModelGeneralBlock general{};
  HANDLE printer = nullptr;
};

TEST_F(BrandMedia, PlainMediaFollowTheFixedRule) {
  EXPECT_TRUE(Tab(22, 0));
  EXPECT_TRUE(Tab(43, 0));
  EXPECT_FALSE(Tab(23, 0));
  general.flags = 0;
  EXPECT_TRUE(Tab(43, 5));  // a model without brand media ignores the brand
}

TEST_F(BrandMedia, TheCurrentCopyDecides) {
  PrinterCopy(3, 1, Records({{5, 43, 2}}));
  UserCopy(4, 1, Records({{5, 43, 1}}));
  EXPECT_FALSE(Tab(43, 5));  // user counter = printer counter + 1: the user's copy
  UserCopy(5, 1, Records({{5, 43, 1}}));
  EXPECT_TRUE(Tab(43, 5));   // otherwise the printer's
  UserCopy(3, 1, Records({{5, 43, 1}}));
  EXPECT_TRUE(Tab(43, 5));
  EXPECT_FALSE(Tab(44, 5));  // no such record
}

TEST_F(BrandMedia, MissingCountersAnswerNo) { EXPECT_FALSE(Tab(22, 5)); }

TEST_F(BrandMedia, WorkBuffersComeFromTheModuleHeapAndGoBack) {
  PrinterCopy(1, 1, Records({{5, 43, 2}}));
  for (int failing : {1, 2}) {  // the key path's buffer, then the records'
    d.heap.attempts = 0;
    d.heap.failAt = failing;
    EXPECT_FALSE(Tab(43, 5)) << failing;
  }
  d.heap.failAt = 0;
  EXPECT_TRUE(Tab(43, 5));
  EXPECT_TRUE(d.heap.live.empty());
  EXPECT_FALSE(d.heap.freedUnknown);
}

TEST_F(BrandMedia, OnlyTheFirstMatchCounts) {
  PrinterCopy(1, 2, Records({{5, 43, 1}, {5, 43, 2}}));
  EXPECT_FALSE(Tab(43, 5));
}

TEST_F(BrandMedia, CountsBeyondWhatWasStoredAreNotBelieved) {
  // A count near 2^32 over one stored record: the work buffer stays within the cap, and only
  // the bytes really read are walked.
  UserCopy(2, 0xFFFFFFFE, Records({{6, 43, 2}}));
  PrinterCopy(1, 1, Records({{6, 43, 1}}));
  EXPECT_TRUE(Tab(43, 6));
  // The printer's copy read in chunks: a count beyond its chunks is a damaged copy.
  XlRegistryClear();
  PrinterCopy(1, 1000000, Records({{5, 43, 2}}));
  EXPECT_FALSE(Tab(43, 5));
  // A record cut short matches nothing.
  std::vector<BYTE> cut = Records({{7, 43, 2}});
  cut.resize(100);
  UserCopy(2, 1, cut);
  EXPECT_FALSE(Tab(43, 7));
}

}  // namespace
