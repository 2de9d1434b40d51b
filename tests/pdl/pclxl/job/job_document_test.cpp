// Whole documents through the job and page hooks, from the document start to its end, on a
// model of each header style: the header and trailer, the session, both pages with their media
// and copies, and the identity and summary the job-identity consumer receives.
#include <gtest/gtest.h>

#include <algorithm>

#include "pdl/pclxl/job/job_identity.h"
#include "pdl/pclxl/session/lifecycle_hooks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "plat/kernel_control.h"
#include "tests/pdl/pclxl/job/job_test_fixture.h"

namespace {

using jobtest::HeaderItems;
using jobtest::HeaderStyle;
using jobtest::JobDevice;
using pdltest::DwordAt;
using xlstream::AttrEnum;
using xlstream::AttrInt;
using xlstream::JobView;

void PrintDocument(JobDevice& d, int pages, BOOL* endResult = nullptr) {
  ASSERT_TRUE(PDL_StartDoc(d.pdev()));
  for (int i = 0; i < pages; ++i) {
    ASSERT_TRUE(PDL_StartPage(d.pdev()));
    EXPECT_TRUE(PDL_SendPage(d.pdev(), nullptr));
  }
  const BOOL ended = PDL_EndDoc(d.pdev(), 0);
  if (endResult != nullptr) *endResult = ended;
}

class Documents : public ::testing::TestWithParam<HeaderStyle> {};

TEST_P(Documents, TwoPagesFromStartToEnd) {
  JobDevice d(GetParam());
  ASSERT_TRUE(d.enabled);
  d.dev.copies = 2;
  d.state()->modes.paperSourceB = 9;  // A4 (DMPROP_OutputPaperKind_116 as the device read it)
  d.jobs.jobId = 77;
  BOOL ended = FALSE;
  PrintDocument(d, 2, &ended);
  EXPECT_TRUE(ended);

  const JobView v(d.dev.output);
  ASSERT_TRUE(v.ok()) << v.errorText();
  const std::vector<std::string> head = HeaderItems(v);
  ASSERT_FALSE(head.empty());
  const bool bare = GetParam() == HeaderStyle::Bare20 || GetParam() == HeaderStyle::Bare30;
  const char* header = GetParam() == HeaderStyle::Class11  ? "HDR ) HP-PCL XL;1;1;Comment"
                       : GetParam() == HeaderStyle::Bare30 ? "HDR ) HP-PCL XL;3;0;Comment"
                                                            : "HDR ) HP-PCL XL;2;0;Comment";
  EXPECT_EQ(head.back(), header);
  if (bare) {
    EXPECT_EQ(v.uelCount(), 0u);
    EXPECT_EQ(v.findPjl("@PJL"), nullptr);
  } else {
    EXPECT_EQ(head.front(), "UEL");
    EXPECT_EQ(head[head.size() - 2], "PJL @PJL ENTER LANGUAGE=PCLXL LF");
    if (GetParam() == HeaderStyle::PlainPjl) {
      EXPECT_NE(std::find(head.begin(), head.end(), "PJL @PJL JOB LF"), head.end());
    }
    // The trailer: the universal exit, the end of the job, the universal exit.
    EXPECT_EQ(v.uelCount(), 3u);
    const xldump::PjlLine& last = v.pjlLines().back();
    EXPECT_EQ(last.text, "@PJL EOJ");
    EXPECT_EQ(last.lineEnd, xldump::LineEnd::LF);
    EXPECT_EQ(v.decoding().items.back().kind, xldump::ItemKind::Uel);
  }

  EXPECT_TRUE(v.containsInOrder({"BeginSession", "OpenDataSource", "BeginPage", "EndPage", "BeginPage", "EndPage",
                                 "CloseDataSource", "EndSession"}));
  EXPECT_EQ(v.count("BeginSession"), 1u);
  const auto begins = v.all("BeginPage");
  ASSERT_EQ(begins.size(), 2u);
  for (const xldump::Operator* page : begins) EXPECT_EQ(AttrEnum(*page, "MediaSize"), "eA4Paper");
  // A bare stream carries its copies in the job-attribute packets instead.
  if (!bare) {
    for (const xldump::Operator* end : v.all("EndPage")) EXPECT_EQ(AttrInt(*end, "PageCopies"), 2);
  }

  // The consumer: one identity at the first page, one summary at the end, then released.
  const pdltest::RecordingConsumer& c = d.jobs.consumer;
  ASSERT_EQ(c.identityRecords.size(), 1u);
  const std::vector<BYTE>& id = c.identityRecords[0];
  EXPECT_EQ(DwordAt(id, 0), 568u);
  EXPECT_EQ(DwordAt(id, 4), 0x00020000u);
  EXPECT_EQ(DwordAt(id, 8), 77u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&id[12])), "alice");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&id[36])), "Quarterly report");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&id[108])), "Quarterly report");
  EXPECT_EQ(DwordAt(id, 92), 0xFFFFFFFFu);  // no login
  EXPECT_EQ(DwordAt(id, 104), 1u);          // printed
  EXPECT_EQ(id[72] | (id[73] << 8), 2026);  // the spooler's submission time
  ASSERT_EQ(c.summaries.size(), 1u);
  const std::vector<BYTE>& sum = c.summaries[0];
  ASSERT_EQ(sum.size(), 64u + 92u);
  EXPECT_EQ(c.summaryHandles[0], c.handle);
  EXPECT_EQ(DwordAt(sum, 4), 0x00020000u);
  EXPECT_GT(DwordAt(sum, 8), 0u);  // the bytes sent so far
  EXPECT_EQ(DwordAt(sum, 12), 1u);  // one document copy
  EXPECT_EQ(DwordAt(sum, 16), 4u);  // 2 pages x 2 copies
  EXPECT_EQ(DwordAt(sum, 20), 1u);
  EXPECT_EQ(sum[28], 0x17);
  EXPECT_EQ(sum[28 + 1], 1);        // simplex
  EXPECT_EQ(sum[28 + 3], 6);        // A4
  EXPECT_EQ(DwordAt(sum, 28 + 8), 2u);
  EXPECT_EQ(DwordAt(sum, 28 + 12), 4u);
  EXPECT_EQ(c.releases, 1);
  EXPECT_EQ(d.state()->job.consumer, nullptr);
  // Nothing of the job is left on the heap but the device's own blocks.
  EXPECT_EQ(d.state()->job.pageRecords, nullptr);
  EXPECT_EQ(d.state()->job.documentNameA, nullptr);
}

INSTANTIATE_TEST_SUITE_P(EachHeaderStyle, Documents,
                         ::testing::Values(HeaderStyle::PlainPjl, HeaderStyle::ExtendedPjl, HeaderStyle::Bare20,
                                           HeaderStyle::Bare30, HeaderStyle::Class11));

TEST(DocumentHooks, AJobWhoseOutputFailedEndsFailed) {
  JobDevice d;
  ASSERT_TRUE(d.enabled);
  d.dev.failWriteAt = 1;
  BOOL ended = TRUE;
  PrintDocument(d, 1, &ended);
  EXPECT_FALSE(ended);
  EXPECT_EQ(d.dev.lastError, 63u);
  EXPECT_EQ(d.jobs.consumer.summaries.size(), 1u);  // the summary still goes out
}

TEST(DocumentHooks, ACancelledDialogOrAMissingIdentityRefusesTheDocument) {
  {
    JobDevice d;
    ASSERT_TRUE(d.enabled);
    d.state()->identity.dialogCancelled[1] = 1;
    XlClearRecordedMessageBoxes();
    EXPECT_FALSE(PDL_StartDoc(d.pdev()));
    EXPECT_EQ(d.dev.lastError, 63u);
    EXPECT_TRUE(XlRecordedMessageBoxes().empty());  // the user cancelled: nothing to tell
  }
  {
    JobDevice d;
    ASSERT_TRUE(d.enabled);
    d.state()->profile.general->flags |= 0x1000;
    d.SetJobPrivate(private_field::IdentityRequest, 1);
    XlClearRecordedMessageBoxes();
    EXPECT_FALSE(PDL_StartDoc(d.pdev()));
    EXPECT_EQ(d.dev.lastError, 63u);
    // The user is warned, once.
    const std::vector<XlRecordedMessageBox> boxes = XlRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type, 0x30u);
  }
}

TEST(DocumentHooks, SecretsLastForTheJobOnly) {
  JobDevice d;
  ASSERT_TRUE(d.enabled);
  d.dev.SetSettingsField(settings_field::LoginMode, 2);
  d.dev.SetSettingsWide(settings_field::LoginUserId, u"4711");
  d.dev.SetSettingsWide(settings_field::LoginPassword, u"hunter2");
  ASSERT_TRUE(PDL_StartDoc(d.pdev()));
  EXPECT_EQ(std::u16string(d.state()->identity.loginPassword), u"hunter2");
  ASSERT_TRUE(PDL_StartPage(d.pdev()));
  PDL_SendPage(d.pdev(), nullptr);
  PDL_EndDoc(d.pdev(), 0);
  for (WCHAR c : d.state()->identity.loginPassword) EXPECT_EQ(c, 0);
  const JobView v(d.dev.output);
  EXPECT_EQ(v.ticket("USERPWD"), "hunter2");
  ASSERT_EQ(d.jobs.consumer.identityRecords.size(), 1u);
  EXPECT_EQ(DwordAt(d.jobs.consumer.identityRecords[0], 92), 4711u);
  // A second document on the same device has its password again.
  ASSERT_TRUE(PDL_StartDoc(d.pdev()));
  EXPECT_EQ(std::u16string(d.state()->identity.loginPassword), u"hunter2");
  PDL_EndDoc(d.pdev(), 0);
}

TEST(DocumentHooks, BillingCommentEndsEveryPage) {
  JobDevice d;
  ASSERT_TRUE(d.enabled);
  d.SetJobSettings(settings_field::Billing, 1);
  PrintDocument(d, 2);
  const JobView v(d.dev.output);
  ASSERT_TRUE(v.ok()) << v.errorText();
  const auto comments = v.all("Comment");
  size_t billing = 0;
  for (const xldump::Operator* c : comments) {
    if (xlstream::AttrText(*c, "CommentData") == "KYRELSTRING BILLINGCOUNTER=UNCOUNT") ++billing;
  }
  EXPECT_EQ(billing, 2u);
}

TEST(DocumentHooks, WithoutAConsumerTheJobStillPrints) {
  JobDevice d;
  ASSERT_TRUE(d.enabled);
  d.jobs.consumerObject = false;
  BOOL ended = FALSE;
  PrintDocument(d, 1, &ended);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(d.jobs.consumer.identityRecords.empty());
  EXPECT_EQ(JobView(d.dev.output).count("EndPage"), 1u);
}

// A device reset between pages: one job header, two sections, one summary with both records,
// handed to the consumer the job started with.
TEST(DocumentHooks, ADeviceResetWithinTheDocumentKeepsOneJob) {
  JobDevice a;
  ASSERT_TRUE(a.enabled);
  a.dev.jobState() |= kJobDocStarted;
  ASSERT_TRUE(PDL_StartDoc(a.pdev()));
  ASSERT_TRUE(PDL_StartPage(a.pdev()));
  PDL_SendPage(a.pdev(), nullptr);

  JobDevice b;
  ASSERT_TRUE(b.enabled);
  ASSERT_TRUE(PDL_ResetPDEV(a.pdev(), b.pdev()));
  b.dev.jobState() |= a.dev.jobState() & (kJobDocStarted | kJobOpened);
  a.dev.Disable();
  EXPECT_EQ(a.jobs.consumer.releases, 0);  // the job's consumer went with the job
  ASSERT_TRUE(PDL_StartPage(b.pdev()));
  PDL_SendPage(b.pdev(), nullptr);
  ASSERT_TRUE(PDL_EndDoc(b.pdev(), 0));

  std::vector<BYTE> job = a.dev.output;
  for (BYTE byte : b.dev.output) job.push_back(byte);
  const JobView v(job);
  ASSERT_TRUE(v.ok()) << v.errorText();
  EXPECT_EQ(v.count("BeginSession"), 1u);
  EXPECT_EQ(v.count("EndPage"), 2u);
  ASSERT_EQ(a.jobs.consumer.summaries.size(), 1u);
  const std::vector<BYTE>& sum = a.jobs.consumer.summaries[0];
  EXPECT_EQ(sum.size(), 2u * 64 + 92);
  EXPECT_EQ(DwordAt(sum, 20), 2u);
  EXPECT_EQ(DwordAt(sum, 16), DwordAt(sum, 28 + 12) + DwordAt(sum, 28 + 64 + 12));
  EXPECT_EQ(a.jobs.consumer.releases, 1);
  EXPECT_TRUE(b.jobs.consumer.summaries.empty());
}

}  // namespace
