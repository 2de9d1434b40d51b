// The ICC engine with a colour module of kind 3: what each level hands over and who keeps it,
// the object records and the secondary context, and how object ids find their class.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "colour/icc/icc_context.h"
#include "colour/icc/icc_engine.h"
#include "tests/colour/icc/icc_test_support.h"
#include "support/colour/driver_heap.h"
#include "support/colour/module_directories.h"

namespace {

constexpr WORD kDoubleModuleKind = 0x6000;

class IccModuleSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    colourtest::EnsureDriverHeap();
    library_ = icctest::UseDriverDirectoryModule();
    ASSERT_NE(library_, nullptr);
    // The colour library stays beside the driver; the engine takes its module from the
    // doubles' folder.
    ASSERT_TRUE(colourtest::LoadModulesFrom(colourtest::TestModuleDirectory()));
    double_ = LoadLibraryW(icctest::WindowsPath(colourtest::TestModuleDirectory() + "/KyUYCM32.DLL").c_str());
    ASSERT_NE(double_, nullptr);
    releases_ = reinterpret_cast<DWORD (*)()>(GetProcAddress(double_, "IccDouble_Releases"));
    done_ = reinterpret_cast<DWORD (*)()>(GetProcAddress(double_, "IccDouble_Done"));
    cube_ = reinterpret_cast<const BYTE* (*)()>(GetProcAddress(double_, "IccDouble_Cube"));
    colourDir_ = icctest::WindowsPath(icctest::DriverDir() + "/color");
    // Class 0 matches through profiles; classes 1 and 2 map through tables 2 and 1.
    selection_[ICC_SELECTION_LAYOUT_OFFSET + 1] = 2;
    selection_[36] = 1;
    selection_[37] = 1;
    std::strcpy(reinterpret_cast<char*>(selection_ + 40), "\\SRGBCO~1.ICM");
    selection_[56 + 38] = 2;
    selection_[112 + 36] = 0;
    selection_[112 + 38] = 1;
  }
  void TearDown() override {
    if (ctx_ != nullptr) {
      EXPECT_EQ(ICC_Delete(ctx_), 1u);
    }
    DDI_State()->hModule = nullptr;
    FreeLibrary(double_);
    FreeLibrary(library_);
  }
  IccContext* Make(const char* model) {
    IccEngineParams p{};
    p.Words[ICC_PARAM_OUTPUT_MODE] = 2;
    p.Words[ICC_PARAM_RESOLUTION] = 600;
    ctx_ = ICC_Create(&p, selection_, colourDir_.c_str(), colourDir_.c_str(), values_, model, kDoubleModuleKind);
    return ctx_;
  }

  HMODULE library_ = nullptr, double_ = nullptr;
  DWORD (*releases_)() = nullptr;
  DWORD (*done_)() = nullptr;
  const BYTE* (*cube_)() = nullptr;
  std::u16string colourDir_;
  BYTE selection_[ICC_SELECTION_BYTES] = {};
  DWORD values_[3] = {7, 7, 7};
  IccContext* ctx_ = nullptr;
};

TEST_F(IccModuleSetup, ALevelFourModuleIsOpenedByNobody) {
  const DWORD before = releases_();
  ASSERT_NE(Make("level four"), nullptr);
  EXPECT_EQ(ctx_->moduleInstance, 0u);
  EXPECT_EQ(ctx_->objects, nullptr);
  EXPECT_EQ(ctx_->outputForm, 0u);
  EXPECT_EQ(ctx_->grayMethod, static_cast<DWORD>(ICC_GRAY_METHOD_PLAIN));
  EXPECT_EQ(values_[0] | values_[1] | values_[2], 0u);
  EXPECT_EQ(releases_(), before);
}

TEST_F(IccModuleSetup, LevelOneTablesAreCopiedBeforeTheInstanceGoes) {
  const DWORD before = releases_();
  ASSERT_NE(Make("level one"), nullptr);
  // The instance went at once, and with it the module's table; the class kept its copy.
  EXPECT_EQ(releases_(), before + 1);
  EXPECT_EQ(ctx_->moduleInstance, 0u);
  EXPECT_EQ(ctx_->parts[1].ownsTable, 1u);
  EXPECT_EQ(ICC_MatchColor(ctx_, 0x102030, 1, 0), 0xEFDFCF);
  EXPECT_EQ(values_[0], 101u);  // class 0's value is its mode byte
  EXPECT_EQ(values_[1], 100u);
}

TEST_F(IccModuleSetup, LevelThreeRecordsGetClassesOfTheirOwnInTheSecondaryContext) {
  const DWORD releases = releases_(), done = done_();
  ASSERT_NE(Make("records"), nullptr);
  EXPECT_EQ(done_(), done + 1);
  EXPECT_EQ(releases_(), releases) << "a level-3 instance stays open while the engine lives";
  EXPECT_EQ(ctx_->outputForm, static_cast<DWORD>(ICC_OUTPUT_FORM_TABLES));
  EXPECT_EQ(ctx_->grayMethod, static_cast<DWORD>(ICC_GRAY_METHOD_BYTES));
  ASSERT_NE(ctx_->objects, nullptr);
  ASSERT_NE(ctx_->secondary, nullptr);
  // Five records declared, three asked for: the last two stay zero.
  ASSERT_EQ(ctx_->objects->count, 5);
  for (DWORD i = 3; i < 5; ++i) {
    const IccObjectRecord& r = ctx_->objects->records[i];
    EXPECT_EQ(r.id | r.copy | r.sourceClass | r.value300 | r.value600, 0u) << i;
  }
  DWORD value = 99;
  const struct {
    DWORD id, resolution, value;
    bool found;
  } kValues[] = {{0x0005, 300, 10, true}, {0x0005, 1200, 90, true}, {0x0005, 72, 7, true}, {0x7777, 600, 0, false}};
  for (const auto& v : kValues) {
    EXPECT_EQ(ICC_GetObjectValue(ctx_, v.id, v.resolution, &value), v.found ? 1u : 0u) << v.id;
    EXPECT_EQ(value, v.value) << v.id;
  }
  // Ids find their class: an exact special id, the smallest value above the id's threshold
  // among records of its low bits, or the id's own class in the primary.
  const struct {
    DWORD id;
    bool secondary;
    DWORD cls;
  } kIds[] = {{0x8201, true, 1}, {0x8101, false, 1}, {0x1401, true, 2}, {0x3201, false, 1}, {0x0003, false, 0}};
  for (const auto& k : kIds) {
    IccContext* owner = nullptr;
    DWORD cls = 9;
    ICC_ResolveObject(ctx_, k.id, &owner, &cls);
    EXPECT_EQ(owner == ctx_->secondary, k.secondary) << std::hex << k.id;
    EXPECT_EQ(cls, k.cls) << std::hex << k.id;
  }
  // The module's table is used in place, then the cube of the output form maps the result.
  BYTE in[3] = {0xEF, 0xDF, 0xCF}, want[3];
  ICC_CubeInterpolate(cube_(), in, want);
  const DWORD expected = want[0] | want[1] << 8 | static_cast<DWORD>(want[2]) << 16;
  EXPECT_EQ(static_cast<DWORD>(ICC_MatchColor(ctx_, 0x302010, 2, 0)), expected);
  // The record copied from class 0 matches through profiles of its own, as class 0 does.
  const LONG primary = ICC_MatchColor(ctx_, 0x2080E0, 0, 0);
  EXPECT_NE(primary, 0x2080E0);
  EXPECT_EQ(ICC_MatchColor(ctx_, 0x2080E0, 0x8201, 0), primary);
  EXPECT_NE(ctx_->secondary->parts[1].transform, ctx_->parts[0].transform);
  // Gray lines of a secondary class go through the primary's buffer.
  std::vector<BYTE> line(3 * 1200, 0x80), gray(1200);
  EXPECT_EQ(ICC_MatchScanline(ctx_, line.data(), gray.data(), 1200, 0x8201, 3), 1);
  EXPECT_EQ(ctx_->secondary->buffer, nullptr);
  EXPECT_GE(ctx_->bufferBytes, 4u * 1200);
  ASSERT_EQ(ICC_Delete(ctx_), 1u);
  ctx_ = nullptr;
  EXPECT_EQ(releases_(), releases + 1) << "released once, by the primary";
}

}  // namespace
