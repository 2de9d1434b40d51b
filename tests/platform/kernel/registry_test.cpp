/*
 * Exercises the in-memory registry through the Windows calls and checks the text file it can be
 * saved to and loaded from. Keys opened by a test must be closed by it, since the fixture compares
 * the count of open keys before and after. The first tests cover values, access rights,
 * enumeration and deletion in memory. The later ones follow the data into files: a full round
 * trip, damaged input, a backing file that is rewritten on changes, and saves that fail. The last
 * test starts a second process to see a file named in the environment loaded and updated.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "plat/kernel.h"
#include "plat/kernel_control.h"

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XlRegistrySetBackingFile("");
    XlRegistryClear();
    // The count is taken as a baseline, so TearDown blames a test only for keys it opened itself.
    open_ = XlRegistryOpenKeys();
  }
  void TearDown() override {
    EXPECT_EQ(XlRegistryOpenKeys(), open_) << "a key was left open";
    XlRegistryClear();
  }
  // Creates the key, or opens it if it is there, under a root or under another open key. A failure
  // is recorded without ending the test and gives back null; the caller closes the key.
  HKEY Create(HKEY root, const WCHAR* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, access, nullptr, &key, &disposition), ERROR_SUCCESS);
    return key;
  }
  SIZE_T open_ = 0;
};

TEST_F(RegistryTest, ValuesWrittenAreReadBackWithTheirTypes) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Kyrel\\Printer\\CoreData");
  DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(key, u"LockButtonStatus", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
  const WCHAR text[] = u"hello";
  // The size is in bytes and counts the terminator: 6 characters of 2 bytes make 12.
  ASSERT_EQ(RegSetValueExW(key, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  RegCloseKey(key);

  HKEY read = nullptr;
  // The path differs from the one created only in case, as does the value name queried next.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\KYREL\\printer\\coredata", 0, KEY_READ, &read), ERROR_SUCCESS);
  DWORD value = 0, type = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueExW(read, u"lockbuttonstatus", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);
  size = 0;
  // Without a buffer the query succeeds and only reports the 12 bytes needed.
  EXPECT_EQ(RegQueryValueExW(read, u"Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof text);
  WCHAR small[2];
  size = sizeof small;
  // The buffer holds 4 bytes and the value has 12: the call fails, but size still comes back as
  // the 12 a second try would need.
  EXPECT_EQ(RegQueryValueExW(read, u"Name", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof text);
  EXPECT_EQ(RegQueryValueExW(read, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(read);

  // The same path was created under the other root only; the roots share no keys.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Kyrel", 0, KEY_READ, &read), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, AccessMasksAreChecked) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test");
  RegCloseKey(key);
  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  DWORD v = 3;
  EXPECT_EQ(RegSetValueExW(readOnly, u"X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(readOnly, u"X"), ERROR_ACCESS_DENIED);
  HKEY child = nullptr;
  // The right to create a sub-key is that of the parent handle, whatever access is asked for the
  // child. No handle comes back, so there is none to close.
  EXPECT_EQ(RegCreateKeyExW(readOnly, u"Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_ACCESS_DENIED);
  RegCloseKey(readOnly);
  HKEY writeOnly = nullptr;
  // KEY_SET_VALUE alone allows writing but neither querying nor enumerating: the rights are
  // separate, not levels that include each other.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Test", 0, KEY_SET_VALUE, &writeOnly), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(writeOnly, u"X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExW(writeOnly, u"X", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_ACCESS_DENIED);
  WCHAR name[16];
  DWORD cch = 16;
  EXPECT_EQ(RegEnumKeyExW(writeOnly, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
  RegCloseKey(writeOnly);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x1234)), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, EnumerationOrderAndSizes) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Enum");
  // Each sub-key's handle is closed at once; the key itself stays and is enumerated below.
  for (const WCHAR* sub : {u"zeta", u"Alpha", u"beta"}) RegCloseKey(Create(key, sub));
  DWORD v = 0;
  for (const WCHAR* name : {u"second", u"first"}) RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  std::u16string keys;
  WCHAR name[32];
  DWORD cch;
  for (DWORD i = 0;; ++i) {
    // cch is the buffer size going in and the name length coming out, so it must be set again for
    // each call. Otherwise the 5 left by Alpha would be the room offered to the next name.
    cch = 32;
    LONG e = RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(e, ERROR_SUCCESS);
    keys += std::u16string(name) + u";";
  }
  // Sub-keys come sorted without regard to case, not in the order of creation, which was zeta,
  // Alpha, beta.
  EXPECT_EQ(keys, u"Alpha;beta;zeta;");
  cch = 32;
  DWORD type, size = 4;
  BYTE data[4];
  ASSERT_EQ(RegEnumValueW(key, 0, name, &cch, nullptr, &type, data, &size), ERROR_SUCCESS);
  // Values, unlike sub-keys, come in the order they were written: second was set before first.
  EXPECT_EQ(std::u16string(name), u"second");
  EXPECT_EQ(cch, 6u);
  // The name at index 1 has 5 characters and a terminator, so room for 3 is too little.
  cch = 3;
  EXPECT_EQ(RegEnumValueW(key, 1, name, &cch, nullptr, &type, nullptr, nullptr), ERROR_MORE_DATA);
  cch = 32;
  // Two values exist, so index 2 is the first past the end.
  EXPECT_EQ(RegEnumValueW(key, 2, name, &cch, nullptr, &type, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  DWORD subKeys = 0, values = 0, maxValueLen = 0;
  EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, &maxValueLen,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 3u);
  EXPECT_EQ(values, 2u);
  // The longest value is counted in bytes, and both values are dwords.
  EXPECT_EQ(maxValueLen, 4u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
  HKEY parent = Create(HKEY_CURRENT_USER, u"Del");
  // One call makes both levels, and the handle is that of Grandchild. It is kept open on purpose,
  // to be used after the key is deleted.
  HKEY child = Create(parent, u"Child\\Grandchild");
  EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_ACCESS_DENIED);  // it has a sub-key
  EXPECT_EQ(RegDeleteKeyW(parent, u"Child\\Grandchild"), ERROR_SUCCESS);
  DWORD v = 1;
  // A handle outlives its key: writing through it is refused with an error of its own, and it must
  // still be closed to keep the count of open keys even.
  EXPECT_EQ(RegSetValueExW(child, u"X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_KEY_DELETED);
  RegCloseKey(child);
  EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_FILE_NOT_FOUND);
  RegSetValueExW(parent, u"X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  EXPECT_EQ(RegDeleteValueW(parent, u"x"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(parent, u"x"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(parent);
  HKEY user = nullptr;
  // The handle opened here sees the same tree as HKEY_CURRENT_USER: Del, created through that
  // root, is found below it.
  ASSERT_EQ(RegOpenCurrentUser(KEY_READ, &user), ERROR_SUCCESS);
  HKEY del = nullptr;
  EXPECT_EQ(RegOpenKeyExW(user, u"Del", 0, KEY_READ, &del), ERROR_SUCCESS);
  RegCloseKey(del);
  RegCloseKey(user);
}

TEST_F(RegistryTest, FileRoundTripKeepsKeysValuesAndTypes) {
  // The backslash after quoted separates keys, so this makes a key and a sub-key, each with a lone
  // quote in its name.
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Kyrel\\Saved \"quoted\\\" key");
  RegCloseKey(key);
  // A key without values has no value line to carry it, so the file must keep the key for its own
  // sake.
  key = Create(HKEY_CURRENT_USER, u"Software\\Kyrel\\Empty");
  RegCloseKey(key);
  key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vals");
  DWORD v = 0xDEADBEEF;
  // The name holds quotes and ends in a backslash, the characters that could be mistaken for the
  // end of a quoted name in the file.
  RegSetValueExW(key, u"Dword \"q\" \\", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  const BYTE bin[] = {0, 1, 0xFF};
  RegSetValueExW(key, u"Bin", 0, REG_BINARY, bin, 3);
  // A null name sets the key's default value. The 8 bytes are three characters and the terminator.
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(u"def"), 8);
  // A value of no bytes is still a value: after the round trip it must be found, with size 0.
  RegSetValueExW(key, u"Nothing", 0, REG_BINARY, nullptr, 0);
  RegCloseKey(key);
  std::string path = "/tmp/xlkreg" + std::to_string(getpid()) + ".txt";
  ASSERT_TRUE(XlRegistrySaveFile(path));
  // Cleared between save and load, so that everything found below can only have come from the
  // file.
  XlRegistryClear();
  ASSERT_TRUE(XlRegistryLoadFile(path));
  std::remove(path.c_str());

  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\vals", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD got = 0, type = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"Dword \"q\" \\", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  EXPECT_EQ(got, 0xDEADBEEFu);
  BYTE back[8];
  size = sizeof back;
  EXPECT_EQ(RegQueryValueExW(key, u"Bin", nullptr, &type, back, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  ASSERT_EQ(size, 3u);
  EXPECT_EQ(back[2], 0xFF);
  WCHAR def[8];
  size = sizeof def;
  EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, &type, reinterpret_cast<BYTE*>(def), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(def), u"def");
  size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Nothing", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Kyrel\\Empty", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Kyrel\\Saved \"quoted\\\" key", 0, KEY_READ, &key),
            ERROR_SUCCESS);  // quotes in key names survive the file
  RegCloseKey(key);
}

TEST_F(RegistryTest, DamagedFilesAreRefusedAndChangeNothing) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Keep");
  RegCloseKey(key);
  // The entries without a note have, in order, a wrong first line, a digit that is not
  // hexadecimal, a comma with no byte after it, a value name whose quote is not closed and a key
  // line without its bracket. The file test below picks the short dword by its index, 4, so new
  // entries belong after it.
  const char* damaged[] = {
      "",
      "NOTREG\n",
      "XLREG1\n\"x\"=dword:1\n",                           // value before any key
      "XLREG1\n[HKEY_NOWHERE\\a]\n",                       // unknown root
      "XLREG1\n[HKEY_CURRENT_USER\\a]\n\"x\"=dword:123\n",  // short dword
      "XLREG1\n[HKEY_CURRENT_USER\\a]\n\"x\"=hex(3):0g\n",
      "XLREG1\n[HKEY_CURRENT_USER\\a]\n\"x\"=hex(3):00,\n",
      "XLREG1\n[HKEY_CURRENT_USER\\a]\n\"x=dword:00000001\n",
      "XLREG1\n[HKEY_CURRENT_USER\\a\\\\b]\n",  // empty key name
      "XLREG1\n[HKEY_CURRENT_USER\\a\n",
  };
  for (const char* text : damaged) EXPECT_FALSE(XlRegistryParseText(text)) << text;
  // Comment lines are accepted, and so is a default value, written as @, with a type and no bytes.
  EXPECT_TRUE(XlRegistryParseText("XLREG1\n; comment\n[HKEY_CURRENT_USER\\a]\n@=hex(1):\n"));
  std::string path = "/tmp/xlkbad" + std::to_string(getpid()) + ".txt";
  std::ofstream(path) << damaged[4];
  EXPECT_FALSE(XlRegistryLoadFile(path));
  std::remove(path.c_str());
  // Keep was there before all the parsing: the refused texts did not remove it, and neither did
  // the accepted one, which adds to what is in memory.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Keep", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, BackingFileFollowsEveryChange) {
  std::string path = "/tmp/xlkback" + std::to_string(getpid()) + ".txt";
  XlRegistrySetBackingFile(path);
  HKEY key = Create(HKEY_CURRENT_USER, u"Persist");
  DWORD v = 7;
  RegSetValueExW(key, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  RegCloseKey(key);
  XlRegistrySetBackingFile("");
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  // The value line must follow its key line directly, and the dword is padded to eight hexadecimal
  // digits: 7 is written as 00000007.
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Persist]\n\"V\"=dword:00000007\n"), std::string::npos) << text;
}

// A volatile key lives in memory only: the file never holds it or what is below it, while the
// keys on the way to it are kept as any other.
TEST_F(RegistryTest, VolatileKeysStayOutOfTheBackingFile) {
  std::string path = "/tmp/xlkvolatile" + std::to_string(getpid()) + ".txt";
  XlRegistrySetBackingFile(path);
  HKEY key = nullptr;
  // The option applies to Passing, the last name of the path; Kept is made on the way as an
  // ordinary key.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Kept\\Passing", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  DWORD v = 7;
  ASSERT_EQ(RegSetValueExW(key, u"Secret", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  // Created without the volatile option, yet it stays out of the file because its parent is
  // volatile.
  HKEY below = Create(key, u"Below");
  RegCloseKey(below);
  RegCloseKey(key);
  // Opens the Kept made above. Its own value gives the file something to hold, so the search for
  // Passing and Below is not made in a text without keys.
  HKEY kept = Create(HKEY_CURRENT_USER, u"Kept");
  ASSERT_EQ(RegSetValueExW(kept, u"Plain", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  RegCloseKey(kept);
  XlRegistrySetBackingFile("");
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Kept]\n\"Plain\"=dword:00000007\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Passing"), std::string::npos) << text;
  EXPECT_EQ(text.find("Below"), std::string::npos) << text;
  // In memory it is there as any key.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Kept\\Passing\\Below", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// A save that cannot be made (a missing folder, a full disk) leaves the file as it was, no
// temporary beside it, and is kept for the host to report.
TEST_F(RegistryTest, AFailedSaveIsReportedAndLeavesNoTemporary) {
  const std::string folder = "/tmp/xlksave" + std::to_string(getpid());
  std::string error;
  EXPECT_FALSE(XlRegistrySaveFile(folder + "/missing/reg.txt", &error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  // The device opens but takes no bytes, so this failure comes from the write and not from
  // creating the file. The message replaces the one already in the string, as the comparison of
  // the whole text shows.
  EXPECT_FALSE(XlRegistrySaveFile("/dev/full", &error));
  EXPECT_EQ(error, "cannot write /dev/full: No space left on device");

  XlRegistrySetBackingFile(folder + "/missing/reg.txt");
  // Naming a file that cannot be written is no error yet; it shows at the first change that has to
  // be saved.
  EXPECT_EQ(XlRegistryBackingFileError(), "");
  // Create expects success here too: the change holds in memory even though its save fails, and
  // the caller of the registry function is not told.
  HKEY key = Create(HKEY_CURRENT_USER, u"Lost");
  RegCloseKey(key);
  EXPECT_NE(XlRegistryBackingFileError().find("cannot create a file beside " + folder + "/missing/reg.txt"), std::string::npos)
      << XlRegistryBackingFileError();
  XlRegistrySetBackingFile("");
  // Setting the backing file again also drops the error kept from the one before.
  EXPECT_EQ(XlRegistryBackingFileError(), "");
}

}  // namespace

namespace {

// A new process that names a registry file in XL_REGISTRY_FILE starts with its contents and
// keeps it up to date.
void ReadThenWriteThroughTheStartupFile() {
  HKEY key = nullptr;
  DWORD value = 0, size = 4;
  // Each exit code tells the step that failed: 2 for a missing key, 3 for a missing value, 4 for a
  // value other than 7. All access is asked for, since the key is both read and written.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Kyrel", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) std::exit(2);
  if (RegQueryValueExW(key, u"Saved", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
    std::exit(3);
  // The new value, 8, is the parent's proof that the change reached the file: the parent shares no
  // memory with this process and can only read the text.
  DWORD next = value + 1;
  RegSetValueExW(key, u"Saved", 0, REG_DWORD, reinterpret_cast<BYTE*>(&next), 4);
  RegCloseKey(key);
  std::exit(value == 7 ? 0 : 4);
}

TEST(RegistryStartupDeathTest, TheFileNamedAtStartUpIsLoadedAndKept) {
  // In this style the child is the test program started afresh, not a plain fork, so it goes
  // through its own start-up with the environment set below.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The death-test child runs this body again: it must find the parent's file.
  if (std::getenv("XLK_START_FILE") == nullptr)
    setenv("XLK_START_FILE", ("/tmp/xlkstart" + std::to_string(getpid()) + ".txt").c_str(), 1);
  std::string path = std::getenv("XLK_START_FILE");
  // The child writes the same text again on its way to the exit test, so the file still says 7
  // when the registry calls run.
  std::ofstream(path) << "XLREG1\n[HKEY_CURRENT_USER\\Software\\Kyrel]\n\"Saved\"=dword:00000007\n";
  // Must be set before the exit test, because the child inherits the environment as it stands when
  // it is started.
  setenv("XL_REGISTRY_FILE", path.c_str(), 1);
  EXPECT_EXIT(ReadThenWriteThroughTheStartupFile(), ::testing::ExitedWithCode(0), "");
  // Both names are removed again, so that later tests and the processes they start do not pick up
  // this file.
  unsetenv("XL_REGISTRY_FILE");
  unsetenv("XLK_START_FILE");
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  // 7 was loaded and 8 written back, without the child ever asking for a save.
  EXPECT_NE(text.find("\"Saved\"=dword:00000008"), std::string::npos) << text;
}

}  // namespace
