// Round trip of every item of every block: each field the stream carries gets a value of its
// own, goes out, comes back, and must be where it was.
#include <cstring>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/export/export_devmode.h"
#include "config/export/import_exported.h"
#include "config/export/stream_items.h"
#include "config/util/config_heap.h"
#include "config/object/config_tables.h"
#include "support/devmode_io/installed_printer.h"

namespace devmode_io_test {
namespace {

// Marks the fields of a devmode block, sends the devmode out as an item stream, reads it back and
// compares field by field. CollectFields turns a block's item list into byte runs, and
// BlockRoundTrip uses those runs both to fill the block and to check it. The other tests import a
// stream relabelled as version 0x601, and a devmode handed to a second object as the user's own.
// In each of them the object must exist before a default devmode is asked for, and the devmode
// obtained with argument 1 is freed by the test.
struct FieldRun {
  DWORD offset;
  DWORD bytes;
};

// Flattens nested lists into one vector. Nested offsets are stored as they stand, without adding
// the parent's offset, so they must count from the start of the block.
void CollectFields(const StreamList& list, std::vector<FieldRun>* runs) {
  for (DWORD i = 0; i < list.count; ++i) {
    const StreamItem& item = list.items[i];
    // Only a nested item without an element count is descended into; one with a count is recorded
    // as a single run over all its bytes.
    if (item.elements == 0 && item.type == STYPE_Nested) CollectFields(*item.nested, runs);
    else runs->push_back({item.offset, DM_StreamFieldBytes(item)});
  }
}

class BlockRoundTrip : public InstalledPrinterTest, public testing::WithParamInterface<DWORD> {};

TEST_P(BlockRoundTrip, EveryItemComesBack) {
  const DWORD blockId = GetParam();
  ASSERT_NE(Create(), nullptr);
  DEVMODEW* internal = DM_GetDefaultDevmode(object(), 1);
  ASSERT_NE(internal, nullptr);
  BYTE* block = DM_BlockInDevmode(internal, blockId);
  ASSERT_NE(block, nullptr);
  const StreamSection* section = nullptr;
  DWORD count = 0;
  const StreamSection* sections = DM_StreamSections(&count);
  for (DWORD i = 0; i < count; ++i)
    if (sections[i].blockId == blockId) section = &sections[i];
  ASSERT_NE(section, nullptr);
  std::vector<FieldRun> runs;
  // A section without an item list is treated as one run over the whole block.
  if (section->items != nullptr) CollectFields(*section->items, &runs);
  else runs.push_back({0, DM_BlockSize(blockId)});
  // Distinct non-zero bytes everywhere the stream carries something.
  BYTE next = 0x11;
  // The sequence runs on from one field to the next, and the set low bit rules out zero bytes:
  // 0x11 is written first, then 0x58 goes in as 0x59 and 0xBB as itself.
  for (const FieldRun& r : runs)
    for (DWORD i = 0; i < r.bytes; ++i, next = static_cast<BYTE>(next * 5 + 3)) block[r.offset + i] = next | 1;

  std::vector<BYTE> exported(DM_ExportedDevmodeSize(object()), 0);
  ASSERT_TRUE(CFG_ExportInternalDevmode(object(), reinterpret_cast<DEVMODEW*>(exported.data()), internal));
  // Starts as zeros, so a field the import leaves out differs from its non-zero marks.
  std::vector<BYTE> back(object()->internalDevmodeSize, 0);
  ASSERT_TRUE(DM_ImportExported(object(), reinterpret_cast<DEVMODEW*>(exported.data()),
                                reinterpret_cast<DEVMODEW*>(back.data()), exported.size()));
  const BYTE* after = DM_BlockInDevmode(reinterpret_cast<DEVMODEW*>(back.data()), blockId);
  ASSERT_NE(after, nullptr);
  // The expected bytes are read from internal after the export, not from a saved copy, so internal
  // must stay allocated until here. Bytes outside the runs are not compared.
  for (const FieldRun& r : runs)
    EXPECT_EQ(std::memcmp(block + r.offset, after + r.offset, r.bytes), 0) << "field at " << r.offset;
  CFG_HeapFree(internal);
}

INSTANTIATE_TEST_SUITE_P(AllBlocks, BlockRoundTrip,
                         testing::Values(DM_Id(DevmodeBlock::PageSetup), DM_Id(DevmodeBlock::PageLayout), DM_Id(DevmodeBlock::Quality), DM_Id(DevmodeBlock::ColourMatching), DM_Id(DevmodeBlock::Finishing), DM_Id(DevmodeBlock::JobFile),
                                         DM_Id(DevmodeBlock::Watermark), DM_Id(DevmodeBlock::PaperSources), DM_Id(DevmodeBlock::Tray), DM_Id(DevmodeBlock::SettingsName), DM_Id(DevmodeBlock::StoredJob)),
                         [](const testing::TestParamInfo<DWORD>& info) {
                           // The block number sits in the high word, so 0xB0000 becomes Block11.
                           // The names must differ from one another for the test framework to
                           // accept them.
                           return "Block" + std::to_string(info.param >> 16);
                         });

class EarlierExportTest : public InstalledPrinterTest {};

TEST_F(EarlierExportTest, VersionSixHundredOneKeepsTheApplicationsColourMatching) {
  ASSERT_NE(Create(), nullptr);
  DEVMODEW* internal = DM_GetDefaultDevmode(object(), 1);
  ASSERT_NE(internal, nullptr);
  DM_StoreU32(DM_Bytes(internal) + dmpub::kICMMethod, 4);
  std::vector<BYTE> exported(DM_ExportedDevmodeSize(object()), 0);
  ASSERT_TRUE(CFG_ExportInternalDevmode(object(), reinterpret_cast<DEVMODEW*>(exported.data()), internal));
  // The export writes 0x602; only the version in the finished stream is changed, the item layout
  // stays the current one.
  DM_StoreU32(exported.data() + dmhdr::kVersion, 0x601);
  // An earlier sender did not replace the method by 3.
  DM_StoreU32(exported.data() + dmpub::kICMMethod, 4);
  std::vector<BYTE> back(object()->internalDevmodeSize, 0);
  ASSERT_TRUE(DM_ImportExported(object(), reinterpret_cast<DEVMODEW*>(exported.data()),
                                reinterpret_cast<DEVMODEW*>(back.data()), exported.size()));
  const BYTE* b2 = DM_BlockInDevmode(reinterpret_cast<DEVMODEW*>(back.data()), DM_Id(DevmodeBlock::PageSetup));
  // Bit 23 makes a later export send the devmode's own method unchanged, so the imported 4 is not
  // turned into 3.
  EXPECT_NE(DM_LoadU32(b2 + dmb2::kRenderingFlags) & 0x800000u, 0u);
  EXPECT_EQ(DM_LoadU32(b2 + dmb2::kSavedIcmMethod), 1u);
  EXPECT_EQ(DM_LoadU32(back.data() + dmpub::kICMMethod), 4u);
  // The import raises the version to the current one instead of keeping 0x601.
  EXPECT_EQ(DM_LoadU32(back.data() + dmhdr::kVersion), 0x602u);
  CFG_HeapFree(internal);
}





class UserDevmodeTest : public InstalledPrinterTest {
 protected:
  // An export of the default devmode, made by a first object of the same printer.
  std::vector<BYTE> DefaultExport(void (*tweak)(DEVMODEW*) = nullptr) {
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a vector.
    EXPECT_NE(Create(), nullptr);
    DEVMODEW* internal = DM_GetDefaultDevmode(object(), 1);
    // Runs before the export, so the changed value travels through the stream like a real setting.
    if (tweak != nullptr) tweak(internal);
    std::vector<BYTE> exported(DM_ExportedDevmodeSize(object()), 0);
    EXPECT_TRUE(CFG_ExportInternalDevmode(object(), reinterpret_cast<DEVMODEW*>(exported.data()), internal));
    CFG_HeapFree(internal);
    // The first object ends here, because ImportAsUser creates its own for the same printer;
    // clearing iface keeps the dead object from being used again.
    CFG_DestroyConfig(iface);
    iface = nullptr;
    return exported;
  }
  // Imports the copy the object keeps of its user devmode, which gets every check.
  BOOL ImportAsUser(const std::vector<BYTE>& user) {
    EXPECT_NE(Create(reinterpret_cast<const DEVMODEW*>(user.data())), nullptr);
    // An object that kept no copy of the user devmode counts as a refusal.
    if (object()->userDevmodeCopy == nullptr) return FALSE;
    std::vector<BYTE> back(object()->internalDevmodeSize, 0);
    const BOOL asUser = DM_ImportExported(object(), object()->userDevmodeCopy, reinterpret_cast<DEVMODEW*>(back.data()));
    CFG_DestroyConfig(iface);
    iface = nullptr;
    return asUser;
  }
};

TEST_F(UserDevmodeTest, UsersDevmodeMustPassEveryCheck) {
  const std::vector<BYTE> good = DefaultExport();
  // The unchanged export must pass first; otherwise the refusals below would prove nothing about
  // the single value each case changes.
  EXPECT_TRUE(ImportAsUser(good));
  struct Case {
    const char* what;
    DWORD fieldsOn;
    DWORD at;
    WORD value;
    BOOL valid;
  } cases[] = {
      {"paper 150", DM_PAPERSIZE, dmpub::kPaperSize, 150, FALSE},
      {"paper 0", DM_PAPERSIZE, dmpub::kPaperSize, 0, TRUE},
      {"orientation 3", DM_ORIENTATION, dmpub::kOrientation, 3, FALSE},
      {"duplex 4", DM_DUPLEX, dmpub::kDuplex, 4, FALSE},
      {"unterminated device name", 0, dmpub::kDeviceName + 62, 0x41, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> user = good;
    // Turns on the field bit for the changed value while keeping the bits already set.
    DM_StoreU32(user.data() + dmpub::kFields, DM_LoadU32(user.data() + dmpub::kFields) | c.fieldsOn);
    // The name has 32 characters of two bytes, the last at byte 62. All of them are overwritten,
    // so no terminator is left.
    if (c.at == dmpub::kDeviceName + 62)
      for (DWORD i = 0; i < 32; ++i) DM_StoreU16(user.data() + 2 * i, 'x');
    else
      DM_StoreU16(user.data() + c.at, c.value);
    EXPECT_EQ(ImportAsUser(user), c.valid);
  }
}

TEST_F(UserDevmodeTest, UsersPrivateBlocksMustHoldUsableValues) {
  // The export is complete and its object destroyed before ImportAsUser starts, since arguments
  // are evaluated first. The lambdas must not capture anything, as DefaultExport takes a plain
  // function pointer.
  EXPECT_FALSE(ImportAsUser(DefaultExport([](DEVMODEW* dm) { DM_BlockInDevmode(dm, DevmodeBlock::Tray)[0] = 9; })));
  EXPECT_FALSE(ImportAsUser(DefaultExport([](DEVMODEW* dm) { DM_StoreU16(DM_BlockInDevmode(dm, DevmodeBlock::PageSetup) + 84, 333); })));
  EXPECT_FALSE(ImportAsUser(DefaultExport([](DEVMODEW* dm) {
    BYTE* b = DM_BlockInDevmode(dm, DevmodeBlock::SettingsName);
    for (DWORD i = 0; i < 32; ++i) DM_StoreU16(b + 2 * i, 'n');
  })));
  // Changes the same byte as the first case, but to 4, which shows that the value 9 caused that
  // refusal and not the change itself.
  EXPECT_TRUE(ImportAsUser(DefaultExport([](DEVMODEW* dm) { DM_BlockInDevmode(dm, DevmodeBlock::Tray)[0] = 4; })));
}

}  // namespace
}  // namespace devmode_io_test
