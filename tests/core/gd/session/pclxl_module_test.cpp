// The device session over the driver's own PDL module: a job of blank pages decodes as one
// PJL-wrapped PCL XL session, and reaches the spooler and an output file alike.
#include <gtest/gtest.h>

#include "core/gd/device_enable.h"
#include "core/gd/pdev.h"
#include "core/gd/pdl_interface.h"
#include "core/gd/spool_output.h"
#include "plat/kernel.h"
#include "plat/spooler_control.h"
#include "tests/support/session/session_host.h"
#include "tests/support/xlstream/xl_job_view.h"

namespace {

// Whether the linked module lists every job entry with a function.
bool ModuleWritesJobs() {
  // Counts the entries from PDL_START_DOC to PDL_END_DOC that carry a function; a listed entry
  // with a null function doesn't count. A module that refuses the lifecycle table gives false.
  FunctionTableRecord record{};
  if (!PDL_QueryInterface(u"", PDL_TABLE_LIFECYCLE, FUNCTION_TABLE_VERSION, sizeof(record), &record)) return false;
  int cJobEntries = 0;
  for (DWORD i = 0; i < record.cPairs; ++i) {
    const DWORD index = record.pPairs[i].iIndex;
    if (index >= PDL_START_DOC && index <= PDL_END_DOC && record.pPairs[i].pfn != nullptr) ++cJobEntries;
  }
  return cJobEntries == 4;
}

TEST(PclXlModuleSessionTest, BlankPagesMakeOneSessionWithAPagePerPage) {
  ASSERT_TRUE(ModuleWritesJobs()) << "the PDL module must list its four job entries with their functions";
  SessionHost host;
  // Both are set to null before Enable, so the device is made without a query or slot sources
  // supplied by the test.
  DEV_SetPdlQuery(nullptr);
  DEV_SetSlotSources(nullptr);
  ASSERT_NE(host.Enable(), nullptr) << GetLastError();
  ASSERT_NE(host.EnableSurface(), nullptr) << GetLastError();
  const std::u16string path = SessionScratchPath(u"session_pclxl.prn");
  // A file left by an earlier run must not be mistaken for this job's output.
  DeleteFileW(path.c_str());
  // The file is chosen before the job starts, so it can hold the whole job, PJL header included.
  ASSERT_TRUE(host.pdev()->services.svc.pfnSetOutputFile(host.pdev(), OUT_CODE_SPOOLER_FILE, 0, path.c_str()));
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc());
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(host.StartPage()) << GetLastError();
    ASSERT_TRUE(host.SendPage()) << GetLastError();
  }
  ASSERT_TRUE(host.EndDoc()) << GetLastError();
  // Teardown mirrors the setup: document, spooler job, surface, then device. The bytes are read
  // only after that, when the job is complete.
  host.EndSpoolerJob();
  host.DisableSurface();
  host.DisablePdev();

  const std::vector<BYTE> spooled = XlSpoolerLastJobBytes();
  EXPECT_EQ(SessionReadFile(path), spooled);
  DeleteFileW(path.c_str());
  xlstream::JobView job(spooled);
  ASSERT_TRUE(job.ok()) << job.errorText();
  EXPECT_EQ(job.count("BeginSession"), 1u);
  EXPECT_EQ(job.count("BeginPage"), 2u);
  EXPECT_EQ(job.count("EndPage"), 2u);
  EXPECT_EQ(job.count("EndSession"), 1u);
  // The counts alone would also accept two pages opened before either was closed; the order rules
  // that out.
  EXPECT_TRUE(job.containsInOrder({"BeginSession", "BeginPage", "EndPage", "BeginPage", "EndPage", "EndSession"}));
}

}  // namespace
