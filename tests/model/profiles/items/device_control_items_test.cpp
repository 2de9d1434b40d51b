// Device-control items and keyword packets decoded from what they send.
#include <gtest/gtest.h>

#include <string>

#include "contracts/config/devmode_items.h"
#include "plat/kernel_control.h"
#include "encoding/jobattr/jpk_items.h"
#include "model/profiles/class_catalogue.h"
#include "model/profiles/items.h"
#include "model/profiles/items_fields.h"
#include "tests/model/profiles/items/item_fixture.h"
#include "support/xlstream/xl_packet_readers.h"

namespace items_test {
namespace {

using Bytes = std::vector<uint8_t>;

// These tests run device-control operations on a prepared ItemDevice and decode what was sent:
// line control, box storing, resolution and keyword packets. Single-attribute items are read
// through OnlyValue, either as whole byte strings or field by field with a PacketValueReader,
// whose reads must follow the wire order. Keyword packets go through the Keywords helper, which
// checks their opcode and kind and returns name and value pairs in sending order. The double-byte
// test changes the process's ANSI code page and sets it back before it ends.
class DeviceControl : public ItemTest {};

TEST_F(DeviceControl, LineControl) {
  // The wire value is an int so that -1 can stand for no item. Setting 0 sends nothing, 1 and 2
  // are sent as they are, and 9 is held to 2.
  const std::pair<WORD, int> cases[] = {{0, -1}, {1, 1}, {2, 2}, {9, 2}};
  for (auto [setting, wire] : cases) {
    ItemDevice dev;
    dev.SetSettings(settings_field::LineControl, setting);
    MOP_LineControl_C10(dev.pdev());
    if (wire < 0) {
      EXPECT_TRUE(dev.out.empty());
    } else {
      EXPECT_EQ(OnlyValue(dev, jpk_attribute::LineControl), Bytes{static_cast<uint8_t>(wire)}) << setting;
    }
  }
}

// The item is sent only with the setting on, a job file mode of 2 and no special job. The wire
// mode depends on both mode and duplex: with duplex 1, mode 1 gives 2, mode 2 gives 3 and mode 7
// gives 1; with duplex 0, mode 2 also drops to 1.
struct BoxCase {
  const char* name;
  WORD on;
  BYTE jobFileMode;
  BYTE specialJob;
  WORD mode;
  DWORD duplex;
  DWORD number;
  bool sent;
  BYTE wireMode;
};

TEST_F(DeviceControl, BoxStore) {
  const BoxCase cases[] = {
      {"store by name", 1, 2, 0, 1, 1, 0, true, 2},       {"store by number", 1, 2, 0, 2, 1, 42, true, 3},
      {"simplex mode 2", 1, 2, 0, 2, 0, 42, true, 1},     {"other mode", 1, 2, 0, 7, 1, 42, true, 1},
      {"registration mode", 1, 1, 0, 1, 0, 42, false, 0}, {"off", 0, 2, 0, 1, 0, 42, false, 0},
      {"special job", 1, 2, 1, 1, 0, 42, false, 0},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    ItemDevice dev;
    dev.SetSettings(settings_field::FormUseKind, c.on);
    dev.SetProperty(DMPROP_JobFileMode_312, c.jobFileMode, 1);
    dev.specialJob = c.specialJob;
    dev.SetSettings(settings_field::BoxStoreMode, c.mode);
    dev.SetProperty(DMPROP_PageOptionFlags_110, c.duplex, 4);
    dev.SetSettings(settings_field::BoxNumber, c.number);
    // The name is set in every case, so the cases with a number prove that it is left out then.
    dev.SetSettingsWide(settings_field::DocNameText, u"Box");
    MOP_BoxStore_C35(dev.pdev());
    if (!c.sent) {
      EXPECT_TRUE(dev.out.empty());
      continue;
    }
    Bytes v = OnlyValue(dev, jpk_attribute::BoxStore);
    xlstream::PacketValueReader r(v);
    EXPECT_EQ(r.byte(), 1);
    EXPECT_EQ(r.dword(), c.number);
    // Number and name exclude each other: number 0 sends "Box", and 42 sends an empty string in
    // its place.
    EXPECT_EQ(r.shortString(), c.number == 0 ? "Box" : "");
    EXPECT_EQ(r.byte(), c.wireMode);
    EXPECT_EQ(r.byte(), 0x0B);
  }
}

TEST_F(DeviceControl, LongBoxNameIsCutTo64Characters) {
  ItemDevice dev;
  dev.SetSettings(settings_field::FormUseKind, 1);
  dev.SetProperty(DMPROP_JobFileMode_312, 2, 1);
  // Exactly 64 characters, the full length of the field, so all of them must arrive and none may
  // be given up for a terminator.
  dev.SetSettingsWide(settings_field::DocNameText, std::u16string(64, u'b'));
  MOP_BoxStore_C10(dev.pdev());
  Bytes v = OnlyValue(dev, jpk_attribute::BoxStore);
  xlstream::PacketValueReader r(v);
  r.byte();
  r.dword();
  EXPECT_EQ(r.shortString(), std::string(64, 'b'));
}

// A double-byte name whose bytes overrun the 64-byte field is cut there, never between the two
// bytes of a character; it is not dropped.
TEST_F(DeviceControl, LongDoubleByteBoxNameIsCutOnACharacterBoundary) {
  struct Case {
    std::u16string name;
    std::string expected;
  };
  const std::string kanji = "\x88\xEA";  // U+4E00 in code page 932
  // Forty characters take 80 bytes and are cut to 32, exactly 64 bytes. With a leading "a" only 31
  // fit, for 63 bytes, because the next one would end at byte 65.
  std::string thirtyTwo, thirtyOne;
  for (int i = 0; i < 32; ++i) thirtyTwo += kanji;
  for (int i = 0; i < 31; ++i) thirtyOne += kanji;
  const Case cases[] = {
      {std::u16string(40, u'\u4E00'), thirtyTwo},
      {u"a" + std::u16string(40, u'\u4E00'), "a" + thirtyOne},
  };
  // The code page is shared state, needed to turn each U+4E00 into two bytes. The loop uses
  // EXPECT, which carries on after a failure, so the reset after it is still reached.
  XlSetAnsiCodePage(932);
  for (const Case& c : cases) {
    ItemDevice dev;
    dev.SetSettings(settings_field::FormUseKind, 1);
    dev.SetProperty(DMPROP_JobFileMode_312, 2, 1);
    dev.SetSettingsWide(settings_field::DocNameText, c.name);
    MOP_BoxStore_C10(dev.pdev());
    Bytes v = OnlyValue(dev, jpk_attribute::BoxStore);
    xlstream::PacketValueReader r(v);
    r.byte();
    r.dword();
    EXPECT_EQ(r.shortString(), c.expected) << c.expected.size();
  }
  XlSetAnsiCodePage(0);
}

TEST_F(DeviceControl, Resolution) {
  {
    ItemDevice dev;
    dev.SetSettings(settings_field::ResolutionMode, 0x02);
    MOP_Resolution_C18(dev.pdev());
    auto packets = dev.Packets();
    // Class 18 splits the setting over two packets: a resolution code of 6 with an empty pair,
    // then the mode item with 3.
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].attributes[0].id, jpk_attribute::Resolution);
    EXPECT_EQ(packets[0].attributes[0].value, (Bytes{6, 0, 0, 0, 0}));
    EXPECT_EQ(packets[1].attributes[0].id, jpk_attribute::ResolutionMode);
    EXPECT_EQ(packets[1].attributes[0].value, Bytes{3});
  }
  for (DWORD mode : {0u, 1u}) {
    ItemDevice dev;
    dev.SetSettings(settings_field::ResolutionMode, mode);
    MOP_Resolution_C55(dev.pdev());
    // Code 8 is followed by two words, high byte first: 0x04B0 is 1200 and 0x0258 is 600.
    Bytes pair = mode == 1 ? Bytes{8, 0x04, 0xB0, 0x04, 0xB0} : Bytes{8, 0x02, 0x58, 0x02, 0x58};
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::Resolution), pair);
  }
}

// Every class that sends a resolution item has an entry 17 in its table; classes 61, 62, 67, 71
// and 74 send the explicit pair.
TEST_F(DeviceControl, TheClassesResolutionItems) {
  const Bytes explicit600 = {8, 0x02, 0x58, 0x02, 0x58};  // code 8, then 600 x 600
  // The same 600 x 600 value is expected from all seven classes, 60 and 72 included, on a device
  // with default settings.
  for (DWORD modelClass : {60u, 61u, 62u, 67u, 71u, 72u, 74u}) {
    SCOPED_TRACE(modelClass);
    const ModelClassDescription* d = PRF_FindClassDescription(modelClass);
    ASSERT_NE(d, nullptr);
    // The operation is taken from the class's own table and not called by name, so the test also
    // covers the table entry. The pointer is asserted before the call because an empty entry would
    // crash the run.
    auto resolution = MOP_Get<MOPE_MOP_Resolution>(&PRF_OpsTemplates(d)->base);
    ASSERT_NE(resolution, nullptr);
    ItemDevice dev;
    resolution(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::Resolution), explicit600);
  }
}

std::vector<std::pair<std::string, std::string>> Keywords(const ItemDevice& dev, uint16_t kind) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const xldump::Packet& p : dev.Packets()) {
    // EXPECT is used because a fatal gtest assertion cannot stand in a function that returns a
    // value.
    EXPECT_EQ(p.opcode, 29);
    EXPECT_EQ(p.stringsKind, kind);
    // The name and value are the last two strings of a packet. A packet with fewer is skipped, so
    // it shows up as a pair missing from the compared list.
    if (p.strings.size() >= 2) out.emplace_back(p.strings[p.strings.size() - 2], p.strings.back());
  }
  return out;
}

using KV = std::vector<std::pair<std::string, std::string>>;

TEST_F(DeviceControl, FirstFormKeywords) {
  {
    ItemDevice dev;
    dev.page.paperSourceId = 4;
    MOP_DeviceKeywords_C18(dev.pdev(), &dev.packet);
    EXPECT_EQ(Keywords(dev, 0x2000), (KV{{"MANUALFEED", "ON"}, {"TRAYSWITCH", "OFF"}}));
  }
  {
    SCOPED_TRACE("transparency interleave from the manual feeder");
    ItemDevice dev;
    dev.page.paperSourceId = 1;
    dev.SetProperty(DMPROP_SpecialPages_319, 3, 1);
    dev.SetProperty(DMPROP_MediaType_208, 4, 2);
    MOP_DeviceKeywords_C18(dev.pdev(), &dev.packet);
    // Source 1 leads to the same pair as source 4 above once the special-pages value 3 and media
    // type 4 are set.
    EXPECT_EQ(Keywords(dev, 0x2000), (KV{{"MANUALFEED", "ON"}, {"TRAYSWITCH", "OFF"}}));
  }
  {
    ItemDevice dev;
    dev.page.paperSourceId = 7;
    MOP_DeviceKeywords_C25(dev.pdev(), &dev.packet);
    // Class 25 with source 7 sends the tray switch alone, with no MANUALFEED keyword, not even as
    // OFF.
    EXPECT_EQ(Keywords(dev, 0x2000), (KV{{"TRAYSWITCH", "ON"}}));
  }
}

TEST_F(DeviceControl, SecondFormKeywords) {
  {
    ItemDevice dev;
    dev.SetSettings(settings_field::MediaFlags, 0x10);
    dev.SetSettings(settings_field::ImageFlags, 0x200);
    // The plain-paper keyword runs one behind its setting: 3 is sent as MODE2 and 1 as OFF, while
    // 5 sends no keyword. For coated paper 2 is ON and 1 is OFF.
    dev.SetSettings(settings_field::PlainPaperMode, 3);
    dev.SetSettings(settings_field::CoatedPaperMode, 2);
    dev.SetProperty(DMPROP_PageOptionFlags_110, 1, 4);
    dev.SetSettings(settings_field::PrintSpLevel, 3);
    MOP_DeviceKeywords_C54(dev.pdev(), &dev.packet);
    EXPECT_EQ(Keywords(dev, 143), (KV{{"MANUAL-2SIDED", "2ND-SIDE"},
                                      {"CAD-MODE", "ON"},
                                      {"PLAIN-PAPER-MODE", "MODE2"},
                                      {"COAT-PAPER-MODE", "ON"},
                                      {"PAPER-SAVE", "OFF"},
                                      {"PRINT-SP-LEVEL", "MODE3"}}));
    auto packets = dev.Packets();
    // Six packets gave six pairs, so packet 4 is PAPER-SAVE, which carries 3; the first keyword
    // carries 0xFF.
    EXPECT_EQ(packets[4].stringsValue, 3);
    EXPECT_EQ(packets[0].stringsValue, 0xFF);
  }
  {
    SCOPED_TRACE("unknown modes send nothing in their place");
    ItemDevice dev;
    dev.SetSettings(settings_field::PlainPaperMode, 5);
    // This setting suppresses PAPER-SAVE, although the page option flag that accompanied it in the
    // first block is set again. CAD-MODE is still sent, as OFF.
    dev.SetSettings(settings_field::PaperSaveCheckOff, 1);
    dev.SetProperty(DMPROP_PageOptionFlags_110, 1, 4);
    MOP_DeviceKeywords_C54(dev.pdev(), &dev.packet);
    EXPECT_EQ(Keywords(dev, 143), (KV{{"CAD-MODE", "OFF"}}));
  }
  {
    SCOPED_TRACE("paper save by the job flags");
    ItemDevice dev;
    dev.SetSettings(settings_field::PlainPaperMode, 1);
    dev.SetSettings(settings_field::CoatedPaperMode, 1);
    // Here PAPER-SAVE appears without the page option flag, through the device flags, so either
    // property can bring it out.
    dev.SetProperty(DMPROP_DeviceFlags_100, 0x401, 4);
    MOP_DeviceKeywords_C54(dev.pdev(), &dev.packet);
    EXPECT_EQ(
        Keywords(dev, 143),
        (KV{{"CAD-MODE", "OFF"}, {"PLAIN-PAPER-MODE", "OFF"}, {"COAT-PAPER-MODE", "OFF"}, {"PAPER-SAVE", "OFF"}}));
  }
}

}  // namespace
}  // namespace items_test
