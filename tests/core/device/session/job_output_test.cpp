// A whole device session through the driver's DDI table, with the job's bytes checked where they
// arrive: the spooler, an output file, a redirect file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "contracts/device/pdev.h"
#include "core/output/spool_output.h"
#include "plat/kernel.h"
#include "plat/path_translation.h"
#include "plat/kernel_control.h"
#include "plat/spooler_control.h"
#include "support/session/scripted_pdl.h"
#include "support/session/session_host.h"

namespace {

// Prints scripted jobs through a complete device session and compares the bytes that arrive at
// each destination with the stream the scripted module is expected to produce. A test enables the
// device, may then select an output, and prints; the selection has to come after the enable
// because it goes through the service table of the enabled device. The later tests follow
// temporary files to their deletion and check how a failed spooler write carries through the rest
// of the job.
class JobOutputTest : public testing::Test {
 protected:
  ScriptedPdl script;
  SessionHost host;

  void EnableDevice() {
    ASSERT_NE(host.Enable(), nullptr) << GetLastError();
    ASSERT_NE(host.EnableSurface(), nullptr) << GetLastError();
  }
  BOOL SelectOutput(DWORD dwCode, const std::u16string& path) {
    return host.pdev()->services.svc.pfnSetOutputFile(host.pdev(), dwCode, 0, path.c_str());
  }
};

TEST_F(JobOutputTest, WholeSessionReachesTheSpoolerByteExact) {
  EnableDevice();
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.PrintJob(2));
  EXPECT_EQ(host.pdev()->cPages, 2u);
  EXPECT_TRUE(host.EndSpoolerJob());
  host.DisableSurface();
  host.DisablePdev();

  EXPECT_EQ(XlSpoolerLastJobBytes(), script.ExpectedJob(2));
  // The order is part of the check: the enable queries come first, then one page start and page
  // send for each of the two pages, and the device disable comes last.
  const std::vector<DWORD> expectedCalls = {PDL_GET_STATE_SIZE, PDL_ENABLE_PDEV, PDL_GET_CAPS_BLOCK,
                                            PDL_GET_PRINTABLE_AREA, PDL_GET_DEVICE_FONTS, PDL_FILL_GDIINFO,
                                            PDL_FILL_DEVINFO, PDL_START_DOC, PDL_START_PAGE, PDL_SEND_PAGE,
                                            PDL_START_PAGE, PDL_SEND_PAGE, PDL_END_DOC, PDL_DISABLE_PDEV};
  EXPECT_EQ(script.module.calls, expectedCalls);
}

TEST_F(JobOutputTest, SpoolerAndNamedFileGetTheSameBytes) {
  const std::u16string path = SessionScratchPath(u"session_named.prn");
  // Removes what an earlier run may have left, so the bytes read back can only come from this job.
  DeleteFileW(path.c_str());
  EnableDevice();
  ASSERT_TRUE(SelectOutput(OUT_CODE_SPOOLER_FILE, path));
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.PrintJob(1));
  host.EndSpoolerJob();
  host.DisableSurface();
  host.DisablePdev();

  EXPECT_EQ(XlSpoolerLastJobBytes(), script.ExpectedJob(1));
  EXPECT_EQ(SessionReadFile(path), script.ExpectedJob(1));
  DeleteFileW(path.c_str());
}

TEST_F(JobOutputTest, FileOnlyOutputLeavesTheSpoolerEmpty) {
  const std::u16string path = SessionScratchPath(u"session_file_only.prn");
  DeleteFileW(path.c_str());
  EnableDevice();
  ASSERT_TRUE(SelectOutput(OUT_CODE_FILE, path));
  ASSERT_TRUE(host.PrintJob(3));
  // Read before the disable, while the device still exists. No spooler job was opened, as this
  // output does not need one.
  EXPECT_EQ(host.pdev()->cbOutput, script.ExpectedJob(3).size());
  host.DisablePdev();
  EXPECT_EQ(SessionReadFile(path), script.ExpectedJob(3));
  EXPECT_EQ(XlSpoolerCallCount(XL_SPL_WRITE_PRINTER), 0u);
  DeleteFileW(path.c_str());
}

TEST_F(JobOutputTest, RedirectFileTakesTheWholeStreamInsteadOfTheSpooler) {
  const std::u16string path = SessionScratchPath(u"session_redirect.bin");
  EnableDevice();
  HANDLE hFile = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
  // As the job-file interface opens it.
  host.pdev()->hRedirectFile = hFile;
  host.pdev()->dwRedirectFlags = OUT_REDIRECT_ACTIVE;
  ASSERT_TRUE(host.PrintJob(2));
  // The test opened this handle without sharing, so it closes it before reading the file back.
  CloseHandle(hFile);
  EXPECT_EQ(SessionReadFile(path), script.ExpectedJob(2));
  EXPECT_EQ(XlSpoolerCallCount(XL_SPL_WRITE_PRINTER), 0u);
  DeleteFileW(path.c_str());
}

TEST_F(JobOutputTest, TemporaryFileIsDeletedByTheJobEnd) {
  EnableDevice();
  ASSERT_TRUE(SelectOutput(OUT_CODE_SPOOLER_TEMP, u""));
  // A copy of the name, because it is still needed after the job end has deleted the file.
  const std::u16string name = host.pdev()->pszOutputFile.get();
  EXPECT_NE(name.find(u"CFO"), std::u16string::npos);
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc());
  ASSERT_TRUE(host.StartPage());
  ASSERT_TRUE(host.SendPage());
  EXPECT_TRUE(SessionFileExists(name));
  ASSERT_TRUE(host.EndDoc());
  EXPECT_FALSE(SessionFileExists(name));
  EXPECT_EQ(XlSpoolerLastJobBytes(), script.ExpectedJob(1));
}

// The temporary output goes to the temporary folder of the user the job prints for, not to the
// one of the process the driver runs in.
TEST_F(JobOutputTest, TemporaryFileIsInTheUsersTemporaryFolder) {
  // The process id keeps the folders of test runs going on at the same time apart.
  const std::string base = ::testing::TempDir() + "/xl_user_temp_" + std::to_string(getpid());
  const std::string user = base + "_user", process = base + "_process";
  ASSERT_EQ(mkdir(user.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(process.c_str(), 0700), 0);
  const char* savedTmp = std::getenv("TMP");
  // The value is copied because setenv may invalidate the pointer from getenv; afterwards that
  // pointer only tells whether the variable was set at all.
  const std::string keptTmp = savedTmp != nullptr ? savedTmp : "";
  // The process and the user get different folders, so the place of the file shows which of the
  // two settings was used.
  setenv("TMP", process.c_str(), 1);
  XlSetUserEnvironmentValue("TMP", user.c_str());
  XlSetThreadToken(true);  // the spooler prints for the user it impersonates
  EnableDevice();
  const BOOL selected = SelectOutput(OUT_CODE_TEMP, u"");
  const std::u16string name = selected ? std::u16string(host.pdev()->pszOutputFile) : std::u16string();
  // Token and environment are put back before the assertion on the selection, since a failing
  // ASSERT leaves the test at once and would pass the changed settings on to later tests.
  XlSetThreadToken(false);
  XlSetUserEnvironmentValue("TMP", nullptr);
  if (savedTmp != nullptr) {
    setenv("TMP", keptTmp.c_str(), 1);
  } else {
    unsetenv("TMP");
  }
  ASSERT_TRUE(selected);
  // The closing backslash makes the comparison end at a folder boundary, so a longer folder name
  // with the same beginning does not match.
  const std::u16string folder = XlWindowsPathFromUnix(user) + u"\\";
  EXPECT_EQ(name.substr(0, folder.size()), folder);
  host.DisableSurface();
  host.DisablePdev();
  EXPECT_FALSE(SessionFileExists(name));
  // rmdir removes only empty folders, so the temporary file has to be gone by now.
  rmdir(user.c_str());
  rmdir(process.c_str());
}

TEST_F(JobOutputTest, TemporaryFileIsDeletedWhenTheDeviceEndsWithoutJobEnd) {
  EnableDevice();
  ASSERT_TRUE(SelectOutput(OUT_CODE_TEMP, u""));
  const std::u16string name = host.pdev()->pszOutputFile.get();
  ASSERT_TRUE(host.StartDoc());
  ASSERT_TRUE(host.StartPage());
  // The page is still open and no job end follows, so the device teardown is what has to delete
  // the file.
  host.DisableSurface();
  host.DisablePdev();
  EXPECT_FALSE(SessionFileExists(name));
}

TEST_F(JobOutputTest, FailedSpoolerWriteFailsPageAndJobEndWithTheWriteError) {
  EnableDevice();
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc());
  ASSERT_TRUE(host.StartPage());
  // Armed after the document and page starts, so the page send is the first step to meet the
  // failure.
  XlSpoolerFailCall(XL_SPL_WRITE_PRINTER, 1234, 1);
  SetLastError(0);
  EXPECT_FALSE(host.SendPage());
  EXPECT_EQ(GetLastError(), 1234u);
  const DWORD cbBefore = host.pdev()->cbOutput;
  // The job still ends in order; its later bytes are dropped and it is not reported printed.
  SetLastError(0);
  // The last error was cleared just before, so the 1234 seen here is reported anew by the job end
  // and is not left over from the page.
  EXPECT_FALSE(host.EndDoc());
  EXPECT_EQ(GetLastError(), 1234u);
  EXPECT_EQ(host.pdev()->cbOutput, cbBefore);
  EXPECT_EQ(script.module.calls.back(), PDL_END_DOC);
  EXPECT_EQ(host.pdev()->dwState & PDEV_STATE_DOC_STARTED, 0u);
}

TEST_F(JobOutputTest, ShortSpoolerWriteWithoutAnErrorReportsPrintCancelled) {
  EnableDevice();
  ASSERT_TRUE(host.StartSpoolerJob());
  XlSpoolerFailWriteAfter(100, 0);
  ASSERT_TRUE(host.StartDoc());
  ASSERT_TRUE(host.StartPage());
  // The spooler stops taking bytes but gives error 0, so the driver supplies the cancel error
  // itself. The next page start is refused too: the failure sticks to the job.
  EXPECT_FALSE(host.SendPage());
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  EXPECT_FALSE(host.StartPage());
}

}  // namespace
