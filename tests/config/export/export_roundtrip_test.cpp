// The exported devmode: a devmode made by the driver goes out as the item stream and comes
// back with the same settings, block by block; damaged and hostile exports are refused.
#include <cstring>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/export/export_devmode.h"
#include "config/export/import_exported.h"
#include "config/util/config_heap.h"
#include "config/object/config_tables.h"
#include "support/devmode_io/installed_printer.h"

namespace devmode_io_test {
namespace {

using config_test::ModuleDouble;
using config_test::UseModuleDouble;

class ExportTest : public InstalledPrinterTest {
 protected:

  void Start() {
    ASSERT_NE(Create(), nullptr);
    internal = DM_GetDefaultDevmode(object(), 1);
    ASSERT_NE(internal, nullptr);
    size = DM_ExportedDevmodeSize(object());
    ASSERT_GT(size, kExportedTagArea);
    exported.assign(size, 0xEE);
    back.assign(object()->internalDevmodeSize, 0);
  }
  void TearDown() override {
    CFG_HeapFree(internal);
    InstalledPrinterTest::TearDown();
  }
  DEVMODEW* Out() { return reinterpret_cast<DEVMODEW*>(exported.data()); }
  DEVMODEW* Back() { return reinterpret_cast<DEVMODEW*>(back.data()); }
  BOOL Export() { return CFG_ExportInternalDevmode(object(), Out(), internal); }
  BOOL Import(SIZE_T bufferSize = kImportBufferSizeUnknown) {
    return DM_ImportExported(object(), Out(), Back(), bufferSize);
  }
  BYTE* Block(DEVMODEW* dm, DWORD id) { return DM_BlockInDevmode(dm, id); }
  WORD TagCount() { return DM_LoadU16(exported.data() + kExportedTagCountAt); }
  BYTE* Tags() { return exported.data() + kExportedTagArea; }

  DEVMODEW* internal = nullptr;
  DWORD size = 0;
  std::vector<BYTE> exported;
  std::vector<BYTE> back;
};

// Every block is given values unlike its defaults, so a lost item shows.
void Scribble(DEVMODEW* dm) {
  for (DWORD id = DM_Id(DevmodeBlock::PageSetup); id <= DM_Id(DevmodeBlock::StoredJob); id += 0x10000) {
    BYTE* b = DM_BlockInDevmode(dm, id);
    if (b == nullptr) continue;
    switch (id) {
      case DM_Id(DevmodeBlock::PageSetup):
        DM_StoreU16(b + 4, 0x20);
        b[12] = 4;
        b[13] = 2;
        DM_StoreU32(b + 52, 2159);  // second selection width
        DM_StoreU16(b + 84, 1200);
        b[88] = 2;
        break;
      case DM_Id(DevmodeBlock::PageLayout): b[3] = 2; b[20] = 7; DM_StoreU32(b + 32, 48); DM_StoreWideText(b + 46, 32, u"Face"); break;
      case DM_Id(DevmodeBlock::Quality): DM_StoreU16(b, 3); b[8] = 150; break;
      case DM_Id(DevmodeBlock::ColourMatching): b[37] = 3; b[177] = 4; break;
      case DM_Id(DevmodeBlock::Finishing): b[4] = 12; DM_StoreU16(b + 8, static_cast<WORD>(-3)); break;
      case DM_Id(DevmodeBlock::JobFile): DM_StoreAnsiText(b + 10, 128, "overlay.dat"); DM_StoreAnsiText(b + 202, 64, "x"); break;
      case DM_Id(DevmodeBlock::Watermark):
        DM_StoreWideText(b + 68, 32, u"CONFIDENTIAL");
        DM_StoreU32(b + 136, static_cast<DWORD>(-450));
        DM_StoreU32(b + 220, static_cast<DWORD>(-12));
        DM_StoreU16(b + 224, static_cast<WORD>(-2700));
        break;
      case DM_Id(DevmodeBlock::PaperSources): DM_StoreU16(b + 10, 0x4001); DM_StoreWideText(b + 16, 18, u"Tray 3"); break;
      case DM_Id(DevmodeBlock::Tray): DM_StoreU16(b, 3); break;
      case DM_Id(DevmodeBlock::SettingsName): DM_StoreWideText(b, 32, u"My Profile"); break;
      case DM_Id(DevmodeBlock::StoredJob): b[0] = 1; DM_StoreAnsiText(b + 1, 34, "dept-42"); break;
    }
  }
}

TEST_F(ExportTest, EveryBlockSurvivesTheRoundTrip) {
  Start();
  Scribble(internal);
  BYTE* p = DM_Bytes(internal);
  DM_StoreU16(p + dmpub::kCopies, 7);
  DM_StoreU16(p + dmpub::kDuplex, 2);
  DM_StoreU16(p + dmpub::kOrientation, 2);
  ASSERT_TRUE(Export());
  ASSERT_TRUE(Import());
  for (DWORD id = DM_Id(DevmodeBlock::PageSetup); id <= DM_Id(DevmodeBlock::StoredJob); id += 0x10000) {
    SCOPED_TRACE(testing::Message() << std::hex << id);
    BYTE* before = Block(internal, id);
    BYTE* after = Block(Back(), id);
    ASSERT_EQ(before == nullptr, after == nullptr);
    if (before != nullptr) {
      EXPECT_EQ(std::memcmp(before, after, DM_BlockSize(id)), 0);
    }
  }
  const BYTE* q = back.data();
  for (DWORD at : {dmpub::kCopies, dmpub::kDuplex, dmpub::kOrientation, dmpub::kPaperSize, dmpub::kColour})
    EXPECT_EQ(DM_LoadU16(q + at), DM_LoadU16(p + at)) << at;
  EXPECT_EQ(DM_LoadU32(q + dmpub::kICMMethod), DM_LoadU32(p + dmpub::kICMMethod));
  // The module's settings part comes back through the module's own reader.
  const DWORD settingsSize = DM_LoadU16(p + dmhdr::kSettingsSize);
  ASSERT_EQ(DM_LoadU16(q + dmhdr::kSettingsSize), settingsSize);
  const BYTE* s1 = p + DM_LoadU16(p + dmhdr::kFixedSize);
  const BYTE* s2 = q + DM_LoadU16(q + dmhdr::kFixedSize);
  // The module's reader folds the two top bits of the block 0x20000 flags at 80 into the
  // settings word at 28 (bits 0x4000 and 0x8000); every other byte comes back as it went.
  for (DWORD i = 0; i < settingsSize; ++i)
    if (s1[i] != s2[i] && !(i == 29 && (s2[i] & ~s1[i] & 0xC0) == (s2[i] ^ s1[i]))) ADD_FAILURE() << "settings byte " << i << ": " << int(s1[i]) << " vs " << int(s2[i]);
  EXPECT_TRUE(DM_IsSoundInternalDevmode(q, back.size(), CFG_ModuleSettingsBytes(object())));
}

TEST_F(ExportTest, ExportedLayoutAndSize) {
  Start();
  ASSERT_TRUE(Export());
  const BYTE* e = exported.data();
  EXPECT_EQ(size % 4, 0u);
  EXPECT_EQ(DM_LoadU16(e + dmpub::kSize) + DM_LoadU16(e + dmpub::kDriverExtra), size);
  EXPECT_EQ(DM_LoadU32(e + dmhdr::kVersion), 0x602u);
  EXPECT_EQ(DM_LoadU16(e + dmhdr::kFormFlags) & 1, 1);
  EXPECT_EQ(DM_LoadU32(e + kExportedMaskAt), object()->sectionMask & 0x7FF);
  const BYTE head[] = {0x01, 0x64, 0x01, 0x03, 0x02, 0x01, 0x03, 0x03, 0x04, 0x02, 0x05, 0x02, 0x06, 0x64, 0x01, 0x01};
  EXPECT_EQ(std::memcmp(Tags(), head, sizeof head), 0);
  EXPECT_EQ(std::memcmp(Tags() + TagCount(), Block(internal, DM_Id(DevmodeBlock::PageSetup)), 4), 0);
  // The last counted tag byte is the zero that ends the top level.
  EXPECT_EQ(Tags()[TagCount() - 1], 0);
  std::vector<BYTE> first = exported;
  ASSERT_TRUE(Export());
  EXPECT_EQ(first, exported);
}

TEST_F(ExportTest, DriverColourMatchingIsCarriedAsMethodThree) {
  Start();
  BYTE* p = DM_Bytes(internal);
  DM_StoreU32(p + dmpub::kICMMethod, 4);
  BYTE* b2 = Block(internal, DM_Id(DevmodeBlock::PageSetup));
  DM_StoreU32(b2 + dmb2::kRenderingFlags, DM_LoadU32(b2 + dmb2::kRenderingFlags) & ~0x800000u);
  ASSERT_TRUE(Export());
  EXPECT_EQ(DM_LoadU32(exported.data() + dmpub::kICMMethod), 3u);
  EXPECT_EQ(DM_LoadU32(b2 + dmb2::kSavedIcmMethod), 4u);
  ASSERT_TRUE(Import());
  EXPECT_EQ(DM_LoadU32(back.data() + dmpub::kICMMethod), 4u);
  // With bit 23 set the devmode's own method goes out unchanged.
  DM_StoreU32(b2 + dmb2::kRenderingFlags, DM_LoadU32(b2 + dmb2::kRenderingFlags) | 0x800000u);
  DM_StoreU32(p + dmpub::kICMMethod, 2);
  ASSERT_TRUE(Export());
  EXPECT_EQ(DM_LoadU32(exported.data() + dmpub::kICMMethod), 2u);
}

TEST_F(ExportTest, OtherPdlTakesTheDefaultHeaderAndModulePart) {
  Start();
  Scribble(internal);
  ASSERT_TRUE(Export());
  DM_StoreU16(exported.data() + dmhdr::kPdlId, 0x7777);
  ASSERT_TRUE(Import());
  const BYTE* d = DM_Bytes(DM_GetDefaultDevmode(object(), 0));
  EXPECT_EQ(DM_LoadU16(back.data() + dmhdr::kPdlId), DM_LoadU16(d + dmhdr::kPdlId));
  EXPECT_EQ(std::memcmp(Block(Back(), DM_Id(DevmodeBlock::SettingsName)), Block(internal, DM_Id(DevmodeBlock::SettingsName)), 64), 0);
}

TEST_F(ExportTest, NameChecksumOfZeroIsRecomputed) {
  Start();
  BYTE* b2 = Block(internal, DM_Id(DevmodeBlock::PageSetup));
  const WORD checksum = DM_LoadU16(b2 + 44);
  ASSERT_NE(checksum, 0);
  DM_StoreU16(b2 + 44, 0);
  ASSERT_TRUE(Export());
  ASSERT_TRUE(Import());
  EXPECT_EQ(DM_LoadU16(Block(Back(), DM_Id(DevmodeBlock::PageSetup)) + 44), checksum);
}

// Offsets of a few places in the default stream, found by walking it the way it was written.
struct Damage {
  const char* what;
  void (*apply)(std::vector<BYTE>& e, DWORD tagCount);
  SIZE_T shortenBy;  // bytes the caller really holds fewer than declared
};

TEST_F(ExportTest, DamagedAndHostileExportsAreRefused) {
  const Damage cases[] = {
      {"buffer shorter than declared", [](std::vector<BYTE>&, DWORD) {}, 4},
      {"tag count beyond the devmode",
       [](std::vector<BYTE>& e, DWORD) { DM_StoreU16(e.data() + kExportedTagCountAt, 0xFFF0); }, 0},
      {"extension part larger than what follows",
       [](std::vector<BYTE>& e, DWORD) { DM_StoreU16(e.data() + dmhdr::kExtensionSize, 0x4000); }, 0},
      {"negative section bytes", [](std::vector<BYTE>& e, DWORD) { DM_StoreU16(e.data() + 248, 0x8000); }, 0},
      {"unknown top-level byte", [](std::vector<BYTE>& e, DWORD) { e[kExportedTagArea] = 0x42; }, 0},
      {"section given twice: 0x30000 renamed to 0x20000",
       [](std::vector<BYTE>& e, DWORD tags) {
         for (DWORD i = 1; i + 1 < tags; ++i)
           if (e[kExportedTagArea + i] == 10 && e[kExportedTagArea + i + 1] == 0x64 && e[kExportedTagArea + i - 1] == 0) {
             e[kExportedTagArea + i] = 1;
             return;
           }
       },
       0},
      {"unknown item in a current list", [](std::vector<BYTE>& e, DWORD) { e[kExportedTagArea + 2] = 77; }, 0},
      {"tag area ends before the stream", [](std::vector<BYTE>& e, DWORD) { DM_StoreU16(e.data() + kExportedTagCountAt, 40); }, 0},
      {"dmSize not 220", [](std::vector<BYTE>& e, DWORD) { DM_StoreU16(e.data() + dmpub::kSize, 0xFFFF); }, 0},
  };
  Start();
  ASSERT_TRUE(Export());
  const std::vector<BYTE> good = exported;
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    exported = good;
    c.apply(exported, TagCount());
    exported.resize(exported.size() - c.shortenBy);
    // Nothing may be read past the bytes really held: copy into an exact-size buffer.
    std::vector<BYTE> exact(exported);
    EXPECT_FALSE(DM_ImportExported(object(), reinterpret_cast<DEVMODEW*>(exact.data()), Back(), exact.size()));
  }
}

TEST_F(ExportTest, SectionOutsideTheMaskIsReadAndDropped) {
  ModuleDouble* module = &UseModuleDouble();
  module->sectionMask = 0x0FFFFFFE & ~(1u << 4);  // no block 0x60000
  ASSERT_NE(Create(), nullptr);
  internal = DM_GetDefaultDevmode(object(), 1);
  ASSERT_NE(internal, nullptr);
  const DWORD mask = object()->sectionMask;
  ASSERT_EQ(mask & (1u << 4), 0u);
  size = DM_ExportedDevmodeSize(object());
  ASSERT_GT(size, 0u);
  exported.assign(size, 0);
  back.assign(object()->internalDevmodeSize, 0);
  ASSERT_TRUE(Export());
  // Another sender that knows block 0x60000: its section arrives first among the blocks and is
  // dropped; the stream is the same otherwise. Pretend by asking the object for that block.
  object()->sectionMask = mask | (1u << 4);
  std::vector<BYTE> wider(size + 64, 0);
  object()->exportedDevmodeSize = 0;
  object()->exportedTagCount = 0;
  const DWORD widerSize = DM_ExportedDevmodeSize(object());
  wider.assign(widerSize, 0);
  ASSERT_TRUE(CFG_ExportInternalDevmode(object(), reinterpret_cast<DEVMODEW*>(wider.data()), internal));
  object()->sectionMask = mask;
  ASSERT_TRUE(DM_ImportExported(object(), reinterpret_cast<DEVMODEW*>(wider.data()), Back(), wider.size()));
  EXPECT_EQ(DM_GetBlockOffset(Back(), DevmodeBlock::Finishing), 0u);
  // Blocks after it follow without a gap.
  EXPECT_EQ(DM_GetBlockOffset(Back(), DevmodeBlock::JobFile), DM_GetBlockOffset(Back(), DevmodeBlock::ColourMatching) + 180);
  EXPECT_EQ(std::memcmp(Block(Back(), DM_Id(DevmodeBlock::JobFile)), Block(internal, DM_Id(DevmodeBlock::JobFile)), 268), 0);
  // The other way round, a stream without section 13 cannot fill a mask that has its block.
  object()->sectionMask = mask | (1u << 4);
  EXPECT_FALSE(DM_ImportExported(object(), Out(), Back(), exported.size()));
}

TEST_F(ExportTest, LongArrayIsCutToTheFieldAndSteppedOver) {
  Start();
  ASSERT_TRUE(Export());
  // Block 0xB0000's item 1 is the last wide array before the module part: grow its count
  // from 32 to 40 and give the stream the 16 extra value bytes by shifting what follows.
  BYTE* t = Tags();
  DWORD at = 0;
  for (DWORD i = 0; i + 4 < TagCount(); ++i)
    if (t[i] == 18 && t[i + 1] == 0x64 && t[i + 2] == 1 && t[i + 3] == 8 && t[i + 4] == 32) at = i + 4;
  ASSERT_NE(at, 0u);
  const DWORD valueStart = kExportedTagArea + TagCount();
  // Value offset of the settings name: the block 0xB0000 values come right before those of
  // block 0xC0000 (35 bytes) and the module part.
  const DWORD sectionBytes = DM_LoadU16(exported.data() + 248);
  const DWORD nameAt = valueStart + sectionBytes - 35 - 64;
  std::vector<BYTE> grown(exported.begin(), exported.begin() + nameAt + 64);
  for (int i = 0; i < 8; ++i) {
    grown.push_back('Z');
    grown.push_back(0);
  }
  grown.insert(grown.end(), exported.begin() + nameAt + 64, exported.end());
  grown[kExportedTagArea + at] = 40;
  for (DWORD i = 0; i < 32; ++i) DM_StoreU16(grown.data() + nameAt + 2 * i, 'A' + (i % 26));
  DM_StoreU16(grown.data() + 248, sectionBytes + 16);
  DM_StoreU16(grown.data() + dmpub::kDriverExtra, DM_LoadU16(grown.data() + dmpub::kDriverExtra) + 16);
  ASSERT_TRUE(DM_ImportExported(object(), reinterpret_cast<DEVMODEW*>(grown.data()), Back(), grown.size()));
  const BYTE* name = Block(Back(), DM_Id(DevmodeBlock::SettingsName));
  EXPECT_EQ(DM_LoadU16(name + 2 * 30), 'A' + 30 % 26);
  EXPECT_EQ(DM_LoadU16(name + 2 * 31), 0);
  // The items after the long array were read from the right place.
  EXPECT_EQ(std::memcmp(Block(Back(), DM_Id(DevmodeBlock::StoredJob)), Block(internal, DM_Id(DevmodeBlock::StoredJob)), 35), 0);
}

}  // namespace
}  // namespace devmode_io_test
