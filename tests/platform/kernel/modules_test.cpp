/*
 * Checks how the platform library finds, loads, counts and frees modules, mostly with a small test
 * driver that writes an attach or detach note to the debug output. The fixture clears that output
 * and the registry before each test, because the tests compare the whole text and the driver's
 * entry takes its orders from a registry value. Loads by bare name, full path, missing extension
 * and resource-only flag are compared by handle, reference count and last error. The last two
 * tests look up modules by an address inside them and call an export of the user environment
 * module.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/path_translation.h"

namespace {

// Needs XL_DRIVER_DIR to be set, which SetUp asserts before a test body runs. The address of this
// function also serves below as an address known to lie in the executable.
std::u16string DriverDir() { return XlWindowsPathFromUnix(std::getenv("XL_DRIVER_DIR")); }

class ModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("XL_DRIVER_DIR"), nullptr);
    XlClearDebugOutput();
    XlRegistryClear();
  }
  // A FailAttach value left behind would make the next test's load of the driver fail.
  void TearDown() override { XlRegistryClear(); }
};

TEST_F(ModulesTest, ABareNameIsFoundInTheSystemDirectoryWithoutRegardToCase) {
  HMODULE m = LoadLibraryW(u"ktestmod.dll");
  ASSERT_NE(m, nullptr) << GetLastError() << " " << XlDebugOutputUtf8();
  using Add = int (*)(int, int);
  auto add = reinterpret_cast<Add>(GetProcAddress(m, "KTest_Add"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 40), 42);
  EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // Exports of the libraries the module links are not its own.
  EXPECT_EQ(GetProcAddress(m, "malloc"), nullptr);
  // GetModuleHandleW takes no reference: the single FreeLibrary below uses up the count, and the
  // second one is refused.
  EXPECT_EQ(GetModuleHandleW(u"KTESTMOD"), m);
  WCHAR path[MAX_PATH];
  DWORD n = GetModuleFileNameW(m, path, MAX_PATH);
  EXPECT_EQ(std::u16string(path, n), DriverDir() + u"\\KTESTMOD.DLL");
  // With room for 5 characters the path is cut to 4 and a terminator at path[4], and the return
  // value is the buffer size, not the length copied.
  EXPECT_EQ(GetModuleFileNameW(m, path, 5), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(path[4], 0);
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_FALSE(FreeLibrary(m));
}

TEST_F(ModulesTest, ReferencesAreCountedAndTheEntryRunsOnFirstLoadAndLastFree) {
  std::u16string full = DriverDir() + u"\\KTestMod.Dll";
  HMODULE a = LoadLibraryW(full.c_str());
  HMODULE b = LoadLibraryW(u"KTESTMOD");  // no extension: .DLL is assumed
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // The full path and the bare name lead to one module, so the second load only raises the count
  // to 2 and the entry does not run again.
  EXPECT_EQ(XlModuleRefCount(a), 2);
  EXPECT_EQ(XlDebugOutputUtf8(), "[ktestmod attach]");
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(XlDebugOutputUtf8(), "[ktestmod attach]");
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(XlDebugOutputUtf8(), "[ktestmod attach][ktestmod detach]");
  EXPECT_EQ(XlModuleRefCount(a), 0);
}

TEST_F(ModulesTest, AModuleLoadedForItsResourcesRunsNoEntryUntilLoadedForReal) {
  // A resource-only load hands out the handle a real load later gets, but the attach waits for
  // that real load.
  HMODULE data = LoadLibraryExW(u"KTESTMOD.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(XlDebugOutputUtf8(), "");
  HMODULE code = LoadLibraryW(u"KTESTMOD.DLL");
  EXPECT_EQ(code, data);
  EXPECT_EQ(XlDebugOutputUtf8(), "[ktestmod attach]");
  FreeLibrary(data);
  FreeLibrary(code);
  EXPECT_EQ(XlDebugOutputUtf8(), "[ktestmod attach][ktestmod detach]");
  // After the last free the cycle starts anew: a resource-only load and its free add neither an
  // attach nor a detach to the text.
  data = LoadLibraryExW(u"KTESTMOD.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  FreeLibrary(data);
  EXPECT_EQ(XlDebugOutputUtf8(), "[ktestmod attach][ktestmod detach]");
}

TEST_F(ModulesTest, AnEntryThatRefusesTheAttachFailsTheLoad) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\XlKernelTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // The driver's entry refuses the attach when it finds this value, so it must be written before
  // the load.
  DWORD one = 1;
  RegSetValueExW(key, u"FailAttach", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
  RegCloseKey(key);
  EXPECT_EQ(LoadLibraryW(u"KTESTMOD.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  // The entry is called for the detach as well, although the load as a whole fails.
  EXPECT_EQ(XlDebugOutputUtf8(), "[ktestmod attach][ktestmod detach]");
}

TEST_F(ModulesTest, MissingModulesAndBadArguments) {
  EXPECT_EQ(LoadLibraryW(u"NOSUCH.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryW(u"C:\\no\\such\\dir\\KTESTMOD.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"NOSUCH.DLL"), nullptr);
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x1000)));
}

TEST_F(ModulesTest, TheExecutableAndModulesByAddress) {
  HMODULE exe = GetModuleHandleW(nullptr);
  ASSERT_NE(exe, nullptr);
  WCHAR path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(path).substr(0, 3), u"C:\\");
  EXPECT_NE(std::u16string(path).find(u"kernel_modules_test"), std::u16string::npos);
  HMODULE fromAddress = nullptr;
  // With the address flag the name argument is taken as a plain address, hence the casts. The
  // unchanged-count flag means no reference is taken, so nothing is freed afterwards.
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&DriverDir), &fromAddress));
  EXPECT_EQ(fromAddress, exe);
  // HeapAlloc lives in the platform's shared library, so its address must lead there and not to
  // the executable.
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&HeapAlloc), &fromAddress));
  EXPECT_NE(fromAddress, exe);
  EXPECT_EQ(GetModuleHandleW(u"libxlplatform.so"), fromAddress);
  EXPECT_EQ(GetProcAddress(fromAddress, "malloc"), nullptr);
}

TEST_F(ModulesTest, TheUserEnvironmentModuleExpandsForATokenOnly) {
  setenv("TMP", "/tmp/xlk", 1);
  HMODULE userenv = LoadLibraryW(u"USERENV.DLL");
  ASSERT_NE(userenv, nullptr);
  using Expand = BOOL (*)(HANDLE, LPCWSTR, LPWSTR, DWORD);
  auto expand = reinterpret_cast<Expand>(GetProcAddress(userenv, "ExpandEnvironmentStringsForUserW"));
  ASSERT_NE(expand, nullptr);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  WCHAR out[MAX_PATH];
  ASSERT_TRUE(expand(token, u"%TMP%", out, MAX_PATH));
  EXPECT_EQ(std::u16string(out), u"C:\\tmp\\xlk");
  // The expansion has 10 characters and needs 11 with its terminator, so a buffer of 4 must fail.
  EXPECT_FALSE(expand(token, u"%TMP%", out, 4));
  EXPECT_FALSE(expand(reinterpret_cast<HANDLE>(0x99), u"%TMP%", out, MAX_PATH));
  CloseHandle(token);
  FreeLibrary(userenv);
  unsetenv("TMP");
}

}  // namespace
