// The user's department account of an installed printer: read from the user's hive into the
// loaded device options, and never written back to the printer's shared data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/devoptions/device_options.h"
#include "config/object/config_methods.h"
#include "config/options/department_accounting.h"
#include "config/options/little_endian.h"
#include "config/options/private_block_layout.h"
#include "config/options/settings_merge.h"
#include "plat/errors.h"
#include "plat/registry.h"
#include "support/devmode_io/installed_printer.h"
using namespace private_field;

namespace {

using devmode_io_test::kPrinter;

// Reading stops at the first zero or after `field.count` elements, so a text that fills its field
// needs no terminator.
std::u16string Text(const BYTE* block, const PrivateField& field) {
  std::u16string s;
  for (DWORD i = 0; i < field.count && GetPrivateField(block, field, i) != 0; ++i)
    s.push_back(static_cast<char16_t>(GetPrivateField(block, field, i)));
  return s;
}

// Every element of the field is written, with zeros after the text, so nothing of a longer earlier
// text stays behind. Text beyond `field.count` is cut.
void SetText(BYTE* block, const PrivateField& field, const std::u16string& text) {
  for (DWORD i = 0; i < field.count; ++i) SetPrivateField(block, field, i < text.size() ? text[i] : 0, i);
}

TEST(FormatPaddedNumber, PadsToTheDigitCountAndKeepsTheOldTextWhenTooLong) {
  // A number longer than its digit count is kept whole, as 12345 with 2 digits shows, and a count
  // of 0 empties the text. Seven characters are still accepted, but results of eight keep the old
  // text, whether from the number (12345678) or from the padding (8 digits for 1). A minus sign
  // counts as a character and the zeros go before it, so -5 in 3 digits gives "0-5".
  struct Case {
    BYTE digits;
    LONG code;
    const char16_t* want;
  } cases[] = {{5, 42, u"00042"}, {2, 12345, u"12345"}, {0, 77, u""},       {7, 1234567, u"1234567"},
               {3, 12345678, u"old"}, {8, 1, u"old"},  {3, -5, u"0-5"}};
  for (const Case& c : cases) {
    std::vector<BYTE> block(kPrivateBlockSize, 0);
    // The preset text tells a call that leaves the field alone from one that empties it.
    SetText(block.data(), AccountCodeText, u"old");
    BYTE bytes[10] = {c.digits};
    // The number starts at byte 1, straight after the digit count, so it is stored byte by byte
    // and not through an aligned DWORD.
    StoreLe32(bytes + 1, static_cast<DWORD>(c.code));
    MDL_FormatPaddedNumber(bytes, block.data());
    EXPECT_EQ(Text(block.data(), AccountCodeText), c.want) << int(c.digits) << " " << c.code;
  }
}

class AccountTableTest : public devmode_io_test::InstalledPrinterTest {
 protected:
  static std::u16string Key() { return std::u16string(u"SOFTWARE\\Kyrel\\PCL6\\") + kPrinter + u"\\AccountMngTBL"; }
  void TearDown() override {
    RemoveAccount();
    InstalledPrinterTest::TearDown();
  }
  // The results of the deletion are ignored because the key may already be gone: one test removes
  // it itself and TearDown then calls this again.
  static void RemoveAccount() {
    HKEY root = nullptr;
    if (RegOpenCurrentUser(KEY_ALL_ACCESS, &root) != ERROR_SUCCESS) return;
    RegDeleteKeyW(root, Key().c_str());
    RegCloseKey(root);
  }
  // The value holds the id as up to eight UTF-16 units in bytes 4 to 19, the digit count in byte
  // 20 and the code in bytes 21 to 24. An id of eight characters therefore has no terminator and
  // runs right up to the digit count.
  void StoreAccount(const std::u16string& id, BYTE digits, DWORD code) {
    BYTE data[40] = {};
    for (size_t i = 0; i < id.size() && i < 8; ++i) StoreLe16(data + 4 + 2 * i, id[i]);
    data[20] = digits;
    StoreLe32(data + 21, code);
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenCurrentUser(KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, Key().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"DATA", 0, REG_BINARY, data, sizeof data);
    RegCloseKey(key);
    RegCloseKey(root);
  }
  // The private block begins 36 bytes into the device options. The pointer is fetched anew on each
  // call, so it follows `iface` when a test creates the configuration again.
  BYTE* Block() { return iface->GetDeviceOptions(iface) + 36; }
  void Load() {
    SettingsMergeContext c{};
    c.host = host();
    c.privateBlock = Block();
    MDL_LoadAccountTable(&c);
  }
};

TEST_F(AccountTableTest, ReadsTheUsersAccountAndClearsItWithoutATable) {
  ASSERT_NE(Create(), nullptr);
  StoreAccount(u"ACCT1234", 6, 987);  // an id that fills its 8 characters
  Load();
  EXPECT_EQ(Text(Block(), AccountIdText), u"ACCT1234");
  EXPECT_EQ(Text(Block(), AccountCodeText), u"000987");
  // The shorter id must replace all of ACCT1234, and the digit count of 0 must empty the code
  // text.
  StoreAccount(u"D7", 0, 5);
  Load();
  EXPECT_EQ(Text(Block(), AccountIdText), u"D7");
  EXPECT_EQ(Text(Block(), AccountCodeText), u"");
  RemoveAccount();
  // Without these texts the empty results below could not be told from fields that were never
  // filled.
  SetText(Block(), AccountIdText, u"stale");
  SetText(Block(), AccountCodeText, u"stale");
  Load();
  EXPECT_EQ(Text(Block(), AccountIdText), u"");
  EXPECT_EQ(Text(Block(), AccountCodeText), u"");
}

// The printer's data is shared by every user of the printer: the device options written there
// keep the installed options but not the account that was loaded for this user.
TEST_F(AccountTableTest, TheAccountNeverReachesThePrintersData) {
  ASSERT_NE(Create(), nullptr);
  StoreAccount(u"SECRET", 4, 4321);
  Load();
  // This bit is the proof that the options were written and read back; without it, an empty
  // account could just mean that nothing was stored.
  SetPrivateField(Block(), OptionWordA, 0x8);
  ASSERT_TRUE(iface->WriteDeviceOptions(iface, iface->GetDeviceOptions(iface)));
  EXPECT_EQ(Text(Block(), AccountIdText), u"SECRET") << "the loaded options keep it for the device";
  // A new configuration has to take its options from what was stored. Load is not called again, so
  // the texts checked below come from there, although the user's key still exists.
  CFG_DestroyConfig(iface);
  iface = nullptr;
  ASSERT_NE(Create(), nullptr);
  EXPECT_EQ(GetPrivateField(Block(), OptionWordA), 0x8u);
  EXPECT_EQ(Text(Block(), AccountIdText), u"");
  EXPECT_EQ(Text(Block(), AccountCodeText), u"");
}

}  // namespace
