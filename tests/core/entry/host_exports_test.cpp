// The host table's writers of the model option module's blocks, read back through the module's
// own layout readers.
#include <gtest/gtest.h>

#include <vector>

#include "contracts/host/host_exports.h"
#include "core/entry/driver_entry.h"
#include "config/options/block_field_read.h"

namespace {

const XlHostExports& Host() { return *XlGetHostExports(); }

TEST(HostExports, SettingsFieldsAreWrittenByNameWhereTheLayoutPlacesThem) {
  ASSERT_EQ(Host().cbSize, sizeof(XlHostExports));
  std::vector<BYTE> block(Host().cbSettingsBlock, 0);
  ASSERT_TRUE(Host().WriteSettingsField(block.data(), Host().cbSettingsBlock, "OutputBin", 17));
  EXPECT_EQ(ReadSettingsValue(block.data(), Host().cbSettingsBlock, settings_field::OutputBin), 17u);
  ASSERT_TRUE(Host().WriteSettingsField(block.data(), Host().cbSettingsBlock, "PerfectBinding", 1));
  EXPECT_EQ(ReadSettingsValue(block.data(), Host().cbSettingsBlock, settings_field::PerfectBinding), 1u);

  const std::vector<BYTE> before = block;
  EXPECT_FALSE(Host().WriteSettingsField(block.data(), Host().cbSettingsBlock, "NoSuchField", 1));
  EXPECT_FALSE(Host().WriteSettingsField(block.data(), Host().cbSettingsBlock, nullptr, 1));
  EXPECT_FALSE(Host().WriteSettingsField(block.data(), 8, "OutputBin", 1)) << "a block too short for the field";
  EXPECT_EQ(block, before);
  // A null block only asks for the name.
  EXPECT_TRUE(Host().WriteSettingsField(nullptr, 0, "OutputBin", 0));
  EXPECT_FALSE(Host().WriteSettingsField(nullptr, 0, "NoSuchField", 0));
}

TEST(HostExports, PrivateFieldsAndSourceRecordsAreWrittenThroughTheLayout) {
  const DWORD size = Host().cbPrivateBlock;
  std::vector<BYTE> block(size, 0);
  ASSERT_TRUE(Host().WritePrivateField(block.data(), size, "OptionCount", 5));
  EXPECT_EQ(ReadPrivateValue(block.data(), size, private_field::OptionCount), 5u);
  EXPECT_TRUE(Host().WritePrivateField(nullptr, 0, "OptionCount", 0));
  EXPECT_FALSE(Host().WritePrivateField(nullptr, 0, "NoSuchField", 0));

  // The module's own reader finds a named custom size (-3) in the first record, and 8K once
  // the second record holds it behind a used first one.
  EXPECT_FALSE(PrivateSourcesHavePaper(block.data(), size, -3));
  ASSERT_TRUE(Host().WriteSourcePaper(block.data(), size, 0, 7, static_cast<WORD>(-3)));
  EXPECT_TRUE(PrivateSourcesHavePaper(block.data(), size, -3));
  EXPECT_FALSE(PrivateSourcesHavePaper(block.data(), size, 4327));
  ASSERT_TRUE(Host().WriteSourcePaper(block.data(), size, 1, 0x0102, 4327));
  EXPECT_TRUE(PrivateSourcesHavePaper(block.data(), size, 4327));

  const std::vector<BYTE> before = block;
  EXPECT_FALSE(Host().WriteSourcePaper(block.data(), size, 8, 1, 1)) << "there are eight records";
  // The second record's ids end this far into the block.
  const DWORD idsEnd = private_field::SourceEntries.offset + PrivateSourceEntry::kBytes + PrivateSourceEntry::kPaperId + 2;
  for (DWORD shortBy : {1u, 3u}) {  // the paper id's last byte, and the source id's
    EXPECT_FALSE(Host().WriteSourcePaper(block.data(), idsEnd - shortBy, 1, 1, 1)) << shortBy;
  }
  EXPECT_TRUE(Host().WriteSourcePaper(block.data(), idsEnd, 1, 0x0102, 4327));
  EXPECT_EQ(block, before);
}

}  // namespace
