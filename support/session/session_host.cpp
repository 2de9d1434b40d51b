/*
 * Drives the driver through its DDI table in the order an engine would. The constructor sets up
 * the printer, the table in ded_ and the engine device; Enable, EnableSurface and the document
 * calls then each need the handle an earlier step left in pdev_, hsurf_ or pso_. The device enable
 * bypasses the table and passes sources_ to SP_EnablePDEVFrom, so a change to sources_ takes
 * effect at the next Enable. Reset moves a document to a second device, and the destructor undoes
 * what is still open.
 */
#include "support/session/session_host.h"

#include <cstdlib>
#include <vector>

#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "core/device/device_enable.h"
#include "core/filter/filter_routers.h"
#include "plat/engine_control.h"
#include "plat/kernel.h"
#include "plat/path_translation.h"
#include "plat/spooler_control.h"
#include "support/core/fake_tables.h"
#include "support/core/pdl_module_double.h"
#include "support/core/test_pdev.h"

namespace {

constexpr ULONG kEngineVersion = 0x30100;

}  // namespace

// A record the library built is kept. Only a null one is filled in, with the object's declared
// size or, when that is 0, with 64 bytes.
DriverConfigInterface* SessionCreateConfig(const ConfigCreateParams* params, DWORD mode) {
  DriverConfigInterface* iface = CFG_CreateConfig(params, mode);
  ConfigObject* object = CFG_FromConfig(iface);
  if (object != nullptr && object->deviceOptions == nullptr) {
    const DWORD cb = object->deviceOptionsSize != 0 ? object->deviceOptionsSize : 64;
    object->deviceOptions.Reset(static_cast<BYTE*>(CFG_Alloc(cb)));
    if (object->deviceOptions == nullptr) {
      // The caller gets null and could no longer release the object, so it is destroyed here.
      CFG_DestroyConfig(iface);
      return nullptr;
    }
  }
  return iface;
}

namespace {

const DeviceSources* SessionConfigSources() {
  static const DeviceSources sources = {DEV_DriverSources()->pfnPdlQuery, DEV_DriverSources()->pSlotSources,
                                        SessionCreateConfig};
  return &sources;
}

// Takes the table slot of DrvEnablePDEV. Callers reach it through an untyped PFN, so the compiler
// cannot check that its parameters match that entry's.
DHPDEV EnableWithSessionConfig(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                               ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                               HANDLE hPrinter) {
  return SP_EnablePDEVFrom(SessionConfigSources(), pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps, pdevcaps,
                           cjDevInfo, pdi, hdev, pwszDeviceName, hPrinter);
}

}  // namespace

// A failed DrvEnableDriver returns before the static is initialised, so the copy is taken from a
// filled table.
BOOL SessionEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  if (!DrvEnableDriver(iEngineVersion, cj, pded)) return FALSE;
  // The driver's table is constant: the copy with the one entry replaced is made once.
  static const std::vector<DRVFN> table = [pded] {
    std::vector<DRVFN> entries(pded->pdrvfn, pded->pdrvfn + pded->c);
    for (DRVFN& entry : entries) {
      if (entry.iFunc == INDEX_DrvEnablePDEV) entry.pfn = reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&EnableWithSessionConfig));
    }
    return entries;
  }();
  // The static vector is not changed again, so this pointer stays valid after the return.
  pded->pdrvfn = const_cast<DRVFN*>(table.data());
  pded->c = static_cast<ULONG>(table.size());
  return TRUE;
}

std::u16string SessionDriverDirectory() {
  const char* dir = std::getenv("XL_DRIVER_DIR");
  return XlWindowsPathFromUnix(dir != nullptr ? dir : ".");
}

std::u16string SessionScratchPath(const std::u16string& name) {
  WCHAR szFolder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, szFolder);
  return std::u16string(szFolder) + name;
}

std::vector<BYTE> SessionReadFile(const std::u16string& path) {
  std::vector<BYTE> bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  BYTE buffer[65536];
  DWORD cbRead = 0;
  while (ReadFile(h, buffer, sizeof(buffer), &cbRead, nullptr) && cbRead > 0) bytes.insert(bytes.end(), buffer, buffer + cbRead);
  CloseHandle(h);
  return bytes;
}

bool SessionFileExists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

SessionHost::SessionHost(const std::u16string& dataFile, const std::u16string& printer) : printerName_(printer) {
  CoreTest_EnsureDriverHeap();
  XlSpoolerReset();
  XlSpoolerSetDriverDirectory(SessionDriverDirectory());
  XlPrinterSetup setup;
  setup.name = printer;
  setup.driverName = u"Kyrel Session Driver";
  setup.dataFile = dataFile;
  XlSpoolerInstallPrinter(setup);
  // Opens by name, so the printer has to be installed first.
  OpenPrinterW(printer.c_str(), &hPrinter_, nullptr);

  sources_ = DeviceSources{PdlDouble_QueryInterface, FakeSlotSources(), SessionCreateConfig};
  SetFakeVectorTable(FakePairTable::Of(FakeTable::Vector, VectorTableIndices()));

  DrvEnableDriver(kEngineVersion, sizeof(ded_), &ded_);
  hdev_ = EngCtl_CreateDevice(&ded_);
}

// The surface goes before the device, and the spooler job ends while hPrinter_ is still open.
// DisableSurface and DisablePdev clear their handles, so these calls do nothing when a test has
// already made them.
SessionHost::~SessionHost() {
  DisableSurface();
  DisablePdev();
  if (spoolerJob_) EndSpoolerJob();
  if (hdev_ != nullptr) EngCtl_DeleteDevice(hdev_);
  if (ded_.pdrvfn != nullptr) Ddi<VOID (*)()>(INDEX_DrvDisableDriver)();
  if (hPrinter_ != nullptr) ClosePrinter(hPrinter_);
  ResetFakeRenderingTables();
  XlSpoolerRemovePrinter(printerName_);
}

void SessionHost::UseDriverModule() {
  sources_.pfnPdlQuery = DEV_DriverSources()->pfnPdlQuery;
  sources_.pSlotSources = DEV_DriverSources()->pSlotSources;
}

// A device already in pdev_ is not released here; Reset saves it before calling.
PDEV* SessionHost::Enable(DEVMODEW* devmode) {
  HSURF ahsurfPatterns[6] = {};
  std::u16string device = u"Session Device";
  DHPDEV dhpdev = SP_EnablePDEVFrom(&sources_, devmode, const_cast<LPWSTR>(printerName_.c_str()), 6, ahsurfPatterns,
                                    sizeof(gdiInfo_), reinterpret_cast<ULONG*>(&gdiInfo_), sizeof(devInfo_), &devInfo_,
                                    hdev_, device.data(), hPrinter_);
  pdev_ = reinterpret_cast<PDEV*>(dhpdev);
  if (pdev_ == nullptr) return nullptr;
  EngCtl_SetDevicePdev(hdev_, dhpdev);
  Ddi<VOID (*)(DHPDEV, HDEV)>(INDEX_DrvCompletePDEV)(dhpdev, hdev_);
  return pdev_;
}

HSURF SessionHost::EnableSurface() {
  if (pdev_ == nullptr) return nullptr;
  hsurf_ = Ddi<HSURF (*)(DHPDEV)>(INDEX_DrvEnableSurface)(reinterpret_cast<DHPDEV>(pdev_));
  if (hsurf_ == nullptr) return nullptr;
  // The engine gives the device surface the palette the device announced, so that what it draws
  // itself and hands back comes in the device's colour order.
  if (devInfo_.hpalDefault != nullptr) EngCtl_SetSurfacePalette(hsurf_, devInfo_.hpalDefault);
  pso_ = EngLockSurface(hsurf_);
  return hsurf_;
}

BOOL SessionHost::StartSpoolerJob(LPCWSTR pszDoc) {
  DOC_INFO_1W info{const_cast<LPWSTR>(pszDoc), nullptr, const_cast<LPWSTR>(u"RAW")};
  // 0 means the job did not start. The id is not passed on to StartDoc, which takes its own
  // argument, and it stays readable after EndSpoolerJob.
  jobId_ = StartDocPrinterW(hPrinter_, 1, reinterpret_cast<LPBYTE>(&info));
  spoolerJob_ = jobId_ != 0;
  return spoolerJob_;
}

BOOL SessionHost::EndSpoolerJob() {
  // Cleared before the call, so the destructor does not end the job a second time even when
  // EndDocPrinter fails.
  spoolerJob_ = false;
  return EndDocPrinter(hPrinter_);
}

BOOL SessionHost::StartDoc(LPCWSTR pszDoc, DWORD dwJobId) {
  return Ddi<BOOL (*)(SURFOBJ*, LPWSTR, DWORD)>(INDEX_DrvStartDoc)(pso_, const_cast<LPWSTR>(pszDoc), dwJobId);
}
BOOL SessionHost::StartPage() { return Ddi<BOOL (*)(SURFOBJ*)>(INDEX_DrvStartPage)(pso_); }
BOOL SessionHost::SendPage() { return Ddi<BOOL (*)(SURFOBJ*)>(INDEX_DrvSendPage)(pso_); }
BOOL SessionHost::EndDoc(FLONG fl) { return Ddi<BOOL (*)(SURFOBJ*, FLONG)>(INDEX_DrvEndDoc)(pso_, fl); }

void SessionHost::DisableSurface() {
  if (pso_ != nullptr) EngUnlockSurface(pso_);
  pso_ = nullptr;
  if (hsurf_ != nullptr && pdev_ != nullptr) Ddi<VOID (*)(DHPDEV)>(INDEX_DrvDisableSurface)(reinterpret_cast<DHPDEV>(pdev_));
  hsurf_ = nullptr;
}

void SessionHost::DisablePdev() {
  if (pdev_ != nullptr) Ddi<VOID (*)(DHPDEV)>(INDEX_DrvDisablePDEV)(reinterpret_cast<DHPDEV>(pdev_));
  pdev_ = nullptr;
}

// Needs an enabled device. Enable writes the new one to pdev_, so the old handles are kept in
// locals until DrvResetPDEV has seen both devices.
BOOL SessionHost::Reset(DEVMODEW* devmode) {
  PDEV* pdevOld = pdev_;
  HSURF hsurfOld = hsurf_;
  SURFOBJ* psoOld = pso_;
  pdev_ = nullptr;
  PDEV* pdevNew = Enable(devmode);
  if (pdevNew == nullptr) {
    // Enable failed before it could repoint the engine device, so restoring pdev_ is enough.
    pdev_ = pdevOld;
    return FALSE;
  }
  if (!Ddi<BOOL (*)(DHPDEV, DHPDEV)>(INDEX_DrvResetPDEV)(reinterpret_cast<DHPDEV>(pdevOld), reinterpret_cast<DHPDEV>(pdevNew))) {
    DisablePdev();
    pdev_ = pdevOld;
    // Enable had already pointed the engine device at the new device.
    EngCtl_SetDevicePdev(hdev_, reinterpret_cast<DHPDEV>(pdevOld));
    return FALSE;
  }
  if (psoOld != nullptr) EngUnlockSurface(psoOld);
  if (hsurfOld != nullptr) Ddi<VOID (*)(DHPDEV)>(INDEX_DrvDisableSurface)(reinterpret_cast<DHPDEV>(pdevOld));
  Ddi<VOID (*)(DHPDEV)>(INDEX_DrvDisablePDEV)(reinterpret_cast<DHPDEV>(pdevOld));
  hsurf_ = nullptr;
  pso_ = nullptr;
  // The old device is gone by now, so a FALSE from here leaves the new device in pdev_.
  return EnableSurface() != nullptr;
}

// Needs a locked surface from EnableSurface and does not start a spooler job. The first failing
// call returns FALSE at once, without EndDoc. With 0 pages only StartDoc and EndDoc run.
BOOL SessionHost::PrintJob(DWORD cPages) {
  if (!StartDoc()) return FALSE;
  auto bitBlt = Ddi<BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                             POINTL*, ROP4)>(INDEX_DrvBitBlt);
  auto paint = Ddi<BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX)>(INDEX_DrvPaint);
  for (DWORD page = 0; page < cPages; ++page) {
    if (!StartPage()) return FALSE;
    // Right and bottom are exclusive: 110 - 10 by 60 - 10 gives 100 by 50 pixels.
    RECTL rcl = {10, 10, 110, 60};
    if (!bitBlt(pso_, nullptr, nullptr, nullptr, nullptr, &rcl, nullptr, nullptr, nullptr, nullptr, 0xF0F0)) return FALSE;
    if (!paint(pso_, nullptr, nullptr, nullptr, 0x0D0D)) return FALSE;
    if (!SendPage()) return FALSE;
  }
  return EndDoc();
}
