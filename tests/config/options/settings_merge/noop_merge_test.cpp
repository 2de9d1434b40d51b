// A job's devmode that changes nothing is the default job: on every sample model the current
// devmode made from the printer's own default, exported and handed back as the user's devmode,
// keeps every default the printer description sets (colour, the quality record kind, collation,
// the second bin group, offset stacking, the source option) as the description set it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/object/config_object.h"
#include "config/options/block_field_read.h"
#include "config/options/settings_block_layout.h"
#include "config/qmd/qmd_cache.h"
#include "plat/path_translation.h"
#include "plat/spooler_control.h"
#include "support/config/module_double.h"

namespace {

// The sample models whose descriptions the build puts into the driver directory.
std::vector<std::string> SampleModels() {
  std::vector<std::string> models;
  // Without the variable the current directory is searched. A directory that does not exist makes
  // the iterator throw, which fails the test.
  const char* dir = std::getenv("XL_DRIVER_DIR");
  for (const auto& e : std::filesystem::directory_iterator(dir != nullptr ? dir : ".")) {
    const std::string name = e.path().filename().string();
    // Eleven characters are the prefix, four for the model and the extension, so KYQ1234.QMD
    // yields "1234". The length test comes first and guarantees that the four characters exist;
    // the comparison is case-sensitive.
    if (name.size() == 11 && name.rfind("KYQ", 0) == 0 && name.ends_with(".QMD")) models.push_back(name.substr(3, 4));
  }
  // Directory order is unspecified, and sorting makes the models run in the same order on each
  // machine.
  std::sort(models.begin(), models.end());
  return models;
}

class NoopMerge : public testing::Test {
 protected:
  // The interface goes first for the reason given in Install; the cached descriptions and the
  // spooler's state follow, so that nothing carries over into another test.
  void TearDown() override {
    Destroy();
    QMD_CacheClear();
    XlSpoolerReset();
  }
  bool Install(const std::string& model) {
    Destroy();  // the object's printer handle goes with the spooler's reset
    XlSpoolerReset();
    XlPrinterSetup setup;
    setup.name = kPrinter;
    setup.driverName = u"Kyrel XL Driver";
    // Puts the file name together again from the four characters SampleModels cut out of it.
    setup.dataFile = XlUtf16FromUtf8("KYQ" + model + ".QMD");
    return XlSpoolerInstallPrinter(setup);
  }
  // A null user devmode asks for the printer's own default. The previous interface is destroyed
  // first, so anything still needed from it must have been copied before this call.
  DriverConfigInterface* Create(const DEVMODEW* user) {
    Destroy();
    ConfigCreateParams params{};
    params.printerName = kPrinter;
    params.userDevmode = user;
    iface = CFG_CreateConfigWith(&params, 1, config_test::CurrentModuleEntry());
    return iface;
  }
  // Clearing the pointer lets Install, Create and TearDown call this in any order without
  // destroying an interface twice.
  void Destroy() {
    if (iface != nullptr) CFG_DestroyConfig(iface);
    iface = nullptr;
  }
  // Copies the devmode out, so the bytes can still be compared after Create has destroyed the
  // interface they came from. Needs a live interface.
  std::vector<BYTE> Current() {
    const DEVMODEW* current = iface->GetDevmode(iface, CFGDM_Current);
    // ASSERT_NE returns void and cannot be used in a function with a result, so the failure is
    // recorded here and an empty vector tells the caller to stop.
    EXPECT_NE(current, nullptr);
    if (current == nullptr) return {};
    const BYTE* p = reinterpret_cast<const BYTE*>(current);
    return std::vector<BYTE>(p, p + iface->GetDevmodeSize(iface));
  }

  static constexpr char16_t kPrinter[] = u"no-op merge printer";
  DriverConfigInterface* iface = nullptr;
};

TEST_F(NoopMerge, ADevmodeThatChangesNothingIsTheDefaultOnEverySampleModel) {
  config_test::UseLinkedModule();
  const std::vector<std::string> models = SampleModels();
  // Guards against an empty or wrong directory, where the loop would run zero times and the test
  // would pass without checking a model.
  ASSERT_GE(models.size(), 20u);
  for (const std::string& model : models) {
    SCOPED_TRACE(model);
    ASSERT_TRUE(Install(model));
    ASSERT_NE(Create(nullptr), nullptr);
    std::vector<BYTE> plain = Current();
    ASSERT_FALSE(plain.empty());
    // The size has to be asked for now, while the interface that exports is still alive.
    std::vector<BYTE> exported(iface->GetExportDevmodeSize(iface), 0);
    ASSERT_TRUE(iface->ExportDevmode(iface, reinterpret_cast<DEVMODEW*>(plain.data()), exported.data()));
    ASSERT_NE(Create(reinterpret_cast<const DEVMODEW*>(exported.data())), nullptr);
    std::vector<BYTE> merged = Current();
    // Equal sizes come before the field comparisons, which read both buffers at driver-defined
    // offsets.
    ASSERT_EQ(merged.size(), plain.size());
    auto* before = reinterpret_cast<DEVMODEW*>(plain.data());
    auto* after = reinterpret_cast<DEVMODEW*>(merged.data());
    EXPECT_EQ(DM_LoadI16(plain.data() + dmpub::kColour), DM_LoadI16(merged.data() + dmpub::kColour)) << "colour";
    const struct {
      // The mask limits the comparison to the bits named in the text: 0x109 is 0x100, 0x8 and 0x1,
      // so a difference in bit 0x10 of the finishing word would not count.
      DWORD id, size, mask;
      const char* what;
    } kProperties[] = {{DM_Id(DevmodeItem::ColourMode), 1, 0xFF, "colour choice"},
                       {DM_Id(DevmodeItem::LayoutOption16), 1, 0xFF, "quality record kind"},
                       {DM_Id(DevmodeItem::FinishingFlags), 4, 0x109, "collation and second bin group"},
                       {DM_Id(DevmodeItem::SourceMode), 1, 0xFF, "source option"}};
    for (const auto& p : kProperties) {
      DWORD was = 0, is = 0;
      // A model may lack a property. Then both reads must fail alike, and the two zeros compare
      // equal.
      const BOOL known = iface->GetDevmodeProperty(iface, before, p.id, &was, p.size);
      ASSERT_EQ(iface->GetDevmodeProperty(iface, after, p.id, &is, p.size), known) << p.what;
      EXPECT_EQ(is & p.mask, was & p.mask) << p.what;
    }
    // Each devmode says itself where its settings block begins, so the offset is read from the
    // buffer it applies to.
    const BYTE* settingsBefore = plain.data() + DM_LoadU16(plain.data() + dmhdr::kFixedSize);
    const BYTE* settingsAfter = merged.data() + DM_LoadU16(merged.data() + dmhdr::kFixedSize);
    EXPECT_EQ(ReadSettingsValue(settingsAfter, kSettingsBlockSize, settings_field::OffsetOn),
              ReadSettingsValue(settingsBefore, kSettingsBlockSize, settings_field::OffsetOn))
        << "offset stacking";
  }
}

}  // namespace
