// The page re-check: a page that asks for a page-header section either ends the running job at
// the page boundary and opens a new one (header, session, and the sections of a bare stream),
// or, without a split, sends the sections of a bare stream again within the running job.
#include <gtest/gtest.h>

#include "contracts/config/devmode_items.h"
#include "pdl/pclxl/session/lifecycle_hooks.h"
#include "pdl/pclxl/session/page_recheck.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "tests/pdl/pclxl/job/job_test_fixture.h"

namespace {

using jobtest::HeaderStyle;
using jobtest::JobDevice;
using xlstream::JobView;

DWORD HeaderPages(PDEV*) { return 1; }

constexpr DWORD kSplitEveryPage = 0x40000;  // DMPROP_DeviceFlags_100

// A device whose model asks for a page-header section on the second page (word 1).
struct RecheckDevice : JobDevice {
  explicit RecheckDevice(HeaderStyle style, DWORD headerWord = 1) : JobDevice(style) {
    state()->profile.ops->entry[MOPE_MOP_HasSpineImage] = reinterpret_cast<MopProc>(&HeaderPages);
    SetJobSettings(settings_field::PageHeaderWord, headerWord);
  }
  bool Print(int pages) {
    if (!PDL_StartDoc(pdev())) return false;
    for (int i = 0; i < pages; ++i) {
      if (!PDL_StartPage(pdev())) return false;
      PDL_SendPage(pdev(), nullptr);
    }
    return PDL_EndDoc(pdev(), 0) != FALSE;
  }
};

size_t CountPjl(const JobView& v, const std::string& text) {
  size_t n = 0;
  for (const xldump::PjlLine& l : v.pjlLines()) n += l.text == text ? 1 : 0;
  return n;
}

TEST(PageRecheck, ASplitEndsTheJobAtThePageAndOpensANewOne) {
  for (HeaderStyle style : {HeaderStyle::ExtendedPjl, HeaderStyle::PlainPjl}) {
    RecheckDevice d(style);
    ASSERT_TRUE(d.enabled);
    d.dev.SetSetting(DMPROP_DeviceFlags_100, kSplitEveryPage, 4);
    ASSERT_TRUE(d.Print(2));
    const JobView v(d.dev.output);
    ASSERT_TRUE(v.ok()) << v.errorText();
    EXPECT_EQ(v.count("BeginSession"), 2u) << jobtest::StyleName(style);
    EXPECT_EQ(v.count("EndSession"), 2u);
    EXPECT_TRUE(v.containsInOrder({"BeginSession", "BeginPage", "EndPage", "CloseDataSource", "EndSession",
                                   "BeginSession", "OpenDataSource", "BeginPage", "EndPage", "EndSession"}));
    EXPECT_EQ(CountPjl(v, "@PJL EOJ"), 2u);
    EXPECT_EQ(CountPjl(v, "@PJL ENTER LANGUAGE=PCLXL"), 2u);
    EXPECT_EQ(v.uelCount(), 6u);  // two headers and two trailers of universal exits
  }
}

// The new job takes the media ticket of the settings as they are now.
TEST(PageRecheck, ASplitTakesTheTicketValueAgain) {
  RecheckDevice d(HeaderStyle::ExtendedPjl);
  ASSERT_TRUE(d.enabled);
  d.dev.SetSetting(DMPROP_DeviceFlags_100, kSplitEveryPage, 4);
  d.dev.SetSettingsField(settings_field::MediaFlags, 0x02);
  d.dev.SetSettingsField(settings_field::TicketMediaType, 3);
  ASSERT_TRUE(PDL_StartDoc(d.pdev()));
  ASSERT_TRUE(PDL_StartPage(d.pdev()));
  PDL_SendPage(d.pdev(), nullptr);
  d.dev.SetSettingsField(settings_field::TicketMediaType, 12);
  ASSERT_TRUE(PDL_StartPage(d.pdev()));
  EXPECT_EQ(d.state()->modes.tickets16A, 12);
  PDL_SendPage(d.pdev(), nullptr);
  PDL_EndDoc(d.pdev(), 0);
}

TEST(PageRecheck, WithoutASplitThePjlJobRunsOn) {
  RecheckDevice d(HeaderStyle::ExtendedPjl);
  ASSERT_TRUE(d.enabled);
  ASSERT_TRUE(d.Print(3));
  EXPECT_EQ(d.state()->modes.pageHeaderState, 0);
  const JobView v(d.dev.output);
  ASSERT_TRUE(v.ok()) << v.errorText();
  EXPECT_EQ(v.count("BeginSession"), 1u);
  EXPECT_EQ(v.count("EndPage"), 3u);
  EXPECT_EQ(CountPjl(v, "@PJL EOJ"), 1u);
}

// No job-attribute packet stands inside a session: the printer reads them between jobs.
void ExpectNoPacketInsideASession(const JobView& v) {
  const auto begins = v.all("BeginSession");
  const auto ends = v.all("EndSession");
  ASSERT_EQ(begins.size(), ends.size());
  for (const xldump::Packet& p : v.packets()) {
    if (p.opcode == 26) continue;  // the blocks carry the session itself
    for (size_t i = 0; i < begins.size(); ++i)
      EXPECT_FALSE(p.offset > begins[i]->offset && p.offset < ends[i]->offset)
          << "packet " << p.opcode << " at " << p.offset << " inside session " << i;
  }
}

TEST(PageRecheck, ABareStreamSendsItsSectionsAgainWithoutTheIdentity) {
  auto packets = [](DWORD headerWord, size_t sessions) {
    RecheckDevice d(HeaderStyle::Bare20, headerWord);
    EXPECT_TRUE(d.enabled);
    EXPECT_TRUE(d.Print(2));
    const JobView v(d.dev.output);
    EXPECT_TRUE(v.ok()) << v.errorText();
    EXPECT_EQ(v.count("BeginSession"), sessions);
    EXPECT_EQ(v.count("EndPage"), 2u);
    ExpectNoPacketInsideASession(v);
    return v.packetAttributeIds();
  };
  const std::vector<uint16_t> plain = packets(0, 1);
  // The sections are sent again between a session that ends and one that begins.
  const std::vector<uint16_t> again = packets(1, 2);
  ASSERT_GT(again.size(), plain.size());
  // What the job start sends first (the identity section) is not sent a second time.
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(std::count(again.begin(), again.end(), plain.front()),
            std::count(plain.begin(), plain.end(), plain.front()));
}

TEST(PageRecheck, ADeviceResetAloneDoesNotSplit) {
  RecheckDevice d(HeaderStyle::ExtendedPjl, 0);
  ASSERT_TRUE(d.enabled);
  d.dev.SetSetting(DMPROP_DeviceFlags_100, kSplitEveryPage, 4);
  ASSERT_TRUE(PDL_StartDoc(d.pdev()));
  ASSERT_TRUE(PDL_StartPage(d.pdev()));
  PDL_SendPage(d.pdev(), nullptr);
  d.dev.jobState() |= kJobDeviceReset;
  ASSERT_TRUE(PDL_StartPage(d.pdev()));
  PDL_SendPage(d.pdev(), nullptr);
  ASSERT_TRUE(PDL_EndDoc(d.pdev(), 0));
  const JobView v(d.dev.output);
  ASSERT_TRUE(v.ok()) << v.errorText();
  EXPECT_EQ(v.count("BeginSession"), 1u);
}

TEST(PageRecheck, SplitRules) {
  struct Case {
    DWORD flagWord, setting100;
    BYTE formMode;
    DWORD pages;
    bool split;
  };
  const Case cases[] = {
      {0, 0, 0, 1, false},
      {0, kSplitEveryPage, 0, 1, true},
      {0x100000, kSplitEveryPage | 0x20000, 0, 5, true},  // forms off: DMPROP_DeviceFlags_100 decides
      {0x100000, kSplitEveryPage, 2, 1, true},             // the pass after a special job
      {0x100000, 0, 2, 2, false},
      {0x100000, 0, 1, 1, false},
      {0x300000, 0, 0, 1, false},
      {0x300000, 0, 0, 2, true},
  };
  for (const Case& c : cases) {
    JobDevice d;
    ASSERT_TRUE(d.enabled);
    d.dev.SetSettingsField(settings_field::SettingsFlags, c.flagWord);
    d.dev.SetSetting(DMPROP_DeviceFlags_100, c.setting100, 4);
    d.state()->modes.formMode = c.formMode;
    d.state()->counters.pagesInJob = c.pages;
    EXPECT_EQ(PDL_MustSplitJob(d.pdev()) != FALSE, c.split) << std::hex << c.flagWord << " " << c.setting100;
  }
}

TEST(PageRecheck, APageThatCannotResetItsStateDoesNotStart) {
  RecheckDevice d(HeaderStyle::ExtendedPjl);
  ASSERT_TRUE(d.enabled);
  d.dev.SetSetting(DMPROP_DeviceFlags_100, kSplitEveryPage, 4);
  ASSERT_TRUE(PDL_StartDoc(d.pdev()));
  ASSERT_TRUE(PDL_StartPage(d.pdev()));
  PDL_SendPage(d.pdev(), nullptr);
  // The colour objects are gone and cannot be had again.
  d.dev.colorObjectsAvailable = false;
  PdlColourObjects& colors = d.state()->colors;
  PVOID kept = colors.colorTranslation;
  colors.colorTranslation = nullptr;
  EXPECT_FALSE(PDL_StartPage(d.pdev()));
  colors.colorTranslation = kept;
  d.dev.colorObjectsAvailable = true;
  PDL_EndDoc(d.pdev(), 0);
}

}  // namespace
