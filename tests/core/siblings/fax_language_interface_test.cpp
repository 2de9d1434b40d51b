/*
 * Drives the fax language object of a fax job from the recipient list in the registry to the texts
 * its getters return. A test writes the list, queries the object, loads it, and only then reads
 * names and entries. Loading is also tried with lists that are too large and with a double module
 * whose answers contradict its own data, where the earlier information has to survive. Cloning is
 * checked for the loaded information and for the devmode settings, which follow different rules.
 * The fixture compares driver heap block counts around each test, so objects must be released
 * before a test ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "contracts/config/devmode_items.h"
#include "contracts/services/fax_language_interface.h"
#include "contracts/modules/fax_language_module.h"
#include "contracts/services/service_objects.h"
#include "plat/kernel_control.h"
#include "plat/module.h"
#include "plat/registry.h"
#include "support/core/sibling_device.h"
#include "core/services/service_functions.h"
#include "core/services/service_providers.h"

using namespace std::string_literals;

namespace {


// Each recipient in lines ends with its own null, and the one extra character written is the
// string's own terminator, which closes the multi-string. For "111" and its null that is 4 + 1
// characters, 10 bytes. A failed ASSERT here leaves only this helper, not the calling test.
void SetRecipients(const std::u16string& lines) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, FAX_RECIPIENTS_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, FAX_RECIPIENTS_VALUE, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(lines.data()),
                           static_cast<DWORD>((lines.size() + 1) * sizeof(WCHAR))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A key that does not exist is no error, since some tests never write a list. Only the value is
// deleted, so the next test starts without recipients.
void ClearRecipients() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, FAX_RECIPIENTS_KEY, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, FAX_RECIPIENTS_VALUE);
    RegCloseKey(key);
  }
}

class FaxLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_.SetWord(DMPROP_OutputMode_102, FXL_OUTPUT_FAX);
    // Taken after device_ is constructed and compared before it is destroyed, so blocks the device
    // itself holds count on both sides.
    blocks_ = XlHeapLiveBlocks(QIF_DriverHeap());
  }
  void TearDown() override {
    ClearRecipients();
    EXPECT_EQ(XlHeapLiveBlocks(QIF_DriverHeap()), blocks_) << "a driver heap block was left behind";
  }
  FaxLanguageObject* Query(SiblingDevice& device) {
    PVOID object = nullptr;
    SVC_QueryInterface(device.get(), QIF_FAX_LANGUAGE, &object);
    return static_cast<FaxLanguageObject*>(object);
  }
  SiblingDevice device_;
  SIZE_T blocks_ = 0;
};

TEST_F(FaxLanguageTest, OnlyAFaxJobHasTheInterface) {
  for (WORD mode : {0, 1, 0x10}) {
    device_.SetWord(DMPROP_OutputMode_102, mode);
    EXPECT_EQ(Query(device_), nullptr) << mode;
  }
}

TEST_F(FaxLanguageTest, TheLanguageAndItsRecipientsAreReadOutOfTheCopy) {
  // The literal is split after the first \0 because an octal escape takes up to three digits:
  // joined to 0409876543 it would read \004 and swallow the start of the number. The s suffix
  // keeps the embedded nulls, at which a plain pointer conversion would stop.
  SetRecipients(u"0301234567;Accounts desk;12;Kyrel;Finance\0" u"0409876543\0"s);
  FaxLanguageObject* fax = Query(device_);
  ASSERT_NE(fax, nullptr);
  const FaxLanguageEntries* e = FXL_Entries(fax);
  EXPECT_EQ(e->pfnGetName(fax), nullptr) << "nothing before the load";
  EXPECT_EQ(e->pfnGetEntryText48(fax, 0), nullptr);
  EXPECT_FALSE(e->pfnLoadLanguageInfo(fax, 1)) << "the reserved argument is 0";
  ASSERT_TRUE(e->pfnLoadLanguageInfo(fax, 0));
  EXPECT_STREQ(e->pfnGetName(fax), "KYRFAX");
  EXPECT_EQ(e->pfnGetValue1(fax), 2);
  EXPECT_EQ(e->pfnGetValue2(fax), 0);
  EXPECT_EQ(e->pfnGetValue5(fax), 200);
  EXPECT_EQ(e->pfnGetValue6(fax), 3);
  EXPECT_EQ(e->pfnGetValue7(fax), 0u);
  EXPECT_EQ(e->pfnGetValue8(fax), 0);
  EXPECT_EQ(e->pfnReserved(fax), 0);
  ASSERT_EQ(e->pfnGetEntryCount(fax), 2);
  EXPECT_STREQ(e->pfnGetEntryText48(fax, 0), "0301234567");
  EXPECT_STREQ(e->pfnGetEntryText88(fax, 0), "Accounts desk");
  EXPECT_STREQ(e->pfnGetEntryTextC(fax, 0), "12");
  EXPECT_STREQ(e->pfnGetEntryTextD(fax, 0), "Kyrel");
  EXPECT_STREQ(e->pfnGetEntryTextB(fax, 0), "Finance");
  EXPECT_STREQ(e->pfnGetEntryText48(fax, 1), "0409876543");
  EXPECT_STREQ(e->pfnGetEntryText88(fax, 1), "");
  // With two entries, index 2 is the first one out of range. An index outside the list gives null,
  // whereas a field left out of a valid entry, as just above, gives an empty string.
  EXPECT_EQ(e->pfnGetEntryText48(fax, 2), nullptr);
  EXPECT_EQ(e->pfnGetEntryTextB(fax, -1), nullptr);
  EXPECT_EQ(fax->pInfo->cbHeader, FXL_HEADER_BYTES);
  EXPECT_EQ(fax->pInfo->dwSecond, FXL_SECOND_WORD);
  e->pfnRelease(fax);
}

// A list that cannot all be sent fails the load instead of reaching some of its recipients: a
// 17th recipient, or a value over 64 KB. Sixteen are sent.
TEST_F(FaxLanguageTest, AListBeyondWhatCanBeSentFailsTheLoad) {
  std::u16string sixteen;
  // Sixteen different numbers, ending in A to P, each closed by its own null.
  for (int i = 0; i < 16; ++i) sixteen += u"03000000" + std::u16string(1, static_cast<char16_t>(u'A' + i)) + u'\0';
  const std::u16string seventeen = sixteen + u"0300000099" + u'\0';
  // 40000 characters are 80000 bytes in UTF-16, beyond 65536. It is a single recipient, so the
  // size alone makes the load fail and not the count.
  std::u16string huge = u"0301234567;" + std::u16string(40000, u'n') + u'\0';
  const struct {
    const char* what;
    std::u16string lines;
    bool loads;
  } cases[] = {{"sixteen", sixteen, true}, {"seventeen", seventeen, false}, {"over 64 KB", huge, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetRecipients(c.lines);
    FaxLanguageObject* fax = Query(device_);
    ASSERT_NE(fax, nullptr);
    const FaxLanguageEntries* e = FXL_Entries(fax);
    EXPECT_EQ(e->pfnLoadLanguageInfo(fax, 0) != FALSE, c.loads);
    if (c.loads) {
      EXPECT_EQ(e->pfnGetEntryCount(fax), 16);
    }
    // The object is released after a failed load too, and the next case starts with a new one that
    // holds no information.
    e->pfnRelease(fax);
  }
}

TEST_F(FaxLanguageTest, WhatTheModuleSaysIsCheckedAgainstWhatItGave) {
  FaxLanguageObject* fax = Query(device_);
  ASSERT_NE(fax, nullptr);
  const FaxLanguageEntries* e = FXL_Entries(fax);
  ASSERT_TRUE(e->pfnLoadLanguageInfo(fax, 0));
  // Kept to show by address that a failed load neither replaces nor clears what the first load
  // stored.
  const FaxLanguageInfo* earlier = fax->pInfo;
  // The same object over the double module.
  FreeLibrary(fax->hModule);
  // The load uses whichever module hModule holds at the time of the call, so swapping the handle
  // is enough to put the double behind the same object.
  const std::u16string path = SiblingDevice_DriverDirectory() + u"\\XLFAXDBL.DLL";
  fax->hModule = LoadLibraryW(path.c_str());
  ASSERT_NE(fax->hModule, nullptr);
  auto setMode = reinterpret_cast<void (*)(int)>(GetProcAddress(fax->hModule, "XlFaxDoubleSetMode"));
  ASSERT_NE(setMode, nullptr);
  struct Case {
    int mode;
    const char* what;
  };
  // The double always reports success, so the load has to find the contradictions itself. Mode 1
  // claims two entries in a block for one, mode 2 claims -1, mode 3 fills the whole name field
  // with 'A', and mode 4 reports one entry more once it is given the data block.
  for (const Case& c : {Case{1, "more entries than the block holds"}, Case{2, "a negative count"},
                        Case{3, "a name without its end"}, Case{4, "a block that changed size"}}) {
    setMode(c.mode);
    EXPECT_FALSE(e->pfnLoadLanguageInfo(fax, 0)) << c.what;
    EXPECT_EQ(fax->pInfo, earlier) << "a failed load keeps the earlier information: " << c.what;
  }
  // Four failed loads must leave the object usable: a sound answer now replaces the earlier
  // information, as the new name shows.
  setMode(0);
  ASSERT_TRUE(e->pfnLoadLanguageInfo(fax, 0));
  EXPECT_STREQ(e->pfnGetName(fax), "DOUBLE");
  EXPECT_STREQ(e->pfnGetEntryText88(fax, 0), "Desk");
  e->pfnRelease(fax);
}

TEST_F(FaxLanguageTest, CloningCarriesTheSettingsOnlyWhereBothDevmodesHoldThem) {
  SetRecipients(u"111\0"s);
  struct Case {
    SHORT mine, theirs;
    bool copied;
  };
  // Both sizes must reach six bytes. 8 <- 32 still moves only six, and since theirSettings is 8
  // bytes long, copying by the stated 32 would read past it. 5 <- 6 and 6 <- 4 each fall short on
  // one side, so nothing is copied.
  for (const Case& c : {Case{6, 6, true}, Case{8, 32, true}, Case{0, 6, false}, Case{6, 0, false}, Case{5, 6, false},
                        Case{6, 4, false}}) {
    BYTE mySettings[8] = {};
    BYTE theirSettings[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SiblingDevice other;
    other.SetWord(DMPROP_OutputMode_102, FXL_OUTPUT_FAX);
    if (c.mine > 0) {
      device_.SetWord(DM_Id(DevmodeItem::ExtensionSize), static_cast<WORD>(c.mine));
      device_.SetPointer(DM_Id(DevmodeItem::ExtensionAddress), mySettings);
    } else {
      // device_ lives through the whole loop, so the size and address of the previous case have to
      // be cleared here; other is new in each pass.
      device_.SetWord(DM_Id(DevmodeItem::ExtensionSize), 0);
      device_.SetPointer(DM_Id(DevmodeItem::ExtensionAddress), nullptr);
    }
    if (c.theirs > 0) {
      other.SetWord(DM_Id(DevmodeItem::ExtensionSize), static_cast<WORD>(c.theirs));
      other.SetPointer(DM_Id(DevmodeItem::ExtensionAddress), theirSettings);
    }
    FaxLanguageObject* mine = Query(device_);
    FaxLanguageObject* theirs = Query(other);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    const FaxLanguageEntries* e = FXL_Entries(mine);
    EXPECT_TRUE(e->pfnCloneInfo(mine, theirs)) << "nothing to clone yet";
    EXPECT_EQ(mine->pInfo, nullptr);
    ASSERT_TRUE(e->pfnLoadLanguageInfo(theirs, 0));
    // The clone succeeds even where the settings are not copied, so the return value says nothing
    // about them; the bytes are compared below.
    ASSERT_TRUE(e->pfnCloneInfo(mine, theirs));
    ASSERT_NE(mine->pInfo, nullptr);
    EXPECT_NE(mine->pInfo, theirs->pInfo);
    EXPECT_STREQ(e->pfnGetEntryText48(mine, 0), "111");
    // The last two bytes stay zero because six are copied, even when both parts are larger.
    const BYTE expected[8] = {1, 2, 3, 4, 5, 6, 0, 0};
    const BYTE untouched[8] = {};
    EXPECT_EQ(std::memcmp(mySettings, c.copied ? expected : untouched, 8), 0) << c.mine << " / " << c.theirs;
    e->pfnRelease(mine);
    FXL_Entries(theirs)->pfnRelease(theirs);
  }
}

}  // namespace
