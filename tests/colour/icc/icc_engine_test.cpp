// The ICC engine through the colour library: profile matching of single colours and scanlines
// against littleCMS called directly, table mapping, the selection block's layouts and the
// checks on what it carries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "colour/icc/icc_context.h"
#include "colour/icc/icc_engine.h"
#include "tests/colour/icc/icc_test_support.h"
#include "support/colour/driver_heap.h"
#include "support/colour/matching_colours.h"

namespace {

using icctest::Direct;

constexpr WORD kPdlKind = 0x200;  // gray method 3 (formula 3)
constexpr WORD kColour = 2, kMono = 1;

// A selection block written through the engine's own record layouts.
struct Selection {
  BYTE bytes[ICC_SELECTION_BYTES] = {};
  explicit Selection(WORD layout = 512) {
    bytes[ICC_SELECTION_LAYOUT_OFFSET] = static_cast<BYTE>(layout);
    bytes[ICC_SELECTION_LAYOUT_OFFSET + 1] = static_cast<BYTE>(layout >> 8);
  }
  const IccRecordLayout& layout() const {
    return ICC_RecordLayout(static_cast<WORD>(bytes[ICC_SELECTION_LAYOUT_OFFSET] | bytes[ICC_SELECTION_LAYOUT_OFFSET + 1] << 8));
  }
  Selection& Class(DWORD c, BYTE mode, BYTE intent, BYTE table, const char* name, size_t nameBytes = 0) {
    BYTE* r = bytes + ICC_SELECTION_RECORD_BYTES * c;
    r[layout().mode] = mode;
    r[layout().intent] = intent;
    r[layout().table] = table;
    std::memcpy(r + layout().name, name, nameBytes != 0 ? nameBytes : std::strlen(name) + 1);
    return *this;
  }
};

class IccEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    colourtest::EnsureDriverHeap();
    module_ = icctest::UseDriverDirectoryModule();
    ASSERT_NE(module_, nullptr);
    colourDir_ = icctest::WindowsPath(icctest::DriverDir() + "/color");
    srgb_ = icctest::ColourFolderProfile("SRGBCO~1.ICM");
    cmyk_ = icctest::ColourFolderProfile("KYN808B.icc");
  }
  void TearDown() override {
    if (ctx_ != nullptr) {
      EXPECT_EQ(ICC_Delete(ctx_), 1u);
    }
    DDI_State()->hModule = nullptr;
    FreeLibrary(module_);
  }
  IccContext* Make(const Selection& s, WORD outputMode = kColour, DWORD special = 0, DWORD* values = nullptr) {
    IccEngineParams p{};
    p.Words[ICC_PARAM_OUTPUT_MODE] = outputMode;
    p.Words[ICC_PARAM_CALLER] = special << 16;
    p.Words[ICC_PARAM_RESOLUTION] = 600;
    ctx_ = ICC_Create(&p, s.bytes, colourDir_.c_str(), colourDir_.c_str(), values, "test printer", kPdlKind);
    return ctx_;
  }
  // What the engine's 16-bit colour records give through littleCMS.
  DWORD Expected(DWORD rgb, cmsUInt32Number intent) {
    Direct d({srgb_, cmyk_, cmyk_, icctest::kBuiltInSrgb}, TYPE_RGB_16, TYPE_RGB_16, intent);
    EXPECT_TRUE(d.ok());
    const WORD in[3] = {WORD((rgb & 0xFF) << 8), WORD(((rgb >> 8) & 0xFF) << 8), WORD(((rgb >> 16) & 0xFF) << 8)};
    WORD out[3];
    d.Run(in, out, 1);
    return (out[0] >> 8) | (out[1] >> 8) << 8 | static_cast<DWORD>(out[2] >> 8) << 16;
  }

  HMODULE module_ = nullptr;
  IccContext* ctx_ = nullptr;
  std::u16string colourDir_;
  std::vector<BYTE> srgb_, cmyk_;
};

TEST_F(IccEngine, ProfileClassesMatchSingleColoursAsLittleCmsWithTheirIntent) {
  // Intent indexes 0 to 4 are intents 1, 2, 3, 4, 1; an index beyond them counts as 0's.
  Selection s;
  s.Class(0, 1, 1, 0, "\\SRGBCO~1.ICM").Class(1, 1, 0, 0, "KYPR42.ICC").Class(2, 1, 9, 0, "\\KYRVSRGB.ICC");
  ASSERT_NE(Make(s), nullptr);
  const struct {
    DWORD id;
    cmsUInt32Number intent;
  } kCases[] = {{0, INTENT_RELATIVE_COLORIMETRIC}, {1, INTENT_PERCEPTUAL}, {2, INTENT_PERCEPTUAL},
                {3, INTENT_RELATIVE_COLORIMETRIC}};  // id 3 is class 0
  for (const auto& c : kCases) {
    for (DWORD rgb : {0x00C020u, 0x2080E0u, 0x808080u, 0x10F0F0u}) {
      const DWORD want = Expected(rgb, c.intent);
      EXPECT_EQ(static_cast<DWORD>(ICC_MatchColor(ctx_, rgb, c.id, 0)), want) << c.id << " " << std::hex << rgb;
      // Format 1 holds the first channel in byte 2.
      const auto swap = [](DWORD v) { return (v & 0xFF) << 16 | (v & 0xFF00) | ((v >> 16) & 0xFF); };
      EXPECT_EQ(static_cast<DWORD>(ICC_MatchColor(ctx_, swap(rgb), c.id, 1)), swap(want)) << c.id;
    }
  }
  // Black and white come back as given, and as their low byte in the gray formats.
  EXPECT_EQ(ICC_MatchColor(ctx_, 0, 0, 0), 0);
  EXPECT_EQ(ICC_MatchColor(ctx_, 0xFFFFFF, 1, 0), 0xFFFFFF);
  EXPECT_EQ(ICC_MatchColor(ctx_, 0xFFFFFF, 1, 4), 0xFF);
  EXPECT_EQ(ICC_MatchColor(nullptr, 0x123456, 0, 0), -1);
}

TEST_F(IccEngine, ScanlinesMatchAsLittleCmsAndGrayLinesThroughTheBuffer) {
  Selection s;
  s.Class(0, 1, 1, 0, "SRGBCO~1.ICM");
  ASSERT_NE(Make(s), nullptr);
  EXPECT_EQ(ctx_->bufferBytes, ICC_SCANLINE_BUFFER_BYTES);
  // Longer than the buffer holds, so the gray path replaces it.
  const DWORD n = 1500;
  std::vector<BYTE> line(3 * n);
  for (DWORD i = 0; i < line.size(); ++i) line[i] = static_cast<BYTE>(i * 37 + i / 3);
  std::vector<BYTE> want(line.size());
  Direct d({srgb_, cmyk_, cmyk_, icctest::kBuiltInSrgb}, TYPE_RGB_8, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC);
  ASSERT_TRUE(d.ok());
  d.Run(line.data(), want.data(), n);
  std::vector<BYTE> out(line.size());
  EXPECT_EQ(ICC_MatchScanline(ctx_, line.data(), out.data(), n, 0, 0), 1);
  EXPECT_EQ(out, want);
  std::vector<BYTE> gray(n, 0x77);
  EXPECT_EQ(ICC_MatchScanline(ctx_, line.data(), gray.data(), n, 0, 3), 1);
  for (DWORD i = 0; i < n; ++i) {
    ASSERT_EQ(gray[i], (5 * want[3 * i] + 9 * want[3 * i + 1] + 2 * want[3 * i + 2]) >> 4) << i;
  }
  EXPECT_GE(ctx_->bufferBytes, 4 * n);
  EXPECT_EQ(ICC_MatchScanline(nullptr, line.data(), out.data(), n, 0, 0), 0);
}

TEST_F(IccEngine, TableClassesMapEachByteThroughTheirGammaTable) {
  // Tables 0 to 3 are gamma 1.0, 1.4, 1.8 and 2.2; an index beyond them is table 0.
  Selection s;
  s.Class(0, 0, 0, 3, "").Class(1, 0, 0, 1, "").Class(2, 0, 0, 200, "");
  ASSERT_NE(Make(s), nullptr);
  const auto g = [](int x, double gamma) { return static_cast<DWORD>(std::lround(255.0 * std::pow(x / 255.0, gamma))); };
  EXPECT_EQ(static_cast<DWORD>(ICC_MatchColor(ctx_, 0x804020, 0, 0)), g(0x20, 2.2) | g(0x40, 2.2) << 8 | g(0x80, 2.2) << 16);
  EXPECT_EQ(static_cast<DWORD>(ICC_MatchColor(ctx_, 0x804020, 1, 0)), g(0x20, 1.4) | g(0x40, 1.4) << 8 | g(0x80, 1.4) << 16);
  EXPECT_EQ(ICC_MatchColor(ctx_, 0x804020, 2, 0), 0x804020);
  // Four-byte pixels carry byte 3.
  BYTE px[8] = {0x20, 0x40, 0x80, 0x99, 0xFF, 0x10, 0x00, 0x42};
  EXPECT_EQ(ICC_MatchScanline(ctx_, px, px, 2, 0, 2), 1);
  EXPECT_EQ(px[0], g(0x20, 2.2));
  EXPECT_EQ(px[3], 0x99);
  EXPECT_EQ(px[7], 0x42);
}

TEST_F(IccEngine, ProfileNamesThatAreNoPlainFileNameGiveTableZero) {
  const char kUnterminated[ICC_PROFILE_NAME_BYTES] = {'S', 'R', 'G', 'B', 'C', 'O', '~', '1', '.', 'I', 'C', 'M', 'X', 'Y'};
  const struct {
    const char* name;
    size_t bytes;
  } kNames[] = {{"..\\SRGB.ICM", 0}, {"color\\S.ICM", 0}, {"a/b.icc", 0}, {"C:x.icc", 0}, {kUnterminated, sizeof kUnterminated}, {"", 0}};
  for (const auto& n : kNames) {
    Selection s;
    s.Class(0, 1, 1, 2, n.name, n.bytes);
    ASSERT_NE(Make(s), nullptr);
    EXPECT_EQ(ctx_->parts[0].mode, ICC_MODE_TABLE);
    EXPECT_EQ(ICC_MatchColor(ctx_, 0x804020, 0, 0), 0x804020);
    EXPECT_EQ(ICC_Delete(ctx_), 1u);
    ctx_ = nullptr;
  }
  // A plain name that names no file keeps profile mode until the library refuses the
  // transform: then the class falls back to table 0 with the table kernels.
  Selection s;
  s.Class(0, 1, 1, 2, "MISSING.ICC");
  ASSERT_NE(Make(s), nullptr);
  EXPECT_EQ(ctx_->parts[0].mode, ICC_MODE_PROFILE);
  EXPECT_EQ(ICC_MatchColor(ctx_, 0x804020, 0, 0), 0x804020);
  EXPECT_EQ(ctx_->parts[0].mode, ICC_MODE_TABLE);
}

TEST_F(IccEngine, LayoutBReadsTheRecordAtItsOwnOffsets) {
  Selection s(ICC_LAYOUT_B);
  s.Class(1, 1, 1, 0, "SRGBCO~1.ICM");
  EXPECT_EQ(s.layout().name, 18u);
  ASSERT_NE(Make(s), nullptr);
  EXPECT_EQ(ctx_->parts[1].mode, ICC_MODE_PROFILE);
  EXPECT_EQ(static_cast<DWORD>(ICC_MatchColor(ctx_, 0x2080E0, 1, 0)), Expected(0x2080E0, INTENT_RELATIVE_COLORIMETRIC));
}

TEST_F(IccEngine, SpecialSettingTwoPassesClassZeroThroughOnColourOutput) {
  Selection s;
  s.Class(0, 1, 1, 0, "SRGBCO~1.ICM").Class(1, 1, 1, 0, "SRGBCO~1.ICM");
  ASSERT_NE(Make(s, kColour, 2), nullptr);
  EXPECT_EQ(ICC_MatchColor(ctx_, 0x2080E0, 0, 0), 0x2080E0);
  // Class 1 does not take setting 2.
  EXPECT_EQ(static_cast<DWORD>(ICC_MatchColor(ctx_, 0x2080E0, 1, 0)), Expected(0x2080E0, INTENT_RELATIVE_COLORIMETRIC));
  ASSERT_EQ(ICC_Delete(ctx_), 1u);
  // Setting 1 on colour output maps classes 0 and 1 through table 0.
  ASSERT_NE(Make(s, kColour, 1), nullptr);
  EXPECT_EQ(ctx_->parts[0].mode, ICC_MODE_TABLE);
  EXPECT_EQ(ctx_->parts[1].mode, ICC_MODE_TABLE);
}

TEST_F(IccEngine, MonochromeOutputMatchesToTheGrayDeviceProfile) {
  Selection s;
  s.Class(0, 1, 1, 0, "SRGBCO~1.ICM");
  IccEngineParams p{};
  p.Words[ICC_PARAM_OUTPUT_MODE] = kMono;
  const std::u16string driverDir = icctest::WindowsPath(icctest::DriverDir());
  ctx_ = ICC_Create(&p, s.bytes, colourDir_.c_str(), driverDir.c_str(), nullptr, "test printer", kPdlKind);
  ASSERT_NE(ctx_, nullptr);
  const std::vector<BYTE> gray = icctest::Profile("KYQT.PRF");
  Direct d({srgb_, gray, gray, icctest::kBuiltInSrgb}, TYPE_RGB_16, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC);
  const WORD in[3] = {0xC000, 0x2000, 0x4000};
  WORD out[3];
  d.Run(in, out, 1);
  const DWORD matched = static_cast<DWORD>(ICC_MatchColor(ctx_, 0x4020C0, 0, 0));
  EXPECT_EQ(matched, (out[0] >> 8) | (out[1] >> 8) << 8 | static_cast<DWORD>(out[2] >> 8) << 16);
  EXPECT_EQ(matched & 0xFF, (matched >> 16) & 0xFF);
}

TEST_F(IccEngine, WithoutTheLibraryBesideTheDriverThereIsNoEngine) {
  DDI_State()->hModule = nullptr;  // the test program's folder holds no colour library
  Selection s;
  IccEngineParams p{};
  p.Words[ICC_PARAM_OUTPUT_MODE] = kColour;
  EXPECT_EQ(ICC_Create(&p, s.bytes, colourDir_.c_str(), colourDir_.c_str(), nullptr, "test printer", kPdlKind), nullptr);
}

TEST_F(IccEngine, PostConversionGivesTheClassGrayWithoutMatching) {
  Selection s;
  s.Class(0, 1, 1, 0, "SRGBCO~1.ICM");
  ASSERT_NE(Make(s), nullptr);
  EXPECT_EQ(ICC_PostConvertColor(ctx_, 0x102030, 0, 3), (5 * 0x30 + 9 * 0x20 + 2 * 0x10) >> 4);
  EXPECT_EQ(ICC_PostConvertColor(ctx_, 0xFFFFFF, 0, 0), 0xFF);
  EXPECT_EQ(ICC_PostConvertColor(ctx_, 0x102030, 0, 2), -1);
  EXPECT_EQ(ICC_PostConvertColor(nullptr, 0x102030, 0, 3), -1);
  BYTE line[6] = {0x30, 0x20, 0x10, 0xFF, 0xFF, 0xFF};
  BYTE gray[2] = {};
  EXPECT_EQ(ICC_PostConvertScanline(ctx_, line, gray, 2, 3, 4), 1);
  EXPECT_EQ(gray[0], (5 * 0x10 + 9 * 0x20 + 2 * 0x30) >> 4);
  EXPECT_EQ(gray[1], 0xFF);
  EXPECT_EQ(ICC_PostConvertScanline(ctx_, line, gray, 2, 0, 1), 0);
}

// Colours matched together come out as each matched alone, asked in the same order of an engine
// set up the same way: for every class and format, with colour and monochrome output, on profile
// classes, gamma tables and the colour module's cube, whose cache remembers the colours before.
// Near-blacks turn black in a gamma table, the key of the cube cache's empty entries.
TEST_F(IccEngine, ColoursMatchedTogetherComeOutAsEachMatchedAlone) {
  const std::vector<DWORD> colours = colourtest::MatchingColours(4000);
  const struct {
    const char* name;
    WORD output;
    const char* model;
    WORD kind;
    bool cube;
  } kSetups[] = {{"colour, the module's cube", kColour, "Kyrel XL Driver", 0x208, true},
                 {"monochrome, the module's curves", kMono, "Kyrel vD 2077", 0x200, false},
                 {"colour, the engine alone", kColour, "test printer", kPdlKind, false},
                 {"monochrome, the engine alone", kMono, "test printer", kPdlKind, false}};
  for (const auto& setup : kSetups) {
    SCOPED_TRACE(setup.name);
    Selection s;
    s.Class(0, 0, 0, 3, "").Class(1, 1, 1, 0, "\\SRGBCO~1.ICM").Class(2, 0, 0, 2, "");
    IccEngineParams p{};
    p.Words[ICC_PARAM_OUTPUT_MODE] = setup.output;
    p.Words[ICC_PARAM_RESOLUTION] = 600;
    IccContext* alone = ICC_Create(&p, s.bytes, colourDir_.c_str(), colourDir_.c_str(), nullptr, setup.model, setup.kind);
    IccContext* together = ICC_Create(&p, s.bytes, colourDir_.c_str(), colourDir_.c_str(), nullptr, setup.model, setup.kind);
    ASSERT_NE(alone, nullptr);
    ASSERT_NE(together, nullptr);
    EXPECT_EQ(together->parts[0].cache != nullptr, setup.cube);
    for (DWORD id : {0u, 1u, 2u, 3u}) {
      for (DWORD format = 0; format < ICC_FORMAT_COUNT; ++format) {
        SCOPED_TRACE("object " + std::to_string(id) + ", format " + std::to_string(format));
        colourtest::ExpectManyAsOne(
            colours, [&](DWORD c) { return ICC_MatchColor(alone, c, id, format); },
            [&](DWORD* many, DWORD n) { ICC_MatchColors(together, many, n, id, format); });
      }
    }
    EXPECT_EQ(ICC_Delete(alone), 1u);
    EXPECT_EQ(ICC_Delete(together), 1u);
  }
  std::vector<DWORD> none = {0x123456, 0};
  ICC_MatchColors(nullptr, none.data(), 2, 0, 0);
  EXPECT_EQ(none, std::vector<DWORD>(2, 0xFFFFFFFF));
}

}  // namespace
