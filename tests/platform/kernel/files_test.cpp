/*
 * Runs file, mapping, temporary-name, directory and listing calls against a real folder, using
 * Windows paths that are translated to Unix ones. The fixture makes a new folder for each of its
 * tests, builds paths inside it and removes it afterwards. It also compares the number of open
 * kernel handles before and after, so a test must close what it opens. Environment variables, the
 * current directory and the reported free space belong to the whole process, and the tests that
 * change them clear or restore them themselves.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/path_translation.h"

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/xlkfilesXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    unixDir_ = pattern;
    dir_ = XlWindowsPathFromUnix(unixDir_);
    // The count at the start is the baseline, so handles that were already open do not matter.
    handles_ = XlOpenKernelHandles();
  }
  void TearDown() override {
    EXPECT_EQ(XlOpenKernelHandles(), handles_) << "a handle was left open";
    // The name comes from the pattern in SetUp and holds no quote that could end the quoting
    // early.
    std::string cmd = "rm -rf '" + unixDir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::u16string Path(const std::u16string& name) const { return dir_ + u"\\" + name; }

  std::string unixDir_;
  std::u16string dir_;
  SIZE_T handles_ = 0;
};

// Any drive letter is dropped, so C: and d: both lead to the one Unix root. The way back uses C:
// for absolute paths, so d:/x/y would return as C:\x\y; relative paths gain no drive.
TEST(PathTranslation, DriveLettersAndBackslashesStayInsideTheLayer) {
  struct Case {
    std::u16string windows;
    std::string unix;
  } cases[] = {{u"C:\\tmp\\a.txt", "/tmp/a.txt"}, {u"d:/x/y", "/x/y"},        {u"\\usr\\lib", "/usr/lib"},
               {u"rel\\file", "rel/file"},        {u"/already/unix", "/already/unix"}, {u"C:", "/"},
               {u"\\\\?\\C:\\long", "/long"}};
  for (const auto& c : cases) EXPECT_EQ(XlUnixPathFromWindows(c.windows), c.unix) << XlUtf8FromUtf16(c.windows);
  EXPECT_EQ(XlWindowsPathFromUnix("/work/build/driver"), u"C:\\work\\build\\driver");
  EXPECT_EQ(XlWindowsPathFromUnix("a/b"), u"a\\b");
}

TEST_F(FilesTest, WriteSeekReadAndSize) {
  std::u16string path = Path(u"data.bin");
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);
  // Offset 6 leaves 5 of the 11 bytes, so the read of 16 succeeds with a short count. The zeroed
  // buffer supplies the terminator for the string comparison.
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 5u);
  EXPECT_STREQ(buf, "world");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // end of file: success, nothing read
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 8u);
  // The pointer stands at 8, so moving back by 100 would put it before the start of the file,
  // which is an error.
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), 131u);
  EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
  // The file is cut at the current pointer, which is why the move to 5 comes first.
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 5u);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FilesTest, DispositionsAndTheirErrors) {
  std::u16string path = Path(u"f.txt");
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A missing folder on the way gives a different error from a missing file in an existing folder.
  std::u16string deep = Path(u"missing\\f.txt");
  EXPECT_EQ(CreateFileW(deep.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS succeeds on an existing file and still sets this code, so a nonzero last error
  // does not mean failure here.
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  DWORD n;
  char c;
  EXPECT_FALSE(ReadFile(h, &c, 1, &n, nullptr));  // opened for writing only
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
  // A folder cannot be opened as a file, even for reading.
  EXPECT_EQ(CreateFileW(dir_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  std::string narrow = XlUtf8FromUtf16(path);
  EXPECT_NE(GetFileAttributesA(narrow.c_str()), INVALID_FILE_ATTRIBUTES);
  // Deletes by the narrow name and then looks by the wide one, so both forms must reach the same
  // file.
  EXPECT_TRUE(DeleteFileA(narrow.c_str()));
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  // Other attribute bits may be set as well, so just the directory bit is compared.
  EXPECT_EQ(GetFileAttributesW(dir_.c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FilesTest, ReadOnlyMappingOutlivesItsHandles) {
  std::u16string path = Path(u"map.bin");
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  DWORD n;
  WriteFile(h, "mapped bytes", 12, &n, nullptr);
  CloseHandle(h);
  h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // The file was opened for reading, so a writable mapping of it is refused.
  EXPECT_EQ(CreateFileMappingW(h, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  HANDLE m = CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 100, 0), nullptr);  // not on the allocation granularity
  const char* view = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // The view keeps the mapping alive by itself: both handles are closed before the bytes are read.
  CloseHandle(m);
  CloseHandle(h);
  // The file holds no terminator, so the length has to be given.
  EXPECT_EQ(std::string(view, 12), "mapped bytes");
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(UnmapViewOfFile(view));
}

TEST_F(FilesTest, EmptyFilesCannotBeMapped) {
  std::u16string path = Path(u"empty");
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  // Sizes of 0 mean the size of the file, which is 0 here and leaves nothing to map.
  EXPECT_EQ(CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), 1006u);
  CloseHandle(h);
}

TEST_F(FilesTest, TemporaryNamesAreUniqueAndCreated) {
  WCHAR a[MAX_PATH], b[MAX_PATH];
  // Just the first three characters of the prefix are used, so both calls ask for CFO and the
  // names must differ in their number. With number 0 the call picks one and creates the file.
  UINT ua = GetTempFileNameW(dir_.c_str(), u"CFOXYZ", 0, a);
  UINT ub = GetTempFileNameW(dir_.c_str(), u"CFO", 0, b);
  ASSERT_NE(ua, 0u);
  ASSERT_NE(ub, 0u);
  EXPECT_NE(std::u16string(a), std::u16string(b));
  std::u16string name = a;
  EXPECT_EQ(name.substr(dir_.size(), 4), u"\\CFO");
  EXPECT_EQ(name.substr(name.size() - 4), u".TMP");
  EXPECT_NE(GetFileAttributesW(a), INVALID_FILE_ATTRIBUTES);
  // A nonzero number is used as given, in hexadecimal, and returned unchanged.
  EXPECT_EQ(GetTempFileNameW(dir_.c_str(), u"TSP", 0x1A2B, a), 0x1A2Bu);
  EXPECT_EQ(std::u16string(a), dir_ + u"\\TSP1A2B.TMP");
  EXPECT_EQ(GetFileAttributesW(a), INVALID_FILE_ATTRIBUTES);  // a given number creates nothing
  std::u16string missing = Path(u"nope");
  EXPECT_EQ(GetTempFileNameW(missing.c_str(), u"X", 0, a), 0u);
}

TEST_F(FilesTest, TemporaryFolderAndEnvironmentExpansion) {
  // TMP and TEMP differ so that the result shows which one is consulted first.
  setenv("TMP", unixDir_.c_str(), 1);
  setenv("TEMP", "/nowhere", 1);
  WCHAR buffer[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, buffer);
  EXPECT_EQ(std::u16string(buffer), dir_ + u"\\");
  // On success the length leaves out the terminator: the folder plus its closing backslash. When
  // the buffer is too small, the size returned below includes the terminator and is one larger.
  EXPECT_EQ(n, dir_.size() + 1);
  EXPECT_EQ(GetTempPathW(3, buffer), dir_.size() + 2);  // too small: the size needed
  // Values that are Unix paths come out in Windows form. An unknown name and a lone percent sign
  // are left as they stand.
  n = ExpandEnvironmentStringsW(u"%TEMP%\\x;%TMP%;%NO_SUCH_VAR%;100%", buffer, MAX_PATH);
  std::u16string expected = u"C:\\nowhere\\x;" + dir_ + u";%NO_SUCH_VAR%;100%";
  EXPECT_EQ(std::u16string(buffer), expected);
  // Unlike GetTempPathW, this count includes the terminator on success too.
  EXPECT_EQ(n, expected.size() + 1);
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%TMP%", buffer, 2), dir_.size() + 1);
  unsetenv("TMP");
  // With TMP gone TEMP is used, and with both gone the folder is /tmp.
  GetTempPathW(MAX_PATH, buffer);
  EXPECT_EQ(std::u16string(buffer), u"C:\\nowhere\\");
  unsetenv("TEMP");
  GetTempPathW(MAX_PATH, buffer);
  EXPECT_EQ(std::u16string(buffer), u"C:\\tmp\\");
}

TEST_F(FilesTest, CurrentDirectoryAndFreeSpace) {
  WCHAR saved[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, saved), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(dir_.c_str()));
  WCHAR now[MAX_PATH];
  EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, now), dir_.size());
  EXPECT_EQ(std::u16string(now), dir_);
  EXPECT_EQ(GetCurrentDirectoryW(2, now), dir_.size() + 1);
  // A relative name must resolve against the folder just set; the full path below confirms where
  // the file went.
  HANDLE h = CreateFileW(u"relative.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_NE(GetFileAttributesW(Path(u"relative.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  // Goes back before TearDown removes the folder, so the process is not left standing in a deleted
  // directory.
  EXPECT_TRUE(SetCurrentDirectoryW(saved));
  EXPECT_FALSE(SetCurrentDirectoryW(Path(u"missing").c_str()));

  ULARGE_INTEGER avail, total, free;
  ASSERT_TRUE(GetDiskFreeSpaceExW(dir_.c_str(), &avail, &total, &free));
  EXPECT_GT(total.QuadPart, 0u);
  // A fixed amount makes the result independent of the disk: 40960 bytes in clusters of 4096 make
  // 10.
  XlSetDiskFreeBytes(4096 * 10);
  DWORD spc, bps, freeClusters, totalClusters;
  ASSERT_TRUE(GetDiskFreeSpaceW(u"C:\\", &spc, &bps, &freeClusters, &totalClusters));
  EXPECT_EQ(spc * bps, 4096u);
  EXPECT_EQ(freeClusters, 10u);
  XlSetDiskFreeBytes(-1);
  EXPECT_FALSE(GetDiskFreeSpaceExW(Path(u"missing").c_str(), &avail, nullptr, nullptr));
}

TEST_F(FilesTest, DirectoriesAndListing) {
  EXPECT_TRUE(CreateDirectoryW(Path(u"sub").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(Path(u"sub").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  for (const char16_t* name : {u"a.ZPI", u"b.zpi", u"c.txt"}) {
    HANDLE h = CreateFileW(Path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    CloseHandle(h);
  }
  WIN32_FIND_DATAW data;
  // The pattern matches without regard to case, so it finds a.ZPI as well as b.zpi, and the
  // comparison below also fixes their order.
  HANDLE f = FindFirstFileW(Path(u"*.zpi").c_str(), &data);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  std::u16string names = data.cFileName;
  while (FindNextFileW(f, &data)) names += std::u16string(u",") + data.cFileName;
  // Read before FindClose, which could replace the code that tells the end of the listing from a
  // failure.
  EXPECT_EQ(GetLastError(), 18u);
  EXPECT_TRUE(FindClose(f));
  EXPECT_EQ(names, u"a.ZPI,b.zpi");
  EXPECT_EQ(FindFirstFileW(Path(u"*.none").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(CopyFileW(Path(u"c.txt").c_str(), Path(u"d.txt").c_str(), TRUE));
  // The last argument forbids overwriting, so the second copy fails on the file made by the first.
  EXPECT_FALSE(CopyFileW(Path(u"c.txt").c_str(), Path(u"d.txt").c_str(), TRUE));
  EXPECT_TRUE(MoveFileW(Path(u"d.txt").c_str(), Path(u"sub\\e.txt").c_str()));
  // The folder still holds e.txt, and a folder must be empty before it can be removed.
  EXPECT_FALSE(RemoveDirectoryW(Path(u"sub").c_str()));
  EXPECT_TRUE(DeleteFileW(Path(u"sub\\e.txt").c_str()));
  EXPECT_TRUE(RemoveDirectoryW(Path(u"sub").c_str()));
}

}  // namespace

namespace {

TEST(ColourDirectory, FollowsTheSettingAndTheSizeProtocol) {
  setenv("XL_COLOR_DIR", "/opt/profiles", 1);
  WCHAR buffer[MAX_PATH];
  // The size is in bytes, so 4 leaves room for two characters.
  DWORD size = 4;
  EXPECT_FALSE(GetColorDirectoryW(nullptr, buffer, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The failed call stores the size needed, terminator included: 16 characters of 2 bytes make 32.
  EXPECT_EQ(size, sizeof(u"C:\\opt\\profiles"));
  // The variable is both input and output, so it is set again before each new query.
  size = sizeof buffer;
  ASSERT_TRUE(GetColorDirectoryW(nullptr, buffer, &size));
  EXPECT_EQ(std::u16string(buffer), u"C:\\opt\\profiles");
  // A named machine is refused; null stands for the local one.
  EXPECT_FALSE(GetColorDirectoryW(u"\\\\server", buffer, &size));
  unsetenv("XL_COLOR_DIR");
  size = sizeof buffer;
  ASSERT_TRUE(GetColorDirectoryW(nullptr, buffer, &size));
  EXPECT_EQ(std::u16string(buffer).substr(std::u16string(buffer).size() - 6), u"\\color");
}

}  // namespace
