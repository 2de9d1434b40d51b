// Job and page state of a device across the four job entry points.
#include <gtest/gtest.h>

#include <algorithm>

#include "contracts/device/pdev.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/spooler_control.h"
#include "support/session/scripted_pdl.h"
#include "support/session/session_host.h"

namespace {

// Runs a device through document start, page start, page send and document end inside one open
// spooler job, and checks what each step leaves in the state word, page count and last error. The
// scripted PDL module logs the index of each entry called, so a test can tell a step the driver
// answered itself from one it passed on. Tests set device fields by hand or make a chosen entry
// fail to reach the error paths.
class JobLifecycleTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(host.Enable(), nullptr);
    ASSERT_NE(host.EnableSurface(), nullptr);
    ASSERT_TRUE(host.StartSpoolerJob());
  }
  size_t Calls(DWORD index) const { return std::count(script.module.calls.begin(), script.module.calls.end(), index); }
  // Declared before the host, so it is destroyed after it and the module outlives the session that
  // uses it.
  ScriptedPdl script;
  SessionHost host;
};

TEST_F(JobLifecycleTest, SecondPageStartWithoutPageEndChangesNothing) {
  ASSERT_TRUE(host.StartDoc());
  ASSERT_TRUE(host.StartPage());
  // The repeated start reports success but is not passed on: the module sees one call and the page
  // counts once.
  ASSERT_TRUE(host.StartPage());
  EXPECT_EQ(Calls(PDL_START_PAGE), 1u);
  EXPECT_EQ(host.pdev()->cPages, 1u);
}

TEST_F(JobLifecycleTest, PageSentWithoutAPageStartStillEndsAndCounts) {
  ASSERT_TRUE(host.StartDoc());
  ASSERT_TRUE(host.SendPage());
  EXPECT_EQ(Calls(PDL_SEND_PAGE), 1u);
  EXPECT_EQ(host.pdev()->cPages, 1u);
}

TEST_F(JobLifecycleTest, SuppressedDrawingEndsWithTheNextPageStart) {
  ASSERT_TRUE(host.StartDoc());
  host.pdev()->dwState |= PDEV_STATE_DRAWING_SUPPRESSED;
  ASSERT_TRUE(host.StartPage());
  EXPECT_EQ(host.pdev()->dwState & PDEV_STATE_DRAWING_SUPPRESSED, 0u);
}

TEST_F(JobLifecycleTest, JobCancelledWhileItStartsFailsWithPrintCancelled) {
  // Although the flag is set before the start, the module's entry still runs and the started bit
  // stays set; only the result and the last error tell of the cancel.
  host.pdev()->dwJobFlags = 1;
  SetLastError(0);
  EXPECT_FALSE(host.StartDoc());
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  EXPECT_EQ(Calls(PDL_START_DOC), 1u);
  EXPECT_NE(host.pdev()->dwState & PDEV_STATE_DOC_STARTED, 0u);
}

TEST_F(JobLifecycleTest, FailingDocumentStartWithoutAnErrorReportsPrintCancelled) {
  script.module.failingEntry = PDL_START_DOC;
  SetLastError(0);
  EXPECT_FALSE(host.StartDoc());
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  // Here the module itself refused, so unlike after a cancel the document does not count as
  // started.
  EXPECT_EQ(host.pdev()->dwState & PDEV_STATE_DOC_STARTED, 0u);
}

TEST_F(JobLifecycleTest, MemoryFailureInAPdlEntryIsErrorEight) {
  script.module.failsForMemory = true;
  // The entries fail in job order. Each start is then repeated without the failure, so that the
  // next entry finds an open document and page.
  for (DWORD failing : {PDL_START_DOC, PDL_START_PAGE, PDL_SEND_PAGE, PDL_END_DOC}) {
    script.module.failingEntry = failing;
    SetLastError(0);
    BOOL bResult = TRUE;
    switch (failing) {
      case PDL_START_DOC: bResult = host.StartDoc(); break;
      case PDL_START_PAGE: bResult = host.StartPage(); break;
      case PDL_SEND_PAGE: bResult = host.SendPage(); break;
      default: bResult = host.EndDoc(); break;
    }
    EXPECT_FALSE(bResult) << failing;
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << failing;
    EXPECT_EQ(host.pdev()->dwState & PDEV_STATE_ALLOC_FAILED, 0u) << failing;
    script.module.failingEntry = PdlModuleDouble::kNoFailure;
    // Let the next entry of the job run.
    switch (failing) {
      case PDL_START_DOC: ASSERT_TRUE(host.StartDoc()); break;
      case PDL_START_PAGE: ASSERT_TRUE(host.StartPage()); break;
      default: break;
    }
  }
}

TEST_F(JobLifecycleTest, DocumentBufferThatCannotBeAllocatedFailsTheStartWithErrorEight) {
  XlHeapFailNthAllocation(host.pdev()->hHeap, 1);
  SetLastError(0);
  EXPECT_FALSE(host.StartDoc());
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  XlHeapFailNthAllocation(host.pdev()->hHeap, 0);
  EXPECT_TRUE(host.StartDoc());
}

TEST_F(JobLifecycleTest, JobEndClearsTheDocumentState) {
  ASSERT_TRUE(host.StartDoc(u"Named", 5));
  ASSERT_TRUE(host.StartPage());
  ASSERT_TRUE(host.SendPage());
  ASSERT_TRUE(host.EndDoc());
  PDEV* pdev = host.pdev();
  EXPECT_EQ(pdev->dwState & (PDEV_STATE_DOC_STARTED | PDEV_STATE_JOB_HEADER_SENT | PDEV_STATE_DOC_CONTINUED), 0u);
  EXPECT_EQ(pdev->pDocBuffer, nullptr);
  EXPECT_EQ(pdev->pszDocName, nullptr);
  // A second job on the same device starts over with its own header.
  ASSERT_TRUE(host.PrintJob(1));
  // Both documents run inside the one spooler job opened in SetUp, so the expected bytes are two
  // one-page jobs back to back.
  std::vector<BYTE> twoJobs = script.ExpectedJob(1);
  std::vector<BYTE> second = script.ExpectedJob(1);
  twoJobs.insert(twoJobs.end(), second.begin(), second.end());
  host.EndSpoolerJob();
  EXPECT_EQ(XlSpoolerLastJobBytes(), twoJobs);
}

}  // namespace
