// The tone module as the printer colour matching interface calls it: neutral after its
// printer defaults, curves that keep their order, refusals of values and codes it does not know,
// and lines and single colours that agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "colour/tone/tone_module_interface.h"
#include "plat/module.h"
#include "plat/path_translation.h"

namespace {

// Loads the tone library at run time, looks up its entry points by position in TNL_ENTRY_NAMES,
// and gives each test one open handle that already has its printer defaults. The tests change the
// handle's curves through lc_ or colour_, then read the effect back through one_ for a single
// colour or line_ for a row of pixels converted in place. The calls depend on order: load, look
// up, start, defaults, and at the end the handle before the library.
class ToneModule : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("XL_DRIVER_DIR");
    module_ = LoadLibraryW((XlWindowsPathFromUnix(dir != nullptr ? dir : "") + u"\\KyJMTQ32.DLL").c_str());
    ASSERT_NE(module_, nullptr);
    // The index and the function type must name the same entry, since the cast in Get hides a
    // mismatch from the compiler.
    start_ = Get<PFN_TNL_startExt>(0);
    end_ = Get<PFN_TNL_endExt>(1);
    defaults_ = Get<PFN_TNL_SetDefaultForPrinter>(2);
    colour_ = Get<PFN_TNL_SetColour>(3);
    lc_ = Get<PFN_TNL_SetLC>(4);
    line_ = Get<PFN_TNL_1Line_S2S>(5);
    one_ = Get<PFN_TNL_1color>(6);
    handle_ = start_("Kyrel QL 2081c", 0x200);
    ASSERT_NE(handle_, nullptr);
    defaults_(handle_);
  }
  void TearDown() override {
    // end_ is code inside the library, so it has to run before FreeLibrary. It is still null if
    // loading failed, because gtest runs TearDown even after a fatal failure in SetUp.
    if (end_ != nullptr) end_(handle_);
    FreeLibrary(module_);
  }
  template <typename F>
  F Get(DWORD i) {
    auto f = reinterpret_cast<F>(GetProcAddress(module_, TNL_ENTRY_NAMES[i]));
    EXPECT_NE(f, nullptr) << TNL_ENTRY_NAMES[i];
    return f;
  }

  HMODULE module_ = nullptr;
  PFN_TNL_startExt start_ = nullptr;
  PFN_TNL_endExt end_ = nullptr;
  PFN_TNL_SetDefaultForPrinter defaults_ = nullptr;
  PFN_TNL_SetColour colour_ = nullptr;
  PFN_TNL_SetLC lc_ = nullptr;
  PFN_TNL_1Line_S2S line_ = nullptr;
  PFN_TNL_1color one_ = nullptr;
  TNLHANDLE handle_ = nullptr;
};

TEST_F(ToneModule, PrinterDefaultsLeaveColoursAlone) {
  // The three bytes of 0x123456 differ, so a swap of channels would show too.
  for (DWORD c : {0x000000u, 0x123456u, 0xFFFFFFu}) EXPECT_EQ(one_(handle_, c, TNL_COLOUR_RGB), c);
}

TEST_F(ToneModule, LightnessAndContrastCurvesKeepTheOrderOfLevels) {
  ASSERT_TRUE(lc_(handle_, 6, 0));
  DWORD previous = 0;
  for (DWORD v = 0; v < 256; ++v) {
    const DWORD out = one_(handle_, v | v << 8 | v << 16, TNL_COLOUR_RGB);
    // Equal neighbours are allowed here: rounding may merge two levels but must not reverse them.
    EXPECT_GE(out & 0xFF, previous & 0xFF) << v;
    if (v > 0 && v < 250) {  // the top levels round back to themselves
      EXPECT_GT(out & 0xFF, v) << "lighter";
    }
    previous = out;
  }
  ASSERT_TRUE(lc_(handle_, 0, 8));
  EXPECT_LT(one_(handle_, 0x303030, TNL_COLOUR_RGB) & 0xFF, 0x30u) << "more contrast darkens the darks";
  EXPECT_GT(one_(handle_, 0xD0D0D0, TNL_COLOUR_RGB) & 0xFF, 0xD0u) << "and lightens the lights";
}

TEST_F(ToneModule, ValuesAndCodesOutsideTheirRangesAreRefused) {
  EXPECT_FALSE(lc_(handle_, 11, 0));
  EXPECT_FALSE(colour_(handle_, 0, -11));
  BYTE px[3] = {1, 2, 3};
  // A row call returns the pixel count on success and a negative number on refusal: here for code
  // 6, a count of -1 and a null handle.
  EXPECT_LT(line_(handle_, px, 1, 6), 0);
  EXPECT_LT(line_(handle_, px, -1, 0), 0);
  EXPECT_LT(line_(nullptr, px, 1, 0), 0);
  EXPECT_EQ(line_(handle_, px, 1, 3), 1) << "gray forms of the codes are the codes";
}

TEST_F(ToneModule, LinesAgreeWithSingleColoursInEveryLayout) {
  ASSERT_TRUE(colour_(handle_, 5, -4));
  ASSERT_TRUE(lc_(handle_, -3, 2));
  const DWORD rgb = 0x2080C0;  // red 0xC0 in the low byte
  const DWORD want = one_(handle_, rgb, TNL_COLOUR_RGB);
  // Without this check, settings that had no effect would let the comparisons below pass on
  // unchanged colours.
  EXPECT_NE(want, rgb);
  BYTE rgbLine[3] = {0xC0, 0x80, 0x20};
  ASSERT_EQ(line_(handle_, rgbLine, 1, TNL_LINE_RGB), 1);
  EXPECT_EQ(rgbLine[0] | rgbLine[1] << 8 | static_cast<DWORD>(rgbLine[2]) << 16, want);
  BYTE bgrx[4] = {0x20, 0x80, 0xC0, 0x5A};
  ASSERT_EQ(line_(handle_, bgrx, 1, TNL_LINE_BGRX), 1);
  EXPECT_EQ(bgrx[2] | bgrx[1] << 8 | static_cast<DWORD>(bgrx[0]) << 16, want);
  EXPECT_EQ(bgrx[3], 0x5A);
  // The same colour with red and blue exchanged: 0xC08020 has blue 0x20 in the low byte, and the
  // next line swaps the result back before comparing.
  const DWORD bgr = one_(handle_, 0xC08020, TNL_COLOUR_BGR);
  EXPECT_EQ((bgr >> 16) | (bgr & 0xFF00) | (bgr & 0xFF) << 16, want);
}

}  // namespace
