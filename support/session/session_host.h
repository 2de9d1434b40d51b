// A host for device-session tests: a sample printer installed in the spooler stand-in, the driver
// enabled through DrvEnableDriver, an engine device, and the device's DDI calls made through the
// table the driver handed over, the way the engine makes them. Only DrvEnablePDEV differs: the
// host enables its devices through the filter router with its own device sources, so that the
// PDL module, the slot tables and the configuration object can be doubles without anything of
// the driver's changing for other hosts of the process.
#pragma once

#include <string>
#include <vector>

#include "contracts/device/pdev.h"
#include "contracts/device/device_sources.h"
#include "plat/ddi.h"
#include "plat/engine.h"
#include "plat/spooler.h"

class SessionHost {
 public:
  // Installs `printer` with the description `dataFile` of the build's driver directory. The
  // device takes its PDL table from the installed PDL module double and its slot tables from the
  // fake tables (the vector table filled).
  explicit SessionHost(const std::u16string& dataFile = u"KYQ2048.QMD",
                       const std::u16string& printer = u"Session Printer");
  ~SessionHost();
  SessionHost(const SessionHost&) = delete;
  SessionHost& operator=(const SessionHost&) = delete;

  // The DDI function of an index from the driver's table.
  template <class Fn>
  Fn Ddi(ULONG iFunc) const {
    for (ULONG i = 0; i < ded_.c; ++i) {
      if (ded_.pdrvfn[i].iFunc == iFunc) return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(ded_.pdrvfn[i].pfn));
    }
    return nullptr;
  }

  // DrvEnablePDEV (with `devmode` from the application, NULL for none) and DrvCompletePDEV.
  PDEV* Enable(DEVMODEW* devmode = nullptr);
  // Devices enabled from now on take the driver's own PDL module and slot sources.
  void UseDriverModule();
  // Devices enabled from now on create their configuration object with `create` (NULL: the
  // library's own).
  void SetConfigCreator(PFN_CreateConfig create) { sources_.pfnCreateConfig = create; }
  const DeviceSources& sources() const { return sources_; }
  HSURF EnableSurface();
  SURFOBJ* Surface() const { return pso_; }
  // The host's spooler job around a document (the print subsystem starts it before the driver).
  BOOL StartSpoolerJob(LPCWSTR pszDoc = u"Session document");
  BOOL EndSpoolerJob();
  DWORD spoolerJobId() const { return jobId_; }

  BOOL StartDoc(LPCWSTR pszDoc = u"Session document", DWORD dwJobId = 1);
  BOOL StartPage();
  BOOL SendPage();
  BOOL EndDoc(FLONG fl = 0);
  void DisableSurface();
  void DisablePdev();

  // The engine's sequence when the application changes the devmode inside a document: a new
  // device, DrvResetPDEV (old, new), the old surface and device disabled, the new surface
  // enabled. FALSE (the old device kept) when the new device or the reset fails.
  BOOL Reset(DEVMODEW* devmode = nullptr);

  // A whole job of `cPages` pages with one BitBlt and one TextOut-free paint per page.
  BOOL PrintJob(DWORD cPages);

  PDEV* pdev() const { return pdev_; }
  HANDLE printer() const { return hPrinter_; }
  HDEV engineDevice() const { return hdev_; }
  const GDIINFO& gdiInfo() const { return gdiInfo_; }
  const DEVINFO& devInfo() const { return devInfo_; }

 private:
  std::u16string printerName_;
  HANDLE hPrinter_ = nullptr;
  DRVENABLEDATA ded_{};
  DeviceSources sources_{};
  HDEV hdev_ = nullptr;
  PDEV* pdev_ = nullptr;
  HSURF hsurf_ = nullptr;
  SURFOBJ* pso_ = nullptr;
  bool spoolerJob_ = false;
  DWORD jobId_ = 0;
  GDIINFO gdiInfo_{};
  DEVINFO devInfo_{};
};

struct ConfigCreateParams;
struct DriverConfigInterface;
// The configuration object the host's devices get: the library's, with a zeroed device-option
// record where the library does not build one yet.
DriverConfigInterface* SessionCreateConfig(const ConfigCreateParams* params, DWORD mode);

// DrvEnableDriver for hosts that load no driver file and take the linked driver's table (the
// xlprint host library's linked mode): the driver's own table, except that its DrvEnablePDEV
// builds each device with SessionCreateConfig in place of the library's creation.
BOOL SessionEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);

// The build's driver directory in the platform's path form, and a file in it.
std::u16string SessionDriverDirectory();
// A scratch file path of the platform, unique per name, in the temporary folder.
std::u16string SessionScratchPath(const std::u16string& name);
// Reads a file of the platform whole (empty when it cannot be read).
std::vector<BYTE> SessionReadFile(const std::u16string& path);
bool SessionFileExists(const std::u16string& path);
