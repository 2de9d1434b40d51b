// A colour job with ICM on, printed end to end on the KYQ2081: every colour it sets carries the
// ICC match of the job's colour (source sRGB, the printer's device profile, the class's intent),
// as littleCMS gives it on the same profiles. With ICM off the same job carries the job's own
// colours. The printer prints the page's RGB as sRGB, so a carried colour is the colour that
// prints: what the job carries is held against the colour itself, not against a conversion.
// The last test prints on the monochrome 2077, which the colour module serves its curves form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "plat/bitmap_io.h"
#include "plat/engine.h"
#include "plat/path_translation.h"
#include "support/rendering/rendered_pages.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xlprint/print_job.h"

#include <lcms2.h>

namespace {

// Builds of the tests may run side by side on one machine: a file of this process's own.
std::string ProcessTempPath(const std::string& name) {
  return ::testing::TempDir() + "/" + std::to_string(getpid()) + "_" + name;
}

struct Rgb3 {
  int r, g, b;
};

std::string DriverDir() { return std::getenv("XL_DRIVER_DIR") != nullptr ? std::getenv("XL_DRIVER_DIR") : ""; }

class Oracle {
 public:
  // The device profile the colours are matched to, a file of the colour folder.
  explicit Oracle(const char* deviceProfile = "KYN808B.icc") {
    srgb_ = cmsCreate_sRGBProfile();
    source_ = cmsOpenProfileFromFile((DriverDir() + "/color/SRGBCO~1.ICM").c_str(), "r");
    device_ = cmsOpenProfileFromFile((DriverDir() + "/color/" + deviceProfile).c_str(), "r");
    if (source_ != nullptr && device_ != nullptr) {
      cmsHPROFILE chain[4] = {source_, device_, device_, srgb_};
      for (cmsUInt32Number intent : {INTENT_PERCEPTUAL, INTENT_SATURATION})
        match_.push_back(cmsCreateMultiprofileTransform(chain, 4, TYPE_RGB_16, TYPE_RGB_16, intent, 0));
    }
  }
  ~Oracle() {
    for (auto t : match_)
      if (t) cmsDeleteTransform(t);
    for (auto p : {device_, source_, srgb_})
      if (p) cmsCloseProfile(p);
  }
  bool ok() const { return match_.size() == 2 && match_[0] != nullptr && match_[1] != nullptr; }
  // The engine's match: 16-bit records of the bytes, the high bytes back.
  Rgb3 Matched(Rgb3 c, bool perceptual) const {
    const cmsUInt16Number in[3] = {cmsUInt16Number(c.r << 8), cmsUInt16Number(c.g << 8), cmsUInt16Number(c.b << 8)};
    cmsUInt16Number out[3];
    cmsDoTransform(match_[perceptual ? 0 : 1], in, out, 1);
    return {out[0] >> 8, out[1] >> 8, out[2] >> 8};
  }
  // Whether the device cannot reproduce a colour: littleCMS's own gamut check through a proofing
  // transform to Lab with the device proofed (perceptual, proofed relative colorimetric); the
  // alarm is a value no Lab colour has. The process-wide alarm codes are given back after.
  bool OutOfGamut(Rgb3 c) const {
    cmsUInt16Number saved[cmsMAXCHANNELS];
    cmsGetAlarmCodes(saved);
    cmsUInt16Number alarm[cmsMAXCHANNELS];
    for (auto& a : alarm) a = 0xFFFF;
    cmsSetAlarmCodes(alarm);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM check =
        cmsCreateProofingTransform(source_, TYPE_RGB_8, lab, TYPE_Lab_16, device_, INTENT_PERCEPTUAL,
                                   INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_GAMUTCHECK | cmsFLAGS_SOFTPROOFING);
    const unsigned char in[3] = {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                 static_cast<unsigned char>(c.b)};
    cmsUInt16Number out[3] = {};
    if (check != nullptr) cmsDoTransform(check, in, out, 1);
    if (check != nullptr) cmsDeleteTransform(check);
    cmsCloseProfile(lab);
    cmsSetAlarmCodes(saved);
    return out[0] == 0xFFFF && out[1] == 0xFFFF && out[2] == 0xFFFF;
  }
  // What a job carries for a colour to print: the colour itself, as the printer takes the page's
  // RGB.
  static Rgb3 Carried(Rgb3 c) { return c; }

 private:
  cmsHPROFILE srgb_ = nullptr, source_ = nullptr, device_ = nullptr;
  std::vector<cmsHTRANSFORM> match_;
};

// The ink conversion interpolates in its tables and carries inks as RGB: a channel may differ by a
// few levels.
constexpr int kTolerance = 8;

bool Near(const std::vector<double>& got, Rgb3 want) {
  return got.size() == 3 && std::abs(got[0] - want.r) <= kTolerance && std::abs(got[1] - want.g) <= kTolerance &&
         std::abs(got[2] - want.b) <= kTolerance;
}

int Distance(Rgb3 a, Rgb3 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

PrintOutcome Print(const JobDescription& job, const char* icm, const char* appIcm = nullptr,
                   const char16_t* dataFile = u"KYQ2081.QMD", const char* color = nullptr) {
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"colour printer";
  request.host.dataFile = dataFile;
  request.settings.emplace_back("icm", icm);
  if (appIcm != nullptr) request.settings.emplace_back("app-icm", appIcm);
  if (color != nullptr) request.settings.emplace_back("color", color);
  PrintOutcome outcome;
  std::string error;
  EXPECT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
  return outcome;
}

// The first colour other than black (the page's own start) set by an operator, and the middle
// pixel of the first image.
struct Decoded {
  std::vector<double> brush, pen, pixel;
};

Decoded Decode(const PrintOutcome& outcome) {
  Decoded d;
  xlstream::JobView view(outcome.bytes);
  auto set = [&view](const char* op) {
    for (const auto* source : view.all(op)) {
      const auto rgb = xlstream::AttrNumbers(*source, "RGBColor");
      if (rgb && rgb->size() == 3 && (*rgb)[0] + (*rgb)[1] + (*rgb)[2] > 0) return *rgb;
    }
    return std::vector<double>{};
  };
  d.brush = set("SetBrushSource");
  d.pen = set("SetPenSource");
  const xlstream::DecodedRaster raster = view.image(0);
  if (raster.ok && raster.components == 3) {
    const auto& row = raster.rows[raster.height / 2];
    d.pixel = {double(row[0]), double(row[1]), double(row[2])};
  }
  return d;
}

std::string Show(const std::vector<double>& v) {
  std::string s;
  for (double d : v) s += std::to_string(static_cast<int>(d)) + " ";
  return s;
}

TEST(IcmJob, DecodedColoursAreTheMatchedOnes) {
  Oracle oracle;
  ASSERT_TRUE(oracle.ok());
  JobDescription job;
  std::string error;
  // Blues and greens the printer's gamut moves.
  ASSERT_TRUE(ParseJobDescription("document \"matched\"\npage\n"
                                  "rect 600,1000 2000,2000 fill=solid:#0000E0\n"
                                  "line 600,600 3000,600 pen=8 color=#2020E0\n"
                                  "gradient 600,3000 3000,3300 from=#00E0C0 to=#00E0C0\n",
                                  "matched", "", &job, &error))
      << error;
  const Rgb3 brush{0x00, 0x00, 0xE0}, pen{0x20, 0x20, 0xE0}, pixel{0x00, 0xE0, 0xC0};
  const Decoded on = Decode(Print(job, "on"));
  const Decoded off = Decode(Print(job, "off"));
  // Brushes and pens are drawn as class 1 (saturation in the printer's defaults), the
  // gradient's image as class 2 (perceptual).
  const struct {
    const char* what;
    const std::vector<double>& on;
    const std::vector<double>& off;
    Rgb3 colour;
    bool perceptual;
  } kCases[] = {{"brush", on.brush, off.brush, brush, false},
                {"pen", on.pen, off.pen, pen, false},
                {"image", on.pixel, off.pixel, pixel, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Rgb3 matched = oracle.Carried(oracle.Matched(c.colour, c.perceptual));
    const Rgb3 plain = oracle.Carried(c.colour);
    EXPECT_TRUE(Near(c.on, matched)) << Show(c.on) << "wants " << matched.r << " " << matched.g << " " << matched.b;
    EXPECT_TRUE(Near(c.off, plain)) << Show(c.off) << "wants " << plain.r << " " << plain.g << " " << plain.b;
    // The match moved the colour: the two jobs carry different colours, as the oracle's do.
    ASSERT_EQ(c.on.size(), 3u);
    ASSERT_EQ(c.off.size(), 3u);
    const int moved = static_cast<int>(std::abs(c.on[0] - c.off[0]) + std::abs(c.on[1] - c.off[1]) +
                                       std::abs(c.on[2] - c.off[2]));
    EXPECT_GE(moved, Distance(matched, plain) / 2) << Show(c.on) << "against " << Show(c.off);
    EXPECT_GT(moved, 0);
  }
}

}  // namespace

namespace {

// A 24-bit PNG of the pixels, row by row, written through the engine's image writer.
bool WritePng(const std::string& path, LONG width, LONG height, const std::vector<Rgb3>& pixels) {
  HBITMAP bitmap = EngCreateBitmap(SIZEL{width, height}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* pso = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  if (pso == nullptr) return false;
  for (LONG i = 0; i < width * height; ++i) {
    BYTE* px = static_cast<BYTE*>(pso->pvScan0) + (i / width) * pso->lDelta + 3 * (i % width);
    px[0] = static_cast<BYTE>(pixels[static_cast<std::size_t>(i)].b);
    px[1] = static_cast<BYTE>(pixels[static_cast<std::size_t>(i)].g);
    px[2] = static_cast<BYTE>(pixels[static_cast<std::size_t>(i)].r);
  }
  const bool ok = EngIO_WritePng(pso, path.c_str()) != FALSE;
  EngUnlockSurface(pso);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  return ok;
}

// An application that asks for colour management done by the device: the engine has the driver
// make the device's transform to the profile it names (here the other device profile of the
// colour folder, which the driver's own matching never uses) and hands it with every brush and
// colour translation. The decoded colours of brushes, pens and images are the application
// transform's match, then the ink conversion (images as class 2, perceptual); the gamut item's
// answers are littleCMS's check of the same pixels.
void ExpectTheApplicationsTransform(const char16_t* dataFile) {
  Oracle oracle("KYM707B.icc");
  Oracle driverOwn;
  ASSERT_TRUE(oracle.ok());
  ASSERT_TRUE(driverOwn.ok());
  // A small image of colours the gamut check tells apart; red and blue are equal in every swatch,
  // so the check reads them in either byte order alike.
  const std::vector<Rgb3> kSwatches = {{0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x40, 0x40, 0x40},
                                       {0xFF, 0x20, 0x20}, {0xC0, 0xC0, 0xC0}, {0x00, 0xE0, 0x00}};
  const std::string swatches = ProcessTempPath("icm_swatches.png");
  ASSERT_TRUE(WritePng(swatches, 3, 2, kSwatches));
  const Rgb3 kImageColour{0x00, 0xE0, 0xC0};
  const std::string flat = ProcessTempPath("icm_flat.png");
  ASSERT_TRUE(WritePng(flat, 8, 8, std::vector<Rgb3>(64, kImageColour)));

  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription("document \"application\"\npage\n"
                                  "rect 600,1000 2000,2000 fill=solid:#0000E0\n"
                                  "line 600,600 3000,600 pen=8 color=#2020E0\n"
                                  "image file=" + flat + " 600,3000 size=800x800\n"
                                  "gamut file=" + swatches + "\n",
                                  "application", "", &job, &error))
      << error;
  const PrintOutcome outcome = Print(job, "off", "KYM707B.icc", dataFile);
  const Decoded got = Decode(outcome);
  const struct {
    const char* what;
    const std::vector<double>& got;
    Rgb3 colour;
    bool perceptual;
  } kCases[] = {{"brush", got.brush, {0x00, 0x00, 0xE0}, false},
                {"pen", got.pen, {0x20, 0x20, 0xE0}, false},
                {"image", got.pixel, kImageColour, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Rgb3 matched = oracle.Carried(oracle.Matched(c.colour, c.perceptual));
    EXPECT_TRUE(Near(c.got, matched)) << Show(c.got) << "wants " << matched.r << " " << matched.g << " " << matched.b;
    // Not the driver's own match to its device profile: the application's transform did it.
    const Rgb3 own = driverOwn.Carried(driverOwn.Matched(c.colour, c.perceptual));
    if (Distance(matched, own) > 3 * kTolerance) {
      EXPECT_FALSE(Near(c.got, own)) << Show(c.got);
    }
  }
  ASSERT_EQ(outcome.played.gamutChecks.size(), 1u);
  const GamutCheck& check = outcome.played.gamutChecks[0];
  ASSERT_EQ(check.results.size(), kSwatches.size());
  unsigned out = 0;
  for (std::size_t i = 0; i < kSwatches.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(check.results[i] != 0, oracle.OutOfGamut(kSwatches[i]));
    out += oracle.OutOfGamut(kSwatches[i]) ? 1 : 0;
  }
  EXPECT_EQ(check.outOfGamut, out);
  // The swatches tell something apart: some print, some do not.
  EXPECT_GT(out, 0u);
  EXPECT_LT(out, kSwatches.size());
}

TEST(IcmJob, TheApplicationsTransformMatchesThroughTheDevice) { ExpectTheApplicationsTransform(u"KYQ2081.QMD"); }

// The 2065's description puts its devices through the package's DDI filter module: the device's
// transform is made and deleted through the module's entries, and the driver still matches
// through it although the router marks it as the module's.
TEST(IcmJob, TheApplicationsTransformMatchesThroughTheFilterModule) {
  const std::string temp = ProcessTempPath("icm_filter_tmp");
  std::filesystem::remove_all(temp);
  std::filesystem::create_directories(temp);
  const char* saved = std::getenv("TMP");
  const std::string previous = saved != nullptr ? saved : "";
  setenv("TMP", temp.c_str(), 1);
  ExpectTheApplicationsTransform(u"KYQ2065.QMD");
  if (saved != nullptr) {
    setenv("TMP", previous.c_str(), 1);
  } else {
    unsetenv("TMP");
  }
  std::ifstream log(temp + "/xlprint-" + std::to_string(geteuid()) + "/DDIFILTER.LOG");
  std::vector<std::string> calls;
  for (std::string line; std::getline(log, line);) calls.push_back(line);
  auto count = [&](const std::string& name) { return std::count(calls.begin(), calls.end(), name); };
  EXPECT_EQ(count("DrvIcmCreateColorTransform"), 1);
  EXPECT_EQ(count("DrvIcmDeleteColorTransform"), 1);
  std::filesystem::remove_all(temp);
}

}  // namespace

namespace {

// The colour module's colour cube, written here from its definition: the printer's reproduction
// of each node of a 16-point grid (inputs 17 n) under colour-managed output, sRGB through the
// device profile and back, relative colorimetric, interpolated between nodes in tetrahedra.
class CubeOracle {
 public:
  CubeOracle() {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE printer = cmsOpenProfileFromFile((DriverDir() + "/color/KYN808B.icc").c_str(), "r");
    if (printer != nullptr) {
      cmsHTRANSFORM to = cmsCreateTransform(srgb, TYPE_RGB_16, printer, TYPE_CMYK_16, INTENT_RELATIVE_COLORIMETRIC,
                                            cmsFLAGS_NOOPTIMIZE);
      cmsHTRANSFORM back = cmsCreateTransform(printer, TYPE_CMYK_16, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC,
                                              cmsFLAGS_NOOPTIMIZE);
      if (to != nullptr && back != nullptr) {
        for (int n = 0; n < 4096; ++n) {
          const int node[3] = {n % 16, (n / 16) % 16, n / 256};
          cmsUInt16Number in[3], ink[4], out[3];
          for (int c = 0; c < 3; ++c) in[c] = static_cast<cmsUInt16Number>(17 * node[c] * 257);
          cmsDoTransform(to, in, ink, 1);
          cmsDoTransform(back, ink, out, 1);
          for (int c = 0; c < 3; ++c) nodes_[n][c] = static_cast<int>(std::lround(out[c] / 257.0));
        }
        ok_ = true;
      }
      if (to != nullptr) cmsDeleteTransform(to);
      if (back != nullptr) cmsDeleteTransform(back);
      cmsCloseProfile(printer);
    }
    cmsCloseProfile(srgb);
  }
  bool ok() const { return ok_; }
  Rgb3 Mapped(Rgb3 c) const {
    const int x[3] = {c.r, c.g, c.b};
    int g[3], f[3], next[3];
    for (int k = 0; k < 3; ++k) {
      g[k] = x[k] / 17;
      f[k] = x[k] % 17;
      next[k] = std::min(g[k] + 1, 15);
    }
    int order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [&](int a, int b) { return f[a] > f[b]; });
    int at[3] = {g[0], g[1], g[2]};
    const int weights[4] = {17 - f[order[0]], f[order[0]] - f[order[1]], f[order[1]] - f[order[2]], f[order[2]]};
    int sum[3] = {0, 0, 0};
    for (int step = 0; step < 4; ++step) {
      if (step > 0) at[order[step - 1]] = next[order[step - 1]];
      const auto& node = nodes_[at[2] * 256 + at[1] * 16 + at[0]];
      for (int k = 0; k < 3; ++k) sum[k] += weights[step] * node[k];
    }
    return {sum[0] / 17, sum[1] / 17, sum[2] / 17};
  }

 private:
  bool ok_ = false;
  int nodes_[4096][3] = {};
};

PrintOutcome PrintWithTable(const JobDescription& job, const char* table) {
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"colour printer";
  request.host.dataFile = u"KYQ2081.QMD";
  request.settings.emplace_back("icm-table", table);
  PrintOutcome outcome;
  std::string error;
  EXPECT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
  return outcome;
}

// Table 3 of the colour-matching settings: the colour module's colour cube maps brushes, pens and
// images after the plain tone, before the ink conversion; with table 0 the same job carries the
// ink conversion of its own colours.
TEST(IcmJob, TableThreeMapsThroughTheColourModulesCube) {
  Oracle ink;
  CubeOracle cube;
  ASSERT_TRUE(ink.ok());
  ASSERT_TRUE(cube.ok());
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription("document \"cube\"\npage\n"
                                  "rect 600,1000 2000,2000 fill=solid:#FF0000\n"
                                  "line 600,600 3000,600 pen=8 color=#0000FF\n"
                                  "gradient 600,3000 3000,3300 from=#00E0C0 to=#00E0C0\n",
                                  "cube", "", &job, &error))
      << error;
  const Decoded mapped = Decode(PrintWithTable(job, "3"));
  const Decoded plain = Decode(PrintWithTable(job, "0"));
  const struct {
    const char* what;
    const std::vector<double>& mapped;
    const std::vector<double>& plain;
    Rgb3 colour;
  } kCases[] = {{"brush", mapped.brush, plain.brush, {0xFF, 0x00, 0x00}},
                {"pen", mapped.pen, plain.pen, {0x00, 0x00, 0xFF}},
                {"image", mapped.pixel, plain.pixel, {0x00, 0xE0, 0xC0}}};
  int moved = 0;  // how far the cube itself takes a colour
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Rgb3 want = ink.Carried(cube.Mapped(c.colour));
    const Rgb3 own = ink.Carried(c.colour);
    moved = std::max(moved, Distance(cube.Mapped(c.colour), c.colour));
    EXPECT_TRUE(Near(c.mapped, want)) << Show(c.mapped) << "wants " << want.r << " " << want.g << " " << want.b;
    EXPECT_TRUE(Near(c.plain, own)) << Show(c.plain) << "wants " << own.r << " " << own.g << " " << own.b;
  }
  // The cases are colours the cube acts on: the fullest red and blue, which the printer cannot
  // reach, move by more than the ink conversion's tolerance.
  EXPECT_GT(moved, 2 * kTolerance);
}

}  // namespace

namespace {

// What the colour module serves the monochrome 2077 (the engine's curves form): each colour
// prints as the lightness of its luminance, the channels weighted 895, 2635 and 565 of 4095 in
// linear light (power 2.2) and the sum taken to the power 1 / 1.67, the same gray in all three
// channels; a neutral gray prints at its own level. Written here from that definition.
double LuminanceLightness(Rgb3 c) {
  auto linear = [](int v) { return std::pow(v / 255.0, 2.2); };
  const double y = (895 * linear(c.r) + 2635 * linear(c.g) + 565 * linear(c.b)) / 4095.0;
  return 255.0 * std::pow(y, 1.0 / 1.67);
}

// The engine's own gray of a colour on the other monochrome models (weights 5, 9, 2 of 16).
double WeightedGray(Rgb3 c) { return (5 * c.r + 9 * c.g + 2 * c.b) >> 4; }

// Monochrome output on a colour model, which the module serves the cube's form: the gray of the
// byte weights 53, 184 and 18 of 255, each channel in proportion to its value.
double ByteWeightedGray(Rgb3 c) { return (53.0 * c.r + 184.0 * c.g + 18.0 * c.b) / 255.0; }

struct GrayJob {
  PrintOutcome outcome;
  std::vector<double> brushes;  // the GrayLevel of every SetBrushSource, in order
  size_t imageInk = 0, imagePixels = 0;
};

GrayJob PrintGray(const JobDescription& job, const char16_t* dataFile, const char* icm, const char* color = nullptr) {
  GrayJob got;
  got.outcome = Print(job, icm, nullptr, dataFile, color);
  xlstream::JobView view(got.outcome.bytes);
  for (const auto* op : view.all("SetBrushSource"))
    if (const auto gray = xlstream::AttrNumbers(*op, "GrayLevel"); gray && gray->size() == 1)
      got.brushes.push_back((*gray)[0]);
  const xlstream::DecodedRaster raster = view.image(0);
  if (raster.ok && raster.bitsPerComponent == 1) {
    for (const auto& row : raster.rows)
      for (size_t x = 0; x < raster.width; ++x) got.imageInk += ((row[x / 8] >> (7 - x % 8)) & 1) == 0 ? 1 : 0;
    got.imagePixels = raster.width * raster.height;
  }
  return got;
}

// Each monochrome output prints a colour's gray by the kernels the colour module serves it: the
// 2077 the lightness of the luminance, a colour model printing monochrome its byte weights, and a
// model without the module the engine's own formula.
TEST(IcmJob, TheMonochromeCurvesPrintEachColourAsTheLightnessOfItsLuminance) {
  const Rgb3 kColours[] = {{0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF},
                           {0x40, 0x40, 0x40}, {0x80, 0x80, 0x80}, {0xC0, 0xC0, 0xC0}};
  std::string text = "document \"lightness\"\npage\n";
  char line[128];
  for (size_t i = 0; i < std::size(kColours); ++i) {
    const int left = 600 + static_cast<int>(i % 4) * 700, top = 600 + static_cast<int>(i / 4) * 700;
    std::snprintf(line, sizeof line, "rect %d,%d %d,%d fill=solid:#%02X%02X%02X\n", left, top, left + 600, top + 600,
                  kColours[i].r, kColours[i].g, kColours[i].b);
    text += line;
  }
  text += "gradient 600,3000 3000,3300 from=#FF0000 to=#FF0000\n";
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription(text, "lightness", "", &job, &error)) << error;

  const GrayJob curves = PrintGray(job, u"KYQ2077.QMD", "off");
  const GrayJob own = PrintGray(job, u"KYQ2048.QMD", "off");
  const GrayJob colourModel = PrintGray(job, u"KYQ2081.QMD", "off", "mono");
  // One brush a rectangle, in order.
  ASSERT_GE(curves.brushes.size(), std::size(kColours));
  ASSERT_GE(own.brushes.size(), std::size(kColours));
  ASSERT_GE(colourModel.brushes.size(), std::size(kColours));
  for (size_t i = 0; i < std::size(kColours); ++i) {
    SCOPED_TRACE(i);
    const Rgb3 c = kColours[i];
    const bool neutral = c.r == c.g && c.g == c.b;
    EXPECT_NEAR(curves.brushes[i], neutral ? c.r : LuminanceLightness(c), 3);
    EXPECT_NEAR(own.brushes[i], WeightedGray(c), 1);
    EXPECT_NEAR(colourModel.brushes[i], ByteWeightedGray(c), 2);
    // The primaries tell the two apart by far more than the tolerance.
    if (!neutral) {
      EXPECT_GT(std::abs(LuminanceLightness(c) - WeightedGray(c)), 15);
    }
  }
  // The image of the same red is halftoned lighter: fewer dots than the other models print.
  ASSERT_GT(curves.imagePixels, 0u);
  ASSERT_EQ(curves.imagePixels, own.imagePixels);
  const double curvesInk = double(curves.imageInk) / curves.imagePixels, ownInk = double(own.imageInk) / own.imagePixels;
  EXPECT_LT(curvesInk, ownInk - 0.04) << curvesInk << " against " << ownInk;

  // The interpreter prints the rectangles at those grays.
  XL_REQUIRE_RENDERER();
  const rendering::RenderedJob rendered = rendering::Render(curves.outcome.bytes, {.resolution = 100});
  ASSERT_TRUE(rendered.ok()) << rendered.error;
  ASSERT_EQ(rendered.pages.size(), 1u);
  const rendering::Page& page = rendered.pages[0];
  for (size_t i = 0; i < std::size(kColours); ++i) {
    SCOPED_TRACE(i);
    const int left = 600 + static_cast<int>(i % 4) * 700, top = 600 + static_cast<int>(i / 4) * 700;
    const rendering::Rgb mean = rendering::MeanRgb(page, page.FromDots({left + 100, top + 100, left + 500, top + 500}, 600));
    EXPECT_NEAR(mean.r, curves.brushes[i], 2);
  }
}

}  // namespace
