// The code tables as the PDL module reads them from a built profile: paper sizes, sources,
// printable areas (with the no-record fallback), forms and media types.
#include <gtest/gtest.h>

#include "contracts/config/devmode_items.h"
#include "model/profiles/model_profile.h"
#include "model/profiles/profile_device.h"
#include "model/profiles/profile_lookup.h"
#include "support/profiles/fake_profile_device.h"

namespace {

using profiles_test::FakeDevice;

// Ties a built profile to a scope, so that each case in a loop starts with a new device and frees
// it at the end. The pointer from profile() leads into dev and is valid only while this object
// lives.
struct Built {
  // The result is stored in ok because a constructor cannot return it and gtest's ASSERT macros do
  // not work in one. Tests check it before they rely on the tables.
  explicit Built(DWORD modelId, SHORT level = 1) {
    dev.view.modelId = modelId;
    dev.SetDeviceLevel(level);
    ok = PRF_InitModelProfile(dev.pdev()) == 1;
  }
  // Runs after a failed build too. That is needed, because such a build leaves the blocks made so
  // far in the profile.
  ~Built() { PRF_FreeModelProfile(dev.pdev()); }
  const ModelProfile* profile() const { return &dev.profile; }
  FakeDevice dev;
  bool ok = false;
};

// One model id per class used below.
DWORD IdOf(DWORD cls) {
  switch (cls) {
    case 7: return 2003;
    case 9: return 1001;
    case 10: return 1003;
    case 12: return 14;
    case 18: return 2009;
    case 20: return 1008;
    case 21: return 1009;
    case 25: return 1013;
    case 26: return 15;
    case 30: return 1020;
    case 55: return 2047;
    case 58: return 2064;
    case 59: return 2070;
    case 60: return 2072;
    case 61: return 2076;
    case 64: return 2079;
    case 65: return 2065;
    case 67: return 2086;
    case 69: return 2073;
    case 73: return 2092;
    case 74: return 2091;
    case 75: return 2095;
    case 78: return 2097;
    case 80: return 2096;
    default: return 0;
  }
}

TEST(ProfileTables, PaperSizeCodes) {
  struct Case {
    DWORD cls;
    SHORT paper;
    WORD mediaSize;
    WORD devicePaper;
  };
  // The same paper has different codes by class: 256 is 25 for class 55 but 17 for class 10. A
  // listed paper can have device code 0, as paper 6 does in class 20, so a missing one is reported
  // as kNoDevicePaperCode with media size 0.
  const Case cases[] = {
      {12, 256, 0, kNoDevicePaperCode},  // no user-defined entry
      {55, 256, 25, 19},
      {10, 256, 17, 19},
      {9, 11, 16, 3},
      {10, 11, 15, 3},
      {10, 6, 1060, 60},
      {20, 6, 602, 0},
      {25, 6, 96, 60},
      {25, 34, 12, 38},
      {58, 6, 602, 0},
      {58, 256, 17, 0},
      {73, 6, 602, 0},
      {59, 256, 17, 19},
      {61, 256, 25, 19},
      {65, 9, 2, 2},
      {67, 8, 0, kNoDevicePaperCode},
      {80, 4446, 1102, 102},
      {78, 4600, 1064, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.cls << " paper " << c.paper);
    Built b(IdOf(c.cls));
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(PRF_MediaSizeCode(b.profile(), c.paper), c.mediaSize);
    EXPECT_EQ(PRF_DevicePaperCode(b.profile(), c.paper), c.devicePaper);
  }
}

TEST(ProfileTables, PaperSourceCodes) {
  struct Case {
    DWORD cls;
    SHORT bin;
    WORD mediaSource;
    BYTE bin11;  // through the bin-code reader (11 when absent)
    BYTE tray7;  // through the tray-code reader (7 when absent)
  };
  // The two readers differ only in their default. Class 10 has no bin 6, so they give 11 and 7.
  // Its bin 7 is listed with code 11 and both give 11, so a result of 11 or 7 from one reader
  // alone does not prove that the bin is missing.
  const Case cases[] = {
      {21, 7, 0, 0, 0},       {26, 7, 0, 0, 0},       {10, 7, 1, 11, 11},     {9, 2, 255, 161, 161},
      {18, 2, 252, 103, 103}, {25, 2, 252, 103, 103}, {30, 2, 252, 103, 103}, {10, 6, 0, 11, 7},
      {58, 4, 3, 0, 0},       {61, 4, 3, 7, 7},       {74, 4, 3, 7, 7},       {65, 4, 2, 7, 7},
      {59, 270, 3, 7, 7},     {69, 5, 6, 101, 101},   {74, 7, 0, 11, 11},     {55, 266, 9, 161, 161},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.cls << " bin " << c.bin);
    Built b(IdOf(c.cls));
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(PRF_MediaSourceCode(b.profile(), c.bin), c.mediaSource);
    EXPECT_EQ(PRF_BinCode(b.profile(), c.bin), c.bin11);
    EXPECT_EQ(PRF_TrayCode(b.profile(), c.bin), c.tray7);
  }
}

TEST(ProfileTables, PrintableAreaWithoutRecordKeepsThePapersOwnArea) {
  Built c58(IdOf(58));
  ASSERT_TRUE(c58.ok);
  ASSERT_NE(PRF_FindPaperSize(c58.profile(), 256), nullptr) << "the paper-size map lists 256";
  // Filled with recognisable values first, so that the check after the failed call can tell an
  // untouched area from a cleared one.
  PrintableAreaRecord area{0xABCD, 1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(PRF_GetPrintableArea(c58.profile(), 256, &area));
  EXPECT_EQ(area.PaperId, 0xABCDu) << "no record: the caller's own area is left as it is";
  // Paper 9 has a record, so the same variable is now overwritten and the call returns true.
  EXPECT_TRUE(PRF_GetPrintableArea(c58.profile(), 9, &area));
  EXPECT_EQ(area.TopMargin, 107);

  Built c12(IdOf(12));
  EXPECT_EQ(PRF_FindPrintableArea(c12.profile(), 256), nullptr);
  // Class 10 lists paper 256 in its size map and class 12 does not, yet neither has an area
  // record. The two tables are independent, and finding a paper in one says nothing about the
  // other.
  Built c10(IdOf(10));
  EXPECT_EQ(PRF_FindPrintableArea(c10.profile(), 256), nullptr);
  Built c55(IdOf(55));
  const PrintableAreaRecord* r = PRF_FindPrintableArea(c55.profile(), 256);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->TopMargin, 240);
  EXPECT_EQ(r->LeftMargin, 240);
}

TEST(ProfileTables, EnlargedAreaIsComputedOnACopy) {
  Built b(IdOf(61));
  PrintableAreaRecord area{};
  ASSERT_TRUE(PRF_GetPrintableArea(b.profile(), 9, &area));
  // The margin replaces the old ones and is taken off both ends of the sheet: 7014 - 2 * 100 =
  // 6814 for the length and 4960 - 2 * 100 = 4760 for the width.
  const PrintableAreaRecord enlarged = PRF_EnlargedPrintableArea(area, 100, 7014, 4960);
  EXPECT_EQ(enlarged.TopMargin, 100);
  EXPECT_EQ(enlarged.LeftMargin, 100);
  EXPECT_EQ(enlarged.PrintableLength, 6814);
  EXPECT_EQ(enlarged.PrintableWidth, 4760);
  EXPECT_EQ(PRF_FindPrintableArea(b.profile(), 9)->TopMargin, 118) << "the device's table is unchanged";
}

TEST(ProfileTables, FormMatching) {
  struct Case {
    DWORD cls;
    LONG width, length;
    BOOL either;
    WORD mediaSize;  // 0: no match
  };
  // Sizes are in tenths of a millimetre and match with some slack. Against 2160 by 3300, a sheet
  // of 2170 by 3310 still matches while a width of 2171 does not, so 10 is the most allowed. A
  // sheet turned to 3300 by 2160 matches only when either is TRUE.
  const Case cases[] = {
      {10, 2200, 3400, FALSE, 1205}, {20, 2200, 3400, FALSE, 618},  {64, 2200, 3400, FALSE, 618},
      {10, 2165, 3306, FALSE, 1061}, {10, 2171, 3300, FALSE, 0},    {26, 2160, 3300, FALSE, 17},
      {58, 2200, 3400, FALSE, 618},  {61, 2200, 3400, FALSE, 1205}, {65, 2200, 3400, FALSE, 1205},
      {74, 2200, 3400, FALSE, 1205}, {75, 2170, 3310, FALSE, 1061}, {75, 2172, 3300, FALSE, 0},
      {59, 2160, 3300, FALSE, 0},    {78, 2160, 3300, TRUE, 0},     {80, 2160, 3300, FALSE, 0},
      {10, 3300, 2160, FALSE, 0},    {10, 3300, 2160, TRUE, 1061},  {7, 2160, 3300, TRUE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.cls << " " << c.width << "x" << c.length);
    Built b(IdOf(c.cls));
    ASSERT_TRUE(b.ok);
    const FormEntry* f = PRF_MatchFormMediaSize(b.profile(), c.width, c.length, c.either);
    // A null result becomes 0 to fit the table's mark for no match. Class 7 has no form table at
    // all and must end here as well, without a read through the null pointer.
    EXPECT_EQ(f ? f->MediaSizeCode : 0, c.mediaSize);
  }
  Built c26(IdOf(26));
  // The same size gave class 26 the media size code 17 above, so the null result comes from its
  // missing device codes and not from the size.
  EXPECT_EQ(PRF_MatchFormPaperCode(c26.profile(), 2160, 3300), nullptr) << "no device codes: never a paper code";
  Built c10(IdOf(10));
  const FormEntry* f = PRF_MatchFormPaperCode(c10.profile(), 2200, 3400);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->DevicePaperCode, 205);
}

TEST(ProfileTables, MediaTypes) {
  struct Case {
    DWORD cls;
    // The level matters because class 60 has a media type map only from level 2 on.
    SHORT level;
    WORD mediaType;
    WORD medium;
  };
  // kNoMediumCode covers two situations: the map exists but lacks the type, as class 60 at level 2
  // with type 7, and there is no map, as the same class at level 1. A code also holds for its
  // class only: type 10 is 16 in class 65 and 48 in class 74.
  const Case cases[] = {
      {55, 5, 7, 42},
      {60, 2, 7, kNoMediumCode},
      {60, 2, 10, 48},
      {60, 1, 2, kNoMediumCode},
      {65, 1, 10, 16},
      {74, 1, 10, 48},
      {69, 1, 5, 77},
      {65, 1, 5, kNoMediumCode},
      {58, 1, 2, kNoMediumCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.cls << " type " << c.mediaType);
    Built b(IdOf(c.cls), c.level);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(PRF_MediumCode(b.profile(), c.mediaType), c.medium);
  }
}

TEST(ProfileTables, ScansStopAtTheTableSize) {
  Built b(IdOf(7));
  // A shallow copy that shares its tables with b. Only the size is changed, and the tables are
  // freed once, by b.
  ModelProfile shortened = *b.profile();
  shortened.paperSizeMapSize = sizeof(PaperSizeEntry);  // only A4 left
  EXPECT_EQ(PRF_MediaSizeCode(&shortened, 9), 2);
  // The later entries are still in memory behind the first, so only a scan bounded by the byte
  // size, and not by the contents, misses them.
  EXPECT_EQ(PRF_FindPaperSize(&shortened, 1), nullptr);
  // A null profile is accepted and gives the same answer as a paper that is not listed.
  EXPECT_EQ(PRF_MediaSizeCode(nullptr, 9), kNoMediaSizeCode);
}

TEST(ProfileTables, PageResolutionNeverDividesByZero) {
  struct Case {
    SHORT printQuality;
    DWORD deviceResolution;
    DWORD used;
  };
  // A positive print quality wins. Zero or a negative value, which in a devmode names a quality
  // grade and not dots per inch, gives way to the device resolution, of which only the low word
  // counts: 0x10000 | 400 is used as 400. If that is zero too, 600 is taken.
  for (const Case& c :
       {Case{600, 1200, 600}, Case{0, 1200, 1200}, Case{-3, 300, 300}, Case{-1, 0, 600}, Case{0, 0x10000 | 400, 400}}) {
    FakeDevice d;
    d.printQuality = c.printQuality;
    d.SetDeviceResolution(c.deviceResolution);
    EXPECT_EQ(PRF_PageResolution(d.pdev()), c.used) << c.printQuality << " " << c.deviceResolution;
  }
  // Dots times 254 over the resolution, rounded to nearest: 4960 * 254 / 600 is 2099.7 and becomes
  // 2100.
  EXPECT_EQ(PRF_DotsToTenthsMm(4960, 600), 2100);
  EXPECT_EQ(PRF_DotsToTenthsMm(13200, 1200), 2794);
  // 20000000 * 254 is 5080000000, which is more than 32 bits can hold.
  EXPECT_EQ(PRF_DotsToTenthsMm(20000000, 2400), 2116667) << "the product is taken in 64 bits";
  // A resolution of 0 gives 0 and no division.
  EXPECT_EQ(PRF_DotsToTenthsMm(5000, 0), 0);
}

// The core swaps the device's devmode during a page transform and a reset; the readers follow it.
TEST(ProfileTables, DevmodeReadersFollowTheDevicesCurrentDevmode) {
  FakeDevice d;
  FakeDevice other;  // its devmode stands in for the one swapped in
  other.orientation = 2;
  other.printQuality = 0;
  other.SetDeviceResolution(300);
  other.SetProperty(DMPROP_SpecialPages_319, 5, 1);
  d.SetDeviceResolution(1200);
  EXPECT_EQ(PRF_Orientation(d.pdev()), 1);
  // The device resolution is 1200 here, so the 600 can only come from the print quality in the
  // devmode.
  EXPECT_EQ(PRF_PageResolution(d.pdev()), 600u);
  EXPECT_EQ(PRF_DeviceResolution(d.pdev()), 1200u);
  EXPECT_EQ(PRF_DevmodeProperty(d.pdev(), DMPROP_SpecialPages_319, 1), 0u);
  // Only the pointer changes. A reader that kept a pointer or a value from an earlier call would
  // still return the old settings.
  d.head.pDevmode = &other.devmode;
  EXPECT_EQ(PRF_Orientation(d.pdev()), 2);
  EXPECT_EQ(PRF_PageResolution(d.pdev()), 300u) << "a print quality of 0 gives way to the device resolution";
  EXPECT_EQ(PRF_DevmodeProperty(d.pdev(), DMPROP_SpecialPages_319, 1), 5u);
  d.head.pDevmode = nullptr;
  EXPECT_EQ(PRF_Orientation(d.pdev()), 1) << "portrait without a devmode";
  EXPECT_EQ(PRF_PageResolution(d.pdev()), 600u) << "the default stands in for a missing devmode";
  EXPECT_EQ(PRF_DeviceResolution(d.pdev()), 0u);
  EXPECT_EQ(PRF_DevmodeProperty(d.pdev(), DMPROP_SpecialPages_319, 1), 0u);
  EXPECT_EQ(PRF_DocumentName(d.pdev()), nullptr);
  // The devmode is still null at this point, so the document name is read from elsewhere and does
  // not depend on it.
  d.SetDocumentName(u"Minutes");
  ASSERT_NE(PRF_DocumentName(d.pdev()), nullptr);
  EXPECT_EQ(std::u16string(PRF_DocumentName(d.pdev())), u"Minutes");
}

// The module's settings block travels in the current devmode and its private block in the
// device-options record; the readers find both where the device holds them at each call.
TEST(ProfileTables, BlockReadersFollowTheDevicesDevmodeAndRecord) {
  FakeDevice d;
  FakeDevice other;
  d.SetSettings(settings_field::SettingsFlags, 0x11);
  other.SetSettings(settings_field::SettingsFlags, 0x22);
  d.SetDeviceLevel(3);
  other.SetDeviceLevel(4);
  EXPECT_EQ(PRF_SettingsField(d.pdev(), settings_field::SettingsFlags), 0x11u);
  EXPECT_EQ(PRF_DeviceLevel(d.pdev()), 3);
  // The two pointers serve different readers: the settings field follows the devmode and the
  // device level follows the options record. The second points into a buffer owned by other, which
  // must stay alive while it is used.
  d.head.pDevmode = &other.devmode;
  d.head.pDeviceOptions = other.deviceOptions.data();
  EXPECT_EQ(PRF_SettingsField(d.pdev(), settings_field::SettingsFlags), 0x22u);
  EXPECT_EQ(PRF_DeviceLevel(d.pdev()), 4);
  d.head.pDevmode = nullptr;
  d.head.pDeviceOptions = nullptr;
  // Without a devmode the block pointer is null, and the field reader must handle that itself by
  // returning 0, so its callers need no check of their own.
  EXPECT_EQ(PRF_SettingsBlock(d.pdev()), nullptr);
  EXPECT_EQ(PRF_SettingsField(d.pdev(), settings_field::SettingsFlags), 0u);
  EXPECT_EQ(PRF_DeviceLevel(d.pdev()), 1) << "the first level without a record";
}

}  // namespace
