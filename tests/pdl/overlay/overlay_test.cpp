// The overlay streams' names and the page-settings snapshot a device reset keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "contracts/function_cast.h"
#include "contracts/services/job_file_interface.h"
#include "pdl/overlay/overlay.h"
#include "pdl/overlay/overlay_streams.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/session/xl_session.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "support/xlstream/xl_job_view.h"
#include "pdl/overlay/overlay_summary.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "support/pdl/fake_core_device.h"

namespace {

using pdltest::FakeCoreDevice;

TEST(OverlayStreams, AnOverlayIsStreamedUnderItsNumberLessOne) {
  char name[kOverlayStreamNameBytes];
  struct Case {
    DWORD overlay;
    const char* name;
  };
  for (const Case c : {Case{1, "Macro0"}, Case{3, "Macro2"}, Case{8, "Macro7"}, Case{0xFFFFFFFF, "Macro4294967294"}}) {
    const DWORD n = PDL_OverlayStreamName(c.overlay, name);
    EXPECT_EQ(std::string(name, n), c.name) << c.overlay;
    EXPECT_LT(n, kOverlayStreamNameBytes);
  }
}

class OverlaySummaryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dev.EnableForJob()); }
  void TearDown() override {
    PDL_EndDocReset(dev.pdev());
    dev.Disable();
  }
  DWORD ChangesAfter(void (*change)(FakeCoreDevice&)) {
    OverlaySummary before, after;
    EXPECT_TRUE(PDL_BuildOverlaySummary(dev.pdev(), dev.pdev(), &before));
    change(dev);
    EXPECT_TRUE(PDL_BuildOverlaySummary(dev.pdev(), dev.pdev(), &after));
    const DWORD d = PDL_CompareOverlaySummary(&before, &after);
    PDL_FreeOverlaySummary(dev.pdev(), &before);
    PDL_FreeOverlaySummary(dev.pdev(), &after);
    return d;
  }
  FakeCoreDevice dev;
};

TEST_F(OverlaySummaryTest, ChangesAreNamedByTheirBits) {
  struct Case {
    const char* what;
    void (*change)(FakeCoreDevice&);
    DWORD bits;
  };
  const Case cases[] = {
      {"nothing", [](FakeCoreDevice&) {}, 0},
      {"orientation", [](FakeCoreDevice& d) { d.devmode.dmOrientation = d.devmode.dmOrientation == 2 ? 1 : 2; },
       kSummaryOrientation},
      {"copies", [](FakeCoreDevice& d) { d.devmode.dmCopies = static_cast<SHORT>(d.devmode.dmCopies + 1); }, kSummaryCopies},
      {"duplex bit", [](FakeCoreDevice& d) { d.SetSetting(DMPROP_PageOptionFlags_110, 1, 4); }, kSummaryDuplex},
      {"form mode", [](FakeCoreDevice& d) { d.SetSetting(DMPROP_JobFileMode_312, 2, 1); }, kSummaryForm},
      {"finishing", [](FakeCoreDevice& d) { d.SetSetting(DMPROP_FinishingFlags_190, 0x10, 4); }, kSummaryFinishing},
  };
  for (const Case& c : cases) EXPECT_EQ(ChangesAfter(c.change), c.bits) << c.what;
  EXPECT_NE(kSummaryOrientation & kSummaryClosesForm, 0u) << "a turned page closes an overlay form";
}

TEST_F(OverlaySummaryTest, ACopyOwnsItsEntriesAndAnEmptySnapshotComparesToNothing) {
  OverlaySummary a, b, empty{};
  ASSERT_TRUE(PDL_BuildOverlaySummary(dev.pdev(), dev.pdev(), &a));
  ASSERT_TRUE(PDL_CopyOverlaySummary(dev.pdev(), &b, &a));
  EXPECT_NE(a.entries, b.entries);
  EXPECT_EQ(PDL_CompareOverlaySummary(&a, &b), 0u);
  EXPECT_EQ(PDL_CompareOverlaySummary(&a, &empty), 0u);
  EXPECT_FALSE(PDL_CopyOverlaySummary(dev.pdev(), &empty, &empty));
  PDL_FreeOverlaySummary(dev.pdev(), &a);
  EXPECT_EQ(b.entries[0].name[0], 0);
  PDL_FreeOverlaySummary(dev.pdev(), &b);
  EXPECT_EQ(b.entries, nullptr);
}

// A printing job's overlay object with overlays 1 and 2 selected: its streams hold a few bytes
// each; what the module asks of it is answered from these fields.
struct FakeOverlayObject {
  JobFileInterface iface{};
  DWORD single = 1;
  WORD kind = 4;  // the selection 3: overlays 1 and 2
  DWORD defined[9] = {};
  std::vector<BYTE> data = {0x41};  // a stream that draws nothing but is one

  static FakeOverlayObject* Of(JobFileInterface* o) { return reinterpret_cast<FakeOverlayObject*>(o); }
  FakeOverlayObject() {
    iface.apfnEntry[JF_GetKind] = AsEntry(+[](JobFileInterface* o) -> WORD { return Of(o)->kind; });
    iface.apfnEntry[JF_GetSavedKind] = AsEntry(+[](JobFileInterface*) -> WORD { return 0; });
    iface.apfnEntry[JF_GetSingleEntry] = AsEntry(+[](JobFileInterface* o) -> DWORD { return Of(o)->single; });
    iface.apfnEntry[JF_GetEntryValue] = AsEntry(+[](JobFileInterface* o, DWORD i) -> DWORD { return Of(o)->defined[i]; });
    iface.apfnEntry[JF_SetEntryValue] = AsEntry(+[](JobFileInterface* o, DWORD i, DWORD v) -> BOOL {
      Of(o)->defined[i] = v;
      return TRUE;
    });
    iface.apfnEntry[JF_OpenEntryData] = AsEntry(+[](JobFileInterface* o, DWORD, JobFileData* d) -> BOOL {
      d->file = nullptr;
      d->length = static_cast<DWORD>(Of(o)->data.size());
      return TRUE;
    });
    iface.apfnEntry[JF_ReadData] = AsEntry(+[](JobFileInterface* o, JobFileData*, BYTE* buffer, DWORD size) -> BOOL {
      for (DWORD i = 0; i < size; ++i) buffer[i] = Of(o)->data[i % Of(o)->data.size()];
      return TRUE;
    });
    iface.apfnEntry[JF_CloseData] = AsEntry(+[](JobFileInterface*, JobFileData*) {});
  }
};
static_assert(offsetof(FakeOverlayObject, iface) == 0);

class OverlayPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dev.EnableForJob());
    dev.state()->overlay.object = &overlay.iface;
    dev.state()->modes.overlayActive = 0;
    dev.state()->modes.overlayEnabled = 1;
  }
  void TearDown() override {
    dev.state()->overlay.object = nullptr;
    PDL_EndDocReset(dev.pdev());
    dev.Disable();
  }
  // How many streams the session's set-up defines, and how many of pages 1 to `pages` execute
  // their overlays, listed by page.
  std::vector<size_t> ExecutingPages(DWORD pages) {
    std::vector<size_t> counts;
    for (DWORD p = 1; p <= pages; ++p) {
      dev.output.clear();
      PDL_OverlayPageStart(dev.pdev(), p);
      XL_FlushOutput(dev.pdev());
      counts.push_back(xlstream::JobView::Fragment(dev.output).count("ExecStream"));
    }
    return counts;
  }
  size_t StreamsDefined() {
    dev.output.clear();
    XL_InitISOCommand(dev.pdev(), FALSE);
    XL_FlushOutput(dev.pdev());
    return xlstream::JobView::Fragment(dev.output).count("BeginStream");
  }
  FakeCoreDevice dev;
  FakeOverlayObject overlay;
};

// The session's set-up defines each selected overlay's stream once; a job that flushes every
// page (DMPROP_FinishingFlags_190 bit 2) gets none unless DMPROP_PageOptionFlags_110 bit 7 asks
// for them, and its pages then execute none.
TEST_F(OverlayPages, TheSessionDefinesTheStreamsUnlessEveryPageIsFlushed) {
  dev.SetSetting(DMPROP_FinishingFlags_190, 0x4, 4);
  EXPECT_EQ(StreamsDefined(), 0u);
  EXPECT_EQ(ExecutingPages(1), std::vector<size_t>({0}));
  dev.SetSetting(DMPROP_PageOptionFlags_110, 0x80, 4);
  EXPECT_EQ(StreamsDefined(), 2u);
  EXPECT_EQ(StreamsDefined(), 0u) << "a stream is defined once";
  EXPECT_EQ(ExecutingPages(1), std::vector<size_t>({2}));
}

TEST_F(OverlayPages, WhichPagesExecuteTheOverlays) {
  ASSERT_EQ(StreamsDefined(), 2u);
  // One overlay for the job: every page.
  EXPECT_EQ(ExecutingPages(4), std::vector<size_t>({2, 2, 2, 2}));
  // Overlays chosen per page: the first page, then every other page.
  overlay.single = 0;
  EXPECT_EQ(ExecutingPages(5), std::vector<size_t>({2, 0, 2, 0, 2}));
  overlay.single = 1;
  // Special-pages mode 3 without special second sides: the odd pages only.
  dev.SetSetting(DMPROP_SpecialPages_319, 3, 1);
  EXPECT_EQ(ExecutingPages(4), std::vector<size_t>({2, 0, 2, 0}));
  dev.SetSetting(DMPROP_SourceFlags_200, 0x2, 4);
  EXPECT_EQ(ExecutingPages(2), std::vector<size_t>({2, 2}));
  // Form mode 1: none.
  dev.state()->modes.formMode = 1;
  EXPECT_EQ(ExecutingPages(2), std::vector<size_t>({0, 0}));
}

// The printer forgets every stream with its session, so a job's end forgets every stream the
// job defined, whatever the selection has become meanwhile: an application that narrowed or
// cleared its selection before the end would otherwise leave streams marked defined, and the
// next job that selects them again would execute streams its session never received.
TEST_F(OverlayPages, AJobsEndForgetsEveryStreamItDefined) {
  for (const WORD narrowed : {WORD{0}, WORD{2}}) {
    SCOPED_TRACE(narrowed);
    overlay.single = 0;
    overlay.kind = 4;
    ASSERT_EQ(StreamsDefined(), 2u);
    overlay.kind = narrowed;
    PDL_OverlayJobEnd(dev.pdev());
    overlay.kind = 4;
    EXPECT_EQ(StreamsDefined(), 2u) << "the next session defines both streams it executes";
    EXPECT_EQ(ExecutingPages(1), std::vector<size_t>({2}));
    PDL_OverlayJobEnd(dev.pdev());
  }
}

}  // namespace
