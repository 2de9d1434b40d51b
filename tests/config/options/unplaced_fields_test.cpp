// The layout of the module's two blocks against the places their readers' documents give, and
// the list of the fields the readers need that the blocks hold no place for.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/options/block_field_read.h"
#include "config/options/block_field_write.h"
#include "support/options/module_blocks.h"

namespace {

TEST(UnplacedFields, TheListNamesEachFieldWithItsReason) {
  std::printf("Fields the readers need that the module's blocks hold no place for:\n");
  for (const UnplacedBlockField& f : kUnplacedBlockFields) {
    std::printf("  %-8s %-22s %s\n", f.block, f.name, f.reason);
    EXPECT_EQ(std::string(f.block), "settings") << f.name << ": every private block field has its place";
    EXPECT_NE(std::string(f.reason), "") << f.name;
  }
  EXPECT_EQ(std::size(kUnplacedSettingsFields), kUnplacedBlockFieldCount);
}

// Whatever the bytes of a block, an unplaced field reads 0 (or an empty text), and the module's
// writer stores nothing for it.
TEST(UnplacedFields, ReadAsZeroAndAreNeverWritten) {
  std::vector<BYTE> settings(kSettingsBlockSize, 0xFF);
  const std::vector<BYTE> settingsBefore = settings;
  for (const SettingsField* f : kUnplacedSettingsFields) {
    SCOPED_TRACE(kUnplacedBlockFields[UnplacedIndex(*f)].name);
    for (std::size_t i = 0; i < f->count; ++i) EXPECT_EQ(ReadSettingsValue(settings.data(), kSettingsBlockSize, *f, i), 0u);
    WCHAR text[40] = {0x41};
    EXPECT_EQ(ReadSettingsText(settings.data(), kSettingsBlockSize, *f, text, 40), 0u);
    EXPECT_EQ(text[0], 0);
    EXPECT_FALSE(WriteSettingsValue(settings.data(), kSettingsBlockSize, *f, 7));
  }
  EXPECT_EQ(settings, settingsBefore);
}

// The places the job-ticket and job-control documents give for the fields they read, written in
// by hand from those documents: the layout must put each named field there.
TEST(BlockLayout, FieldsLieWhereTheirReadersLookForThem) {
  struct SettingsPlace {
    const SettingsField& field;
    WORD offset;
    DWORD width;
  } settingsPlaces[] = {
      {settings_field::ResolutionMode, 0x14, 4},  {settings_field::ImageFlags, 0x1C, 4},
      {settings_field::PresetCode, 0x2B, 1},      {settings_field::MailboxNumbers, 44, 1},
      {settings_field::SettingsFlags, 0xC8, 4},   {settings_field::TrimFlags, 0xDD, 1},
      {settings_field::OutputBin, 0xE2, 1},       {settings_field::SecureNumber, 0xE4, 2},
      {settings_field::SetCount, 0xF4, 2},        {settings_field::PerfectBinding, 0xF6, 2},
      {settings_field::CoverLaidOut, 0xF8, 2},    {settings_field::CoverSheetSource, 0xFC, 2},
      {settings_field::BodyPaperSize, 0x104, 2},  {settings_field::GutterFlags, 0x112, 1},
      {settings_field::FoldMode, 0x130, 4},       {settings_field::FoldKind, 0x13C, 4},
      {settings_field::MediaFlags, 0x1E8, 4},     {settings_field::InsertFlags, 0x1FC, 2},
      {settings_field::TabInsertShift, 0x203, 1}, {settings_field::InsertPages, 0x21C, 4},
      {settings_field::InsertPaperSize, 0x3AE, 2}, {settings_field::TabMediumPaper, 0x3C4, 2},
      {settings_field::BoxNumber, 0x3D0, 4},      {settings_field::DocNameText, 0x3D4, 2},
      {settings_field::PaperSaveCheckOff, 0x574, 1}, {settings_field::BodyCustomWidth, 0x5F0, 2},
      {settings_field::CoverCustomHeight, 0x5FA, 2},
  };
  for (const SettingsPlace& p : settingsPlaces) {
    EXPECT_EQ(p.field.offset, p.offset) << std::hex << p.offset;
    EXPECT_EQ(SettingsTypeWidth(p.field.typeCode), p.width) << std::hex << p.offset;
  }
  struct PrivatePlace {
    const PrivateField& field;
    WORD offset;
    DWORD width;
  } privatePlaces[] = {
      {private_field::FinisherCode, 0, 1},          {private_field::OptionWordC, 0x28, 4},
      {private_field::OptionCount, 0x588, 2},       {private_field::CapabilityWord, 0x58C, 4},
      {private_field::FeatureWord, 0x590, 4},       {private_field::DeviceVariant, 0x5E6, 2},
      {private_field::JobInfoSource, 0x5F0, 2},
  };
  for (const PrivatePlace& p : privatePlaces) {
    EXPECT_EQ(p.field.offset, p.offset) << std::hex << p.offset;
    EXPECT_EQ(p.field.width, p.width) << std::hex << p.offset;
  }
}

// The block the module builds for a model, read through the same tables: the paper-source
// entries of a fresh device are unused (source id 0), so no source offers the 8K, 16K or named
// custom sizes, and a source the test adds through the writer is found by its paper id.
TEST(BlockLayout, PaperSourceEntriesAreFoundByTheirPaperId) {
  options_test::ModuleBlocks blocks = options_test::BuildModuleBlocks(2048);
  ASSERT_EQ(blocks.privateBlock.size(), kPrivateBlockSize);
  BYTE* priv = blocks.privateBlock.data();
  EXPECT_FALSE(PrivateSourcesHavePaper(priv, kPrivateBlockSize, 0));
  auto put16 = [&](DWORD at, WORD v) {
    WritePrivateValue(priv, kPrivateBlockSize, private_field::SourceEntries, v & 0xFF, at);
    WritePrivateValue(priv, kPrivateBlockSize, private_field::SourceEntries, v >> 8, at + 1);
  };
  // Entry 0: source 7 with plain A4; entry 1: source 9 with the 16K paper.
  put16(PrivateSourceEntry::kSourceId, 7);
  put16(PrivateSourceEntry::kPaperId, 9);
  EXPECT_FALSE(PrivateSourcesHavePaper(priv, kPrivateBlockSize, 0));
  put16(PrivateSourceEntry::kBytes + PrivateSourceEntry::kSourceId, 9);
  put16(PrivateSourceEntry::kBytes + PrivateSourceEntry::kPaperId, 4328);
  EXPECT_TRUE(PrivateSourcesHavePaper(priv, kPrivateBlockSize, 0));
  EXPECT_TRUE(PrivateSourcesHavePaper(priv, kPrivateBlockSize, 4328));
  EXPECT_FALSE(PrivateSourcesHavePaper(priv, kPrivateBlockSize, 4327));
  // The list ends at the first unused entry: a source behind it is not looked at.
  put16(PrivateSourceEntry::kSourceId, 0);
  EXPECT_FALSE(PrivateSourcesHavePaper(priv, kPrivateBlockSize, 4328));
}

}  // namespace
