/*
 * Runs MDL_SetDefaultDevmode against a fake host and checks the settings it derives from the
 * printer description. A test changes fake.description, calls Build, and then reads the result as
 * raw public bytes, as numbered properties or as settings block fields. Build resets the devmode
 * each time but leaves the rest of the description alone, so a test that builds several times
 * carries its earlier changes along.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/options/little_endian.h"
#include "config/options/module_functions.h"
#include "config/options/settings_block_layout.h"
#include "config/options/settings_validation.h"
#include "contracts/config/devmode_items.h"
#include "support/options/fake_host.h"

using namespace settings_field;

namespace {

using options_test::FakeHost;

// Byte offsets into the public DEVMODEW, here dmFields; the next is dmColor. The bare 66, 98 and
// 100 further down are dmDriverVersion, dmTTOption and dmCollate.
constexpr DWORD kFields = 72;
constexpr DWORD kColour = 92;

// The order matters: the model id must be in the description before the defaults are made, and the
// watermark value must be stored after the reset and before the call that builds on it. A failed
// ASSERT here ends only Build, not the test that called it.
void Build(FakeHost& fake, WORD model) {
  fake.description.modelId = model;
  fake.ResetDevmode();
  StoreLe32(fake.block(DM_Id(DevmodeBlock::Watermark)), 18);  // the library's own block defaults the module builds on
  ASSERT_TRUE(MDL_SetDefaultDevmode(fake.host(), fake.devmode()));
}

// Reads a property as little-endian UTF-16 up to its first zero. Without a terminator it stops at
// the end of the 64 bytes, after 32 characters.
std::u16string Text(FakeHost& fake, DWORD id) {
  const std::vector<BYTE> b = fake.PropertyBytes(id, 64);
  std::u16string s;
  for (std::size_t i = 0; i + 1 < b.size() && LoadLe16(&b[i]) != 0; i += 2) s.push_back(LoadLe16(&b[i]));
  return s;
}

// Gives 161 ids in four ranges. The test below builds each of them under 27 combinations of
// locale, colour state and language, 4347 builds in all.
std::vector<WORD> AllModelIds() {
  std::vector<WORD> ids;
  for (WORD m = 0; m <= 20; ++m) ids.push_back(m);
  for (WORD m = 1000; m <= 1035; ++m) ids.push_back(m);
  for (WORD m = 2000; m <= 2100; ++m) ids.push_back(m);
  for (WORD m = 3000; m <= 3002; ++m) ids.push_back(m);
  return ids;
}

TEST(DefaultDevmode, EveryModelGetsSettingsThatPassValidation) {
  for (DWORD locale : {0x409u, 0x411u, 0x407u}) {
    for (DWORD colour : {0u, 1u, 2u}) {
      for (WORD pdl : {WORD{0x100}, WORD{0x110}, WORD{0x200}}) {
        // A fresh host for each combination, which the models then share, with the devmode reset
        // between them.
        FakeHost fake;
        fake.description.languageId = locale;
        fake.description.colourState = colour;
        fake.description.pdlKind = pdl;
        // Integer division turns 0x100 and 0x110 both into 1, so the default mode equals the
        // colour state there; 0x200 gives one more, for example 3 for state 2.
        fake.description.defaultColourMode = static_cast<WORD>(colour + pdl / 0x100 - 1);  // 0 to 4
        for (WORD model : AllModelIds()) {
          Build(fake, model);
          ASSERT_TRUE(MDL_ValidateSettings(fake.host(), fake.devmode()))
              << "model " << model << " locale " << std::hex << locale << " colour " << colour << " pdl " << pdl;
        }
      }
    }
  }
}

TEST(DefaultDevmode, StampsVersionOutlineFontsSizeAndFlags) {
  FakeHost fake;
  Build(fake, 2047);
  EXPECT_EQ(LoadLe16(fake.devmodeBytes() + 66), 0x60F);
  EXPECT_EQ(LoadLe16(fake.devmodeBytes() + 98), 4);
  // Offset 250 lies beyond the 220 bytes of the public part.
  EXPECT_EQ(LoadLe16(fake.devmodeBytes() + 250), 0x620);
  // All three bits of the mask must be set, not just one of them.
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::DeviceFlags), 4) & 0x3800, 0x3800);
}

TEST(DefaultDevmode, SettingsNameIsStoredWhole) {
  FakeHost fake;
  Build(fake, 2047);
  EXPECT_EQ(Text(fake, DM_Id(DevmodeItem::SettingsName)), u"Kyrel Default Settings");
  // Replaces the text that the settings name is loaded from. Of 40 characters 31 are stored, which
  // leaves room for the terminator in 64 bytes. The watermark texts are read from the same build
  // to show that the long name does not disturb them.
  fake.strings[10726] = std::u16string(40, u'n');
  Build(fake, 2047);
  EXPECT_EQ(Text(fake, DM_Id(DevmodeItem::SettingsName)), std::u16string(31, u'n'));
  EXPECT_EQ(Text(fake, DM_Id(DevmodeItem::WatermarkName)), u"Confidential");
  EXPECT_EQ(Text(fake, DM_Id(DevmodeItem::WatermarkText)), u"CONFIDENTIAL");
}

TEST(DefaultDevmode, MonochromePrinter) {
  FakeHost fake;
  fake.description.colourState = 0;
  Build(fake, 2047);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::QualityLevel), 2), 50);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), Sec1Field19), 1);
  EXPECT_EQ(LoadLe16(fake.devmodeBytes() + kColour), 1);
  // 0x800 is DM_COLOR: the printer still gets dmColor 1 for monochrome, but the field is not
  // announced as set.
  EXPECT_EQ(LoadLe32(fake.devmodeBytes() + kFields) & 0x800, 0u);
}

TEST(DefaultDevmode, ColourModeFollowsTheDescriptionsDefault) {
  struct Case {
    WORD defaultMode;
    WORD color;
    LONG colourMode;  // property ColourMode
  };
  // Default mode 1 is the monochrome one and leaves DM_COLOR clear. Modes 3 and 4 give the same
  // result, so the property cannot tell them apart.
  for (const Case& k : {Case{1, 1, 0}, Case{2, 2, 1}, Case{3, 2, 2}, Case{4, 2, 2}}) {
    FakeHost fake;
    fake.description.defaultColourMode = k.defaultMode;
    Build(fake, 2049);
    EXPECT_EQ(LoadLe16(fake.devmodeBytes() + kColour), k.color) << k.defaultMode;
    EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::ColourMode), 1), k.colourMode) << k.defaultMode;
    EXPECT_EQ(LoadLe32(fake.devmodeBytes() + kFields) & 0x800, k.defaultMode == 1 ? 0u : 0x800u);
  }
}

// The same description is built for three models, so the differences in quality (50, 0 and 100)
// and layout flags come from the model id alone.
TEST(DefaultDevmode, QualityOfColourModels) {
  FakeHost fake;
  Build(fake, 2041);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::LayoutFlags), 4), 0);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::QualityLevel), 2), 50);
  Build(fake, 2046);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::QualityLevel), 2), 0);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::LayoutFlags), 4), 0x10);
  Build(fake, 2047);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::QualityLevel), 2), 100);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::LayoutOption16), 1), 15);  // no kind-2 record in the description
  EXPECT_EQ(LoadLe16(fake.devmodeBytes() + kColour), 2);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), Sec1Field19), 24);
}

TEST(DefaultDevmode, WatermarkFollowsTheLocale) {
  FakeHost fake;
  fake.description.languageId = 0x411;
  Build(fake, 2047);
  // The two-byte value is read back with its sign, so a negative turn can be compared directly.
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::WatermarkTurn), 2), -3600);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::WatermarkFlags), 4), 0x272);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::WatermarkColour), 4), 0x808080);
  const std::vector<BYTE> font = fake.PropertyBytes(DM_Id(DevmodeItem::WatermarkFont), 80);
  EXPECT_EQ(LoadLe32(&font[0]), 72u);
  EXPECT_EQ(LoadLe32(&font[8]), 400u);
  EXPECT_EQ(LoadLe16(&font[14]), u'A');
  // Only the locale changes before the second build, so the other turn and flags follow from it.
  fake.description.languageId = 0x409;
  Build(fake, 2047);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::WatermarkTurn), 2), 450);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::WatermarkFlags), 4), 0x92);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), Sec7Field15), 1);
}

TEST(DefaultDevmode, ModelNamesAreComparedExactly) {
  FakeHost fake;
  fake.description.modelName = u"Kyrel vD 5400C EUR PCL5c";
  Build(fake, 2047);
  EXPECT_NE(GetSettingsField(fake.settingsBlock(), ImageFlags) & 0x4, 0);
  // Only the case of the first letter differs, and that is enough to lose bit 0x4.
  fake.description.modelName = u"kyrel vD 5400C EUR PCL5c";
  Build(fake, 2047);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), ImageFlags) & 0x4, 0);
}

TEST(DefaultDevmode, PerModelSectionValues) {
  FakeHost fake;
  Build(fake, 2071);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), TrimPosition), 20);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), GutterFlags), 9);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), TabSource), 4);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), TabMediaKind), 22);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::ColourSelection), 2), 0x87);
  // PropertyBytes returns a copy, so each model needs its own read after its Build. The profile
  // name starts at byte 40 as a zero-terminated narrow string; bytes 36 and 38 are separate
  // switches, and model 3001 has the first on while the second is off.
  const std::vector<BYTE> colour = fake.PropertyBytes(DM_Id(DevmodeItem::ColourMatchingSettings), 180);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&colour[40])), "\\KYVQSRGB.ICC");
  EXPECT_EQ(colour[38], 1);  // enable
  Build(fake, 3001);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), Sec4Field18), 1);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), SettingsFlags), 0);
  const std::vector<BYTE> colour3001 = fake.PropertyBytes(DM_Id(DevmodeItem::ColourMatchingSettings), 180);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&colour3001[40])), "\\KYRVSRGB.ICC");
  EXPECT_EQ(colour3001[38], 0);
  EXPECT_EQ(colour3001[36], 1);   // mode forced on
  EXPECT_EQ(colour3001[149], 0);  // third intent
  Build(fake, 2049);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), SettingsFlags), 0x400000);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), MediaFlags), 0xC0);
  const std::vector<BYTE> colour2049 = fake.PropertyBytes(DM_Id(DevmodeItem::ColourMatchingSettings), 180);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&colour2049[40])), "\\SRGBCO~1.ICM");
}

TEST(DefaultDevmode, CollationFollowsTheFinishingWord) {
  FakeHost fake;
  Build(fake, 2047);  // neither a collating model nor a collating description: bit 0x100
  // Bits 0x1 and 0x100 are looked at together: a model that does not collate has only 0x100. The
  // public dmCollate must agree with the finishing word.
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::FinishingFlags), 4) & 0x101, 0x100);
  EXPECT_EQ(LoadLe16(fake.devmodeBytes() + 100), 0);
  // DM_COLLATE is set although the value is 0, so the devmode states outright that collation is
  // off.
  EXPECT_NE(LoadLe32(fake.devmodeBytes() + kFields) & 0x8000, 0u);
  Build(fake, 2046);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::FinishingFlags), 4) & 0x1, 0x1);
  EXPECT_EQ(LoadLe16(fake.devmodeBytes() + 100), 1);
}

// The description's states and numbered defaults, each against the same description without it.
TEST(DefaultDevmode, DescriptionStatesAndRecordsDecideTheirDefaults) {
  FakeHost fake;
  Build(fake, 2047);
  // The baseline that the later builds are measured against. The mask 0x109 covers bit 0x100 and
  // the bits 0x1 and 0x8, which replace it once collation and the second bin group are on.
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::FinishingFlags), 4) & 0x109, 0x100);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), OffsetOn), 0);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::SourceMode), 1), 0);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::LayoutOption16), 1), 15);

  // For collation and the bin group 2 means on and 1 means off, but for offset stacking and the
  // source option 1 is already enough to change the default.
  fake.description.collationState = 2;
  fake.description.secondBinGroupState = 2;
  fake.description.offsetStackingState = 1;
  fake.description.sourceOptionState = 1;
  // The record of kind 7 must be passed over, although it comes first.
  fake.description.valueRecords = {{7, 3}, {2, 12}, {2, 30}};
  Build(fake, 2047);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::FinishingFlags), 4) & 0x109, 0x9);
  EXPECT_EQ(LoadLe16(fake.devmodeBytes() + 100), 1);  // collated
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), OffsetOn), 1);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::SourceMode), 1), 2);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::LayoutOption16), 1), 12);  // the first kind-2 record

  // An OFF state: collation and the bin group stay off, offset stacking is still offered.
  fake.description.collationState = 1;
  fake.description.secondBinGroupState = 1;
  // offsetStackingState still holds the 1 set above, which keeps OffsetOn at 1. With no record of
  // kind 2 left, LayoutOption16 falls back to 15.
  fake.description.valueRecords = {{7, 3}};
  Build(fake, 2047);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::FinishingFlags), 4) & 0x109, 0x100);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), OffsetOn), 1);
  EXPECT_EQ(fake.Property(DM_Id(DevmodeItem::LayoutOption16), 1), 15);
}

TEST(DefaultDevmode, RefusesADevmodeWithoutSettingsBlock) {
  FakeHost fake;
  fake.hasSettingsBlock = false;
  // Called directly because Build expects success. A missing settings block must be reported as a
  // failure, not passed over.
  EXPECT_FALSE(MDL_SetDefaultDevmode(fake.host(), fake.devmode()));
}

}  // namespace
