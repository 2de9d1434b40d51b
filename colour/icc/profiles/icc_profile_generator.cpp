// Build-time generator of the profiles the colour matching code reads: the sRGB profile that
// applications' colours are described in, and the gray device profile of monochrome output
// (gamma 2.2 on a D50 white).
//
// Usage: icc_profile_generator SRGB_OUT GRAY_OUT
#include <lcms2.h>

#include <cstdio>

namespace {

bool Save(cmsHPROFILE profile, const char* description, const char* path) {
  if (profile == nullptr) return false;
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(text, "en", "US", description);
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
  cmsMLUfree(text);
  const bool ok = cmsSaveProfileToFile(profile, path) != 0;
  cmsCloseProfile(profile);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SRGB_OUT GRAY_OUT\n", argv[0]);
    return 2;
  }
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsHPROFILE gray = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
  cmsFreeToneCurve(gamma);
  if (!Save(cmsCreate_sRGBProfile(), "sRGB", argv[1]) || !Save(gray, "Printer gray (gamma 2.2)", argv[2])) {
    std::fprintf(stderr, "%s: cannot write the profiles\n", argv[0]);
    return 1;
  }
  return 0;
}
