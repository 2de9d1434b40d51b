/*
 * Checks two lookups of the options module: a font id from a face name, and the answers to the
 * duplex (7) and staple (30) capability queries. The font tests walk the table up to its null base
 * name and send each face name back through MDL_GetFontId, so table and lookup must agree. The
 * capability tests set the description's finishing words and the private block in a FakeHost, then
 * query through that host. Both sources have to be in place before the call, since the answer
 * depends on the two together.
 */
#include <gtest/gtest.h>

#include <vector>

#include "config/qmd/qmd_description.h"
#include "model/options/font_name_table.h"
#include "model/options/module_functions.h"
#include "model/options/private_block_layout.h"
#include "tests/support/options/fake_host.h"
#include "tests/support/options/module_blocks.h"
using namespace private_field;

namespace {

using options_test::FakeHost;

// The match is on the whole name and its case: "Post" does not find "PostNet". The comparison
// takes the low 16 bits of the result.
TEST(GetFontId, FindsTheExactFaceName) {
  struct Case {
    const char16_t* face;
    DWORD id;
  } cases[] = {{u"Gramond Kursiv", 30}, {u"gramond kursiv", 0}, {u"Arial", 37},  {u"Arial Bold", 38},
               {u"PostNet", 113},       {u"Post", 0},            {u"", 0},       {u"Time Bold Italic", 106}};
  for (const Case& c : cases) EXPECT_EQ(MDL_GetFontId(nullptr, c.face) & 0xFFFF, c.id) << static_cast<int>(c.face[0]);
  EXPECT_EQ(MDL_GetFontId(nullptr, nullptr), 0u);
}

// The resident-font sets: 45 rows of the base set, 27 bar-code rows, 35 of the second outline
// set and 5 further bar codes; every face name has one id wherever it repeats.
TEST(FontNameTable, HoldsEachSetAndEndsWithAnEmptyRow) {
  DWORD rows[4] = {};
  DWORD n = 0;
  for (const FontNameRow* r = kModuleFontNameTable; r->baseName != nullptr; ++r, ++n) {
    // The groups are single bits four places apart: 0x1, 0x10, 0x100 and 0x1000.
    for (int g = 0; g < 4; ++g)
      if (r->group == (1u << (4 * g))) ++rows[g];
    EXPECT_EQ(MDL_GetFontId(nullptr, r->faceName), r->fontId) << n;
    EXPECT_EQ(r->restricted, 0u);
  }
  EXPECT_EQ(n, kModuleFontRows);
  EXPECT_EQ(rows[0], 45u);
  EXPECT_EQ(rows[1], 27u);
  EXPECT_EQ(rows[2], 35u);
  EXPECT_EQ(rows[3], 5u);
}

struct CapabilityCase {
  DWORD capability;
  DWORD duplexWord, stapleWord;
  DWORD optionWordB, finisher;
  DWORD want;
};

// The private block comes from the module's own initial device options of the model.
TEST(DeviceCapabilities, DuplexAndStapleFollowTheInstalledOptions) {
  const options_test::ModuleBlocks blocks = options_test::BuildModuleBlocks(2047);
  ASSERT_FALSE(blocks.privateBlock.empty());
  // Duplex word 1 needs bit 0x1 of OptionWordB, while word 2 is enough alone. Staple word 0 gives
  // no even with finisher 0x16, and a nonzero word still needs a suitable finisher: 0x16 passes,
  // 0x15 does not.
  const CapabilityCase cases[] = {
      {7, 0, 0, 1, 0, 0},    {7, 1, 0, 0, 0, 0},    {7, 1, 0, 1, 0, 1},    {7, 2, 0, 0, 0, 1},
      {30, 1, 1, 0, 0x14, 0}, {30, 1, 1, 0, 0x15, 0}, {30, 1, 1, 0, 0x16, 1}, {30, 1, 0, 0, 0x16, 0},
      {30, 0, 5, 0, 0x36, 1},
  };
  for (const CapabilityCase& c : cases) {
    FakeHost fake;
    fake.description.finishing[QMD_FIN_DUPLEX] = c.duplexWord;
    fake.description.finishing[QMD_FIN_STAPLE] = c.stapleWord;
    // The private block starts 36 bytes into the options. It is copied before the two fields are
    // set, or the copy would overwrite them.
    std::copy(blocks.privateBlock.begin(), blocks.privateBlock.end(), fake.options.begin() + 36);
    SetPrivateField(fake.options.data() + 36, OptionWordB, c.optionWordB);
    SetPrivateField(fake.options.data() + 36, FinisherCode, c.finisher);
    EXPECT_EQ(MDL_DeviceCapabilities(fake.host(), nullptr, u"P", u"P", c.capability, nullptr, nullptr), c.want)
        << c.capability << " " << c.duplexWord << " " << c.stapleWord << " " << c.optionWordB << " " << c.finisher;
  }
}

TEST(DeviceCapabilities, WithoutDeviceOptionsDuplexAndStapleAreNo) {
  FakeHost fake;
  fake.description.finishing[QMD_FIN_DUPLEX] = 2;
  fake.description.finishing[QMD_FIN_STAPLE] = 1;
  fake.hasOptions = false;
  EXPECT_EQ(MDL_DeviceCapabilities(fake.host(), nullptr, u"P", u"P", 7, nullptr, nullptr), 0u);
  EXPECT_EQ(MDL_DeviceCapabilities(fake.host(), nullptr, u"P", u"P", 30, nullptr, nullptr), 0u);
  // Every other capability is the library's own answer, which the fake gives as all ones.
  EXPECT_EQ(MDL_DeviceCapabilities(fake.host(), nullptr, u"P", u"P", 1, nullptr, nullptr), 0xFFFFFFFFu);
}

}  // namespace
