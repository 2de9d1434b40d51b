/*
 * Exercises the file, mapping, resource, last-error and temporary-folder helpers against real
 * files in a fresh directory under /tmp. The fixture creates that directory and removes it, and
 * Narrow and Wide turn a name in it into the Windows path that the helpers take. Handle counts,
 * last error, code page and environment variables are process-wide, so the order of calls within a
 * test matters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "config/util/ut_files.h"
#include "config/util/ut_last_error.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/path_translation.h"

namespace {

class UtFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/xlutXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    unix_ = pattern;
    XlKernelResetForTest();
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + unix_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    XlKernelResetForTest();
  }
  std::string Narrow(const char* name) const { return XlUtf8FromUtf16(XlWindowsPathFromUnix(unix_ + "/" + name)); }
  std::u16string Wide(const char* name) const { return XlWindowsPathFromUnix(unix_ + "/" + name); }
  std::string unix_;
};

TEST_F(UtFilesTest, CreateProbeAndCloseFiles) {
  std::string path = Narrow("probe.bin");
  EXPECT_TRUE(UT_FileMissingA(path.c_str()));
  EXPECT_TRUE(UT_FileMissingA(""));
  EXPECT_TRUE(UT_FileMissingA(nullptr));
  EXPECT_TRUE(UT_CanCreateFileA(path.c_str()));
  EXPECT_TRUE(UT_FileMissingA(path.c_str()));  // created and deleted again
  EXPECT_FALSE(UT_CanCreateFileA(""));

  // UT_CreateFileA closes whatever handle the variable already holds, so it must start as
  // INVALID_HANDLE_VALUE.
  HANDLE h = INVALID_HANDLE_VALUE;
  ASSERT_NE(UT_CreateFileA(&h, path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  // Held without sharing, the file cannot be opened for reading: to the probe it is missing.
  EXPECT_TRUE(UT_FileMissingA(path.c_str()));
  EXPECT_FALSE(UT_CanCreateFileA(path.c_str()));
  // One handle is open now. The reopen below closes it and opens another, so the count stays the
  // same; were the old one still open, its lack of sharing would block the read.
  SIZE_T open = XlOpenKernelHandles();
  // Opening into a variable that holds a handle closes that one first.
  ASSERT_NE(UT_CreateFileA(&h, path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(XlOpenKernelHandles(), open);
  EXPECT_FALSE(UT_FileMissingA(path.c_str())) << "shared for reading, it opens";
  EXPECT_TRUE(UT_CloseFile(&h));
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  // Closing a variable that is already INVALID_HANDLE_VALUE counts as success, so a second close
  // does no harm.
  EXPECT_TRUE(UT_CloseFile(&h));
  EXPECT_EQ(UT_CreateFileA(nullptr, path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), nullptr);
}

TEST_F(UtFilesTest, MapAWholeFileReadOnly) {
  std::u16string path = Wide("data.qmd");
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  DWORD n;
  WriteFile(h, "QMD!", 4, &n, nullptr);
  // The file was opened without sharing, so it must be closed before the mapping helper can open
  // it.
  CloseHandle(h);
  PVOID view = nullptr, base = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(UT_MapFileReadOnly(path.c_str(), &view, &base, &size));
  EXPECT_EQ(view, base);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::memcmp(view, "QMD!", 4), 0);
  // The view outlives the file and mapping handles, which are already closed here. The caller is
  // left with only the view to unmap.
  EXPECT_EQ(XlOpenKernelHandles(), 0u);
  UnmapViewOfFile(view);
  std::u16string missing = Wide("none");
  // The size pointer may be null. On failure the view is set to null, so the address unmapped
  // above does not linger in the variable.
  EXPECT_FALSE(UT_MapFileReadOnly(missing.c_str(), &view, &base, nullptr));
  EXPECT_EQ(view, nullptr);
}

TEST(UtFileNames, TheNamePartFollowsTheLastBackslash) {
  EXPECT_STREQ(UT_FileNamePartA("C:\\dir\\sub\\file.qmd"), "file.qmd");
  EXPECT_STREQ(UT_FileNamePartA("file.qmd"), "file.qmd");
  EXPECT_STREQ(UT_FileNamePartA("C:\\dir\\"), "");
  // In code page 932 a plain byte search would stop inside the character and return only ".qmd".
  XlSetAnsiCodePage(932);
  // 0x95 0x5C is one double-byte character whose trail byte has the value of a backslash.
  EXPECT_STREQ(UT_FileNamePartA("C:\\d\\\x95\x5C.qmd"), "\x95\x5C.qmd");
  XlSetAnsiCodePage(0);
}

const BYTE kBlock[] = {1, 2, 3};
// The entry lists 300 before 7, while UT_LoadResource takes 7 before 300.
const XlResourceEntry kEntries[] = {{300, 7, kBlock, sizeof kBlock}};
XL_RESOURCES(ut_files_test, kEntries);

TEST(UtResources, LoadByIntegerIdAndType) {
  DWORD size = 99;
  auto* p = static_cast<const BYTE*>(UT_LoadResource(GetModuleHandleW(nullptr), 7, 300, &size));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(p[2], 3);
  EXPECT_EQ(UT_LoadResource(GetModuleHandleW(nullptr), 8, 300, &size), nullptr);
  // A failed lookup overwrites the 3 left by the successful one, so a caller does not keep a stale
  // size.
  EXPECT_EQ(size, 0u);
}

TEST(UtLastError, TheSavedCodeComesBackOnlyOverASuccess) {
  UT_SetLastError(87);
  EXPECT_EQ(GetLastError(), 87u);
  SetLastError(0);
  UT_RestoreLastError();
  EXPECT_EQ(GetLastError(), 87u);
  SetLastError(0);
  UT_RestoreLastError();  // forgotten after the first restore
  EXPECT_EQ(GetLastError(), 0u);
  // The saved 8 must not replace the newer error 5: restoring acts only when the current code is
  // 0.
  UT_SetLastError(8);
  SetLastError(5);
  UT_RestoreLastError();
  EXPECT_EQ(GetLastError(), 5u);
}

TEST_F(UtFilesTest, TheUsersTemporaryFolder) {
  setenv("TMP", unix_.c_str(), 1);
  setenv("TEMP", "/other", 1);
  WCHAR buffer[MAX_PATH];
  std::u16string expected = XlWindowsPathFromUnix(unix_) + u"\\";
  // Without a thread token the process is asked.
  EXPECT_EQ(UT_GetUserTempPath(MAX_PATH, buffer), expected.size());
  EXPECT_EQ(std::u16string(buffer), expected);
  XlSetThreadToken(true);
  EXPECT_EQ(UT_GetUserTempPath(MAX_PATH, buffer), expected.size());
  EXPECT_EQ(std::u16string(buffer), expected);
  // %TMP% does not fit in size - 1 characters: the next variable is tried.
  EXPECT_EQ(UT_GetUserTempPath(static_cast<DWORD>(expected.size()), buffer), 9u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\other\\");
  unsetenv("TMP");
  EXPECT_EQ(UT_GetUserTempPath(MAX_PATH, buffer), 9u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\other\\");
  unsetenv("TEMP");
  EXPECT_EQ(UT_GetUserTempPath(MAX_PATH, buffer), 7u);  // neither variable: the process's folder
  EXPECT_EQ(std::u16string(buffer), u"C:\\tmp\\");
}

}  // namespace
