// Sessions and pages: a whole job decoded by the xldump checker, and the page attributes that
// the profile, the settings and the page geometry decide.
#include <gtest/gtest.h>

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/session/xl_session.h"
#include "pdl/pclxl/stream/xl_writer.h"
#include "support/pdl/fake_core_device.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xldump/xl_listing.h"

namespace {

using pdltest::FakeCoreDevice;
using xlstream::AttrEnum;
using xlstream::AttrInt;
using xlstream::AttrText;
using xlstream::AttrXY;
using xlstream::HasAttr;
using xlstream::JobView;

// A model whose profile writes PJL-wrapped streams (model class 20).
constexpr DWORD kModel = 1008;

class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.SetSetting(DMPROP_OutputPaperKind_116, 9, 2);  // A4
    dev.devmode.dmDefaultSource = 1;
  }
  void TearDown() override {
    PDL_EndDocReset(dev.pdev());
    dev.Disable();
  }
  PDEV* pdev() { return dev.pdev(); }
  PdlModuleState* state() { return dev.state(); }

  void StartJob() {
    ASSERT_TRUE(dev.EnableForJob());
    XL_WriteString(pdev(), "\x1B%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n");
    XL_WriteString(pdev(), ") HP-PCL XL;2;0;Test\n");
    XL_BeginSession(pdev());
  }
  // One page as the job hooks open and end it, with one filled rectangle on it.
  void Page() {
    state()->page.pageIndex = 1;
    XL_StartPageGraphics(pdev());
    XL_SetBrushGray(pdev(), 0);
    const RECTL r{100, 100, 400, 300};
    XL_FillRectPath(pdev(), &r);
    XL_EndPage(pdev());
    state()->page.pageIndex = 0;
    ++state()->counters.pagesInJob;
  }
  JobView EndJob() {
    XL_EndSession(pdev());
    XL_WriteString(pdev(), "\x1B%-12345X");
    XL_FlushOutput(pdev());
    JobView view(dev.output);
    EXPECT_TRUE(view.ok()) << view.errorText() << xldump::FormatListing(view.decoding());
    return view;
  }
  std::vector<const xldump::Operator*> BeginPages(const JobView& v) { return v.all("BeginPage"); }

  FakeCoreDevice dev{kModel};
};

TEST_F(Pages, TwoPageJobDecodesWithItsAttributes) {
  dev.copies = 3;
  dev.SetSetting(DMPROP_ColourMode_321, 1, 1);  // colour pages
  dev.SetSetting(DMPROP_PageOptionFlags_110, 1, 4);  // duplex
  dev.SetSettingsField(settings_field::MediaFlags, 0x02);
  dev.SetSettingsField(settings_field::TicketMediaType, 9);  // Recycled
  dev.SetPrivateField(private_field::CapabilityWord, 0x40000);
  dev.SetSettingsField(settings_field::DuplexSwitch, 1);
  StartJob();
  Page();
  // The page records name the sheet by the medium its page set-up chose.
  EXPECT_EQ(state()->pageFields.mediaId, 9);
  // Second page: a custom paper, the source from the devmode, no media type.
  state()->modes.paperSourceB = 256;
  state()->geometry[1].physicalWidth = state()->geometry[1].unturnedWidth = 4960;
  state()->geometry[1].physicalHeight = state()->geometry[1].unturnedHeight = 7016;
  dev.SetSettingsField(settings_field::MediaFlags, 0);
  Page();
  const JobView v = EndJob();

  EXPECT_TRUE(v.containsInOrder({"BeginSession", "OpenDataSource", "BeginPage", "SetPageOrigin", "SetPageScale",
                                 "SetColorSpace", "SetPenSource", "EndPage", "BeginPage", "EndPage",
                                 "CloseDataSource", "EndSession"}));
  const auto* session = v.first("BeginSession");
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(AttrXY(*session, "UnitsPerMeasure"), (xlstream::XY{600, 600}));
  EXPECT_EQ(AttrInt(*session, "Measure"), 0);
  EXPECT_EQ(AttrInt(*session, "ErrorReport"), 3);

  const auto pages = BeginPages(v);
  ASSERT_EQ(pages.size(), 2u);
  const xldump::Operator& p1 = *pages[0];
  EXPECT_EQ(AttrInt(p1, "Orientation"), 0);
  EXPECT_EQ(AttrEnum(p1, "MediaSize"), "eA4Paper");
  EXPECT_EQ(AttrInt(p1, "MediaSource"), 1);  // source 7 of the profile
  EXPECT_EQ(AttrText(p1, "MediaType"), "Recycled");
  EXPECT_EQ(AttrInt(p1, "DuplexPageMode"), 1);
  const xldump::Operator& p2 = *pages[1];
  EXPECT_EQ(AttrXY(p2, "CustomMediaSize"), (xlstream::XY{2100, 2970}));
  EXPECT_EQ(AttrInt(p2, "CustomMediaSizeUnits"), 2);
  EXPECT_FALSE(HasAttr(p2, "MediaSize"));
  EXPECT_EQ(AttrInt(p2, "MediaSource"), 4);  // source 1 of the profile
  EXPECT_FALSE(HasAttr(p2, "MediaType"));
  EXPECT_FALSE(HasAttr(p2, "DuplexPageMode"));

  for (const xldump::Operator* end : v.all("EndPage")) EXPECT_EQ(AttrInt(*end, "PageCopies"), 3);
  // The colour space of each page's set-up and its black pen.
  for (const xldump::Operator* cs : v.all("SetColorSpace")) EXPECT_EQ(AttrInt(*cs, "ColorSpace"), 2);
  // The page reset forgets the brush, so each page selects its own.
  EXPECT_EQ(v.count("SetBrushSource"), 2u);
}

// In the form mode the sheet comes from the settings' sheet source, not the job's default source,
// unless the flag word chooses sheets by media type, which take the automatic source.
TEST_F(Pages, FormModeSheetsComeFromTheSheetSource) {
  dev.SetSettingsField(settings_field::SheetSource, 1);
  StartJob();
  state()->modes.defaultSource = 7;
  Page();
  state()->modes.formMode = 1;
  Page();
  dev.SetSettingsField(settings_field::SettingsFlags, 0x800000);
  Page();
  const JobView v = EndJob();
  const auto pages = BeginPages(v);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(AttrInt(*pages[0], "MediaSource"), 1);  // source 7 of the profile
  EXPECT_EQ(AttrInt(*pages[1], "MediaSource"), 4);  // source 1 of the profile
  EXPECT_EQ(AttrInt(*pages[2], "MediaSource"), 1);
}

// Pages of job language 11 start with an opaque source transfer mode; other languages leave the
// printer's default alone.
TEST_F(Pages, JobLanguageElevenSetsAnOpaqueSource) {
  for (DWORD kind : {11u, 0u}) {
    SCOPED_TRACE(kind);
    dev.output.clear();
    StartJob();
    state()->device.jobLanguageKind = kind;
    state()->page.transferModes[0] = -1;
    XL_InitISOCommand(pdev(), FALSE);
    Page();
    const JobView v = EndJob();
    const auto modes = v.all("SetSourceTxMode");
    if (kind == 11) {
      ASSERT_FALSE(modes.empty());
      EXPECT_EQ(AttrEnum(*modes.front(), "TxMode").value_or(""), "eOpaque");
      EXPECT_LT(v.indexOf("SetSourceTxMode").value_or(99), v.indexOf("PaintPath").value_or(0));
    } else {
      EXPECT_TRUE(modes.empty());
    }
    PDL_EndDocReset(pdev());
    dev.Disable();
  }
}

TEST_F(Pages, SessionWithoutErrorReportForTheProfileFlag) {
  StartJob();
  state()->profile.general->flags |= 0x10;
  XL_BeginSession(pdev());
  XL_FlushOutput(pdev());
  const JobView v = JobView::Fragment(std::vector<BYTE>(dev.output.begin() + 57, dev.output.end()));
  ASSERT_TRUE(v.ok()) << v.errorText();
  const auto sessions = v.all("BeginSession");
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_TRUE(HasAttr(*sessions[0], "ErrorReport"));
  EXPECT_FALSE(HasAttr(*sessions[1], "ErrorReport"));
}

struct CustomCase {
  SHORT printQuality;
  LONG geometryResolution;  // 0: the geometry does not say
  LONG width, height;       // pixels
};

TEST_F(Pages, CustomSizeUsesTheGeometrysResolution) {
  const CustomCase cases[] = {
      {600, 600, 4960, 7016},
      {600, 0, 4960, 7016},
      {2400, 0, 4960, 7016},     // 2400 dpi counted as 600 when the geometry did so
      {2400, 2400, 19843, 28066},
      {1200, 1200, 9921, 14032},
  };
  StartJob();
  for (const CustomCase& c : cases) {
    dev.devmode.dmPrintQuality = c.printQuality;
    state()->geometry[1].unturnedWidth = c.width;
    state()->geometry[1].unturnedHeight = c.height;
    state()->geometry[1].resolution = c.geometryResolution;
    LONG w = 0, h = 0;
    PDL_CustomPaperTenths(pdev(), &w, &h);
    EXPECT_EQ(w, 2100) << c.printQuality << " " << c.geometryResolution;
    EXPECT_EQ(h, 2970) << c.printQuality << " " << c.geometryResolution;
  }
}

// A landscape page keeps the paper's own size: the custom size is the paper before the turn.
TEST_F(Pages, CustomMediaSizeIsThePaperBeforeTheLandscapeTurn) {
  dev.devmode.dmOrientation = 2;
  StartJob();
  state()->modes.paperSourceB = 256;
  PdlPageGeometry& g = state()->geometry[1];
  g.resolution = 600;
  g.unturnedWidth = 4960;
  g.unturnedHeight = 7016;
  g.physicalWidth = 7016;
  g.physicalHeight = 4960;
  Page();
  const JobView v = EndJob();
  const auto pages = BeginPages(v);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(AttrXY(*pages[0], "CustomMediaSize"), (xlstream::XY{2100, 2970}));
}

TEST_F(Pages, MediaTypeNames) {
  StartJob();
  const size_t start = dev.output.size() + state()->output.outCount;
  XL_SetMediaType(pdev(), 10);
  XL_WriteByte(pdev(), 0x43);
  state()->device.printerModelId = 0x822;
  XL_SetMediaType(pdev(), 10);
  XL_WriteByte(pdev(), 0x43);
  XL_SetMediaType(pdev(), 22);
  XL_WriteByte(pdev(), 0x43);
  XL_FlushOutput(pdev());
  const JobView v = JobView::Fragment(std::vector<BYTE>(dev.output.begin() + start, dev.output.end()));
  ASSERT_TRUE(v.ok()) << v.errorText();
  const auto pages = v.all("BeginPage");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(AttrText(*pages[0], "MediaType"), "Letterhead");
  EXPECT_EQ(AttrText(*pages[1], "MediaType"), "Letterhead1");
  EXPECT_EQ(AttrText(*pages[2], "MediaType"), "TabStock");
}

// A colour device names the page's colour space in BeginPage itself, a maker extension the
// printers take and the checker knows.
TEST_F(Pages, ColourOutputNamesTheColourSpaceInBeginPage) {
  dev.colorJob = TRUE;
  dev.SetSetting(DMPROP_ColourMode_321, 1, 1);
  StartJob();
  Page();
  XL_EndSession(pdev());
  XL_FlushOutput(pdev());
  const JobView v(dev.output);
  ASSERT_TRUE(v.ok()) << v.errorText();
  EXPECT_EQ(AttrInt(*v.first("BeginPage"), "ColorSpace"), 2);
}

TEST_F(Pages, EndPageCopies) {
  StartJob();
  dev.copies = 70000;
  const size_t start = dev.output.size() + state()->output.outCount;
  XL_EndPage(pdev());
  dev.SetSetting(DMPROP_FinishingFlags_190, 1, 4);  // the printer collates: one copy per page
  XL_EndPage(pdev());
  state()->device.headerFlags |= kPdlHeaderBareStream;
  XL_EndPage(pdev());
  XL_FlushOutput(pdev());
  const JobView v = JobView::Fragment(std::vector<BYTE>(dev.output.begin() + start, dev.output.end()));
  ASSERT_TRUE(v.ok()) << v.errorText();
  const auto ends = v.all("EndPage");
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_EQ(AttrInt(*ends[0], "PageCopies"), 0xFFFF);
  EXPECT_EQ(AttrInt(*ends[1], "PageCopies"), 1);
  EXPECT_FALSE(HasAttr(*ends[2], "PageCopies"));
}

TEST_F(Pages, PaperLookups) {
  StartJob();
  EXPECT_EQ(PDL_LookupPaperSizeValue(pdev(), 9), 2);
  EXPECT_EQ(PDL_LookupPaperSizeValue(pdev(), 256), 17);
  EXPECT_EQ(PDL_LookupPaperSizeValue(pdev(), 12345), 0);
  EXPECT_EQ(PDL_LookupPaperSourceValue(pdev(), 264), 8);
  EXPECT_EQ(PDL_LookupPaperSourceValue(pdev(), 99), 0);
}

TEST_F(Pages, NamedCustomSizeMatchesTheFormTable) {
  dev.SetSourceRecord(0, 1, -3);
  StartJob();
  ASSERT_EQ(state()->modes.sourceLockedFlag, 1u);
  // 2160 x 3300 tenths of a millimetre at 600 dpi, within 10 of the profile's form 605.
  state()->geometry[1].physicalWidth = 5102;
  state()->geometry[1].physicalHeight = 7795;
  WORD code = 0;
  // The model's entry 101 decides by the page's paper source whether named sizes apply.
  state()->pageFields.paperSourceId = 1;
  EXPECT_FALSE(PDL_MatchCustomSize(pdev(), &code));
  EXPECT_EQ(PDL_LookupPaperSizeValue(pdev(), 256), 17);
  state()->pageFields.paperSourceId = 7;
  ASSERT_TRUE(PDL_MatchCustomSize(pdev(), &code));
  EXPECT_EQ(code, 605);
  EXPECT_EQ(PDL_LookupPaperSizeValue(pdev(), 256), 605);
  // Far from every form: no named size.
  state()->geometry[1].physicalWidth = 3000;
  EXPECT_FALSE(PDL_MatchCustomSize(pdev(), &code));
}

// Each row: layout flags (DMPROP_PageOptionFlags_110), binding edge (301), page layout (304), form mode,
// binding rule of the profile, orientation -> the attribute written (-1 simplex).
struct DuplexCase {
  DWORD layout;
  BYTE edge;
  BYTE pageLayout;
  BYTE formMode;
  BYTE rule;
  SHORT orientation;
  int duplex;
};

TEST_F(Pages, DuplexModeTable) {
  const DuplexCase cases[] = {
      {1, 0, 0, 0, 1, 1, 1},  {1, 0, 0, 0, 1, 2, 0},  {1, 1, 0, 0, 0, 1, 1},   {1, 2, 0, 0, 1, 1, 0},
      {1, 3, 0, 0, 1, 2, 1},  {1, 2, 0, 0, 0, 2, 0},  {1, 4, 0, 0, 1, 1, -1},  {1, 0, 2, 0, 1, 1, 0},
      {8, 0, 0, 0, 1, 2, 1},  {0, 0, 0, 0, 1, 1, -1}, {1, 0, 0, 1, 1, 1, -1},
  };
  StartJob();
  const size_t start = dev.output.size() + state()->output.outCount;
  for (const DuplexCase& c : cases) {
    dev.SetSetting(DMPROP_PageOptionFlags_110, c.layout, 4);
    dev.SetSetting(DMPROP_BindingEdge_301, c.edge, 1);
    dev.SetSetting(DMPROP_PageArrangement_304, c.pageLayout, 1);
    state()->modes.formMode = c.formMode;
    state()->profile.general->modelKind = c.rule;
    dev.devmode.dmOrientation = c.orientation;
    state()->page.duplexPending = 1;
    XL_SetDuplexMode(pdev());
    EXPECT_EQ(state()->page.duplexPending, 0u);
  }
  XL_FlushOutput(pdev());
  const JobView v = JobView::Fragment(std::vector<BYTE>(dev.output.begin() + start, dev.output.end()));
  ASSERT_TRUE(v.ok()) << v.errorText();
  const auto pages = v.all("BeginPage");
  ASSERT_EQ(pages.size(), std::size(cases));
  for (size_t i = 0; i < pages.size(); ++i) {
    if (cases[i].duplex < 0) {
      EXPECT_EQ(AttrInt(*pages[i], "SimplexPageMode"), 0) << "row " << i;
      EXPECT_FALSE(HasAttr(*pages[i], "DuplexPageMode")) << "row " << i;
    } else {
      EXPECT_EQ(AttrInt(*pages[i], "DuplexPageMode"), cases[i].duplex) << "row " << i;
    }
  }
}

TEST_F(Pages, DuplexRangesDecideWhichPagesCarryTheMode) {
  dev.SetPrivateField(private_field::CapabilityWord, 0x40000);
  dev.SetSetting(DMPROP_PageOptionFlags_110, 1, 4);
  // Switch on with list B: pages whose number is the first page of an entry get the mode.
  dev.SetSettingsField(settings_field::DuplexSwitch, 0x11);
  dev.SetSettingsField(settings_field::DuplexRangeMode, 4);
  dev.SetSettingsField(settings_field::DuplexListBCount, 1);
  dev.SetSettingsField(settings_field::DuplexListB, 2 | (3 << 10));
  StartJob();
  for (int i = 0; i < 4; ++i) Page();
  const JobView v = EndJob();
  const auto pages = v.all("BeginPage");
  ASSERT_EQ(pages.size(), 4u);
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(HasAttr(*pages[i], "DuplexPageMode"), i == 2) << i;
}

TEST_F(Pages, MediumCommentBeforeBeginPage) {
  StartJob();
  state()->profile.general->flags |= 0x20;
  dev.SetSettingsField(settings_field::MediaFlags, 0x02);
  state()->modes.tickets16A = 0x12;
  state()->modes.tickets16B = 0xAB;
  state()->page.pageIndex = 1;
  XL_BeginPageFull(pdev());
  XL_EndPage(pdev());
  const JobView v = EndJob();
  const auto* comment = v.first("Comment");
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(AttrText(*comment, "CommentData"), "KYRELSTRING MEDIUMID==00AB0012");
  EXPECT_LT(*v.indexOf("Comment"), *v.indexOf("BeginPage"));
}

TEST_F(Pages, RectangleFillsAndPageClip) {
  StartJob();
  state()->page.pageIndex = 1;
  XL_StartPageGraphics(pdev());
  const RECTL r{10, 20, 30, 40};
  XL_FillRectPath(pdev(), &r);
  state()->profile.general->flags |= 0x80;
  XL_FillRectPath(pdev(), &r);
  state()->geometry[1].printable[1] = RECTL{50, 50, 4850, 6950};
  XL_ClipToPage(pdev());
  XL_EndPage(pdev());
  const JobView v = EndJob();
  EXPECT_EQ(v.count("RectanglePath"), 0u);
  EXPECT_EQ(v.count("LinePath"), 1u);
  EXPECT_EQ(v.count("Rectangle"), 1u);
  // The null pen is selected once for both fills.
  EXPECT_EQ(v.count("SetPenSource"), 2u);
  const auto* clip = v.first("SetClipRectangle");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(xlstream::AttrBox(*clip, "BoundingBox"), (xlstream::Box{0, 0, 4802, 6902}));
}

}  // namespace
