// Lines, polygons and curves of 65,534 to 100,000 points printed by the xlprint host through the
// driver: on a model without a point limit each job decodes cleanly with every point of the
// figure drawn; on a model with one the item is refused with its error code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/path_translation.h"
#include "support/rendering/rendered_pages.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xlprint/print_job.h"

namespace {

enum class Item { Line, Polygon, FilledAndStroked, Curve };

struct LongItemCase {
  DWORD points;
  Item item;
};

std::string ItemName(Item item) {
  switch (item) {
    case Item::Line: return "Line";
    case Item::Polygon: return "Polygon";
    case Item::FilledAndStroked: return "FilledAndStroked";
    case Item::Curve: return "Curve";
  }
  return "?";
}

void PrintTo(const LongItemCase& c, std::ostream* os) { *os << c.points << " " << ItemName(c.item); }

// A job of one page holding one item of `points` points on a zigzag (no two steps in a row run
// the same way, so none merge); a curve takes whole triples after its start.
std::string JobText(const LongItemCase& c, DWORD* drawn) {
  const DWORD n = c.item == Item::Curve ? (c.points - 1 + 2) / 3 * 3 + 1 : c.points;
  *drawn = n;
  std::string text = "page\n";
  text += c.item == Item::Line ? "line" : c.item == Item::Curve ? "bezier" : "polygon";
  for (DWORD i = 0; i < n; ++i) {
    text += " " + std::to_string(600 + (i % 1000) * 3) + "," + std::to_string(600 + (i / 1000) * 7 + (i % 2) * 5);
  }
  if (c.item == Item::Polygon) text += " fill=solid:black";
  if (c.item == Item::FilledAndStroked) text += " pen=4 fill=solid:gray";
  if (c.item == Item::Line || c.item == Item::Curve) text += " pen=2";
  return text + "\n";
}

bool Print(const char* dataFile, const std::string& text, PrintOutcome* outcome, std::string* error) {
  JobDescription job;
  if (!ParseJobDescription(text, "long path", "", &job, error)) return false;
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"e2e printer";
  request.host.dataFile = XlUtf16FromUtf8(dataFile);
  const bool printed = PrintJobThroughDriver(request, job, outcome, error);
  if (printed) rendering::ExpectRendersCleanly(outcome->bytes, dataFile);
  return printed;
}

// The points after the first cursor, followed through every list operator.
size_t DrawnPoints(const xlstream::JobView& v) {
  size_t points = 0;
  for (const auto& op : v.operators()) {
    const std::string name = op.name();
    if (name != "LineRelPath" && name != "BezierRelPath") continue;
    const auto n = xlstream::AttrNumbers(op, "NumberOfPoints");
    if (!n || n->empty()) continue;
    // A line list's leading zero step is no point of the figure.
    points += static_cast<size_t>((*n)[0]) - (name == "LineRelPath" ? 1 : 0);
  }
  return points;
}

class LongPathsThroughTheHost : public ::testing::TestWithParam<LongItemCase> {};

TEST_P(LongPathsThroughTheHost, DecodeCleanlyOrAreRefusedWithTheirReason) {
  const LongItemCase c = GetParam();
  DWORD n = 0;
  const std::string text = JobText(c, &n);
  {
    // No point limit: the whole figure, in lists the protocol carries.
    PrintOutcome outcome;
    std::string error;
    ASSERT_TRUE(Print("KYQ2048.QMD", text, &outcome, &error)) << error;
    xlstream::JobView view(outcome.bytes);
    ASSERT_TRUE(view.ok()) << view.errorText();
    EXPECT_EQ(outcome.played.itemsDrawn, 1u);
    // The polygon's closing point, when the writer adds one, is a point more.
    const size_t drawn = DrawnPoints(view);
    EXPECT_GE(drawn, n - 1);
    EXPECT_LE(drawn, n);
    for (const auto& op : view.operators()) {
      const std::string name = op.name();
      if (name == "LineRelPath" || name == "BezierRelPath") {
        EXPECT_LE(xlstream::AttrNumbers(op, "NumberOfPoints").value_or(std::vector<double>{0})[0], 65535.0);
      }
    }
  }
  {
    // A model with a point limit refuses the item and says why.
    PrintOutcome outcome;
    std::string error;
    EXPECT_FALSE(Print("KYQ2072.QMD", text, &outcome, &error));
    EXPECT_NE(error.find("error 87"), std::string::npos) << error;
  }
}

std::vector<LongItemCase> AllCases() {
  std::vector<LongItemCase> cases;
  for (DWORD points : {65534u, 65535u, 65536u, 100000u}) {
    for (Item item : {Item::Line, Item::Polygon, Item::FilledAndStroked, Item::Curve}) cases.push_back({points, item});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(PointCounts, LongPathsThroughTheHost, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<LongItemCase>& info) {
                           return std::to_string(info.param.points) + ItemName(info.param.item);
                         });

}  // namespace
