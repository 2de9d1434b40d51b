// Build-time generator of the tone module's tables: for every tone value from -10 to 10 a
// lightness curve, a contrast curve and a colour-balance curve of 256 entries.
//
// Usage: tone_table_generator TABLES_CPP_OUT
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kSteps = 21;  // -10 .. 10

// Lightness: a power curve, brighter for positive values.
double Lightness(int v, double x) { return std::pow(x, std::pow(2.0, -v / 10.0)); }
// Contrast: a blend towards (positive) or away from (negative) a smooth S-curve about the middle.
double Contrast(int v, double x) {
  const double s = 0.5 - 0.5 * std::cos(x * 3.14159265358979323846);
  const double t = v / 10.0;
  return t >= 0 ? x + (s - x) * t : x + (x - s) * (-t) * 0.5;
}
// Balance: a gentler power curve for one channel.
double Balance(int v, double x) { return std::pow(x, std::pow(2.0, -v / 20.0)); }

void Write(std::FILE* f, const char* name, double (*curve)(int, double)) {
  std::fprintf(f, "extern const unsigned char %s[%d][256] = {\n", name, kSteps);
  for (int v = -10; v <= 10; ++v) {
    std::fprintf(f, "  {");
    for (int x = 0; x < 256; ++x) {
      const double y = std::clamp(curve(v, x / 255.0), 0.0, 1.0);
      std::fprintf(f, "%s%ld", x == 0 ? "" : ",", static_cast<long>(std::lround(y * 255.0)));
    }
    std::fprintf(f, "},\n");
  }
  std::fprintf(f, "};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TABLES_CPP_OUT\n", argv[0]);
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "w");
  if (f == nullptr) return 1;
  std::fprintf(f, "// Made by tone_table_generator.\n");
  Write(f, "kToneLightness", Lightness);
  Write(f, "kToneContrast", Contrast);
  Write(f, "kToneBalance", Balance);
  return std::fclose(f) == 0 ? 0 : 1;
}
