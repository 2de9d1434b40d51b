/*
 * Exercises a driver configuration object through three views of it: the caller's interface, the
 * host interface and the object's own fields. A test first sets the module double's answers where
 * it needs to, then calls Create(), and only then asks for papers, devmodes or device options.
 * Pointers from GetDevmode and GetPaperList lead to storage the object holds, so tests that write
 * into a devmode take a separate copy and release it with CFG_HeapFree. The same facts are often
 * read by two routes, such as a paper record and a devmode property, to show that they agree.
 */
#include <cstring>
#include <vector>

#include "config/devmode/devmode_layout.h"
#include "config/devmode/devmode_property.h"
#include "config/util/config_heap.h"
#include "config/object/config_methods.h"
#include "config/object/config_tables.h"
#include "contracts/config/devmode_items.h"
#include "contracts/config/paper_records.h"
#include "tests/config/object/config_fixture.h"

namespace config_test {
namespace {

// A failed read is recorded but does not stop the test. Two-byte values come back sign-extended,
// so 0xBB3D would arrive as -17603; callers comparing checksums therefore mask with 0xFFFF.
// One-byte values stay unsigned. The buffer holds four bytes, so larger properties must be read
// directly.
LONG Prop(DriverConfigInterface* iface, DEVMODEW* dm, DWORD id, DWORD size = 4) {
  BYTE buffer[4] = {};
  EXPECT_TRUE(iface->GetDevmodeProperty(iface, dm, id, buffer, size)) << std::hex << id;
  return size == 2 ? DM_LoadI16(buffer) : (size == 1 ? buffer[0] : DM_LoadI32(buffer));
}

TEST_F(ConfigObjectTest, PaperListHoldsTheDescriptionPapers) {
  ASSERT_NE(Create(), nullptr);
  PaperRecord* list = iface->GetPaperList(iface, 0);
  ASSERT_NE(list, nullptr);
  // The size includes the record that ends the list: 15 records are counted here, while the walk
  // below meets 14.
  EXPECT_EQ(iface->GetPaperListSize(iface, 0), 15u * sizeof(PaperRecord));
  const PaperRecord* a4 = nullptr;
  const PaperRecord* user = nullptr;
  int records = 0;
  // The walk relies on the end record, whose kind is not above 0, and not on the reported size.
  for (const PaperRecord* r = list; r->kind > 0; ++r, ++records) {
    if (r->paperId == 9) a4 = r;
    if (r->paperId == kUserDefinedPaperId) user = r;
  }
  EXPECT_EQ(records, 14);
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(std::u16string(a4->name), u"A4");
  EXPECT_EQ(a4->kind, 9);
  EXPECT_EQ(a4->width, 2100);
  EXPECT_EQ(a4->length, 2970);
  // The area holds edges and not extents: with a margin of 42, the right edge is 2100 - 42 = 2058
  // and the lower edge 2970 - 42 = 2928.
  EXPECT_EQ(a4->area[0], 42);
  EXPECT_EQ(a4->area[2], 2058);
  EXPECT_EQ(a4->area[3], 2928);
  EXPECT_EQ(a4->flags & PAPERREC_NOT_OUTPUT, 0u);
  ASSERT_NE(user, nullptr);
  // Without a stored user size the state stays below 2, so the next request tries again.
  EXPECT_LT(object()->userPaperState, 2);
  std::vector<BYTE> copy(iface->GetPaperListSize(iface, 0));
  EXPECT_FALSE(iface->CopyPaperList(iface, nullptr, 0));
  EXPECT_TRUE(iface->CopyPaperList(iface, copy.data(), 0));
  EXPECT_EQ(std::memcmp(copy.data(), list, copy.size()), 0);
  // The host receives the same list by pointer, not a second one, so both sides see any change to
  // a record.
  EXPECT_EQ(HOST_GetObject(host(), HOSTGET_PaperList, nullptr), list);
}

TEST_F(ConfigObjectTest, PaperKeyIsTheCrcOfTheAnsiName) {
  ASSERT_NE(Create(), nullptr);
  // CRC-16/ARC of "A4".
  EXPECT_EQ(DM_Crc16Arc(reinterpret_cast<const BYTE*>("123456789"), 9), 0xBB3D);
  // The key covers the two name bytes without a terminator. A paper id that is not in the list
  // gives key 0.
  EXPECT_EQ(HOST_GetPaperKey(host(), 9), DM_Crc16Arc(reinterpret_cast<const BYTE*>("A4"), 2));
  EXPECT_EQ(HOST_GetPaperKey(host(), 9999), 0u);
}

TEST_F(ConfigObjectTest, BuiltDefaultDevmodeIsCompleteForTheModel) {
  ASSERT_NE(Create(), nullptr);
  DEVMODEW* dm = iface->GetDevmode(iface, CFGDM_BuiltDefault);
  ASSERT_NE(dm, nullptr);
  // Asking for the built default is enough to make the module fill in its settings, and it is
  // asked once.
  EXPECT_EQ(module->defaultsCalls, 1);
  const BYTE* p = DM_Bytes(dm);
  const DWORD size = iface->GetDevmodeSize(iface);
  EXPECT_TRUE(DM_IsSoundInternalDevmode(p, size, CFG_ModuleSettingsBytes(object())));
  EXPECT_EQ(DM_DeclaredSize(dm), size);
  // Public part.
  EXPECT_EQ(DM_LoadU16(p + dmpub::kSpecVersion), 0x401);
  EXPECT_EQ(DM_LoadU16(p + dmpub::kDriverVersion), 0x100);
  // In the Windows flag layout 0x14703 marks orientation, paper size, copies, source, print
  // quality, TrueType option and form name. The colour flag 0x800 is absent, although the colour
  // field itself still holds 1.
  EXPECT_EQ(DM_LoadU32(p + dmpub::kFields), 0x14703u | DM_DUPLEX);  // monochrome, two-sided
  EXPECT_EQ(DM_LoadI16(p + dmpub::kPaperSize), 9);
  EXPECT_EQ(DM_LoadI16(p + dmpub::kPaperWidth), 2100);
  EXPECT_EQ(DM_LoadI16(p + dmpub::kPaperLength), 2970);
  EXPECT_EQ(DM_LoadI16(p + dmpub::kPrintQuality), 600);
  EXPECT_EQ(DM_LoadI16(p + dmpub::kColour), 1);
  EXPECT_EQ(DM_LoadWChar(p + dmpub::kFormName), u'A');
  EXPECT_EQ(DM_LoadWChar(p + dmpub::kDeviceName), u'O');
  EXPECT_EQ(DM_LoadU32(p + dmpub::kICMIntent), 2u);
  // Private header.
  EXPECT_EQ(std::memcmp(p + dmhdr::kSignature, "Kyrel\0\0\0", 8), 0);
  EXPECT_EQ(Prop(iface, dm, DM_Id(DevmodeItem::PrivateVersion)), 0x602);
  EXPECT_EQ(Prop(iface, dm, DM_Id(DevmodeItem::ModelId), 2), 2048);
  EXPECT_EQ(Prop(iface, dm, DM_Id(DevmodeItem::SettingsBlockSize), 2), 0x620);  // written by the module's defaults
  EXPECT_EQ(DM_LoadWChar(p + dmhdr::kModelName), u'K');
  EXPECT_EQ(DM_LoadU16(p + dmhdr::kFixedSize), 1416);
  // Blocks.
  EXPECT_EQ(Prop(iface, dm, 111, 2), 9);
  EXPECT_EQ(Prop(iface, dm, 117, 2), 9);
  // The stored checksum has to match the key of paper 9, because it ties the paper id in the
  // devmode to the paper's name.
  EXPECT_EQ(Prop(iface, dm, DM_Id(DevmodeItem::DocumentPaperChecksum), 2) & 0xFFFF, static_cast<LONG>(HOST_GetPaperKey(host(), 9)));
  EXPECT_EQ(Prop(iface, dm, 224, 2), 600);
  EXPECT_EQ(Prop(iface, dm, 225, 2), 600);  // shift 0
  EXPECT_EQ(Prop(iface, dm, 125), 100);
  // Sixteen bytes do not fit the helper's buffer. The LONG at offset 8 is the third edge, the same
  // 2058 that the paper list gives for A4.
  BYTE area[16];
  ASSERT_TRUE(iface->GetDevmodeProperty(iface, dm, 115, area, 16));
  EXPECT_EQ(DM_LoadI32(area + 8), 2058);
  WCHAR name[32];
  ASSERT_TRUE(iface->GetDevmodeProperty(iface, dm, 101, name, sizeof name));
  EXPECT_EQ(std::u16string(name), u"Factory Settings");
  // The same default on every call; a copy when asked.
  EXPECT_EQ(iface->GetDevmode(iface, CFGDM_BuiltDefault), dm);
  // The argument 1 asks for a separate allocation, which the caller has to release; without it the
  // result is the object's own devmode.
  DEVMODEW* copy = DM_GetDefaultDevmode(object(), 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, dm);
  EXPECT_EQ(std::memcmp(copy, dm, size), 0);
  CFG_HeapFree(copy);
}

// The default is built once: the exports and merges that ask for it without trying the
// configuration file get the one held, and a caller's earlier answer stays readable.
TEST_F(ConfigObjectTest, TheDefaultIsBuiltOnceForEveryCallerThatHoldsIt) {
  ASSERT_NE(Create(), nullptr);
  const DWORD size = iface->GetDevmodeSize(iface);
  DEVMODEW* first = DM_BuildDefaultDevmode(object(), 0, 0);
  ASSERT_NE(first, nullptr);
  // The snapshot is taken before the repeated calls. Equal pointers alone would not show whether a
  // later call had rebuilt the contents in place.
  const std::vector<BYTE> seen(reinterpret_cast<const BYTE*>(first), reinterpret_cast<const BYTE*>(first) + size);
  for (int call = 0; call < 3; ++call) EXPECT_EQ(DM_BuildDefaultDevmode(object(), 0, 0), first) << call;
  EXPECT_EQ(DM_BuildDefaultDevmode(object(), 0, 1), first) << "no stored default replaces it";
  EXPECT_EQ(DM_BuildDefaultDevmode(object(), 0, 0), first);
  EXPECT_EQ(std::memcmp(first, seen.data(), size), 0);
}

TEST_F(ConfigObjectTest, ModuleRefusingItsDefaultsLeavesNoDevmode) {
  // Creation still succeeds when the module refuses its defaults. The refusal shows only when a
  // devmode is requested, and then both the built default and the current one are null.
  module->defaultsResult = false;
  ASSERT_NE(Create(), nullptr);
  EXPECT_EQ(iface->GetDevmode(iface, CFGDM_BuiltDefault), nullptr);
  EXPECT_EQ(iface->GetDevmode(iface, CFGDM_Current), nullptr);
}

TEST_F(ConfigObjectTest, DevmodeMethodsDefaultAndCurrent) {
  ASSERT_NE(Create(), nullptr);
  DEVMODEW* def = iface->GetDevmode(iface, CFGDM_Default);
  DEVMODEW* cur = iface->GetDevmode(iface, CFGDM_Current);
  ASSERT_NE(def, nullptr);
  ASSERT_NE(cur, nullptr);
  // Default and current are separate storage, so changing one leaves the other as it was.
  EXPECT_NE(def, cur);
  std::vector<BYTE> buffer(iface->GetDevmodeSize(iface));
  EXPECT_FALSE(iface->CopyDevmode(iface, nullptr, CFGDM_Current));
  ASSERT_TRUE(iface->CopyDevmode(iface, buffer.data(), CFGDM_Current));
  EXPECT_EQ(std::memcmp(buffer.data(), cur, buffer.size()), 0);
  // A null devmode means the current one.
  EXPECT_EQ(iface->FindDevmodeBlock(iface, nullptr, DM_Id(DevmodeBlock::PageLayout)), DM_BlockInDevmode(cur, DevmodeBlock::PageLayout));
  // The lookup accepts a property id as well as a block id: 250 leads to the block that contains
  // it, while 103 leads to no block and gives null.
  EXPECT_EQ(iface->FindDevmodeBlock(iface, nullptr, 250), DM_BlockInDevmode(cur, DevmodeBlock::ColourMatching));
  EXPECT_EQ(iface->FindDevmodeBlock(iface, nullptr, 103), nullptr);
  EXPECT_EQ(HOST_GetObject(host(), HOSTGET_CurrentDevmode, nullptr), cur);
  // A devmode passed in is handed straight back; the current one is used only when none is given.
  EXPECT_EQ(HOST_GetObject(host(), HOSTGET_DevmodeOrCurrent, def), def);
  // The module's settings start right behind the fixed part, whose 1416 bytes are the value the
  // default devmode records in its header.
  EXPECT_EQ(HOST_GetObject(host(), HOSTGET_SettingsPart, def), DM_Bytes(def) + 1416);
  EXPECT_EQ(HOST_GetObject(host(), 7, nullptr), nullptr);
}

TEST_F(ConfigObjectTest, CacheBlocksStandInForMissingBlocks) {
  // The mask must be set before Create(), since the devmode's size and layout depend on which
  // blocks exist.
  module->sectionMask = 0x1;  // block PageSetup only
  ASSERT_NE(Create(), nullptr);
  DEVMODEW* dm = iface->GetDevmode(iface, CFGDM_BuiltDefault);
  ASSERT_NE(dm, nullptr);
  // Blocks left out take no room: the fixed part shrinks from 1416 to 444 bytes, and with the
  // 0x620 (1568) bytes of settings the whole is 2012.
  EXPECT_EQ(iface->GetDevmodeSize(iface), 444u + 0x620);
  EXPECT_EQ(DM_FindBlock(object(), dm, DevmodeBlock::ColourMatching), nullptr);
  object()->moduleFlags |= 2;
  BYTE* cached = DM_FindBlock(object(), dm, DevmodeBlock::ColourMatching);
  ASSERT_NE(cached, nullptr);
  // Asking by an item's id reaches the same cached block as asking by the block's own id.
  EXPECT_EQ(DM_FindBlock(object(), dm, DM_Id(DevmodeItem::ColourMatchingSettings)), cached);
  EXPECT_EQ(cached[171], 2);
  EXPECT_EQ(DM_FindBlock(object(), dm, DevmodeBlock::JobFile), nullptr);
  EXPECT_EQ(DM_FindBlock(object(), dm, DevmodeBlock::PageSetup), DM_BlockInDevmode(dm, DevmodeBlock::PageSetup));
}

TEST_F(ConfigObjectTest, PaperIdWritesRenewTheChecksumOnlyWithAnObject) {
  ASSERT_NE(Create(), nullptr);
  // The writes below go to a separate copy, because the default held by the object is shared by
  // later callers.
  DEVMODEW* dm = DM_GetDefaultDevmode(object(), 1);
  ASSERT_NE(dm, nullptr);
  SHORT missing = 9999;
  // An unknown paper id is stored as given and not refused. Its checksum becomes 0, the key of a
  // paper that is not in the list.
  ASSERT_TRUE(iface->SetDevmodeProperty(iface, dm, 112, &missing, 2));
  EXPECT_EQ(Prop(iface, dm, 112, 2), 9999);
  EXPECT_EQ(Prop(iface, dm, DM_Id(DevmodeItem::DocumentPaperChecksum), 2), 0);
  SHORT letter = 1;
  // Properties 112 and 117 each renew their own checksum: 112 the document paper's, 117 the output
  // paper's.
  ASSERT_TRUE(iface->SetDevmodeProperty(iface, dm, 117, &letter, 2));
  EXPECT_EQ(Prop(iface, dm, DM_Id(DevmodeItem::OutputPaperChecksum), 2) & 0xFFFF, static_cast<LONG>(DM_Crc16Arc(reinterpret_cast<const BYTE*>("Letter"), 6)));
  // Without an object the checksum keeps its value.
  ASSERT_TRUE(DM_SetProperty(nullptr, dm, 112, &letter, 2));
  // The id is now 1, but the 0 left by the write of 9999 remains, because the paper list that
  // supplies the key is reached through the object.
  EXPECT_EQ(Prop(iface, dm, DM_Id(DevmodeItem::DocumentPaperChecksum), 2), 0);
  // A write with a size the field does not have fails.
  SHORT value = 5;
  EXPECT_FALSE(iface->SetDevmodeProperty(iface, dm, 112, &value, 4));
  EXPECT_FALSE(host()->SetDevmodeProperty(host(), dm, 125, &value, 3));
  CFG_HeapFree(dm);
}

TEST_F(ConfigObjectTest, PaperRecordQueryGivesTheFormName) {
  ASSERT_NE(Create(), nullptr);
  DEVMODEW* dm = iface->GetDevmode(iface, CFGDM_BuiltDefault);
  WCHAR name[40] = {};
  // The name needs 32 characters of two bytes, 64 in all, so 63 is refused outright and the name
  // is not shortened to fit.
  EXPECT_FALSE(iface->GetDevmodeProperty(iface, dm, 0x1020026, name, 63));
  ASSERT_TRUE(iface->GetDevmodeProperty(iface, dm, 0x1020026, name, 64));
  EXPECT_EQ(std::u16string(name), u"A4");
  EXPECT_TRUE(iface->GetDevmodeProperty(iface, dm, 0x1020036, name, 64));
  EXPECT_FALSE(iface->GetDevmodeProperty(iface, dm, 0x1020027, name, 64));
  // The host's reader has no paper-record queries.
  EXPECT_FALSE(host()->GetDevmodeProperty(host(), dm, 0x1020026, name, 64));
}

// The default slots of the host interface, case by case.
TEST_F(ConfigObjectTest, DefaultSlotsOfTheHost) {
  ASSERT_NE(Create(), nullptr);
  // The outputs start at values other than the expected ones, except for the character byte's 0xFF
  // and count 9 being the telling cases: a zero found afterwards must have been written by the
  // call.
  DWORD size = 0, count = 9;
  BYTE byte = 0xFF;
  EXPECT_TRUE(host()->DefBuildFontFaceName(host(), &byte, &size, &count, 0));
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(size, 64u);
  EXPECT_EQ(count, 0u);

  BYTE from[4] = {1, 2, 3, 4}, to[4] = {};
  // The last member is the byte count. Three of the four bytes are copied and the target takes
  // over the count, so the fourth target byte keeps its 0.
  CountedBlockRecord source{0, from, 0, 3}, target{0, to, 0, 0};
  EXPECT_TRUE(host()->DefCopyBlock(host(), &source, &target));
  EXPECT_EQ(target.count, 3);
  EXPECT_EQ(to[2], 3);
  EXPECT_EQ(to[3], 0);
  // An empty source is reported as a failure, not as a successful copy of nothing.
  source.count = 0;
  EXPECT_FALSE(host()->DefCopyBlock(host(), &source, &target));

  DEVMODEW* dm = DM_GetDefaultDevmode(object(), 1);
  BYTE* b2 = DM_BlockInDevmode(dm, DevmodeBlock::PageSetup);
  // The private resolution is set to 300 while the public field still says 600. The fixup has to
  // carry the private value over to the public part.
  DM_StoreU16(b2 + 84, 300);
  b2[89] = 0;
  EXPECT_TRUE(host()->DefFixupAfterConvert(host(), dm));
  EXPECT_EQ(DM_LoadI16(DM_Bytes(dm) + dmpub::kPrintQuality), 300);
  EXPECT_EQ(b2[90], 24);  // was 1
  EXPECT_EQ(b2[91], 24);

  // A device whose colour word is not 2 keeps every block.
  std::vector<BYTE> before(DM_Bytes(dm), DM_Bytes(dm) + iface->GetDevmodeSize(iface));
  EXPECT_TRUE(host()->DefMonoFixup(host(), dm));
  EXPECT_EQ(std::memcmp(before.data(), dm, before.size()), 0);
  CFG_HeapFree(dm);
}

TEST_F(ConfigObjectTest, DeviceOptionPartsStayInsideTheRecord) {
  ASSERT_NE(Create(), nullptr);
  std::vector<BYTE> record(object()->deviceOptionsSize, 0);
  // The word at 0 is the header size, the word at 12 the module part's offset and the word at 14
  // its length. The extension part follows directly: 36 + 100 = 136.
  DM_StoreU16(&record[0], 36);
  DM_StoreU16(&record[12], 36);
  DM_StoreU16(&record[14], 100);
  EXPECT_EQ(HOST_GetObject(host(), HOSTGET_OptionsModulePart, record.data()), record.data() + 36);
  EXPECT_EQ(HOST_GetObject(host(), HOSTGET_OptionsExtensionPart, record.data()), record.data() + 136);
  DM_StoreU16(&record[12], 0x7FFF);
  EXPECT_EQ(HOST_GetObject(host(), HOSTGET_OptionsModulePart, record.data()), nullptr);
  // Read as a signed 16-bit number this offset would be negative and point in front of the record,
  // so it must give null just like one far behind the end.
  DM_StoreU16(&record[12], 0x8000);
  EXPECT_EQ(HOST_GetObject(host(), HOSTGET_OptionsModulePart, record.data()), nullptr);
  // With 256 in the first word, the module part's offset comes from the word at 8. The bad offset
  // still standing at 12 no longer matters, and there is no extension part.
  DM_StoreU16(&record[0], 256);
  DM_StoreU16(&record[8], 40);
  EXPECT_EQ(HOST_GetObject(host(), HOSTGET_OptionsModulePart, record.data()), record.data() + 40);
  EXPECT_EQ(HOST_GetObject(host(), HOSTGET_OptionsExtensionPart, record.data()), nullptr);
  // Without a record given, the object's own, built on first use, with its part behind the header.
  BYTE* own = static_cast<BYTE*>(HOST_GetObject(host(), HOSTGET_DeviceOptions, nullptr));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(HOST_GetObject(host(), HOSTGET_OptionsModulePart, nullptr), own + 36);
}

TEST_F(ConfigObjectTest, UserDevmodesAreCopiedByTheirKind) {
  std::vector<BYTE> publicOnly(148 + 20, 0);  // a wide public part of 148 bytes is not known
  DM_StoreU16(&publicOnly[68], 220);
  std::vector<BYTE> user(220, 0);
  // These offsets follow the public DEVMODEW layout: 68 size, 70 driver extra, 72 field flags, 78
  // paper size and 86 copies.
  DM_StoreU16(&user[68], 220);
  DM_StoreU16(&user[70], 0);
  DM_StoreU32(&user[72], DM_PAPERSIZE | DM_COPIES);
  DM_StoreU16(&user[78], 1);
  DM_StoreU16(&user[86], 3);
  ASSERT_NE(Create("KYQ2048.QMD", reinterpret_cast<DEVMODEW*>(user.data())), nullptr);
  ASSERT_NE(object()->userDevmodeCopy, nullptr);
  EXPECT_EQ(DM_LoadU16(DM_Bytes(object()->userDevmodeCopy) + 70), 0);
  DEVMODEW* cur = iface->GetDevmode(iface, CFGDM_Current);
  ASSERT_NE(cur, nullptr);
  EXPECT_EQ(DM_LoadI16(DM_Bytes(cur) + dmpub::kPaperSize), 1);
  // The user devmode gives no width. The 2159 comes from the record of paper 1, so choosing a
  // paper also brings its dimensions.
  EXPECT_EQ(DM_LoadI16(DM_Bytes(cur) + dmpub::kPaperWidth), 2159);
  EXPECT_EQ(DM_LoadI16(DM_Bytes(cur) + dmpub::kCopies), 3);
}

TEST_F(ConfigObjectTest, UserPaperFromTheUserDevmodeResizesPaper256) {
  std::vector<BYTE> user(220, 0);
  DM_StoreU16(&user[68], 220);
  // All three flags are needed here: the id selects the user-defined paper, and the two extents
  // give it a size.
  DM_StoreU32(&user[72], DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH);
  DM_StoreU16(&user[78], 256);
  DM_StoreU16(&user[80], 3000);  // length
  DM_StoreU16(&user[82], 2000);  // width
  ASSERT_NE(Create("KYQ2048.QMD", reinterpret_cast<DEVMODEW*>(user.data())), nullptr);
  // The current devmode is requested before the list is read, and the user's size is expected in
  // the list from then on.
  ASSERT_NE(iface->GetDevmode(iface, CFGDM_Current), nullptr);
  EXPECT_EQ(object()->userPaperSource, 2);
  const PaperRecord* user256 = nullptr;
  for (const PaperRecord* r = iface->GetPaperList(iface, 0); r->kind > 0; ++r)
    if (r->paperId == 256) user256 = r;
  ASSERT_NE(user256, nullptr);
  EXPECT_EQ(user256->width, 2000);
  EXPECT_EQ(user256->length, 3000);
  // The printable area follows the new size with the same margin of 42, giving a right edge of
  // 1958.
  EXPECT_EQ(user256->area[2], 2000 - 42);
  // State 2 means the size is settled, in contrast to the case without a user size, where the
  // state stays below 2.
  EXPECT_EQ(object()->userPaperState, 2);
}

}  // namespace
}  // namespace config_test
