// Image colour management transforms over the colour library: per-class intents, black and
// white, scanlines of every format, the gamut check, and the copies made without a transform.
#include <gtest/gtest.h>

#include <vector>

#include "colour/icc/icm_transform_object.h"
#include "tests/colour/icc/icc_test_support.h"
#include "support/colour/driver_heap.h"
#include "support/colour/matching_colours.h"

namespace {

using icctest::Direct;

class IcmTransforms : public ::testing::Test {
 protected:
  void SetUp() override {
    colourtest::EnsureDriverHeap();
    library_ = icctest::UseDriverDirectoryModule();
    ASSERT_NE(library_, nullptr);
    srgb_ = icctest::ColourFolderProfile("SRGBCO~1.ICM");
    cmyk_ = icctest::Profile("KYN808B.icc");
  }
  void TearDown() override {
    ICM_DeleteTransform(t_);
    DDI_State()->hModule = nullptr;
    FreeLibrary(library_);
  }
  IcmTransform* Make(BYTE i1, BYTE i2, signed char i3, DWORD kind = 0x200) {
    t_ = ICM_CreateTransform("printer", kind, nullptr, srgb_.data(), static_cast<ULONG>(srgb_.size()), cmyk_.data(),
                             static_cast<ULONG>(cmyk_.size()), nullptr, 0, i1, i2, i3, 0);
    return t_;
  }
  DWORD Expected(DWORD rgb, cmsUInt32Number intent) {
    Direct d({srgb_, cmyk_, cmyk_, icctest::kBuiltInSrgb}, TYPE_RGB_16, TYPE_RGB_16, intent);
    const WORD in[3] = {WORD((rgb & 0xFF) << 8), WORD(((rgb >> 8) & 0xFF) << 8), WORD(((rgb >> 16) & 0xFF) << 8)};
    WORD out[3];
    d.Run(in, out, 1);
    return (out[0] >> 8) | (out[1] >> 8) << 8 | static_cast<DWORD>(out[2] >> 8) << 16;
  }

  HMODULE library_ = nullptr;
  IcmTransform* t_ = nullptr;
  std::vector<BYTE> srgb_, cmyk_;
};

TEST_F(IcmTransforms, EachClassMatchesWithTheIntentOfItsCode) {
  // Codes 0 to 3 are intents 1 to 4; code 7 counts as intent 1.
  ASSERT_NE(Make(2, 0, 7), nullptr);
  for (DWORD k = 0; k < 3; ++k) EXPECT_NE(t_->transforms[k], nullptr) << k;
  EXPECT_NE(t_->gamut, nullptr);
  const DWORD rgb = 0x20C040;
  EXPECT_EQ(static_cast<DWORD>(ICM_MatchColor(t_, rgb, 0, 0)), Expected(rgb, INTENT_SATURATION));
  EXPECT_EQ(static_cast<DWORD>(ICM_MatchColor(t_, rgb, 1, 0)), Expected(rgb, INTENT_PERCEPTUAL));
  EXPECT_EQ(static_cast<DWORD>(ICM_MatchColor(t_, rgb, 2, 0)), Expected(rgb, INTENT_PERCEPTUAL));
  // Object id 3 is class 0.
  EXPECT_EQ(ICM_MatchColor(t_, rgb, 3, 0), ICM_MatchColor(t_, rgb, 0, 0));
  // Black and white, whatever the high byte, come back whole.
  for (DWORD c : {0x00000000u, 0x7F000000u, 0x00FFFFFFu, 0xAAFFFFFFu})
    EXPECT_EQ(static_cast<DWORD>(ICM_MatchColor(t_, c, 0, 0)), c) << std::hex << c;
}

// Many colours at a call give what each gives alone: littleCMS evaluates each pixel of a call on
// its own, whatever came before it in the call. Black and white, with any high byte, stay whole.
TEST_F(IcmTransforms, ColoursMatchedTogetherComeOutAsEachMatchedAlone) {
  ASSERT_NE(Make(2, 0, 1), nullptr);
  const std::vector<DWORD> colours = colourtest::MatchingColours(3000);
  for (DWORD id : {0u, 1u, 2u, 3u}) {
    for (DWORD format : {0u, 1u, 2u}) {
      SCOPED_TRACE("object " + std::to_string(id) + ", format " + std::to_string(format));
      colourtest::ExpectManyAsOne(
          colours, [&](DWORD c) { return ICM_MatchColor(t_, c, id, format); },
          [&](DWORD* many, DWORD n) { ICM_MatchColors(t_, many, n, id, format); });
    }
  }
  std::vector<DWORD> kept = colours;
  ICM_MatchColors(nullptr, kept.data(), static_cast<DWORD>(kept.size()), 0, 0);
  EXPECT_EQ(kept, colours);
}

TEST_F(IcmTransforms, ScanlinesOfEachFormatMatchLikeTheirSingleColours) {
  ASSERT_NE(Make(1, 1, 1), nullptr);
  const DWORD colours[3] = {0x20C040, 0x8040F0, 0x0A0B0C};
  for (DWORD format : {0u, 1u, 2u}) {
    SCOPED_TRACE(format);
    const DWORD step = format >= 2 ? 4 : 3;
    std::vector<BYTE> line(3 * step, 0x66);
    for (DWORD i = 0; i < 3; ++i)
      for (DWORD b = 0; b < 3; ++b) line[i * step + b] = static_cast<BYTE>(colours[i] >> (8 * b));
    std::vector<BYTE> out(line.size(), 0);
    ASSERT_EQ(ICM_MatchScanline(t_, line.data(), out.data(), 3, 1, format), 0);
    for (DWORD i = 0; i < 3; ++i) {
      const DWORD one = static_cast<DWORD>(ICM_MatchColor(t_, colours[i], 1, format));
      // Lines go through 8-bit pixels, single colours through 16-bit records: a level apart at most.
      for (DWORD b = 0; b < 3; ++b) EXPECT_NEAR(out[i * step + b], static_cast<BYTE>(one >> (8 * b)), 1) << i << " " << b;
    }
  }
  EXPECT_EQ(ICM_MatchScanline(nullptr, nullptr, nullptr, 3, 0, 0), -1);
}

TEST_F(IcmTransforms, GamutResultsAreWrittenWithOrWithoutACheck) {
  ASSERT_NE(Make(0, 0, 0), nullptr);
  const BYTE px[6] = {0x80, 0x80, 0x80, 0xFF, 0x00, 0x00};  // mid gray prints, full red does not
  BYTE results[2] = {0x77, 0x77};
  EXPECT_EQ(ICM_CheckBitmapBits(t_, px, results, 2, 0), 0);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], TRV_OUT_OF_GAMUT);
  // Without a gamut transform every pixel is in gamut; without an object too, reported as a
  // failure, but the results are never left as they were.
  TRVXFORM gamut = t_->gamut;
  t_->gamut = nullptr;
  BYTE none[2] = {0x77, 0x77};
  EXPECT_EQ(ICM_CheckBitmapBits(t_, px, none, 2, 0), 0);
  EXPECT_EQ(none[0] | none[1], 0);
  t_->gamut = gamut;
  BYTE missing[2] = {0x77, 0x77};
  EXPECT_EQ(ICM_CheckBitmapBits(nullptr, px, missing, 2, 0), -1);
  EXPECT_EQ(missing[0] | missing[1], 0);
}

TEST_F(IcmTransforms, WithoutAProfileOrWithARefusedOneThereIsLessToDo) {
  EXPECT_EQ(ICM_CreateTransform("printer", 0x200, nullptr, nullptr, 0, cmyk_.data(), static_cast<ULONG>(cmyk_.size()),
                                nullptr, 0, 0, 0, 0, 0),
            nullptr);
  // A profile that claims more bytes than it was given is refused: every class passes its
  // colours and copies its lines.
  t_ = ICM_CreateTransform("printer", 0x200, nullptr, srgb_.data(), static_cast<ULONG>(srgb_.size() / 2), cmyk_.data(),
                           static_cast<ULONG>(cmyk_.size()), nullptr, 0, 0, 0, 0, 0);
  ASSERT_NE(t_, nullptr);
  EXPECT_EQ(t_->transforms[0], nullptr);
  EXPECT_EQ(t_->gamut, nullptr);
  EXPECT_EQ(ICM_MatchColor(t_, 0x20C040, 0, 0), 0x20C040);
  const BYTE src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  BYTE dst[8] = {};
  EXPECT_EQ(ICM_MatchScanline(t_, src, dst, 2, 0, 2), 0);
  const BYTE want[8] = {1, 2, 3, 0, 5, 6, 7, 0};
  EXPECT_EQ(std::vector<BYTE>(dst, dst + 8), std::vector<BYTE>(want, want + 8));
  // The extended form loads the library it is given by name.
  IcmTransform* ex = ICM_CreateTransformEx("printer", 0x200, nullptr, srgb_.data(), static_cast<ULONG>(srgb_.size()),
                                           cmyk_.data(), static_cast<ULONG>(cmyk_.size()), nullptr, 0, 0, 0, 0, 0,
                                           u"TRV32.DLL");
  ASSERT_NE(ex, nullptr);
  EXPECT_NE(ex->transforms[0], nullptr);
  ICM_DeleteTransform(ex);
  EXPECT_EQ(ICM_CreateTransformEx("printer", 0x200, nullptr, srgb_.data(), static_cast<ULONG>(srgb_.size()),
                                  cmyk_.data(), static_cast<ULONG>(cmyk_.size()), nullptr, 0, 0, 0, 0, 0, u"NONE.DLL"),
            nullptr);
}

}  // namespace
