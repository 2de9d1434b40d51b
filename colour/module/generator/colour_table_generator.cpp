// Build-time generator of the colour module's data: makes the printer's CMYK profiles (the
// printer's reproduction of its inks, version 2 profiles with Lab in the version 2 encoding,
// with grey-component replacement), writes them as ICC files, and samples the sRGB -> printer
// conversion on the node grids the LUT engine interpolates in, written out as C++ tables.
// Two profiles: the printer's separation, which every colour of the page can take, and the
// device profile of colour-managed output, which keeps the total ink under the limit of
// colour-managed pages; ICC matching and gamut checks proof colours to the second, and the
// module's colour cube is the printer's reproduction under it.
//
// Usage: colour_table_generator PRINTER_PROFILE_OUT DEVICE_PROFILE_OUT TABLES_CPP_OUT
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The printer takes the PCL XL page's RGB as sRGB, and the driver carries a device colour as the
// RGB whose channels are 255 less the channel's ink and black: an ink set prints as that sRGB
// colour. The printer's reproduction of its inks is thus this one, and the tables sampled from
// the profile give back the job's colours; only the split into black and colour inks is the
// module's choice.
constexpr int kClutPoints = 65;
// The separation's own limit (no coverage sum reaches it), and the limit of colour-managed output
// as a sum of the four coverages: two full colour inks are more, so there the fullest red and
// blue are beyond the printer.
constexpr double kSeparationInkLimit = 3.0;
constexpr double kManagedInkLimit = 1.8;

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double SrgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double LinearToSrgb(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }

// Linear reflectance of a CMYK coverage (each 0..1).
void InkModel(const double ink[4], double rgb[3]) {
  for (int ch = 0; ch < 3; ++ch) rgb[ch] = SrgbToLinear(1.0 - std::min(1.0, ink[ch] + ink[3]));
}

const char* Sep(size_t i, size_t perLine) { return i == 0 ? "\n" : (i % perLine ? "," : ",\n"); }

// Inverse of the ink model for a target linear reflectance: black from the darkness of the
// lightest channel (none in light colours, rising to nearly all of it in the darkest), the
// colour inks make up the rest of each channel.
void Separate(const double target[3], double ink[4], double inkLimit) {
  double encoded[3];
  for (int ch = 0; ch < 3; ++ch) encoded[ch] = LinearToSrgb(Clamp01(target[ch]));
  const double dark = 1.0 - std::max({encoded[0], encoded[1], encoded[2]});
  ink[3] = dark <= 0.35 ? 0.0 : std::min(dark, std::pow((dark - 0.35) / 0.65, 1.3) * 0.98);
  // Over the limit, black takes over from the colour inks (up to all of the darkness), and only
  // what is still over comes off the colour inks.
  const double sum = encoded[0] + encoded[1] + encoded[2];
  ink[3] = std::clamp((3.0 - sum - inkLimit) / 2.0, ink[3], dark);
  for (int ch = 0; ch < 3; ++ch) ink[ch] = Clamp01(1.0 - encoded[ch] - ink[3]);
  const double colour = ink[0] + ink[1] + ink[2];
  if (ink[3] + colour > inkLimit) {
    const double scale = (inkLimit - ink[3]) / colour;
    for (int ch = 0; ch < 3; ++ch) ink[ch] *= scale;
  }
}

struct Context {
  cmsHTRANSFORM linearToLab;
  cmsHTRANSFORM labToLinear;
  double inkLimit;
};

int SampleForward(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  auto* c = static_cast<Context*>(cargo);
  double ink[4], rgb[3];
  for (int i = 0; i < 4; ++i) ink[i] = in[i] / 65535.0;
  InkModel(ink, rgb);
  cmsCIELab lab;
  cmsDoTransform(c->linearToLab, rgb, &lab, 1);
  cmsFloat2LabEncodedV2(out, &lab);
  return TRUE;
}

int SampleReverse(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  auto* c = static_cast<Context*>(cargo);
  cmsCIELab lab;
  cmsLabEncoded2FloatV2(&lab, in);
  double rgb[3];
  cmsDoTransform(c->labToLinear, &lab, rgb, 1);
  for (double& v : rgb) v = Clamp01(v);
  double ink[4];
  Separate(rgb, ink, c->inkLimit);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<cmsUInt16Number>(std::lround(Clamp01(ink[i]) * 65535.0));
  return TRUE;
}

cmsHPROFILE LinearSrgb() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(linear);
  return p;
}

cmsHPROFILE MakePrinterProfile(double inkLimit, const char* description) {
  cmsHPROFILE linear = LinearSrgb();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  Context c{
      cmsCreateTransform(linear, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE),
      cmsCreateTransform(lab, TYPE_Lab_DBL, linear, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE),
      inkLimit};
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(p, 2.1);
  cmsSetDeviceClass(p, cmsSigOutputClass);
  cmsSetColorSpace(p, cmsSigCmykData);
  cmsSetPCS(p, cmsSigLabData);
  cmsSetHeaderRenderingIntent(p, INTENT_RELATIVE_COLORIMETRIC);
  cmsMLU* desc = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(desc, "en", "US", description);
  cmsWriteTag(p, cmsSigProfileDescriptionTag, desc);
  cmsMLU* copyright = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(copyright, "en", "US", "No copyright, use freely");
  cmsWriteTag(p, cmsSigCopyrightTag, copyright);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());

  cmsPipeline* forward = cmsPipelineAlloc(nullptr, 4, 3);
  cmsStage* fclut = cmsStageAllocCLut16bit(nullptr, 17, 4, 3, nullptr);
  cmsStageSampleCLut16bit(fclut, SampleForward, &c, 0);
  cmsPipelineInsertStage(forward, cmsAT_END, fclut);
  cmsWriteTag(p, cmsSigAToB0Tag, forward);

  cmsPipeline* reverse = cmsPipelineAlloc(nullptr, 3, 4);
  cmsStage* rclut = cmsStageAllocCLut16bit(nullptr, kClutPoints, 3, 4, nullptr);
  cmsStageSampleCLut16bit(rclut, SampleReverse, &c, 0);
  cmsPipelineInsertStage(reverse, cmsAT_END, rclut);
  cmsWriteTag(p, cmsSigBToA0Tag, reverse);

  cmsPipelineFree(forward);
  cmsPipelineFree(reverse);
  cmsMLUfree(desc);
  cmsMLUfree(copyright);
  cmsDeleteTransform(c.linearToLab);
  cmsDeleteTransform(c.labToLinear);
  cmsCloseProfile(lab);
  cmsCloseProfile(linear);
  return p;
}

// The node grid's input value of node n: 17 n on the 16-point grid; on the 32-point grid the
// remapped 8 n, taken back to the 0..255 scale.
double NodeInput(int n, int points) { return points == 16 ? 17.0 * n : 8.0 * n * 255.0 / 248.0; }

std::vector<std::array<double, 4>> SampleGrid(cmsHTRANSFORM xf, int points) {
  std::vector<std::array<double, 4>> nodes;
  nodes.reserve(static_cast<size_t>(points) * points * points);
  for (int b = 0; b < points; ++b)
    for (int g = 0; g < points; ++g)
      for (int r = 0; r < points; ++r) {
        cmsUInt16Number in[3] = {static_cast<cmsUInt16Number>(std::lround(NodeInput(r, points) * 257.0)),
                                 static_cast<cmsUInt16Number>(std::lround(NodeInput(g, points) * 257.0)),
                                 static_cast<cmsUInt16Number>(std::lround(NodeInput(b, points) * 257.0))};
        cmsUInt16Number out[4];
        cmsDoTransform(xf, in, out, 1);
        nodes.push_back({out[0] / 65535.0, out[1] / 65535.0, out[2] / 65535.0, out[3] / 65535.0});
      }
  return nodes;
}

// The separation itself on the node grids: each node's colour split into the printer's inks as
// the profile's reverse table samples it, exactly at the node (the profile's table is sampled in
// Lab, where the cube's corners lie between its nodes).
std::vector<std::array<double, 4>> SampleSeparation(int points) {
  std::vector<std::array<double, 4>> nodes;
  nodes.reserve(static_cast<size_t>(points) * points * points);
  for (int b = 0; b < points; ++b)
    for (int g = 0; g < points; ++g)
      for (int r = 0; r < points; ++r) {
        const double linear[3] = {SrgbToLinear(NodeInput(r, points) / 255.0),
                                  SrgbToLinear(NodeInput(g, points) / 255.0),
                                  SrgbToLinear(NodeInput(b, points) / 255.0)};
        double ink[4];
        Separate(linear, ink, kSeparationInkLimit);
        nodes.push_back({ink[0], ink[1], ink[2], ink[3]});
      }
  return nodes;
}

void WriteBytes(FILE* f, const char* name, const std::vector<std::array<double, 4>>& nodes) {
  std::fprintf(f, "extern const unsigned char %s[%zu] = {", name, nodes.size() * 4);
  size_t i = 0;
  for (const auto& n : nodes)
    for (int ch = 0; ch < 4; ++ch) {
      std::fprintf(f, "%s%ld", Sep(i, 24), std::lround(n[ch] * 255.0));
      ++i;
    }
  std::fprintf(f, "};\n");
}

// 16-bit nodes: Y, K, C, M, each 16 times a 12-bit density.
void WriteDeep(FILE* f, const char* name, const std::vector<std::array<double, 4>>& nodes) {
  static constexpr int kOrder[4] = {2, 3, 0, 1};
  std::fprintf(f, "extern const unsigned short %s[%zu] = {", name, nodes.size() * 4);
  size_t i = 0;
  for (const auto& n : nodes)
    for (int ch : kOrder) {
      std::fprintf(f, "%s%ld", Sep(i, 16), 16 * std::lround(n[ch] * 4080.0));
      ++i;
    }
  std::fprintf(f, "};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s PRINTER_PROFILE_OUT DEVICE_PROFILE_OUT TABLES_CPP_OUT\n", argv[0]);
    return 2;
  }
  cmsSetLogErrorHandler(
      [](cmsContext, cmsUInt32Number, const char* text) { std::fprintf(stderr, "lcms: %s\n", text); });
  cmsHPROFILE printer =
      MakePrinterProfile(kSeparationInkLimit, "Printer CMYK (page RGB carried inks, grey-component replacement)");
  cmsHPROFILE device = MakePrinterProfile(kManagedInkLimit, "Printer CMYK, colour-managed (180% total ink)");
  if (!cmsSaveProfileToFile(printer, argv[1]) || !cmsSaveProfileToFile(device, argv[2])) {
    std::fprintf(stderr, "cannot write %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  // The neutral axis, for the gray-to-black curves: the black ink alone whose print has the
  // lightness of each gray level, found on the printer's own reproduction.
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM grayToLab =
      cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  cmsHTRANSFORM inkToLab =
      cmsCreateTransform(printer, TYPE_CMYK_16, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  auto blackLightness = [inkToLab](double k) {
    const cmsUInt16Number ink[4] = {0, 0, 0, static_cast<cmsUInt16Number>(std::lround(k * 65535.0))};
    cmsCIELab out;
    cmsDoTransform(inkToLab, ink, &out, 1);
    return out.L;
  };
  std::vector<double> neutralBlack;
  for (int v = 0; v < 256; ++v) {
    const cmsUInt16Number in[3] = {static_cast<cmsUInt16Number>(v * 257), static_cast<cmsUInt16Number>(v * 257),
                                   static_cast<cmsUInt16Number>(v * 257)};
    cmsCIELab want;
    cmsDoTransform(grayToLab, in, &want, 1);
    double lo = 0.0, hi = 1.0;  // lightness falls as black rises
    for (int step = 0; step < 40; ++step) {
      const double mid = 0.5 * (lo + hi);
      (blackLightness(mid) > want.L ? lo : hi) = mid;
    }
    neutralBlack.push_back(0.5 * (lo + hi));
  }
  cmsDeleteTransform(inkToLab);
  cmsDeleteTransform(grayToLab);
  cmsCloseProfile(lab);
  const auto grid16 = SampleSeparation(16);
  const auto grid32 = SampleSeparation(32);
  FILE* f = std::fopen(argv[3], "w");
  if (f == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  std::fprintf(f, "// Generated at build time with the printer's CMYK profiles; do not edit.\n");
  std::fprintf(f, "#include \"colour/module/colour_module_data.h\"\n\n");
  WriteBytes(f, "kGrid16Bytes", grid16);
  WriteBytes(f, "kGrid32Bytes", grid32);
  WriteDeep(f, "kGrid16Deep", grid16);
  WriteDeep(f, "kGrid32Deep", grid32);
  // 12-bit density of the black that prints each gray level.
  std::fprintf(f, "extern const unsigned short kNeutralDensity[256] = {");
  for (int v = 0; v < 256; ++v)
    std::fprintf(f, "%s%ld", Sep(static_cast<size_t>(v), 16),
                 std::lround(neutralBlack[static_cast<size_t>(v)] * 4080.0));
  std::fprintf(f, "};\n");
  // What the printer gives back for each node of the 16-point grid under colour-managed output:
  // sRGB through the device profile's inks and back, relative colorimetric.
  cmsHTRANSFORM toDevice =
      cmsCreateTransform(srgb, TYPE_RGB_16, device, TYPE_CMYK_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  cmsHTRANSFORM back =
      cmsCreateTransform(device, TYPE_CMYK_16, srgb, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  const auto managed16 = SampleGrid(toDevice, 16);
  std::fprintf(f, "extern const unsigned char kGamutCube16[%zu] = {", managed16.size() * 3);
  size_t written = 0;
  for (const auto& n : managed16) {
    cmsUInt16Number ink[4], rgb[3];
    for (int ch = 0; ch < 4; ++ch) ink[ch] = static_cast<cmsUInt16Number>(std::lround(n[ch] * 65535.0));
    cmsDoTransform(back, ink, rgb, 1);
    for (int ch = 0; ch < 3; ++ch) std::fprintf(f, "%s%ld", Sep(written++, 24), std::lround(rgb[ch] / 257.0));
  }
  std::fprintf(f, "};\n");
  cmsDeleteTransform(back);
  cmsDeleteTransform(toDevice);
  std::fclose(f);
  cmsCloseProfile(srgb);
  cmsCloseProfile(device);
  cmsCloseProfile(printer);
  return 0;
}
