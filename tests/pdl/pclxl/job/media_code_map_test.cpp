// Paper ids, sources and media in the codes of a model; custom sizes matched to named sizes.
#include <gtest/gtest.h>

#include "contracts/config/devmode_items.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "model/profiles/job_view.h"
#include "model/profiles/jpk_output.h"
#include "model/profiles/ticket_values.h"
#include "pdl/pclxl/job/job_packets.h"
#include "pdl/pclxl/job/job_values.h"
#include "pdl/pclxl/media/media_code_map.h"
#include "tests/pdl/pclxl/job/job_test_fixture.h"

namespace {

using jobtest::JobDevice;

constexpr DWORD kFeature8K16K = 0x1000000;
DWORD Yes(PDEV*) { return 1; }

// The job's papers are matched as the model's items match them, inside a run of sections: the
// source lock and the paper list come from the job view the module reads for the run.
struct InRun {
  explicit InRun(PDEV* device) : pdev(device) {
    PDL_ReadJobView(pdev, view);
    JPK_SetControl(pdev, &control);
  }
  ~InRun() { JPK_SetControl(pdev, nullptr); }
  InRun(const InRun&) = delete;
  InRun& operator=(const InRun&) = delete;
  PDEV* pdev;
  ::JobView view;
  JobSink sink{};
  JobControl control{&view, &sink};
};

// A device whose profile has a named-size table and whose sources allow the named sizes.
struct NamedSizeDevice : JobDevice {
  NamedSizeDevice() {
    static FormEntry table[] = {{604, 31, 2159, 3302}, {611, 32, 2032, 3302}, {0, 0, 0, 0}};
    state()->profile.formTable = table;
    state()->profile.formTableSize = sizeof(table);
    state()->profile.ops->entry[MOPE_MOP_IsFormMatchSource] = reinterpret_cast<MopProc>(&Yes);
    state()->modes.sourceLockedFlag = 1;
  }
  ~NamedSizeDevice() {
    state()->profile.formTable = nullptr;  // the table is the test's, not the heap's
    state()->profile.formTableSize = 0;
  }
};

TEST(MediaCodeMap, CustomSizesMatchNamedSizes) {
  struct Case {
    const char* what;
    SHORT sourceKind;        // 0 = no special source record
    bool feature8K;
    LONG width, height;
    bool named;              // PDL_MatchNamedSize answers
    WORD namedCode;
    bool sized;              // PDL_MatchPaperIdCode answers
    WORD sizeCode;
  };
  const Case cases[] = {
      {"8K", 4327, true, 2700, 3900, false, 0, true, 211},
      {"8K just outside", 4327, true, 2711, 3900, false, 0, false, 0},
      {"8K without its source", 4328, true, 2700, 3900, false, 0, false, 0},
      {"16K", 4328, true, 1950, 2700, false, 0, true, 212},
      {"8K without the feature", 4327, false, 2700, 3900, false, 0, false, 0},
      {"named, as stored", -3, false, 2160, 3300, true, 604, true, 31},
      {"named, rotated", -3, false, 3300, 2160, true, 604, false, 0},
      {"named, 11 off", -3, false, 2170, 3302, false, 0, false, 0},
      {"second entry", -3, false, 2030, 3310, true, 611, true, 32},
  };
  for (const Case& c : cases) {
    NamedSizeDevice d;
    ASSERT_TRUE(d.enabled);
    if (c.sourceKind != 0) d.dev.SetSourceRecord(0, 5, c.sourceKind);
    if (c.feature8K) d.dev.SetPrivateField(private_field::CapabilityWord, kFeature8K16K);
    d.jobs.papers = {{300, c.width, c.height}};
    WORD code = 0;
    EXPECT_EQ(PDL_MatchNamedSize(d.pdev(), 300, &code) != FALSE, c.named) << c.what;
    if (c.named) {
      EXPECT_EQ(code, c.namedCode) << c.what;
    }
    code = 0;
    InRun run(d.pdev());
    EXPECT_EQ(PDL_MatchPaperIdCode(d.pdev(), &code, 300) != FALSE, c.sized) << c.what;
    if (c.sized) {
      EXPECT_EQ(code, c.sizeCode) << c.what;
    }
    // The media-size code of the paper: the matched size code, else the custom code 19 with
    // the paper's size.
    WORD mapped = 0;
    PaperDims size{};
    PDL_MapPaperSize(d.pdev(), 300, &mapped, &size);
    if (c.sized) {
      EXPECT_EQ(mapped, c.sizeCode) << c.what;
      EXPECT_EQ(size.width, 0) << c.what;
    } else {
      EXPECT_EQ(mapped, kPaperCodeCustom) << c.what;
      EXPECT_EQ(size.width, c.width) << c.what;
      EXPECT_EQ(size.height, c.height) << c.what;
    }
  }
}

TEST(MediaCodeMap, NamedPapers) {
  JobDevice d;
  ASSERT_TRUE(d.enabled);
  // A named paper takes the profile's code; a custom paper the list does not know has none.
  WORD code = 0;
  PaperDims size{};
  InRun run(d.pdev());
  PDL_MapPaperSize(d.pdev(), 9, &code, &size);
  const ModelProfile& p = d.state()->profile;
  WORD expected = kPaperCodeNone;
  for (DWORD i = 0; i < p.paperSizeMapSize / sizeof(PaperSizeEntry); ++i) {
    if (p.paperSizeMap[i].PaperId == 9) expected = p.paperSizeMap[i].DevicePaperCode;
  }
  EXPECT_EQ(code, expected);
  PDL_MapPaperSize(d.pdev(), 256, &code, &size);
  EXPECT_EQ(code, kPaperCodeNone);
  EXPECT_FALSE(PDL_MatchNamedSize(d.pdev(), 9, &code));  // not a custom id
}

// The job's page: DMPROP_OutputPaperSize_119 in tenths of a millimetre, or the drawn page converted back.
TEST(MediaCodeMap, PageSizeMatchesTheNamedSizes) {
  struct Case {
    const char* what;
    SHORT sourceKind;        // 0 = no special source record
    bool anySource;          // profile flag 0x0800: no source record needed
    bool feature8K;
    LONG width, height;      // DMPROP_OutputPaperSize_119
    bool matched;
    WORD code;
  };
  const Case cases[] = {
      {"named", -3, false, false, 2160, 3300, true, 31},
      {"named, rotated", -3, false, false, 3300, 2160, false, 0},
      {"named without the source", 0, false, false, 2160, 3300, false, 0},
      {"named with any source", 0, true, false, 2160, 3300, true, 31},
      {"8K on the named-size source needs its own", -3, false, true, 2700, 3900, false, 0},
      {"8K without a named-size source", 0, false, true, 2700, 3900, true, 211},
      {"16K with any source", 0, true, true, 1950, 2700, true, 212},
      {"8K without the feature", 0, true, false, 2700, 3900, false, 0},
  };
  for (const Case& c : cases) {
    NamedSizeDevice d;
    ASSERT_TRUE(d.enabled);
    if (c.sourceKind != 0) d.dev.SetSourceRecord(0, 5, c.sourceKind);
    if (c.anySource) d.state()->profile.general->flags |= 0x0800;
    if (c.feature8K) d.dev.SetPrivateField(private_field::CapabilityWord, kFeature8K16K);
    const LONG size[2] = {c.width, c.height};
    d.dev.SetSettingBytes(DMPROP_OutputPaperSize_119, size, sizeof size);
    WORD code = 0;
    EXPECT_EQ(PDL_MatchPageSizeCode(d.pdev(), d.state(), &code) != FALSE, c.matched) << c.what;
    if (c.matched) {
      EXPECT_EQ(code, c.code) << c.what;
    }
  }

  // Without the source lock nothing matches; with the fixed-scale flag the drawn page counts.
  NamedSizeDevice d;
  d.dev.SetSourceRecord(0, 5, -3);
  d.dev.devmode.dmPrintQuality = 600;
  d.dev.devmode.dmOrientation = 2;
  d.state()->pageFields.sizeModeFlag = 1;
  d.state()->geometry[1].physicalWidth = 7800;   // 3302 tenths across, turned
  d.state()->geometry[1].physicalHeight = 5102;  // 2160 tenths
  WORD code = 0;
  EXPECT_TRUE(PDL_MatchPageSizeCode(d.pdev(), d.state(), &code));
  EXPECT_EQ(code, 31);
  {
    // The packets' items read the same match from the run's view.
    InRun run(d.pdev());
    EXPECT_TRUE(run.view.page.sizeMatched);
    EXPECT_EQ(run.view.page.matchedSizeCode, 31);
  }
  d.state()->modes.sourceLockedFlag = 0;
  EXPECT_FALSE(PDL_MatchPageSizeCode(d.pdev(), d.state(), &code));
}

// One match serves BeginPage's media size and the packets: the same drawn page gives the keyword
// code (and 1211/1212) to the page stream and the size code (211/212) to the packets, and only
// the page stream insists on the model's answer for the page's source.
TEST(MediaCodeMap, ThePageStreamAndThePacketsShareOneCustomPageMatch) {
  struct Case {
    const char* what;
    SHORT sourceKind;
    bool feature8K;
    bool entry101;
    LONG width, height;  // drawn page, pixels at 600 dpi, portrait
    std::pair<bool, WORD> stream, packets;
  };
  const Case cases[] = {
      {"named", -3, false, true, 5102, 7800, {true, 604}, {true, 31}},
      {"named, the model does not answer for the source", -3, false, false, 5102, 7800, {false, 0}, {true, 31}},
      {"8K", 4327, true, true, 6378, 9213, {true, 1211}, {true, 211}},
      {"16K", 4328, true, true, 4606, 6378, {true, 1212}, {true, 212}},
      {"16K without its source", 4327, true, true, 4606, 6378, {false, 0}, {true, 212}},
      {"far from every size", -3, true, true, 3000, 3000, {false, 0}, {false, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NamedSizeDevice d;
    ASSERT_TRUE(d.enabled);
    d.dev.SetSourceRecord(0, 5, c.sourceKind);
    if (c.feature8K) d.dev.SetPrivateField(private_field::CapabilityWord, kFeature8K16K);
    if (!c.entry101) d.state()->profile.ops->entry[MOPE_MOP_IsFormMatchSource] = nullptr;
    d.dev.devmode.dmPrintQuality = 600;
    d.dev.devmode.dmOrientation = 1;
    d.state()->pageFields.sizeModeFlag = 1;
    PdlPageGeometry& g = d.state()->geometry[1];
    g.resolution = 600;
    g.physicalWidth = c.width;
    g.physicalHeight = c.height;
    for (CustomPageUse use : {CustomPageUse::kPageStream, CustomPageUse::kJobAttributes}) {
      const std::pair<bool, WORD>& want = use == CustomPageUse::kPageStream ? c.stream : c.packets;
      WORD code = 0;
      EXPECT_EQ(PDL_MatchCustomPage(d.pdev(), d.state(), use, &code) != FALSE, want.first) << static_cast<int>(use);
      if (want.first) {
        EXPECT_EQ(code, want.second) << static_cast<int>(use);
      }
    }
  }
}

TEST(MediaCodeMap, SourceRecordOfAPaperSource) {
  JobDevice d;
  ASSERT_TRUE(d.enabled);
  const ModelProfile& p = d.state()->profile;
  ASSERT_GT(p.paperSourceMapSize, 0u);
  JpkNameRecord record{0xEE, 0xEE, "x"};
  PDL_FillSourceRecord(d.pdev(), d.state(), &record, static_cast<WORD>(p.paperSourceMap[0].BinId));
  EXPECT_EQ(record.kind, p.paperSourceMap[0].TrayCode);
  EXPECT_EQ(record.subKind, 0);
  EXPECT_EQ(record.text, nullptr);
  PDL_FillSourceRecord(d.pdev(), d.state(), &record, 0x7FFF);
  EXPECT_EQ(record.kind, 11);
}

// What the job-ticket lines read of the running job is the module's state as the job header's
// run starts; outside the run they read the neutral values.
struct TicketReading {
  BYTE specialJob;
  USHORT brandMediaId;
  DWORD paper256;
};
TicketReading ReadTickets(PDEV* pdev) { return {TKT_SpecialJob(pdev), TKT_BrandMediaId(pdev), TKT_Paper256(pdev)}; }
TicketReading ReadInHeaderRun(PDEV* pdev) {
  const PdlJobHeaderRun run(pdev);
  return ReadTickets(pdev);
}

TEST(MediaCodeMap, TicketLinesReadTheJobsValues) {
  JobDevice d;
  ASSERT_TRUE(d.enabled);
  PdlModuleState* s = d.state();
  for (BYTE pass : {0, 1, 2}) {
    s->modes.formMode = pass;
    EXPECT_EQ(ReadInHeaderRun(d.pdev()).specialJob, pass);
    EXPECT_EQ(PDL_SpecialJobFlag(s), pass);
  }
  s->modes.tickets16B = 0x0123;
  s->modes.sourceLockedFlag = 0;
  const TicketReading unlocked = ReadInHeaderRun(d.pdev());
  EXPECT_EQ(unlocked.brandMediaId, 0x0123);
  EXPECT_EQ(unlocked.paper256, 0u);
  s->modes.sourceLockedFlag = 1;
  EXPECT_EQ(ReadInHeaderRun(d.pdev()).paper256, 1u);
  const TicketReading outside = ReadTickets(d.pdev());
  EXPECT_EQ(outside.brandMediaId, 0u);
  EXPECT_EQ(outside.paper256, 0u);

  struct Case {
    DWORD layout;
    SHORT in, out;
  };
  const Case cases[] = {{0, 1, 1}, {0, 2, 2}, {1, 1, 2}, {2, 2, 1}, {7, 1, 2}, {14, 5, 1}, {15, 1, 1}, {3, 2, 2}};
  for (const Case& c : cases) {
    s->pageFields.nupLayout = c.layout;
    EXPECT_EQ(TKT_NupOrientation(d.pdev(), c.in), c.out) << c.layout << " " << c.in;
  }
  s->pageFields.nupLayout = 0;
}

}  // namespace
