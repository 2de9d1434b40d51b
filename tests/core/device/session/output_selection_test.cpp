// Choosing the output destination of a device, and the raw write's rules.
#include <gtest/gtest.h>

#include "contracts/device/driver_services.h"
#include "contracts/device/pdev.h"
#include "core/output/spool_output.h"
#include "plat/kernel.h"
#include "support/core/test_pdev.h"
#include "support/session/session_host.h"
#include "core/services/service_functions.h"

namespace {

// Selects, reports and releases the output destination of a bare test device, calling the output
// functions directly instead of through a session. Each test begins with the spooler selected and
// no redirect file. A selection sets the mode and, for file outputs, the name, which stay until
// the release; the raw write then depends on the mode and handle found in the device.
class OutputSelectionTest : public testing::Test {
 protected:
  void SetUp() override {
    pdev->dwOutputMode = PDEV_OUTPUT_SPOOLER;
    pdev->hRedirectFile = INVALID_HANDLE_VALUE;
  }
  // Runs after tests that have already released or never selected a file, so the release has to
  // accept a device without one.
  void TearDown() override { OUT_ReleaseOutputFile(pdev.get()); }
  TestPdev pdev;
};

TEST_F(OutputSelectionTest, SpoolerAndFileWithAnEmptyPathSelectsTheSpoolerOnly) {
  EXPECT_TRUE(OUT_SetOutputFile(pdev.get(), OUT_CODE_SPOOLER_FILE, 0, u""));
  EXPECT_EQ(pdev->dwOutputMode, PDEV_OUTPUT_SPOOLER);
  EXPECT_EQ(pdev->pszOutputFile, nullptr);
  EXPECT_TRUE(OUT_SetOutputFile(pdev.get(), OUT_CODE_NONE, 0, nullptr));
  EXPECT_EQ(pdev->dwOutputMode, 0u);
}

TEST_F(OutputSelectionTest, NamedFileInAMissingFolderFallsBackToTheSpooler) {
  const std::u16string path = SessionScratchPath(u"no_such_folder\\out.prn");
  // The call reports failure, yet the device is left with a usable destination: mode spooler, no
  // name and no handle.
  EXPECT_FALSE(OUT_SetOutputFile(pdev.get(), OUT_CODE_FILE, 0, path.c_str()));
  EXPECT_EQ(pdev->dwOutputMode, PDEV_OUTPUT_SPOOLER);
  EXPECT_EQ(pdev->pszOutputFile, nullptr);
  EXPECT_EQ(pdev->hOutputFile, nullptr);
}

TEST_F(OutputSelectionTest, NoSecondSelectionWhileAFileOrADocumentExists) {
  const std::u16string path = SessionScratchPath(u"selection_once.prn");
  ASSERT_TRUE(OUT_SetOutputFile(pdev.get(), OUT_CODE_FILE, 0, path.c_str()));
  // A held file blocks even a change back to the spooler, and the refusal leaves the mode as it
  // was. The release has to come first.
  EXPECT_FALSE(OUT_SetOutputFile(pdev.get(), OUT_CODE_SPOOLER, 0, nullptr));
  EXPECT_EQ(pdev->dwOutputMode, PDEV_OUTPUT_FILE);
  OUT_ReleaseOutputFile(pdev.get());
  DeleteFileW(path.c_str());

  // With the file released, the started bit alone is now what blocks the selection.
  pdev->dwState |= PDEV_STATE_DOC_STARTED;
  pdev->dwOutputMode = PDEV_OUTPUT_SPOOLER;
  EXPECT_FALSE(OUT_SetOutputFile(pdev.get(), OUT_CODE_SPOOLER_TEMP, 0, nullptr));
  EXPECT_EQ(pdev->dwOutputMode, PDEV_OUTPUT_SPOOLER);
  EXPECT_EQ(pdev->pszOutputFile, nullptr);
}

TEST_F(OutputSelectionTest, ReportedCodesAndNameSizes) {
  DWORD dwCode = 0;
  DWORD cch = 10;
  WCHAR sz[MAX_PATH] = {u'x'};
  pdev->dwOutputMode = 0;
  EXPECT_TRUE(OUT_GetOutputFile(pdev.get(), &dwCode, 0, 0, sz, &cch));
  EXPECT_EQ(dwCode, OUT_CODE_NONE);
  // With no output the name comes back as an empty string, which replaces the x put there before.
  EXPECT_EQ(sz[0], 0);
  pdev->dwOutputMode = PDEV_OUTPUT_SPOOLER;
  cch = 0;
  EXPECT_TRUE(OUT_GetOutputFile(pdev.get(), &dwCode, 0, 0, nullptr, &cch));
  EXPECT_EQ(dwCode, OUT_CODE_SPOOLER);
  EXPECT_EQ(cch, 0u);

  ASSERT_TRUE(OUT_SetOutputFile(pdev.get(), OUT_CODE_SPOOLER_TEMP, 0, nullptr));
  const std::u16string name = pdev->pszOutputFile.get();
  EXPECT_TRUE(OUT_GetOutputFile(pdev.get(), &dwCode, 0, 0, nullptr, nullptr));
  EXPECT_EQ(dwCode, OUT_CODE_SPOOLER_TEMP);
  // A buffer of exactly the name's length gets nothing and learns the size with the terminator.
  cch = static_cast<DWORD>(name.size());
  sz[0] = u'x';
  // The call succeeds even though the buffer is too short, so a caller has to compare the size.
  // For a name of 30 characters, passing 30 leaves the buffer alone and returns 31; the next call
  // with 31 gets the name.
  EXPECT_TRUE(OUT_GetOutputFile(pdev.get(), nullptr, 0, 0, sz, &cch));
  EXPECT_EQ(cch, name.size() + 1);
  EXPECT_EQ(sz[0], u'x');
  EXPECT_TRUE(OUT_GetOutputFile(pdev.get(), nullptr, 0, 0, sz, &cch));
  EXPECT_EQ(std::u16string(sz), name);
  OUT_ReleaseOutputFile(pdev.get());
  EXPECT_FALSE(SessionFileExists(name));
}

TEST(OutputFreeSpaceTest, PathsOfTheFreeSpaceTest) {
  EXPECT_FALSE(OUT_HasFreeSpace(nullptr));
  EXPECT_FALSE(OUT_HasFreeSpace(u""));
  EXPECT_FALSE(OUT_HasFreeSpace(u"relative\\file.prn"));
  // A server without a share names no volume, with or without the closing backslash.
  EXPECT_FALSE(OUT_HasFreeSpace(u"\\\\server"));
  EXPECT_FALSE(OUT_HasFreeSpace(u"\\\\server\\"));
  EXPECT_TRUE(OUT_HasFreeSpace(SessionScratchPath(u"file.prn").c_str()));
}

TEST_F(OutputSelectionTest, FailedFileWriteAbortsAndLaterWritesAreDropped) {
  pdev->dwOutputMode = PDEV_OUTPUT_FILE;
  // A handle that takes no writes.
  const std::u16string path = SessionScratchPath(u"read_only_handle.prn");
  // The file is created and closed first, then opened again for reading only, so the handle is
  // valid but a write to it fails.
  HANDLE hCreate = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(hCreate);
  pdev->hOutputFile = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(pdev->hOutputFile, INVALID_HANDLE_VALUE);
  const BYTE bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  DWORD cbWritten = 0;
  EXPECT_FALSE(OUT_WriteRaw(pdev.get(), bytes, sizeof(bytes), &cbWritten));
  EXPECT_NE(pdev->dwState & PDEV_STATE_OUTPUT_ABORTED, 0u);
  EXPECT_EQ(pdev->dwRedirectError, OUT_REDIRECT_WRITE_ERROR);
  EXPECT_EQ(pdev->bRedirectFailed, 1u);
  // The failed write also gives up the handle, so nothing more is tried on this file.
  EXPECT_EQ(pdev->hOutputFile, nullptr);
  // After the abort a write reports success and all 8 bytes as written, so the caller runs on to
  // its end, while cbOutput stays 0 because nothing went out.
  EXPECT_TRUE(OUT_WriteRaw(pdev.get(), bytes, sizeof(bytes), &cbWritten));
  EXPECT_EQ(cbWritten, sizeof(bytes));
  EXPECT_EQ(pdev->cbOutput, 0u);
  DeleteFileW(path.c_str());
}

TEST_F(OutputSelectionTest, NullArgumentsOfTheRawWriteFail) {
  DWORD cbWritten = 0;
  const BYTE b = 0;
  // Each call has just one null argument, so each check is proved by itself.
  EXPECT_FALSE(OUT_WriteRaw(nullptr, &b, 1, &cbWritten));
  EXPECT_FALSE(OUT_WriteRaw(pdev.get(), nullptr, 1, &cbWritten));
  EXPECT_FALSE(OUT_WriteRaw(pdev.get(), &b, 1, nullptr));
}

}  // namespace
