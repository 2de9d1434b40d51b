// A colour job on the colour models: every colour it sets (brush, pen, text, image pixels) is the
// printer's ink conversion of the job's colour, carried as the RGB whose complements are those
// inks: each channel is 255 less its ink and black.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "plat/path_translation.h"
#include "tests/support/xlstream/xl_job_view.h"
#include "tools/xlprint/print_job.h"

#include <lcms2.h>

namespace {

struct Rgb3 {
  int r, g, b;
};

// littleCMS's conversion of a job colour to the printer's inks, carried as RGB.
class Oracle {
 public:
  Oracle() {
    srgb_ = cmsCreate_sRGBProfile();
    printer_ = cmsOpenProfileFromFile(XL_PRINTER_CMYK_PROFILE, "r");
    if (printer_ != nullptr)
      xf_ = cmsCreateTransform(srgb_, TYPE_RGB_8, printer_, TYPE_CMYK_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  }
  ~Oracle() {
    if (xf_) cmsDeleteTransform(xf_);
    if (printer_) cmsCloseProfile(printer_);
    cmsCloseProfile(srgb_);
  }
  bool ok() const { return xf_ != nullptr; }
  Rgb3 Carried(int r, int g, int b) const {
    const unsigned char in[3] = {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                 static_cast<unsigned char>(b)};
    unsigned char ink[4];
    cmsDoTransform(xf_, in, ink, 1);
    auto channel = [&](int i) { return 255 - std::min(255, ink[i] + ink[3]); };
    return {channel(0), channel(1), channel(2)};
  }

 private:
  cmsHPROFILE srgb_ = nullptr, printer_ = nullptr;
  cmsHTRANSFORM xf_ = nullptr;
};

// The engine interpolates in its own tables: a channel may differ from littleCMS's by a few
// levels.
constexpr int kTolerance = 8;

bool Near(const std::vector<double>& got, Rgb3 want) {
  return got.size() == 3 && std::abs(got[0] - want.r) <= kTolerance && std::abs(got[1] - want.g) <= kTolerance &&
         std::abs(got[2] - want.b) <= kTolerance;
}

std::string Show(const std::vector<double>& v) {
  std::string s;
  for (double d : v) s += std::to_string(static_cast<int>(d)) + " ";
  return s;
}

TEST(ColourJob, DecodedColoursAreThePrintersConversion) {
  Oracle oracle;
  ASSERT_TRUE(oracle.ok()) << XL_PRINTER_CMYK_PROFILE;
  JobDescription job;
  std::string error;
  ASSERT_TRUE(ParseJobDescription("document \"inks\"\npage\n"
                                  "rect 600,1000 2000,2000 fill=solid:#C00000\n"
                                  "line 600,600 3000,600 pen=8 color=#2080E0\n"
                                  "text 600,2600 \"Ink\" size=24 color=#20A040\n"
                                  "gradient 600,3000 3000,3300 from=#3070C0 to=#3070C0\n",
                                  "inks", "", &job, &error))
      << error;
  for (const char* model : {"KYQ2081.QMD", "KYQ2065.QMD"}) {
    SCOPED_TRACE(model);
    PrintRequest request;
    request.host.driverDir = DefaultDriverDirectory();
    request.host.printerName = u"colour printer";
    request.host.dataFile = XlUtf16FromUtf8(model);
    PrintOutcome outcome;
    ASSERT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
    xlstream::JobView view(outcome.bytes);
    auto sets = [&view](const char* op, Rgb3 want, std::string* seen) {
      for (const auto* source : view.all(op)) {
        const auto rgb = xlstream::AttrNumbers(*source, "RGBColor");
        if (!rgb) continue;
        if (Near(*rgb, want)) return true;
        *seen += "(" + Show(*rgb) + ") ";
      }
      return false;
    };
    const struct {
      const char* op;
      Rgb3 colour;
    } cases[] = {
        {"SetBrushSource", {0xC0, 0x00, 0x00}},
        {"SetPenSource", {0x20, 0x80, 0xE0}},
        {"SetBrushSource", {0x20, 0xA0, 0x40}},  // text fills with the brush
    };
    for (const auto& c : cases) {
      const Rgb3 want = oracle.Carried(c.colour.r, c.colour.g, c.colour.b);
      std::string seen;
      EXPECT_TRUE(sets(c.op, want, &seen)) << c.op << " wants " << want.r << " " << want.g << " " << want.b
                                           << ", seen " << seen;
      // Where the conversion moves the colour, the job's own colour does not go out.
      if (!Near({double(want.r), double(want.g), double(want.b)}, c.colour)) {
        std::string unused;
        EXPECT_FALSE(sets(c.op, c.colour, &unused)) << c.op;
      }
    }
    // The flat gradient is an image whose every pixel is the converted colour.
    const Rgb3 want = oracle.Carried(0x30, 0x70, 0xC0);
    const xlstream::DecodedRaster raster = view.image(0);
    ASSERT_TRUE(raster.ok) << raster.error;
    ASSERT_EQ(raster.components, 3u);
    for (size_t y : {size_t{0}, raster.height / 2}) {
      const auto& row = raster.rows[y];
      for (size_t x : {size_t{0}, raster.width / 2}) {
        const std::vector<double> px = {double(row[3 * x]), double(row[3 * x + 1]), double(row[3 * x + 2])};
        EXPECT_TRUE(Near(px, want)) << "pixel " << x << "," << y << ": " << Show(px) << " wants " << want.r << " "
                                    << want.g << " " << want.b;
      }
    }
  }
}

}  // namespace
