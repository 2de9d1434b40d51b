// Paper sources and media in the codes of a model: the lookups the PDL module and the model's
// items share, over a device's model profile.
#include <gtest/gtest.h>

#include "contracts/config/devmode_items.h"
#include "contracts/config/paper_records.h"
#include "model/profiles/media_codes.h"
#include "model/profiles/paper_sizes.h"
#include "support/profiles/fake_profile_device.h"
#include "model/profiles/job_view.h"
#include "model/profiles/jpk_output.h"

namespace {

// A profile with two sources (one with a tray code, one without) and one medium.
struct CodedDevice : profiles_test::FakeDevice {
  CodedDevice() {
    profile.paperSourceMap = sources;
    profile.paperSourceMapSize = sizeof(sources);
    profile.mediaTypeMap = media;
    profile.mediaTypeMapSize = sizeof(media);
    profile.general = &general;
  }
  PaperSourceEntry sources[2] = {{7, 1, 0x42}, {0xFFFFFFFE, 4, 0x51}};
  MediaTypeEntry media[1] = {{0x0102, 0x33}};
  ModelGeneralBlock general{};
};

TEST(MediaCodes, SourcesAndMediaTakeTheProfilesCodesOrTheirDefaults) {
  CodedDevice d;
  EXPECT_EQ(PDL_LookupSourceCode(d.pdev(), 7), 0x42);
  EXPECT_EQ(PDL_LookupSourceCode(d.pdev(), 0xFFFE), 0x51);  // a signed 16-bit id
  EXPECT_EQ(PDL_LookupSourceCode(d.pdev(), 8), 7);
  EXPECT_EQ(PRF_SourceRecordKind(d.pdev(), 7), 0x42);
  EXPECT_EQ(PRF_SourceRecordKind(d.pdev(), 8), 11);

  MediaCodePair pair{};
  PDL_LookupMediaCode(d.pdev(), 77, 1, &pair);  // a brand: the media id itself
  EXPECT_EQ(pair.given, 1u);
  EXPECT_EQ(pair.code, 77u);
  PDL_LookupMediaCode(d.pdev(), 0x0102, 0, &pair);
  EXPECT_EQ(pair.code, 0x33u);
  PDL_LookupMediaCode(d.pdev(), 0x7777, 0, &pair);
  EXPECT_EQ(pair.code, 254u);
  WORD codes[2] = {};
  PRF_MediaCodes(d.pdev(), 0x0102, 9, codes);
  EXPECT_EQ(codes[0], 9);
  EXPECT_EQ(codes[1], 0x0102);

  // A device whose profile has no tables answers the defaults.
  profiles_test::FakeDevice bare;
  EXPECT_EQ(PDL_LookupSourceCode(bare.pdev(), 7), 7);
  EXPECT_EQ(PDL_MediaCodeTableLookup(bare.pdev(), 0x0102), 254);
}

TEST(MediaCodes, OffsetsAreHeldToTheirRange) {
  EXPECT_EQ(PDL_ClampOffset(-75, 50), -50);
  EXPECT_EQ(PDL_ClampOffset(-75, 100), -75);
  EXPECT_EQ(PDL_ClampOffset(120, 100), 100);
  EXPECT_EQ(PDL_ClampOffset(-101, 100), -100);
  EXPECT_EQ(PDL_ClampOffset(60, 0), 50);
}

TEST(MediaCodes, SpecialMediaBySheetMode) {
  struct Case {
    BYTE mode;
    int slot;  // which media word carries the medium
    WORD media;
    bool branded;  // medium identifiers on, with a brand for that sheet
    bool expected;
  };
  const Case cases[] = {{0, 0, 22, false, true}, {0, 1, 22, false, false}, {1, 1, 14, false, true},
                        {1, 2, 14, false, false}, {2, 2, 15, false, true}, {2, 0, 4, false, false},
                        {3, 0, 4, false, false},  {0, 0, 5, false, false}, {1, 3, 4, true, false}};
  for (const Case& c : cases) {
    CodedDevice d;
    d.SetProperty(DMPROP_SpecialPages_319, c.mode, 1);
    d.SetSettings(settings_field::MediaWords, c.media, static_cast<DWORD>(c.slot));
    if (c.branded) {
      d.general.flags = kGeneralFlagMediumIdentifiers;
      d.SetSettings(settings_field::MediaWords, 5, static_cast<DWORD>(5 + c.slot));
    }
    EXPECT_EQ(PDL_UsesSpecialMedia(d.pdev()) != FALSE, c.expected) << int(c.mode) << " " << c.slot;
  }
}

}  // namespace

namespace {

// A job's papers in the model's size codes, as the items read them during a run of sections.
TEST(PaperSizes, NamedAndCustomPapersOfTheRunningJob) {
  profiles_test::FakeDevice d;
  JobView view{};
  JobSink sink{};
  const JobControl control{&view, &sink};
  JPK_SetControl(d.pdev(), &control);
  PaperSizeEntry sizes[] = {{9, 9, 2}, {300, 300, 0x13}};
  d.profile.paperSizeMap = sizes;
  d.profile.paperSizeMapSize = sizeof sizes;
  PaperRecord list[3]{};
  list[0] = PaperRecord{1, 300, {}, {}, 2100, 2970, {}, {}, 0, 0};
  list[1] = PaperRecord{1, 301, {}, {}, 1000, 1500, {}, {}, 0, 0};
  view.page.paperList = list;
  WORD code = 0;
  PaperDims size{};
  PDL_MapPaperSize(d.pdev(), 9, &code, &size);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(size.width, 0);
  PDL_MapPaperSize(d.pdev(), 10, &code, &size);
  EXPECT_EQ(code, kPaperCodeNone);
  // A custom paper the model names no size for goes as the custom code with the listed size.
  PDL_MapPaperSize(d.pdev(), 301, &code, &size);
  EXPECT_EQ(code, kPaperCodeCustom);
  EXPECT_EQ(size.width, 1000);
  EXPECT_EQ(size.height, 1500);
  PDL_MapPaperSize(d.pdev(), 302, &code, &size);  // not in the list
  EXPECT_EQ(code, kPaperCodeNone);
  // With the source lock but no source for named sizes and no 8K/16K feature nothing matches.
  view.page.sourceLocked = TRUE;
  EXPECT_FALSE(PDL_MatchPaperIdCode(d.pdev(), &code, 301));
  // Outside a run the job has no paper list.
  JPK_SetControl(d.pdev(), nullptr);
  PDL_MapPaperSize(d.pdev(), 301, &code, &size);
  EXPECT_EQ(code, kPaperCodeNone);
}

}  // namespace
