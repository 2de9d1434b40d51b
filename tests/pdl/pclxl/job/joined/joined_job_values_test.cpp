// The running job's values that the job-attribute sections and the model's packet items read of
// the module's state: the first pass of a special job sends neutral values, the user-defined
// paper counts as matched while the source lock holds, the attribute-2093 word goes out only
// where its settings place is known, an N-up layout that is not at a fixed scale turns the
// gutter round, the view points at the secure password without copying it, and the module keeps
// the last finishing list sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "contracts/config/devmode_items.h"
#include "encoding/jobattr/jpk_items.h"
#include "model/profiles/items.h"
#include "model/profiles/job_view.h"
#include "pdl/pclxl/job/job_packets.h"
#include "pdl/pclxl/state/job_control_state.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/session/lifecycle_hooks.h"
#include "tests/pdl/pclxl/job/job_test_fixture.h"

namespace {

using jobtest::HeaderStyle;
using jobtest::JobDevice;
using xlstream::JobView;

constexpr DWORD kFlagCopiesForced = 11;
constexpr DWORD kGeneralAttributeList = 0x0001;
constexpr uint16_t kOpFinishing = 23;
constexpr uint16_t kOpBlock = 26;

void PrintTwoPages(JobDevice& d) {
  ASSERT_TRUE(PDL_StartDoc(d.pdev()));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(PDL_StartPage(d.pdev()));
    EXPECT_TRUE(PDL_SendPage(d.pdev(), nullptr));
  }
  EXPECT_TRUE(PDL_EndDoc(d.pdev(), 0));
}

// A bare-stream device whose model writes no items of its own: what the sections send is theirs.
struct SectionDevice : JobDevice {
  explicit SectionDevice(bool attributeList) : JobDevice(HeaderStyle::Bare20) {
    if (!enabled) return;
    ClearOps();
    ModelGeneralBlock* g = state()->profile.general;
    g->flags = attributeList ? (g->flags | kGeneralAttributeList) : (g->flags & ~kGeneralAttributeList);
    jobs.descriptionFlags[kFlagCopiesForced] = 1;
  }
};

// The big-endian value of attribute `id` in the finishing section; nullopt when it is not sent.
std::optional<long long> FinishingValue(const JobView& v, uint16_t id) {
  bool inSection = false;
  for (const xldump::Packet& p : v.packets()) {
    if (p.opcode == kOpFinishing) inSection = true;
    if (p.opcode == kOpBlock && inSection) break;
    if (!inSection) continue;
    for (const xldump::PacketAttribute& a : p.attributes) {
      if (a.id != id || a.value.empty() || a.value.size() > 4) continue;
      unsigned long long u = 0;
      for (uint8_t b : a.value) u = (u << 8) | b;
      const unsigned bits = static_cast<unsigned>(a.value.size() * 8);
      const bool negative = (u >> (bits - 1)) != 0;
      return negative ? static_cast<long long>(u) - (1LL << bits) : static_cast<long long>(u);
    }
  }
  return std::nullopt;
}

TEST(JoinedJobValues, TheFirstPassOfASpecialJobSendsNeutralSectionValues) {
  struct Case {
    BYTE formMode;
    long long copies, duplex, gutter;
  } cases[] = {{0, 3, 4, 50}, {2, 3, 4, 50}, {1, 1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.formMode));
    SectionDevice d(false);
    ASSERT_TRUE(d.enabled);
    d.dev.copies = 3;
    d.dev.SetSetting(DMPROP_FinishingFlags_190, 0, 4);
    d.dev.SetSetting(DMPROP_PageOptionFlags_110, 0x801, 4);  // two-sided, the gutter wanted
    d.dev.SetSetting(DMPROP_BindingMargin_302, 5, 1);
    d.dev.SetSetting(DMPROP_BindingEdge_301, 0, 1);
    d.state()->modes.formMode = c.formMode;
    ::JobView read;
    PDL_ReadJobView(d.pdev(), read);
    EXPECT_EQ(read.specialJob, c.formMode);
    EXPECT_EQ(read.resetMode, c.formMode);
    PrintTwoPages(d);
    const JobView v(d.dev.output);
    ASSERT_TRUE(v.ok()) << v.errorText();
    EXPECT_EQ(FinishingValue(v, jpk_attribute::Copies), c.copies);
    EXPECT_EQ(FinishingValue(v, jpk_attribute::DuplexMode), c.duplex);
    EXPECT_EQ(FinishingValue(v, jpk_attribute::BindingShift), c.gutter);
  }
}

TEST(JoinedJobValues, TheUserDefinedPaperCountsAsMatchedWhileTheSourceLockHolds) {
  JobDevice d(HeaderStyle::Bare20);
  ASSERT_TRUE(d.enabled);
  ::JobView read;
  d.state()->modes.sourceLockedFlag = 1;
  PDL_ReadJobView(d.pdev(), read);
  EXPECT_EQ(read.paper256Flag, 1u);
  d.state()->modes.sourceLockedFlag = 0;
  PDL_ReadJobView(d.pdev(), read);
  EXPECT_EQ(read.paper256Flag, 0u);
}

// What the media and layout items read of the page being started comes from the module's state
// and the devmode as they stand when the sections run.
TEST(JoinedJobValues, ThePageTheSectionsDescribe) {
  JobDevice d(HeaderStyle::Bare20);
  ASSERT_TRUE(d.enabled);
  ::JobView read;
  d.state()->geometry[1].physicalWidth = 0;
  d.dev.devmode.dmICMMethod = 3;
  d.dev.devmode.dmDuplex = 2;
  PDL_ReadJobView(d.pdev(), read);
  EXPECT_FALSE(read.page.extentKnown);  // no size yet
  EXPECT_EQ(read.page.icmMethod, 3u);
  EXPECT_EQ(read.page.duplex, 2);
  d.state()->geometry[1].physicalWidth = 4960;
  d.state()->geometry[1].physicalHeight = 7016;
  d.state()->modes.pageHeaderMode = 4;
  d.state()->modes.pageHeaderState = 2;
  PDL_ReadJobView(d.pdev(), read);
  EXPECT_TRUE(read.page.extentKnown);
  EXPECT_EQ(read.page.extentDots[0], 4960);
  EXPECT_EQ(read.page.extentDots[1], 7016);
  EXPECT_EQ(read.page.headerCount, 4u);
  EXPECT_EQ(read.page.headerKind, 2);
  // Without the source lock no user-defined page matches a named size.
  d.state()->modes.sourceLockedFlag = 0;
  PDL_ReadJobView(d.pdev(), read);
  EXPECT_FALSE(read.page.sizeMatched);
}

// The view reads the module's own values where it holds them: the secure password is the
// module's buffer, of which no byte lands in the view (so the module's wipe leaves none
// behind); the document name is the module's copy; the machine name is the spooler record's,
// and the brand-media id the current sheet's.
TEST(JoinedJobValues, TheViewPointsAtTheSecurePasswordAndCopiesNoneOfIt) {
  JobDevice d(HeaderStyle::Bare20);
  ASSERT_TRUE(d.enabled);
  PdlModuleState* s = d.state();
  const std::u16string password = u"pw-4711";
  std::copy(password.begin(), password.end(), s->identity.securePassword);
  std::u16string machine = u"\\\\HOST-7";
  d.jobs.jobInfo.pMachineName = machine.data();
  s->modes.tickets16B = 0x0456;
  ::JobView read;
  PDL_ReadJobView(d.pdev(), read);
  EXPECT_EQ(read.securePassword, s->identity.securePassword);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&read);
  const BYTE* secret = reinterpret_cast<const BYTE*>(password.data());
  EXPECT_EQ(std::search(bytes, bytes + sizeof read, secret, secret + 2 * password.size()), bytes + sizeof read);
  EXPECT_EQ(std::u16string(read.jobMachineName), machine);
  EXPECT_EQ(read.documentName, s->names.documentNameCopy);
  EXPECT_EQ(read.brandMediaId, 0x0456);
  d.jobs.jobInfo.pMachineName = nullptr;
}

// The finishing list a job sends is the module's last one, kept as the records were before they
// went on the wire (kind, count, 16-bit value); what a later list leaves empty is cleared.
DWORD StapleRecord(PDEV*, USHORT, FinishingRecord* record) {
  *record = FinishingRecord{1, 2, 1};
  return 1;
}

TEST(JoinedJobValues, TheModuleKeepsTheLastFinishingListSent) {
  JobDevice d(HeaderStyle::Bare20);
  ASSERT_TRUE(d.enabled);
  ModelOpsTable* ops = d.state()->profile.ops;
  ops->entry[MOPE_MOP_FinishingList] = MOP_Proc<MOPE_MOP_FinishingList>(&MOP_FinishingList_C35);
  ops->entry[MOPE_MOP_StapleRecord] = MOP_Proc<MOPE_MOP_StapleRecord>(&StapleRecord);
  d.dev.SetSetting(DMPROP_FinishingFlags_190, 0x10, 4);  // staple
  BYTE* kept = d.state()->job.lastFinishingList;
  std::fill(kept, kept + kJobLastFinishingBytes, BYTE{0xEE});
  PrintTwoPages(d);
  const JobView v(d.dev.output);
  ASSERT_TRUE(v.ok()) << v.errorText();
  std::vector<uint8_t> sent;
  for (const xldump::Packet& p : v.packets())
    for (const xldump::PacketAttribute& a : p.attributes)
      if (a.id == jpk_attribute::FinishingList) sent = a.value;
  ASSERT_FALSE(sent.empty());
  const size_t records = sent[0];
  ASSERT_GE(records, 1u);
  // On the wire the record is kind 12, count 103, value 211; kept, it is {1, 2, 1}.
  ASSERT_EQ(sent.size(), 1 + 4 * records);
  EXPECT_EQ(std::vector<uint8_t>(sent.begin() + 1, sent.begin() + 5), (std::vector<uint8_t>{12, 103, 0, 211}));
  EXPECT_EQ(std::vector<BYTE>(kept, kept + 4), (std::vector<BYTE>{1, 2, 1, 0}));
  for (size_t i = 4 * records; i < kJobLastFinishingBytes; ++i) EXPECT_EQ(kept[i], 0) << i;
}

// The refinement setting (1 on, 2 off) goes out as the refinement attribute with the printer's
// values swapped (2 on, 1 off); 0, the default, and any other value send nothing.
TEST(JoinedJobValues, TheRefinementSettingGoesOutOnlyWhenItHasAValue) {
  struct Case {
    bool known;
    WORD word;
    BYTE formMode;
    std::optional<long long> sent;
  } cases[] = {{false, 1, 0, std::nullopt}, {true, 1, 0, 2}, {true, 2, 0, 1},
               {true, 3, 0, std::nullopt}, {true, 1, 1, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.known << " " << c.word << " " << static_cast<int>(c.formMode));
    SectionDevice d(false);
    ASSERT_TRUE(d.enabled);
    if (c.known) d.dev.SetSettingsField(settings_field::Refine, c.word);
    d.state()->modes.formMode = c.formMode;
    PrintTwoPages(d);
    const JobView v(d.dev.output);
    ASSERT_TRUE(v.ok()) << v.errorText();
    EXPECT_EQ(FinishingValue(v, jpk_attribute::Refinement), c.sent);
  }
}

TEST(JoinedJobValues, AnNupLayoutNotAtAFixedScaleTurnsTheGutter) {
  struct Case {
    DWORD nupLayout, sizeModeFlag;
    BYTE selector;
    long long gutter;
  } cases[] = {{0, 0, 0, 50}, {4, 0, 0, -50}, {4, 0, 3, -50}, {4, 1, 0, 50}, {4, 0, 1, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nupLayout << " " << c.sizeModeFlag << " " << static_cast<int>(c.selector));
    SectionDevice d(true);
    ASSERT_TRUE(d.enabled);
    d.dev.SetSetting(DMPROP_PageOptionFlags_110, 0x800, 4);
    d.dev.SetSetting(DMPROP_BindingMargin_302, 5, 1);
    d.dev.SetSetting(DMPROP_BindingEdge_301, 2, 1);  // bound at the top, the page upright: no turn of its own
    d.dev.SetSetting(DMPROP_NupSelector_305, c.selector, 1);
    d.dev.devmode.dmOrientation = 1;
    d.state()->pageFields.nupLayout = c.nupLayout;
    d.state()->pageFields.sizeModeFlag = c.sizeModeFlag;
    PrintTwoPages(d);
    const JobView v(d.dev.output);
    ASSERT_TRUE(v.ok()) << v.errorText();
    EXPECT_EQ(FinishingValue(v, jpk_attribute::BindingShift), c.gutter);
  }
}

}  // namespace
