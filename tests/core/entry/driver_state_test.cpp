/*
 * Checks the driver's process-wide helpers: taking a file name from a path, the driver directory
 * and loading libraries from it, the signatures of a PDEV, and the counted font management hook.
 * The directory tests run with the driver loaded and enabled, because enabling creates the lock
 * for the directory; the other tests need no such setup.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "runtime/driver_state.h"
#include "contracts/device/pdev.h"
#include "plat/ddi.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/path_translation.h"
#include "core/device/pdev_lifecycle.h"
#include "core/entry/driver_entry.h"

namespace {

TEST(HostName, TheBaseNameFollowsTheLastBackslashOrColon) {
  // A path that ends in a separator has an empty base name, and one without a separator is
  // returned whole.
  struct Case {
    std::u16string path, name;
  } cases[] = {{u"C:\\Windows\\System32\\spoolsv.exe", u"spoolsv.exe"},
               {u"spoolsv.exe", u"spoolsv.exe"},
               {u"D:app.exe", u"app.exe"},
               {u"C:\\dir\\", u""},
               {u"", u""}};
  for (const auto& c : cases) {
    WCHAR name[MAX_PATH];
    DDI_BaseNameOfPath(c.path.c_str(), name);
    EXPECT_EQ(std::u16string(name), c.name) << XlUtf8FromUtf16(c.path);
  }
  std::u16string longPath = u"C:\\" + std::u16string(300, u'x');
  WCHAR name[MAX_PATH];
  DDI_BaseNameOfPath(longPath.c_str(), name);
  // The output holds MAX_PATH (260) characters, so the 300-character name is cut to 259 plus the
  // terminator.
  EXPECT_EQ(std::u16string(name), std::u16string(259, u'x'));
}

class DriverDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DllMain(GetModuleHandleW(nullptr), DLL_PROCESS_ATTACH, nullptr));
    DRVENABLEDATA data;
    DrvEnableDriver(0x30100, sizeof data, &data);
  }
  void TearDown() override {
    DrvDisableDriver();
    DllMain(GetModuleHandleW(nullptr), DLL_PROCESS_DETACH, nullptr);
  }
};

TEST_F(DriverDirectoryTest, TheCopyNeedsRoomForTheTerminator) {
  ASSERT_TRUE(DDI_SetDriverDirectory(u"C:\\drivers\\x64\\libxldrv.so"));
  // The length leaves out the terminator, so 14 is one too small and 15 is just enough.
  const DWORD length = 14;  // "C:\drivers\x64"
  WCHAR buffer[32];
  EXPECT_FALSE(DDI_GetDriverDirectory(buffer, length));
  ASSERT_TRUE(DDI_GetDriverDirectory(buffer, length + 1));
  EXPECT_EQ(std::u16string(buffer), u"C:\\drivers\\x64");
  // A bare file name is accepted and gives an empty directory, for which room for the terminator
  // suffices.
  ASSERT_TRUE(DDI_SetDriverDirectory(u"libxldrv.so"));
  ASSERT_TRUE(DDI_GetDriverDirectory(buffer, 1));
  EXPECT_EQ(buffer[0], 0);
  std::u16string tooLong = u"C:\\" + std::u16string(300, u'd') + u"\\f.so";
  EXPECT_FALSE(DDI_SetDriverDirectory(tooLong.c_str()));
}

TEST_F(DriverDirectoryTest, LibrariesLoadByFullPathAndTheCurrentDirectoryStays) {
  // The test environment must set this variable to the directory that holds the test module.
  const char* dir = std::getenv("XL_DRIVER_DIR");
  ASSERT_NE(dir, nullptr);
  std::u16string driverPath = XlWindowsPathFromUnix(dir) + u"\\libxldrv.so";
  ASSERT_TRUE(DDI_SetDriverDirectory(driverPath.c_str()));
  WCHAR before[MAX_PATH], after[MAX_PATH];
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\tmp"));
  GetCurrentDirectoryW(MAX_PATH, before);
  // A module of the same name in the current directory must not be the one loaded.
  HMODULE m = DDI_LoadDriverDirLibrary(u"ktestmod.dll");
  ASSERT_NE(m, nullptr);
  WCHAR path[MAX_PATH];
  GetModuleFileNameW(m, path, MAX_PATH);
  EXPECT_EQ(std::u16string(path), XlWindowsPathFromUnix(dir) + u"\\KTESTMOD.DLL");
  FreeLibrary(m);
  GetCurrentDirectoryW(MAX_PATH, after);
  EXPECT_EQ(std::u16string(after), std::u16string(before));
  // A failed load must also leave the current directory as it was.
  EXPECT_EQ(DDI_LoadDriverDirLibrary(u"NOSUCH.DLL"), nullptr);
  GetCurrentDirectoryW(MAX_PATH, after);
  EXPECT_EQ(std::u16string(after), std::u16string(before));
  EXPECT_EQ(DDI_LoadDriverDirLibrary(nullptr), nullptr);
}

TEST(DeviceCheck, BothSignaturesMustHold) {
  EXPECT_FALSE(DDI_IsValidPDEV(nullptr));
  // Zeroed memory has neither signature; the steps below set the first, then the tail, then clear
  // the first again, and only the state with both passes.
  auto* pdev = static_cast<PDEV*>(std::calloc(1, sizeof(PDEV)));
  ASSERT_NE(pdev, nullptr);
  EXPECT_FALSE(DDI_IsValidPDEV(pdev));
  pdev->services.dwSignature = PDEV_SIGNATURE;
  EXPECT_FALSE(DDI_IsValidPDEV(pdev));
  PDEV_SetTailSignature(pdev);
  EXPECT_TRUE(DDI_IsValidPDEV(pdev));
  pdev->services.dwSignature = 0;
  EXPECT_FALSE(DDI_IsValidPDEV(pdev));
  std::free(pdev);
}

LONG_PTR HookA() { return 1; }
LONG_PTR HookB() { return 2; }

TEST(FontManagementHook, TheLastDeviceSetsItAndTheLastReleaseClearsIt) {
  DDI_SetFontMgmtHook(&HookA);
  DDI_SetFontMgmtHook(&HookB);
  EXPECT_EQ(DDI_GetFontMgmtHook(), &HookB);
  EXPECT_EQ(DDI_FontMgmtHookUses(), 2);
  // Two sets need two releases: the first takes the count from 2 to 1 and keeps the hook, the
  // second reaches 0 and clears it.
  DDI_ReleaseFontMgmtHook();
  EXPECT_EQ(DDI_GetFontMgmtHook(), &HookB);
  DDI_ReleaseFontMgmtHook();
  EXPECT_EQ(DDI_GetFontMgmtHook(), nullptr);
  DDI_ReleaseFontMgmtHook();  // one release too many does not go below zero
  EXPECT_EQ(DDI_FontMgmtHookUses(), 0);
}

TEST(FontManagementHook, DevicesOnManyThreadsKeepTheCountExact) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 2000; ++i) {
        DDI_SetFontMgmtHook(t % 2 ? &HookA : &HookB);
        PFN seen = DDI_GetFontMgmtHook();
        // Between its own set and release a thread holds one use, so the count cannot reach zero;
        // the hook may be another thread's but never null.
        if (seen != &HookA && seen != &HookB) std::abort();
        DDI_ReleaseFontMgmtHook();
      }
    });
  // The threads must be joined before the totals are read; 8 * 2000 balanced pairs leave zero.
  for (auto& th : threads) th.join();
  EXPECT_EQ(DDI_FontMgmtHookUses(), 0);
  EXPECT_EQ(DDI_GetFontMgmtHook(), nullptr);
}

}  // namespace
