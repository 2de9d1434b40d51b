// Test module: DllMain reports each call to the debugger output and answers FALSE to the attach
// when HKCU\Software\XlKernelTest has "FailAttach" = 1; one export adds, one resource and one
// string are filed under the module.
#include "plat/kernel.h"

namespace {

const BYTE kModuleData[] = {'m', 'o', 'd'};
const XlResourceEntry kResources[] = {{RT_RCDATA, 7, kModuleData, sizeof kModuleData}};
XL_RESOURCES(test_module, kResources);
const XlStringResource kStrings[] = {{5, u"module string"}};
XL_STRING_RESOURCES(test_module, kStrings);

bool AttachRefused() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\XlKernelTest", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD value = 0, size = sizeof value;
  LONG status = RegQueryValueExW(key, u"FailAttach", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && value == 1;
}

}  // namespace

XL_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    OutputDebugStringW(u"[ktestmod attach]");
    return AttachRefused() ? FALSE : TRUE;
  }
  if (reason == DLL_PROCESS_DETACH) OutputDebugStringW(u"[ktestmod detach]");
  return TRUE;
}

XL_EXPORT int KTest_Add(int a, int b) { return a + b; }
