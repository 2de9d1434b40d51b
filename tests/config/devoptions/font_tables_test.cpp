// The cached font-substitution tables: the module's tables, the user's table of the printer data
// written through the builder and read back, and the module's first table standing in for a
// missing or unreadable user table.
#include <cstring>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devoptions/font_tables.h"
#include "config/object/sub_objects.h"
#include "config/spooler/spl_layer.h"
#include "support/devmode_io/installed_printer.h"

namespace devmode_io_test {
namespace {

class FontTablesTest : public InstalledPrinterTest {
 protected:
  void SetUp() override {
    InstalledPrinterTest::SetUp();
    ASSERT_NE(Create(), nullptr);
  }
  std::vector<BYTE> TableOf(DWORD kind, DWORD variant = 0) {
    BYTE* data = iface->GetCachedTable(iface, kind, variant, 0);
    const DWORD size = iface->GetCachedTableSize(iface, kind, variant, 0);
    return data != nullptr ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
  }
  static void SetDword(PCWSTR name, DWORD value, DWORD code) {
    HANDLE printer = nullptr;
    ASSERT_TRUE(SPL_OpenPrinter(kPrinter, &printer, nullptr));
    ASSERT_TRUE(SPL_SetDwordData(printer, nullptr, name, value, code));
    SPL_ClosePrinter(printer);
  }
};

TEST_F(FontTablesTest, WithoutAUserTableTheModulesFirstTableServes) {
  const std::vector<BYTE> first = TableOf(0);
  ASSERT_GE(first.size(), kFontTableHeader);
  EXPECT_EQ(DM_LoadU32(first.data() + 4) + kFontTableHeader, first.size());
  EXPECT_EQ(TableOf(2), first);
  std::vector<BYTE> copy(first.size(), 0xEE);
  ASSERT_TRUE(iface->CopyCachedTable(iface, 2, copy.data(), 0, 0));
  EXPECT_EQ(copy, first);
  EXPECT_FALSE(iface->CopyCachedTable(iface, 2, nullptr, 0, 0));
}

TEST_F(FontTablesTest, CommittedTableIsReadFromThePrinterData) {
  EXPECT_EQ(TableOf(2), TableOf(0));  // cached before the builder writes
  void* made = nullptr;
  ASSERT_TRUE(iface->CreateSubObject(iface, CFGSUB_FontSubstBuilder, &made));
  auto* builder = static_cast<FontSubstBuilder*>(made);
  ASSERT_TRUE(builder->Reserve(builder, 2));
  ASSERT_TRUE(builder->Add(builder, u"Arial", u"Helvetica", 7));
  ASSERT_TRUE(builder->Commit(builder));
  builder->Release(builder);
  const std::vector<BYTE> table = TableOf(2);
  ASSERT_GT(table.size(), kFontTableHeader);
  EXPECT_EQ(DM_LoadU32(table.data() + 8), 1u);
  EXPECT_EQ(DM_LoadU32(table.data() + 4) + kFontTableHeader, table.size());
  EXPECT_EQ(DM_LoadWChar(table.data() + kFontTableHeader), u'A');
}

TEST_F(FontTablesTest, NoEntriesMeansNoTableAndDamagedValuesFallBack) {
  SetDword(u"FontSubstTableSize", 0, SPL_VALUE_FONT_SUBST_SIZE);
  SetDword(u"FontSubstTableNum", 0, SPL_VALUE_FONT_SUBST_NUM);
  EXPECT_TRUE(TableOf(2).empty());
  // A size the stored chunks do not hold cannot be read: the module's table stands in.
  SetDword(u"FontSubstTableSize", 5000, SPL_VALUE_FONT_SUBST_SIZE);
  SetDword(u"FontSubstTableNum", 3, SPL_VALUE_FONT_SUBST_NUM);
  EXPECT_EQ(TableOf(2), TableOf(0));
  SetDword(u"FontSubstTableSize", 0x7FFFFFF0, SPL_VALUE_FONT_SUBST_SIZE);
  EXPECT_TRUE(iface->GetCachedTable(iface, 2, 0, 1) != nullptr);
  EXPECT_EQ(TableOf(2), TableOf(0));
}

}  // namespace
}  // namespace devmode_io_test
