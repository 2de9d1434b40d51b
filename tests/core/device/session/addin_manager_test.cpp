// The add-in manager on an enabled device: the declarations it finds in the driver's dependent
// files and the switch file, the package's add-ins loaded from the driver directory, the host
// object's values, and the order and results of the event dispatch.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/addins/addin_declarations.h"
#include "core/addins/addin_hooks.h"
#include "core/addins/addin_host.h"
#include "contracts/addins/addin_interface.h"
#include "contracts/device/driver_services.h"
#include "contracts/device/pdev.h"
#include "plat/kernel.h"
#include "plat/path_translation.h"
#include "plat/spooler_control.h"
#include "support/session/scripted_pdl.h"
#include "support/session/session_host.h"
#include "core/services/service_functions.h"

namespace {

constexpr char16_t kPrinter[] = u"Session Printer";

class AddinManagerTest : public testing::Test {
 protected:
  ScriptedPdl script;
  SessionHost host;

  // Installs the printer again with these dependent files, then enables it.
  PDEV* EnableWith(const std::vector<std::u16string>& dependent) {
    XlPrinterSetup setup;
    setup.name = kPrinter;
    setup.driverName = u"Kyrel Session Driver";
    setup.dataFile = u"KYQ2048.QMD";
    setup.dependentFiles = dependent;
    EXPECT_TRUE(XlSpoolerInstallPrinter(setup));
    return host.Enable();
  }
  static std::string Unix(const std::u16string& path) { return XlUnixPathFromWindows(path); }
  static void WriteZpi(const std::u16string& path, const std::string& dll, int callOrder) {
    std::ofstream f(Unix(path));
    f << "[Add-Ins]\r\n{77E1121F-EF92-40C3-9811-640DFC95F427}=" << dll << "\r\n";
    if (callOrder >= 0) f << "CallOrderOfGRAdd-in=" << callOrder << "\r\n";
  }
  static std::vector<std::u16string> Enumerate(PDEV* pdev) {
    std::vector<WCHAR> names(PDEV_MAX_ADDINS * MAX_PATH);
    DWORD count = PDEV_MAX_ADDINS;
    std::vector<std::u16string> out;
    if (!Addin_EnumerateZpi(pdev, &CATID_XlAddin, names.data(), &count)) return out;
    for (DWORD i = 0; i < count; ++i) out.emplace_back(names.data() + i * MAX_PATH);
    return out;
  }
};

TEST_F(AddinManagerTest, DeclarationsAreSwitchedLimitedToEightAndOrderedByCallOrder) {
  // Ten declarations: T0..T9, call orders 5, 3, 3, 9, default, 1, 3, 7, default, 2; T3 is switched
  // off, T4 has a switch value that is not "off".
  const int orders[10] = {5, 3, 3, 9, -1, 1, 3, 7, -1, 2};
  std::vector<std::u16string> dependent = {u"KYRES.DLL"};
  for (int i = 0; i < 10; ++i) {
    const std::u16string path = SessionScratchPath(u"T" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".ZPI");
    WriteZpi(path, "D" + std::to_string(i) + ".DLL", orders[i]);
    dependent.push_back(path);
  }
  PDEV* pdev = EnableWith(dependent);
  ASSERT_NE(pdev, nullptr);
  // The switch file of the driver file libxldrv.so is liADZbxldrv.ini beside it.
  const std::u16string switchFile = SessionDriverDirectory() + u"\\liADZbxldrv.ini";
  {
    std::ofstream f(Unix(switchFile));
    f << "[" << XlUtf8FromUtf16(SVC_GetModelName(pdev)) << "]\r\nT3.ZPI=off\r\nT4.ZPI=yes\r\n";
  }
  const std::vector<std::u16string> names = Enumerate(pdev);
  std::remove(Unix(switchFile).c_str());
  // Enabled: T0 T1 T2 T4 T5 T6 T7 T8 T9; the last eight are T1..T9 without T3; by call order
  // (500 for the defaults), equal orders in dependent-file order.
  const std::vector<std::u16string> expected = {u"D5.DLL", u"D9.DLL", u"D1.DLL", u"D2.DLL",
                                                u"D6.DLL", u"D7.DLL", u"D4.DLL", u"D8.DLL"};
  EXPECT_EQ(names, expected);
  for (int i = 0; i < 10; ++i)
    std::remove(Unix(SessionScratchPath(u"T" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".ZPI")).c_str());
}

TEST_F(AddinManagerTest, NamesThatReachOutsideTheDriverDirectoryAreNotLoaded) {
  const std::u16string zpi = SessionScratchPath(u"PATHNAME.ZPI");
  WriteZpi(zpi, "..\\\\elsewhere\\\\EVIL.DLL", 1);
  PDEV* pdev = EnableWith({zpi});
  ASSERT_NE(pdev, nullptr);
  EXPECT_TRUE(Enumerate(pdev).empty());
  EXPECT_EQ(pdev->Addins.cAddins, 0);
  std::remove(Unix(zpi).c_str());
}

TEST_F(AddinManagerTest, PackageAddinsLoadInCallOrderAndOnlyTheFilterJoinsTheChain) {
  PDEV* pdev = EnableWith({u"PJLCMNT.ZPI", u"PGOBSERV.ZPI"});
  ASSERT_NE(pdev, nullptr);
  ASSERT_EQ(pdev->Addins.cAddins, 2);
  EXPECT_EQ(pdev->Addins.cFilters, 1);
  EXPECT_EQ(pdev->Addins.aAddins[0].flEvents & ADDIN_EVENT_WRITE, 0u);  // the observer (order 100)
  EXPECT_NE(pdev->Addins.aAddins[1].flEvents & ADDIN_EVENT_WRITE, 0u);  // the commenter (order 200)
  EXPECT_EQ(pdev->Addins.apFilterChain[0], pdev->Addins.aAddins[1].pAddin);
  host.DisablePdev();
}

TEST_F(AddinManagerTest, HostValuesCheckTheirBuffers) {
  PDEV* pdev = EnableWith({});
  ASSERT_NE(pdev, nullptr);
  XlAddinHost* hostObject = AddinHost_Create(pdev);
  ASSERT_NE(hostObject, nullptr);
  const std::u16string model = SVC_GetModelName(pdev);
  const DWORD cbModel = static_cast<DWORD>((model.size() + 1) * sizeof(WCHAR));
  std::vector<WCHAR> buffer(model.size() + 1, u'#');
  DWORD needed = 1;
  EXPECT_EQ(hostObject->lpVtbl->GetValue(hostObject, u"ModelName", buffer.data(), cbModel - 1, &needed), E_OUTOFMEMORY);
  EXPECT_EQ(needed, cbModel);
  EXPECT_EQ(buffer[0], u'#');
  needed = 0;  // not asked for: left alone
  EXPECT_EQ(hostObject->lpVtbl->GetValue(hostObject, u"ModelName", buffer.data(), cbModel, &needed), S_OK);
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(std::u16string(buffer.data()), model);
  DWORD handle = 0;
  EXPECT_EQ(hostObject->lpVtbl->GetValue(hostObject, u"PrinterHandle", &handle, 3, nullptr), E_OUTOFMEMORY);
  EXPECT_EQ(hostObject->lpVtbl->GetValue(hostObject, u"PrinterHandle", &handle, 4, nullptr), S_OK);
  EXPECT_NE(handle, 0u);
  for (const char16_t* bad : {u"", u"modelname", u"Unknown"})
    EXPECT_EQ(hostObject->lpVtbl->GetValue(hostObject, bad, buffer.data(), cbModel, nullptr), E_FAIL);
  EXPECT_EQ(hostObject->lpVtbl->GetValue(hostObject, nullptr, buffer.data(), cbModel, nullptr), E_FAIL);
  void* unknown = nullptr;
  EXPECT_EQ(hostObject->lpVtbl->QueryInterface(hostObject, &IID_XlAddin, &unknown), E_NOINTERFACE);
  EXPECT_EQ(unknown, nullptr);
  EXPECT_EQ(hostObject->lpVtbl->Release(hostObject), 0u);
}

// Add-ins of the test: each records its events in one shared log and answers as told.
struct FakeAddin {
  XlAddin iface;
  int id;
  HRESULT answer;
  XlAddinHost* host;
  char mark;
};
std::vector<std::string>* g_log = nullptr;
FakeAddin* Of(XlAddin* p) { return reinterpret_cast<FakeAddin*>(p); }
HRESULT FakeStartPage(XlAddin* a) {
  g_log->push_back("start" + std::to_string(Of(a)->id));
  return Of(a)->answer;
}
HRESULT FakeSendPage(XlAddin* a) {
  g_log->push_back("send" + std::to_string(Of(a)->id));
  return Of(a)->answer;
}
HRESULT FakeWrite(XlAddin* a, const void* pv, DWORD cb, DWORD* pcb) {
  std::string bytes(static_cast<const char*>(pv), cb);
  g_log->push_back("write" + std::to_string(Of(a)->id) + ":" + bytes);
  bytes.push_back(Of(a)->mark);
  DWORD written = 0;
  return Of(a)->host->lpVtbl->WriteNext(Of(a)->host, bytes.data(), static_cast<DWORD>(bytes.size()), pcb ? pcb : &written);
}
const XlAddinVtbl kFakeVtbl = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FakeStartPage,
                               FakeSendPage, nullptr, nullptr, nullptr, nullptr, FakeWrite};

TEST_F(AddinManagerTest, DispatchOrderResultsAndTheFilterChain) {
  PDEV* pdev = EnableWith({});
  ASSERT_NE(pdev, nullptr);
  ASSERT_NE(host.EnableSurface(), nullptr);
  std::vector<std::string> log;
  g_log = &log;
  XlAddinHost* hostObject = AddinHost_Create(pdev);
  FakeAddin fakes[3] = {{{&kFakeVtbl}, 0, S_OK, hostObject, 'a'},
                        {{&kFakeVtbl}, 1, E_NOTIMPL, hostObject, 'b'},
                        {{&kFakeVtbl}, 2, S_OK, hostObject, 'c'}};
  AddinList& list = pdev->Addins;
  list.cAddins = 3;
  for (int i = 0; i < 3; ++i) {
    list.aAddins[i] = AddinRecord{&fakes[i].iface, nullptr, nullptr, ADDIN_EVENT_START_PAGE | ADDIN_EVENT_SEND_PAGE | ADDIN_EVENT_WRITE, S_OK};
    list.apFilterChain[i] = &fakes[i].iface;
  }
  list.cFilters = 3;

  SetLastError(1234);
  EXPECT_TRUE(Addin_StartPage(&list));  // E_NOTIMPL is no failure
  EXPECT_EQ(GetLastError(), 1234u);
  fakes[2].answer = E_FAIL;
  EXPECT_FALSE(Addin_SendPage(&list));  // every add-in is still called, last to first
  EXPECT_EQ(log, (std::vector<std::string>{"start0", "start1", "start2", "send2", "send1", "send0"}));

  // The core's write reaches filter 0; each filter's pass-on reaches the next; the last one's the
  // raw output.
  log.clear();
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc());
  DWORD written = 0, handled = 0;
  EXPECT_TRUE(Addin_WriteStream(&list, "x", 1, &written, &handled));
  EXPECT_EQ(handled, 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"write0:x", "write1:xa", "write2:xab"}));
  EXPECT_EQ(list.iChainDepth, 0);
  list = AddinList{};  // the fakes are not DLLs to unload
  hostObject->lpVtbl->Release(hostObject);
  host.EndDoc();
  host.EndSpoolerJob();
  const std::vector<BYTE> job = XlSpoolerLastJobBytes();
  const std::string text(job.begin(), job.end());
  EXPECT_NE(text.find("xabc"), std::string::npos);
  g_log = nullptr;
}

}  // namespace
