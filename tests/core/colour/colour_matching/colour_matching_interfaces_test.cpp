// The colour matching interfaces: printer matching (tone step, then the ICC engine), the
// application's transform by the brush's and translation object's flags, and the pipeline
// that picks between them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "colour/icc/icc_context.h"
#include "core/colour/colour_matching_interfaces.h"
#include "runtime/driver_state.h"
#include "contracts/services/service_objects.h"
#include "plat/engine.h"
#include "plat/path_translation.h"
#include "plat/spooler.h"
#include "support/colour/matching_colours.h"
#include "support/core/test_pdev.h"
#include "core/services/service_functions.h"

namespace {

std::u16string DriverDir() {
  const char* dir = std::getenv("XL_DRIVER_DIR");
  return XlWindowsPathFromUnix(dir != nullptr ? dir : "");
}

class ColourMatching : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreTest_EnsureDriverHeap();
    // The engine loads the colour library beside the driver file; a module of the driver
    // directory stands in for it.
    library_ = LoadLibraryW((DriverDir() + u"\\TRV32P.DLL").c_str());
    ASSERT_NE(library_, nullptr);
    DDI_State()->hModule = library_;
    DDI_SetDriverDirectory((DriverDir() + u"\\libxldrv.so").c_str());
    colourDir_ = DriverDir() + u"\\color";
    pdev_->dwReady = 1;
  }
  void TearDown() override {
    QIF_Release(QIF_PRINTER_COLOR_MATCHING, printer_);
    DDI_State()->hModule = nullptr;
    FreeLibrary(library_);
  }
  PrinterColourMatching* Printer() {
    PVOID object = nullptr;
    EXPECT_TRUE(SVC_QueryInterface(pdev_.get(), QIF_PRINTER_COLOR_MATCHING, &object));
    printer_ = static_cast<PrinterColourMatching*>(object);
    if (printer_ != nullptr) printer_->pszColourDir = printer_->pszProfileDir = colourDir_.c_str();
    return printer_;
  }

  HMODULE library_ = nullptr;
  TestPdev pdev_;
  std::u16string colourDir_;
  PrinterColourMatching* printer_ = nullptr;
};

TEST_F(ColourMatching, PrinterMatchingStartsTheToneModuleAndTheEngine) {
  PrinterColourMatching* p = Printer();
  ASSERT_NE(p, nullptr);
  WORD params[3] = {9, 9, 9};
  p->entries.pfnGetParams(p, params);
  EXPECT_EQ(params[0], 1);
  EXPECT_EQ(params[1] | params[2], 0);
  EXPECT_EQ(p->entries.pfnIsReady(p), 1u);
  ASSERT_TRUE(p->entries.pfnInit(p, nullptr));
  ASSERT_NE(p->pEngine, nullptr);
  ASSERT_NE(p->hTone, nullptr);
  IccContext* engine = p->pEngine;
  EXPECT_TRUE(p->entries.pfnInit(p, nullptr));
  EXPECT_EQ(p->pEngine, engine) << "a second start keeps what the first made";
  // Without tone values and with table 0 every class passes colours through.
  EXPECT_EQ(p->entries.pfnMatchOne(p, 0xAA123456), 0x123456u);
  BYTE line[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_TRUE(p->entries.pfnMatchLine(p, line, 2));
  EXPECT_EQ(line[5], 6);
}

TEST_F(ColourMatching, AToneAdjustedClassGoesThroughTheToneModuleFirst) {
  PrinterColourMatching* p = Printer();
  ASSERT_NE(p, nullptr);
  // Class 1: lightness +6, its switch on.
  p->abColourBlock[56 + 32 + 2] = 6;
  p->abColourBlock[174 - 1] = 1;
  ASSERT_TRUE(p->entries.pfnInit(p, nullptr));
  p->entries.pfnSetOptions(p, 1, -1);
  const ULONG lighter = p->entries.pfnMatchOne(p, 0x404040);
  for (int b = 0; b < 3; ++b) EXPECT_GT((lighter >> (8 * b)) & 0xFF, 0x40u) << b;
  EXPECT_EQ(p->entries.pfnToneOne(p, 0x404040), lighter);
  // Class 0 has no tone values.
  p->entries.pfnSetOptions(p, 0, -1);
  EXPECT_EQ(p->entries.pfnMatchOne(p, 0x404040), 0x404040u);
}

TEST_F(ColourMatching, LinesLongerThanTheToneModulesCountGoInPieces) {
  PrinterColourMatching* p = Printer();
  ASSERT_NE(p, nullptr);
  p->abColourBlock[56 + 32 + 2] = 6;
  p->abColourBlock[174 - 1] = 1;
  ASSERT_TRUE(p->entries.pfnInit(p, nullptr));
  p->entries.pfnSetOptions(p, 1, 0);
  const ULONG one = p->entries.pfnToneOne(p, 0x20406080);  // red in the low byte
  // The module counts pixels in 16 bits: 40000 pixels would wrap to a negative count. Every
  // format option's pixels are toned where its layout puts them, the fourth byte left alone.
  const struct {
    DWORD option;
    DWORD bytes;
    bool blueFirst;
  } kCases[] = {{0, 3, false}, {1, 3, true}, {2, 4, true}, {3, 3, false}, {4, 3, true}, {5, 4, true}};
  const DWORD n = 40000;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.option);
    std::vector<BYTE> line(c.bytes * n);
    for (DWORD i = 0; i < n; ++i) {
      BYTE* px = &line[c.bytes * i];
      px[c.blueFirst ? 2 : 0] = 0x80;
      px[1] = 0x60;
      px[c.blueFirst ? 0 : 2] = 0x40;
      if (c.bytes == 4) px[3] = 0x20;
    }
    p->entries.pfnSetOptions(p, -1, static_cast<LONG>(c.option));
    ASSERT_TRUE(p->entries.pfnToneLine(p, line.data(), n));
    for (DWORD i : {0u, 32766u, 32767u, 32768u, 39999u}) {
      const BYTE* px = &line[c.bytes * i];
      EXPECT_EQ(px[c.blueFirst ? 2 : 0], one & 0xFF) << i;
      EXPECT_EQ(px[1], (one >> 8) & 0xFF) << i;
      EXPECT_EQ(px[c.blueFirst ? 0 : 2], (one >> 16) & 0xFF) << i;
      if (c.bytes == 4) {
        EXPECT_EQ(px[3], 0x20) << i;
      }
    }
  }
}

TEST_F(ColourMatching, ALineTheEngineRefusesIsReportedAsFailed) {
  PrinterColourMatching* p = Printer();
  ASSERT_NE(p, nullptr);
  p->abColourBlock[170] = 0;
  p->abColourBlock[171] = 2;
  p->abColourBlock[36] = 1;
  std::strcpy(reinterpret_cast<char*>(p->abColourBlock + 40), "SRGBCO~1.ICM");
  ASSERT_TRUE(p->entries.pfnInit(p, nullptr));
  p->entries.pfnSetOptions(p, 0, 0);
  BYTE line[6] = {0, 200, 40, 30, 60, 200};
  EXPECT_TRUE(p->entries.pfnMatchLine(p, line, 2));
  ASSERT_NE(p->pEngine->parts[0].transform, nullptr);
  // A transform the library does not know: its refusal comes back as FALSE, not as success.
  TRVXFORM real = p->pEngine->parts[0].transform;
  DWORD bogus[4] = {};
  p->pEngine->parts[0].transform = bogus;
  EXPECT_FALSE(p->entries.pfnMatchLine(p, line, 2));
  p->pEngine->parts[0].transform = real;
}

TEST_F(ColourMatching, WithoutTheToneModuleThereIsNoPrinterMatching) {
  DDI_SetDriverDirectory((colourDir_ + u"\\libxldrv.so").c_str());  // a folder without the module
  PVOID object = reinterpret_cast<PVOID>(1);
  EXPECT_FALSE(SVC_QueryInterface(pdev_.get(), QIF_PRINTER_COLOR_MATCHING, &object));
  EXPECT_EQ(object, nullptr);
}

TEST_F(ColourMatching, ApplicationModesFollowTheFlagsTheMethodAndTheCaps) {
  const struct {
    FLONG flags;
    DWORD method;
    DWORD caps0;
    DWORD mode;
  } kCases[] = {
      {BR_HOST_ICM | BR_DEVICE_ICM, 1, 0, ICM_MODE_PASS},
      {BR_DEVICE_ICM, 1, 0, ICM_MODE_OFF},
      {BR_DEVICE_ICM, 2, 1, ICM_MODE_TRANSFORM},
      {BR_DEVICE_ICM, 2, 2, ICM_MODE_DEVICE_PASS},
      {BR_DEVICE_ICM, 4, 0, ICM_MODE_DEVICE_PASS},
      {BR_DEVICE_ICM, 2, 0, ICM_MODE_TRANSFORM},
      {0, 2, 0, ICM_MODE_OFF},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.flags * 100 + c.method * 10 + c.caps0);
    PVOID object = nullptr;
    ASSERT_TRUE(SVC_QueryInterface(pdev_.get(), QIF_APP_COLOR_MANAGEMENT, &object));
    auto* a = static_cast<AppColourManagement*>(object);
    a->dwIcmMethod = c.method;
    a->dwCaps0 = c.caps0;
    a->dwIcmAllowed = 1;
    BRUSHOBJ brush{};
    brush.flColorType = c.flags;
    a->entries.pfnSelectBrush(a, &brush);
    EXPECT_EQ(a->dwMode, c.mode);
    a->entries.pfnSetOptions(a, 1, 0);
    BYTE line[3] = {1, 2, 3};
    const bool passes = c.mode == ICM_MODE_PASS || c.mode == ICM_MODE_DEVICE_PASS;
    // The engine stand-in attaches no transform: mode 2 has nothing to match with.
    EXPECT_EQ(a->entries.pfnMatchLine(a, line, 1) != FALSE, passes);
    EXPECT_EQ(a->entries.pfnMatchOne(a, 0x123456), passes ? 0x123456u : static_cast<ULONG>(-1));
    EXPECT_EQ(a->entries.pfnIsOn(a) != FALSE, c.mode != ICM_MODE_OFF);
    QIF_Release(QIF_APP_COLOR_MANAGEMENT, a);
  }
}

TEST_F(ColourMatching, ThePipelineChoosesPerCall) {
  PVOID object = nullptr;
  ASSERT_TRUE(SVC_QueryInterface(pdev_.get(), QIF_COLOR_PIPELINE, &object));
  auto* pipe = static_cast<ColourPipeline*>(object);
  pipe->entries.pfnSelect(pipe, nullptr, nullptr, 1, 0);
  EXPECT_FALSE(pipe->entries.pfnIsActive(pipe));
  EXPECT_EQ(pipe->entries.pfnMatchOne(pipe, 0x123456), 0x123456u);
  BYTE line[3] = {1, 2, 3};
  EXPECT_FALSE(pipe->entries.pfnMatchLine(pipe, line, 1));

  PrinterColourMatching* p = Printer();
  ASSERT_NE(p, nullptr);
  p->abColourBlock[56 + 32 + 2] = 6;
  p->abColourBlock[174 - 1] = 1;
  ASSERT_TRUE(p->entries.pfnInit(p, nullptr));
  pipe->entries.pfnSelect(pipe, p, nullptr, 1, 0);
  EXPECT_TRUE(pipe->entries.pfnIsActive(pipe));
  const ULONG printerOnly = pipe->entries.pfnMatchOne(pipe, 0x404040);
  EXPECT_NE(printerOnly, 0x404040u);

  // An application that matched its colours itself: the tone step, then its colours as given.
  ASSERT_TRUE(SVC_QueryInterface(pdev_.get(), QIF_APP_COLOR_MANAGEMENT, &object));
  auto* a = static_cast<AppColourManagement*>(object);
  BRUSHOBJ brush{};
  brush.flColorType = BR_HOST_ICM;
  a->entries.pfnSelectBrush(a, &brush);
  pipe->entries.pfnSelect(pipe, p, a, 1, 0);
  EXPECT_EQ(pipe->dwChained, 1u);
  EXPECT_EQ(pipe->entries.pfnMatchOne(pipe, 0x404040), p->entries.pfnToneOne(p, 0x404040));
  // Format option 4 sends gray to the post-conversion: one byte of lightness.
  pipe->entries.pfnSelect(pipe, p, a, 1, 4);
  const ULONG gray = pipe->entries.pfnMatchOne(pipe, 0x404040);
  EXPECT_LE(gray, 0xFFu);
  EXPECT_EQ(ICCM_IccSingleColourCode(4), 4u);
  EXPECT_EQ(ICCM_SingleColourCode(4), 1u);
  QIF_Release(QIF_APP_COLOR_MANAGEMENT, a);
  QIF_Release(QIF_COLOR_PIPELINE, pipe);
}

// The object's single-colour entry against its many-colour entry.
template <class Object>
void ExpectManyAsOne(Object* object, ULONG (*one)(Object*, ULONG), void (*many)(Object*, ULONG*, DWORD),
                     const std::vector<ULONG>& colours) {
  colourtest::ExpectManyAsOne(
      colours, [&](ULONG c) { return one(object, c); }, [&](ULONG* c, DWORD n) { many(object, c, n); });
}

// The pipeline's many-colour entry gives each colour what its single-colour entry gives, for every
// object class and format option, with printer matching alone (a tone-adjusted class, a profile
// class, a table class) and chained after an application that matched its colours itself or has
// no transform to match with.
TEST_F(ColourMatching, ThePipelineMatchesManyColoursAsOneByOne) {
  const std::vector<ULONG> colours = colourtest::MatchingColours(2000);
  PrinterColourMatching* p = Printer();
  ASSERT_NE(p, nullptr);
  p->abColourBlock[56 + 32 + 2] = 6;  // class 1: lighter, its switch on
  p->abColourBlock[174 - 1] = 1;
  p->abColourBlock[170] = 0;
  p->abColourBlock[171] = 2;
  p->abColourBlock[36] = 1;  // class 0: a profile
  std::strcpy(reinterpret_cast<char*>(p->abColourBlock + 40), "SRGBCO~1.ICM");
  p->abColourBlock[56 * 2 + 38] = 2;  // class 2: table 2
  ASSERT_TRUE(p->entries.pfnInit(p, nullptr));
  PVOID object = nullptr;
  ASSERT_TRUE(SVC_QueryInterface(pdev_.get(), QIF_COLOR_PIPELINE, &object));
  auto* pipe = static_cast<ColourPipeline*>(object);
  ASSERT_TRUE(SVC_QueryInterface(pdev_.get(), QIF_APP_COLOR_MANAGEMENT, &object));
  auto* a = static_cast<AppColourManagement*>(object);
  a->dwIcmAllowed = 1;
  a->dwIcmMethod = 2;
  const struct {
    const char* name;
    FLONG flags;  // 0: printer matching alone
  } kApplications[] = {{"printer alone", 0}, {"after matched colours", BR_HOST_ICM}, {"no transform", BR_DEVICE_ICM}};
  for (const auto& app : kApplications) {
    BRUSHOBJ brush{};
    brush.flColorType = app.flags;
    a->entries.pfnSelectBrush(a, &brush);
    for (LONG objectClass : {0, 1, 2, 3}) {
      for (LONG option = 0; option < 6; ++option) {
        SCOPED_TRACE(std::string(app.name) + ", class " + std::to_string(objectClass) + ", option " +
                     std::to_string(option));
        pipe->entries.pfnSelect(pipe, p, app.flags != 0 ? a : nullptr, objectClass, option);
        ASSERT_EQ(pipe->dwChained, app.flags != 0 ? 1u : 0u);
        // The pipeline, and the printer's and the application's own entries as it reaches them.
        ExpectManyAsOne(pipe, pipe->entries.pfnMatchOne, pipe->entries.pfnMatchColours, colours);
        ExpectManyAsOne(p, p->entries.pfnMatchOne, p->entries.pfnMatchColours, colours);
        ExpectManyAsOne(p, p->entries.pfnToneOne, p->entries.pfnToneColours, colours);
        ExpectManyAsOne(a, a->entries.pfnMatchOne, a->entries.pfnMatchColours, colours);
      }
    }
  }
  QIF_Release(QIF_APP_COLOR_MANAGEMENT, a);
  QIF_Release(QIF_COLOR_PIPELINE, pipe);
}

}  // namespace
