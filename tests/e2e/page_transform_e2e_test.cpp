// A page printed through the driver's page transform, turned by a quarter: decoded, it is the
// plain page turned. Both pages come from the same job; the turned one is asked for the way the
// xlprint option asks for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plat/path_translation.h"
#include "support/rendering/rendered_pages.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xlprint/print_job.h"

namespace {

// A filled rectangle, a line, device text, an image, and a rectangle low on the shown page,
// which lies beyond the shown page's width once turned.
constexpr char kJob[] = R"(document "turned page"
page
rect 300,400 1500,1000 fill=solid:black
line 300,1500 2000,1800 pen=4
text 400,2400 font=device:Courier size=12 "Turn"
image file=builtin:gradient 2200,300 size=400x200
rect 300,5200 1500,6000 fill=solid:black
)";

bool Print(const char* dataFile, unsigned pageTransform, PrintOutcome* outcome, std::string* error) {
  JobDescription job;
  if (!ParseJobDescription(kJob, "turned page", "", &job, error)) return false;
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"e2e turned printer";
  request.host.dataFile = XlUtf16FromUtf8(dataFile);
  request.pageTransform = pageTransform;
  const bool printed = PrintJobThroughDriver(request, job, outcome, error);
  if (printed) rendering::ExpectRendersCleanly(outcome->bytes, dataFile);
  return printed;
}

struct Rect {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

int64_t Signed16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(b[at] | (b[at + 1] << 8)));
}

// The box around every point each path of the page goes through: its cursor, the absolute
// points of its line lists and the ends of its relative steps.
std::vector<Rect> PathBoxes(const xlstream::JobView& view) {
  std::vector<Rect> boxes;
  std::optional<Rect> box;
  double x = 0, y = 0;
  auto add = [&](double px, double py) {
    x = px;
    y = py;
    if (!box) box = Rect{px, py, px, py};
    box->left = std::min(box->left, px);
    box->top = std::min(box->top, py);
    box->right = std::max(box->right, px);
    box->bottom = std::max(box->bottom, py);
  };
  for (const auto& op : view.operators()) {
    const std::string name = op.name() != nullptr ? op.name() : "";
    if (name == "NewPath") {
      box.reset();
    } else if (name == "SetCursor") {
      if (const auto p = xlstream::AttrXY(op, "Point")) add(p->x, p->y);
    } else if (name == "LinePath" || name == "LineRelPath") {
      const auto n = xlstream::AttrInt(op, "NumberOfPoints");
      const auto type = xlstream::AttrEnum(op, "PointType");
      if (!n || !type) continue;
      const bool bytes = *type == "eSByte" || *type == "eUByte";
      const auto& b = op.data.bytes;
      const size_t step = bytes ? 2 : 4;
      for (int64_t i = 0; i < *n && (i + 1) * step <= b.size(); ++i) {
        const size_t at = static_cast<size_t>(i) * step;
        const int64_t dx = bytes ? static_cast<int8_t>(b[at]) : Signed16(b, at);
        const int64_t dy = bytes ? static_cast<int8_t>(b[at + 1]) : Signed16(b, at + 2);
        if (name == "LinePath") add(static_cast<double>(dx), static_cast<double>(dy));
        else add(x + static_cast<double>(dx), y + static_cast<double>(dy));
      }
    } else if (name == "PaintPath" && box) {
      boxes.push_back(*box);
      box.reset();
    }
  }
  return boxes;
}

// Where each text string and each image starts: the cursor set last before it.
std::vector<xlstream::XY> CursorsBefore(const xlstream::JobView& view, std::string_view opName) {
  std::vector<xlstream::XY> out;
  const auto& ops = view.operators();
  for (size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].name() == nullptr || opName != ops[i].name()) continue;
    const auto* cursor = view.lastBefore("SetCursor", i);
    if (cursor != nullptr) out.push_back(xlstream::AttrXY(*cursor, "Point").value_or(xlstream::XY{-1, -1}));
  }
  return out;
}

// The quarter turn of a page `width` wide: (x, y) goes to (y, width - x).
Rect Turned(const Rect& r, double width) { return {r.top, width - r.right, r.bottom, width - r.left}; }

struct Pages {
  xlstream::JobView plain, turned;
};

class TurnedPage : public ::testing::TestWithParam<const char*> {
 protected:
  static Pages PrintBoth(const char* dataFile) {
    PrintOutcome plain, turned;
    std::string error;
    EXPECT_TRUE(Print(dataFile, 0, &plain, &error)) << error;
    EXPECT_TRUE(Print(dataFile, 90, &turned, &error)) << error;
    return {xlstream::JobView(plain.bytes), xlstream::JobView(turned.bytes)};
  }
};

TEST_P(TurnedPage, IsThePlainPageTurnedByAQuarter) {
  const Pages p = PrintBoth(GetParam());
  ASSERT_TRUE(p.plain.ok()) << p.plain.errorText();
  ASSERT_TRUE(p.turned.ok()) << p.turned.errorText();
  // The same items in the same order; only where they go differs.
  std::vector<std::string> plainNames = p.plain.operatorNames(), turnedNames = p.turned.operatorNames();
  EXPECT_EQ(plainNames, turnedNames);
  const auto* plainPage = p.plain.first("BeginPage");
  const auto* turnedPage = p.turned.first("BeginPage");
  ASSERT_NE(plainPage, nullptr);
  ASSERT_NE(turnedPage, nullptr);
  EXPECT_EQ(xlstream::AttrEnum(*plainPage, "Orientation"), "ePortraitOrientation");
  EXPECT_EQ(xlstream::AttrEnum(*turnedPage, "Orientation"), "eLandscapeOrientation");
  EXPECT_EQ(xlstream::AttrEnum(*plainPage, "MediaSize"), xlstream::AttrEnum(*turnedPage, "MediaSize"));

  // The page clip is the device page: the plain one turned.
  const auto plainClip = xlstream::AttrBox(*p.plain.first("SetClipRectangle"), "BoundingBox");
  const auto turnedClip = xlstream::AttrBox(*p.turned.first("SetClipRectangle"), "BoundingBox");
  ASSERT_TRUE(plainClip && turnedClip);
  EXPECT_EQ(turnedClip->right, plainClip->bottom);
  EXPECT_EQ(turnedClip->bottom, plainClip->right);

  // Both rectangles and the line: one page width turns every one of them.
  const std::vector<Rect> plainPaths = PathBoxes(p.plain), turnedPaths = PathBoxes(p.turned);
  ASSERT_EQ(plainPaths.size(), 3u);
  ASSERT_EQ(turnedPaths.size(), plainPaths.size());
  const double width = turnedPaths[0].bottom + plainPaths[0].left;
  EXPECT_GT(width, plainPaths[1].right);
  EXPECT_LE(width, plainClip->right);
  for (size_t i = 0; i < plainPaths.size(); ++i) {
    EXPECT_EQ(turnedPaths[i], Turned(plainPaths[i], width)) << "path " << i << " plain " << plainPaths[i];
  }
  // The low rectangle lands beyond the shown page's width, still inside the device page.
  EXPECT_GT(turnedPaths[2].left, plainClip->right);
  EXPECT_LE(turnedPaths[2].right, turnedClip->right);

  // The text starts at its turned origin, its characters running down the device page.
  const auto plainText = CursorsBefore(p.plain, "Text"), turnedText = CursorsBefore(p.turned, "Text");
  ASSERT_EQ(plainText.size(), 1u);
  ASSERT_EQ(turnedText.size(), 1u);
  EXPECT_EQ(turnedText[0], (xlstream::XY{plainText[0].y, width - plainText[0].x}));
  EXPECT_EQ(xlstream::AttrInt(*p.plain.first("SetCharAngle"), "CharAngle").value_or(0), 0);
  EXPECT_EQ(xlstream::AttrInt(*p.turned.first("SetCharAngle"), "CharAngle"), 90);

  // The image: its turned corner, its sides exchanged and its pixels turned with it.
  const auto plainImage = CursorsBefore(p.plain, "BeginImage"), turnedImage = CursorsBefore(p.turned, "BeginImage");
  ASSERT_EQ(plainImage.size(), 1u);
  ASSERT_EQ(turnedImage.size(), 1u);
  const auto plainSize = xlstream::AttrXY(*p.plain.first("BeginImage"), "DestinationSize");
  const auto turnedSize = xlstream::AttrXY(*p.turned.first("BeginImage"), "DestinationSize");
  ASSERT_TRUE(plainSize && turnedSize);
  EXPECT_EQ(*turnedSize, (xlstream::XY{plainSize->y, plainSize->x}));
  EXPECT_EQ(turnedImage[0], (xlstream::XY{plainImage[0].y, width - plainImage[0].x - plainSize->x}));
  const xlstream::DecodedRaster a = p.plain.image(), b = p.turned.image();
  ASSERT_TRUE(a.ok) << a.error;
  ASSERT_TRUE(b.ok) << b.error;
  ASSERT_EQ(b.width, a.height);
  ASSERT_EQ(b.height, a.width);
  ASSERT_EQ(b.bitsPerComponent, a.bitsPerComponent);
  ASSERT_EQ(b.components, a.components);
  const size_t bits = size_t{a.bitsPerComponent} * a.components;
  auto pixel = [bits](const xlstream::DecodedRaster& r, size_t x, size_t y) {
    uint32_t v = 0;
    for (size_t k = 0; k < bits; ++k) {
      const size_t bit = x * bits + k;
      v = (v << 1) | ((r.rows[y][bit / 8] >> (7 - bit % 8)) & 1u);
    }
    return v;
  };
  // Turned: the plain pixel (x, y) is at (y, width - 1 - x). Colour pixels are the same values;
  // a halftoned mono image is screened on the device page, so there each block of the plain
  // image carries the ink of its turned block, whatever the screen's phase.
  if (bits > 1) {
    size_t differing = 0;
    for (size_t y = 0; y < a.height; ++y)
      for (size_t x = 0; x < a.width; ++x)
        if (pixel(a, x, y) != pixel(b, y, a.width - 1 - x)) ++differing;
    EXPECT_EQ(differing, 0u);
  } else {
    constexpr size_t kBlock = 20;
    double worst = 0;
    for (size_t by = 0; by + kBlock <= a.height; by += kBlock)
      for (size_t bx = 0; bx + kBlock <= a.width; bx += kBlock) {
        double inkA = 0, inkB = 0;
        for (size_t y = by; y < by + kBlock; ++y)
          for (size_t x = bx; x < bx + kBlock; ++x) {
            inkA += pixel(a, x, y);
            inkB += pixel(b, y, a.width - 1 - x);
          }
        worst = std::max(worst, std::abs(inkA - inkB) / (kBlock * kBlock));
      }
    EXPECT_LT(worst, 0.1);
  }
}

INSTANTIATE_TEST_SUITE_P(MonoAndColour, TurnedPage, ::testing::Values("KYQ2048.QMD", "KYQ2081.QMD"));

}  // namespace
