// The device-control items, keyword packets and the logon-domain item of the model classes 58
// to 81, reached through the variant names the class catalogue installs, decoded from what they
// send: settings value in, wire bytes (or no item) out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

#include "contracts/config/devmode_items.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/op_bindings.h"
#include "plat/kernel_control.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "tests/model/profiles/items/item_fixture.h"
#include "support/xlstream/xl_packet_readers.h"

namespace items_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Turns a variant name into a callable operation: looks up the binding for entry E and casts its
// untyped procedure to that entry's function type. The cast checks nothing, so E has to be the
// entry the variant was written for. An unknown name is recorded as a failure and gives a null
// pointer, which the callers here call without a test of their own.
template <int E>
typename MopEntryType<E>::type Bound(const char* variant) {
  const MopBinding* b = PRF_FindBinding(variant, E);
  EXPECT_NE(b, nullptr) << variant;
  return b != nullptr ? reinterpret_cast<typename MopEntryType<E>::type>(b->proc) : nullptr;
}

class LaterClassItems : public ItemTest {};

// One case: a device set up by `set`, the operation run, the only item's value (empty: no item).
struct ItemCase {
  // Shown in the trace of a failing case, together with the variant's name.
  const char* name;
  std::function<void(ItemDevice&)> set;
  Bytes value;
};

// Runs each case on a device of its own, so neither settings nor sent bytes carry over to the next
// one. The setup has to come before the call, because the operation reads the settings while it
// builds its item.
void RunCases(const char* variant, uint16_t attribute, const std::function<void(ItemDevice&)>& call,
              const std::vector<ItemCase>& cases) {
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(std::string(variant) + ": " + c.name);
    ItemDevice dev;
    c.set(dev);
    call(dev);
    // An empty expectation means that nothing at all was sent. An item with a zero-length value
    // can't be described in an ItemCase.
    if (c.value.empty()) {
      EXPECT_TRUE(dev.out.empty());
    } else {
      EXPECT_EQ(OnlyValue(dev, attribute), c.value);
    }
  }
}

// The field is held by reference and the value by copy, so the field must outlive the returned
// function. The tests pass the named fields of settings_field; a temporary would dangle.
auto Setting(const SettingsField& field, DWORD value) {
  return [&field, value](ItemDevice& d) { d.SetSettings(field, value); };
}

// For entries whose operation takes the device alone. The lookup happens here, once, and the
// returned function uses the pointer for every case. The entry's function type decides between
// this wrapper and WithPacket: the wrong one doesn't compile, as the argument counts differ.
template <int E>
std::function<void(ItemDevice&)> Plain(const char* variant) {
  auto fn = Bound<E>(variant);
  return [fn](ItemDevice& d) { fn(d.pdev()); };
}
// The same for entries that also take a packet buffer; each call gets the buffer of the device it
// runs on.
template <int E>
std::function<void(ItemDevice&)> WithPacket(const char* variant) {
  auto fn = Bound<E>(variant);
  return [fn](ItemDevice& d) { fn(d.pdev(), &d.packet); };
}

TEST_F(LaterClassItems, SingleValueItems) {
  using namespace settings_field;
  // 0x7F sets all seven bits below bit 7 and still gives 3, so none of them is mistaken for the
  // deciding bit.
  RunCases("MOP_Pkt50_C68", jpk_attribute::ImageFlagCode, WithPacket<MOPE_MOP_Pkt50>("MOP_Pkt50_C68"),
           {{"bit 7 set", Setting(ImageFlags, 0x80), {1}}, {"bit 7 clear", Setting(ImageFlags, 0x7F), {3}}});
  // The class 65 variant sends 3 for the very setting, 0x80, that makes the class 68 variant send
  // 1.
  RunCases("MOP_Pkt50_C65", jpk_attribute::ImageFlagCode, WithPacket<MOPE_MOP_Pkt50>("MOP_Pkt50_C65"),
           {{"always", Setting(ImageFlags, 0x80), {3}}});
  // 1 and 3 have codes of their own; 9 stands for the values without one, which still send an
  // item, with code 10.
  RunCases("MOP_Pkt81_C65", jpk_attribute::FourWayCode, Plain<MOPE_MOP_Pkt81>("MOP_Pkt81_C65"),
           {{"1", Setting(Sec1Field29, 1), {5}},
            {"3", Setting(Sec1Field29, 3), {7}},
            {"other", Setting(Sec1Field29, 9), {10}}});
  // Bit 0x2000 of the image flags gates the item, and Sec1Field33 supplies the value: 2 goes out
  // as 5. The second case keeps the 2 and clears the bit, so the missing item can be put down to
  // the gate.
  RunCases("MOP_Pkt8D_C65", jpk_attribute::ImageFlagValue, WithPacket<MOPE_MOP_Pkt8D>("MOP_Pkt8D_C65"),
           {{"on",
             [](ItemDevice& d) {
               d.SetSettings(ImageFlags, 0x2000);
               d.SetSettings(Sec1Field33, 2);
             },
             {5}},
            {"off",
             [](ItemDevice& d) {
               d.SetSettings(ImageFlags, 0);
               d.SetSettings(Sec1Field33, 2);
             },
             {}}});
  // The code is the setting plus one for 0 and 1. A value past these sends nothing, unlike
  // MOP_Pkt81_C65 above, which has a fallback code.
  RunCases("MOP_Pkt78_C69", jpk_attribute::ModeCode, Plain<MOPE_MOP_Pkt78>("MOP_Pkt78_C69"),
           {{"0", Setting(Sec4Field49, 0), {1}},
            {"1", Setting(Sec4Field49, 1), {2}},
            {"undefined 2", Setting(Sec4Field49, 2), {}}});
  // Here the fallback is code 1, so 7 still produces an item.
  RunCases("MOP_Pkt90_C65", jpk_attribute::ChoiceCode, WithPacket<MOPE_MOP_Pkt90>("MOP_Pkt90_C65"),
           {{"1", Setting(Sec1Field39, 1), {2}},
            {"2", Setting(Sec1Field39, 2), {3}},
            {"other", Setting(Sec1Field39, 7), {1}}});
  // The codes are rotated against the setting: 1 gives 2, 2 gives 3 and 3 gives 1. Both 0 and the
  // first value past the range, 4, send no item.
  RunCases("MOP_Pkt4F_C80", jpk_attribute::ThreeWayCode, Plain<MOPE_MOP_Pkt4F>("MOP_Pkt4F_C80"),
           {{"1", Setting(Sec1Field18, 1), {2}},
            {"2", Setting(Sec1Field18, 2), {3}},
            {"3", Setting(Sec1Field18, 3), {1}},
            {"0", Setting(Sec1Field18, 0), {}},
            {"undefined 4", Setting(Sec1Field18, 4), {}}});
  // Methods 1 and 3 share the wire value 6, so the printer can't tell them apart by this item; 2
  // and 4 send none.
  RunCases("MOP_Pkt65_C65", jpk_attribute::ColourMatchingMethod, WithPacket<MOPE_MOP_Pkt65>("MOP_Pkt65_C65"),
           {{"by the driver", [](ItemDevice& d) { d.icmMethod = 1; }, {6}},
            {"by the printer", [](ItemDevice& d) { d.icmMethod = 3; }, {6}},
            {"by the system", [](ItemDevice& d) { d.icmMethod = 2; }, {}},
            {"none", [](ItemDevice& d) { d.icmMethod = 4; }, {}}});
  // The low byte of the setting is sent twice: 0x1234 becomes 0x34, 0x34 and the high byte 0x12 is
  // dropped. Bit 0x1000 of the image flags gates the item, as 0x2000 does for MOP_Pkt8D_C65.
  RunCases("MOP_Pkt85_C77", jpk_attribute::RepeatedLowByte, Plain<MOPE_MOP_Pkt85>("MOP_Pkt85_C77"),
           {{"on",
             [](ItemDevice& d) {
               d.SetSettings(ImageFlags, 0x1000);
               d.SetSettings(Sec1Field32, 0x1234);
             },
             {0x34, 0x34}},
            {"off",
             [](ItemDevice& d) {
               d.SetSettings(ImageFlags, 0);
               d.SetSettings(Sec1Field32, 0x1234);
             },
             {}}});
  // Three bytes, the first of them 1 in each item sent. An unlisted value such as 9 sends zeros in
  // the other two, while 0 sends no item, so these two cases must not be merged.
  RunCases("MOP_Pkt7A_C80", jpk_attribute::ByteGroup, Plain<MOPE_MOP_Pkt7A>("MOP_Pkt7A_C80"),
           {{"1", Setting(Sec4Field46, 1), {1, 0, 1}},
            {"2", Setting(Sec4Field46, 2), {1, 1, 1}},
            {"3", Setting(Sec4Field46, 3), {1, 1, 100}},
            {"other", Setting(Sec4Field46, 9), {1, 0, 0}},
            {"0", Setting(Sec4Field46, 0), {}}});
  // The item depends on bit 0x40000 of the feature word. Once it is there, bit 0x1000000 of the
  // settings flags picks the first byte, 2 with the bit and 1 without, and the other three stay 7,
  // 9, 3.
  RunCases("MOP_Pkt36_C65", jpk_attribute::PageSizeDescriptor, Plain<MOPE_MOP_Pkt36>("MOP_Pkt36_C65"),
           {{"no feature",
             [](ItemDevice& d) {
               d.SetPrivate(private_field::FeatureWord, 0);
               d.SetSettings(SettingsFlags, 0x1000000);
             },
             {}},
            {"the bit in the capability word",
             [](ItemDevice& d) {
               // The same bit value in a neighbouring private word, with the feature word left as
               // the fixture has it: reading the wrong word would send an item here.
               d.SetPrivate(private_field::CapabilityWord, 0x40000);
               d.SetSettings(SettingsFlags, 0x1000000);
             },
             {}},
            {"wide",
             [](ItemDevice& d) {
               d.SetPrivate(private_field::FeatureWord, 0x40000);
               d.SetSettings(SettingsFlags, 0x1000000);
             },
             {2, 7, 9, 3}},
            {"plain",
             [](ItemDevice& d) {
               d.SetPrivate(private_field::FeatureWord, 0x40000);
               d.SetSettings(SettingsFlags, 0);
             },
             {1, 7, 9, 3}}});
}

// These values start with the number of pairs, then give key and code in turn. {3, 1, 1, 2, 3, 3,
// 1} is three pairs: key 1 with code 1, key 2 with code 3, key 3 with code 1.
TEST_F(LaterClassItems, PairListItems) {
  using namespace settings_field;
  // The setting moves the code of key 2: 1 for setting 0, 3 for setting 3, 5 for setting 4.
  // Setting 5 sends the same bytes as 0, and setting 1 suppresses the item.
  RunCases("MOP_Pkt6F_C65", jpk_attribute::KeyedCodePairs, WithPacket<MOPE_MOP_Pkt6F>("MOP_Pkt6F_C65"),
           {{"1: none", Setting(Sec1Field18, 1), {}},
            {"0", Setting(Sec1Field18, 0), {3, 1, 1, 2, 1, 3, 1}},
            {"3", Setting(Sec1Field18, 3), {3, 1, 1, 2, 3, 3, 1}},
            {"4", Setting(Sec1Field18, 4), {3, 1, 1, 2, 5, 3, 1}},
            {"5", Setting(Sec1Field18, 5), {3, 1, 1, 2, 1, 3, 1}}});
  // Six pairs make 13 bytes with the count. Preset 17 gives keys 0x0B to 0x0D the codes 5, 1, 2
  // and repeats them for keys 1 to 3. 3 and 10 are presets without a row, and 10 comes right after
  // the valid 9.
  RunCases("MOP_Pkt6B_b_C65", jpk_attribute::PresetPairs, Plain<MOPE_MOP_Pkt6B_b>("MOP_Pkt6B_b_C65"),
           {{"0", Setting(Sec1Field17, 0), {}},
            {"9", Setting(Sec1Field17, 9), {6, 0x0B, 5, 0x0C, 5, 0x0D, 5, 1, 5, 2, 5, 3, 5}},
            {"17", Setting(Sec1Field17, 17), {6, 0x0B, 5, 0x0C, 1, 0x0D, 2, 1, 5, 2, 1, 3, 2}},
            {"undefined 3", Setting(Sec1Field17, 3), {}},
            {"undefined 10", Setting(Sec1Field17, 10), {}}});
  // Keys 1 and 2 move together, with codes 1, 5 and 3 for settings 1, 2 and 3, while key 3 keeps
  // code 1. Both ends of the range, 0 and 4, send nothing.
  RunCases("MOP_Pkt83_C65", jpk_attribute::CodePairs, Plain<MOPE_MOP_Pkt83>("MOP_Pkt83_C65"),
           {{"0", Setting(Sec1Field28, 0), {}},
            {"4", Setting(Sec1Field28, 4), {}},
            {"1", Setting(Sec1Field28, 1), {3, 1, 1, 2, 1, 3, 1}},
            {"2", Setting(Sec1Field28, 2), {3, 1, 5, 2, 5, 3, 1}},
            {"3", Setting(Sec1Field28, 3), {3, 1, 3, 2, 3, 3, 1}}});
  // Bit 3 suppresses the item. Otherwise bit 2 becomes the code of key 2, 1 when set and 0 when
  // clear, and the other two pairs don't change.
  RunCases("MOP_Pkt6D_C65", jpk_attribute::ImagePairs, WithPacket<MOPE_MOP_Pkt6D>("MOP_Pkt6D_C65"),
           {{"bit 3: none", Setting(ImageFlags, 0x08), {}},
            {"bit 2", Setting(ImageFlags, 0x04), {3, 1, 1, 2, 1, 3, 0}},
            {"neither", Setting(ImageFlags, 0), {3, 1, 1, 2, 0, 3, 0}}});
}

// Entry 0: the output kind's code, as the encoder sends it (the kind's media-size byte, then
// zeros), by the output bin and the printer's sub-model.
TEST_F(LaterClassItems, OutputKindByVariant) {
  struct Case {
    const char* variant;
    DWORD bin;
    BYTE modelCode;
    BYTE modelFlags;
    // The kind before coding. The check below passes it through JPK_MediaSizeCode, so this column
    // must not be filled with wire bytes.
    DWORD kind;
  };
  // Several rows differ in one input to show what decides. For class 61, bin 5 gives kind 20 with
  // code 0x15 and 22 with 0x16. For class 76, bin 4 with code 0x18 gives 11, or 40 once flag 0x20
  // is set.
  const Case cases[] = {
      {"MOP_OutputBin_C77", 0, 0, 0, 7},        {"MOP_OutputBin_C77", 2, 0, 0, 12},
      {"MOP_OutputBin_C69", 6, 0, 0, 22},       {"MOP_OutputBin_C69", 15, 0, 0, 21},
      {"MOP_OutputBin_C61", 5, 0x15, 0, 20},    {"MOP_OutputBin_C61", 5, 0x16, 0, 22},
      {"MOP_OutputBin_C61", 7, 0x16, 0, 23},    {"MOP_OutputBin_C65", 18, 0x2A, 0, 11},
      {"MOP_OutputBin_C65", 18, 0x20, 0, 10},   {"MOP_OutputBin_C65", 16, 0, 0, 12},
      {"MOP_OutputBin_C75", 4, 0x12, 0x20, 40}, {"MOP_OutputBin_C75", 4, 0x13, 0, 11},
      {"MOP_OutputBin_C75", 6, 0x17, 0, 22},    {"MOP_OutputBin_C75", 6, 0x40, 0, 7},
      {"MOP_OutputBin_C76", 4, 0x18, 0, 11},    {"MOP_OutputBin_C76", 4, 0x18, 0x20, 40},
      {"MOP_OutputBin_C76", 10, 0x30, 0, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " bin " + std::to_string(c.bin));
    ItemDevice dev;
    dev.SetSettings(settings_field::OutputBin, c.bin);
    dev.SetPrivate(private_field::FinisherCode, c.modelCode);
    dev.SetPrivate(private_field::AccessoryFlags, c.modelFlags);
    Bound<MOPE_MOP_OutputBin>(c.variant)(dev.pdev());
    const Bytes v = OnlyValue(dev, jpk_attribute::OutputKind);
    // Fatal on purpose: reading v[0] of an empty value would be undefined behaviour.
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v[0], JPK_MediaSizeCode(c.kind));
  }
  // The job's bin 0 sends kind 8 when the job inserts tab stock or interleaves.
  ItemDevice tabs;
  tabs.SetSettings(settings_field::OutputBin, 0);
  tabs.SetSettings(settings_field::InsertFlags, 0x10);
  Bound<MOPE_MOP_OutputBin>("MOP_OutputBin_C65")(tabs.pdev());
  EXPECT_EQ(OnlyValue(tabs, jpk_attribute::OutputKind)[0], JPK_MediaSizeCode(8));
}

TEST_F(LaterClassItems, ResolutionFollowsTheSettingNotThePrintQuality) {
  // The wire value is 8 and then two words, high byte first: 0x0258 is 600 and 0x04B0 is 1200.
  const std::pair<DWORD, Bytes> cases[] = {{0, {8, 0x02, 0x58, 0x02, 0x58}}, {1, {8, 0x04, 0xB0, 0x04, 0xB0}}};
  for (const auto& [mode, wire] : cases) {
    ItemDevice dev;
    // Print quality is 1200 in both cases. Mode 0 must still send 600, which an operation that
    // followed the print quality would not do.
    dev.printQuality = 1200;
    dev.SetSettings(settings_field::ResolutionMode, mode);
    Bound<MOPE_MOP_Resolution>("MOP_Resolution_C65")(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::Resolution), wire) << mode;
  }
}

// The stored-job descriptor of the later classes carries the secure number only in secure
// print, never while the device is reset, and nothing of it reaches the event log.
TEST_F(LaterClassItems, StoredJobCarriesTheSecureNumberOnlyInSecurePrint) {
  struct Case {
    DWORD flags;
    BYTE reset;
    uint8_t mode;
    uint8_t count;
  };
  // Bit 0x2000000 asks for secure print. The second case keeps that bit and resets the device,
  // which must bring the job back to mode 1, the same as with no bit at all.
  for (const Case& c : {Case{0x2000000, 0, 2, 1}, Case{0x2000000, 1, 1, 1}, Case{0, 0, 1, 1}}) {
    ItemDevice dev;
    dev.SetSettings(settings_field::SettingsFlags, c.flags);
    // Set in all three cases, so a number that slipped into a job of mode 1 would show up in the
    // dword read below.
    dev.SetSettings(settings_field::SecureNumber, 4711);
    dev.specialJob = c.reset;
    // Clears what earlier work recorded, so that the check for an empty log speaks for this
    // operation alone.
    XlClearRecordedEvents();
    Bound<MOPE_MOP_StoredJob>("MOP_StoredJob_C65")(dev.pdev());
    const Bytes v = OnlyValue(dev, jpk_attribute::StoredJobExtended);
    // The reader moves forward with each read, so the order of the checks is the wire layout:
    // mode, count, one more byte, then the dword with 4711 or 1.
    xlstream::PacketValueReader r(v);
    EXPECT_EQ(r.byte(), c.mode);
    EXPECT_EQ(r.byte(), c.count);
    EXPECT_EQ(r.byte(), c.mode == 2 ? 3 : 1);
    EXPECT_EQ(r.dword(), c.mode == 2 ? 4711u : c.mode == 1 ? 1u : 0u);
    EXPECT_TRUE(XlRecordedEvents().empty());
  }
}

// A packet buffer that still holds an earlier, longer packet: the item carries its own bytes
// only, and a code without a value sends nothing at all.
TEST_F(LaterClassItems, AReusedPacketBufferLeavesNoStaleByte) {
  ItemDevice dev;
  // Fills everything behind the header with 0xAA, so a byte the operation sends without writing it
  // would turn up as 0xAA. The header itself is left as it was.
  std::fill(std::begin(dev.packet.bytes) + kJpkHeaderSize, std::end(dev.packet.bytes), BYTE{0xAA});
  dev.SetSettings(settings_field::Sec1Field28, 2);
  Bound<MOPE_MOP_Pkt83>("MOP_Pkt83_C65")(dev.pdev());
  EXPECT_EQ(OnlyValue(dev, jpk_attribute::CodePairs), (Bytes{3, 1, 5, 2, 5, 3, 1}));
  // Without this the first item would still be in the output and the check for silence would fail.
  dev.out.clear();
  // 10 is the preset without a row from PairListItems.
  dev.SetSettings(settings_field::Sec1Field17, 10);
  Bound<MOPE_MOP_Pkt6B_b>("MOP_Pkt6B_b_C65")(dev.pdev());
  EXPECT_TRUE(dev.out.empty());
  // Filled again, since the operations before this one may have overwritten part of the pattern.
  std::fill(std::begin(dev.packet.bytes) + kJpkHeaderSize, std::end(dev.packet.bytes), BYTE{0xAA});
  // Turns off the paper-save keyword; with the second speed level at 0 as well, the first speed
  // level is left as the one source of a packet.
  dev.SetSettings(settings_field::PaperSaveCheckOff, 1);
  dev.SetSettings(settings_field::PrintSpeedLevel, 1);
  dev.SetSettings(settings_field::PrintSpeedLevel2, 0);
  Bound<MOPE_MOP_DeviceKeywords>("MOP_DeviceKeywords_C78")(dev.pdev(), &dev.packet);
  const std::vector<xldump::Packet> packets = dev.Packets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].strings, (std::vector<std::string>{"PRINT-SP-LEVEL", "MODE1"}));
  // Eight bytes of words ahead of the two counted strings, and nothing after them.
  EXPECT_EQ(packets[0].length, 8 + (1 + 14) + (1 + 5));
}

// ---- Keyword packets ------------------------------------------------------------------------------

struct Keyword {
  std::string key, value;
  // The number sent along with the strings: 255 for the speed levels, 3 for paper saving.
  uint16_t group;
  // Compares all three members, which lets the tests compare whole lists, order included.
  bool operator==(const Keyword&) const = default;
};
// Decodes the packets in the order sent and checks on the way that each has opcode 29 and strings
// kind 143. A packet without exactly two strings is left out of the list, so the caller's
// comparison then finds it missing.
std::vector<Keyword> Keywords(const ItemDevice& dev) {
  std::vector<Keyword> out;
  for (const xldump::Packet& p : dev.Packets()) {
    EXPECT_EQ(p.opcode, 29);
    EXPECT_EQ(p.stringsKind, 143);
    if (p.strings.size() == 2) out.push_back({p.strings[0], p.strings[1], p.stringsValue});
  }
  return out;
}

TEST_F(LaterClassItems, SpeedLevelKeywordsEachGoOutOnce) {
  struct Case {
    DWORD level, level2;
    std::vector<Keyword> want;
  };
  // The two levels are judged separately. First level 2 gives MODE2, while 0 and 5 give nothing.
  // Second level 5 is the one that means OFF, 3 gives MODE3 and 4 gives nothing. When both go out,
  // the first level comes first.
  const Case cases[] = {
      {2, 5, {{"PRINT-SP-LEVEL", "MODE2", 255}, {"PRINT-SP-LEVEL2", "OFF", 255}}},
      {4, 3, {{"PRINT-SP-LEVEL", "MODE4", 255}, {"PRINT-SP-LEVEL2", "MODE3", 255}}},
      {0, 4, {}},
      {5, 1, {{"PRINT-SP-LEVEL2", "MODE1", 255}}},
  };
  for (const Case& c : cases) {
    ItemDevice dev;
    // Keeps the paper-save keyword out of the list, which is compared as a whole.
    dev.SetSettings(settings_field::PaperSaveCheckOff, 1);
    dev.SetSettings(settings_field::PrintSpeedLevel, c.level);
    dev.SetSettings(settings_field::PrintSpeedLevel2, c.level2);
    Bound<MOPE_MOP_DeviceKeywords>("MOP_DeviceKeywords_C78")(dev.pdev(), &dev.packet);
    EXPECT_EQ(Keywords(dev), c.want) << c.level << " " << c.level2;
  }
}

TEST_F(LaterClassItems, PaperSaveKeyword) {
  struct Case {
    const char* name;
    const char* variant;
    DWORD checkOff, layoutFlags, jobFlags, specialFlags;
    BYTE specialPages, pageLayout;
    DWORD perfect;
    SHORT duplex;
    bool sent;
  };
  // Neighbouring rows change one input. Interleaved pages send the keyword until source flag 2
  // marks them as printed. Job flags 0x401 send it and 0x400 doesn't, so bit 0 decides. Perfect
  // binding sends it for class 55 and not for class 78.
  const Case cases[] = {
      {"two-sided", "MOP_DeviceKeywords_C55", 0, 1, 0, 0, 0, 0, 0, 1, true},
      {"check off", "MOP_DeviceKeywords_C55", 1, 1, 0, 0, 0, 0, 0, 1, false},
      {"blank interleave", "MOP_DeviceKeywords_C55", 0, 0, 1, 0, 3, 0, 0, 1, true},
      {"printed interleave", "MOP_DeviceKeywords_C55", 0, 0, 1, 2, 3, 0, 0, 1, false},
      {"poster", "MOP_DeviceKeywords_C55", 0, 0, 1, 0, 0, 5, 0, 1, true},
      {"always", "MOP_DeviceKeywords_C55", 0, 0, 0x401, 0, 0, 0, 0, 1, true},
      {"nothing", "MOP_DeviceKeywords_C55", 0, 0, 0x400, 0, 0, 0, 0, 1, false},
      {"perfect bound one-sided", "MOP_DeviceKeywords_C55", 0, 0, 0, 0, 0, 0, 1, 1, true},
      {"perfect bound, class 78", "MOP_DeviceKeywords_C78", 0, 0, 0, 0, 0, 0, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemDevice dev;
    dev.SetSettings(settings_field::PaperSaveCheckOff, c.checkOff);
    dev.SetSettings(settings_field::PerfectBinding, c.perfect);
    // Both speed levels are 0, so that the class 78 variant, which also sends those keywords, adds
    // nothing to the list.
    dev.SetSettings(settings_field::PrintSpeedLevel, 0);
    dev.SetSettings(settings_field::PrintSpeedLevel2, 0);
    dev.SetProperty(DMPROP_PageOptionFlags_110, c.layoutFlags, 4);
    dev.SetProperty(DMPROP_DeviceFlags_100, c.jobFlags, 4);
    dev.SetProperty(DMPROP_SourceFlags_200, c.specialFlags, 4);
    dev.SetProperty(DMPROP_SpecialPages_319, c.specialPages, 1);
    dev.SetProperty(DMPROP_PageArrangement_304, c.pageLayout, 1);
    dev.duplex = c.duplex;
    Bound<MOPE_MOP_DeviceKeywords>(c.variant)(dev.pdev(), &dev.packet);
    const std::vector<Keyword> want = c.sent ? std::vector<Keyword>{{"PAPER-SAVE", "OFF", 3}} : std::vector<Keyword>{};
    EXPECT_EQ(Keywords(dev), want);
  }
}

// ---- Logon domain ---------------------------------------------------------------------------------

// The computer's name and the logon domain are the platform's; a test sets them and puts them back.
struct Workstation {
  Workstation(const std::u16string& computer, const std::u16string& domain) {
    XlSetComputerName(computer);
    XlSetLogonDomain(domain);
  }
  // Runs at the end of each loop pass and also when a fatal assertion leaves the test early, so
  // the names can't reach another test.
  ~Workstation() {
    XlSetComputerName(u"");
    XlSetLogonDomain(u"");
    // The constructor doesn't touch the code page; a test that changes it relies on this reset.
    XlSetAnsiCodePage(0);
  }
};

TEST_F(LaterClassItems, LogonDomain) {
  struct Case {
    const char* name;
    std::u16string computer, domain;
    bool queryFails;
    std::string sent;  // empty: no item
  };
  const std::u16string overlong(600, u'P');  // longer than the item's buffer for the computer's name
  // A domain equal to the computer's name is a local logon, and the comparison ignores case: pc-7
  // matches PC-7. Fifteen characters is the longest domain sent; sixteen drops the item instead of
  // cutting the name short.
  const Case cases[] = {
      {"a domain logon", u"PC-7", u"SALES", false, "SALES"},
      {"a local logon", u"PC-7", u"pc-7", false, ""},
      {"fifteen characters", u"PC-7", u"ABCDEFGHIJKLMNO", false, "ABCDEFGHIJKLMNO"},
      {"sixteen characters", u"PC-7", u"ABCDEFGHIJKLMNOP", false, ""},
      {"no domain of its own", u"PC-7", u"", false, ""},
      {"the query fails", u"PC-7", u"SALES", true, ""},
      {"the computer's name cannot be read", overlong, u"SALES", false, ""},
  };
  auto op = Bound<MOPE_MOP_StrItem82>("MOP_StrItem82_C59");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workstation workstation(c.computer, c.domain);
    ItemDevice dev;
    // Counted after the workstation and the device exist, so their own allocations are part of the
    // starting figure and a difference comes from the operation.
    const SIZE_T blocksBefore = XlHeapLiveBlocksAll();
    if (c.queryFails) XlHeapFailNthAllocationAnywhere(1);  // the workstation record's allocation
    op(dev.pdev(), &dev.packet);
    // Disarmed before the checks, since these allocate too and a failure still pending would hit
    // them.
    XlHeapFailNthAllocationAnywhere(0);
    // Checked in the failing cases as well as the good ones, so every early way out has to free
    // what it took.
    EXPECT_EQ(XlHeapLiveBlocksAll(), blocksBefore) << "the workstation information is freed";
    EXPECT_EQ(dev.heap.live.size(), 0u) << "the text buffer is freed";
    if (c.sent.empty()) {
      EXPECT_TRUE(dev.out.empty());
      continue;
    }
    const Bytes v = OnlyValue(dev, jpk_attribute::LogonDomain);
    xlstream::PacketValueReader r(v);
    // The domain is a counted string with a leading code, which is 3 here.
    const auto text = r.countedString();
    EXPECT_EQ(text.code, 3);
    EXPECT_EQ(text.text, c.sent);
  }
}

// A double-byte domain takes two bytes a character in the code page; none of it is lost.
TEST_F(LaterClassItems, ADoubleByteLogonDomainIsSentWhole) {
  // Ten characters are within the limit of fifteen seen in LogonDomain, but they take 20 bytes in
  // the code page. A buffer or limit counted in bytes by the number of characters would cut the
  // name.
  Workstation workstation(u"PC-7", std::u16string(10, u'\u4E00'));
  // Must be set before the operation runs, as the conversion uses the current code page. The
  // workstation's destructor puts it back to 0.
  XlSetAnsiCodePage(932);
  ItemDevice dev;
  Bound<MOPE_MOP_StrItem82>("MOP_StrItem82_C59")(dev.pdev(), &dev.packet);
  std::string kanji;
  for (int i = 0; i < 10; ++i) kanji += "\x88\xEA";  // U+4E00 in code page 932
  const Bytes v = OnlyValue(dev, jpk_attribute::LogonDomain);
  xlstream::PacketValueReader r(v);
  EXPECT_EQ(r.countedString().text, kanji);
}

}  // namespace
}  // namespace items_test
