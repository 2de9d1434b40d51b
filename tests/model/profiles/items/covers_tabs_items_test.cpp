// Cover, sheet-insertion and tab items decoded from what they send.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "contracts/config/devmode_items.h"
#include "model/profiles/items.h"
#include "model/profiles/items_fields.h"
#include "tests/model/profiles/items/item_fixture.h"
#include "support/profiles/bound_variants.h"
#include "support/xlstream/xl_packet_readers.h"

namespace items_test {
namespace {

// The tests fill an ItemDevice with settings, properties and profile tables, run one model class's
// operation on its pdev(), and compare the bytes it sent with a value built by hand. The variants
// bound here are the class-specific operations called below; the expected values come from small
// byte builders, so a change in a wire layout shows up in those builders first. Cases take a fresh
// device, since OnlyValue and Packets look at what that device has sent. The media_selection half
// repeats the scheme for later classes, whose media spec carries two 16-bit medium codes in place
// of one byte.
XL_BOUND_VARIANT(void, MOPE_MOP_SheetInsertion, MOP_SheetInsertion_C10)
XL_BOUND_VARIANT(void, MOPE_MOP_SheetInsertion, MOP_SheetInsertion_C16)
XL_BOUND_VARIANT(void, MOPE_MOP_SheetInsertion, MOP_SheetInsertion_C17)
XL_BOUND_VARIANT(void, MOPE_MOP_SheetInsertion, MOP_SheetInsertion_C35)
XL_BOUND_VARIANT(void, MOPE_MOP_SheetInsertion, MOP_SheetInsertion_C38)
XL_BOUND_VARIANT(void, MOPE_MOP_SheetInsertion, MOP_SheetInsertion_C45)
XL_BOUND_VARIANT(void, MOPE_MOP_SheetInsertion, MOP_SheetInsertion_C55)
XL_BOUND_VARIANT(void, MOPE_MOP_SheetInsertion, MOP_SheetInsertion_C60)
XL_BOUND_VARIANT(void, MOPE_MOP_TabInsertion, MOP_TabInsertion_C17)
XL_BOUND_VARIANT(void, MOPE_MOP_TabInsertion, MOP_TabInsertion_C35)
XL_BOUND_VARIANT(void, MOPE_MOP_TabInsertion, MOP_TabInsertion_C45)
XL_BOUND_VARIANT(void, MOPE_MOP_TabInsertion, MOP_TabInsertion_C55)
XL_BOUND_VARIANT(void, MOPE_MOP_TabStockPage, MOP_TabStockPage_C17)
XL_BOUND_VARIANT(void, MOPE_MOP_TabStockPage, MOP_TabStockPage_C35)

using Bytes = std::vector<uint8_t>;
class CoversTabs : public ItemTest {};


// The media spec as the wire carries it: source, number, name length, media, qualifier, size,
// two reserved longs, size class.
Bytes Spec(uint8_t source, uint8_t media, uint16_t size) {
  // The result is 16 bytes long, with the size high byte first. Spec(0x65, 0xFF, 0x02) gives 65 00
  // 00 FF FE 00 02, eight zero bytes and 03. Tests pass 0xFFFE as the size where no paper size is
  // to be sent, which appears as FF FE.
  return {source, 0, 0, media, 0xFE, static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size), 0, 0, 0, 0, 0, 0, 0, 0, 3};
}
// The first argument is taken by value and extended, so a braced header can be passed directly and
// a caller's own vector stays as it was.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Stores the page list of one insertion group. The groups share the InsertPages words: the tests
// use shift 0 for the tab group, 10 for group A and 20 for group B, which leaves ten bits, or
// pages up to 1023, before a number runs into the next group.
void SetPages(ItemDevice& dev, int shift, std::initializer_list<DWORD> pages) {
  int i = 0;
  for (DWORD p : pages) {
    DWORD word = ReadSettingsValue(dev.settings.data(), kSettingsBlockSize, settings_field::InsertPages, i);
    // OR keeps the other groups' bits in the word. It also never clears, so storing a second list
    // for the same group would mix the two numbers. With shift 10, pages {3, 7} put 0xC00 in word
    // 0 and 0x1C00 in word 1.
    word |= p << shift;
    dev.SetSettings(settings_field::InsertPages, word, static_cast<DWORD>(i));
    ++i;
  }
}

TEST_F(CoversTabs, SheetInsertionForms) {
  {
    // With no group flag set the two forms differ: class 10 still starts with 0x0C and sends a
    // count of 0, while class 38 starts with 1. The empty group A case further down expects the
    // reverse.
    SCOPED_TRACE("sheet insertion mode without groups");
    ItemDevice a, b;
    for (ItemDevice* d : {&a, &b}) {
      d->SetProperty(DMPROP_SpecialPages_319, 5, 1);
      d->SetSettings(settings_field::InsertFlags, 0);  // the module's default holds group A
    }
    MOP_SheetInsertion_C10(a.pdev());
    MOP_SheetInsertion_C38(b.pdev());
    EXPECT_EQ(OnlyValue(a, jpk_attribute::SheetInsertion), Cat({0x0C, 1, 1, 0}, Spec(0x0C, 0xFF, 0xFFFE)));
    EXPECT_EQ(OnlyValue(b, jpk_attribute::InsertedPageList), (Bytes{1, 0}));
  }
  {
    SCOPED_TRACE("group A before group B, page list and source");
    ItemDevice dev;
    // The value 5 in this one-byte property is what puts the job in sheet-insertion mode; the
    // tab-sheet test later shows that nothing is sent there when it is 0.
    dev.SetProperty(DMPROP_SpecialPages_319, 5, 1);
    // 0x0C sets both group flags, 0x04 for A and 0x08 for B. Source 2 of group A must then win
    // over source 1 of group B, giving 0x65, and the pages come from the bits at shift 10. Paper
    // 9, which is A4, becomes size code 0x02.
    dev.SetSettings(settings_field::InsertFlags, 0x0C);
    dev.SetSettings(settings_field::InsertTypeA, 2);
    dev.SetSettings(settings_field::InsertSourceA, 2);
    dev.SetSettings(settings_field::InsertSourceB, 1);
    dev.SetSettings(settings_field::InsertCountA, 2);
    dev.SetSettings(settings_field::InsertPaperSize, 9);
    SetPages(dev, 10, {3, 7});
    MOP_SheetInsertion_C10(dev.pdev());
    // group B's flag makes the type 2
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::SheetInsertion), Cat({0x0C, 1, 2, 2, 0, 3, 0, 7}, Spec(0x65, 0xFF, 0x02)));
  }
  {
    SCOPED_TRACE("empty group A");
    ItemDevice a, b;
    for (ItemDevice* d : {&a, &b}) {
      d->SetProperty(DMPROP_SpecialPages_319, 5, 1);
      d->SetSettings(settings_field::InsertFlags, 0x04);
    }
    MOP_SheetInsertion_C10(a.pdev());
    MOP_SheetInsertion_C38(b.pdev());
    // Group A is flagged but has no pages. Class 10 falls back to 1 in the first byte, whereas
    // class 38 keeps 12 and reports a count of 0.
    EXPECT_EQ(OnlyValue(a, jpk_attribute::SheetInsertion)[0], 1);
    EXPECT_EQ(OnlyValue(b, jpk_attribute::InsertedPageList), (Bytes{12, 0}));
  }
  {
    SCOPED_TRACE("counts are held to the 100 slots of the page array");
    ItemDevice dev;
    dev.SetProperty(DMPROP_SpecialPages_319, 5, 1);
    dev.SetSettings(settings_field::InsertFlags, 0x04);
    // 250 still fits in the count byte, so an unlimited count would be seen as 250 and not as a
    // wrapped number.
    dev.SetSettings(settings_field::InsertCountA, 250);
    MOP_SheetInsertion_C35(dev.pdev());
    Bytes v = OnlyValue(dev, jpk_attribute::InsertedPageList);
    EXPECT_EQ(v[1], 100);
    // Two header bytes, then eight per page: the page as a word, the source code, the type and a
    // four-byte shift. A hundred entries make 802 bytes.
    EXPECT_EQ(v.size(), 2u + 8 * 100);
  }
  {
    SCOPED_TRACE("inserter source of class 55 by group and perfect binding");
    // Source 403 becomes 0xB7 only for group A with perfect binding. Without the binding, or in
    // group B even with it, the code is 0xB5, the one used for 402 elsewhere in these tests.
    for (auto [group, perfect, code] : {std::tuple<WORD, WORD, uint8_t>{0x04, 1, 0xB7}, {0x04, 0, 0xB5}, {0x08, 1, 0xB5}}) {
      ItemDevice dev;
      dev.SetProperty(DMPROP_SpecialPages_319, 5, 1);
      dev.SetSettings(settings_field::InsertFlags, group);
      dev.SetSettings(settings_field::PerfectBinding, perfect);  // perfect binding
      // Source, count and page shift must all belong to the group named by the flag. If one were
      // written to the other group, the chosen group would lack its source or its page.
      dev.SetSettings(group == 0x04 ? settings_field::InsertSourceA : settings_field::InsertSourceB, 403);
      dev.SetSettings(group == 0x04 ? settings_field::InsertCountA : settings_field::InsertCountB, 1);
      SetPages(dev, group == 0x04 ? 10 : 20, {5});
      MOP_SheetInsertion_C55(dev.pdev());
      // The module's default types: group A blank (sent as 1), group B print front (sent as 2).
      const uint8_t type = group == 0x04 ? 1 : 2;
      EXPECT_EQ(OnlyValue(dev, jpk_attribute::InsertedPageList), (Bytes{12, 1, 0, 5, code, type, 0, 0, 0, 0}));
    }
  }
  {
    SCOPED_TRACE("tab group of class 45 carries its shift");
    ItemDevice dev;
    dev.SetProperty(DMPROP_SpecialPages_319, 5, 1);
    dev.SetSettings(settings_field::InsertFlags, 0x10);
    dev.SetSettings(settings_field::TabCount, 1);
    // The wire type is one above the setting, so 3 is sent as 4. The shift of 12 fills the last
    // four bytes of the entry, which are zero in the group A and group B entries.
    dev.SetSettings(settings_field::TabType, 3);
    dev.SetSettings(settings_field::TabInsertShift, 12);
    dev.SetSettings(settings_field::TabSource, 264);
    SetPages(dev, 0, {9});
    MOP_SheetInsertion_C45(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::InsertedPageList), (Bytes{12, 1, 0, 9, 0x66, 4, 0, 0, 0, 12}));
  }
  {
    SCOPED_TRACE("special job sends the off form");
    ItemDevice dev;
    // specialJob overrides the source flag set two lines below. In the class 60 test that same
    // flag, without specialJob, expects {9, 0}; here both classes send a first byte of 1 and no
    // pages. Class 17 also leaves the size at 0xFFFE although paper 9 is set.
    dev.specialJob = 1;
    dev.SetProperty(DMPROP_SpecialPages_319, 5, 1);
    dev.SetProperty(DMPROP_SourceFlags_200, 1, 4);
    dev.SetSettings(settings_field::InsertPaperSize, 9);
    MOP_SheetInsertion_C17(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::SheetInsertion), Cat({1, 1, 1, 0}, Spec(0xB5, 0xFF, 0xFFFE)));
    ItemDevice c35;
    c35.specialJob = 1;
    c35.SetProperty(DMPROP_SpecialPages_319, 5, 1);
    c35.SetProperty(DMPROP_SourceFlags_200, 1, 4);
    MOP_SheetInsertion_C35(c35.pdev());
    EXPECT_EQ(OnlyValue(c35, jpk_attribute::InsertedPageList), (Bytes{1, 0}));
  }
}

// Class 17 with tab insertion (flag 0x10): whichever group is chosen, its own type decides
// whether the sheets are sent, and the sheets are tab stock (0x22) unless group B is chosen.
TEST_F(CoversTabs, TabInsertionOfClass17TakesTheChosenGroupsTypeAndMedium) {
  // In the expected values a first byte of 0x0C means sheets are sent and 1 means they are not.
  // The unsent form has no page, source 0x0C and medium 0xFF, but keeps size 0x02. For group B the
  // third byte is 2 even though its type setting is 0, because the flag decides that byte.
  struct Case {
    const char* what;
    WORD flags;
    const SettingsField* type;  // the chosen group's type field
    DWORD typeValue;
    Bytes expect;
  } const cases[] = {
      {"group A, blank", 0x14, &settings_field::InsertTypeA, 0, Cat({0x0C, 1, 1, 1, 0, 4}, Spec(0x65, 0x22, 0x02))},
      {"group A, printed", 0x14, &settings_field::InsertTypeA, 2, Cat({1, 1, 1, 0}, Spec(0x0C, 0xFF, 0x02))},
      {"tab group, blank", 0x10, &settings_field::TabType, 0, Cat({0x0C, 1, 1, 1, 0, 4}, Spec(0x65, 0x22, 0x02))},
      {"tab group, printed", 0x10, &settings_field::TabType, 1, Cat({1, 1, 1, 0}, Spec(0x0C, 0xFF, 0x02))},
      {"group B, blank", 0x18, &settings_field::InsertTypeB, 0, Cat({0x0C, 1, 2, 1, 0, 4}, Spec(0x65, 0xFF, 0x02))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemDevice dev;
    dev.SetProperty(DMPROP_SpecialPages_319, 5, 1);
    dev.SetSettings(settings_field::InsertFlags, c.flags);
    // All three types start as blank, and the chosen one is overwritten last. In the printed cases
    // an operation that looked at another group's type would find 0 and send the sheets, so the
    // test would fail. Moving the resets below the overwrite would lose the case's value.
    dev.SetSettings(settings_field::InsertTypeA, 0);
    dev.SetSettings(settings_field::InsertTypeB, 0);
    dev.SetSettings(settings_field::TabType, 0);
    dev.SetSettings(*c.type, c.typeValue);
    dev.SetSettings(settings_field::InsertPaperSize, 9);
    // Mirrors the order of choice: group A wins whenever 0x04 is set, B needs 0x08 without 0x04,
    // and otherwise the tab group is used. So 0x14 selects A, 0x18 selects B and 0x10 selects the
    // tab group.
    const bool b = (c.flags & 0x0C) == 0x08;
    const bool a = (c.flags & 0x04) != 0;
    dev.SetSettings(a ? settings_field::InsertSourceA : b ? settings_field::InsertSourceB : settings_field::TabSource, 2);
    dev.SetSettings(a ? settings_field::InsertCountA : b ? settings_field::InsertCountB : settings_field::TabCount, 1);
    // Page 4 goes into the bits of the chosen group alone, so the 0, 4 in the expected bytes also
    // proves which group's page list was used.
    SetPages(dev, a ? 10 : b ? 20 : 0, {4});
    MOP_SheetInsertion_C17(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::SheetInsertion), c.expect);
  }
}

TEST_F(CoversTabs, CoversOfClass45) {
  ItemDevice dev;
  // Only the back cover is flagged. The front item is still sent, as {1, 1} with source 0x0C, so a
  // front cover from earlier settings is not left to be guessed by a reader of the stream.
  dev.SetSettings(settings_field::InsertFlags, 0x02);
  dev.SetSettings(settings_field::BackCoverMode, 1);    // back cover printed on the front: crossed to type 3
  dev.SetSettings(settings_field::BackCoverSource, 1);    // upper tray
  MOP_Covers_C45(dev.pdev());
  auto packets = dev.Packets();
  // The count is asserted before indexing; with fewer packets the lines below would read past the
  // end of the vector.
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].attributes[0].id, jpk_attribute::FrontCover);
  EXPECT_EQ(packets[0].attributes[0].value, Cat({1, 1}, Spec(0x0C, 0xFE, 0xFFFE)));
  EXPECT_EQ(packets[1].attributes[0].id, jpk_attribute::BackCover);
  EXPECT_EQ(packets[1].attributes[0].value, Cat({3, 3}, Spec(0x8D, 0xFE, 0xFFFE)));
}

TEST_F(CoversTabs, TabInsertionAndTabStock) {
  {
    // With untouched settings class 17 sends an explicit off value, while class 45 sends no item
    // at all.
    ItemDevice dev;
    MOP_TabInsertion_C17(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::TabPages), Cat({1, 0, 0, 0, 0, 0, 0, 0}, Spec(0x0C, 0xFF, 0xFFFE)));
    ItemDevice c45;
    MOP_TabInsertion_C45(c45.pdev());
    EXPECT_TRUE(c45.out.empty());
  }
  {
    ItemDevice dev;
    dev.SetProperty(DMPROP_SpecialPages_319, 5, 1);
    dev.SetSettings(settings_field::InsertFlags, 0x10);
    dev.SetSettings(settings_field::TabType, 1);
    dev.SetSettings(settings_field::TabCount, 2);
    dev.SetSettings(settings_field::TabInsertShift, 7);
    dev.SetSettings(settings_field::TabSource, 402);
    SetPages(dev, 0, {2, 4});
    MOP_TabInsertion_C35(dev.pdev());
    // The header reads 4, 5, a count word of 2, the pages 2 and 4 as words, then the shift of 7 as
    // four bytes. The medium is 0x22 and source 402 becomes 0xB5.
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::TabPages), Cat({4, 5, 0, 2, 0, 2, 0, 4, 0, 0, 0, 7}, Spec(0xB5, 0x22, 0xFFFE)));
    ItemDevice c45 = ItemDevice();
    c45.SetProperty(DMPROP_SpecialPages_319, 5, 1);
    c45.SetSettings(settings_field::InsertFlags, 0x10);
    c45.SetSettings(settings_field::TabType, 1);
    c45.SetSettings(settings_field::TabSource, 2);
    c45.SetSettings(settings_field::TabMediaKind, 2);
    MOP_TabInsertion_C45(c45.pdev());
    // Class 45 uses a different item with one entry: source 2 becomes 0x65 and media kind 2
    // becomes 0x31. Spec cannot build it, because the entry has no number and name-length bytes
    // between source and medium, and it ends in 3, 5, 1.
    EXPECT_EQ(OnlyValue(c45, jpk_attribute::TabEntries), (Bytes{1, 0x65, 0x31, 0xFE, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 1}));
  }
  {
    SCOPED_TRACE("tab stock on A3 keeps kind 1 with the shift");
    ItemDevice dev;
    dev.SetSettings(settings_field::MediaFlags, 0x02);
    dev.SetSettings(settings_field::TabShift, 6);
    dev.pageMediaType = 22;
    // Paper 8 is A3. Although the medium is 22 and TabShift is 6, the expected value is the same
    // as class 17's off value above, with zeros where a shift would stand.
    dev.page.paperSizeId = 8;
    MOP_TabStockPage_C17(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::TabPages), Cat({1, 0, 0, 0, 0, 0, 0, 0}, Spec(0x0C, 0xFF, 0xFFFE)));
  }
  {
    ItemDevice dev;
    dev.SetSettings(settings_field::MediaFlags, 0x02);
    dev.SetSettings(settings_field::TabShift, 6);
    dev.pageMediaType = 22;
    dev.page.paperSizeId = 9;
    MOP_TabStockPage_C35(dev.pdev());
    // On A4 the same settings do give a tab page: kind 3, the shift of 6 in the last header bytes,
    // medium 0x22 and size 0x02.
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::TabPages), Cat({3, 5, 0, 0, 0, 0, 0, 6}, Spec(0x0B, 0x22, 0x02)));
  }
}

// Class 60's sources: 402 is its inserter in group A and the tab group; group B and the other
// sources go through the model's table.
TEST_F(CoversTabs, SheetInsertionOfClass60) {
  // Source 402 is given a table code, 0x42, that differs from the inserter's own 0xB5. The byte
  // sent therefore tells which of the two paths was taken: group A and the tab group must show
  // 0xB5, group B 0x42.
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
      // Group B and the tab group print on the front by the module's default (type 2).
      {"group B from 402 through the table", 0x08, &settings_field::InsertCountB, &settings_field::InsertSourceB, 20, 402, 0,
       {12, 1, 0, 4, 0x42, 2, 0, 0, 0, 0}},
      {"group A from tray 2", 0x04, &settings_field::InsertCountA, &settings_field::InsertSourceA, 10, 2, 0, {12, 1, 0, 4, 0x79, 1, 0, 0, 0, 0}},
      {"tab group from 402 with its shift", 0x10, &settings_field::TabCount, &settings_field::TabSource, 0, 402, 0, {12, 1, 0, 4, 0xB5, 2, 0, 0, 0, 6}},
      {"interleaved sheets", 0x04, &settings_field::InsertCountA, &settings_field::InsertSourceA, 10, 402, 1, {9, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemDevice dev;
    dev.profile.paperSourceMap = sources;
    // The size is in bytes, not entries. The profile refers to the local array, so the array is
    // declared outside the loop and outlives the devices.
    dev.profile.paperSourceMapSize = sizeof sources;
    dev.SetProperty(DMPROP_SpecialPages_319, 5, 1);
    dev.SetProperty(DMPROP_SourceFlags_200, c.special200, 4);
    dev.SetSettings(settings_field::InsertFlags, c.flags);
    dev.SetSettings(*c.countField, 1);
    dev.SetSettings(*c.sourceField, c.source);
    // The shift is set in every case, yet only the tab group's entry may end in 6; the entries of
    // groups A and B must end in 0.
    dev.SetSettings(settings_field::TabInsertShift, 6);
    SetPages(dev, c.shift, {4});
    MOP_SheetInsertion_C60(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::InsertedPageList), c.expected);
  }
}

// Class 55's tab entry: the source through the model's table, always tab stock; nothing while
// tab insertion is off.
TEST_F(CoversTabs, TabEntryOfClass55) {
  PaperSourceEntry sources[] = {{264, 8, 0x7A}};
  // Source 264 is found in the table and gives 0x7A. Source 3 is not, and gives 11 here, whereas
  // the cover operations answer 7 for a source the table lacks.
  for (auto [source, code] : {std::pair<USHORT, uint8_t>{264, 0x7A}, {3, 11}}) {
    ItemDevice dev;
    dev.profile.paperSourceMap = sources;
    dev.profile.paperSourceMapSize = sizeof sources;
    dev.SetProperty(DMPROP_SpecialPages_319, 5, 1);
    dev.SetSettings(settings_field::InsertFlags, 0x10);
    dev.SetSettings(settings_field::TabType, 1);
    dev.SetSettings(settings_field::TabSource, source);
    dev.SetSettings(settings_field::TabMediaKind, 2);  // a tab kind that class 45 would send as 0x31
    MOP_TabInsertion_C55(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::TabEntries), (Bytes{1, code, 0x22, 0xFE, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 1})) << source;
  }
  ItemDevice off;
  off.SetProperty(DMPROP_SpecialPages_319, 5, 1);
  off.SetSettings(settings_field::InsertFlags, 0x10);
  // Type 0 switches tab insertion off even though the 0x10 flag is set, so the flag alone is not
  // enough to get an entry.
  off.SetSettings(settings_field::TabType, 0);
  MOP_TabInsertion_C55(off.pdev());
  EXPECT_TRUE(off.out.empty());
}

TEST_F(CoversTabs, SheetInsertionOfClass16UsesTableB) {
  ItemDevice dev;
  dev.SetProperty(DMPROP_SpecialPages_319, 5, 1);
  dev.SetSettings(settings_field::InsertFlags, 0x04);
  // Source 2 gives 0x79 here, where classes 10 and 17 send 0x65 for the same setting. Paper 1,
  // which is letter, gives size code 0x0D.
  dev.SetSettings(settings_field::InsertSourceA, 2);
  dev.SetSettings(settings_field::InsertCountA, 1);
  dev.SetSettings(settings_field::InsertPaperSize, 1);
  SetPages(dev, 10, {6});
  MOP_SheetInsertion_C16(dev.pdev());
  EXPECT_EQ(OnlyValue(dev, jpk_attribute::SheetInsertion), Cat({0x0C, 1, 1, 1, 0, 6}, Spec(0x79, 0xFF, 0x0D)));
}

// Checks the position code used by the cover operations. Modes 1 and 2 swap between sides: mode 1
// gives 2 on side 1 and 3 on side 2, and mode 2 gives the opposite. Mode 3 gives 4 on both sides,
// and values outside 1 to 3, negatives included, give 1.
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
  // Each value starts with a cover state (1 off, 2 front, 3 back) and the position code for its
  // mode and side. In the case with 403 and 404, front mode 3 gives {2, 4} and back mode 1 gives
  // {3, 3}; perfect binding gives 0xB7 and 0xB8, and paper 17 gives 0x0B. An unused cover keeps
  // size 0xFFFE even when a paper is set.
  struct Case {
    const char* name;
    WORD flags;
    BYTE frontMode, backMode;
    WORD frontSource, backSource;
    WORD perfect;
    WORD paper;
    BYTE special;
    Bytes front, back;
    // Placed last with a default, so that only the reset case has to name it.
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
      // The covers take the tray code, whose lookup answers 7 for a source the table lacks.
      {"source missing from the table", 0x02, 0, 1, 0, 7, 0, 0, 0, Cat({1, 1}, Spec(0x0C, 0xFE, 0xFFFE)),
       Cat({3, 3}, Spec(7, 0xFE, 0xFFFE))},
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
    // The special job and the device reset are separate fields of the device, and either one alone
    // must turn both covers off although both flags are set.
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
    // These checks stop the test at once, because the lines after them index the packets and their
    // first attribute.
    ASSERT_EQ(packets.size(), 2u);
    ASSERT_EQ(packets[0].attributes.size(), 1u);
    ASSERT_EQ(packets[1].attributes.size(), 1u);
    EXPECT_EQ(packets[0].opcode, 21);
    EXPECT_EQ(packets[0].attributes[0].id, jpk_attribute::FrontCover);
    EXPECT_EQ(packets[1].attributes[0].id, jpk_attribute::BackCover);
    EXPECT_EQ(packets[0].attributes[0].value, c.front);
    EXPECT_EQ(packets[1].attributes[0].value, c.back);
  }
}

}  // namespace
}  // namespace items_test

namespace media_selection {

using items_test::Bytes;

// Multi-byte numbers in these items go high byte first, whatever the host's byte order: 0xFFFE is
// appended as FF FE.
void Word(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
// The high word is appended first, so 2970 (0x0B9A) becomes 00 00 0B 9A.
void Long(Bytes& b, uint32_t v) {
  Word(b, static_cast<uint16_t>(v >> 16));
  Word(b, static_cast<uint16_t>(v));
}

// The two codes of a medium as the packets carry them: the two-codes kind, code A, code B,
// seven reserved bytes, the media flag and the size code.
Bytes MediumCodes(uint16_t a, uint16_t b, uint16_t size) {
  // Makes 15 bytes. For codes 0 and 0x22 with size 0x02 they are 01 00 00 00 22, seven zeros, then
  // FE 00 02.
  Bytes out{1};
  Word(out, a);
  Word(out, b);
  out.insert(out.end(), 7, 0);
  out.push_back(0xFE);
  Word(out, size);
  return out;
}

// A media spec: the source (code, 0, no name), the medium's codes, the custom size, units 3.
Bytes MediaSpec(uint8_t source, uint16_t a, uint16_t b, uint16_t size, uint32_t w = 0, uint32_t h = 0) {
  Bytes out{source, 0, 0};
  // Kept in a named vector because begin() and end() must come from the same object; two calls to
  // MediumCodes would give iterators into different vectors.
  const Bytes codes = MediumCodes(a, b, size);
  out.insert(out.end(), codes.begin(), codes.end());
  Long(out, w);
  Long(out, h);
  out.push_back(3);
  return out;
}

Bytes Pair(uint8_t mode, uint8_t position, const Bytes& spec) {
  Bytes out{mode, position};
  out.insert(out.end(), spec.begin(), spec.end());
  return out;
}


class MediaSelection : public items_test::ItemTest {};

// Covers of the later classes: the front item, then the back item, each with its mode, the
// position code of its print mode and side, and its source: the inserters by their own codes, any
// other source by the model's tray code (7 when the table lacks it).
TEST_F(MediaSelection, CoverSourcesFrontThenBack) {
  PaperSourceEntry sources[] = {{2, 5, 0x79}};
  // In contrast to the common cover operation above, the size code is written into both items even
  // when one of them is off: with paper 9 and only the front flagged, the back item is {1, 1} with
  // source 0x0C and size 0x02. Only paper 0 leaves 0xFFFE in these cases.
  struct Case {
    const char* name;
    WORD flags;
    BYTE frontMode, backMode;
    USHORT frontSource, backSource;
    WORD perfect;
    USHORT paper;
    BYTE reset;
    Bytes front, back;
  } cases[] = {
      {"both off", 0, 1, 1, 402, 402, 0, 0, 0, Pair(1, 1, MediaSpec(0x0C, 0, 0xFE, 0xFFFE)),
       Pair(1, 1, MediaSpec(0x0C, 0, 0xFE, 0xFFFE))},
      {"front from 403 with perfect binding, A4 in both", 0x01, 1, 0, 403, 0, 1, 9, 0,
       Pair(2, 2, MediaSpec(0xB7, 0, 0xFE, 0x02)), Pair(1, 1, MediaSpec(0x0C, 0, 0xFE, 0x02))},
      {"back printed on its back from tray 2", 0x02, 0, 1, 0, 2, 0, 1, 0, Pair(1, 1, MediaSpec(0x0C, 0, 0xFE, 0x0D)),
       Pair(3, 3, MediaSpec(0x79, 0, 0xFE, 0x0D))},
      {"both sides, 404 and a source the table lacks", 0x03, 3, 2, 404, 7, 0, 17, 0,
       Pair(2, 4, MediaSpec(0xB6, 0, 0xFE, 0x0B)), Pair(3, 2, MediaSpec(7, 0, 0xFE, 0x0B))},
      {"a device reset repeats the front item", 0x03, 1, 1, 402, 402, 0, 9, 1, Pair(1, 1, MediaSpec(0x0C, 0, 0xFE, 0x02)),
       Pair(1, 1, MediaSpec(0x0C, 0, 0xFE, 0x02))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    items_test::ItemDevice dev;
    dev.profile.paperSourceMap = sources;
    dev.profile.paperSourceMapSize = sizeof sources;
    // The reset column is stored in specialJob, the field that turns both covers off in the common
    // operation too. The resulting items keep the paper's size code.
    dev.specialJob = c.reset;
    dev.SetSettings(settings_field::InsertFlags, c.flags);
    dev.SetSettings(settings_field::FrontCoverMode, c.frontMode);
    dev.SetSettings(settings_field::BackCoverMode, c.backMode);
    dev.SetSettings(settings_field::FrontCoverSource, c.frontSource);
    dev.SetSettings(settings_field::BackCoverSource, c.backSource);
    dev.SetSettings(settings_field::PerfectBinding, c.perfect);
    dev.SetSettings(settings_field::InsertPaperSize, c.paper);
    MOP_Slot14_C61(dev.pdev());
    const std::vector<xldump::Packet> packets = dev.Packets();
    ASSERT_EQ(packets.size(), 2u);
    ASSERT_EQ(packets[0].attributes.size(), 1u);
    ASSERT_EQ(packets[1].attributes.size(), 1u);
    EXPECT_EQ(packets[0].attributes[0].id, jpk_attribute::FrontCoverSource);
    EXPECT_EQ(packets[0].attributes[0].value, c.front);
    EXPECT_EQ(packets[1].attributes[0].id, jpk_attribute::BackCoverSource);
    EXPECT_EQ(packets[1].attributes[0].value, c.back);
  }
}

// The tab-sheet entry: only for tab sheets printed on the front in sheet-insertion mode; its
// medium by the brand or the model's media map, and the printer's tab size when it knows them.
TEST_F(MediaSelection, TabSheetEntry) {
  PaperSourceEntry sources[] = {{2, 5, 0x79}};
  MediaTypeEntry media[] = {{22, 0x22}};
  // The first three cases expect no item and keep their empty list. The other five also start
  // empty and are filled in by index below, since their bytes come from the entry builder.
  struct Case {
    const char* name;
    DWORD specialPages;
    WORD flags;
    BYTE tabType;
    USHORT source;
    WORD brand;
    DWORD features;
    DWORD mediaFlags;
    SHORT orientation;
    Bytes expected;  // empty: no item
  } cases[] = {
      {"not in sheet-insertion mode", 0, 0x10, 1, 2, 0, 0, 0, 1, {}},
      {"tab sheets not printed on the front", 5, 0x10, 2, 2, 0, 0, 0, 1, {}},
      {"no tab sheets", 5, 0x04, 1, 2, 0, 0, 0, 1, {}},
      {"from tray 2, medium through the map", 5, 0x10, 1, 2, 0, 0, 0, 1, {}},
      {"a brand names its medium itself", 5, 0x10, 1, 2, 7, 0, 0, 1, {}},
      {"printer's A4 tab, turned for landscape", 5, 0x10, 1, 2, 0, 0x400, 0, 2, {}},
      {"the job keeps its own size", 5, 0x10, 1, 2, 0, 0x400, 0x100, 2, {}},
      {"a source the table lacks", 5, 0x10, 1, 3, 0, 0, 0, 1, {}},
  };
  auto entry = [](uint8_t source, uint16_t a, uint16_t b, uint16_t size, uint32_t w, uint32_t h) {
    Bytes out{1, source};
    const Bytes codes = MediumCodes(a, b, size);
    out.insert(out.end(), codes.begin(), codes.end());
    Long(out, w);
    Long(out, h);
    out.insert(out.end(), {3, 5, 1});  // units, the module's default Sec6Field31 of 5, then 1
    return out;
  };
  // The indexes follow the order of the table, so a case inserted above shifts them. A sending
  // case left without an assignment here would be checked as one that sends nothing.
  cases[3].expected = entry(0x79, 0, 0x22, 0xFFFE, 0, 0);
  // With brand 7 the pair is the brand and the unmapped kind 22. Without a brand the first code is
  // 0 and the media map turns 22 into 0x22.
  cases[4].expected = entry(0x79, 7, 22, 0xFFFE, 0, 0);
  // Feature bit 0x400 makes the entry carry a size code and measurements; orientation 2 puts the
  // long side, 2970, first. Bit 0x100 in MediaFlags cancels both, so the next case is back to
  // 0xFFFE and zeros.
  cases[5].expected = entry(0x79, 0, 0x22, 0x02, 2970, 2230);
  cases[6].expected = entry(0x79, 0, 0x22, 0xFFFE, 0, 0);
  cases[7].expected = entry(11, 0, 0x22, 0xFFFE, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    items_test::ItemDevice dev;
    dev.profile.paperSourceMap = sources;
    dev.profile.paperSourceMapSize = sizeof sources;
    dev.profile.mediaTypeMap = media;
    dev.profile.mediaTypeMapSize = sizeof media;
    dev.orientation = c.orientation;
    dev.SetProperty(DMPROP_SpecialPages_319, c.specialPages, 1);
    dev.SetSettings(settings_field::InsertFlags, c.flags);
    dev.SetSettings(settings_field::TabType, c.tabType);
    dev.SetSettings(settings_field::TabSource, c.source);
    dev.SetSettings(settings_field::TabMediaKind, 22);
    dev.SetSettings(settings_field::TabBrandId, c.brand);
    // Paper 9 is set in every case but reaches the entry only with the feature bit, so the cases
    // without it must still show 0xFFFE.
    dev.SetSettings(settings_field::TabPaperSize, 9);
    dev.SetSettings(settings_field::MediaFlags, c.mediaFlags);
    dev.SetPrivate(private_field::FeatureWord, c.features);
    MOP_Pkt5F_C65(dev.pdev());
    // An empty list means no packet may have been sent, which is stricter than looking for a
    // missing attribute.
    if (c.expected.empty()) {
      EXPECT_TRUE(dev.Packets().empty());
    } else {
      EXPECT_EQ(items_test::OnlyValue(dev, jpk_attribute::TabSheetEntries), c.expected);
    }
  }
}

// The tab-stock page item goes out on every call; a sheet of tab stock (by its medium, or by a
// brand the printer's list names tab stock) carries the tab medium and its size.
TEST_F(MediaSelection, TabStockPage) {
  // The header is the mode, a second byte, two zeros and a four-byte shift. The off form is
  // value(1, 0, 0, ...), and tab stock uses 3 and 5.
  auto value = [](uint8_t mode, uint8_t second, uint32_t shift, const Bytes& spec) {
    Bytes out{mode, second, 0, 0};
    Long(out, shift);
    out.insert(out.end(), spec.begin(), spec.end());
    return out;
  };
  // Medium 0x16 is tab stock by itself, while 0x2B counts only through brand 4. The brand case
  // sends a shift of 0 although TabShift is 12. In the case with flags 0x202, bit 0x200 drops the
  // measurements that 0x400 would add, but size code 0x02 stays; the tab-sheet entry uses bit
  // 0x100 for this and loses its size code as well.
  struct Case {
    const char* name;
    DWORD mediaFlags;
    WORD media, brand;
    SHORT paper;
    DWORD features;
    BYTE reset;
    Bytes expected;
  } cases[] = {
      {"media not chosen by type", 0, 0x16, 0, 9, 0, 0, value(1, 0, 0, MediaSpec(0x0B, 0, 0xFE, 0xFFFE))},
      {"plain sheet", 0x02, 0x02, 0, 9, 0, 0, value(1, 0, 0, MediaSpec(0x0B, 0, 0xFE, 0xFFFE))},
      {"tab stock on A4 with the job's shift", 0x02, 0x16, 0, 9, 0, 0, value(3, 5, 12, MediaSpec(0x0B, 0, 0x22, 0x02))},
      {"tab stock on another paper counts as letter", 0x02, 0x16, 0, 8, 0, 0, value(3, 5, 12, MediaSpec(0x0B, 0, 0x22, 0x0D))},
      {"a brand of tab stock, printer's letter tab", 0x02, 0x2B, 4, 1, 0x400, 0,
       value(3, 5, 0, MediaSpec(0x0B, 4, 0x31, 0x0D, 2286, 2794))},
      {"the job keeps its own size", 0x202, 0x16, 0, 9, 0x400, 0, value(3, 5, 12, MediaSpec(0x0B, 0, 0x22, 0x02))},
      {"a device reset sends the off form", 0x02, 0x16, 0, 9, 0, 1, value(1, 0, 0, MediaSpec(0x0B, 0, 0xFE, 0xFFFE))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    items_test::ItemDevice dev;
    dev.specialJob = c.reset;
    dev.general.flags |= kGeneralFlagMediumIdentifiers;
    // Brand 4 is stored for every case, so the cases with brand 0 also show that a listed brand
    // has no effect on a sheet that does not use it.
    dev.StoreBrandMedium(4, 0x2B, 2);
    dev.page.mediaId = c.media;
    dev.page.brandMediaId = c.brand;
    dev.page.paperSizeId = c.paper;
    dev.SetSettings(settings_field::MediaFlags, c.mediaFlags);
    dev.SetSettings(settings_field::TabShift, 12);
    // Paper 1 is letter, which gives the printer's tab size of 2286 by 2794 in the brand case: 9
    // by 11 inches in tenths of a millimetre.
    dev.SetSettings(settings_field::TabMediumPaper, 1);
    dev.SetPrivate(private_field::FeatureWord, c.features);
    MOP_Pkt5F_b_C65(dev.pdev());
    EXPECT_EQ(items_test::OnlyValue(dev, jpk_attribute::TabStockSource), c.expected);
  }
}

}  // namespace media_selection
