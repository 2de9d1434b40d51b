// Duplex, stapling and collation after a merge, by what the printer has installed.
#include "tests/model/options/settings_merge/merge_fixture.h"

using namespace private_field;

namespace devmode_io_test {
namespace {

constexpr DWORD kPaperFlags = 0x20010;
constexpr DWORD kScalingMode = 0x20012;
constexpr DWORD kFinishing = 0x60001;

class ReconcileFinishingTest : public MergeFixture {
 protected:
  // Reads the public part of the merged devmode, which has to agree with the private properties.
  SHORT Public(DWORD offset) { return DM_LoadI16(DM_Bytes(destination) + offset); }
};

struct DuplexCase {
  const char* name;
  DWORD duplexWord;  // the description's: 1 needs the optional unit
  DWORD wordB;       // bit 0x1: the unit is installed
  bool kept;
};

TEST_F(ReconcileFinishingTest, TwoSidedPrintingNeedsTheDuplexUnitWhereItIsAnOption) {
  const DuplexCase cases[] = {
      {"optional unit missing", 1, 0, false},
      {"optional unit installed", 1, 1, true},
      {"built-in duplex", 2, 0, true},
  };
  // Merge changes the destination, so each case writes all its inputs again.
  for (const DuplexCase& t : cases) {
    description->device.finishing.states[QMD_FIN_DUPLEX] = t.duplexWord;
    SetPrivateField(privateBlock, OptionWordB, t.wordB);
    SetProp(destination, kScalingMode, 2, 1);
    // Bit 0x1 goes with two-sided printing; 0x100 is there to show that the merge clears that one
    // bit and leaves its neighbour: 0x101 becomes 0x100.
    SetProp(destination, kPaperFlags, 0x1 | 0x100, 4);
    DM_StoreU16(DM_Bytes(destination) + dmpub::kDuplex, 2);
    ASSERT_TRUE(Merge()) << t.name;
    EXPECT_EQ(Prop(destination, kScalingMode, 1), t.kept ? 2u : 0u) << t.name;
    EXPECT_EQ(Prop(destination, kPaperFlags, 4), t.kept ? 0x101u : 0x100u) << t.name;
    // In the public field 2 is two-sided and 1 is one-sided, so a refused duplex is written as 1,
    // not 0.
    EXPECT_EQ(Public(dmpub::kDuplex), t.kept ? 2 : 1) << t.name;
  }
}

struct StapleCase {
  DWORD stapleWord;
  DWORD in, out;
  SHORT collate;
  bool collateNamed;
};

TEST_F(ReconcileFinishingTest, StaplingNeedsTheCapabilityAndCollationFollowsTheFinishingWord) {
  const StapleCase cases[] = {
      {0, 0x10, 0x100, 0, true},  // no stapler: uncollated sets instead
      {2, 0x10, 0x10, 1, true},   // a stapler keeps it, and stapled sets are collated
      {0, 0x1, 0x1, 1, true},
      {0, 0x100, 0x100, 0, true},
      {2, 0x800 | 0x10, 0x10, 1, true},  // the sort group is not this model's
      {0, 0x0, 0x0, 0, false},
  };
  for (const StapleCase& t : cases) {
    description->device.finishing.states[QMD_FIN_STAPLE] = t.stapleWord;
    SetProp(destination, kFinishing, t.in, 4);
    // 7 is neither of the expected results, so a merge that left the field alone would fail. Even
    // the case with finishing word 0 must write 0, though it leaves DM_COLLATE unset.
    DM_StoreU16(DM_Bytes(destination) + dmpub::kCollate, 7);
    ASSERT_TRUE(Merge()) << t.in;
    EXPECT_EQ(Prop(destination, kFinishing, 4), t.out) << t.in;
    EXPECT_EQ(Public(dmpub::kCollate), t.collate) << t.in;
    EXPECT_EQ((DM_LoadU32(DM_Bytes(destination) + dmpub::kFields) & DM_COLLATE) != 0, t.collateNamed) << t.in;
  }
}

struct ModelRuleCase {
  SHORT model;
  SHORT option207;
  DWORD wordB;
  DWORD in, out;
};

TEST_F(ReconcileFinishingTest, ModelsWithTheDeviceSettingTwoPrintUncollated) {
  // With option 2, bit 0x1 gives way to 0x100. Model 2005 keeps the staple bit beside it (0x11
  // becomes 0x110), while 2009 loses it. Model 2008 with bit 0x8 in the option word keeps 0x11,
  // and 2048 is not affected.
  const ModelRuleCase cases[] = {
      {2004, 2, 0, 0x1, 0x100},       {2004, 1, 0, 0x1, 0x1},         {14, 2, 0, 0x5, 0x100},
      {2005, 2, 0, 0x11, 0x110},      {2007, 2, 0, 0x15, 0x100},      {2008, 2, 8, 0x15, 0x11},
      {2009, 2, 0, 0x11, 0x100},      {2048, 2, 0, 0x1, 0x1},
  };
  for (const ModelRuleCase& t : cases) {
    SetModel(destination, t.model);
    SetModel(source, t.model);
    SetOutputPaperOption(t.option207);
    SetPrivateField(privateBlock, OptionWordB, t.wordB);
    SetProp(destination, kFinishing, t.in, 4);
    // A stapler is present throughout, so a lost 0x10 comes from the model's rule and not from a
    // missing stapler.
    description->device.finishing.states[QMD_FIN_STAPLE] = 2;
    ASSERT_TRUE(Merge()) << t.model;
    EXPECT_EQ(Prop(destination, kFinishing, 4) & 0x1FF, t.out) << t.model << " option " << t.option207;
  }
}

TEST_F(ReconcileFinishingTest, StapleModeThreePrintsOneSided) {
  // The merge must turn the public two-sided value 2 into 1 because of this property alone; no
  // finishing word is set here.
  SetProp(destination, 0x90002, 3, 1);
  DM_StoreU16(DM_Bytes(destination) + dmpub::kDuplex, 2);
  ASSERT_TRUE(Merge());
  EXPECT_EQ(Public(dmpub::kDuplex), 1);
}

}  // namespace
}  // namespace devmode_io_test
