// Jobs printed end to end through the driver by the xlprint host, decoded and checked.
//
// The host loads the driver file from the build's driver directory, as the command line does, and
// drives it in this process: device session, configuration library, PDL module, job header and
// drawing layers are the driver's own.
#include <gtest/gtest.h>
#include <png.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "encoding/jobattr/jpk_items.h"
#include "plat/path_translation.h"
#include "support/image/png_file.h"
#include "support/rendering/rendered_pages.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_listing.h"
#include "plat/registry.h"
#include "tools/xlprint/print_job.h"
#include "tools/xlprint/sample_job.h"

namespace {

struct Model {
  const char* dataFile;
  bool colour;
  bool packetFramed;
  uint32_t id;
};
constexpr Model kMonoPjl{"KYQ2048.QMD", false, false, 2048};
constexpr Model kColourPjl{"KYQ2081.QMD", true, false, 2081};
constexpr Model kColourPacket{"KYQ2065.QMD", true, true, 2065};
constexpr Model kMonoPacket{"KYQ2072.QMD", false, true, 2072};

// What `xldump --check --model ID` says of a whole job: the strict protocol rules, the
// departures held to the model they are allowed on, and a complete job.
std::string StrictCheckErrors(const std::vector<uint8_t>& bytes, const Model& model) {
  xldump::DecodeOptions options;
  options.model = model.id;
  options.requireCompleteJob = true;
  const xldump::Decoding d = xldump::Decode(bytes, options);
  return xldump::FormatErrors(d);
}

class XlprintEndToEnd : public ::testing::Test {
 protected:

  static JobDescription Sample() {
    JobDescription job;
    std::string error;
    EXPECT_TRUE(ParseJobDescription(SampleJobText(), "sample", "", &job, &error)) << error;
    return job;
  }

  static JobDescription JobFile(const std::string& name) {
    std::ifstream in(std::string(XL_E2E_JOBS) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    JobDescription job;
    std::string error;
    EXPECT_TRUE(ParseJobDescription(text.str(), name, XL_E2E_JOBS, &job, &error)) << error;
    return job;
  }

  // `renders`: the job takes no departure the interpreter refuses (a printer's own size code).
  static bool Print(const Model& model, const JobDescription& job, const std::vector<PrintSetting>& settings,
                    bool skipRefused, PrintOutcome* outcome, std::string* error, bool renders = true) {
    PrintRequest request;
    request.host.driverDir = DefaultDriverDirectory();
    request.host.printerName = u"e2e printer";
    request.host.dataFile = XlUtf16FromUtf8(model.dataFile);
    request.host.verbose = std::getenv("XL_E2E_VERBOSE") != nullptr;
    request.settings = settings;
    request.play.skipRefused = skipRefused;
    const bool printed = PrintJobThroughDriver(request, job, outcome, error);
    // Every job these tests print is one any conforming interpreter takes.
    if (printed) {
      EXPECT_EQ(StrictCheckErrors(outcome->bytes, model), "") << model.dataFile;
      if (renders) rendering::ExpectRendersCleanly(outcome->bytes, model.dataFile);
    }
    return printed;
  }

  // The job file printed on the model with the settings, decoded; a job that does not print is a
  // failure and decodes as empty.
  static xlstream::JobView PrintedView(const Model& model, const char* jobFile, const std::vector<PrintSetting>& settings) {
    PrintOutcome outcome;
    std::string error;
    EXPECT_TRUE(Print(model, JobFile(jobFile), settings, false, &outcome, &error)) << error;
    return xlstream::JobView(outcome.bytes);
  }
  // The model's own one-page job: the packet page on a packet-framed model, else the mono lines.
  static xlstream::JobView ModelPageView(const Model& model, const std::vector<PrintSetting>& settings) {
    return PrintedView(model, model.packetFramed ? "packet_page.job" : "mono_lines.job", settings);
  }
  // The first value byte of a packet attribute, -1 when the job has none.
  static int FirstAttributeByte(const xlstream::JobView& v, uint16_t id) {
    const xldump::PacketAttribute* a = v.packetAttribute(id);
    return a != nullptr && !a->value.empty() ? int{a->value[0]} : -1;
  }

  // The framing every job shares: PJL job start and end around one session of `pages` pages.
  static void ExpectJobFrame(const xlstream::JobView& view, const Model& model, size_t pages, const std::string& name) {
    ASSERT_TRUE(view.ok()) << view.errorText();
    if (!model.packetFramed) {
      EXPECT_GE(view.uelCount(), 2u);
      EXPECT_NE(view.findPjl("@PJL JOB NAME=\"" + name + "\""), nullptr);
      EXPECT_NE(view.findPjl("@PJL COMMENT KYRPJL SET DOCNAME=\"" + name + "\""), nullptr);
      EXPECT_NE(view.findPjl("@PJL ENTER LANGUAGE=PCLXL"), nullptr);
      EXPECT_NE(view.findPjl("@PJL EOJ"), nullptr);
    }
    ASSERT_NE(view.streamHeader(), nullptr);
    EXPECT_EQ(view.count("BeginSession"), 1u);
    EXPECT_EQ(view.count("EndSession"), 1u);
    EXPECT_EQ(view.count("BeginPage"), pages);
    EXPECT_EQ(view.count("EndPage"), pages);
    EXPECT_TRUE(view.containsInOrder({"BeginSession", "OpenDataSource", "BeginPage", "EndPage", "CloseDataSource", "EndSession"}));
    for (const auto* page : view.all("BeginPage")) {
      EXPECT_TRUE(xlstream::HasAttr(*page, "MediaSize") || xlstream::HasAttr(*page, "CustomMediaSize"));
      EXPECT_TRUE(xlstream::HasAttr(*page, "Orientation"));
    }
    ASSERT_NE(view.first("SetColorSpace"), nullptr);
    EXPECT_TRUE(xlstream::AttrEnum(*view.first("SetColorSpace"), "ColorSpace").has_value());
  }
};

// The sample prints whole on every kind of model, the slanted image among it (the engine draws it
// for the vector surface, which does not hook the parallelogram blit).
TEST_F(XlprintEndToEnd, SampleJobOnEveryModelDecodesCleanly) {
  const JobDescription job = Sample();
  for (const Model& model : {kMonoPjl, kColourPjl, kColourPacket, kMonoPacket}) {
    SCOPED_TRACE(model.dataFile);
    PrintOutcome outcome;
    std::string error;
    ASSERT_TRUE(Print(model, job, {}, true, &outcome, &error)) << error;
    EXPECT_EQ(outcome.pages, 2u);
    xlstream::JobView view(outcome.bytes);
    ExpectJobFrame(view, model, 2, "xlprint sample");
    // Pens and brushes of the sample: styled and wide lines, joins and caps, Béziers, clips.
    EXPECT_GE(view.count("PaintPath"), 5u);
    EXPECT_GE(view.count("BezierRelPath"), 1u);
    EXPECT_GE(view.count("SetLineDash"), 3u);
    EXPECT_GE(view.count("SetClipRectangle"), 1u);
    for (const char* op : {"SetPenWidth", "SetLineJoin", "SetLineCap", "SetFillMode", "SetBrushSource", "SetPenSource"})
      EXPECT_GE(view.count(op), 1u) << op;
    EXPECT_EQ(outcome.played.itemsSkipped, 0u);
    // Every hatch (the pen's among them) and pattern of the sample is a raster pattern.
    EXPECT_GE(view.count("BeginRastPattern"), 11u);
    // The image at one device pixel a pixel goes out as a raster image.
    EXPECT_GE(view.count("ReadImage"), 1u);
    EXPECT_TRUE(view.containsInOrder({"BeginImage", "ReadImage", "EndImage"}));
    // The second page comes after the application reset the device to landscape; the job
    // goes on in the same session.
    const auto pages = view.all("BeginPage");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(xlstream::AttrEnum(*pages[0], "Orientation").value_or(""), "ePortraitOrientation");
    EXPECT_EQ(xlstream::AttrEnum(*pages[1], "Orientation").value_or(""), "eLandscapeOrientation");
    // Resident-font text goes out as its characters in the printer's font; TrueType text in
    // fonts downloaded before it, one a face.
    std::vector<std::string> texts;
    for (const auto* text : view.all("Text")) texts.push_back(xlstream::AttrText(*text, "TextData").value_or(""));
    for (const char* resident : {"Courier, resident in the printer", "Univers, resident in the printer", "End of the sample job."})
      EXPECT_NE(std::find(texts.begin(), texts.end(), resident), texts.end()) << resident;
    EXPECT_GE(view.count("SetFont"), 6u);
    EXPECT_GE(view.fonts().size(), 3u);
    EXPECT_GE(view.chars().size(), 20u);
    EXPECT_TRUE(view.containsInOrder({"BeginFontHeader", "EndFontHeader", "BeginChar", "ReadChar", "EndChar", "SetFont", "Text"}));
  }
}

TEST_F(XlprintEndToEnd, JobFilesForMonoAndColourModels) {
  struct Case {
    Model model;
    const char* file;
    const char* document;
    size_t pages;
    size_t paints;
    const char* residentText;  // text in a resident font, nullptr: none
    size_t fonts;              // TrueType fonts downloaded
    size_t images;
  } cases[] = {
      {kMonoPjl, "mono_lines.job", "mono lines", 2, 8, "Mono lines, page two", 0, 0},
      {kColourPjl, "colour_shapes.job", "colour shapes", 1, 4, nullptr, 1, 1},
      {kColourPacket, "packet_page.job", "packet page", 1, 2, "Packet page", 1, 1},
      {kMonoPacket, "packet_page.job", "packet page", 1, 2, "Packet page", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model.dataFile) + " " + c.file);
    PrintOutcome outcome;
    std::string error;
    ASSERT_TRUE(Print(c.model, JobFile(c.file), {}, false, &outcome, &error)) << error;
    xlstream::JobView view(outcome.bytes);
    ExpectJobFrame(view, c.model, c.pages, c.document);
    EXPECT_GE(view.count("PaintPath") + view.count("Rectangle"), c.paints);
    EXPECT_EQ(outcome.played.itemsSkipped, 0u);
    if (c.residentText != nullptr) {
      bool found = false;
      for (const auto* text : view.all("Text")) found = found || xlstream::AttrText(*text, "TextData") == c.residentText;
      EXPECT_TRUE(found) << c.residentText;
    }
    EXPECT_EQ(view.fonts().size(), c.fonts);
    if (c.fonts != 0) {
      EXPECT_TRUE(view.containsInOrder({"BeginFontHeader", "BeginChar", "SetFont", "Text"}));
    }
    EXPECT_GE(view.count("BeginImage"), c.images);
  }
}

// A hairline the driver declines as a LineTo is stroked as a path, as the engine does.
// A job with every item kind passes the strict protocol check on every model (Print checks it)
// and draws every item.
TEST_F(XlprintEndToEnd, EveryItemKindPassesTheStrictCheckOnEveryModel) {
  for (const Model& model : {kMonoPjl, kColourPjl, kColourPacket, kMonoPacket}) {
    SCOPED_TRACE(model.dataFile);
    PrintOutcome outcome;
    std::string error;
    ASSERT_TRUE(Print(model, JobFile("every_item.job"), {}, false, &outcome, &error)) << error;
    EXPECT_EQ(outcome.played.itemsSkipped, 0u);
    xlstream::JobView view(outcome.bytes);
    ExpectJobFrame(view, model, 2, "every item");
    for (const char* op : {"Text", "PaintPath", "BeginImage", "BeginRastPattern", "BeginFontHeader", "ReadChar"})
      EXPECT_GE(view.count(op), 1u) << op;
    // Only the colour models name the colour space in BeginPage (the strict check holds each
    // such page to the SetColorSpace that must follow it).
    for (const auto* page : view.all("BeginPage")) EXPECT_EQ(xlstream::HasAttr(*page, "ColorSpace"), model.colour);
  }
}

// A line in a resident face is spaced by that face's widths: each XSpacingData step against the
// advance of the metric-compatible free face (read by FreeType) at the line's character size.
TEST_F(XlprintEndToEnd, ResidentTextFollowsTheFacesWidths) {
  struct Face {
    const char* device;
    const char* file;  // the free face the resident metrics are measured from
    const char* text;
  } faces[] = {
      {"Univers", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", "Univers: iIlW mM 0123, AVATAR."},
      {"Courier", "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf", "Courier: iIlW mM 0123, AVATAR."},
  };
  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  std::string jobText = "document \"widths\"\npage\n";
  int y = 600;
  for (const Face& f : faces) {
    jobText += "text 600," + std::to_string(y) + " font=device:" + f.device + " size=12 \"" + f.text + "\"\n";
    y += 300;
  }
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription(jobText, "widths.job", "", &job, &error)) << error;
  for (const Model& model : {kMonoPjl, kColourPjl, kColourPacket, kMonoPacket}) {
    SCOPED_TRACE(model.dataFile);
    PrintOutcome outcome;
    ASSERT_TRUE(Print(model, job, {}, false, &outcome, &error)) << error;
    xlstream::JobView view(outcome.bytes);
    for (const Face& f : faces) {
      SCOPED_TRACE(f.device);
      FT_Face face;
      ASSERT_EQ(FT_New_Face(library, f.file, 0, &face), 0) << f.file;
      std::optional<size_t> at;
      for (size_t i = 0; i < view.operators().size() && !at; ++i) {
        const auto& op = view.operators()[i];
        if (op.name() && std::string(op.name()) == "Text" && xlstream::AttrText(op, "TextData") == f.text) at = i;
      }
      ASSERT_TRUE(at.has_value());
      const xldump::Operator& text = view.operators()[*at];
      const xldump::Operator* font = view.lastBefore("SetFont", *at);
      ASSERT_NE(font, nullptr);
      const double em = xlstream::AttrReal(*font, "CharSize").value_or(0);  // dots
      ASSERT_GT(em, 0);
      const std::vector<double> steps = xlstream::AttrNumbers(text, "XSpacingData").value_or(std::vector<double>{});
      const std::string chars = f.text;
      ASSERT_EQ(steps.size(), chars.size());
      for (size_t i = 0; i + 1 < chars.size(); ++i) {
        ASSERT_EQ(FT_Load_Char(face, static_cast<unsigned char>(chars[i]), FT_LOAD_NO_SCALE), 0);
        const double width = static_cast<double>(face->glyph->metrics.horiAdvance) * em / face->units_per_EM;
        EXPECT_NEAR(steps[i], width, 1.0) << "'" << chars[i] << "' at " << i;
      }
      FT_Done_Face(face);
    }
  }
  FT_Done_FreeType(library);
}

TEST_F(XlprintEndToEnd, AHairlineTheDriverDeclinesIsStrokedAsAPath) {
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription("document \"hairline\"\npage\nline 600,600 3000,600 pen=0\n", "hairline", "",
                                  &job, &error))
      << error;
  PrintOutcome outcome;
  ASSERT_TRUE(Print(kMonoPjl, job, {}, false, &outcome, &error)) << error;
  EXPECT_EQ(outcome.played.itemsSkipped, 0u);
  xlstream::JobView view(outcome.bytes);
  ExpectJobFrame(view, kMonoPjl, 1, "hairline");
  EXPECT_TRUE(view.containsInOrder({"BeginPage", "NewPath", "PaintPath", "EndPage"}));
}

TEST_F(XlprintEndToEnd, DialogSettingsReachThePage) {
  PrintOutcome outcome;
  std::string error;
  ASSERT_TRUE(Print(kMonoPjl, JobFile("mono_lines.job"), {{"orientation", "landscape"}, {"copies", "2"}}, false,
                    &outcome, &error)) << error;
  xlstream::JobView view(outcome.bytes);
  ExpectJobFrame(view, kMonoPjl, 2, "mono lines");
  for (const auto* page : view.all("BeginPage"))
    EXPECT_EQ(xlstream::AttrEnum(*page, "Orientation").value_or(""), "eLandscapeOrientation");

  for (const auto& [paper, media] : {std::pair<std::string, std::string>{"Letter", "eLetterPaper"}, {"a5", "eA5Paper"}}) {
    ASSERT_TRUE(Print(kColourPjl, JobFile("colour_shapes.job"), {{"paper", paper}, {"color", "color"}}, false, &outcome,
                      &error)) << error;
    xlstream::JobView paged(outcome.bytes);
    ASSERT_TRUE(paged.ok()) << paged.errorText();
    ASSERT_NE(paged.first("BeginPage"), nullptr);
    EXPECT_EQ(xlstream::AttrEnum(*paged.first("BeginPage"), "MediaSize").value_or(""), media) << paper;
  }
}

// Every way of putting an image on the page writes a raster image of its own.
TEST_F(XlprintEndToEnd, EveryBlitAndGradientWritesAnImage) {
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription("document \"blits\"\npage\n"
                                  "image file=builtin:gradient 600,600 size=1200x800\n"
                                  "image file=builtin:gradient 600,1600 size=600x400 alpha=128\n"
                                  "image file=builtin:gradient 600,2200 size=600x400 transparent=#0000FF\n"
                                  "image file=builtin:gradient 600,2800 size=600x400 rop=8888 color=black\n"
                                  "image file=builtin:gradient 600,3400 blt=copy\n"
                                  "gradient 600,4000 3000,4300 from=white to=#0040C0\n",
                                  "blits", "", &job, &error))
      << error;
  for (const Model& model : {kMonoPjl, kColourPjl, kColourPacket}) {
    SCOPED_TRACE(model.dataFile);
    PrintOutcome outcome;
    ASSERT_TRUE(Print(model, job, {}, false, &outcome, &error)) << error;
    EXPECT_EQ(outcome.played.itemsDrawn, 6u);
    xlstream::JobView view(outcome.bytes);
    ExpectJobFrame(view, model, 1, "blits");
    EXPECT_GE(view.count("BeginImage"), 6u);
    EXPECT_EQ(view.count("BeginImage"), view.count("EndImage"));
  }
}

// What the engine draws for the driver comes back in the device's own channel order: a red
// gradient prints red, not blue, on the first device and on the one a reset brings. The colour
// model converts to its inks, so the dark end carries less red than it was given.
TEST_F(XlprintEndToEnd, AnEngineDrawnGradientKeepsItsColours) {
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription("document \"red\"\npage\ngradient 600,600 3000,900 from=#FF0000 to=#C00000\n"
                                  "page orientation=landscape\ngradient 600,600 3000,900 from=#FF0000 to=#C00000\n",
                                  "red", "", &job, &error))
      << error;
  PrintOutcome outcome;
  ASSERT_TRUE(Print(kColourPjl, job, {}, false, &outcome, &error)) << error;
  xlstream::JobView view(outcome.bytes);
  ExpectJobFrame(view, kColourPjl, 2, "red");
  for (size_t page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    const xlstream::DecodedRaster raster = view.image(page);
    ASSERT_TRUE(raster.ok) << raster.error;
    ASSERT_EQ(raster.components, 3u);
    ASSERT_EQ(raster.bitsPerComponent, 8u);
    ASSERT_GE(raster.width, 2000u);
    ASSERT_GE(raster.height, 200u);
    // The image may reach one pixel past the shaded rectangle on its right and bottom edges.
    for (size_t y : {size_t{0}, raster.height / 2, raster.height - 2}) {
      const auto& row = raster.rows[y];
      for (size_t x : {size_t{0}, raster.width / 2, raster.width - 2}) {
        const uint8_t* rgb = &row[x * 3];
        EXPECT_GE(rgb[0], 0x80) << "row " << y << " column " << x;
        EXPECT_LE(rgb[2], 0x10) << "row " << y << " column " << x;
      }
    }
  }
}

// An application's colours reach the page in their own channels: the host realises them in the
// device palette's channel order, as the engine does, and the colour models' conversion to their
// inks keeps a red red and a blue blue.
TEST_F(XlprintEndToEnd, PenAndBrushColoursKeepTheirChannels) {
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription("document \"colours\"\npage\nrect 600,1000 2000,2000 fill=solid:#C00000\n"
                                  "line 600,600 3000,600 pen=8 color=#0000C0\n",
                                  "colours", "", &job, &error))
      << error;
  for (const Model& model : {kColourPjl, kColourPacket}) {
    SCOPED_TRACE(model.dataFile);
    PrintOutcome outcome;
    ASSERT_TRUE(Print(model, job, {}, false, &outcome, &error)) << error;
    xlstream::JobView view(outcome.bytes);
    ExpectJobFrame(view, model, 1, "colours");
    // A source whose channel `strong` is above 100 and whose other two are below 40.
    auto sets = [&view](const char* op, size_t strong) {
      for (const auto* source : view.all(op)) {
        const auto found = xlstream::AttrNumbers(*source, "RGBColor");
        if (!found || found->size() != 3 || (*found)[strong] <= 100) continue;
        const std::vector<double>& rgb = *found;
        bool others = true;
        for (size_t i = 0; i < 3; ++i)
          if (i != strong && rgb[i] >= 40) others = false;
        if (others) return true;
      }
      return false;
    };
    EXPECT_TRUE(sets("SetBrushSource", 0));
    EXPECT_TRUE(sets("SetPenSource", 2));
    EXPECT_FALSE(sets("SetBrushSource", 2));
  }
}

// Hatched fills and a hatched pen: each hatch goes out as a raster pattern, defined before the
// paint that selects it as the brush or the pen.
TEST_F(XlprintEndToEnd, HatchedFillsAndPensDefineAndSelectTheirPatterns) {
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription("document \"hatches\"\npage\n"
                                  "line 600,600 3000,600 pen=40 stroke=hatch:cross:black\n"
                                  "rect 600,1000 2000,2000 fill=hatch:diagcross:#C00000\n"
                                  "rect 2400,1000 3800,2000 pen=4 fill=hatch:horizontal:black\n",
                                  "hatches", "", &job, &error))
      << error;
  for (const Model& model : {kMonoPjl, kColourPjl}) {
    SCOPED_TRACE(model.dataFile);
    PrintOutcome outcome;
    ASSERT_TRUE(Print(model, job, {}, false, &outcome, &error)) << error;
    EXPECT_EQ(outcome.played.itemsDrawn, 3u);
    xlstream::JobView view(outcome.bytes);
    ExpectJobFrame(view, model, 1, "hatches");
    ASSERT_GE(view.count("BeginRastPattern"), 3u);
    EXPECT_EQ(view.count("BeginRastPattern"), view.count("EndRastPattern"));
    // The first pattern is the pen's, then the two brushes'.
    for (size_t n = 0; n < 3; ++n) {
      SCOPED_TRACE(n);
      const xlstream::DecodedRaster pattern = view.rastPattern(n);
      ASSERT_TRUE(pattern.ok) << pattern.error;
      ASSERT_FALSE(pattern.rows.empty());
      // A hatch has lines and gaps: neither all ink nor all paper.
      bool zero = false, one = false;
      for (const auto& row : pattern.rows)
        for (uint8_t b : row) zero |= b != 0xFF, one |= b != 0x00;
      EXPECT_TRUE(zero && one);
    }
    // Every pattern is selected by the id it was defined under, as a pen first, then as brushes.
    const auto& ops = view.operators();
    std::vector<std::string> selections;
    for (size_t i = 0; i < ops.size(); ++i) {
      if (std::string_view(ops[i].name()) != "BeginRastPattern") continue;
      const auto id = xlstream::AttrInt(ops[i], "PatternDefineID");
      ASSERT_TRUE(id.has_value());
      for (size_t j = i + 1; j < ops.size(); ++j) {
        const std::string_view name = ops[j].name();
        if ((name == "SetPenSource" || name == "SetBrushSource") &&
            xlstream::AttrInt(ops[j], "PatternSelectID") == id) {
          selections.emplace_back(name);
          break;
        }
      }
    }
    ASSERT_GE(selections.size(), 3u);
    EXPECT_EQ(selections[0], "SetPenSource");
    EXPECT_EQ(selections[1], "SetBrushSource");
    EXPECT_EQ(selections[2], "SetBrushSource");
    EXPECT_EQ(view.count("PaintPath"), 3u);
  }
}

// A custom paper size reaches every page as its width and length in tenths of a millimetre.
TEST_F(XlprintEndToEnd, ACustomPaperSizeReachesEveryPage) {
  for (const Model& model : {kMonoPjl, kColourPacket}) {
    SCOPED_TRACE(model.dataFile);
    PrintOutcome outcome;
    std::string error;
    ASSERT_TRUE(Print(model, JobFile("mono_lines.job"), {{"paper", "150x200mm"}}, false, &outcome, &error)) << error;
    xlstream::JobView view(outcome.bytes);
    ExpectJobFrame(view, model, 2, "mono lines");
    for (const auto* page : view.all("BeginPage")) {
      EXPECT_EQ(xlstream::AttrXY(*page, "CustomMediaSize"), (xlstream::XY{1500, 2000}));
      EXPECT_EQ(xlstream::AttrEnum(*page, "CustomMediaSizeUnits").value_or(""), "eTenthsOfAMillimeter");
    }
  }
}

// Settings that reach the job: the paper source on the page, a booklet's two sides in the header.
TEST_F(XlprintEndToEnd, SourceAndBookletReachTheJob) {
  for (const Model& model : {kMonoPjl, kColourPacket}) {
    SCOPED_TRACE(model.dataFile);
    PrintOutcome outcome;
    std::string error;
    ASSERT_TRUE(Print(model, JobFile("mono_lines.job"), {{"source", "Cassette 1"}}, false, &outcome, &error)) << error;
    xlstream::JobView view(outcome.bytes);
    ExpectJobFrame(view, model, 2, "mono lines");
    for (const auto* page : view.all("BeginPage"))
      EXPECT_EQ(xlstream::AttrEnum(*page, "MediaSource").value_or(""), "eUpperCassette");
  }
  PrintOutcome outcome;
  std::string error;
  ASSERT_TRUE(Print(kMonoPjl, JobFile("mono_lines.job"), {{"booklet", "on"}}, false, &outcome, &error)) << error;
  xlstream::JobView view(outcome.bytes);
  ExpectJobFrame(view, kMonoPjl, 2, "mono lines");
  EXPECT_EQ(view.pjlSet("DUPLEX").value_or(""), "ON");
}

// The extra source of a printer description (500) is in no model's source map: its pages leave
// the tray to the printer, as the automatic source does, instead of asking for the default tray,
// and it is listed under the name of what it does: the printer takes the tray that holds the job's
// medium.
TEST_F(XlprintEndToEnd, TheExtraSourceLeavesTheTrayToThePrinter) {
  for (const Model& model : {kColourPacket, kMonoPacket}) {
    SCOPED_TRACE(model.dataFile);
    PrintOutcome outcome;
    std::string error;
    ASSERT_TRUE(Print(model, JobFile("mono_lines.job"), {{"source", "Auto select by media type"}}, false, &outcome,
                      &error))
        << error;
    xlstream::JobView view(outcome.bytes);
    ExpectJobFrame(view, model, 2, "mono lines");
    for (const auto* page : view.all("BeginPage"))
      EXPECT_EQ(xlstream::AttrEnum(*page, "MediaSource").value_or(""), "eAutoSelect");
  }
}

// The user's department account (the account table of the user's registry hive) reaches the job
// header's login lines on a printer whose device options say it keeps department accounts (option
// word C bit 0x10): the account id as the login user id, the code, padded to its digit count, as
// the password. Without that bit no login line is written.
TEST_F(XlprintEndToEnd, TheDepartmentAccountReachesTheLoginLines) {
  const std::u16string key = u"SOFTWARE\\Kyrel\\PCL6\\e2e printer\\AccountMngTBL";
  BYTE data[40] = {};
  const std::u16string id = u"D42";
  for (size_t i = 0; i < id.size(); ++i) {
    data[4 + 2 * i] = static_cast<BYTE>(id[i]);
  }
  data[20] = 4;   // digits of the code
  data[21] = 17;  // the code, little-endian
  HKEY root = nullptr;
  ASSERT_EQ(RegOpenCurrentUser(KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
  HKEY account = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &account, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(account, u"DATA", 0, REG_BINARY, data, sizeof data);
  RegCloseKey(account);
  const std::string ticket = "@PJL COMMENT KYRPJL SET ";
  for (const char* word : {"16", "0"}) {
    SCOPED_TRACE(word);
    const bool keeps = std::string(word) == "16";
    PrintOutcome outcome;
    std::string error;
    ASSERT_TRUE(Print(kMonoPjl, JobFile("mono_lines.job"), {{"device-option", std::string("OptionWordC=") + word}},
                      false, &outcome, &error))
        << error;
    xlstream::JobView view(outcome.bytes);
    ASSERT_TRUE(view.ok()) << view.errorText();
    EXPECT_EQ(view.findPjl(ticket + "USERID=D42") != nullptr, keeps);
    EXPECT_EQ(view.findPjl(ticket + "USERPWD=0017") != nullptr, keeps);
    if (!keeps) {
      EXPECT_EQ(view.findPjl(ticket + "USERID="), nullptr);
    }
  }
  RegDeleteKeyW(root, key.c_str());
  RegCloseKey(root);
}

// Collation reaches the driver where it takes it from, its finishing flags: the sorter mode of the
// PJL-framed models, the packets' collate item (Collation) of the packet-framed ones.
TEST_F(XlprintEndToEnd, CollationReachesTheJob) {
  for (const Model& model : {kMonoPjl, kColourPjl, kColourPacket, kMonoPacket}) {
    SCOPED_TRACE(model.dataFile);
    for (const char* collate : {"on", "off"}) {
      SCOPED_TRACE(collate);
      const bool on = std::string(collate) == "on";
      PrintOutcome outcome;
      std::string error;
      ASSERT_TRUE(Print(model, JobFile("mono_lines.job"), {{"copies", "2"}, {"collate", collate}}, false, &outcome,
                        &error))
          << error;
      xlstream::JobView view(outcome.bytes);
      ASSERT_TRUE(view.ok()) << view.errorText();
      if (model.packetFramed) {
        const xldump::PacketAttribute* item = view.packetAttribute(jpk_attribute::Collation);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->value, (std::vector<uint8_t>{static_cast<uint8_t>(on ? 0x0B : 0x0F)}));
      } else {
        EXPECT_EQ(view.ticket("SORTERMODE").value_or("absent"), on ? "GENERICON" : "GROUP");
      }
    }
  }
}

// Finishing, layout and identity settings reach the job header: as ticket lines on the
// PJL-framed models, as job-attribute items on the packet-framed one.
TEST_F(XlprintEndToEnd, FinishingLayoutAndIdentityReachTheJob) {
  struct TicketCase {
    Model model;
    std::vector<PrintSetting> settings;
    const char* key;
    const char* value;
  } tickets[] = {
      {kMonoPjl, {{"nup", "4"}}, "NUPHINT", "4"},
      {kColourPjl, {{"nup", "16"}}, "NUPHINT", "16"},
      {kMonoPjl, {{"booklet", "on"}}, "BOOKLET", "GENERICON"},
      {kMonoPjl, {{"user", "alice"}}, "USERNAME", "\"alice\""},
  };
  for (const auto& c : tickets) {
    SCOPED_TRACE(std::string(c.model.dataFile) + " " + c.settings[0].name + " " + c.settings[0].value);
    PrintOutcome outcome;
    std::string error;
    ASSERT_TRUE(Print(c.model, JobFile("mono_lines.job"), c.settings, false, &outcome, &error)) << error;
    xlstream::JobView view(outcome.bytes);
    ExpectJobFrame(view, c.model, 2, "mono lines");
    EXPECT_EQ(view.ticket(c.key).value_or(""), c.value);
  }

  // A quote in the user's name cannot end the ticket's value early.
  {
    PrintOutcome quoted;
    std::string why;
    ASSERT_TRUE(Print(kMonoPjl, JobFile("mono_lines.job"), {{"user", "eve\" SET X=1"}}, false, &quoted, &why)) << why;
    const std::string value = xlstream::JobView(quoted.bytes).ticket("USERNAME").value_or("");
    ASSERT_GE(value.size(), 2u);
    EXPECT_EQ(std::count(value.begin(), value.end(), '"'), 2) << value;
    EXPECT_EQ(value.front(), '"');
    EXPECT_EQ(value.back(), '"');
  }

  // The job is shown under the name it is given.
  PrintOutcome outcome;
  std::string error;
  ASSERT_TRUE(Print(kMonoPjl, JobFile("mono_lines.job"), {{"job-name", "Q3 report"}}, false, &outcome, &error)) << error;
  ExpectJobFrame(xlstream::JobView(outcome.bytes), kMonoPjl, 2, "Q3 report");

  // Packet framing: each finishing process turns the finishing item into a record of its own,
  // unlike the job without finishing.
  ASSERT_TRUE(Print(kColourPacket, JobFile("packet_page.job"), {{"paper", "A4"}}, false, &outcome, &error)) << error;
  const xlstream::JobView plain(outcome.bytes);
  const xldump::PacketAttribute* none = plain.packetAttribute(jpk_attribute::FinishingList);
  ASSERT_NE(none, nullptr);
  std::vector<std::vector<uint8_t>> records{none->value};
  // The printer's device options install the finisher that punches, folds and staples (the merge
  // of the job's devmode keeps only what an installed finisher can do); Z-folding takes a paper
  // large enough to fold.
  const std::vector<PrintSetting> finisher = {{"device-option", "FinisherCode=46"}, {"device-option", "AccessoryFlags=518"}};
  const PrintSetting punch{"punch", "left"}, fold{"fold", "on"}, staple{"staple", "9"};
  for (const PrintSetting& setting : {punch, fold, staple}) {
    SCOPED_TRACE(setting.name);
    std::vector<PrintSetting> settings = finisher;
    settings.push_back({"paper", setting.name == fold.name ? "A3" : "A4"});
    settings.push_back(setting);
    ASSERT_TRUE(Print(kColourPacket, JobFile("packet_page.job"), settings, false, &outcome, &error)) << error;
    xlstream::JobView view(outcome.bytes);
    ExpectJobFrame(view, kColourPacket, 1, "packet page");
    const xldump::PacketAttribute* finishing = view.packetAttribute(jpk_attribute::FinishingList);
    ASSERT_NE(finishing, nullptr);
    EXPECT_GT(finishing->value.size(), 1u);
    for (const auto& other : records) EXPECT_NE(finishing->value, other);
    records.push_back(finishing->value);
  }
  ASSERT_TRUE(Print(kColourPacket, JobFile("packet_page.job"), {{"user", "alice"}}, false, &outcome, &error)) << error;
  xlstream::JobView view(outcome.bytes);
  const xldump::PacketAttribute* owner = view.packetAttribute(jpk_attribute::OwnerName);
  ASSERT_NE(owner, nullptr);
  EXPECT_NE(std::string(owner->value.begin(), owner->value.end()).find("alice"), std::string::npos);
}

// Settings of the model option module's block, set as an application sets them (the block of
// its devmode reached through the configuration library, the installed options through the
// printer's device options), reach the job's header on both framings.
TEST_F(XlprintEndToEnd, ModuleSettingsAndDeviceOptionsReachTheJob) {
  const auto print = &ModelPageView;
  const auto firstByte = &FirstAttributeByte;

  // The printer's capability word, which the model option module computes per model and option
  // level, decides the image-shift items: present on both framings of these models.
  {
    const xlstream::JobView pjl = print(kMonoPjl, {});
    ExpectJobFrame(pjl, kMonoPjl, 2, "mono lines");
    for (const char* key : {"FRONTSIDEXIMAGESHIFT", "FRONTSIDEYIMAGESHIFT", "BACKSIDEXIMAGESHIFT", "BACKSIDEYIMAGESHIFT"})
      EXPECT_EQ(pjl.ticket(key).value_or("absent"), "0") << key;
    const xlstream::JobView packets = print(kColourPacket, {});
    for (uint16_t id : {2040, 2041, 2313}) EXPECT_NE(packets.packetAttribute(id), nullptr) << id;
  }

  // Perfect binding: the job header writes its lines only where the capability word has the
  // perfect binder (option level 2 of this model), and then reads the job's switch, which the
  // merge keeps only when the device options have the binder installed (accessory bit 0x100).
  // The colour model has no binder at any option level: its binding mode stays off.
  {
    EXPECT_FALSE(print(kMonoPjl, {{"perfect-binding", "on"}}).ticket("PERFECTBINDING").has_value());
    EXPECT_EQ(print(kMonoPjl, {{"option-level", "2"}}).ticket("PERFECTBINDING").value_or(""), "GENERICOFF");
    const xlstream::JobView on =
        print(kMonoPjl, {{"option-level", "2"}, {"device-option", "AccessoryFlags=256"}, {"perfect-binding", "on"}});
    EXPECT_EQ(on.ticket("PERFECTBINDING").value_or(""), "GENERICON");
    EXPECT_EQ(on.ticket("LAYOUTPERFECTBINDING").value_or(""), "LEFTFACE");
    EXPECT_EQ(print(kMonoPjl, {{"option-level", "2"}, {"perfect-binding", "on"}}).ticket("PERFECTBINDING").value_or(""),
              "GENERICOFF");
    EXPECT_EQ(firstByte(print(kColourPacket, {}), 2176), 1);
    EXPECT_EQ(firstByte(print(kColourPacket, {{"device-option", "AccessoryFlags=768"}, {"perfect-binding", "on"}}), 2176), 1);
  }

  // The output bin of the block: a ticket line on the PJL-framed model, the output item on the
  // packet-framed one. The merge keeps a bin that the installed finisher has; without one the
  // job goes to the printer's own tray.
  {
    const PrintSetting pjlFinisher{"device-option", "FinisherCode=40"};
    EXPECT_EQ(print(kMonoPjl, {}).ticket("OUTPUTBIN").value_or(""), "AUTO");
    EXPECT_EQ(print(kMonoPjl, {pjlFinisher, {"bin", "4"}}).ticket("OUTPUTBIN").value_or(""), "FINISHER1");
    EXPECT_EQ(print(kMonoPjl, {pjlFinisher, {"bin", "9"}}).ticket("OUTPUTBIN").value_or(""), "FINISHER2");
    EXPECT_EQ(print(kMonoPjl, {{"bin", "4"}}).ticket("OUTPUTBIN").value_or(""), "AUTO");
    const int plain = firstByte(print(kMonoPacket, {}), 2009);
    const int finisher = firstByte(print(kMonoPacket, {{"device-option", "FinisherCode=46"}, {"bin", "4"}}), 2009);
    EXPECT_NE(plain, -1);
    EXPECT_NE(finisher, -1);
    EXPECT_NE(finisher, plain);
  }
}

// Device options of the printer that the job control reads, set by their names in the
// printer's device options: the user-name source names the job after the computer, and the
// option byte's login bit makes the job carry the login lines with the printer's stored login.
TEST_F(XlprintEndToEnd, JobControlDeviceOptionsReachTheJob) {
  auto print = [](const std::vector<PrintSetting>& settings) { return PrintedView(kMonoPjl, "mono_lines.job", settings); };
  const xlstream::JobView plain = print({});
  const xlstream::JobView computer = print({{"device-option", "UserNameSource=1"}});
  ExpectJobFrame(computer, kMonoPjl, 2, "mono lines");
  ASSERT_TRUE(plain.ticket("USERNAME").has_value());
  ASSERT_TRUE(computer.ticket("USERNAME").has_value());
  EXPECT_NE(*computer.ticket("USERNAME"), *plain.ticket("USERNAME")) << "the computer's name, not the job owner's";

  EXPECT_FALSE(plain.ticket("USERID").has_value());
  const xlstream::JobView login = print({{"device-option", "LoginOptionByte=16"}});
  ExpectJobFrame(login, kMonoPjl, 2, "mono lines");
  EXPECT_TRUE(login.ticket("USERID").has_value());
  EXPECT_TRUE(login.ticket("USERPWD").has_value());
}

// Fields the job control knows by names of its own (the image shifts, the staple remap, the
// ticket media type, the gray-palette image option), set by their names in the block as an
// application sets them, change the job where those readers put them.
TEST_F(XlprintEndToEnd, BlockFieldsTheJobControlReadsReachTheJob) {
  const auto print = &ModelPageView;
  const auto firstByte = &FirstAttributeByte;

  // The four shifts go out negated; the merge keeps them only while flag-word bit 0x10000000
  // (0x10400000 with the model's own 0x400000) carries them.
  const std::vector<PrintSetting> shifts = {{"module-setting", "Sec4Field21=12"}, {"module-setting", "Sec4Field24=-7"}};
  std::vector<PrintSetting> carried = shifts;
  carried.push_back({"module-setting", "SettingsFlags=272629760"});
  const xlstream::JobView shifted = print(kMonoPjl, carried);
  EXPECT_EQ(shifted.ticket("FRONTSIDEXIMAGESHIFT").value_or("absent"), "-12");
  EXPECT_EQ(shifted.ticket("BACKSIDEYIMAGESHIFT").value_or("absent"), "7");
  EXPECT_EQ(shifted.ticket("FRONTSIDEYIMAGESHIFT").value_or("absent"), "0");
  EXPECT_EQ(print(kMonoPjl, shifts).ticket("FRONTSIDEXIMAGESHIFT").value_or("absent"), "0");

  // Mixed paper sizes turn the staple remap on: the binding edge is the page layout's code.
  EXPECT_EQ(firstByte(print(kMonoPacket, {}), 2016), 4);
  EXPECT_EQ(firstByte(print(kMonoPacket, {{"module-setting", "MixedSizeMode=1"}}), 2016), 6);

  // A profile that takes the ticket values describes the sheet by the block's media type: media
  // 3 is code 8, the default media 4 code 4.
  const Model ticketValues{"KYQ2070.QMD", false, true, 2070};
  EXPECT_EQ(firstByte(print(ticketValues, {}), 2029), 4);
  EXPECT_EQ(firstByte(print(ticketValues, {{"module-setting", "TransparencyMediaType=3"}}), 2029), 8);

  // The gray-palette option, off by default on this model and the user's to switch on: the
  // monochrome image goes out as 8-bit gray in place of 1-bit halftone.
  EXPECT_EQ(print(kMonoPacket, {}).image().bitsPerComponent, 1u);
  EXPECT_EQ(print(kMonoPacket, {{"module-setting", "ImageFlags=2177"}}).image().bitsPerComponent, 8u);
}

// Every field of the module's settings block that a ticket line or a packet item of these
// models reads, set by its name in the job's devmode as an application would, is found in the
// decoded job; a job without it has the line or item in another form.
TEST_F(XlprintEndToEnd, EachBlockFieldReachesItsTicketLineOrPacketItem) {
  auto print = [this](const Model& model, const std::vector<PrintSetting>& settings) {
    PrintOutcome outcome;
    std::string error;
    EXPECT_TRUE(Print(model, JobFile(model.packetFramed ? "packet_page.job" : "mono_lines.job"), settings, false,
                      &outcome, &error))
        << error;
    return xlstream::JobView(outcome.bytes);
  };
  // Fields that only a finisher can carry out name the finisher the device options must have:
  // the merge of the devmode keeps them only then.
  const std::vector<PrintSetting> none;
  const std::vector<PrintSetting> binFinisher = {{"device-option", "FinisherCode=40"}};
  const std::vector<PrintSetting> folder = {{"device-option", "FinisherCode=46"}, {"device-option", "AccessoryFlags=2"}};
  struct TicketCase {
    const char* field;  // NAME=VALUE of --module-setting
    const char* key;
    const char* value;
    const std::vector<PrintSetting>& options;
  } tickets[] = {
      {"SettingsFlags=1", "SORTERMODE", "GROUPWOSHIFT", none}, {"LineControl=1", "LINECONTROL", "GENERICON", none},
      {"TrimFlags=1", "TRIMMING", "GENERICON", none},          {"OutputBin=4", "OUTPUTBIN", "FINISHER1", binFinisher},
      {"PrintFace=1", "PRINTFACE", "FACEDOWN", none},          {"Refine=1", "REFINE", "GENERICON", none},
      {"SetCount=2", "SHIFTNUMBER", "2", none},                {"PageOrder=1", "PAGEORDER", "REVERSE", none},
      {"FoldMode=1", "CFOLD", "GENERICON", folder},            {"InsertFlags=1", "FRONTCOVERMODE", "BLANK", none},
      {"ChapterPages=1", "CHAPTERSTART", "1", none},           {"LoginMode=2", "USERID", "", none},
  };
  const xlstream::JobView plainPjl = print(kMonoPjl, {});
  for (const TicketCase& c : tickets) {
    SCOPED_TRACE(c.field);
    std::vector<PrintSetting> settings = c.options;
    settings.push_back({"module-setting", c.field});
    const xlstream::JobView view = print(kMonoPjl, settings);
    ExpectJobFrame(view, kMonoPjl, 2, "mono lines");
    EXPECT_EQ(view.ticket(c.key).value_or("absent"), c.value);
    EXPECT_NE(plainPjl.ticket(c.key).value_or("absent"), c.value);
  }
  // The resolution mode's 2400-by-600 bit goes into a plain PJL line.
  EXPECT_EQ(print(kMonoPjl, {{"module-setting", "ResolutionMode=2"}}).pjlSet("RESOLUTION").value_or(""), "2400x600");
  EXPECT_NE(plainPjl.pjlSet("RESOLUTION").value_or(""), "2400x600");

  // This model has neither a perfect binder nor the offset feature at any option level: the
  // merge turns both switches off, and their items come out as in the job without them.
  const std::vector<PrintSetting> packetFinisher = {{"device-option", "FinisherCode=46"}};
  const std::vector<PrintSetting> binder = {{"device-option", "AccessoryFlags=256"}};
  struct ItemCase {
    const char* field;
    uint16_t id;
    int firstByte;  // -1: only "differs from the job without the field"
    const std::vector<PrintSetting>& options;
    bool reaches = true;  // false: the printer cannot do it, the item is the plain job's
  } items[] = {
      {"LineControl=1", jpk_attribute::LineControl, 1, none},
      {"OutputBin=4", jpk_attribute::OutputKind, 0x6A, packetFinisher},
      {"PrintFace=1", jpk_attribute::PrintFace, 2, none},
      {"PerfectBinding=1", jpk_attribute::BindingMode, 1, binder, false},
      {"OffsetOn=1", jpk_attribute::SortOffsetMode, -1, none, false},
      {"FoldMode=1", jpk_attribute::FinishingList, -1, folder},
      {"InsertFlags=1", jpk_attribute::FrontCover, 2, none},
  };
  const xlstream::JobView plainPackets = print(kMonoPacket, {});
  for (const ItemCase& c : items) {
    SCOPED_TRACE(c.field);
    std::vector<PrintSetting> settings = c.options;
    settings.push_back({"module-setting", c.field});
    const xlstream::JobView view = print(kMonoPacket, settings);
    ExpectJobFrame(view, kMonoPacket, 1, "packet page");
    const xldump::PacketAttribute* with = view.packetAttribute(c.id);
    const xldump::PacketAttribute* without = plainPackets.packetAttribute(c.id);
    ASSERT_NE(with, nullptr);
    ASSERT_FALSE(with->value.empty());
    if (c.firstByte >= 0) {
      EXPECT_EQ(with->value[0], c.firstByte);
    }
    if (without != nullptr && c.reaches) {
      EXPECT_NE(with->value, without->value);
    } else if (!c.reaches) {
      ASSERT_NE(without, nullptr);
      EXPECT_EQ(with->value, without->value);
    }
  }
  // The resolution item follows the job's resolution: the merge derives its bits from it.
  const xlstream::JobView fine = print(kMonoPacket, {{"resolution", "1200"}});
  const xldump::PacketAttribute* fineItem = fine.packetAttribute(jpk_attribute::Resolution);
  const xldump::PacketAttribute* plainItem = plainPackets.packetAttribute(jpk_attribute::Resolution);
  ASSERT_NE(fineItem, nullptr);
  ASSERT_NE(plainItem, nullptr);
  EXPECT_NE(fineItem->value, plainItem->value);
}

// A paper source that the printer's device options record as feeding 16K (195 x 270 mm) lets a
// page of that size go out under the printer's own 16K size code, as long as the page is fed
// from a source the model takes named sizes from (its automatic source here, not the first
// cassette); without the record the page keeps its custom size. On both framings.
TEST_F(XlprintEndToEnd, ASourceRecordOfTheSizeGivesThePageItsNamedSize) {
  constexpr int64_t kSize16KCode = 1212;
  struct Case {
    const char* source;
    bool record;
    bool named;
  } cases[] = {
      {"Auto select", true, true},
      {"Auto select", false, false},
      {"Cassette 1", true, false},
  };
  for (const Model& model : {kMonoPjl, kMonoPacket}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(model.dataFile) + " " + c.source + (c.record ? " with" : " without") + " record");
      std::vector<PrintSetting> settings = {{"paper", "195x270mm"}, {"source", c.source}};
      if (c.record) settings.push_back({"source-paper", "7:4328"});
      PrintOutcome outcome;
      std::string error;
      // The printer's own 16K code is a departure the interpreter, knowing only the published
      // size names, refuses: those pages are not rendered.
      ASSERT_TRUE(Print(model, JobFile("mono_lines.job"), settings, false, &outcome, &error, !c.named)) << error;
      const xlstream::JobView view(outcome.bytes);
      ASSERT_TRUE(view.ok()) << view.errorText();
      const auto pages = view.all("BeginPage");
      ASSERT_EQ(pages.size(), 2u);
      for (const xldump::Operator* page : pages) {
        if (c.named) {
          EXPECT_EQ(xlstream::AttrInt(*page, "MediaSize").value_or(-1), kSize16KCode);
          EXPECT_FALSE(xlstream::HasAttr(*page, "CustomMediaSize"));
        } else {
          EXPECT_FALSE(xlstream::HasAttr(*page, "MediaSize"));
          EXPECT_EQ(xlstream::AttrXY(*page, "CustomMediaSize"), (xlstream::XY{1950, 2700}));
        }
      }
    }
  }
}

// A printer of the packet-framed mono model at device level 2 takes its covers and tab-stock
// pages in the later items (0x86, 0x87 and 0x88, attributes 2347, 2348 and 2349): the job always
// carries them, in their off form when the job has no covers, and a front cover from the first
// inserter reaches the front item. At level 1 the common cover items (2173, 2174) go instead.
TEST_F(XlprintEndToEnd, CoverItemsFollowTheDeviceLevel) {
  auto print = [](const std::vector<PrintSetting>& settings) { return PrintedView(kMonoPacket, "packet_page.job", settings); };
  auto head = [](const xlstream::JobView& view, uint16_t id) {
    const xldump::PacketAttribute* a = view.packetAttribute(id);
    if (a == nullptr || a->value.size() < 3) return std::vector<uint8_t>{};
    return std::vector<uint8_t>(a->value.begin(), a->value.begin() + 3);
  };
  const std::vector<uint8_t> off = {1, 1, 0x0C};  // mode off, position 1, no source given

  const xlstream::JobView levelOne = print({});
  ExpectJobFrame(levelOne, kMonoPacket, 1, "packet page");
  EXPECT_NE(levelOne.packetAttribute(jpk_attribute::FrontCover), nullptr);
  EXPECT_EQ(levelOne.packetAttribute(jpk_attribute::FrontCoverSource), nullptr);

  const xlstream::JobView plain = print({{"option-level", "2"}});
  ExpectJobFrame(plain, kMonoPacket, 1, "packet page");
  EXPECT_EQ(plain.packetAttribute(jpk_attribute::FrontCover), nullptr);
  EXPECT_EQ(head(plain, jpk_attribute::FrontCoverSource), off);
  EXPECT_EQ(head(plain, jpk_attribute::BackCoverSource), off);
  ASSERT_NE(plain.packetAttribute(jpk_attribute::TabStockSource), nullptr);
  EXPECT_EQ(plain.packetAttribute(jpk_attribute::TabStockSource)->value[0], 1);  // no tab stock in this job

  // The inserters are installed (accessory bit 0x1): the merge keeps a cover source of theirs.
  const xlstream::JobView front = print({{"option-level", "2"},
                                         {"device-option", "AccessoryFlags=1"},
                                         {"module-setting", "InsertFlags=1"},
                                         {"module-setting", "FrontCoverSource=402"},
                                         {"module-setting", "FrontCoverMode=1"}});
  ExpectJobFrame(front, kMonoPacket, 1, "packet page");
  // Front cover on, printed on its front (position 2), from the first inserter (0xB5).
  EXPECT_EQ(head(front, jpk_attribute::FrontCoverSource), (std::vector<uint8_t>{2, 2, 0xB5}));
  EXPECT_EQ(head(front, jpk_attribute::BackCoverSource), off);
}

// Secure print: the user's PIN reaches the printer in the job header and nowhere else; a job
// without it carries none.
TEST_F(XlprintEndToEnd, SecurePrintCarriesThePinToThePrinter) {
  const std::vector<PrintSetting> secure = {{"pin", "7461"}, {"user", "alice"}};
  for (const Model& model : {kMonoPjl, kColourPjl}) {
    SCOPED_TRACE(model.dataFile);
    PrintOutcome outcome;
    std::string error;
    ASSERT_TRUE(Print(model, JobFile("mono_lines.job"), secure, false, &outcome, &error)) << error;
    xlstream::JobView view(outcome.bytes);
    ASSERT_TRUE(view.ok()) << view.errorText();
    EXPECT_EQ(view.count("BeginPage"), 2u);
    EXPECT_EQ(view.ticket("SECUREPASSWD").value_or(""), "7461");
    EXPECT_EQ(view.ticket("DEVICE").value_or(""), "SECUREPRINT");
    EXPECT_EQ(view.ticket("USERNAME").value_or(""), "\"alice\"");
    ASSERT_TRUE(Print(model, JobFile("mono_lines.job"), {{"user", "alice"}}, false, &outcome, &error)) << error;
    EXPECT_FALSE(xlstream::JobView(outcome.bytes).ticket("SECUREPASSWD").has_value());
  }
  for (const Model& model : {kColourPacket, kMonoPacket}) {
    SCOPED_TRACE(model.dataFile);
    PrintOutcome outcome;
    std::string error;
    ASSERT_TRUE(Print(model, JobFile("mono_lines.job"), secure, false, &outcome, &error)) << error;
    xlstream::JobView view(outcome.bytes);
    ASSERT_TRUE(view.ok()) << view.errorText();
    EXPECT_EQ(view.count("BeginPage"), 2u);
    // The packet's PIN item: its length, then its digits.
    const xldump::PacketAttribute* pin = view.packetAttribute(jpk_attribute::SecurePassword);
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->value, (std::vector<uint8_t>{4, '7', '4', '6', '1'}));
    ASSERT_TRUE(Print(model, JobFile("mono_lines.job"), {{"user", "alice"}}, false, &outcome, &error)) << error;
    EXPECT_EQ(xlstream::JobView(outcome.bytes).packetAttribute(jpk_attribute::SecurePassword), nullptr);
  }
}

// The device reset before a page in the other orientation keeps the job's other settings.
TEST_F(XlprintEndToEnd, AResetBetweenPagesKeepsTheJobsSettings) {
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription("document \"turns\"\npage\nline 600,600 3000,600 pen=4\n"
                                  "page orientation=landscape\nline 600,600 5000,600 pen=4\n"
                                  "page orientation=portrait\nline 600,600 3000,600 pen=4\n",
                                  "turns", "", &job, &error))
      << error;
  for (const Model& model : {kMonoPjl, kColourPacket}) {
    SCOPED_TRACE(model.dataFile);
    PrintOutcome outcome;
    ASSERT_TRUE(Print(model, job, {{"copies", "2"}, {"paper", "A4"}}, false, &outcome, &error)) << error;
    xlstream::JobView view(outcome.bytes);
    ExpectJobFrame(view, model, 3, "turns");
    const auto pages = view.all("BeginPage");
    ASSERT_EQ(pages.size(), 3u);
    const char* expected[] = {"ePortraitOrientation", "eLandscapeOrientation", "ePortraitOrientation"};
    for (size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(xlstream::AttrEnum(*pages[i], "Orientation").value_or(""), expected[i]) << i;
      EXPECT_EQ(xlstream::AttrEnum(*pages[i], "MediaSize").value_or(""), "eA4Paper") << i;
    }
    if (!model.packetFramed) {
      for (const auto* end : view.all("EndPage")) EXPECT_EQ(xlstream::AttrInt(*end, "PageCopies").value_or(0), 2);
    }
  }
}

// The device that takes over after a reset tells the printer its line join, cap and fill rule
// again (BeginPage put the printer back to its defaults), and a hatched pen keeps its ink and
// paper: the caches it starts with are those of the device it replaces, not zeros.
TEST_F(XlprintEndToEnd, TheDeviceAfterAResetSendsTheLineAndFillStateAgain) {
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription("document \"reset state\"\npage\nline 600,600 3000,600 pen=4\n"
                                  "page orientation=landscape\n"
                                  "line 600,2600 4200,2600 pen=40 stroke=hatch:bdiagonal:black\n"
                                  "line 600,3000 4200,3000 pen=40 stroke=pattern:checker:black\n"
                                  "line 600,1400 1800,1300 3000,1500 pen=30\n"
                                  "polygon 2400,1600 4000,1600 3200,2400 fill=solid:#808080 rule=alternate\n",
                                  "reset state", "", &job, &error))
      << error;
  for (const Model& model : {kMonoPjl, kColourPjl}) {
    SCOPED_TRACE(model.dataFile);
    PrintOutcome outcome;
    ASSERT_TRUE(Print(model, job, {}, false, &outcome, &error)) << error;
    xlstream::JobView view(outcome.bytes);
    ASSERT_TRUE(view.ok()) << view.errorText();
    const auto first = view.indexOf("BeginPage");
    ASSERT_TRUE(first.has_value());
    const auto second = view.indexOf("BeginPage", *first + 1);
    ASSERT_TRUE(second.has_value());
    const std::vector<std::string> page2 = view.operatorNamesBetween(*second, "EndPage");
    for (const char* op : {"SetLineJoin", "SetLineCap", "SetFillMode"})
      EXPECT_NE(std::find(page2.begin(), page2.end(), op), page2.end()) << op << " on the page after the reset";
    // The pens' hatch and checker patterns on the second page, each with ink and paper in it (a
    // checker drawn on the pattern colours of zeroed caches would be black on black).
    size_t patterns = 0;
    for (auto at = view.indexOf("BeginRastPattern", *second); at.has_value();
         at = view.indexOf("BeginRastPattern", *at + 1)) {
      const xlstream::DecodedRaster cell = xlstream::DecodeRastPattern(view.decoding(), *at);
      ASSERT_TRUE(cell.ok) << cell.error;
      size_t set = 0, bits = 0;
      for (const auto& row : cell.rows) {
        for (size_t x = 0; x < cell.width; ++x) {
          set += (row[x / 8] >> (7 - x % 8)) & 1;
          ++bits;
        }
      }
      EXPECT_GT(set, 0u) << "pattern " << patterns;
      EXPECT_LT(set, bits) << "pattern " << patterns;
      ++patterns;
    }
    EXPECT_GE(patterns, 2u);
  }
}

// A model that reports its jobs' pages to the accounting consumer says in the identity list
// whether the user logs on at the device (no, by default).
TEST_F(XlprintEndToEnd, TheIdentityListOfAnAccountedModelCarriesTheLoginItem) {
  PrintOutcome outcome;
  std::string error;
  ASSERT_TRUE(Print(kColourPacket, JobFile("packet_page.job"), {}, false, &outcome, &error)) << error;
  xlstream::JobView view(outcome.bytes);
  ASSERT_TRUE(view.ok()) << view.errorText();
  const xldump::PacketAttribute* login = view.packetAttribute(jpk_attribute::LoginOption);
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->value, (std::vector<uint8_t>{0}));
}

// A PNG file of the job, copied pixel for pixel, reaches the page as an image of its size;
// a damaged one is refused by name.
TEST_F(XlprintEndToEnd, APngFileOfTheJobPrintsAsItsPixels) {
  constexpr int kWidth = 40, kHeight = 20;
  std::vector<png_byte> pixels(kWidth * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      png_byte* p = &pixels[(y * kWidth + x) * 3];
      p[0] = x < kWidth / 2 ? 255 : 0;  // red on the left, blue on the right
      p[2] = x < kWidth / 2 ? 0 : 255;
    }
  }
  const std::string dir = ::testing::TempDir();
  const std::string good = dir + "/xlprint_e2e_halves.png";
  std::string message;
  ASSERT_TRUE(pngtest::WritePngFile(good, kWidth, kHeight, PNG_FORMAT_RGB, pixels.data(), &message)) << message;

  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription("document \"png\"\npage\nimage file=xlprint_e2e_halves.png 600,600 blt=copy\n", "png.job",
                                  dir, &job, &error))
      << error;
  PrintOutcome outcome;
  ASSERT_TRUE(Print(kColourPjl, job, {}, false, &outcome, &error)) << error;
  xlstream::JobView view(outcome.bytes);
  ExpectJobFrame(view, kColourPjl, 1, "png");
  const xlstream::DecodedRaster raster = view.image(0);
  ASSERT_TRUE(raster.ok) << raster.error;
  EXPECT_EQ(raster.width, static_cast<size_t>(kWidth));
  EXPECT_EQ(raster.height, static_cast<size_t>(kHeight));
  ASSERT_EQ(raster.components, 3u);
  ASSERT_EQ(raster.bitsPerComponent, 8u);
  const auto& row = raster.rows[kHeight / 2];
  EXPECT_NE(std::vector<uint8_t>(row.begin(), row.begin() + 3), std::vector<uint8_t>(row.end() - 3, row.end()))
      << "the two halves keep their own colours";
  std::remove(good.c_str());

  const std::string bad = dir + "/xlprint_e2e_damaged.png";
  {
    std::ofstream out(bad, std::ios::binary);
    out << "\x89PNG\r\n\x1a\n" << std::string(64, '\x7f');
  }
  ASSERT_TRUE(ParseJobDescription("page\nimage file=xlprint_e2e_damaged.png 600,600\n", "bad.job", dir, &job, &error));
  EXPECT_FALSE(Print(kColourPjl, job, {}, false, &outcome, &error));
  EXPECT_NE(error.find("(image): cannot read the image " + bad), std::string::npos) << error;
  std::remove(bad.c_str());
}

TEST_F(XlprintEndToEnd, RefusalsNameTheirCauseAndPrintNothing) {
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription("page\nimage file=/nonexistent/picture.png 100,100\n", "missing.job", "", &job, &error));
  PrintOutcome outcome;
  EXPECT_FALSE(Print(kMonoPjl, job, {}, false, &outcome, &error));
  EXPECT_NE(error.find("page 1, job line 2 (image): cannot read the image /nonexistent/picture.png"), std::string::npos) << error;
  EXPECT_TRUE(outcome.bytes.empty());

  EXPECT_FALSE(Print(kMonoPjl, JobFile("mono_lines.job"), {{"color", "color"}}, false, &outcome, &error));
  EXPECT_EQ(error, "--color color: this model prints in black and white only");
  EXPECT_FALSE(Print(kColourPjl, JobFile("mono_lines.job"), {{"resolution", "1234"}}, false, &outcome, &error));
  EXPECT_NE(error.find("--resolution 1234: the model prints at"), std::string::npos) << error;
}

}  // namespace
