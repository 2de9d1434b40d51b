// Page images of a section, the page records and the code tables of the summary.
#include <gtest/gtest.h>

#include "contracts/config/devmode_items.h"
#include "pdl/pclxl/job/job_counts.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "tests/pdl/pclxl/job/job_test_fixture.h"

namespace {

using jobtest::JobDevice;

// Pages are first turned into page images by the sheet layout, then multiplied by the copies. A
// copy count of 0 counts as one, as the booklet rows show. Five booklet pages need two sheets of
// four, and each sheet has two images, which makes 4.
TEST(JobCounts, PageImagesOfASection) {
  struct Case {
    DWORD pages, copies;
    BYTE perSheet, layout;
    DWORD duplexFlags;
    bool noCap;
    DWORD expected;
  };
  const Case cases[] = {
      {10, 2, 5, 0, 0, false, 6},         // 4 per sheet: 3 sheets x 2
      {1, 0, 0, 2, 0, false, 1},          // booklet without fold: 1 page stays 1
      {5, 0, 0, 2, 0, false, 4},
      {8, 0, 0, 2, 0, false, 4},
      {8, 0, 0, 2, 0x8, false, 8},        // booklet with fold counts as plain pages
      {7, 1, 9, 0, 0, false, 1},          // 16 per sheet
      {70000, 1, 0, 0, 0, false, 65535},  // capped to 16 bits, not wrapped
      {70000, 1, 0, 0, 0, true, 70000},
      {0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, true, 0xFFFFFFFF},  // 64-bit product saturates
  };
  for (const Case& c : cases) {
    JobDevice d;
    ASSERT_TRUE(d.enabled);
    d.dev.SetSetting(DMPROP_PagesPerSheet_303, c.perSheet, 1);
    d.dev.SetSetting(DMPROP_PageArrangement_304, c.layout, 1);
    d.dev.SetSetting(DMPROP_PageOptionFlags_110, c.duplexFlags, 4);
    // This profile bit lifts the 16-bit limit, so 70000 comes through whole. The 32-bit limit
    // still holds, and the largest product stops at 0xFFFFFFFF.
    if (c.noCap) d.state()->profile.general->flags |= 0x0001;
    EXPECT_EQ(PDL_CountPrintedPages(d.pdev(), c.pages, c.copies), c.expected) << c.pages << " x " << c.copies;
  }
}

// Needs both the special-pages value and the source flag set here: 3 pages x 1 copy x 2 = 6.
TEST(JobCounts, SpecialSheetModeDoublesTheCount) {
  JobDevice d;
  ASSERT_TRUE(d.enabled);
  d.dev.SetSetting(DMPROP_SpecialPages_319, 3, 1);
  d.dev.SetSetting(DMPROP_SourceFlags_200, 0x2, 4);
  EXPECT_EQ(PDL_CountPrintedPages(d.pdev(), 3, 1), 6u);
}

TEST(JobCounts, CodeTables) {
  JobDevice d;
  ASSERT_TRUE(d.enabled);
  // Ids are the Windows paper numbers, so 9 is A4 and maps to 6, the code that the page records
  // carry. An id outside the table, such as 4000, falls back to 1.
  const std::pair<WORD, BYTE> papers[] = {{1, 14}, {9, 6}, {8, 5}, {256, 23}, {91, 19}, {2, 1}, {4000, 1}};
  for (auto [id, code] : papers) EXPECT_EQ(PDL_MapPaperCode(d.pdev(), id), code) << id;
  d.state()->profile.general->mediaTypeMode = 0;
  EXPECT_EQ(PDL_MapMediaCode(d.pdev(), 2), 1);  // media codes only where the profile maps them
  d.state()->profile.general->mediaTypeMode = 0x02;
  const std::pair<WORD, BYTE> media[] = {{2, 3}, {3, 6}, {4, 5}, {5, 11}, {16, 12}, {17, 7}, {99, 1}};
  for (auto [id, code] : media) EXPECT_EQ(PDL_MapMediaCode(d.pdev(), id), code) << id;

  struct Dest {
    DWORD value, jobFlags;
    DWORD expected;
  };
  // Value 4 keeps its own code only while the top job flag is set, and otherwise becomes 0x100.
  // 0x10004 ends at the same code as a plain 4 without the flag.
  const Dest dests[] = {{4, 0x80000000, 4}, {4, 0, 0x100}, {0x10, 0, 0x40000000}, {0x100, 0, 0x100},
                        {1, 0, 1},          {0x10004, 0, 0x100}};
  for (const Dest& c : dests) {
    d.dev.SetSetting(DMPROP_DeviceFlags_100, c.jobFlags, 4);
    EXPECT_EQ(PDL_GetDestinationCode(d.pdev(), c.value), c.expected) << c.value;
  }
  // With the job-file mode and the document-name mode both set, value 1 gives 5 instead of the 1
  // in the table above.
  d.dev.SetSetting(DMPROP_JobFileMode_312, 1, 1);
  d.SetJobSettings(settings_field::DocNameMode, 1);
  EXPECT_EQ(PDL_GetDestinationCode(d.pdev(), 1), 5u);
}

TEST(JobCounts, TwoSectionsMakeATwoRecordSummary) {
  JobDevice d;
  ASSERT_TRUE(d.enabled);
  PdlModuleState* s = d.state();
  // The counters are set by hand in place of printing pages. Appending a record takes the
  // section's images from sheetCounterB and clears it, so the next section starts from zero and no
  // image is counted twice.
  s->counters.pagesInJob = 3;
  s->job.sheetCounterB = 3;
  s->output.finishing[0] = PdlFinishingEntry{1, 1, 2};   // staple
  s->output.finishing[1] = PdlFinishingEntry{4, 0, 12};  // Z-fold
  s->output.finishing[2] = PdlFinishingEntry{9, 0, 0};   // unknown kind: counted, left zero
  ASSERT_TRUE(PDL_AppendPageRecord(d.pdev(), 0));
  EXPECT_EQ(s->job.sheetCounterB, 0u);
  s->output.finishing[0] = PdlFinishingEntry{};
  s->job.sheetCounterB = 2;
  ASSERT_TRUE(PDL_AppendPageRecord(d.pdev(), 0));
  s->job.jobPagesTotal = 1;
  // Submitting passes this handle on with the summary and then releases the consumer, which must
  // happen exactly once.
  s->job.consumer = &d.jobs.consumer;
  s->job.consumerJobHandle = 9;
  ASSERT_TRUE(PDL_SubmitJobSummary(d.pdev()));
  EXPECT_EQ(d.jobs.consumer.summaryHandles.at(0), 9u);
  EXPECT_EQ(d.jobs.consumer.releases, 1);

  ASSERT_EQ(d.jobs.consumer.summaries.size(), 1u);
  const std::vector<BYTE>& sum = d.jobs.consumer.summaries[0];
  // Layout: a 28-byte header, one 64-byte record for each section, then 64 zero bytes, so 28 + 128
  // + 64 = 220. The first DWORD repeats that total and the one at offset 20 holds the number of
  // records.
  ASSERT_EQ(sum.size(), 2u * 64 + 92);
  EXPECT_EQ(pdltest::DwordAt(sum, 0), 220u);
  EXPECT_EQ(pdltest::DwordAt(sum, 16), 5u);  // 3 + 2 page images
  EXPECT_EQ(pdltest::DwordAt(sum, 20), 2u);
  const size_t r1 = 28, r2 = 28 + 64;
  // Byte 21 of a record counts its finishing entries, which follow from byte 24 in four bytes
  // each: two code bytes and a 16-bit value. The unknown third entry raises the count to 3 but
  // leaves its four bytes at zero.
  EXPECT_EQ(sum[r1 + 21], 3);
  EXPECT_EQ(sum[r1 + 24], 0x0C);
  EXPECT_EQ(sum[r1 + 25], 0x66);
  EXPECT_EQ(sum[r1 + 26] | (sum[r1 + 27] << 8), 0xD4);
  EXPECT_EQ(sum[r1 + 28], 0x0A);
  EXPECT_EQ(sum[r1 + 30] | (sum[r1 + 31] << 8), 0xD8);
  EXPECT_EQ(pdltest::DwordAt(sum, r1 + 32), 0u);
  EXPECT_EQ(sum[r2 + 21], 0);  // the second section had no finishing
  EXPECT_EQ(pdltest::DwordAt(sum, r2 + 24), 0u);
  for (size_t i = r2 + 64; i < sum.size(); ++i) EXPECT_EQ(sum[i], 0) << i;
}

TEST(JobCounts, AFailedAllocationKeepsTheList) {
  JobDevice d;
  ASSERT_TRUE(d.enabled);
  d.state()->counters.pagesInJob = 1;
  d.state()->job.sheetCounterB = 1;
  ASSERT_TRUE(PDL_AppendPageRecord(d.pdev(), 0));
  // Makes the very next allocation fail. The append must leave the old list and its count as they
  // were, or the record of the first section would be lost.
  d.dev.heap.failAt = d.dev.heap.attempts + 1;
  EXPECT_FALSE(PDL_AppendPageRecord(d.pdev(), 0));
  EXPECT_EQ(d.state()->job.pageRecordCount, 1u);
  EXPECT_NE(d.state()->job.pageRecords, nullptr);
  d.state()->job.consumer = &d.jobs.consumer;
  // Armed again because the failed append has already used up an attempt.
  d.dev.heap.failAt = d.dev.heap.attempts + 1;
  EXPECT_FALSE(PDL_SubmitJobSummary(d.pdev()));
  EXPECT_EQ(d.state()->job.consumer, &d.jobs.consumer);
  EXPECT_EQ(d.jobs.consumer.releases, 0);  // the consumer stays for a later try
}

}  // namespace
