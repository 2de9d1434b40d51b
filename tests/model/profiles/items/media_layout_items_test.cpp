// Media descriptors, the job's medium and interleaved sheets, layout and binding items and the
// booklet and perfect-binding items, each reached through the variant name the class catalogue
// installs and decoded from the packets it sends.
#include <gtest/gtest.h>

#include <string>

#include "contracts/config/devmode_items.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/media_descriptor.h"
#include "model/profiles/op_bindings.h"
#include "contracts/model/profile_tables.h"
#include "tests/model/profiles/items/item_fixture.h"
#include "support/xlstream/xl_packet_readers.h"

namespace items_test {
namespace {

using Bytes = std::vector<uint8_t>;

// The paper-size map of the fixtures: A4 with size code 2, Letter with 13, the user size 19.
PaperSizeEntry kSizes[] = {{9, 2, 2}, {1, 0, 13}, {256, 25, 19}};

// A device on which paper 9 is selected and maps to size code 2, so a test that says nothing about
// paper expects size 2. Tests that need other papers replace the map.
struct Device : ItemDevice {
  Device() {
    profile.paperSizeMap = kSizes;
    // The size is in bytes, not in entries; a test that swaps the map must set both members
    // together.
    profile.paperSizeMapSize = sizeof kSizes;
    page.paperSizeId = 9;
  }
  // Installs the variant in its entry, as the class's table would hold it.
  template <int E>
  typename MopEntryType<E>::type Install(const char* variant) {
    // Stores the procedure in the device's own table rather than just returning it, since the
    // job-medium and interleave tests need a descriptor variant in place next to the operation
    // they call. An unknown name records a failure and leaves a null entry.
    const MopBinding* b = PRF_FindBinding(variant, E);
    EXPECT_NE(b, nullptr) << variant;
    ops.entry[E] = b != nullptr ? b->proc : nullptr;
    return MOP_Get<E>(&ops);
  }
};

class MediaItems : public ItemTest {};
class LayoutItems : public ItemTest {};
class BookletItems : public ItemTest {};

// ---- Entry 25 ---------------------------------------------------------------------------------

struct DescriptorCase {
  const char* variant;
  // Bit 2 means that sheets are chosen by media type, which opens the gated tables.
  DWORD mediaFlags;
  USHORT mediaType;
  USHORT paper;
  BYTE code;
  WORD size;
};

TEST_F(MediaItems, DescriptorCodeAndSizeByVariant) {
  // One pair shows the gate: for class 09, media type 2 gives the fallback 0xFF with flags 0 and
  // code 3 with flags 2. Another shows a table that grew: type 36 has no row in class 35, so it
  // gives 0xFE, and gives 42 in class 50. Paper 1 maps to 13, and paper 8 is missing from the map
  // on purpose.
  const DescriptorCase cases[] = {
      // Without sheets chosen by media type the gated tables give transparencies their code and
      // every other type the fallback (media type 0 has no row).
      {"MOP_MediaDescriptor_C09", 0, 0, 9, 0xFF, 2},
      {"MOP_MediaDescriptor_C09", 0, 4, 9, 4, 2},
      {"MOP_MediaDescriptor_C09", 0, 2, 9, 0xFF, 2},
      {"MOP_MediaDescriptor_C09", 2, 2, 9, 3, 2},
      {"MOP_MediaDescriptor_C09", 2, 13, 9, 21, 2},
      {"MOP_MediaDescriptor_C35", 2, 36, 9, 0xFE, 2},
      {"MOP_MediaDescriptor_C50", 2, 36, 9, 42, 2},
      {"MOP_MediaDescriptor_C60", 2, 10, 9, 48, 2},
      // The ungated tables always apply.
      {"MOP_MediaDescriptor_C18", 0, 8, 9, 10, 2},
      {"MOP_MediaDescriptor_C25", 0, 8, 9, 0xFF, 2},
      {"MOP_MediaDescriptor_C54", 0, 7, 9, 9, 2},
      // A paper the map lacks: 0xFFFF in the older variants, 0xFFFE in the later classes'.
      {"MOP_MediaDescriptor_C30", 0, 18, 8, 33, 0xFFFF},
      {"MOP_MediaDescriptor_C59", 0, 35, 8, 47, 0xFFFE},
      {"MOP_MediaDescriptor_C67", 0, 6, 1, 10, 13},
      {"MOP_MediaDescriptor_C80", 0, 5, 1, 36, 13},
      {"MOP_MediaDescriptor_C80", 0, 4, 1, 0xFE, 13},
      {"MOP_MediaDescriptor_C71", 0, 2, 9, 0xFE, 2},
      {"MOP_MediaDescriptor_C71", 2, 2, 9, 3, 2},
  };
  for (const DescriptorCase& c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " type " + std::to_string(c.mediaType));
    Device dev;
    dev.SetSettings(settings_field::MediaFlags, c.mediaFlags);
    dev.SetSettings(settings_field::SettingsFlags, 0);
    auto fill = dev.Install<MOPE_MOP_MediaDescriptor>(c.variant);
    ASSERT_NE(fill, nullptr);
    MediaCode code{};
    // Starts at 7 by 7, so the zeros expected below prove that the operation clears the size
    // itself for a named paper.
    CustomSize size{7, 7};
    fill(dev.pdev(), &code, &size, c.mediaType, c.paper);
    EXPECT_EQ(code.typeCode, c.code);
    EXPECT_EQ(code.second, 0xFE);
    // The size code is stored within the descriptor, and this helper reads it back as one number.
    EXPECT_EQ(PRF_DescriptorSize(code), c.size);
    EXPECT_EQ(size.width, 0u);
    EXPECT_EQ(size.height, 0u);
  }
}

// A user-defined page no named size matches: size code 0x13 and the page in tenths of a
// millimetre, at dmPrintQuality, or at the device resolution when the devmode names none.
TEST_F(MediaItems, DescriptorOfAUserDefinedPage) {
  struct Case {
    SHORT orientation;
    SHORT quality;
    DWORD deviceResolution;
    DWORD width, height;
  };
  // 4800 by 6000 dots at 600 per inch is 8 by 10 inches, or 2032 by 2540 tenths of a millimetre.
  // Orientation 2 swaps the two. At 1200 per inch the same dots are 4 by 5 inches, 1016 by 1270.
  // Qualities 0 and -3 both fall back to the device resolution.
  const Case cases[] = {
      {1, 600, 600, 2032, 2540}, {2, 600, 600, 2540, 2032},
      {1, 0, 1200, 1016, 1270},  {1, -3, 1200, 1016, 1270},  // a DMRES_ value is no divisor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    Device dev;
    dev.orientation = c.orientation;
    dev.printQuality = c.quality;
    dev.SetDeviceResolution(c.deviceResolution);
    // Marks the extent in dots as valid, from which the size is then worked out.
    dev.pageExtentKnown = true;
    dev.pageExtentDots[0] = 4800;
    dev.pageExtentDots[1] = 6000;
    auto fill = dev.Install<MOPE_MOP_MediaDescriptor>("MOP_MediaDescriptor_C59");
    MediaCode code{};
    CustomSize size{};
    // Paper 256 is the user-defined size; media type 2 plays no part in what is checked here.
    fill(dev.pdev(), &code, &size, 2, 256);
    EXPECT_EQ(PRF_DescriptorSize(code), 0x13);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
  }
}

TEST_F(MediaItems, TheOlderUserSizeComesFromTheSettingWhileNoLayoutScales) {
  Device dev;
  // Differs from the page extent on purpose: 4800 by 6000 dots would come out as 2032 by 2540, so
  // the result tells which source was used.
  const DWORD dims[2] = {1000, 1500};
  dev.SetPropertyBytes(DMPROP_OutputPaperSize_119, dims, sizeof dims);
  dev.pageExtentKnown = true;
  dev.pageExtentDots[0] = 4800;
  dev.pageExtentDots[1] = 6000;
  auto fill = dev.Install<MOPE_MOP_MediaDescriptor>("MOP_MediaDescriptor_C30");
  MediaCode code{};
  CustomSize size{};
  fill(dev.pdev(), &code, &size, 2, 256);
  EXPECT_EQ(size.width, 1000u);
  EXPECT_EQ(size.height, 1500u);
  // With this flag set the layout scales, and the size has to come from the page extent instead.
  // The second call gives 2032, which is 4800 dots at 600 per inch, although the setting still
  // holds 1000.
  dev.page.sizeModeFlag = 1;
  fill(dev.pdev(), &code, &size, 2, 256);
  EXPECT_EQ(size.width, 2032u);
}

// ---- Entry 26 ---------------------------------------------------------------------------------

// JobMediaDescriptor: media code, 0xFE, size code, two dimensions, the byte 3.
Bytes JobMedia(uint8_t code, uint16_t size) {
  // Builds the 13 bytes for a medium without custom dimensions: two codes, the size code with its
  // high byte first, two zero dwords and the closing 3. JobMedia(4, 2) is 4, 0xFE, 0, 2, eight
  // zeros, 3.
  return {code, 0xFE, static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size), 0, 0, 0, 0, 0, 0, 0, 0, 3};
}

struct JobMediaCase {
  const char* name;
  const char* variant;
  // The variant that turns media type and paper into codes; it goes into the table before the
  // job's operation runs, and the same job can give other codes with another one.
  const char* descriptor;
  bool interleave;
  DWORD mediaFlags;
  BYTE specialJob;
  DWORD settingsFlags;
  Bytes value;
};

TEST_F(MediaItems, JobMediumByVariant) {
  // Media type 3 gives code 8 where it counts, and the fallback where the gate is closed.
  // Interleaving without media types sends code 4 although neither configured type is 4. A special
  // job loses its paper size, 0xFFFF in class 09 and 0xFFFE in class 35, while class 18 ignores
  // the special job and still sends 8 and 2.
  const JobMediaCase cases[] = {
      {"no interleave, no media type", "MOP_JobMediaDescriptor_C09", "MOP_MediaDescriptor_C09", false, 0, 0, 0,
       JobMedia(0xFF, 2)},
      {"transparency interleave", "MOP_JobMediaDescriptor_C09", "MOP_MediaDescriptor_C09", true, 0, 0, 0, JobMedia(4, 2)},
      {"transparencies by media type", "MOP_JobMediaDescriptor_C35", "MOP_MediaDescriptor_C35", true, 2, 0, 0,
       JobMedia(12, 2)},
      {"the job's media", "MOP_JobMediaDescriptor_C18", "MOP_MediaDescriptor_C18", false, 0, 0, 0, JobMedia(8, 2)},
      {"always the transparencies", "MOP_JobMediaDescriptor_C54", "MOP_MediaDescriptor_C59", true, 0, 0, 0,
       JobMedia(8, 2)},
      {"special job, older", "MOP_JobMediaDescriptor_C09", "MOP_MediaDescriptor_C09", false, 2, 1, 0,
       JobMedia(0xFF, 0xFFFF)},
      {"special job with its own media", "MOP_JobMediaDescriptor_C09", "MOP_MediaDescriptor_C09", false, 2, 1, 0x800000,
       JobMedia(20, 0xFFFF)},
      {"special job, later", "MOP_JobMediaDescriptor_C35", "MOP_MediaDescriptor_C35", false, 2, 1, 0,
       JobMedia(0xFE, 0xFFFE)},
      {"no special handling", "MOP_JobMediaDescriptor_C18", "MOP_MediaDescriptor_C18", false, 0, 1, 0, JobMedia(8, 2)},
  };
  for (const JobMediaCase& c : cases) {
    SCOPED_TRACE(c.name);
    Device dev;
    dev.general.interleaveStyle = 1;
    // Interleaving needs both the device's style, set above, and special pages 3; 0 turns it off.
    dev.SetProperty(DMPROP_SpecialPages_319, c.interleave ? 3 : 0, 1);
    dev.SetSettings(settings_field::MediaFlags, c.mediaFlags);
    dev.SetSettings(settings_field::SettingsFlags, c.settingsFlags);
    // Type 17 is used for the case that interleaves by media type, where it gives 12. That differs
    // from the 8 of the job's own type 3, so the result shows which of the two was read.
    dev.SetSettings(settings_field::TransparencyMediaType, c.interleave && c.mediaFlags ? 17 : 3);
    // Type 14 shows up as code 20 in one case, the special job whose settings flag 0x800000 gives
    // it media of its own.
    dev.SetSettings(settings_field::MediaType0, 14);
    dev.specialJob = c.specialJob;
    dev.page.mediaId = 3;
    // Installed first, as the job's operation gets its codes through this entry.
    dev.Install<MOPE_MOP_MediaDescriptor>(c.descriptor);
    dev.Install<MOPE_MOP_JobMediaDescriptor>(c.variant)(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::JobMediaDescriptor), c.value);
  }
}

// The transparencies' type goes into the job's medium item only: the job's own media, which the
// later items and pages read, stays as it was.
TEST_F(MediaItems, TheTransparencyTypeDoesNotLeakIntoTheJobsMedia) {
  // The three variants choose the transparencies' type in different ways, so each is checked for
  // leaving the job's media alone.
  for (const char* variant : {"MOP_JobMediaDescriptor_C09", "MOP_JobMediaDescriptor_C35", "MOP_JobMediaDescriptor_C54"}) {
    SCOPED_TRACE(variant);
    Device dev;
    dev.general.interleaveStyle = 1;
    dev.SetProperty(DMPROP_SpecialPages_319, 3, 1);
    dev.SetSettings(settings_field::MediaFlags, 2);
    // Type 4 against the job's own 9: the item must begin with the code for 4, and the page must
    // still hold 9 afterwards. Equal values would hide a leak.
    dev.SetSettings(settings_field::TransparencyMediaType, 4);
    dev.page.mediaId = 9;
    dev.Install<MOPE_MOP_MediaDescriptor>("MOP_MediaDescriptor_C35");
    dev.Install<MOPE_MOP_JobMediaDescriptor>(variant)(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::JobMediaDescriptor)[0], 4);
    EXPECT_EQ(dev.page.mediaId, 9);
  }
}

// JobMediaType of the later classes: the two codes of the medium, its size code and the page size.
TEST_F(MediaItems, LaterJobMediumSpec) {
  struct Case {
    const char* name;
    DWORD mediaFlags;
    BYTE special;
    USHORT paper;
    BYTE specialPages;
    // Two media codes as words. The first stays 0 in these cases and the second carries the
    // medium.
    WORD codeA, codeB, size;
    DWORD width, height;
  };
  // Without media types the second code is 0xFE, or 4 when sheets are interleaved; by media type
  // it comes from the map below. The user size is 4800 by 6000 dots at 600 per inch. In the last
  // case the reset wins over both the media type and the user size: code 0xFE, size 0xFFFE, no
  // dimensions.
  const Case cases[] = {
      {"plain", 0, 0, 9, 0, 0, 0xFE, 2, 0, 0},
      {"interleave without media types", 0, 0, 9, 3, 0, 4, 2, 0, 0},
      {"by media type: the medium's code", 2, 0, 9, 0, 0, 8, 2, 0, 0},
      {"the user size", 0, 0, 256, 0, 0, 0xFE, 0x13, 2032, 2540},
      {"device reset", 2, 1, 256, 0, 0, 0xFE, 0xFFFE, 0, 0},
  };
  // Maps media type 3 to code 8. This variant takes its code from the profile's map, so the test
  // installs no descriptor variant.
  static MediaTypeEntry kMedia[] = {{3, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device dev;
    dev.profile.mediaTypeMap = kMedia;
    dev.profile.mediaTypeMapSize = sizeof kMedia;
    dev.SetSettings(settings_field::MediaFlags, c.mediaFlags);
    dev.SetSettings(settings_field::SettingsFlags, 0);
    dev.SetProperty(DMPROP_SpecialPages_319, c.specialPages, 1);
    dev.specialJob = c.special;
    dev.page.mediaId = 3;
    dev.page.paperSizeId = static_cast<SHORT>(c.paper);
    // The extent is known in every case, so the zero dimensions of the named papers and of the
    // reset device come from a choice and not from missing data.
    dev.pageExtentKnown = true;
    dev.pageExtentDots[0] = 4800;
    dev.pageExtentDots[1] = 6000;
    dev.Install<MOPE_MOP_JobMediaDescriptor>("MOP_Slot26_C61")(dev.pdev());
    const Bytes v = OnlyValue(dev, jpk_attribute::JobMediaType);
    xlstream::PacketValueReader r(v);
    EXPECT_EQ(r.byte(), 1);  // two codes follow
    EXPECT_EQ(r.word(), c.codeA);
    EXPECT_EQ(r.word(), c.codeB);
    // Seven bytes of the medium that this test doesn't check; they have to be stepped over to
    // reach the size part.
    r.skip(7);
    EXPECT_EQ(r.byte(), 0xFE);
    EXPECT_EQ(r.word(), c.size);
    EXPECT_EQ(r.dword(), c.width);
    EXPECT_EQ(r.dword(), c.height);
    EXPECT_EQ(r.byte(), 3);  // the custom size is in tenths of a millimetre
    // Nothing may follow the closing byte, which also proves that the field widths read above add
    // up to the whole value.
    EXPECT_TRUE(r.atEnd());
  }
}

// A user-defined page that matches a size the model names is sent with that size's code.
TEST_F(MediaItems, AMatchedUserSizeKeepsTheNamedSizesCode) {
  Device dev;
  dev.view.page.sizeMatched = TRUE;
  // The map would give 19 for paper 256. Code 2 in the result therefore comes from the match and
  // not from the map.
  dev.view.page.matchedSizeCode = 2;  // A4
  dev.page.paperSizeId = 256;
  dev.pageExtentKnown = true;
  dev.pageExtentDots[0] = 4800;
  dev.pageExtentDots[1] = 6000;
  dev.SetSettings(settings_field::MediaFlags, 0);
  dev.Install<MOPE_MOP_JobMediaDescriptor>("MOP_Slot26_C61")(dev.pdev());
  const Bytes v = OnlyValue(dev, jpk_attribute::JobMediaType);
  xlstream::PacketValueReader r(v);
  // The size code is at offset 13: one byte, two words, seven skipped bytes and the 0xFE before
  // it, as LaterJobMediumSpec reads them.
  r.skip(13);
  EXPECT_EQ(r.word(), 2);
  // A named size makes the dimensions redundant, so they are zero even though the page extent is
  // known.
  EXPECT_EQ(r.dword(), 0u);
  EXPECT_EQ(r.dword(), 0u);
  // The same rule holds for the single descriptor. The size starts at 9 by 9 here, so the zero
  // width shows that it was cleared.
  auto fill = dev.Install<MOPE_MOP_MediaDescriptor>("MOP_MediaDescriptor_C59");
  MediaCode code{};
  CustomSize size{9, 9};
  fill(dev.pdev(), &code, &size, 2, 256);
  EXPECT_EQ(PRF_DescriptorSize(code), 2);
  EXPECT_EQ(size.width, 0u);
}

// ---- Entry 44 ---------------------------------------------------------------------------------

struct InterleaveExpect {
  uint8_t mode, count, source, code;
  uint16_t size;
};
// Reads the value in wire order: mode, sheet count, tray code, two bytes left unchecked, media
// code, 0xFE, the size word, two dwords that must be zero, and the closing 3. The constants are
// the same in every case, so InterleaveExpect holds just what varies.
void ExpectInterleave(const Bytes& v, const InterleaveExpect& e) {
  xlstream::PacketValueReader r(v);
  EXPECT_EQ(r.byte(), e.mode);
  EXPECT_EQ(r.byte(), e.count);
  EXPECT_EQ(r.byte(), e.source);
  r.skip(2);
  EXPECT_EQ(r.byte(), e.code);
  EXPECT_EQ(r.byte(), 0xFE);
  EXPECT_EQ(r.word(), e.size);
  EXPECT_EQ(r.dword(), 0u);
  EXPECT_EQ(r.dword(), 0u);
  EXPECT_EQ(r.byte(), 3);
}

TEST_F(MediaItems, InterleavedSheets) {
  // Source 2, set below as the interleave source, has tray code 0x65.
  static PaperSourceEntry kSources[] = {{2, 7, 0x65}};
  struct Case {
    const char* name;
    const char* variant;
    BYTE specialPages;
    DWORD specialFlags;
    DWORD mediaFlags;
    BYTE special;
    InterleaveExpect expect;
  };
  // The mode is 3 for printed sheets, 2 for blank ones and 1 for none, and the count is 5 or,
  // without sheets, 0. By media type the tray code becomes 11 and type 17 gives code 12. The
  // special job asks for printed sheets but gets mode 1, count 0 and no usable paper size.
  const Case cases[] = {
      {"printed sheets from the lower tray", "MOP_InterleaveSheets_C35", 3, 2, 0, 0, {3, 5, 0x65, 0xFE, 2}},
      {"blank sheets", "MOP_InterleaveSheets_C55", 3, 0, 0, 0, {2, 5, 0x65, 0xFE, 2}},
      {"no interleave", "MOP_InterleaveSheets_C35", 0, 0, 0, 0, {1, 0, 0x65, 0xFE, 2}},
      {"by media type", "MOP_InterleaveSheets_C35", 3, 0, 2, 0, {2, 5, 11, 12, 2}},
      {"special job", "MOP_InterleaveSheets_C35", 3, 2, 0, 1, {1, 0, 11, 0xFE, 0xFFFE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device dev;
    dev.profile.paperSourceMap = kSources;
    dev.profile.paperSourceMapSize = sizeof kSources;
    dev.general.interleaveStyle = 1;
    dev.SetProperty(DMPROP_SpecialPages_319, c.specialPages, 1);
    // Flag 2 makes the inserted sheets printed instead of blank.
    dev.SetProperty(DMPROP_SourceFlags_200, c.specialFlags, 4);
    dev.SetProperty(DMPROP_InterleaveSourceId_205, 2, 2);
    dev.SetSettings(settings_field::MediaFlags, c.mediaFlags);
    dev.SetSettings(settings_field::InterleaveMediaType, 17);
    dev.specialJob = c.special;
    // The media code of the sheets comes from this entry, so it must be filled before the
    // interleave operation is called.
    dev.Install<MOPE_MOP_MediaDescriptor>("MOP_MediaDescriptor_C35");
    dev.Install<MOPE_MOP_InterleaveSheets>(c.variant)(dev.pdev());
    ExpectInterleave(OnlyValue(dev, jpk_attribute::PaperSource), c.expect);
  }
  Device off;
  // Style 0 sends no item, whereas style 1 without interleaved pages still sends one with mode 1
  // and count 0.
  off.general.interleaveStyle = 0;
  off.Install<MOPE_MOP_InterleaveSheets>("MOP_InterleaveSheets_C35")(off.pdev());
  EXPECT_TRUE(off.out.empty()) << "a device without interleaved sheets is not told of them";
}

// ---- Entries 22 and 101 -----------------------------------------------------------------------

// The criterion is a criterion paper's bit (1 A3, 4 B4, 8 Ledger, 16 Legal, the values the
// settings validation admits): the item names that paper's size code and its size class.
TEST_F(MediaItems, MixedSizeSheetOfTheLaterClasses) {
  // Ledger, Legal, A3 and B4 (devmode papers 4, 5, 8, 12) with size codes of their own.
  static PaperSizeEntry criterionSizes[] = {{9, 2, 2}, {4, 3, 0x31}, {5, 4, 0x34}, {8, 6, 0x38}, {12, 5, 0x3C}};
  struct Case {
    const char* variant;
    DWORD mixed;
    DWORD criterion;
    Bytes head;  // media, second, size code, then after the dimensions the size class
    uint8_t sizeClass;
  };
  // With mixed sizes off, the size is 0xFFFF in class 65 and 0xFFFE in class 61, with class 3 in
  // both. When on, the criterion picks the paper: 1 is paper 8 and gives 0x38, 4 is paper 12 and
  // gives 0x3C. No bit, or two bits as in 9 = 1 + 8, names no single paper and gives 0xFFFE.
  const Case cases[] = {
      {"MOP_MixedSizePage_C65", 0, 1, {0xFF, 0xFE, 0xFF, 0xFF}, 3},
      {"MOP_Slot22_C61", 0, 1, {0xFE, 0xFE, 0xFF, 0xFE}, 3},
      {"MOP_MixedSizePage_C65", 1, 1, {0xFF, 0xFE, 0x00, 0x38}, 1},
      {"MOP_MixedSizePage_C65", 1, 4, {0xFF, 0xFE, 0x00, 0x3C}, 1},
      {"MOP_Slot22_C61", 1, 8, {0xFE, 0xFE, 0x00, 0x31}, 1},
      {"MOP_Slot22_C61", 1, 16, {0xFE, 0xFE, 0x00, 0x34}, 1},
      {"MOP_MixedSizePage_C65", 1, 0, {0xFF, 0xFE, 0xFF, 0xFE}, 3},
      {"MOP_MixedSizePage_C65", 1, 9, {0xFF, 0xFE, 0xFF, 0xFE}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.variant << ", criterion " << c.criterion);
    Device dev;
    // Replaces the fixture's map, which lacks the four criterion papers.
    dev.profile.paperSizeMap = criterionSizes;
    dev.profile.paperSizeMapSize = sizeof criterionSizes;
    dev.SetSettings(settings_field::MixedSizeMode, c.mixed);
    dev.SetSettings(settings_field::MixedSizeCriterion, c.criterion);
    dev.Install<MOPE_MOP_MixedSizePage>(c.variant)(dev.pdev());
    const Bytes v = OnlyValue(dev, jpk_attribute::MixedSizeSheet);
    // Fatal, because the next two checks take the first four bytes and index 12 directly. Bytes 4
    // to 11 are the dimensions, which aren't compared.
    ASSERT_EQ(v.size(), 13u);
    EXPECT_EQ(Bytes(v.begin(), v.begin() + 4), c.head);
    EXPECT_EQ(v[12], c.sizeClass);
  }
}

// Class 80 accepts everything class 59 does in these lists and adds sources 2, 3 and 264. Source
// 264 is the one that appears in both with different answers, so the two variants can't be
// swapped.
TEST_F(MediaItems, SourcesOnWhichAUserSizeMayBeNamed) {
  const std::pair<SHORT, bool> c59[] = {{7, true}, {270, true}, {1, false}, {264, false}};
  const std::pair<SHORT, bool> c80[] = {{2, true}, {3, true}, {7, true}, {264, true}, {270, true},
                                        {1, false}, {4, false}, {265, false}};
  // One device serves both queries, with just the paper source changed between calls.
  Device dev;
  auto q59 = dev.Install<MOPE_MOP_IsFormMatchSource>("MOP_IsFormMatchSource_C59");
  for (auto [source, yes] : c59) {
    dev.page.paperSourceId = source;
    EXPECT_EQ(q59(dev.pdev()), yes ? 1u : 0u) << source;
  }
  auto q80 = dev.Install<MOPE_MOP_IsFormMatchSource>("MOP_IsFormMatchSource_C80");
  for (auto [source, yes] : c80) {
    dev.page.paperSourceId = source;
    EXPECT_EQ(q80(dev.pdev()), yes ? 1u : 0u) << source;
  }
}

// ---- Layout and binding items ------------------------------------------------------------------

TEST_F(LayoutItems, LayoutKind) {
  struct Case {
    BYTE layout, nup, special;
    uint8_t wire;
  };
  // The layout is the first column. With layout 3 the second column decides: 2 gives 9, 5 gives 7,
  // 0 gives 3 and 7 gives 2. Layout 2 gives 3. The last case repeats the first as a special job,
  // and its 9 drops to 2.
  const Case cases[] = {{3, 2, 0, 9}, {3, 7, 0, 2}, {3, 0, 0, 3}, {3, 5, 0, 7}, {2, 0, 0, 3}, {0, 0, 0, 2}, {3, 2, 1, 2}};
  for (const Case& c : cases) {
    Device dev;
    dev.SetProperty(DMPROP_PageArrangement_304, c.layout, 1);
    dev.SetProperty(DMPROP_NupSelector_305, c.nup, 1);
    dev.specialJob = c.special;
    dev.Install<MOPE_MOP_LayoutKind>("MOP_LayoutKind_C10")(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::LayoutKind), Bytes{c.wire}) << int(c.layout) << " " << int(c.nup);
  }
}

TEST_F(LayoutItems, ListKindRefineAndProperty325) {
  {
    Device dev;
    dev.SetSettings(settings_field::MediaFlags, 2);
    dev.SetProperty(DMPROP_SpecialPages_319, 3, 1);
    dev.Install<MOPE_MOP_Pkt41>("MOP_Pkt41_C66")(dev.pdev());
    // The same settings give 7 in class 66 and 0x0B in class 09 below; the bytes around it are the
    // same.
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::KindList), (Bytes{1, 7, 0, 0}));
  }
  {
    Device dev;
    dev.SetSettings(settings_field::MediaFlags, 2);
    dev.SetProperty(DMPROP_SpecialPages_319, 3, 1);
    dev.Install<MOPE_MOP_Pkt41>("MOP_Pkt41_C09")(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::KindList), (Bytes{1, 0x0B, 0, 0}));
  }
  // The two settings swap places on the wire, 1 as 2 and 2 as 1. -1 marks a setting that sends no
  // item, which is why the column is an int and not a byte.
  const std::pair<WORD, int> refine[] = {{1, 2}, {2, 1}, {0, -1}, {3, -1}};
  for (auto [setting, wire] : refine) {
    Device dev;
    dev.SetSettings(settings_field::Refine, setting);
    dev.Install<MOPE_MOP_Pkt4B>("MOP_Pkt4B_C35")(dev.pdev(), &dev.packet);
    if (wire < 0) EXPECT_TRUE(dev.out.empty()) << setting;
    else EXPECT_EQ(OnlyValue(dev, jpk_attribute::Refinement), Bytes{static_cast<uint8_t>(wire)}) << setting;
  }
  struct P325 {
    const char* variant;
    BYTE value;
    int wire;
  };
  // The variants part at 0: class 35 sends 1 for it and class 54 sends nothing. The values 1 and 2
  // go out as they are.
  const P325 p325[] = {{"MOP_Pkt4C_C35", 0, 1}, {"MOP_Pkt4C_C54", 0, -1}, {"MOP_Pkt4C_C54", 2, 2}, {"MOP_Pkt4C_C35", 1, 1}};
  for (const P325& c : p325) {
    Device dev;
    dev.SetProperty(DMPROP_QualityOption3_325, c.value, 1);
    dev.Install<MOPE_MOP_Pkt4C>(c.variant)(dev.pdev(), &dev.packet);
    if (c.wire < 0) EXPECT_TRUE(dev.out.empty()) << c.variant;
    else EXPECT_EQ(OnlyValue(dev, jpk_attribute::TonerSaving), Bytes{static_cast<uint8_t>(c.wire)}) << c.variant << int(c.value);
  }
}

TEST_F(LayoutItems, ImageSettingAndPageKind) {
  {
    Device dev;
    // Bit 0x100 switches the item on, and the setting is then sent unchanged, 60 as 60.
    dev.SetSettings(settings_field::ImageFlags, 0x100);
    dev.SetSettings(settings_field::ImageSetting, 60);
    dev.Install<MOPE_MOP_Pkt4A>("MOP_Pkt4A_C18")(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::ImageSetting), Bytes{60});
    // Has the same setting without the bit, so a value alone must not produce an item.
    Device off;
    off.SetSettings(settings_field::ImageSetting, 60);
    off.Install<MOPE_MOP_Pkt4A>("MOP_Pkt4A_C18")(off.pdev());
    EXPECT_TRUE(off.out.empty());
  }
  // Count, kind and wire value. With count 0 nothing is sent, whatever the kind; otherwise kind 1
  // gives 7 and kind 2 gives 4.
  const std::tuple<DWORD, BYTE, int> kinds[] = {{0, 1, -1}, {2, 1, 7}, {2, 2, 4}};
  for (auto [count, kind, wire] : kinds) {
    Device dev;
    dev.pageKindCount = count;
    dev.pageKind = kind;
    dev.Install<MOPE_MOP_Pkt3E>("MOP_Pkt3E_C55")(dev.pdev());
    if (wire < 0) EXPECT_TRUE(dev.out.empty());
    else EXPECT_EQ(OnlyValue(dev, jpk_attribute::PageKind), Bytes{static_cast<uint8_t>(wire)}) << count << " " << int(kind);
  }
}

TEST_F(LayoutItems, PresetPairsByVariant) {
  struct Case {
    const char* variant;
    WORD preset;
    Bytes value;  // empty: no item
  };
  // Preset 14 means different things by variant: codes 4, 4, 2 in class 54 and 1, 1, 2 in class
  // 67. The leading 3 counts the pairs. 0 and 16 have no row and send nothing.
  const Case cases[] = {
      {"MOP_Pkt6B_C54", 13, {3, 0x0B, 2, 0x0C, 2, 0x0D, 2}}, {"MOP_Pkt6B_C54", 14, {3, 0x0B, 4, 0x0C, 4, 0x0D, 2}},
      {"MOP_Slot51_C67", 14, {3, 0x0B, 1, 0x0C, 1, 0x0D, 2}}, {"MOP_Slot51_C67", 11, {3, 0x0B, 1, 0x0C, 2, 0x0D, 3}},
      {"MOP_Pkt6B_C54", 0, {}}, {"MOP_Slot51_C67", 16, {}},
  };
  for (const Case& c : cases) {
    Device dev;
    dev.SetSettings(settings_field::PresetCode, c.preset);
    dev.Install<MOPE_MOP_Pkt6B>(c.variant)(dev.pdev());
    if (c.value.empty()) EXPECT_TRUE(dev.out.empty()) << c.variant << " " << c.preset;
    else EXPECT_EQ(OnlyValue(dev, jpk_attribute::PresetPairs), c.value) << c.variant << " " << c.preset;
  }
}

// ---- Booklet and perfect-binding items ---------------------------------------------------------------

TEST_F(BookletItems, GutterShiftSteps) {
  // The gutter goes up to the next multiple of 5 and is kept within 5 and 1000. 12 becomes 15,
  // where rounding to the nearest would give 10, and 15 stays. 1016 is cut to 1000 and -3 is
  // raised to 5.
  const std::pair<SHORT, DWORD> steps[] = {{997, 1000}, {1000, 1000}, {1016, 1000}, {12, 15}, {15, 15}, {-3, 5}};
  for (auto [gutter, wire] : steps) {
    Device dev;
    dev.SetProperty(DMPROP_PageArrangement_304, 2, 1);
    // Three bits are needed for a shift: 0x02 asks for the item, 0x04 turns it on and 0x10 picks
    // the kind that is sent as 2.
    dev.SetSettings(settings_field::GutterFlags, 0x02 | 0x04 | 0x10);
    // The setting is an unsigned word, so -3 is stored as 0xFFFD. The expected 5 proves that it is
    // read back as signed; as an unsigned number it would be cut to 1000.
    dev.SetSettings(settings_field::GutterValue, static_cast<WORD>(gutter));
    dev.Install<MOPE_MOP_GutterShift>("MOP_GutterShift_C55")(dev.pdev());
    const Bytes v = OnlyValue(dev, jpk_attribute::GutterShift);
    xlstream::PacketValueReader r(v);
    EXPECT_EQ(r.byte(), 2);
    EXPECT_EQ(r.dword(), wire) << gutter;
    EXPECT_EQ(r.byte(), 2);
  }
  struct Case {
    BYTE layout;
    WORD flags;
    Bytes value;
  };
  // Without 0x02 or without the booklet layout nothing is sent. With 0x02 but incomplete flags the
  // item goes out as 1 and zeros, so the gutter value 15 must not show there. Bit 0x08 gives kind
  // 4.
  const Case cases[] = {
      {2, 0x02, {1, 0, 0, 0, 0, 0}},           // wanted but off
      {2, 0x06, {1, 0, 0, 0, 0, 0}},           // on without a kind
      {2, 0x0E, {4, 0, 0, 0, 15, 2}},          // the default kind
      {2, 0x24, {}},                           // not wanted
      {0, 0x0E, {}},                           // not a booklet
  };
  for (const Case& c : cases) {
    Device dev;
    dev.SetProperty(DMPROP_PageArrangement_304, c.layout, 1);
    dev.SetSettings(settings_field::GutterFlags, c.flags);
    dev.SetSettings(settings_field::GutterValue, 15);
    dev.Install<MOPE_MOP_GutterShift>("MOP_GutterShift_C55")(dev.pdev());
    if (c.value.empty()) EXPECT_TRUE(dev.out.empty()) << c.flags;
    else EXPECT_EQ(OnlyValue(dev, jpk_attribute::GutterShift), c.value) << c.flags;
  }
}

TEST_F(BookletItems, BookletSwitchAndSetCount) {
  struct Case {
    BYTE layout;
    DWORD layoutFlags;
    int wire;
  };
  // The booklet layout sends the switch, 0 by default and 1 with bit 0x08. Another layout sends
  // none unless bit 0x80000 is set, which gives 1 by itself.
  const Case cases[] = {{2, 0, 0}, {2, 0x08, 1}, {0, 0, -1}, {0, 0x80000, 1}};
  for (const Case& c : cases) {
    Device dev;
    dev.SetProperty(DMPROP_PageArrangement_304, c.layout, 1);
    dev.SetProperty(DMPROP_PageOptionFlags_110, c.layoutFlags, 4);
    dev.Install<MOPE_MOP_Pkt37>("MOP_Pkt37_C55")(dev.pdev());
    if (c.wire < 0) EXPECT_TRUE(dev.out.empty());
    else EXPECT_EQ(OnlyValue(dev, jpk_attribute::BookletSwitch), Bytes{static_cast<uint8_t>(c.wire)}) << int(c.layout) << " " << c.layoutFlags;
  }
  Device sets;
  sets.SetSettings(settings_field::SettingsFlags, 0x400000);
  sets.SetSettings(settings_field::SetCount, 12);
  sets.Install<MOPE_MOP_Pkt38>("MOP_Pkt38_C55")(sets.pdev());
  // The count is a word with its high byte first, sent while flag 0x400000 is set.
  EXPECT_EQ(OnlyValue(sets, jpk_attribute::SetCount), (Bytes{0, 12}));
  // The same flag together with the booklet layout: the layout has to suppress the set count.
  Device booklet;
  booklet.SetSettings(settings_field::SettingsFlags, 0x400000);
  booklet.SetProperty(DMPROP_PageArrangement_304, 2, 1);
  booklet.Install<MOPE_MOP_Pkt38>("MOP_Pkt38_C55")(booklet.pdev());
  EXPECT_TRUE(booklet.out.empty());
}

TEST_F(BookletItems, TrimShiftAndAdjustments) {
  {
    Device dev;
    dev.SetDeviceLevel(7);
    dev.SetSettings(settings_field::PerfectBinding, 1);
    dev.SetSettings(settings_field::TrimPositionAdjust, 80);
    dev.Install<MOPE_MOP_Pkt3D>("MOP_Pkt3D_C55")(dev.pdev());
    // The adjustment of 80 is limited to 50 and sent twice, as 50 and as 0xFFCE, which is -50. The
    // third word, the trim position, isn't set here and goes out as 0x7FFF.
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::TrimShift), (Bytes{0, 50, 0xFF, 0xCE, 0x7F, 0xFF, 3}));
  }
  {
    Device dev;
    // One level below the first block. The same adjustment of 80 is ignored and both its words
    // become 0x7FFF, while the trim position 20, switched on by the trim flags, is sent in the
    // third word.
    dev.SetDeviceLevel(6);
    dev.SetSettings(settings_field::PerfectBinding, 1);
    dev.SetSettings(settings_field::TrimPositionAdjust, 80);
    dev.SetSettings(settings_field::TrimFlags, 3);
    dev.SetSettings(settings_field::TrimPosition, 20);
    dev.Install<MOPE_MOP_Pkt3D>("MOP_Pkt3D_C55")(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::TrimShift), (Bytes{0x7F, 0xFF, 0x7F, 0xFF, 0, 20, 3}));
    Device off;
    off.SetDeviceLevel(6);
    // With the flags at 0 this level has nothing to report, so the item is dropped rather than
    // sent with three unset words.
    off.SetSettings(settings_field::TrimFlags, 0);
    off.Install<MOPE_MOP_Pkt3D>("MOP_Pkt3D_C55")(off.pdev());
    EXPECT_TRUE(off.out.empty());
  }
  {
    Device dev;
    dev.SetDeviceLevel(7);
    dev.SetSettings(settings_field::PerfectBinding, 1);
    // Each value is pushed past its limit or left just inside it, so limiting and passing through
    // are both seen. Negative values are cast to the word the setting holds and keep their bits.
    dev.SetSettings(settings_field::CoverWidthAdjust, 60);
    dev.SetSettings(settings_field::CoverHeightAdjust, static_cast<WORD>(-20));
    dev.SetSettings(settings_field::TrimAngleTop, static_cast<WORD>(-150));
    dev.SetSettings(settings_field::TrimAngleBottom, 99);
    dev.SetSettings(settings_field::TrimAngleSide, 150);
    dev.SetSettings(settings_field::PrintPositionAdjust, static_cast<WORD>(-51));
    dev.Install<MOPE_MOP_PerfectBindingAdjust>("MOP_PerfectBindingAdjust_C55")(dev.pdev());
    const std::vector<xldump::Packet> packets = dev.Packets();
    // One packet per item, in a fixed order. The assertion is fatal because the packets are
    // indexed below.
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0].attributes.at(0).id, jpk_attribute::CoverAdjust);
    // The width of 60 is limited to 50; the height of -20 is within range and goes out as 0xFFEC.
    EXPECT_EQ(packets[0].attributes.at(0).value, (Bytes{0, 50, 0xFF, 0xEC}));
    EXPECT_EQ(packets[1].attributes.at(0).id, jpk_attribute::TrimAngles);
    // Angles are limited to 100 either way: -150 becomes -100, or 0xFF9C, 99 passes and 150
    // becomes 100.
    EXPECT_EQ(packets[1].attributes.at(0).value, (Bytes{0xFF, 0x9C, 0, 99, 0, 100, 3}));
    EXPECT_EQ(packets[2].attributes.at(0).id, jpk_attribute::PrintPosition);
    // -51 is one step past the limit and becomes -50, which is 0xFFCE. The second word stays 0.
    EXPECT_EQ(packets[2].attributes.at(0).value, (Bytes{0xFF, 0xCE, 0, 0}));
    Device older;
    // Level 6 gets none of the three items even with perfect binding on.
    older.SetDeviceLevel(6);
    older.SetSettings(settings_field::PerfectBinding, 1);
    older.Install<MOPE_MOP_PerfectBindingAdjust>("MOP_PerfectBindingAdjust_C55")(older.pdev());
    EXPECT_TRUE(older.out.empty());
  }
}

// The perfect binder's paper sizes: A4 (paper 9) by the model's paper-size table, the
// user-defined paper by the configuration's paper list, in tenths of a millimetre.
struct BindingPapers {
  BindingPapers() {
    list[0].kind = 1;
    list[0].paperId = 256;
    list[0].width = 1800;
    list[0].length = 2500;
  }
  // Hands out pointers to this object's own arrays, so it must outlive the device and stay where
  // it is. The tests declare it before their devices for that reason. It also replaces the
  // fixture's map, so paper 256 is then found in the list alone.
  void Give(items_test::ItemDevice& dev) {
    dev.profile.paperSizeMap = sizes;
    dev.profile.paperSizeMapSize = sizeof sizes;
    dev.view.page.paperList = list;
  }
  PaperSizeEntry sizes[1] = {{9, 9, 2}};
  PaperRecord list[2]{};  // the second ends the list
};

struct CoverCase {
  const char* name;
  WORD spine, laidOut;
  Bytes spineBytes;  // flag, flag, then layout and mode
};

TEST_F(BookletItems, PerfectBinderMediaNewerRecords) {
  BindingPapers papers;
  static PaperSourceEntry kSources[] = {{3, 5, 0x66}};
  // With spine 2 the layout goes to the last two bytes: laid out 3 gives 4 and 3, while 7 has no
  // code of its own and gives 1 and 3. Spine 0 gives 1 and 1. Spine 1 clears both leading flags
  // and both closing bytes.
  const CoverCase cases[] = {
      {"no spine image", 0, 0, {1, 1, 1, 1}},
      {"image laid out on both sides", 2, 3, {1, 1, 4, 3}},
      {"image, other layout", 2, 7, {1, 1, 1, 3}},
      {"other spine", 1, 1, {0, 0, 0, 0}},
  };
  for (const CoverCase& c : cases) {
    SCOPED_TRACE(c.name);
    Device dev;
    papers.Give(dev);
    dev.profile.paperSourceMap = kSources;
    dev.profile.paperSourceMapSize = sizeof kSources;
    // This capability bit stands for the binder. The cover item needs it and the perfect-binding
    // setting, both of which are on here.
    dev.SetPrivate(private_field::CapabilityWord, 0x8000000);
    dev.SetSettings(settings_field::PerfectBinding, 1);
    dev.SetSettings(settings_field::CoverSpine, c.spine);
    dev.SetSettings(settings_field::CoverLaidOut, c.laidOut);
    dev.SetSettings(settings_field::CoverSheetSource, 3);
    dev.SetSettings(settings_field::CoverSheetSize, 9);
    dev.Install<MOPE_MOP_Pkt3A>("MOP_Pkt96")(dev.pdev());
    const Bytes v = OnlyValue(dev, jpk_attribute::CoverSheet);
    xlstream::PacketValueReader r(v);
    EXPECT_EQ(r.byte(), 1);
    EXPECT_EQ(r.byte(), c.spineBytes[0]);
    EXPECT_EQ(r.byte(), c.spineBytes[1]);
    EXPECT_EQ(r.byte(), 0x66);  // tray code of the cover's source
    EXPECT_EQ(r.byte(), 1);     // two codes follow
    EXPECT_EQ(r.word(), 0);
    // The second code word is the cover's medium, 8 in each of these cases.
    EXPECT_EQ(r.word(), 8);
    r.skip(7);
    EXPECT_EQ(r.byte(), 0xFE);
    // Paper 9 has size code 2 in the paper map, so the two dwords after it are zero.
    EXPECT_EQ(r.word(), 2);
    EXPECT_EQ(r.dword(), 0u);
    EXPECT_EQ(r.dword(), 0u);
    EXPECT_EQ(r.byte(), 1);
    EXPECT_EQ(r.byte(), c.spineBytes[2]);
    EXPECT_EQ(r.byte(), c.spineBytes[3]);
  }
  // Without the binder, or with perfect binding off, no cover item; the body item still goes.
  for (DWORD capability : {0u, 0x8000000u}) {
    Device dev;
    papers.Give(dev);
    dev.SetPrivate(private_field::CapabilityWord, capability);
    // Exactly one of the two conditions is missing in each pass: first the capability with binding
    // on, then binding with the capability there. Either one alone has to stop the cover.
    dev.SetSettings(settings_field::PerfectBinding, capability != 0 ? 0 : 1);
    dev.SetSettings(settings_field::BodyPaperSize, 256);
    // Zero dimensions mean that the body has none of its own, and the size then comes from the
    // paper list, 2500 long and 1800 wide.
    dev.SetSettings(settings_field::BodyCustomWidth, 0);
    dev.SetSettings(settings_field::BodyCustomHeight, 0);
    dev.SetSettings(settings_field::MediaFlags, 0);
    dev.Install<MOPE_MOP_Pkt3A>("MOP_Pkt96")(dev.pdev());
    // Checked before the body operation runs on the same device, so OnlyValue below finds the body
    // item alone.
    EXPECT_TRUE(dev.out.empty());
    dev.Install<MOPE_MOP_Pkt3B>("MOP_Pkt95")(dev.pdev());
    // A user-defined body size without its own dimensions: the map's, length first.
    const Bytes v = OnlyValue(dev, jpk_attribute::BodyMedium);
    xlstream::PacketValueReader r(v);
    EXPECT_EQ(r.byte(), 1);
    EXPECT_EQ(r.byte(), 1);
    EXPECT_EQ(r.word(), 0);
    EXPECT_EQ(r.word(), 0xFE);
    r.skip(7);
    EXPECT_EQ(r.byte(), 0xFE);
    EXPECT_EQ(r.word(), 0x13);
    EXPECT_EQ(r.dword(), 2500u);
    EXPECT_EQ(r.dword(), 1800u);
    EXPECT_EQ(r.byte(), 2);
  }
}

TEST_F(BookletItems, PerfectBinderMediaOlderRecords) {
  BindingPapers papers;
  {
    Device dev;
    papers.Give(dev);
    // The descriptor variant installed below reads media types only while this flag is set, and
    // type 3 then gives the 8 in the second byte.
    dev.SetSettings(settings_field::MediaFlags, 2);
    dev.SetSettings(settings_field::MediaType4, 3);
    dev.SetSettings(settings_field::BodyPaperSize, 256);
    // Own dimensions win over the 1800 by 2500 of the paper list. 2100 is 0x0834 and 1480 is
    // 0x05C8, and the height is sent first.
    dev.SetSettings(settings_field::BodyCustomWidth, 1480);
    dev.SetSettings(settings_field::BodyCustomHeight, 2100);
    dev.Install<MOPE_MOP_MediaDescriptor>("MOP_MediaDescriptor_C35");
    dev.Install<MOPE_MOP_Pkt3B>("MOP_Pkt3B_C55")(dev.pdev());
    // flag, media code of heavy paper, 0xFE, size 0x13, height then width, closing 2
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::BindingBodyMedium), (Bytes{1, 8, 0xFE, 0, 0x13, 0, 0, 0x08, 0x34, 0, 0, 0x05, 0xC8, 2}));
  }
  {
    Device dev;
    papers.Give(dev);
    dev.SetPrivate(private_field::CapabilityWord, 0x8000000);
    dev.SetSettings(settings_field::PerfectBinding, 1);
    dev.SetSettings(settings_field::CoverSpine, 2);
    dev.SetSettings(settings_field::CoverLaidOut, 1);
    // The test sets no paper-source map on this device, and source 404 goes out as the tray code
    // 0xB8.
    dev.SetSettings(settings_field::CoverSheetSource, 404);
    dev.SetSettings(settings_field::CoverSheetSize, 9);
    dev.Install<MOPE_MOP_Pkt3A>("MOP_Pkt3A_C55")(dev.pdev());
    // The older record has one byte for the medium, 8, where the newer one has two words and a
    // skipped part, so it is 19 bytes long. Spine 2 laid out as 1 ends in 2 and 3; the newer
    // records' case laid out as 3 ends in 4 and 3.
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::BindingCoverSheet), (Bytes{1, 1, 1, 0xB8, 8, 0xFE, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}));
  }
}

}  // namespace
}  // namespace items_test
