// The page set-up pieces of every class, through the device's own operations table: page origin
// variant, orientation value and the MediaType "Any" attribute.
#include <gtest/gtest.h>

#include <set>

#include "contracts/config/devmode_items.h"
#include "model/profiles/class_catalogue.h"
#include "model/profiles/model_profile.h"
#include "model/profiles/page_setup_entries.h"
#include "support/profiles/fake_profile_device.h"
#include "tools/xldump/xl_decoder.h"

namespace {

using profiles_test::FakeDevice;

// Checks the page set-up of every class in the catalogue against these expected sets of class
// numbers. For each class the fixture builds a model profile from the first model id, and the
// tests then call the entries of the resulting operations table and decode the XL bytes. A class
// added to the catalogue is tested at once, so it has to be entered in the sets that fit its
// behaviour.
const std::set<DWORD> kFullOriginClasses = {7,  8,  11, 12, 15, 20, 21, 22, 23, 26, 27, 28,
                                            29, 34, 40, 41, 42, 46, 56, 57, 58, 63, 64, 73};
const std::set<DWORD> kTrimOriginClasses = {18, 25, 33};
// These are the full-origin classes without 7, 8, 11, 12, 15, 20 and 26.
const std::set<DWORD> kMediaTypeAnyClasses = {21, 22, 23, 27, 28, 29, 34, 40, 41, 42, 46, 56, 57, 58, 63, 64, 73};
const std::set<DWORD> kNoOrientationEntry = {7, 8, 9, 11, 12};

xldump::Decoding Decode(const std::string& bytes) {
  return xldump::DecodeFragment({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

class EveryClass : public ::testing::TestWithParam<const ModelClassDescription*> {
 protected:
  // The model id and device level must be in place before the profile is initialised. If that
  // fails, the test body is skipped, so the bodies can rely on a filled table.
  void SetUp() override {
    dev.view.modelId = GetParam()->modelIds[0];
    dev.SetDeviceLevel(1);
    ASSERT_EQ(PRF_InitModelProfile(dev.pdev()), 1u);
  }
  void TearDown() override { PRF_FreeModelProfile(dev.pdev()); }
  FakeDevice dev;
};

TEST_P(EveryClass, PageOriginShiftByVariant) {
  const DWORD cls = GetParam()->modelClass;
  dev.page.originLeft = 100;
  dev.page.originTop = 200;
  // Set for every class, so the full variant is also shown to ignore the trim flag.
  dev.page.shiftTrimFlag = 8;
  dev.SetProperty(DMPROP_BindingEdge_301, 0, 1);  // left binding, 5 mm at 600 dpi: 118 dots
  dev.SetProperty(DMPROP_BindingMargin_302, 5, 1);
  dev.SetProperty(DMPROP_NupSelector_305, 1, 1);
  auto origin = MOP_Get<MOPE_MOP_XLPageOrigin>(dev.profile.ops);
  ASSERT_NE(origin, nullptr) << "every class writes a page origin";
  origin(dev.pdev());
  const xldump::Decoding d = Decode(dev.xl);
  ASSERT_EQ(d.operators.size(), 1u);
  const xldump::Attribute* a = d.operators[0].find(42);
  ASSERT_NE(a, nullptr);
  const int x = static_cast<int>(a->value.intAt(0));
  // Class 30 has its own variant but gives the same result for this input: 100 + 118 = 218.
  if (kFullOriginClasses.count(cls) || cls == 30) {
    EXPECT_EQ(x, 218);
  } else if (kTrimOriginClasses.count(cls)) {
    // 100 + 118 - 47 = 171.
    EXPECT_EQ(x, 171) << "shifted, then trimmed by 47";
  } else {
    EXPECT_EQ(x, 100) << "no binding shift";
  }
  EXPECT_EQ(a->value.intAt(1), 200);
}

TEST_P(EveryClass, OrientationValue) {
  const DWORD cls = GetParam()->modelClass;
  EXPECT_EQ(MOP_Get<MOPE_MOP_XLOrientation>(dev.profile.ops) == nullptr, kNoOrientationEntry.count(cls) == 1);
  dev.page.paperSizeId = 9;
  EXPECT_EQ(PRF_PageOrientationValue(dev.pdev(), 1), 0);
  EXPECT_EQ(PRF_PageOrientationValue(dev.pdev(), 2), 1);
  dev.SetSettings(settings_field::Rotate180, 1);
  // Class 15 has an orientation entry, yet the rotate setting does not change its values.
  const bool turns = !kNoOrientationEntry.count(cls) && cls != 15;
  EXPECT_EQ(PRF_PageOrientationValue(dev.pdev(), 1), turns ? 2 : 0);
  EXPECT_EQ(PRF_PageOrientationValue(dev.pdev(), 2), turns ? 3 : 1);
}

TEST_P(EveryClass, MediaTypeAny) {
  const DWORD cls = GetParam()->modelClass;
  const bool writes = kMediaTypeAnyClasses.count(cls) == 1;
  // The return value must agree with the output: FALSE goes with no bytes at all.
  EXPECT_EQ(PRF_WriteMediaTypeAny(dev.pdev()), writes ? TRUE : FALSE);
  if (!writes) {
    EXPECT_TRUE(dev.xl.empty());
    return;
  }
  // The attribute alone, followed by an operator so that the decoder takes it in.
  const std::string bytes = dev.xl + "\x75";
  const xldump::Decoding d = Decode(bytes);
  ASSERT_EQ(d.operators.size(), 1u);
  const xldump::Attribute* a = d.operators[0].find(39);  // MediaType
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->value.text(), "Any");
}

std::vector<const ModelClassDescription*> AllClasses() {
  size_t n = 0;
  const ModelClassDescription* const* all = PRF_AllClassDescriptions(&n);
  return {all, all + n};
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryClass, ::testing::ValuesIn(AllClasses()),
                         [](const testing::TestParamInfo<const ModelClassDescription*>& info) {
                           // Test names must be unique and alphanumeric, so this needs a different
                           // modelClass for each description.
                           return "Class" + std::to_string(info.param->modelClass);
                         });

}  // namespace
