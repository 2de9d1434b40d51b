// Hatch brushes through DrvFillPath and DrvStrokeAndFillPath: the engine realises the brush with
// the driver's DrvRealizeBrush, and the printer gets the hatch pattern of the style's id in the
// brush's own colours (halftoned on a monochrome model).
#include <gtest/gtest.h>

#include <vector>

#include "core/device/device_enable.h"
#include "contracts/device/pdev.h"
#include "plat/engine_builders.h"
#include "plat/engine_control.h"
#include "plat/kernel.h"
#include "plat/spooler_control.h"
#include "support/session/session_host.h"
#include "support/session/started_page.h"
#include "support/xlstream/xl_attribute_readers.h"
#include "support/xlstream/xl_job_view.h"

namespace {

using xlstream::AttrInt;
using xlstream::AttrNumbers;

using PFN_FillPath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
using PFN_StrokePath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
using PFN_StrokeAndFillPath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                       POINTL*, MIX, FLONG);

constexpr MIX kCopyPen = (R2_COPYPEN << 8) | R2_COPYPEN;  // opaque background
// The printer's pattern ids of HS_HORIZONTAL .. HS_DIAGCROSS.
constexpr int kHatchId[HS_DDI_MAX] = {1, 2, 4, 3, 5, 6};

// Ink of the 600-dpi 32 x 32 hatch cells: two-pixel lines every 16 pixels.
bool HatchInk(ULONG style, int x, int y) {
  auto mod = [](int v, int m) { return ((v % m) + m) % m; };
  switch (style) {
    case HS_HORIZONTAL: return mod(y, 16) >= 14;
    case HS_VERTICAL: return mod(x, 16) == 8 || mod(x, 16) == 9;
    case HS_FDIAGONAL: return mod(x / 2 - y / 2, 16) == 8;
    case HS_BDIAGONAL: return mod(x / 2 + y / 2, 16) == 7;
    case HS_CROSS: return HatchInk(HS_HORIZONTAL, x, y) || HatchInk(HS_VERTICAL, x, y);
    default: return false;
  }
}

bool Bit(const xlstream::DecodedRaster& r, int x, int y) {
  return (r.rows[static_cast<size_t>(y)][static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
}

struct Model {
  const char16_t* dataFile;
  bool colour;
};

class HatchEntries : public ::testing::TestWithParam<Model> {
 protected:
  HatchEntries() : host(GetParam().dataFile, u"Hatch Printer") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(sessiontest::StartPageOnBuiltInModule(host));
    clip = EngBld_TrivialClip(&page);
  }
  void TearDown() override {
    if (clip != nullptr) EngDeleteClip(clip);
  }
  xlstream::JobView Finish() {
    return sessiontest::FinishPage(host);
  }
  // Black lines on white on the monochrome model, dark red on light yellow on the colour one.
  BRUSHOBJ* Hatch(ULONG style) {
    return GetParam().colour ? EngBld_HatchBrush(style, kInk, kPaper, host.Surface())
                             : EngBld_HatchBrush(style, 0x000000, 0xFFFFFF, host.Surface());
  }

  static constexpr ULONG kInk = 0x000080;    // 0x00BBGGRR
  static constexpr ULONG kPaper = 0xC0FFFF;
  SessionHost host;
  const RECTL page{0, 0, 4000, 6000};
  CLIPOBJ* clip = nullptr;
};

// Checks the nth pattern of the job: the style's id, selected as the brush, drawn with the
// lines in the foreground and the rest in the background.
void ExpectHatchPattern(const xlstream::JobView& job, size_t nth, ULONG style, bool colour) {
  SCOPED_TRACE(testing::Message() << "style " << style);
  const auto begins = job.all("BeginRastPattern");
  ASSERT_GT(begins.size(), nth);
  EXPECT_EQ(AttrInt(*begins[nth], "PatternDefineID"), kHatchId[style]);
  const auto raster = job.rastPattern(nth);
  ASSERT_TRUE(raster.ok) << raster.error;
  ASSERT_EQ(raster.rows.size(), 32u);
  if (colour) {
    // Palette entry 0 the background, 1 the lines.
    const auto spaces = job.all("SetColorSpace");
    ASSERT_FALSE(spaces.empty());
    bool found = false;
    for (const auto* space : spaces) {
      if (AttrNumbers(*space, "PaletteData") == std::vector<double>{255, 255, 0xC0, 0x80, 0, 0}) found = true;
    }
    EXPECT_TRUE(found) << "no palette of background then foreground";
  }
  if (style == HS_DIAGCROSS) {
    size_t ink = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) ink += Bit(raster, x, y) == colour;
    EXPECT_GT(ink, 32u);
    EXPECT_LT(ink, 512u);
    return;
  }
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Indexed colour: 1 is the foreground. Halftoned gray: 0 is ink.
      ASSERT_EQ(Bit(raster, x, y), colour ? HatchInk(style, x, y) : !HatchInk(style, x, y)) << x << "," << y;
    }
}

TEST_P(HatchEntries, FillPathDrawsEachStyleAsItsHatchPattern) {
  auto fill = host.Ddi<PFN_FillPath>(INDEX_DrvFillPath);
  ASSERT_NE(fill, nullptr);
  for (ULONG style = 0; style < HS_DDI_MAX; ++style) {
    BRUSHOBJ* brush = Hatch(style);
    ASSERT_NE(brush, nullptr);
    RECTL box{100 + 200 * static_cast<LONG>(style), 100, 280 + 200 * static_cast<LONG>(style), 300};
    PATHOBJ* path = EngBld_PathFromRect(&box);
    SetLastError(0);
    EXPECT_TRUE(fill(host.Surface(), path, clip, brush, nullptr, kCopyPen, FP_ALTERNATEMODE))
        << "style " << style << " error " << GetLastError();
    EngDeletePath(path);
    EngBld_DeleteBrush(brush);
  }
  const auto job = Finish();
  ASSERT_TRUE(job.ok()) << job.errorText();
  for (ULONG style = 0; style < HS_DDI_MAX; ++style) ExpectHatchPattern(job, style, style, GetParam().colour);
  // Every fill selects the pattern it has just defined.
  const auto sources = job.all("SetBrushSource");
  std::vector<int> selected;
  for (const auto* s : sources) {
    if (const auto id = AttrInt(*s, "PatternSelectID")) selected.push_back(static_cast<int>(*id));
  }
  EXPECT_EQ(selected, (std::vector<int>{1, 2, 4, 3, 5, 6}));
}

TEST_P(HatchEntries, StrokeAndFillPathFillsWithTheHatch) {
  auto strokeAndFill = host.Ddi<PFN_StrokeAndFillPath>(INDEX_DrvStrokeAndFillPath);
  ASSERT_NE(strokeAndFill, nullptr);
  BRUSHOBJ* brush = Hatch(HS_CROSS);
  BRUSHOBJ* pen = EngBld_SolidBrush(0);
  RECTL box{400, 400, 800, 700};
  PATHOBJ* path = EngBld_PathFromRect(&box);
  LINEATTRS line{};
  line.elWidth.l = 1;
  EXPECT_TRUE(strokeAndFill(host.Surface(), path, clip, nullptr, pen, &line, brush, nullptr, kCopyPen,
                            FP_ALTERNATEMODE))
      << GetLastError();
  EngDeletePath(path);
  EngBld_DeleteBrush(pen);
  EngBld_DeleteBrush(brush);
  const auto job = Finish();
  ASSERT_TRUE(job.ok()) << job.errorText();
  ExpectHatchPattern(job, 0, HS_CROSS, GetParam().colour);
}

// A hatched pen is a pen pattern of its own id (the brush id plus 10), halftoned on both models.
TEST_P(HatchEntries, StrokePathWithAHatchedPenSelectsThePenPattern) {
  auto stroke = host.Ddi<PFN_StrokePath>(INDEX_DrvStrokePath);
  ASSERT_NE(stroke, nullptr);
  BRUSHOBJ* pen = Hatch(HS_FDIAGONAL);
  POINTFIX points[2] = {{100 * 16, 100 * 16}, {900 * 16, 500 * 16}};
  PATHOBJ* path = EngBld_PathFromPoints(points, 2, FALSE);
  LINEATTRS line{};
  line.elWidth.l = 8;
  EXPECT_TRUE(stroke(host.Surface(), path, clip, nullptr, pen, nullptr, &line, kCopyPen)) << GetLastError();
  EngDeletePath(path);
  EngBld_DeleteBrush(pen);
  const auto job = Finish();
  ASSERT_TRUE(job.ok()) << job.errorText();
  const auto* begin = job.first("BeginRastPattern");
  ASSERT_NE(begin, nullptr);
  EXPECT_EQ(AttrInt(*begin, "PatternDefineID"), kHatchId[HS_FDIAGONAL] + 10);
  bool selected = false;
  for (const auto* s : job.all("SetPenSource")) {
    if (AttrInt(*s, "PatternSelectID") == kHatchId[HS_FDIAGONAL] + 10) selected = true;
  }
  EXPECT_TRUE(selected);
}

// With a transparent background (background mix R2_NOP) the hatch lines are cleared under the
// mask mix, then the foreground is merged into them: two paints of the same area.
TEST_P(HatchEntries, TransparentHatchFillPaintsTwice) {
  auto fill = host.Ddi<PFN_FillPath>(INDEX_DrvFillPath);
  ASSERT_NE(fill, nullptr);
  BRUSHOBJ* brush = Hatch(HS_HORIZONTAL);
  RECTL box{300, 300, 600, 500};
  PATHOBJ* path = EngBld_PathFromRect(&box);
  EXPECT_TRUE(fill(host.Surface(), path, clip, brush, nullptr, (R2_NOP << 8) | R2_COPYPEN, FP_ALTERNATEMODE))
      << GetLastError();
  EngDeletePath(path);
  EngBld_DeleteBrush(brush);
  const auto job = Finish();
  ASSERT_TRUE(job.ok()) << job.errorText();
  std::vector<int64_t> rops;
  for (const auto* op : job.all("SetROP")) {
    if (const auto rop = AttrInt(*op, "ROP3")) rops.push_back(*rop);
  }
  EXPECT_EQ(rops, (std::vector<int64_t>{0xA0, 0xFA}));
  EXPECT_EQ(job.all("BeginRastPattern").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Models, HatchEntries,
                         ::testing::Values(Model{u"KYQ2048.QMD", false}, Model{u"KYQ2081.QMD", true}),
                         [](const auto& info) { return info.param.colour ? "Colour" : "Mono"; });

}  // namespace
