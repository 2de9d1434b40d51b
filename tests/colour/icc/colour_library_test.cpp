// The colour library against littleCMS called directly on the same profiles: colour records,
// pixmaps of every layout, gamut checks, profile references and their sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "colour/icc/colour_library.h"
#include "tests/colour/icc/icc_test_support.h"

namespace {

using icctest::Direct;

// Loads the library afresh for each test and reaches it through exported names alone. Each test
// makes its transforms from the three profiles read here and disposes of them before TearDown
// terminates the library.
class ColourLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string path = icctest::WindowsPath(icctest::DriverDir() + "/TRV32P.DLL");
    lib_ = LoadLibraryW(path.c_str());
    ASSERT_NE(lib_, nullptr);
    init_ = Get<PFN_TRVInitialize>(TRV_INITIALIZE);
    term_ = Get<PFN_TRVTerminate>(TRV_TERMINATE);
    create_ = Get<PFN_TRVCreateColorMatchingXform>(TRV_CREATE_MATCHING);
    gamut_ = Get<PFN_TRVCreateGamutCheckingXform>(TRV_CREATE_GAMUT);
    dispose_ = Get<PFN_TRVDisposeXform>(TRV_DISPOSE);
    colours_ = Get<PFN_TRVMatchColors>(TRV_MATCH_COLORS);
    pixmap_ = Get<PFN_TRVMatchPixmap>(TRV_MATCH_PIXMAP);
    checkPixmap_ = Get<PFN_TRVCheckPixmap>(TRV_CHECK_PIXMAP);
    checkColours_ = Get<PFN_TRVCheckColors>(TRV_CHECK_COLORS);
    // The library is initialised with a record that holds just the version, before any transform
    // is made.
    const DWORD record[1] = {TRV_INIT_RECORD_VERSION};
    ASSERT_EQ(init_(record), TRV_OK);
    srgb_ = icctest::ColourFolderProfile("SRGBCO~1.ICM");
    cmyk_ = icctest::Profile("KYN808B.icc");
    gray_ = icctest::Profile("KYQT.PRF");
    ASSERT_FALSE(srgb_.empty());
    ASSERT_FALSE(cmyk_.empty());
    ASSERT_FALSE(gray_.empty());
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp has failed, hence the null checks. Terminate
    // has to come before FreeLibrary, which may unmap its code.
    if (term_ != nullptr) term_();
    if (lib_ != nullptr) FreeLibrary(lib_);
  }
  template <typename F>
  F Get(const char* name) {
    // A missing name is reported with EXPECT because ASSERT can't be used in a function that
    // returns a value.
    auto f = reinterpret_cast<F>(GetProcAddress(lib_, name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  // Makes a matching transform that the caller must dispose of. The references point into the
  // caller's vectors. If creation fails, the failure is recorded and the handle is returned as the
  // library left it, so tests check it for null before use.
  TRVXFORM Make(const std::vector<BYTE>& src, const std::vector<BYTE>& dst, DWORD intent) {
    const IccProfileRef s = TRV_ProfileRef(src.data(), src.size());
    const IccProfileRef d = TRV_ProfileRef(dst.data(), dst.size());
    TRVXFORM x = nullptr;
    EXPECT_EQ(create_(&s, &d, nullptr, &x, 0, 0, TRV_FLAG_DEFAULT, intent), TRV_OK);
    return x;
  }

  HMODULE lib_ = nullptr;
  PFN_TRVInitialize init_ = nullptr;
  PFN_TRVTerminate term_ = nullptr;
  PFN_TRVCreateColorMatchingXform create_ = nullptr;
  PFN_TRVCreateGamutCheckingXform gamut_ = nullptr;
  PFN_TRVDisposeXform dispose_ = nullptr;
  PFN_TRVMatchColors colours_ = nullptr;
  PFN_TRVMatchPixmap pixmap_ = nullptr;
  PFN_TRVCheckPixmap checkPixmap_ = nullptr;
  PFN_TRVCheckColors checkColours_ = nullptr;
  std::vector<BYTE> srgb_, cmyk_, gray_;
};

// Six steps a channel (0, 51, up to 255) give 216 colours as packed RGB, with blue changing
// fastest. Black, white and the pure primaries are among them.
std::vector<BYTE> Samples() {
  std::vector<BYTE> px;
  for (int r = 0; r < 256; r += 51)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 51) px.insert(px.end(), {BYTE(r), BYTE(g), BYTE(b)});
  return px;
}

TEST_F(ColourLibrary, ColourRecordsMatchAsLittleCmsThroughTheDeviceAndBackToSrgb) {
  // Intent numbers 1 to 4 are ICC intents 0 to 3.
  const struct {
    DWORD intent;
    cmsUInt32Number icc;
  } kIntents[] = {{1, INTENT_PERCEPTUAL}, {2, INTENT_RELATIVE_COLORIMETRIC}, {3, INTENT_SATURATION},
                  {4, INTENT_ABSOLUTE_COLORIMETRIC}};
  const std::vector<BYTE> px = Samples();
  const DWORD n = static_cast<DWORD>(px.size() / 3);
  // A colour record is four words, of which the fourth stays 0 and is not compared.
  std::vector<WORD> in(4 * n);
  for (DWORD i = 0; i < n; ++i) {
    // The byte goes into the high half, so 255 becomes 0xFF00 and not 0xFFFF. Both sides read the
    // same input, so this does not disturb the comparison.
    for (int c = 0; c < 3; ++c) in[4 * i + c] = static_cast<WORD>(px[3 * i + c] << 8);
  }
  for (const auto& k : kIntents) {
    SCOPED_TRACE(k.intent);
    TRVXFORM x = Make(srgb_, cmyk_, k.intent);
    ASSERT_NE(x, nullptr);
    std::vector<WORD> got(4 * n), want(4 * n);
    ASSERT_EQ(colours_(x, in.data(), got.data(), n), TRV_OK);
    // The printer profile stands twice in the chain: once to go into device colour and once to
    // come back out of it. This makes the result RGB again, with the printer's losses in it.
    Direct direct({srgb_, cmyk_, cmyk_, icctest::kBuiltInSrgb}, TYPE_RGBA_16, TYPE_RGBA_16, k.icc);
    ASSERT_TRUE(direct.ok());
    direct.Run(in.data(), want.data(), n);
    for (DWORD i = 0; i < n; ++i) {
      for (int c = 0; c < 3; ++c) ASSERT_EQ(got[4 * i + c], want[4 * i + c]) << i << " " << c;
    }
    EXPECT_EQ(dispose_(x), TRV_OK);
  }
  // The round trip through the printer moves saturated colours: the library is no identity.
  TRVXFORM x = Make(srgb_, cmyk_, 1);
  const WORD green[4] = {0, 0xFF00, 0, 0};
  WORD out[4] = {};
  ASSERT_EQ(colours_(x, green, out, 1), TRV_OK);
  // Adds up how far the three high bytes are from pure green. A library that returned its input
  // would score 0 and fail.
  EXPECT_GT(std::abs(int(out[1] >> 8) - 255) + int(out[0] >> 8) + int(out[2] >> 8), 20);
  dispose_(x);
}

TEST_F(ColourLibrary, PixmapsOfEveryLayoutMatchAsLittleCmsOnThatLayout) {
  std::vector<BYTE> px = Samples();
  const DWORD n = static_cast<DWORD>(px.size() / 3);
  // Intent 2 is relative colorimetric, so the direct transforms below must use that same ICC
  // intent.
  TRVXFORM x = Make(srgb_, gray_, 2);
  ASSERT_NE(x, nullptr);
  // Layouts: (channel bytes, stride, littleCMS's format of it): packed RGB, packed BGR, four-byte
  // BGRX, and a layout no packed format has (channels two bytes apart in five-byte pixels), which
  // matches as packed RGB.
  const struct {
    // Byte offsets of red, green and blue within a pixel.
    int o[3];
    WORD stride;
    cmsUInt32Number format;
  } kLayouts[] = {{{0, 1, 2}, 3, TYPE_RGB_8}, {{2, 1, 0}, 3, TYPE_BGR_8}, {{2, 1, 0}, 4, TYPE_BGRA_8}, {{0, 2, 4}, 5, 0}};
  for (const auto& l : kLayouts) {
    SCOPED_TRACE(l.stride);
    // Source and destination get different fillers, so the check on byte 3 can tell a carried byte
    // (0x5A) from an untouched one (0xA5).
    std::vector<BYTE> src(n * l.stride, 0x5A), dst(n * l.stride, 0xA5);
    for (DWORD i = 0; i < n; ++i) {
      for (int c = 0; c < 3; ++c) src[i * l.stride + l.o[c]] = px[3 * i + c];
    }
    std::vector<BYTE> want(n * 3);
    if (l.format != 0) {
      // littleCMS leaves the extra channel of the output alone unless it is told to copy it, hence
      // the flag for the four-byte layout.
      Direct direct({srgb_, gray_, gray_, icctest::kBuiltInSrgb}, l.format, l.format, INTENT_RELATIVE_COLORIMETRIC,
                    l.stride == 4 ? cmsFLAGS_COPY_ALPHA : 0);
      ASSERT_TRUE(direct.ok());
      std::vector<BYTE> out(src.size());
      direct.Run(src.data(), out.data(), n);
      for (DWORD i = 0; i < n; ++i) {
        // Results are gathered in red, green, blue order whatever the layout, so one comparison
        // serves all four.
        for (int c = 0; c < 3; ++c) want[3 * i + c] = out[i * l.stride + l.o[c]];
      }
    } else {
      Direct direct({srgb_, gray_, gray_, icctest::kBuiltInSrgb}, TYPE_RGB_8, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC);
      ASSERT_TRUE(direct.ok());
      direct.Run(px.data(), want.data(), n);
    }
    // The layout reaches the library as three channel pointers and a stride. For BGR the red
    // pointer is the highest of the three, at offset 2.
    const IccPixmapDesc in = TRV_Pixmap(&src[l.o[0]], &src[l.o[1]], &src[l.o[2]], n, l.stride);
    const IccPixmapDesc out = TRV_Pixmap(&dst[l.o[0]], &dst[l.o[1]], &dst[l.o[2]], n, l.stride);
    ASSERT_EQ(pixmap_(x, &in, &out, 0, 0), TRV_OK);
    for (DWORD i = 0; i < n; ++i) {
      for (int c = 0; c < 3; ++c) ASSERT_EQ(dst[i * l.stride + l.o[c]], want[3 * i + c]) << i;
      // A gray device gives neutral colours.
      EXPECT_NEAR(dst[i * l.stride + l.o[0]], dst[i * l.stride + l.o[2]], 1);
    }
    if (l.stride == 4) {
      EXPECT_EQ(dst[3], 0x5A) << "byte 3 is carried";
    }
  }
  dispose_(x);
}

TEST_F(ColourLibrary, GamutCheckFlagsWhatThePrinterCannotPrint) {
  const IccProfileRef s = TRV_ProfileRef(srgb_.data(), srgb_.size());
  const IccProfileRef d = TRV_ProfileRef(cmyk_.data(), cmyk_.size());
  TRVXFORM g = nullptr;
  ASSERT_EQ(gamut_(&s, &d, &g, 0, 0, TRV_FLAG_DEFAULT, 1), TRV_OK);
  // Oracle: littleCMS's own proofing transform with the gamut alarm.
  cmsHPROFILE hs = cmsOpenProfileFromMem(srgb_.data(), static_cast<cmsUInt32Number>(srgb_.size()));
  cmsHPROFILE hd = cmsOpenProfileFromMem(cmyk_.data(), static_cast<cmsUInt32Number>(cmyk_.size()));
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  // Converts sRGB to Lab while checking each colour against the printer profile. Its perceptual
  // intent corresponds to the library's intent 1 above.
  cmsHTRANSFORM proof = cmsCreateProofingTransform(hs, TYPE_RGB_8, lab, TYPE_Lab_16, hd, INTENT_PERCEPTUAL,
                                                   INTENT_RELATIVE_COLORIMETRIC,
                                                   cmsFLAGS_SOFTPROOFING | cmsFLAGS_GAMUTCHECK);
  ASSERT_NE(proof, nullptr);
  std::vector<BYTE> px = Samples();
  const DWORD n = static_cast<DWORD>(px.size() / 3);
  std::vector<cmsUInt16Number> labs(3 * n);
  cmsDoTransform(proof, px.data(), labs.data(), n);
  // The filler shows that each result is really written, for in-gamut pixels as well.
  std::vector<BYTE> results(n, 0x77);
  const IccPixmapDesc in = TRV_Pixmap(&px[0], &px[1], &px[2], n, 3);
  IccGamutResultDesc out{};
  out.pResults = results.data();
  out.dwPixels = n;
  ASSERT_EQ(checkPixmap_(g, &in, &out, 0, 0), TRV_OK);
  DWORD flagged = 0;
  for (DWORD i = 0; i < n; ++i) {
    // All three words must be 0xFFFF to count as the alarm. Lightness alone is no sign, as white
    // has 0xFFFF there in this encoding.
    const bool alarm = labs[3 * i] == 0xFFFF && labs[3 * i + 1] == 0xFFFF && labs[3 * i + 2] == 0xFFFF;
    ASSERT_EQ(results[i], alarm ? TRV_OUT_OF_GAMUT : 0) << i;
    flagged += alarm;
  }
  // With both bounds, a check that gave one answer for every colour could not pass, even if the
  // oracle did the same.
  EXPECT_GT(flagged, 0u);
  EXPECT_LT(flagged, n);
  // Mid gray prints; full sRGB red, two full inks beyond the paper's limit, does not; colour
  // records give the same answers.
  const WORD colours[8] = {0x8000, 0x8000, 0x8000, 0, 0xFF00, 0, 0, 0};
  // One result byte for each four-word record: the first is mid gray, the second red.
  BYTE two[2] = {0x77, 0x77};
  ASSERT_EQ(checkColours_(g, colours, two, 2), TRV_OK);
  EXPECT_EQ(two[0], 0);
  EXPECT_EQ(two[1], TRV_OUT_OF_GAMUT);
  cmsDeleteTransform(proof);
  cmsCloseProfile(lab);
  cmsCloseProfile(hd);
  cmsCloseProfile(hs);
  dispose_(g);
}

TEST_F(ColourLibrary, ReferencesAreReadNoFurtherThanTheirSize) {
  TRVXFORM x = nullptr;
  const IccProfileRef d = TRV_ProfileRef(cmyk_.data(), cmyk_.size());
  // A header that claims more bytes than the reference gives is refused; so is a cut header, a
  // reference without data and a source that is no RGB profile.
  const IccProfileRef shortRef = TRV_ProfileRef(srgb_.data(), srgb_.size() - 1);
  // An ICC header is 128 bytes, so 100 bytes end inside it.
  const IccProfileRef cut = TRV_ProfileRef(srgb_.data(), 100);
  const IccProfileRef none = TRV_ProfileRef(nullptr, 0);
  const IccProfileRef grayRef = TRV_ProfileRef(gray_.data(), gray_.size());
  for (const IccProfileRef* s : {&shortRef, &cut, &none, &grayRef}) {
    EXPECT_EQ(create_(s, &d, nullptr, &x, 0, 0, TRV_FLAG_DEFAULT, 1), TRV_ERROR_PROFILE);
    // The handle must still be null after each refusal, so a caller has nothing to dispose of.
    EXPECT_EQ(x, nullptr);
  }
  // A bigger buffer than the profile is read up to the profile's own size.
  std::vector<BYTE> padded = srgb_;
  // The 64 extra bytes lie behind the profile's end and must not make it invalid.
  padded.resize(padded.size() + 64, 0xEE);
  const IccProfileRef s = TRV_ProfileRef(padded.data(), padded.size());
  EXPECT_EQ(create_(&s, &d, nullptr, &x, 0, 0, TRV_FLAG_DEFAULT, 1), TRV_OK);
  EXPECT_EQ(dispose_(x), TRV_OK);
  // A null handle is answered with an error code and not a crash.
  EXPECT_EQ(dispose_(nullptr), TRV_ERROR_ARGUMENT);
}

TEST_F(ColourLibrary, SystemProfileFolderEndsWithASeparator) {
  auto path = Get<PFN_TRVGetSysProfilePath>(TRV_GET_SYS_PROFILE_PATH);
  char buffer[260] = {};
  ASSERT_EQ(path(buffer, sizeof buffer), TRV_OK);
  const std::string folder(buffer);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  // Four bytes are too few for the folder. The filler shows that the call itself ends the buffer
  // with an empty string on failure, so a caller who ignores the result does not read stale text.
  char tiny[4] = {'x', 'x', 'x', 'x'};
  EXPECT_NE(path(tiny, sizeof tiny), TRV_OK);
  EXPECT_EQ(tiny[0], '\0');
}

}  // namespace
