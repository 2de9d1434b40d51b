// A document printed through the driver's DDI table with its own PDL module and slot tables:
// text in a resident font reaches the job as SetFont and Text, and the fonts go with the device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gd/device_enable.h"
#include "core/gd/driver_state.h"
#include "core/gd/pdev.h"
#include "core/gd/spool_output.h"
#include "pdl/pclxl/device_fonts.h"
#include "plat/engine_builders.h"
#include "plat/kernel.h"
#include "plat/spooler_control.h"
#include "tests/support/session/session_host.h"
#include "tests/support/text/device_font_list.h"
#include "tests/support/xlstream/xl_attribute_readers.h"
#include "tests/support/xlstream/xl_job_view.h"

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
  }


  // One page with each line in its resident face; the spooled job.
  std::vector<BYTE> PrintPage(const std::vector<Line>& lines) {
    EXPECT_TRUE(host.StartSpoolerJob());
    EXPECT_TRUE(host.StartDoc());
    EXPECT_TRUE(host.StartPage()) << GetLastError();
    auto queryFont = host.Ddi<PFN_QueryFont>(INDEX_DrvQueryFont);
    auto textOut = host.Ddi<PFN_TextOut>(INDEX_DrvTextOut);
    EXPECT_NE(queryFont, nullptr);
    EXPECT_NE(textOut, nullptr);
    const RECTL page{0, 0, 4000, 6000};
    CLIPOBJ* clip = EngBld_TrivialClip(&page);
    BRUSHOBJ* black = EngBld_SolidBrush(0);
    for (const Line& line : lines) {
      if (queryFont == nullptr || textOut == nullptr) break;
      ULONG_PTR id = 0;
      const IFIMETRICS* ifi = queryFont(reinterpret_cast<DHPDEV>(host.pdev()), 0, line.face, &id);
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
  // After the host: its set-up would otherwise replace the built-in PDL query and slot sources.
  texttest::DriverFileScope driverFile;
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
  auto queryFont = host.Ddi<PFN_QueryFont>(INDEX_DrvQueryFont);
  auto textOut = host.Ddi<PFN_TextOut>(INDEX_DrvTextOut);
  ASSERT_NE(queryFont, nullptr);
  ASSERT_NE(textOut, nullptr);
  ULONG_PTR id = 0;
  const IFIMETRICS* ifi = queryFont(reinterpret_cast<DHPDEV>(host.pdev()), 0, 1, &id);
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
  auto queryFont = host.Ddi<PFN_QueryFont>(INDEX_DrvQueryFont);
  auto textOut = host.Ddi<PFN_TextOut>(INDEX_DrvTextOut);
  ASSERT_NE(queryFont, nullptr);
  ASSERT_NE(textOut, nullptr);
  ULONG_PTR id = 0;
  const IFIMETRICS* ifi = queryFont(reinterpret_cast<DHPDEV>(host.pdev()), 0, 1, &id);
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
  auto queryFont = host.Ddi<PFN_QueryFont>(INDEX_DrvQueryFont);
  auto textOut = host.Ddi<PFN_TextOut>(INDEX_DrvTextOut);
  ASSERT_NE(queryFont, nullptr);
  ASSERT_NE(textOut, nullptr);
  ULONG_PTR id = 0;
  const IFIMETRICS* ifi = queryFont(reinterpret_cast<DHPDEV>(host.pdev()), 0, 1, &id);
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

TEST_F(ResidentText, DisablingTheDeviceTakesItsFontList) {
  host.DisableSurface();
  PDEV* pdev = host.pdev();
  host.DisablePdev();
  (void)pdev;  // the device is gone; ASan runs check that its fonts went back to its heap
  SUCCEED();
}

}  // namespace
