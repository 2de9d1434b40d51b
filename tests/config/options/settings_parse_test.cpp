/*
 * Checks how MDL_ParseSettings brings a written module part back into a devmode: which driver
 * versions it takes, what it stamps or adjusts on success and what it leaves after a failure. The
 * fixture's Parse writes a stream from a nearly empty block, applies overrides and runs the parser
 * on the fake host. The fake lives for a whole test, so loops reset its devmode before each parse.
 */
#include <gtest/gtest.h>

#include <vector>

#include "config/options/little_endian.h"
#include "config/options/module_functions.h"
#include "config/options/settings_block_layout.h"
#include "support/options/fake_host.h"
#include "support/options/stream_areas.h"

using namespace settings_field;

namespace {

using Bytes = std::vector<BYTE>;
using options_test::FakeHost;

constexpr DWORD kDriverVersion = 66;
constexpr DWORD kIcmMethod = 188;

class ParseSettings : public ::testing::Test {
 protected:
  // A stream written from a block with Sec10Field1 = 5, parsed into the fake's devmode.
  DWORD Parse(WORD driverVersion, Bytes* descriptorOverride = nullptr, Bytes* valueOverride = nullptr) {
    Bytes source(kSettingsBlockSize, 0);
    SetSettingsField(source.data(), Sec10Field1, 5);
    SetSettingsField(source.data(), ImageFlags, 0x11);
    areas = options_test::WriteModulePart(source.data());
    if (descriptorOverride) areas.descriptor = *descriptorOverride;
    if (valueOverride) areas.value = *valueOverride;
    StoreLe16(fake.devmodeBytes() + kDriverVersion, driverVersion);
    // The context points into areas, so it is made after the overrides. Both are members so that a
    // test can still compare the cursor with the area's end once Parse has returned.
    context = options_test::ReadContext(areas.descriptor, areas.value);
    return MDL_ParseSettings(fake.host(), fake.devmode(), &context);
  }
  WORD DriverVersion() { return LoadLe16(fake.devmodeBytes() + kDriverVersion); }
  FakeHost fake;
  options_test::StreamAreas areas;
  SettingsStreamContext context{};
};

TEST_F(ParseSettings, CurrentGenerationVersionsReadStraightIntoTheBlockAndGetStamped) {
  for (WORD version : {0x000, 0x2FF, 0x410, 0x500, 0x60F, 0xFFFF}) {
    fake.ResetDevmode();
    ASSERT_EQ(Parse(version), 0x620u) << std::hex << version;
    EXPECT_EQ(GetSettingsField(fake.settingsBlock(), Sec10Field1), 5);
    EXPECT_EQ(DriverVersion(), 0x60F);
    EXPECT_EQ(context.descriptorCursor, areas.descriptor.data() + areas.descriptor.size());
  }
}

TEST_F(ParseSettings, OlderGenerationsAreNotTakenByTheCurrentReader) {
  // 0x410 passes in the test above, yet its neighbours 0x40F and 0x411 are refused here, so
  // acceptance is not one lower limit.
  for (WORD version : {0x300, 0x309, 0x30A, 0x3FF, 0x40F, 0x411, 0x4FF}) {
    fake.ResetDevmode();
    EXPECT_EQ(Parse(version), 0u) << std::hex << version;
    EXPECT_EQ(GetSettingsField(fake.settingsBlock(), Sec10Field1), 0);
    EXPECT_EQ(DriverVersion(), version);
  }
}

TEST_F(ParseSettings, DamagedStreamFailsKeepingVersionAndIcmButNotWhatWasRead) {
  StoreLe32(fake.devmodeBytes() + kIcmMethod, 2);
  // Section 10 stores field 1 from the 16-bit value 5 and closes with 0x00; tag 9 follows, which
  // the reader refuses.
  Bytes damaged{0x65, 0x64, 0x0A, 0x64, 0x01, 0x01, 0x00, 0x09, 0x64, 0x00, 0x00};
  Bytes values{5, 0};
  EXPECT_EQ(Parse(0x60E, &damaged, &values), 0u);
  EXPECT_EQ(DriverVersion(), 0x60E);
  EXPECT_EQ(LoadLe32(fake.devmodeBytes() + kIcmMethod), 2u);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), Sec10Field1), 5);  // read before the fault
}

TEST_F(ParseSettings, PropertyBitsFoldIntoSectionOneFlags) {
  // Both top bits turn 0x11 into 0xC011 while 0x80000000 alone gives 0x4011, so bit 31 lands on
  // 0x4000 and bit 30 on 0x8000.
  StoreLe32(fake.block(0x20000) + 80, 0xC0000000);
  ASSERT_EQ(Parse(0x60F), 0x620u);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), ImageFlags), 0xC011);
  fake.ResetDevmode();
  StoreLe32(fake.block(0x20000) + 80, 0x80000000);
  ASSERT_EQ(Parse(0x60F), 0x620u);
  EXPECT_EQ(GetSettingsField(fake.settingsBlock(), ImageFlags), 0x4011);
}

struct IcmCase {
  DWORD colour;
  DWORD flags;
  DWORD before;
  DWORD after;
};

TEST_F(ParseSettings, SystemIcmIsBroughtInLineWithThePrinter) {
  // Method 2 becomes 3 for colour state 2 and 1 for state 0; with flag 0x800000 it becomes 1 for
  // state 2 too. Methods 1, 3 and 4 stay as they were.
  const IcmCase cases[] = {
      {0, 0, 2, 1}, {2, 0, 2, 3}, {2, 0x800000, 2, 1}, {2, 0, 1, 1}, {2, 0, 3, 3}, {0, 0, 4, 4},
  };
  for (const IcmCase& k : cases) {
    fake.ResetDevmode();
    fake.description.colourState = k.colour;
    StoreLe32(fake.block(0x20000) + 80, k.flags);
    StoreLe32(fake.devmodeBytes() + kIcmMethod, k.before);
    ASSERT_EQ(Parse(0x60F), 0x620u);
    EXPECT_EQ(LoadLe32(fake.devmodeBytes() + kIcmMethod), k.after) << k.colour << " " << k.flags << " " << k.before;
  }
}

TEST_F(ParseSettings, MissingDescriptionOrBlockRefusesTheStream) {
  fake.hasDescription = false;
  EXPECT_EQ(Parse(0x60F), 0u);
  // The description is put back first, so the second refusal comes from the absent block alone.
  fake.hasDescription = true;
  fake.hasSettingsBlock = false;
  EXPECT_EQ(Parse(0x60F), 0u);
}

}  // namespace
