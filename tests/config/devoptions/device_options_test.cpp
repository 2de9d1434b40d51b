// The device options of the installed printer: the default record, the stored record of the
// printer data in each layout it may have, the user's lock button, and the items read and
// written through both method tables.
#include <cstring>
#include <string>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devoptions/device_options.h"
#include "config/util/config_heap.h"
#include "config/object/config_methods.h"
#include "config/object/config_tables.h"
#include "config/qmd/qmd_description.h"
#include "config/spooler/spl_layer.h"
#include "config/options/private_block_layout.h"
#include "plat/errors.h"
#include "plat/registry.h"
#include "plat/spooler_control.h"
#include "support/devmode_io/installed_printer.h"

namespace devmode_io_test {
namespace {

// A whole current record is the 36-byte header plus this part, 36 + 1592 = 1628 bytes, which Start
// verifies against the driver.
inline constexpr DWORD kModulePartSize = 0x638;

// Runs the driver's configuration object against stored printer data. Start has to come first,
// because it creates the object and fills in the product key, size and ids that CurrentRecord and
// SetLockButton depend on. A test then typically stores a record, calls Restart so that a new
// object loads it, and reads the result through Data and Item.
class DeviceOptionsTest : public InstalledPrinterTest {
 protected:
  void TearDown() override {
    // Removes the user's value before the base class takes the printer down, so that it cannot
    // influence the next test.
    SetLockButton(nullptr);
    InstalledPrinterTest::TearDown();
  }
  // Writes a stored record as the printer data holds it; size 0 leaves the size to the chunks.
  static void Store(const std::vector<BYTE>& record, DWORD sizeValue) {
    // A failed ASSERT in here leaves this helper but not the calling test, which goes on with
    // whatever was stored before.
    HANDLE printer = nullptr;
    ASSERT_TRUE(SPL_OpenPrinter(kPrinter, &printer, nullptr));
    ASSERT_TRUE(SPL_WriteBinaryData(printer, nullptr, u"DeviceOption", record.data(),
                                    static_cast<DWORD>(record.size()), SPL_VALUE_DEVICE_OPTION));
    // The size is a separate value next to the data, which lets a test store one that contradicts
    // the record.
    ASSERT_TRUE(SPL_SetDwordData(printer, nullptr, u"DeviceOptionSize", sizeValue, SPL_VALUE_DEVICE_OPTION_SIZE));
    SPL_ClosePrinter(printer);
  }
  // Gives 0xFFFFFFFF when the value is absent or not four bytes long, so that a stored 0 can be
  // told apart.
  static DWORD StoredSizeValue() {
    BOOL present = FALSE;
    std::vector<BYTE> v = XlSpoolerPrinterData(kPrinter, u"DeviceOptionSize", nullptr, &present);
    return present && v.size() == 4 ? DM_LoadU32(v.data()) : 0xFFFFFFFF;
  }
  // The per-user lock button of the printer; null removes it.
  void SetLockButton(const DWORD* value, PCWSTR printerName = kPrinter) {
    // Builds the key path from product key, printer name and CoreData; without Start the product
    // key would be empty.
    std::u16string path = u"Software\\Kyrel\\";
    path += productKey;
    path += u"\\";
    path += printerName;
    path += u"\\CoreData";
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenCurrentUser(KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
    HKEY key = nullptr;
    if (value != nullptr) {
      ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      RegSetValueExW(key, u"LockButtonStatus", 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), 4);
      RegCloseKey(key);
    } else if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      // A key that cannot be opened counts as already removed, which is why the branch has no
      // failure report.
      RegDeleteValueW(key, u"LockButtonStatus");
      RegCloseKey(key);
    }
    RegCloseKey(root);
  }
  void Start() {
    ASSERT_NE(Create(), nullptr);
    productKey = object()->productKeyName;
    size = iface->GetDeviceOptionsSize(iface);
    ASSERT_EQ(size, 36 + kModulePartSize);
    pdlId = CFG_DescriptionPdlId(CFG_GetDescriptionCached(object()));
    modelId = static_cast<WORD>(CFG_GetDescriptionCached(object())->general.printerModelId);
  }
  // A current-layout record of this printer, as the module would have left it.
  std::vector<BYTE> CurrentRecord() {
    // The DWORDs are little-endian, so the layout 0x200 sits at offset 0 and the PDL id at 2;
    // tests change either one as a WORD. Offsets 12 and 14 hold the start and the size of the
    // module part, and the rest stays zero.
    std::vector<BYTE> r(size, 0);
    DM_StoreU32(r.data(), (static_cast<DWORD>(pdlId) << 16) | 0x200);
    DM_StoreU32(r.data() + 4, (static_cast<DWORD>(modelId) << 16) | 0x080E);
    DM_StoreU16(r.data() + 12, 36);
    DM_StoreU16(r.data() + 14, kModulePartSize);
    return r;
  }
  // Forces a fresh load by replacing the object. Pointers obtained from Data before this call
  // belong to the old one and must be fetched again.
  void Restart() {
    CFG_DestroyConfig(iface);
    iface = nullptr;
    ASSERT_NE(Create(), nullptr);
  }
  BYTE* Data() { return iface->GetDeviceOptions(iface); }
  // A null record selects the object's own. The value starts at 0, so a two-byte read comes back
  // without stray upper bits.
  DWORD Item(DWORD item, DWORD width = 4) {
    DWORD v = 0;
    EXPECT_TRUE(iface->GetDeviceOptionProperty(iface, nullptr, item, &v, width)) << item;
    return v;
  }

  std::u16string productKey;
  DWORD size = 0;
  WORD pdlId = 0;
  WORD modelId = 0;
};

TEST_F(DeviceOptionsTest, WithoutStoredDataTheDefaultRecordIsBuiltOnce) {
  Start();
  BYTE* data = Data();
  ASSERT_NE(data, nullptr);
  // The same pointer twice shows that the second call returns the existing record and does not
  // build another.
  EXPECT_EQ(Data(), data);
  EXPECT_EQ(Item(257), (static_cast<DWORD>(pdlId) << 16) | 0x200);
  EXPECT_EQ(Item(258), (static_cast<DWORD>(modelId) << 16) | 0x080E) << "the module signs its part";
  EXPECT_EQ(Item(260, 2), 36u);
  EXPECT_EQ(Item(261, 2), kModulePartSize);
  // The host's table must see the very same memory, with the module part directly behind the
  // 36-byte header.
  EXPECT_EQ(HOST_GetObject(host(), HOSTGET_OptionsModulePart, nullptr), data + 36);
  // Starts at -1 so that the expected 0 must have come from the call.
  SHORT mode = -1;
  EXPECT_TRUE(host()->GetDeviceOptionProperty(host(), nullptr, 519, &mode, 2));
  EXPECT_EQ(mode, 0);
  std::vector<BYTE> copy(size, 0xEE);
  ASSERT_TRUE(iface->CopyDeviceOptions(iface, copy.data()));
  EXPECT_EQ(std::memcmp(copy.data(), data, size), 0);
  EXPECT_FALSE(iface->CopyDeviceOptions(iface, nullptr));
}

TEST_F(DeviceOptionsTest, WrittenRecordIsReadBackAndItsSizeRecorded) {
  Start();
  // One item is set through the driver's table and one through the host's; both must end up in the
  // record that is then written.
  ASSERT_TRUE(iface->SetDeviceOptionItem(iface, nullptr, 514, 7, 2));
  ASSERT_TRUE(host()->SetDeviceOptionItem(host(), nullptr, 513, 0x12, 4));
  ASSERT_TRUE(iface->WriteDeviceOptions(iface, Data()));
  EXPECT_EQ(StoredSizeValue(), 0u) << "the size is left to the chunks";
  // Drops the values in memory, so 7 and 0x12 can come back from the stored data alone. The size
  // value has to be read after this load, because loading is what replaces the 0 with the real
  // size.
  Restart();
  EXPECT_EQ(Item(514, 2), 7u);
  EXPECT_EQ(Item(513), 0x12u);
  EXPECT_EQ(StoredSizeValue(), size) << "read from the chunks, the size is written";
}

TEST_F(DeviceOptionsTest, StoredRecordsByLayout) {
  Start();
  // The last three fields are the values expected after loading, as items 513, 514 and 519 of the
  // resulting current record.
  struct Case {
    const char* what;
    std::vector<BYTE> record;
    DWORD flags;
    DWORD item514;
    DWORD item519;
  };
  std::vector<Case> cases;
  {  // format 28: module part at 28; flags at 4, items at 16..26
    std::vector<BYTE> r(28 + kModulePartSize, 0);
    DM_StoreU16(r.data(), 28);
    DM_StoreU16(r.data() + 2, kModulePartSize);
    DM_StoreU32(r.data() + 4, 0x41);
    // Offset 16 comes back as item 514 and offset 26 as 519, which the current layout keeps at 24
    // and 34; the flags move from 4 to 20.
    DM_StoreU16(r.data() + 16, 5);
    DM_StoreU16(r.data() + 26, 1);
    cases.push_back({"format 28", r, 0x41, 5, 1});
  }
  {  // format 256: flags at 12, items at 24..34
    std::vector<BYTE> r(36 + kModulePartSize, 0);
    DM_StoreU16(r.data(), 256);
    DM_StoreU16(r.data() + 2, pdlId);
    // Here the place and size of the module part are at 8 and 10, whereas the current layout has
    // them at 12 and 14.
    DM_StoreU16(r.data() + 8, 36);
    DM_StoreU16(r.data() + 10, kModulePartSize);
    DM_StoreU32(r.data() + 12, 0x81);
    DM_StoreU16(r.data() + 24, 6);
    DM_StoreU16(r.data() + 34, 2);
    cases.push_back({"format 256", r, 0x81, 6, 2});
  }
  {  // the current layout is taken whole
    std::vector<BYTE> r = CurrentRecord();
    DM_StoreU32(r.data() + 20, 0x5);
    DM_StoreU16(r.data() + 24, 9);
    DM_StoreU16(r.data() + 34, 1);
    cases.push_back({"current", r, 0x5, 9, 1});
  }
  {  // a layout of this printer that is not known: only the module's conversion fills it
    std::vector<BYTE> r = CurrentRecord();
    // The PDL id stays right, so the record is recognised as this printer's, but 5 and 9 at the
    // current offsets must not be taken over.
    DM_StoreU16(r.data(), 300);
    DM_StoreU32(r.data() + 20, 0x5);
    DM_StoreU16(r.data() + 24, 9);
    cases.push_back({"unknown layout", r, 0, 0, 0});
  }
  {  // another printer's record gives the default record
    std::vector<BYTE> r = CurrentRecord();
    DM_StoreU16(r.data() + 2, static_cast<WORD>(pdlId + 1));
    DM_StoreU16(r.data() + 24, 9);
    cases.push_back({"other PDL", r, 0, 0, 0});
  }
  {  // a module part that does not start behind the header gives the default record
    std::vector<BYTE> r = CurrentRecord();
    // 0x7000 is 28672, far behind the 1628 bytes of the record, so following it would leave the
    // data.
    DM_StoreU16(r.data() + 12, 0x7000);
    DM_StoreU16(r.data() + 24, 9);
    cases.push_back({"misplaced part", r, 0, 0, 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(c.record, static_cast<DWORD>(c.record.size()));
    Restart();
    ASSERT_NE(Data(), nullptr);
    // Whatever was stored, the loaded record has the current layout, a 36-byte header and the
    // module's signature for this model.
    EXPECT_EQ(Item(257), (static_cast<DWORD>(pdlId) << 16) | 0x200);
    EXPECT_EQ(Item(260, 2), 36u);
    EXPECT_EQ(Item(513), c.flags);
    EXPECT_EQ(Item(514, 2), c.item514);
    EXPECT_EQ(Item(519, 2), c.item519);
    EXPECT_EQ(Item(258), (static_cast<DWORD>(modelId) << 16) | 0x080E);
  }
}

// An older driver's record: its header and a module part in a layout of its own, which the
// module's conversion carries into the current block at load.
TEST_F(DeviceOptionsTest, OlderModulePartsAreConvertedAtLoadAndDamagedOnesGiveTheDefault) {
  Start();
  constexpr DWORD kOldPart = 1464;
  std::vector<BYTE> r(36 + kOldPart, 0);
  DM_StoreU16(r.data(), 256);
  DM_StoreU16(r.data() + 2, pdlId);
  DM_StoreU16(r.data() + 8, 36);
  DM_StoreU16(r.data() + 10, kOldPart);
  // Points into the record's own storage, so the part has to be filled before Store and the vector
  // must not be resized.
  BYTE* old = r.data() + 36;
  DM_StoreU32(old + 4, 0x8);             // installed options
  DM_StoreU32(old + 8, 0x1);             // duplex unit
  DM_StoreU16(old + 1390, u'Q');         // account id text
  Store(r, static_cast<DWORD>(r.size()));
  Restart();
  ASSERT_NE(Data(), nullptr);
  const BYTE* block = Data() + 36;
  // The two option words and the text have moved to other places in the current block, so they are
  // read by field and not by their old offsets.
  EXPECT_EQ(GetPrivateField(block, private_field::OptionWordA), 0x8u);
  EXPECT_EQ(GetPrivateField(block, private_field::OptionWordB), 0x1u);
  EXPECT_EQ(GetPrivateField(block, private_field::AccountIdText), static_cast<DWORD>(u'Q'));
  EXPECT_EQ(GetPrivateField(block, private_field::BlockVersion), 0x60Fu);
  EXPECT_EQ(Item(258), (static_cast<DWORD>(modelId) << 16) | 0x080E);

  // The header claims a part far longer than the record holds: nothing behind the data is read.
  DM_StoreU16(r.data() + 10, 8652);
  // The header now claims 8652 bytes where the record has 1464 behind its 36. The old values are
  // still in there, so the zeros below show that none of the part was converted.
  Store(r, static_cast<DWORD>(r.size()));
  Restart();
  ASSERT_NE(Data(), nullptr);
  // Fetched again because Restart replaced the record that block pointed into.
  block = Data() + 36;
  EXPECT_EQ(GetPrivateField(block, private_field::OptionWordA), 0u);
  EXPECT_EQ(GetPrivateField(block, private_field::AccountIdText), 0u);
  EXPECT_EQ(GetPrivateField(block, private_field::BlockVersion), 0x60Fu);
}

TEST_F(DeviceOptionsTest, DamagedStoredRecordsAreReadWithinTheirBytes) {
  Start();
  const std::vector<std::vector<BYTE>> damaged = {
      {0x00, 0x02},                                     // a current-layout word and nothing more
      {28, 0, 0xFF, 0xFF},                              // a format-28 header cut short
      std::vector<BYTE>(3000, 0xFF),                    // larger than any record, all ones
  };
  // Each record is loaded twice, once with its true size and once with a size far beyond the data.
  // Just the existence of a record is demanded, not its values.
  for (const std::vector<BYTE>& r : damaged) {
    Store(r, static_cast<DWORD>(r.size()));
    Restart();
    EXPECT_NE(Data(), nullptr);
    Store(r, 0x7FFFFFFF);  // a size the chunks cannot hold
    Restart();
    EXPECT_NE(Data(), nullptr);
  }
}

TEST_F(DeviceOptionsTest, StoredRecordsShorterThanTheirHeaderGiveTheDefault) {
  Start();
  // Taken before anything is stored, so these are the values a rejected record has to lead back
  // to.
  const DWORD defaultFlags = Item(513);
  const DWORD defaultItem514 = Item(514, 2);
  // Each record carries values where its layout's fields would be, but stops before its header
  // ends: none of them may be taken.
  std::vector<BYTE> f28(27, 0x5A), f256(35, 0x5A), f512(35, 0x5A);
  // The lengths are one byte short of the 28-byte and 36-byte headers. Only the layout, id and
  // part words are corrected; a field wrongly taken over would show the filling, for example
  // 0x5A5A for item 514.
  DM_StoreU16(f28.data(), 28);
  DM_StoreU16(f256.data(), 256);
  DM_StoreU16(f256.data() + 2, pdlId);
  DM_StoreU16(f512.data(), 512);
  DM_StoreU16(f512.data() + 2, pdlId);
  DM_StoreU16(f512.data() + 12, 36);
  DM_StoreU16(f512.data() + 14, 0);
  for (const std::vector<BYTE>* r : {&f28, &f256, &f512}) {
    Store(*r, static_cast<DWORD>(r->size()));
    Restart();
    ASSERT_NE(Data(), nullptr);
    EXPECT_EQ(Item(513), defaultFlags) << r->size();
    EXPECT_EQ(Item(514, 2), defaultItem514) << r->size();
    // The full part size shows that a complete default record was built and not a shortened one.
    EXPECT_EQ(Item(261, 2), kModulePartSize);
  }
}

TEST_F(DeviceOptionsTest, LockButtonOfTheUserOverridesTheStoredBit) {
  Start();
  std::vector<BYTE> r = CurrentRecord();
  // The stored flags are 0, so the bit found after the first load can come from the user's value
  // alone.
  Store(r, static_cast<DWORD>(r.size()));
  const DWORD on = 1;
  SetLockButton(&on);
  Restart();
  EXPECT_EQ(Item(513) & 2, 2u);
  // Now the other way round: the stored bit is set and the user's 0 has to clear it, which proves
  // that the value replaces the bit and is not merely added to it.
  DM_StoreU32(r.data() + 20, 0x2);
  Store(r, static_cast<DWORD>(r.size()));
  const DWORD off = 0;
  SetLockButton(&off);
  Restart();
  EXPECT_EQ(Item(513) & 2, 0u);
  SetLockButton(nullptr);
  Restart();
  EXPECT_EQ(Item(513) & 2, 2u) << "without the value the stored bit stays";
}

TEST_F(DeviceOptionsTest, LongPrinterNamesOpenTheUserKeyStepByStep) {
  Start();
  const std::u16string longName(200, u'p');
  const DWORD on = 1;
  SetLockButton(&on, longName.c_str());
  std::vector<BYTE> record = CurrentRecord();
  // The object's name carries two leading backslashes that the registry key created above does not
  // have, and the value must be found nevertheless.
  object()->printerName.Reset(CFG_DupStringW((u"\\\\" + longName).c_str()));
  // Called directly on a record whose flags are 0, without reloading the object.
  DOPT_ReadLockButton(object(), record.data());
  EXPECT_EQ(DM_LoadU32(record.data() + 20) & 2, 2u);
  // TearDown clears the value of the usual printer name alone, so this one is removed here.
  SetLockButton(nullptr, longName.c_str());
}

TEST_F(DeviceOptionsTest, ItemsByLayoutAndWidth) {
  // The item functions work on plain record bytes, so this test needs neither Start nor stored
  // data. Each buffer gets the few words its layout is asked for.
  std::vector<BYTE> current(64, 0), old256(64, 0), old28(64, 0);
  DM_StoreU32(current.data(), 0x00110200);
  DM_StoreU32(current.data() + 4, 0xA0B0C0D0);
  DM_StoreU16(current.data() + 12, 36);
  DM_StoreU16(current.data() + 34, 2);
  DM_StoreU16(old256.data(), 256);
  DM_StoreU16(old256.data() + 8, 40);
  DM_StoreU16(old28.data(), 28);
  DM_StoreU16(old28.data() + 2, 99);
  struct Case {
    const BYTE* record;
    DWORD item;
    DWORD width;
    BOOL ok;
    DWORD value;
  };
  // Results are read over a preset 0xEEEE. Width 1 replaces the low byte, giving 0xEED0, and width
  // 2 replaces the low half, giving 0xC0D0. Item 259 of layout 256 and item 262 of layout 28
  // succeed without touching the output, so TRUE alone does not prove that a value was delivered.
  const Case cases[] = {
      {current.data(), 257, 4, TRUE, 0x00110200}, {current.data(), 258, 2, TRUE, 0xC0D0},
      {current.data(), 258, 1, TRUE, 0xEED0},   {current.data(), 258, 3, FALSE, 0},
      {current.data(), 260, 2, TRUE, 36},         {current.data(), 519, 2, TRUE, 2},
      {current.data(), 520, 2, FALSE, 0},         {current.data(), 256, 4, FALSE, 0},
      {old256.data(), 260, 2, TRUE, 40},          {old256.data(), 513, 4, FALSE, 0},
      {old256.data(), 259, 4, TRUE, 0xEEEE},      {old28.data(), 257, 4, FALSE, 0},
      {old28.data(), 261, 2, TRUE, 99},           {old28.data(), 262, 4, TRUE, 0xEEEE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item << "/" << c.width);
    DWORD out = 0xEEEE;
    EXPECT_EQ(DOPT_GetItem(c.record, c.item, &out, c.width), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.value);
    }
  }
  // Writes: current layout only, and only the items that may change.
  EXPECT_TRUE(DOPT_SetItem(current.data(), 519, 1, 2));
  EXPECT_EQ(DM_LoadU16(current.data() + 34), 1);
  EXPECT_TRUE(DOPT_SetItem(current.data(), 519, 2, 3));  // another width changes nothing
  EXPECT_EQ(DM_LoadU16(current.data() + 34), 1);
  // Width 0 is accepted for this item and stores the full 32 bits.
  EXPECT_TRUE(DOPT_SetItem(current.data(), 258, 0x01020304, 0));
  EXPECT_EQ(DM_LoadU32(current.data() + 4), 0x01020304u);
  // The layout word and the header length stay fixed, because the place of the other fields
  // depends on them.
  EXPECT_FALSE(DOPT_SetItem(current.data(), 257, 1, 4));
  EXPECT_FALSE(DOPT_SetItem(current.data(), 260, 1, 2));
  EXPECT_FALSE(DOPT_SetItem(old256.data(), 514, 1, 2));
  EXPECT_FALSE(DOPT_SetItem(old28.data(), 514, 1, 2));
  EXPECT_FALSE(DOPT_GetItem(nullptr, 257, &current[0], 4));
}

TEST_F(DeviceOptionsTest, HostWritesNeedTheCurrentHeader) {
  Start();
  std::vector<BYTE> r = CurrentRecord();
  EXPECT_TRUE(host()->SetDeviceOptionItem(host(), r.data(), 515, 4, 2));
  // The host's table requires 36 at offset 12 and refuses the record once it says 40; with 36 the
  // same write succeeded.
  DM_StoreU16(r.data() + 12, 40);
  EXPECT_FALSE(host()->SetDeviceOptionItem(host(), r.data(), 515, 4, 2));
  EXPECT_TRUE(iface->SetDeviceOptionItem(iface, r.data(), 515, 4, 2)) << "the driver's table does not ask";
}

}  // namespace
}  // namespace devmode_io_test
