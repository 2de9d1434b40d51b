// A document printed through the driver's DDI table with its own PDL module and slot tables:
// text in a resident font reaches the job as SetFont and Text, and the fonts go with the device.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/device/device_enable.h"
#include "runtime/driver_state.h"
#include "contracts/device/pdev.h"
#include "core/output/spool_output.h"
#include "pdl/pclxl/fonts/device_fonts.h"
#include "plat/engine_builders.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/spooler_control.h"
#include "support/session/session_host.h"
#include "support/text/device_font_list.h"
#include "support/xlstream/xl_attribute_readers.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/qmdc/qmd_text.h"

namespace {

using PFN_QueryFont = PIFIMETRICS (*)(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*);
using PFN_TextOut = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);

struct Line {
  ULONG face;
  std::u16string text;
  POINTL origin;
};

std::string Trimmed(std::string name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == 0)) name.pop_back();
  return name;
}

class ResidentText : public ::testing::Test {
 protected:
  // The driver code is linked into the test, so its module handle is pointed at the driver file
  // of the build tree, whose resources hold the fonts' metrics (as the engine's load would).
  void SetUp() override {
    ASSERT_TRUE(driverFile.loaded()) << "no driver file in XL_DRIVER_DIR";
    ASSERT_NE(host.Enable(), nullptr) << GetLastError();
    ASSERT_NE(host.EnableSurface(), nullptr) << GetLastError();
    ASSERT_GT(host.pdev()->cDeviceFonts, 0u) << "the device announces no resident fonts";
    queryFont = host.Ddi<PFN_QueryFont>(INDEX_DrvQueryFont);
    textOut = host.Ddi<PFN_TextOut>(INDEX_DrvTextOut);
  }

  // The metrics of a resident face as the engine asks the driver for them.
  const IFIMETRICS* QueryFace(ULONG face) {
    ULONG_PTR id = 0;
    return queryFont(reinterpret_cast<DHPDEV>(host.pdev()), 0, face, &id);
  }


  // One page with each line in its resident face; the spooled job.
  std::vector<BYTE> PrintPage(const std::vector<Line>& lines) {
    EXPECT_TRUE(host.StartSpoolerJob());
    EXPECT_TRUE(host.StartDoc());
    EXPECT_TRUE(host.StartPage()) << GetLastError();
    EXPECT_NE(queryFont, nullptr);
    EXPECT_NE(textOut, nullptr);
    const RECTL page{0, 0, 4000, 6000};
    CLIPOBJ* clip = EngBld_TrivialClip(&page);
    BRUSHOBJ* black = EngBld_SolidBrush(0);
    for (const Line& line : lines) {
      if (queryFont == nullptr || textOut == nullptr) break;
      const IFIMETRICS* ifi = QueryFace(line.face);
      EXPECT_NE(ifi, nullptr) << "face " << line.face;
      if (ifi == nullptr) continue;
      FONTOBJ* font = EngBld_CreateDeviceFont(line.face, ifi, 50, nullptr, 600);
      STROBJ* run = EngBld_CreateString(font, line.text.c_str(), ULONG(line.text.size()), line.origin, nullptr, FALSE);
      EXPECT_TRUE(textOut(host.Surface(), run, font, clip, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D))
          << "face " << line.face << ": " << GetLastError();
      names.push_back(Trimmed(PDL_GetXLFontName(host.pdev(), line.face) ? PDL_GetXLFontName(host.pdev(), line.face) : ""));
      EngBld_DeleteString(run);
      EngBld_DeleteFont(font);
    }
    EngBld_DeleteBrush(black);
    EXPECT_TRUE(host.SendPage());
    EXPECT_TRUE(host.EndDoc());
    host.EndSpoolerJob();
    return XlSpoolerLastJobBytes();
  }

  SessionHost host;
  PFN_QueryFont queryFont = nullptr;
  PFN_TextOut textOut = nullptr;
  texttest::DriverFileScope driverFile{host};
  std::vector<std::string> names;  // the PCL XL name of each line's face
};

std::vector<double> Codes(const std::string& text) { return std::vector<double>(text.begin(), text.end()); }

TEST_F(ResidentText, EachLineSelectsItsFontAndPrintsItsCodes) {
  const std::vector<Line> lines = {{1, u"Courier", {300, 400}}, {5, u"Second face", {300, 600}},
                                   {1, u"Back again", {300, 800}}};
  const std::vector<BYTE> spooled = PrintPage(lines);
  host.DisableSurface();
  host.DisablePdev();
  xlstream::JobView job(spooled);
  ASSERT_TRUE(job.ok()) << job.errorText();
  ASSERT_TRUE(job.containsInOrder({"BeginSession", "BeginPage", "SetFont", "Text", "SetFont", "Text", "SetFont", "Text",
                                   "EndPage", "EndSession"}));
  const auto setFonts = job.all("SetFont");
  const auto texts = job.all("Text");
  ASSERT_EQ(setFonts.size(), 3u);
  ASSERT_EQ(texts.size(), 3u);
  const std::vector<std::string> expected = {"Courier", "Second face", "Back again"};
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_FALSE(names[i].empty()) << "face " << lines[i].face << " has a PCL XL name";
    EXPECT_EQ(xlstream::AttrText(*setFonts[i], "FontName").value_or("?").substr(0, names[i].size()), names[i]);
    EXPECT_TRUE(xlstream::AttrNumbers(*setFonts[i], "SymbolSet").has_value());
    EXPECT_GT(xlstream::AttrNumbers(*setFonts[i], "CharSize").value_or(std::vector<double>{0})[0], 0.0);
    EXPECT_EQ(xlstream::AttrNumbers(*texts[i], "TextData"), Codes(expected[i]));
  }
  // A proportional run carries its advances; spaces are among the codes.
  EXPECT_TRUE(xlstream::AttrNumbers(*texts[1], "XSpacingData").has_value());
}

TEST_F(ResidentText, TheSameFontOnTheNextPageIsSelectedAgain) {
  EXPECT_TRUE(host.StartSpoolerJob());
  EXPECT_TRUE(host.StartDoc());
  ASSERT_NE(queryFont, nullptr);
  ASSERT_NE(textOut, nullptr);
  const IFIMETRICS* ifi = QueryFace(1);
  ASSERT_NE(ifi, nullptr);
  FONTOBJ* font = EngBld_CreateDeviceFont(1, ifi, 50, nullptr, 600);
  const RECTL page{0, 0, 4000, 6000};
  CLIPOBJ* clip = EngBld_TrivialClip(&page);
  BRUSHOBJ* black = EngBld_SolidBrush(0);
  for (int p = 0; p < 2; ++p) {
    ASSERT_TRUE(host.StartPage());
    for (int line = 0; line < 2; ++line) {
      STROBJ* run = EngBld_CreateString(font, u"Page", 4, {300, 400 + 200 * line}, nullptr, FALSE);
      EXPECT_TRUE(textOut(host.Surface(), run, font, clip, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D));
      EngBld_DeleteString(run);
    }
    ASSERT_TRUE(host.SendPage());
  }
  EngBld_DeleteBrush(black);
  EngBld_DeleteFont(font);
  ASSERT_TRUE(host.EndDoc());
  host.EndSpoolerJob();
  host.DisableSurface();
  host.DisablePdev();
  xlstream::JobView job(XlSpoolerLastJobBytes());
  ASSERT_TRUE(job.ok()) << job.errorText();
  EXPECT_EQ(job.count("Text"), 4u);
  EXPECT_EQ(job.count("SetFont"), 2u) << "one selection a page: the second line keeps the font";
  EXPECT_TRUE(job.containsInOrder({"BeginPage", "SetFont", "Text", "Text", "EndPage", "BeginPage", "SetFont", "Text",
                                   "Text", "EndPage"}));
}

// The engine learns the resident fonts from the device information, and text in a face that names
// none of them (0, or past the count) is refused.
TEST_F(ResidentText, TheEngineIsToldOfTheFontsAndFacesOutsideThemAreRefused) {
  EXPECT_EQ(host.devInfo().cFonts, host.pdev()->cDeviceFonts);
  EXPECT_TRUE(host.StartSpoolerJob());
  EXPECT_TRUE(host.StartDoc());
  EXPECT_TRUE(host.StartPage());
  ASSERT_NE(queryFont, nullptr);
  ASSERT_NE(textOut, nullptr);
  const IFIMETRICS* ifi = QueryFace(1);
  ASSERT_NE(ifi, nullptr);
  const RECTL page{0, 0, 4000, 6000};
  CLIPOBJ* clip = EngBld_TrivialClip(&page);
  BRUSHOBJ* black = EngBld_SolidBrush(0);
  for (ULONG face : {ULONG{0}, ULONG(host.pdev()->cDeviceFonts + 1)}) {
    FONTOBJ* font = EngBld_CreateDeviceFont(1, ifi, 50, nullptr, 600);
    font->iFace = face;
    STROBJ* run = EngBld_CreateString(font, u"No such face", 12, POINTL{300, 400}, nullptr, FALSE);
    SetLastError(0);
    EXPECT_FALSE(textOut(host.Surface(), run, font, clip, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D))
        << "face " << face;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << "face " << face;
    EngBld_DeleteString(run);
    EngBld_DeleteFont(font);
  }
  EngBld_DeleteBrush(black);
  EXPECT_TRUE(host.SendPage());
  EXPECT_TRUE(host.EndDoc());
  host.EndSpoolerJob();
}

// Codes below the space print nothing in the resident symbol sets; a document's text that holds
// them (the universal exit and a PJL command among them) reaches the job as spaces, so no control
// sequence of the document's stands in the stream.
TEST_F(ResidentText, ControlCodesInTheTextGoOutAsSpaces) {
  const std::u16string hostile = u"A\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\n\x07\x1f\x20~B";
  const std::vector<BYTE> spooled = PrintPage({{1, hostile, {300, 400}}});
  host.DisableSurface();
  host.DisablePdev();
  xlstream::JobView job(spooled);
  ASSERT_TRUE(job.ok()) << job.errorText();
  std::string expected;
  for (char16_t c : hostile) expected.push_back(c < 0x20 ? ' ' : static_cast<char>(c));
  const auto* text = job.first("Text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(xlstream::AttrNumbers(*text, "TextData"), Codes(expected));
  // Each character keeps its own place: the spacing has an entry for every code.
  const auto spacing = xlstream::AttrNumbers(*text, "XSpacingData");
  ASSERT_TRUE(spacing.has_value());
  EXPECT_EQ(spacing->size(), hostile.size());
  // The only universal exits are the job's own framing ones.
  const std::string bytes(spooled.begin(), spooled.end());
  size_t exits = 0;
  for (size_t at = bytes.find("\x1b%-12345X"); at != std::string::npos; at = bytes.find("\x1b%-12345X", at + 1)) ++exits;
  EXPECT_EQ(exits, job.uelCount());
  EXPECT_EQ(bytes.find("@PJL ENTER LANGUAGE=PCL\r"), std::string::npos);
}

// A text with no characters, or with more than the 65,535 a text operator counts, is refused with
// its reason (invalid parameter); the longest that fits goes out whole.
TEST_F(ResidentText, TextsOutsideTheCountTheStreamCarriesAreRefusedWithTheirReason) {
  EXPECT_TRUE(host.StartSpoolerJob());
  EXPECT_TRUE(host.StartDoc());
  EXPECT_TRUE(host.StartPage());
  ASSERT_NE(queryFont, nullptr);
  ASSERT_NE(textOut, nullptr);
  const IFIMETRICS* ifi = QueryFace(1);
  ASSERT_NE(ifi, nullptr);
  FONTOBJ* font = EngBld_CreateDeviceFont(1, ifi, 50, nullptr, 600);
  const RECTL page{0, 0, 4000, 6000};
  CLIPOBJ* clip = EngBld_TrivialClip(&page);
  BRUSHOBJ* black = EngBld_SolidBrush(0);
  struct Case {
    size_t length;
    bool printed;
  };
  for (const Case c : {Case{0, false}, Case{65535, true}, Case{65536, false}, Case{100000, false}}) {
    const std::u16string text(c.length, u'a');
    // An empty string still has a place to start from; the engine's builder wants one character.
    STROBJ* run = EngBld_CreateString(font, c.length != 0 ? text.c_str() : u"a", c.length != 0 ? ULONG(c.length) : 1,
                                      POINTL{300, 400}, nullptr, FALSE);
    ASSERT_NE(run, nullptr) << c.length;
    if (c.length == 0) run->cGlyphs = 0;
    SetLastError(0);
    EXPECT_EQ(textOut(host.Surface(), run, font, clip, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D) != FALSE,
              c.printed)
        << c.length;
    if (!c.printed) {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.length;
    }
    EngBld_DeleteString(run);
  }
  EngBld_DeleteFont(font);
  EngBld_DeleteBrush(black);
  EXPECT_TRUE(host.SendPage());
  EXPECT_TRUE(host.EndDoc());
  host.EndSpoolerJob();
  host.DisableSurface();
  host.DisablePdev();
  xlstream::JobView job(XlSpoolerLastJobBytes());
  ASSERT_TRUE(job.ok()) << job.errorText();
  ASSERT_EQ(job.count("Text"), 1u);
  const auto data = xlstream::AttrNumbers(*job.first("Text"), "TextData");
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->size(), 65535u);
}

// Every block a device's fonts took goes back when the device is disabled, each to its own heap:
// a second enable and disable leaves the process's heaps as they were.
TEST_F(ResidentText, DisablingTheDeviceTakesItsFontList) {
  host.DisableSurface();
  host.DisablePdev();
  const SIZE_T liveBefore = XlHeapLiveBlocksAll();
  const SIZE_T heapsBefore = XlHeapLiveHeaps();
  const SIZE_T badBefore = XlHeapBadPointerCount();
  ASSERT_NE(host.Enable(), nullptr) << GetLastError();
  ASSERT_GT(host.pdev()->cDeviceFonts, 0u);
  host.DisablePdev();
  EXPECT_EQ(XlHeapLiveBlocksAll(), liveBefore);
  EXPECT_EQ(XlHeapLiveHeaps(), heapsBefore);
  EXPECT_EQ(XlHeapBadPointerCount(), badBefore);
}

// The ids of the Fonts block of a description source, in their order (read from the text the
// description file is compiled from).
std::vector<DWORD> ListedFontIds(const std::string& source) {
  std::vector<DWORD> ids;
  const size_t block = source.find("    Fonts {");
  const size_t end = source.find("\n    }", block);
  std::istringstream lines(source.substr(block, end - block));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find("[0x21] \"");
    if (line.find("Font {") == std::string::npos || at == std::string::npos) continue;
    ids.push_back(static_cast<DWORD>(std::stoul(line.substr(at + 8))));
  }
  return ids;
}

std::string ReadSource(const std::string& relative) {
  const char* root = std::getenv("XL_SOURCE_DIR");
  std::ifstream in(std::string(root != nullptr ? root : ".") + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The device offers the engine the fonts its description lists, in the list's order, each with
// the printer's name of its id; nothing beyond them.
TEST_F(ResidentText, TheDeviceHasTheFontsItsDescriptionLists) {
  const std::vector<DWORD> ids = ListedFontIds(ReadSource("resources/models/KYQ2048.qmdsrc"));
  ASSERT_FALSE(ids.empty());
  ASSERT_EQ(host.pdev()->cDeviceFonts, ids.size());
  EXPECT_EQ(host.devInfo().cFonts, ids.size());
  std::vector<Line> lines;
  for (ULONG f = 1; f <= ids.size(); ++f) {
    ASSERT_NE(PDL_DeviceFontRecord(host.pdev(), f), nullptr) << f;
    EXPECT_EQ(PDL_DeviceFontRecord(host.pdev(), f)->dwDeviceFontId, ids[f - 1]);
    if (ids[f - 1] == 37 || ids[f - 1] == 10) lines.push_back({f, u"Listed", {300, LONG(400 + 100 * f)}});
  }
  ASSERT_EQ(lines.size(), 2u) << "the sample lists Arial (37) and CG Times (10)";
  xlstream::JobView job(PrintPage(lines));
  ASSERT_TRUE(job.ok()) << job.errorText();
  const auto setFonts = job.all("SetFont");
  ASSERT_EQ(setFonts.size(), 2u);
  // The printer's names of fonts 10 and 37 (the public resident font names).
  std::vector<std::string> sent;
  for (const auto* op : setFonts) sent.push_back(xlstream::AttrText(*op, "FontName").value_or(""));
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (std::vector<std::string>{"Arial           ", "CG Times        "}));
}

// A description that lists a font the driver file holds no metrics for leaves the device
// unenabled rather than telling the engine of a face it cannot print.
TEST(ResidentFontList, AListedFontWithoutMetricsFailsTheEnable) {
  std::string source = ReadSource("resources/models/KYQ2048.qmdsrc");
  const size_t at = source.find("[0x21] \"37\" }");
  ASSERT_NE(at, std::string::npos);
  source.replace(at, 13, "[0x21] \"990\" }");
  std::vector<std::uint8_t> image;
  std::string error;
  ASSERT_TRUE(QmdCompileText(source, &image, &error)) << error;
  const char* dir = std::getenv("XL_DRIVER_DIR");
  // Removed however the test ends: a description left behind would be listed as a model.
  const std::string name = "KYQF" + std::to_string(getpid() % 10000) + ".QMD";
  const std::string path = std::string(dir != nullptr ? dir : ".") + "/" + name;
  struct RemoveOnExit {
    std::string path;
    ~RemoveOnExit() { std::remove(path.c_str()); }
  } removeOnExit{path};
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  {
    SessionHost host(std::u16string(name.begin(), name.end()), u"Unlisted font printer");
    texttest::DriverFileScope driverFile{host};
    ASSERT_TRUE(driverFile.loaded());
    SetLastError(0);
    EXPECT_EQ(host.Enable(), nullptr);
    EXPECT_NE(GetLastError(), 0u) << "the failure is reported";
  }
}

// Text always moves the printer's cursor to its own origin: the Text operator leaves the cursor
// behind the string, so a second string at the same origin is placed there again, not after it.
TEST_F(ResidentText, TextAtTheSameOriginIsPlacedThereEachTime) {
  const std::vector<Line> lines = {{1, u"First", {300, 400}}, {1, u"Over", {300, 400}}, {1, u"Again", {300, 400}}};
  xlstream::JobView job(PrintPage(lines));
  ASSERT_TRUE(job.ok()) << job.errorText();
  const auto texts = job.all("Text");
  ASSERT_EQ(texts.size(), 3u);
  size_t from = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto textAt = job.indexOf("Text", from);
    ASSERT_TRUE(textAt.has_value());
    const xldump::Operator* cursor = job.lastBefore("SetCursor", *textAt);
    ASSERT_NE(cursor, nullptr) << i;
    EXPECT_GE(job.indexOf("SetCursor", from).value_or(*textAt + 1), from) << i;
    EXPECT_LT(job.indexOf("SetCursor", from).value_or(*textAt + 1), *textAt) << "string " << i << " has its own SetCursor";
    EXPECT_EQ(xlstream::AttrNumbers(*cursor, "Point"), (std::vector<double>{300, 400})) << i;
    from = *textAt + 1;
  }
}

}  // namespace
