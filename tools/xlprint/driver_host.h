// The host side of the driver interface: what the print subsystem and the graphics engine do for
// a driver. It loads the driver file from the driver directory, installs an emulated printer,
// enables the device and its surface, and runs the document calls; every DDI call goes through
// the table the driver handed over and can be traced.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/xlprint/driver_exports.h"
#include "plat/ddi.h"
#include "plat/engine.h"

// XL_DRIVER_DIR when set, else <directory of this program>/../driver: the build tree's layout.
std::string DefaultDriverDirectory();

struct DriverHostSetup {
  std::string driverDir;          // Unix path of the driver directory
  std::u16string printerName;
  std::u16string dataFile;        // the model's printer description file, e.g. KYQ2048.QMD
  bool verbose = false;           // trace every DDI call on stderr
  // Diagnostic: the free physical memory the machine reports while the driver is open (0: the
  // machine's own figure). Little of it makes a renderer band the page for the engine.
  unsigned long long availableMemory = 0;
  // Dependent files of the installed driver beyond its own (add-in description files, .ZPI),
  // bare names taken from the driver directory.
  std::vector<std::u16string> dependentFiles = {};
  // Tests that link the driver's components instead of loading the driver file name its entry
  // here; the driver file is then not loaded.
  PFN_DrvEnableDriver linkedEnableDriver = nullptr;
  // With a linked entry, the host table of the same linked driver.
  const XlHostExports* linkedHostExports = nullptr;
};

class DriverHost {
 public:
  DriverHost() = default;
  ~DriverHost();
  DriverHost(const DriverHost&) = delete;
  DriverHost& operator=(const DriverHost&) = delete;

  // Loads the driver file and installs the printer. FALSE with *error on failure.
  bool Open(const DriverHostSetup& setup, std::string* error);
  // DrvEnablePDEV (devmode may be null: the printer's), DrvCompletePDEV, DrvEnableSurface.
  bool EnableDevice(DEVMODEW* devmode, std::string* error);
  // An application's reset of the device between pages, as the engine carries it out: a new
  // device from the devmode (DrvEnablePDEV), DrvResetPDEV from the old one to it,
  // DrvCompletePDEV, DrvEnableSurface, then the old surface and device disabled. The document
  // goes on on the new device. On failure the old device stays.
  bool ResetDevice(DEVMODEW* devmode, std::string* error);
  // The application's context asks for colour management done by the device: the engine has the
  // driver make the device's colour transform from the context's sRGB profile to the printer's
  // profile (a file of the colour folder) and attaches it to the brushes and translations it
  // builds. It is made again on the new device of a reset and deleted when the device goes.
  bool BeginApplicationIcm(const std::u16string& deviceProfile, std::string* error);
  // The spooler job and DrvStartDoc; DrvStartPage; DrvSendPage; DrvEndDoc and the spooler's end.
  bool StartDocument(const std::u16string& name, std::string* error);
  bool StartPage(std::string* error);
  bool SendPage(std::string* error);
  // The band loop of a banding surface: DrvStartBanding gives the first band's origin on the
  // page, DrvNextBand the next one, (-1, -1) once the driver has ended the page itself.
  bool IsBandingSurface() const;
  bool StartBanding(POINTL* origin, std::string* error);
  bool NextBand(POINTL* origin, std::string* error);
  bool EndDocument(bool abort, std::string* error);
  // Surface and device released, driver disabled and unloaded (also done by the destructor).
  void Close();

  // The DDI function of an index, or null.
  template <class Fn>
  Fn Ddi(ULONG iFunc) const {
    if (iFunc < byIndex_.size()) return reinterpret_cast<Fn>(byIndex_[iFunc]);
    for (ULONG i = 0; i < ded_.c; ++i) {
      if (ded_.pdrvfn[i].iFunc == iFunc) return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(ded_.pdrvfn[i].pfn));
    }
    return nullptr;
  }
  // Traces one DDI call and its answer under verbose; returns ok.
  bool Traced(const char* name, bool ok, const std::string& detail = std::string()) const;
  // "DrvTextOut failed: error 120 (the driver does not provide this call yet)".
  static std::string DdiFailure(const char* name, DWORD error);

  const DRVENABLEDATA& table() const { return ded_; }
  bool applicationIcm() const { return !icmProfile_.empty(); }
  HMODULE driverModule() const { return driver_; }
  // The driver's host table: the linked one, or the loaded driver file's.
  const XlHostExports* hostExports() const {
    return setup_.linkedEnableDriver != nullptr ? setup_.linkedHostExports : XlHostExportsOf(driver_);
  }
  const std::u16string& printerName() const { return setup_.printerName; }
  SURFOBJ* surface() const { return pso_; }
  HDEV engineDevice() const { return hdev_; }
  HANDLE printer() const { return hPrinter_; }
  const GDIINFO& gdiInfo() const { return gdiInfo_; }
  const DEVINFO& devInfo() const { return devInfo_; }
  bool verbose() const { return setup_.verbose; }
  std::vector<BYTE> JobBytes() const;
  unsigned long long JobByteCount() const;
  DWORD pagesSent() const { return pagesSent_; }

 private:
  bool MakeApplicationIcm(std::string* error);
  void EndApplicationIcm();
  std::u16string icmProfile_;
  DriverHostSetup setup_;
  HMODULE driver_ = nullptr;
  DRVENABLEDATA ded_{};
  // The driver's function of each DDI index, its table's first entry for it: every drawing call
  // asks for one.
  std::array<void (*)(), INDEX_LAST + 1> byIndex_{};
  bool driverEnabled_ = false;
  HDEV hdev_ = nullptr;
  HANDLE hPrinter_ = nullptr;
  bool printerInstalled_ = false;
  DHPDEV dhpdev_ = nullptr;
  HSURF hsurf_ = nullptr;
  SURFOBJ* pso_ = nullptr;
  DWORD jobId_ = 0;
  bool documentStarted_ = false;
  DWORD pagesSent_ = 0;
  GDIINFO gdiInfo_{};
  DEVINFO devInfo_{};
};
