// The brand-media list of an installed printer, from the machine's printer data and from the
// user's key, through the configuration library's own host calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/util/config_heap.h"
#include "contracts/config/device_capabilities.h"
#include "contracts/config/paper_records.h"
#include "config/util/ut_printer_data.h"
#include "config/options/brand_media_list.h"
#include "config/options/module_functions.h"
#include "config/options/printer_facts.h"
#include "config/options/private_block_layout.h"
#include "plat/errors.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "support/devmode_io/installed_printer.h"

namespace {

using devmode_io_test::kPrinter;

// Parameter records as the store holds them: 142 bytes each, the media type at 2, the name at 14.
std::vector<BYTE> Records(const std::vector<std::string>& names) {
  // Zero filling ends the names: at most 127 characters go in from byte 14, so the last one lands
  // at byte 140 and byte 141 stays zero.
  std::vector<BYTE> bytes(names.size() * 142, 0);
  for (size_t i = 0; i < names.size(); ++i) {
    bytes[i * 142 + 2] = static_cast<BYTE>(10 + i);
    for (size_t c = 0; c < names[i].size() && c < 127; ++c) bytes[i * 142 + 14 + c] = static_cast<BYTE>(names[i][c]);
  }
  return bytes;
}

class BrandMediaTest : public devmode_io_test::InstalledPrinterTest {
 protected:
  // The base class must be set up before the object is created and the printer opened. The
  // language is checked because UserKey() and the reader calls below are tied to this one kind;
  // with another the tests would look in the wrong store.
  void SetUp() override {
    InstalledPrinterTest::SetUp();
    ASSERT_NE(Create(), nullptr);
    PrinterFacts facts;
    ASSERT_TRUE(MDL_GetPrinterFacts(host(), &facts));
    ASSERT_EQ(facts.pdlKind, kPdlKindPclXl);
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
  }
  // Runs after a failed test too, so a user copy left behind cannot outrank the machine copy in
  // the next one. The handle may still be null if SetUp stopped early.
  void TearDown() override {
    RemoveUserKey();
    if (printer_ != nullptr) ClosePrinter(printer_);
    InstalledPrinterTest::TearDown();
  }
  static std::u16string UserKey() { return std::u16string(u"Software\\Kyrel\\PCL6\\") + kPrinter + u"\\PDLBrandMedia"; }

  // Writes the machine copy. A getCount of 0xFFFFFFFF leaves MediaGetCnt unwritten but does not
  // delete an earlier one, so cases that need it missing must run before those that store it. The
  // same goes for charCode when false.
  void Machine(DWORD getCount, DWORD count, bool charCode, const std::vector<BYTE>& records) {
    if (getCount != 0xFFFFFFFF) {
      ASSERT_TRUE(UT_SetPrinterDataDword(printer_, nullptr, u"MediaGetCnt", getCount));
    }
    ASSERT_TRUE(UT_SetPrinterDataDword(printer_, nullptr, u"MediaCount", count));
    if (charCode) {
      ASSERT_TRUE(UT_SetPrinterDataDword(printer_, nullptr, u"MediaCharCode", 1));
    }
    ASSERT_TRUE(UT_WriteChunkedPrinterData(printer_, nullptr, u"MediaParameter", records.data(),
                                           static_cast<DWORD>(records.size())));
  }
  // Writes the user copy, whose records go into one binary value where the machine copy is written
  // in chunks. An existing key is opened and its values overwritten, so a test can call this
  // repeatedly.
  void User(DWORD getCount, DWORD count, const std::vector<BYTE>& records) {
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenCurrentUser(KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, UserKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    RegSetValueExW(key, u"MediaGetCnt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&getCount), 4);
    RegSetValueExW(key, u"MediaCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4);
    RegSetValueExW(key, u"MediaCharCode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegSetValueExW(key, u"MediaParameter", 0, REG_BINARY, records.data(), static_cast<DWORD>(records.size()));
    RegCloseKey(key);
    RegCloseKey(root);
  }
  // The result of the delete is ignored, so calling this without a user copy is fine.
  void RemoveUserKey() {
    HKEY root = nullptr;
    if (RegOpenCurrentUser(KEY_ALL_ACCESS, &root) != ERROR_SUCCESS) return;
    RegDeleteKeyW(root, UserKey().c_str());
    RegCloseKey(root);
  }
  // The list's names and source ids up to its all-zero end record; "null" for no list.
  std::vector<std::u16string> List() {
    // The caller owns the list and must free it with CFG_HeapFree.
    PaperSourceRecord* list = MDL_GetBrandMediaList(host(), nullptr);
    if (list == nullptr) return {u"null"};
    std::vector<std::u16string> out;
    DWORD i = 0;
    for (; list[i].name[0] != 0; ++i) {
      // Ids are numbered in list order on top of 0x4000, so the third entry has 0x4002. The end
      // record has id 0, which no entry can have.
      EXPECT_EQ(static_cast<WORD>(list[i].sourceId), 0x4000u | i);
      out.push_back(list[i].name);
    }
    EXPECT_EQ(list[i].sourceId, 0);
    CFG_HeapFree(list);
    return out;
  }
  using Names = std::vector<std::u16string>;
  HANDLE printer_ = nullptr;
};

TEST_F(BrandMediaTest, ListsTheMachineCopyWithNamesCut) {
  // No MediaGetCnt is stored here and the list still comes back. The long name keeps its first 23
  // characters.
  Machine(0xFFFFFFFF, 2, true, Records({"Gloss 120", "A very long brand medium name of thirty"}));
  EXPECT_EQ(List(), (Names{u"Gloss 120", u"A very long brand mediu"}));
}

// The user's MediaGetCnt must be the machine's plus one, with a missing machine value taken as 0:
// 5 against 4 selects the user copy, 6 against 4 does not. List, count and parameter reader must
// all choose the same copy.
TEST_F(BrandMediaTest, TheUserCopyCountsOnlyWhenExactlyOneAhead) {
  struct Case {
    DWORD machine, user;
    const char16_t* want;
  } cases[] = {{0xFFFFFFFF, 1, u"Mine"}, {0xFFFFFFFF, 0, u"Shared"}, {4, 5, u"Mine"}, {4, 6, u"Shared"}};
  for (const Case& c : cases) {
    Machine(c.machine, 1, true, Records({"Shared"}));
    User(c.user, 1, Records({"Mine"}));
    EXPECT_EQ(List(), (Names{c.want})) << c.machine << " " << c.user;
    EXPECT_EQ(MDL_ReadBrandMediaCount(printer_, kPrinter, kPdlKindPclXl), 1u);
    std::vector<BYTE> params(142);
    ASSERT_TRUE(MDL_ReadBrandMediaParams(printer_, kPrinter, params.data(), kPdlKindPclXl, 142));
    // Byte 14 is the first character of the name, 'M' or 'S', which is enough to tell the two
    // copies apart.
    EXPECT_EQ(params[14], c.want[0]);
    RemoveUserKey();
  }
  EXPECT_EQ(MDL_ReadBrandMediaCount(printer_, kPrinter, 0x2000), 0u) << "no store for that language";
}

// The count is a value any user can write: it never makes the reader go past the records stored.
TEST_F(BrandMediaTest, ACountBeyondTheStoredRecordsGivesNoList) {
  // With no machine data, a user MediaGetCnt of 1 is exactly one ahead, so the user copy is the
  // one read. Its two records take 284 bytes, while a count of 5 would need 710.
  User(1, 5, Records({"One", "Two"}));
  EXPECT_EQ(List(), (Names{u"null"}));
  User(1, 0x40000000, Records({"One", "Two"}));  // times 142 wraps in 32 bits
  EXPECT_EQ(List(), (Names{u"null"}));
  // Three records are 426 bytes against the 284 that the count asks for: the size must match
  // exactly, and a surplus is refused like a shortage.
  User(1, 2, Records({"One", "Two", "Three"}));  // a value that disagrees with its count is not read
  EXPECT_EQ(List(), (Names{u"null"}));
  User(1, 2, Records({"One", "Two"}));
  EXPECT_EQ(List(), (Names{u"One", u"Two"}));
  // The count the settings merge sizes its buffer by is bounded the same way.
  EXPECT_EQ(MDL_ReadBrandMediaCount(printer_, kPrinter, kPdlKindPclXl), 2u);
  User(1, 5, Records({"One", "Two"}));
  EXPECT_EQ(MDL_ReadBrandMediaCount(printer_, kPrinter, kPdlKindPclXl), 0u);
  User(1, 0x40000000, Records({"One", "Two"}));
  EXPECT_EQ(MDL_ReadBrandMediaCount(printer_, kPrinter, kPdlKindPclXl), 0u);
  // Otherwise the user copy, at 1 against the machine's 0, would still be chosen and the machine's
  // own count of 3 for two records would go untested.
  RemoveUserKey();
  Machine(0, 3, true, Records({"One", "Two"}));
  EXPECT_EQ(List(), (Names{u"null"}));
}

TEST_F(BrandMediaTest, AMissingCharacterCodeGivesNoList) {
  // Count and records agree here, so the missing MediaCharCode alone causes the refusal.
  Machine(0, 1, false, Records({"One"}));
  EXPECT_EQ(List(), (Names{u"null"}));
}

}  // namespace

// The configuration library offers the brand media as further bins once the printer's feature
// word switches them on, and only then.
TEST_F(BrandMediaTest, TheLibrarysBinListsOfferTheBrandMediaWhenSwitchedOn) {
  Machine(0, 2, true, Records({"Gloss 120", "Matte"}));
  // Asks for the count with a null buffer first, sizes both buffers by it, and pairs each id with
  // its name. The extra zero element ends the last name even if it fills its slot.
  auto bins = [this] {
    const DWORD n = iface->DeviceCapabilities(iface, nullptr, DC_BINS, nullptr, nullptr);
    std::vector<WORD> ids(n);
    iface->DeviceCapabilities(iface, nullptr, DC_BINS, ids.data(), nullptr);
    std::vector<char16_t> slots(static_cast<size_t>(n) * kDcBinNameChars + 1, 0);
    EXPECT_EQ(iface->DeviceCapabilities(iface, nullptr, DC_BINNAMES, slots.data(), nullptr), n);
    std::vector<std::pair<WORD, std::u16string>> out;
    for (DWORD i = 0; i < n; ++i) out.emplace_back(ids[i], std::u16string(slots.data() + i * kDcBinNameChars));
    return out;
  };
  // This points at the object's live private block, so a change to the feature word takes effect
  // in the next bins() call.
  auto* block = static_cast<BYTE*>(host()->GetObject(host(), 12, nullptr));
  ASSERT_NE(block, nullptr);
  const DWORD features = GetPrivateField(block, private_field::FeatureWord);
  // Both runs start from the same saved word and differ only in bit 0x40000, so the two further
  // bins can only come from that bit.
  SetPrivateField(block, private_field::FeatureWord, features & ~0x40000u);
  const auto plain = bins();
  for (const auto& [id, name] : plain) EXPECT_EQ(id & 0x4000, 0) << std::string(name.begin(), name.end());
  SetPrivateField(block, private_field::FeatureWord, features | 0x40000u);
  const auto offered = bins();
  // Brand media come after the ordinary bins, whose number stays the same, so the first new entry
  // is at index plain.size().
  ASSERT_EQ(offered.size(), plain.size() + 2);
  EXPECT_EQ(offered[plain.size()], (std::pair<WORD, std::u16string>{0x4000, u"Gloss 120"}));
  EXPECT_EQ(offered[plain.size() + 1], (std::pair<WORD, std::u16string>{0x4001, u"Matte"}));
}
