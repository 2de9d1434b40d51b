// Cover, sheet-insertion and tab items decoded from what they send.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "model/profiles/items.h"
#include "model/profiles/items_fields.h"
#include "tests/model/profiles/items/item_fixture.h"
#include "tests/support/xlstream/xl_packet_readers.h"

namespace items_test {
namespace {

using Bytes = std::vector<uint8_t>;
class CoversTabs : public ItemTest {};

constexpr DWORD kSpecialPages = 319;

// The media spec as the wire carries it: source, number, name length, media, qualifier, size,
// two reserved longs, size class.
Bytes Spec(uint8_t source, uint8_t media, uint16_t size) {
  return {source, 0, 0, media, 0xFE, static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size), 0, 0, 0, 0, 0, 0, 0, 0, 3};
}
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void SetPages(ItemDevice& dev, int shift, std::initializer_list<DWORD> pages) {
  int i = 0;
  for (DWORD p : pages) {
    DWORD word = ReadSettingsValue(dev.settings.data(), kSettingsBlockSize, settings_field::InsertPages, i);
    word |= p << shift;
    dev.SetSettings(settings_field::InsertPages, word, static_cast<DWORD>(i));
    ++i;
  }
}

TEST_F(CoversTabs, SheetInsertionForms) {
  {
    SCOPED_TRACE("sheet insertion mode without groups");
    ItemDevice a, b;
    a.SetProperty(kSpecialPages, 5, 1);
    b.SetProperty(kSpecialPages, 5, 1);
    MOP_SheetInsertion_C10(a.pdev());
    MOP_SheetInsertion_C38(b.pdev());
    EXPECT_EQ(OnlyValue(a, 2110), Cat({0x0C, 1, 1, 0}, Spec(0x0C, 0xFF, 0xFFFE)));
    EXPECT_EQ(OnlyValue(b, 2284), (Bytes{1, 0}));
  }
  {
    SCOPED_TRACE("group A before group B, page list and source");
    ItemDevice dev;
    dev.SetProperty(kSpecialPages, 5, 1);
    dev.SetSettings(settings_field::InsertFlags, 0x0C);
    dev.SetSettings(settings_field::InsertTypeA, 2);
    dev.SetSettings(settings_field::InsertSourceA, 2);
    dev.SetSettings(settings_field::InsertSourceB, 1);
    dev.SetSettings(settings_field::InsertCountA, 2);
    dev.SetSettings(settings_field::InsertPaperSize, 9);
    SetPages(dev, 10, {3, 7});
    MOP_SheetInsertion_C10(dev.pdev());
    // group B's flag makes the type 2
    EXPECT_EQ(OnlyValue(dev, 2110), Cat({0x0C, 1, 2, 2, 0, 3, 0, 7}, Spec(0x65, 0xFF, 0x02)));
  }
  {
    SCOPED_TRACE("empty group A");
    ItemDevice a, b;
    for (ItemDevice* d : {&a, &b}) {
      d->SetProperty(kSpecialPages, 5, 1);
      d->SetSettings(settings_field::InsertFlags, 0x04);
    }
    MOP_SheetInsertion_C10(a.pdev());
    MOP_SheetInsertion_C38(b.pdev());
    EXPECT_EQ(OnlyValue(a, 2110)[0], 1);
    EXPECT_EQ(OnlyValue(b, 2284), (Bytes{12, 0}));
  }
  {
    SCOPED_TRACE("counts are held to the 100 slots of the page array");
    ItemDevice dev;
    dev.SetProperty(kSpecialPages, 5, 1);
    dev.SetSettings(settings_field::InsertFlags, 0x04);
    dev.SetSettings(settings_field::InsertCountA, 250);
    MOP_SheetInsertion_C35(dev.pdev());
    Bytes v = OnlyValue(dev, 2284);
    EXPECT_EQ(v[1], 100);
    EXPECT_EQ(v.size(), 2u + 8 * 100);
  }
  {
    SCOPED_TRACE("inserter source of class 55 by group and perfect binding");
    for (auto [group, perfect, code] : {std::tuple<WORD, WORD, uint8_t>{0x04, 1, 0xB7}, {0x04, 0, 0xB5}, {0x08, 1, 0xB5}}) {
      ItemDevice dev;
      dev.SetProperty(kSpecialPages, 5, 1);
      dev.SetSettings(settings_field::InsertFlags, group);
      dev.SetSettings(settings_field::PerfectBinding, perfect);  // perfect binding
      dev.SetSettings(group == 0x04 ? settings_field::InsertSourceA : settings_field::InsertSourceB, 403);
      dev.SetSettings(group == 0x04 ? settings_field::InsertCountA : settings_field::InsertCountB, 1);
      SetPages(dev, group == 0x04 ? 10 : 20, {5});
      MOP_SheetInsertion_C55(dev.pdev());
      EXPECT_EQ(OnlyValue(dev, 2284), (Bytes{12, 1, 0, 5, code, 1, 0, 0, 0, 0}));
    }
  }
  {
    SCOPED_TRACE("tab group of class 45 carries its shift");
    ItemDevice dev;
    dev.SetProperty(kSpecialPages, 5, 1);
    dev.SetSettings(settings_field::InsertFlags, 0x10);
    dev.SetSettings(settings_field::TabCount, 1);
    dev.SetSettings(settings_field::TabType, 3);
    dev.SetSettings(settings_field::TabInsertShift, 12);
    dev.SetSettings(settings_field::TabSource, 264);
    SetPages(dev, 0, {9});
    MOP_SheetInsertion_C45(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, 2284), (Bytes{12, 1, 0, 9, 0x66, 4, 0, 0, 0, 12}));
  }
  {
    SCOPED_TRACE("special job sends the off form");
    ItemDevice dev;
    dev.specialJob = 1;
    dev.SetProperty(kSpecialPages, 5, 1);
    dev.SetProperty(kItmPropSpecialFlags, 1, 4);
    dev.SetSettings(settings_field::InsertPaperSize, 9);
    MOP_SheetInsertion_C17(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, 2110), Cat({1, 1, 1, 0}, Spec(0xB5, 0xFF, 0xFFFE)));
    ItemDevice c35;
    c35.specialJob = 1;
    c35.SetProperty(kSpecialPages, 5, 1);
    c35.SetProperty(kItmPropSpecialFlags, 1, 4);
    MOP_SheetInsertion_C35(c35.pdev());
    EXPECT_EQ(OnlyValue(c35, 2284), (Bytes{1, 0}));
  }
}

TEST_F(CoversTabs, CoversOfClass45) {
  ItemDevice dev;
  dev.SetSettings(settings_field::InsertFlags, 0x02);
  dev.SetSettings(settings_field::BackCoverMode, 1);    // back cover printed on the front: crossed to type 3
  dev.SetSettings(settings_field::BackCoverSource, 1);    // upper tray
  MOP_Covers_C45(dev.pdev());
  auto packets = dev.Packets();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].attributes[0].id, 2173);
  EXPECT_EQ(packets[0].attributes[0].value, Cat({1, 1}, Spec(0x0C, 0xFE, 0xFFFE)));
  EXPECT_EQ(packets[1].attributes[0].id, 2174);
  EXPECT_EQ(packets[1].attributes[0].value, Cat({3, 3}, Spec(0x8D, 0xFE, 0xFFFE)));
}

TEST_F(CoversTabs, TabInsertionAndTabStock) {
  {
    ItemDevice dev;
    MOP_TabInsertion_C17(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, 2194), Cat({1, 0, 0, 0, 0, 0, 0, 0}, Spec(0x0C, 0xFF, 0xFFFE)));
    ItemDevice c45;
    MOP_TabInsertion_C45(c45.pdev());
    EXPECT_TRUE(c45.out.empty());
  }
  {
    ItemDevice dev;
    dev.SetProperty(kSpecialPages, 5, 1);
    dev.SetSettings(settings_field::InsertFlags, 0x10);
    dev.SetSettings(settings_field::TabType, 1);
    dev.SetSettings(settings_field::TabCount, 2);
    dev.SetSettings(settings_field::TabInsertShift, 7);
    dev.SetSettings(settings_field::TabSource, 402);
    SetPages(dev, 0, {2, 4});
    MOP_TabInsertion_C35(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, 2194), Cat({4, 5, 0, 2, 0, 2, 0, 4, 0, 0, 0, 7}, Spec(0xB5, 0x22, 0xFFFE)));
    ItemDevice c45 = ItemDevice();
    c45.SetProperty(kSpecialPages, 5, 1);
    c45.SetSettings(settings_field::InsertFlags, 0x10);
    c45.SetSettings(settings_field::TabType, 1);
    c45.SetSettings(settings_field::TabSource, 2);
    c45.SetSettings(settings_field::TabMediaKind, 2);
    MOP_TabInsertion_C45(c45.pdev());
    EXPECT_EQ(OnlyValue(c45, 2282), (Bytes{1, 0x65, 0x31, 0xFE, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 1}));
  }
  {
    SCOPED_TRACE("tab stock on A3 keeps kind 1 with the shift");
    ItemDevice dev;
    dev.SetSettings(settings_field::MediaFlags, 0x02);
    dev.SetSettings(settings_field::TabShift, 6);
    dev.pageMediaType = 22;
    dev.page.paperSizeId = 8;
    MOP_TabStockPage_C17(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, 2194), Cat({1, 0, 0, 0, 0, 0, 0, 0}, Spec(0x0C, 0xFF, 0xFFFE)));
  }
  {
    ItemDevice dev;
    dev.SetSettings(settings_field::MediaFlags, 0x02);
    dev.SetSettings(settings_field::TabShift, 6);
    dev.pageMediaType = 22;
    dev.page.paperSizeId = 9;
    MOP_TabStockPage_C35(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, 2194), Cat({3, 5, 0, 0, 0, 0, 0, 6}, Spec(0x0B, 0x22, 0x02)));
  }
}

// Class 60's sources: 402 is its inserter in group A and the tab group; group B and the other
// sources go through the model's table.
TEST_F(CoversTabs, SheetInsertionOfClass60) {
  PaperSourceEntry sources[] = {{2, 5, 0x79}, {402, 9, 0x42}};
  struct Case {
    const char* name;
    WORD flags;
    const SettingsField* countField;
    const SettingsField* sourceField;
    int shift;
    USHORT source;
    DWORD special200;
    Bytes expected;
  } cases[] = {
      {"group A from 402", 0x04, &settings_field::InsertCountA, &settings_field::InsertSourceA, 10, 402, 0, {12, 1, 0, 4, 0xB5, 1, 0, 0, 0, 0}},
      {"group B from 402 through the table", 0x08, &settings_field::InsertCountB, &settings_field::InsertSourceB, 20, 402, 0,
       {12, 1, 0, 4, 0x42, 1, 0, 0, 0, 0}},
      {"group A from tray 2", 0x04, &settings_field::InsertCountA, &settings_field::InsertSourceA, 10, 2, 0, {12, 1, 0, 4, 0x79, 1, 0, 0, 0, 0}},
      {"tab group from 402 with its shift", 0x10, &settings_field::TabCount, &settings_field::TabSource, 0, 402, 0, {12, 1, 0, 4, 0xB5, 1, 0, 0, 0, 6}},
      {"interleaved sheets", 0x04, &settings_field::InsertCountA, &settings_field::InsertSourceA, 10, 402, 1, {9, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemDevice dev;
    dev.profile.paperSourceMap = sources;
    dev.profile.paperSourceMapSize = sizeof sources;
    dev.SetProperty(kSpecialPages, 5, 1);
    dev.SetProperty(kItmPropSpecialFlags, c.special200, 4);
    dev.SetSettings(settings_field::InsertFlags, c.flags);
    dev.SetSettings(*c.countField, 1);
    dev.SetSettings(*c.sourceField, c.source);
    dev.SetSettings(settings_field::TabInsertShift, 6);
    SetPages(dev, c.shift, {4});
    MOP_SheetInsertion_C60(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, 2284), c.expected);
  }
}

// Class 55's tab entry: the source through the model's table, always tab stock; nothing while
// tab insertion is off.
TEST_F(CoversTabs, TabEntryOfClass55) {
  PaperSourceEntry sources[] = {{264, 8, 0x7A}};
  for (auto [source, code] : {std::pair<USHORT, uint8_t>{264, 0x7A}, {3, 11}}) {
    ItemDevice dev;
    dev.profile.paperSourceMap = sources;
    dev.profile.paperSourceMapSize = sizeof sources;
    dev.SetProperty(kSpecialPages, 5, 1);
    dev.SetSettings(settings_field::InsertFlags, 0x10);
    dev.SetSettings(settings_field::TabType, 1);
    dev.SetSettings(settings_field::TabSource, source);
    dev.SetSettings(settings_field::TabMediaKind, 2);  // a tab kind that class 45 would send as 0x31
    MOP_TabInsertion_C55(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, 2282), (Bytes{1, code, 0x22, 0xFE, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 1})) << source;
  }
  ItemDevice off;
  off.SetProperty(kSpecialPages, 5, 1);
  off.SetSettings(settings_field::InsertFlags, 0x10);
  off.SetSettings(settings_field::TabType, 0);
  MOP_TabInsertion_C55(off.pdev());
  EXPECT_TRUE(off.out.empty());
}

TEST_F(CoversTabs, SheetInsertionOfClass16UsesTableB) {
  ItemDevice dev;
  dev.SetProperty(kSpecialPages, 5, 1);
  dev.SetSettings(settings_field::InsertFlags, 0x04);
  dev.SetSettings(settings_field::InsertSourceA, 2);
  dev.SetSettings(settings_field::InsertCountA, 1);
  dev.SetSettings(settings_field::InsertPaperSize, 1);
  SetPages(dev, 10, {6});
  MOP_SheetInsertion_C16(dev.pdev());
  EXPECT_EQ(OnlyValue(dev, 2110), Cat({0x0C, 1, 1, 1, 0, 6}, Spec(0x79, 0xFF, 0x0D)));
}

TEST_F(CoversTabs, CoverModeOnASide) {
  struct Case {
    SHORT mode;
    WORD side;
    BYTE expected;
  } cases[] = {{0, 1, 1}, {0, 2, 1}, {1, 1, 2}, {1, 2, 3}, {2, 1, 3}, {2, 2, 2}, {3, 1, 4}, {3, 2, 4}, {4, 1, 1}, {-1, 2, 1}};
  for (const Case& c : cases) EXPECT_EQ(MOP_MapSlot14Code(c.mode, c.side), c.expected) << c.mode << "/" << c.side;
}

// The common cover operation: both items always, front first; the inserters' own source codes,
// others through the model's table; the size code of the inserted paper.
TEST_F(CoversTabs, CommonCoversFromTheInsertSettings) {
  PaperSourceEntry sources[] = {{2, 5, 0x79}};
  struct Case {
    const char* name;
    WORD flags;
    BYTE frontMode, backMode;
    WORD frontSource, backSource;
    WORD perfect;
    WORD paper;
    BYTE special;
    Bytes front, back;
    BYTE reset = 0;
  } cases[] = {
      {"both off", 0, 1, 1, 402, 402, 0, 9, 0, Cat({1, 1}, Spec(0x0C, 0xFE, 0xFFFE)), Cat({1, 1}, Spec(0x0C, 0xFE, 0xFFFE))},
      {"front from inserter 402, A4", 0x01, 1, 0, 402, 0, 0, 9, 0, Cat({2, 2}, Spec(0xB5, 0xFE, 0x02)),
       Cat({1, 1}, Spec(0x0C, 0xFE, 0xFFFE))},
      {"back printed on its back from 404", 0x02, 0, 2, 0, 404, 0, 1, 0, Cat({1, 1}, Spec(0x0C, 0xFE, 0xFFFE)),
       Cat({3, 2}, Spec(0xB6, 0xFE, 0x0D))},
      {"perfect binding: 403 and 404", 0x03, 3, 1, 403, 404, 1, 17, 0, Cat({2, 4}, Spec(0xB7, 0xFE, 0x0B)),
       Cat({3, 3}, Spec(0xB8, 0xFE, 0x0B))},
      {"403 without perfect binding", 0x01, 2, 0, 403, 0, 0, 8, 0, Cat({2, 3}, Spec(0xB5, 0xFE, 0x01)),
       Cat({1, 1}, Spec(0x0C, 0xFE, 0xFFFE))},
      {"tray source through the table, size not mapped", 0x01, 0, 0, 2, 0, 0, 7, 0, Cat({2, 1}, Spec(0x79, 0xFE, 0xFFFE)),
       Cat({1, 1}, Spec(0x0C, 0xFE, 0xFFFE))},
      {"source missing from the table", 0x02, 0, 1, 0, 7, 0, 0, 0, Cat({1, 1}, Spec(0x0C, 0xFE, 0xFFFE)),
       Cat({3, 3}, Spec(11, 0xFE, 0xFFFE))},
      {"special job sends both off", 0x03, 1, 1, 402, 402, 0, 9, 1, Cat({1, 1}, Spec(0x0C, 0xFE, 0xFFFE)),
       Cat({1, 1}, Spec(0x0C, 0xFE, 0xFFFE))},
      {"device reset sends both off", 0x03, 1, 1, 402, 402, 0, 9, 0, Cat({1, 1}, Spec(0x0C, 0xFE, 0xFFFE)),
       Cat({1, 1}, Spec(0x0C, 0xFE, 0xFFFE)), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemDevice dev;
    dev.profile.paperSourceMap = sources;
    dev.profile.paperSourceMapSize = sizeof sources;
    dev.specialJob = c.special;
    dev.resetMode = c.reset;
    dev.SetSettings(settings_field::InsertFlags, c.flags);
    dev.SetSettings(settings_field::FrontCoverMode, c.frontMode);
    dev.SetSettings(settings_field::BackCoverMode, c.backMode);
    dev.SetSettings(settings_field::FrontCoverSource, c.frontSource);
    dev.SetSettings(settings_field::BackCoverSource, c.backSource);
    dev.SetSettings(settings_field::PerfectBinding, c.perfect);
    dev.SetSettings(settings_field::InsertPaperSize, c.paper);
    PDL_WriteCovers(dev.pdev());
    std::vector<xldump::Packet> packets = dev.Packets();
    ASSERT_EQ(packets.size(), 2u);
    ASSERT_EQ(packets[0].attributes.size(), 1u);
    ASSERT_EQ(packets[1].attributes.size(), 1u);
    EXPECT_EQ(packets[0].opcode, 21);
    EXPECT_EQ(packets[0].attributes[0].id, 2173);
    EXPECT_EQ(packets[1].attributes[0].id, 2174);
    EXPECT_EQ(packets[0].attributes[0].value, c.front);
    EXPECT_EQ(packets[1].attributes[0].value, c.back);
  }
}

}  // namespace
}  // namespace items_test
