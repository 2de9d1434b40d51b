// The job's identity: owner, names and submission time in the state and in the record handed
// to the job-identity consumer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "contracts/config/devmode_items.h"
#include "pdl/pclxl/job/job_identity.h"
#include "pdl/pclxl/session/lifecycle_hooks.h"
#include "plat/security.h"
#include "tests/pdl/pclxl/job/job_test_fixture.h"

namespace {

using jobtest::JobDevice;
using pdltest::DwordAt;

// Reads up to the first NUL, so the offset must lie inside the record and a terminator must follow
// it there.
std::string TextAt(const std::vector<BYTE>& record, size_t offset) {
  return std::string(reinterpret_cast<const char*>(record.data() + offset));
}

TEST(JobIdentity, LongDocumentNamesAreCutPerField) {
  JobDevice d;
  ASSERT_TRUE(d.enabled);
  // 100 characters overrun the 32 kept for the short name but fit the long one, so one document
  // name shows both outcomes.
  d.jobs.documentName = std::u16string(100, u'd');
  ASSERT_TRUE(PDL_StartDoc(d.pdev()));
  PDL_SetJobIdentity(d.pdev());
  EXPECT_EQ(std::string(d.state()->job.shortJobName), std::string(32, 'd'));
  EXPECT_EQ(std::string(d.state()->job.longJobName), std::string(100, 'd'));
  ASSERT_TRUE(PDL_SubmitJobIdentity(d.pdev()));
  const std::vector<BYTE>& r = d.jobs.consumer.identityRecords.at(0);
  // The record repeats the two lengths held in the state: the short name starts at byte 36, the
  // long one at byte 108.
  EXPECT_EQ(TextAt(r, 36), std::string(32, 'd'));
  EXPECT_EQ(TextAt(r, 108), std::string(100, 'd'));
  EXPECT_EQ(DwordAt(r, 96), 0xFFFFFFFFu);
  EXPECT_EQ(d.state()->job.consumerJobHandle, d.jobs.consumer.handle);
  EXPECT_EQ(d.state()->job.identityReplyValue, 0xA5A5u);
  PDL_EndDoc(d.pdev(), 0);
}

// A job kept in the printer's box is named by its hold name, or after its document when the
// hold flags ask for it (or no hold name was given).
TEST(JobIdentity, KeptJobsTakeTheirHoldName) {
  struct Case {
    bool holdName;
    DWORD flags;
    const char* name;
  };
  // With flags 0 the hold name wins; flag 1 sets it aside for the document's name; without a hold
  // name the document's name is used even with flags 0.
  const Case cases[] = {{true, 0, "Box job"}, {true, 1, "Quarterly report"}, {false, 0, "Quarterly report"}};
  for (const Case& c : cases) {
    JobDevice d;
    ASSERT_TRUE(d.enabled);
    d.dev.SetSetting(DMPROP_OutputMode_102, 0x100, 2);
    ASSERT_TRUE(PDL_StartDoc(d.pdev()));
    PdlJobControl& job = d.state()->job;
    // The hold fields are written into the running job after PDL_StartDoc and before
    // PDL_SetJobIdentity, which derives both names from them. The copy adds no terminator, so the
    // buffer must already hold zeros behind the seven characters.
    if (c.holdName) {
      const std::u16string hold = u"Box job";
      std::copy(hold.begin(), hold.end(), job.holdName);
      job.holdNamePresent = 1;
    }
    job.holdFlags = c.flags;
    PDL_SetJobIdentity(d.pdev());
    EXPECT_EQ(std::string(job.shortJobName), c.name);
    EXPECT_EQ(std::string(job.longJobName), c.name);
    ASSERT_TRUE(PDL_SubmitJobIdentity(d.pdev()));
    const std::vector<BYTE>& r = d.jobs.consumer.identityRecords.at(0);
    // The record names a kept job by its hold name whenever there is one.
    const char* recorded = c.holdName ? "Box job" : "Quarterly report";
    // The second case sets state and record apart: the state's names read "Quarterly report" while
    // the record still says "Box job".
    EXPECT_EQ(TextAt(r, 36), recorded);
    EXPECT_EQ(TextAt(r, 108), recorded);
    PDL_EndDoc(d.pdev(), 0);
  }
}

TEST(JobIdentity, APlaceholderJobRecordTakesTheLoggedOnUserAndTheTimeNow) {
  JobDevice d;
  ASSERT_TRUE(d.enabled);
  // A user called UNKNOWN and a submission year of 1601 make up the placeholder; the empty user
  // name leaves only the account running the test to name the owner.
  d.jobs.jobInfoUser = u"UNKNOWN";
  d.jobs.jobInfo.Submitted.wYear = 1601;
  d.jobs.userName = u"";
  ASSERT_TRUE(PDL_StartDoc(d.pdev()));
  ASSERT_TRUE(PDL_SubmitJobIdentity(d.pdev()));
  const std::vector<BYTE>& r = d.jobs.consumer.identityRecords.at(0);
  char user[64] = {};
  DWORD size = sizeof(user);
  ASSERT_TRUE(GetUserNameA(user, &size));
  // The owner at byte 12 is cut to 20 characters, so the expected account name is cut the same
  // way.
  EXPECT_EQ(TextAt(r, 12), std::string(user).substr(0, 20));
  // The year is stored low byte first: 2024 is 0x07E8, kept as E8 07. A lower bound is enough to
  // rule out the placeholder's 1601.
  EXPECT_GE(r[72] | (r[73] << 8), 2000);
  PDL_EndDoc(d.pdev(), 0);
}

TEST(JobIdentity, SecurePrintOwnsTheJob) {
  JobDevice d;
  ASSERT_TRUE(d.enabled);
  d.dev.SetSetting(DMPROP_OutputMode_102, 0x10, 2);
  d.SetJobPrivate(private_field::UserNameSource, 2);
  // These 37 characters exceed both limits: the state keeps the first 32, ending in "long", and
  // the record the first 20, ending in "operator".
  const std::u16string user = u"night-shift-operator-with-a-long-name";
  std::copy(user.begin(), user.end(), d.state()->identity.secureUser);
  ASSERT_TRUE(PDL_StartDoc(d.pdev()));
  PDL_SetJobIdentity(d.pdev());
  EXPECT_EQ(std::string(d.state()->job.ownerName), "night-shift-operator-with-a-long");
  ASSERT_TRUE(PDL_SubmitJobIdentity(d.pdev()));
  const std::vector<BYTE>& r = d.jobs.consumer.identityRecords.at(0);
  EXPECT_EQ(TextAt(r, 12), "night-shift-operator");
  EXPECT_EQ(DwordAt(r, 104), 0x40000000u);
  PDL_EndDoc(d.pdev(), 0);
}

TEST(JobIdentity, WithoutInterfaceNineTheJobGoesOn) {
  JobDevice d;
  ASSERT_TRUE(d.enabled);
  // With no consumer to take the record the submission reports FALSE, yet the page and the
  // document's end must still go through.
  d.jobs.consumerAvailable = false;
  ASSERT_TRUE(PDL_StartDoc(d.pdev()));
  EXPECT_FALSE(PDL_SubmitJobIdentity(d.pdev()));
  ASSERT_TRUE(PDL_StartPage(d.pdev()));
  PDL_SendPage(d.pdev(), nullptr);
  EXPECT_TRUE(PDL_EndDoc(d.pdev(), 0));
}

}  // namespace
