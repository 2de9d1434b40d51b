/*
 * Runs a printer driver the way the graphics engine would: it loads the driver, calls its DDI
 * entries in order and sends the job through the spooler. Open comes first, then EnableDevice,
 * then StartDocument, the pages and EndDocument; Close undoes whatever was reached. The entries
 * are called through a table indexed by function number, filled in Open. The device handles, the
 * locked surface and the colour profile are shared by the methods, and ResetDevice replaces the
 * device in the middle of a document.
 */
#include "tools/xlprint/driver_host.h"

#include "tools/xlprint/shown_text.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "contracts/config/description_properties.h"
#include "plat/engine_builders.h"
#include "plat/engine_control.h"
#include "plat/kernel_control.h"
#include "plat/kernel.h"
#include "plat/path_translation.h"
#include "plat/spooler.h"
#include "plat/spooler_control.h"

namespace {

// The engine version this host offers: the newest the driver knows.
constexpr ULONG kEngineVersion = DDI_DRIVER_VERSION_NT5_01;
// DrvEndDoc flag of a job the application abandoned.
constexpr FLONG kAbortDocument = 0x0001;
constexpr LONG kLastBand = -1;  // both origin words once the page has no more bands
// The sRGB profile of the colour folder: the colour space of an application's context.
constexpr const WCHAR* kSourceProfile = u"SRGBCO~1.ICM";
// The driver package's common name, for a description that names no model.
constexpr const char16_t* kCommonDriverName = u"Kyrel XL Driver";

// The driver name a printer of this description is installed under: the installer lists each
// model under its own name, the model name its description carries.
std::u16string InstalledDriverName(const XlHostExports* driver, const std::string& driverDir,
                                   const std::u16string& dataFile) {
  if (driver == nullptr) return kCommonDriverName;
  const std::u16string path = XlWindowsPathFromUnix(driverDir) + u"\\" + dataFile;
  PrinterDescription* description = driver->AcquireDescription(path.c_str(), nullptr);
  if (description == nullptr) return kCommonDriverName;
  // The name is copied into a string before the description is released, so the result does not
  // depend on the description's storage.
  const auto* name = reinterpret_cast<const WCHAR*>(driver->GetDescriptionProperty(description, QMD_PROP_MODEL_NAME));
  std::u16string result = name != nullptr && name[0] != u'\0' ? std::u16string(name) : kCommonDriverName;
  driver->ReleaseDescription(description);
  return result;
}

// The numbers are Win32 error codes. Zero has a text of its own because the callers clear the last
// error before a driver call: a driver that fails without setting one is reported as such, not
// with a stale code.
const char* ErrorMeaning(DWORD error) {
  switch (error) {
    case 0: return "no error code given";
    case 8: return "out of memory";
    case 63: return "the print job was cancelled";
    case 29: return "the output could not be written";
    case 87: return "invalid parameter";
    case 112: return "the disk is full";
    case 119: return "unsupported engine version";
    case 120: return "the driver does not provide this call yet";
    default: return "driver error";
  }
}

}  // namespace

// A non-empty XL_DRIVER_DIR wins. Otherwise the directory is found beside the program's own:
// /opt/xl/bin/xlprint loses its file name, then "bin", and gives /opt/xl/driver. If the link
// cannot be read, the relative path "driver" is used.
std::string DefaultDriverDirectory() {
  if (const char* env = std::getenv("XL_DRIVER_DIR"); env != nullptr && env[0] != 0) return env;
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "driver";
  // readlink writes no terminating zero, so the string is built from the returned length.
  std::string path(self, static_cast<std::size_t>(n));
  std::string bin = path.substr(0, path.find_last_of('/'));
  return bin.substr(0, bin.find_last_of('/')) + "/driver";
}

// For example, DrvStartPage with error 112 gives "DrvStartPage failed: error 112 (the disk is
// full)".
std::string DriverHost::DdiFailure(const char* name, DWORD error) {
  return std::string(name) + " failed: error " + std::to_string(error) + " (" + ErrorMeaning(error) + ")";
}

// Returns ok unchanged, so a call can be traced inside the condition that tests it. On failure the
// trace reads the last error, so nothing that may change it should come between the driver call
// and this one.
bool DriverHost::Traced(const char* name, bool ok, const std::string& detail) const {
  if (setup_.verbose) {
    // The detail may quote the job's text or a face name: shown escaped, on one line.
    std::fprintf(stderr, "ddi: %s%s%s -> %s\n", name, detail.empty() ? "" : " ", Shown(detail).c_str(),
                 ok ? "ok" : ("FALSE, error " + std::to_string(GetLastError())).c_str());
  }
  return ok;
}

DriverHost::~DriverHost() { Close(); }

// A failure returns at once and leaves what was already acquired in the members; the flags and
// handles tell Close what to release.
bool DriverHost::Open(const DriverHostSetup& setup, std::string* error) {
  setup_ = setup;
  XlSetSystemModuleDirectory(setup.driverDir);
  XlSetAvailablePhysicalMemory(static_cast<SIZE_T>(setup.availableMemory));
  XlSpoolerSetDriverDirectory(XlWindowsPathFromUnix(setup.driverDir));

  // An entry point linked into the program takes precedence. No library is loaded then, driver_
  // stays null, and Close has nothing to free.
  PFN_DrvEnableDriver enable = setup.linkedEnableDriver;
  if (enable == nullptr) {
    std::u16string driverFile = XlWindowsPathFromUnix(setup.driverDir) + u"\\libxldrv.so";
    driver_ = LoadLibraryW(driverFile.c_str());
    if (driver_ == nullptr) {
      *error = "cannot load the driver file " + XlUtf8FromUtf16(driverFile) + " (error " + std::to_string(GetLastError()) + ")";
      return false;
    }
    enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(driver_, "DrvEnableDriver"));
    if (enable == nullptr) {
      *error = "the driver file lacks DrvEnableDriver";
      return false;
    }
  }
  SetLastError(0);
  // Success alone is not enough: an empty function table would leave nothing to call.
  const bool enabled = enable(kEngineVersion, sizeof ded_, &ded_) && ded_.pdrvfn != nullptr && ded_.c != 0;
  Traced("DrvEnableDriver", enabled, "version 0x30100");
  if (!enabled) {
    *error = DdiFailure("DrvEnableDriver", GetLastError());
    return false;
  }
  driverEnabled_ = true;
  // Runs from the last entry to the first, so if an index occurs twice, the entry nearer the start
  // overwrites the later one and wins. Indices beyond the array are skipped.
  for (ULONG i = ded_.c; i-- > 0;)
    if (ded_.pdrvfn[i].iFunc < byIndex_.size())
      byIndex_[ded_.pdrvfn[i].iFunc] = reinterpret_cast<void (*)()>(ded_.pdrvfn[i].pfn);
  hdev_ = EngCtl_CreateDevice(&ded_);
  if (hdev_ == nullptr) {
    *error = "the engine could not create a device for the driver";
    return false;
  }

  XlPrinterSetup printer;
  printer.name = setup.printerName;
  printer.driverName = InstalledDriverName(hostExports(), setup.driverDir, setup.dataFile);
  printer.dataFile = setup.dataFile;
  printer.dependentFiles = setup.dependentFiles;
  if (!XlSpoolerInstallPrinter(printer)) {
    *error = "cannot install the printer '" + XlUtf8FromUtf16(setup.printerName) + "'";
    return false;
  }
  // Set before the printer is opened, so that Close removes the installed printer even if opening
  // it fails.
  printerInstalled_ = true;
  if (!OpenPrinterW(const_cast<LPWSTR>(setup.printerName.c_str()), &hPrinter_, nullptr)) {
    *error = "cannot open the printer '" + XlUtf8FromUtf16(setup.printerName) + "' (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

// Needs the engine device and printer handle from Open. The driver's device is made first, tied to
// the engine's device and completed, and only then asked for its surface. On failure the handles
// made so far stay in the members for Close.
bool DriverHost::EnableDevice(DEVMODEW* devmode, std::string* error) {
  auto enablePdev = Ddi<DHPDEV (*)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE)>(
      INDEX_DrvEnablePDEV);
  auto completePdev = Ddi<VOID (*)(DHPDEV, HDEV)>(INDEX_DrvCompletePDEV);
  auto enableSurface = Ddi<HSURF (*)(DHPDEV)>(INDEX_DrvEnableSurface);
  if (enablePdev == nullptr || completePdev == nullptr || enableSurface == nullptr) {
    *error = "the driver's table lacks the device entries";
    return false;
  }
  HSURF patterns[HS_DDI_MAX] = {};
  // A copy, because the entry takes this name through a pointer to writable text.
  std::u16string deviceName = setup_.printerName;
  SetLastError(0);
  dhpdev_ = enablePdev(devmode, const_cast<LPWSTR>(setup_.printerName.c_str()), HS_DDI_MAX, patterns, sizeof gdiInfo_,
                       reinterpret_cast<ULONG*>(&gdiInfo_), sizeof devInfo_, &devInfo_, hdev_, deviceName.data(), hPrinter_);
  if (!Traced("DrvEnablePDEV", dhpdev_ != nullptr)) {
    *error = DdiFailure("DrvEnablePDEV", GetLastError());
    return false;
  }
  EngCtl_SetDevicePdev(hdev_, dhpdev_);
  completePdev(dhpdev_, hdev_);
  Traced("DrvCompletePDEV", true);
  SetLastError(0);
  hsurf_ = enableSurface(dhpdev_);
  if (!Traced("DrvEnableSurface", hsurf_ != nullptr)) {
    *error = DdiFailure("DrvEnableSurface", GetLastError());
    return false;
  }
  // The engine draws for the driver through the device's palette, not the default one of the
  // surface's format: a colour device's palette orders its channels as the device does.
  EngCtl_SetSurfacePalette(hsurf_, devInfo_.hpalDefault);
  // The locked surface object is what the document, page and band entries receive; it stays locked
  // until Close or ResetDevice.
  pso_ = EngLockSurface(hsurf_);
  if (pso_ == nullptr) {
    *error = "the engine cannot lock the device surface";
    return false;
  }
  if (setup_.verbose) {
    std::fprintf(stderr, "xlprint: device %ux%u pixels at %u x %u dpi, surface format %u, dither format %u, %u resident fonts\n",
                 gdiInfo_.ulHorzRes, gdiInfo_.ulVertRes, gdiInfo_.ulLogPixelsX, gdiInfo_.ulLogPixelsY,
                 pso_->iBitmapFormat, devInfo_.iDitherFormat, static_cast<unsigned>(devInfo_.cFonts));
  }
  return true;
}

// Builds a complete second device while the old one stays in the members, and switches only when
// the new surface is locked. A failure before that point releases the new parts in reverse order
// and leaves the members on the old device. Needs a device from EnableDevice.
bool DriverHost::ResetDevice(DEVMODEW* devmode, std::string* error) {
  auto enablePdev = Ddi<DHPDEV (*)(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE)>(
      INDEX_DrvEnablePDEV);
  auto resetPdev = Ddi<BOOL (*)(DHPDEV, DHPDEV)>(INDEX_DrvResetPDEV);
  auto completePdev = Ddi<VOID (*)(DHPDEV, HDEV)>(INDEX_DrvCompletePDEV);
  auto enableSurface = Ddi<HSURF (*)(DHPDEV)>(INDEX_DrvEnableSurface);
  auto disableSurface = Ddi<VOID (*)(DHPDEV)>(INDEX_DrvDisableSurface);
  auto disablePdev = Ddi<VOID (*)(DHPDEV)>(INDEX_DrvDisablePDEV);
  if (enablePdev == nullptr || resetPdev == nullptr || completePdev == nullptr || enableSurface == nullptr) {
    *error = "the driver's table lacks the device reset entries";
    return false;
  }
  HDEV hdev = EngCtl_CreateDevice(&ded_);
  if (hdev == nullptr) {
    *error = "the engine could not create a device for the reset";
    return false;
  }
  // Local copies keep gdiInfo_ and devInfo_ describing the old device until the switch.
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  HSURF patterns[HS_DDI_MAX] = {};
  std::u16string deviceName = setup_.printerName;
  SetLastError(0);
  DHPDEV dhpdev = enablePdev(devmode, const_cast<LPWSTR>(setup_.printerName.c_str()), HS_DDI_MAX, patterns, sizeof gdiInfo,
                             reinterpret_cast<ULONG*>(&gdiInfo), sizeof devInfo, &devInfo, hdev, deviceName.data(), hPrinter_);
  if (!Traced("DrvEnablePDEV", dhpdev != nullptr, "for the reset")) {
    *error = DdiFailure("DrvEnablePDEV", GetLastError());
    EngCtl_DeleteDevice(hdev);
    return false;
  }
  SetLastError(0);
  // The old device goes first and the new one second: the driver carries its state over from the
  // one to the other, so the old must still be enabled here.
  if (!Traced("DrvResetPDEV", resetPdev(dhpdev_, dhpdev) != FALSE)) {
    *error = DdiFailure("DrvResetPDEV", GetLastError());
    disablePdev(dhpdev);
    EngCtl_DeleteDevice(hdev);
    return false;
  }
  EngCtl_SetDevicePdev(hdev, dhpdev);
  completePdev(dhpdev, hdev);
  Traced("DrvCompletePDEV", true);
  SetLastError(0);
  HSURF hsurf = enableSurface(dhpdev);
  if (hsurf != nullptr) EngCtl_SetSurfacePalette(hsurf, devInfo.hpalDefault);
  SURFOBJ* pso = hsurf != nullptr ? EngLockSurface(hsurf) : nullptr;
  // One test covers both steps, since pso is null when the surface was not made and when it could
  // not be locked; the message below tells the two apart.
  if (!Traced("DrvEnableSurface", pso != nullptr)) {
    *error = hsurf == nullptr ? DdiFailure("DrvEnableSurface", GetLastError()) : "the engine cannot lock the new device surface";
    if (hsurf != nullptr) disableSurface(dhpdev);
    disablePdev(dhpdev);
    EngCtl_DeleteDevice(hdev);
    return false;
  }
  // The old device goes; the document continues on the new one.
  EndApplicationIcm();
  // Taken down in the reverse of the set-up order: lock, surface, driver device, engine device.
  // Each step still needs the handle that the next one releases.
  EngUnlockSurface(pso_);
  disableSurface(dhpdev_);
  Traced("DrvDisableSurface", true, "of the old device");
  disablePdev(dhpdev_);
  Traced("DrvDisablePDEV", true, "of the old device");
  EngCtl_DeleteDevice(hdev_);
  hdev_ = hdev;
  dhpdev_ = dhpdev;
  hsurf_ = hsurf;
  pso_ = pso;
  gdiInfo_ = gdiInfo;
  devInfo_ = devInfo;
  if (setup_.verbose) {
    std::fprintf(stderr, "xlprint: device reset to %ux%u pixels\n", gdiInfo_.ulHorzRes, gdiInfo_.ulVertRes);
  }
  // The transform belonged to the old device, so it is made again from the remembered profile; an
  // empty profile means none was asked for. A false from here comes after the switch, with the new
  // device already in place.
  return icmProfile_.empty() || MakeApplicationIcm(error);
}

bool DriverHost::BeginApplicationIcm(const std::u16string& deviceProfile, std::string* error) {
  EndApplicationIcm();
  // Remembered apart from the transform itself, so that ResetDevice can make the transform again
  // for a new device.
  icmProfile_ = deviceProfile;
  return MakeApplicationIcm(error);
}

bool DriverHost::MakeApplicationIcm(std::string* error) {
  // The engine offers device colour management only to a driver that declares it.
  if ((devInfo_.flGraphicsCaps & GCAPS_ICM) == 0) {
    *error = "the device does not manage colours itself (a monochrome model, or no colour transform entries)";
    return false;
  }
  SetLastError(0);
  const bool made = EngBld_BeginDeviceIcm(&ded_, dhpdev_, kSourceProfile, icmProfile_.c_str()) != FALSE;
  if (!Traced("DrvIcmCreateColorTransform", made, XlUtf8FromUtf16(icmProfile_))) {
    *error = "no colour transform to the profile '" + XlUtf8FromUtf16(icmProfile_) +
             "' (a profile of the colour folder the driver accepts)";
    return false;
  }
  return true;
}

// Does nothing when the engine holds no transform, so it can be called at any time. It leaves
// icmProfile_ alone, which ResetDevice relies on.
void DriverHost::EndApplicationIcm() {
  if (EngBld_DeviceIcmTransform() == nullptr) return;
  Traced("DrvIcmDeleteColorTransform", EngBld_EndDeviceIcm() != FALSE);
}

// The spooler's job is opened before the driver hears of the document, because DrvStartDoc takes
// the job number.
bool DriverHost::StartDocument(const std::u16string& name, std::string* error) {
  DOC_INFO_1W info{const_cast<LPWSTR>(name.c_str()), nullptr, const_cast<LPWSTR>(u"RAW")};
  jobId_ = StartDocPrinterW(hPrinter_, 1, reinterpret_cast<LPBYTE>(&info));
  if (jobId_ == 0) {
    *error = "the spooler refused the job (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // Set before DrvStartDoc, so that if the driver refuses the document, EndDocument or Close still
  // ends the spooler's job.
  documentStarted_ = true;
  auto startDoc = Ddi<BOOL (*)(SURFOBJ*, LPWSTR, DWORD)>(INDEX_DrvStartDoc);
  SetLastError(0);
  if (!Traced("DrvStartDoc", startDoc(pso_, const_cast<LPWSTR>(name.c_str()), jobId_), "job " + std::to_string(jobId_))) {
    *error = DdiFailure("DrvStartDoc", GetLastError());
    return false;
  }
  return true;
}

bool DriverHost::StartPage(std::string* error) {
  SetLastError(0);
  if (!Traced("DrvStartPage", Ddi<BOOL (*)(SURFOBJ*)>(INDEX_DrvStartPage)(pso_))) {
    *error = DdiFailure("DrvStartPage", GetLastError());
    return false;
  }
  return true;
}

bool DriverHost::SendPage(std::string* error) {
  SetLastError(0);
  if (!Traced("DrvSendPage", Ddi<BOOL (*)(SURFOBJ*)>(INDEX_DrvSendPage)(pso_))) {
    *error = DdiFailure("DrvSendPage", GetLastError());
    return false;
  }
  // Counts only pages the driver accepted. On a banding surface the count is raised in NextBand
  // instead.
  ++pagesSent_;
  return true;
}

// Tells which way a page ends: with SendPage, or with StartBanding followed by NextBand until the
// bands run out.
bool DriverHost::IsBandingSurface() const {
  return hsurf_ != nullptr && EngCtl_IsBandingSurface(hsurf_) != FALSE;
}

bool DriverHost::StartBanding(POINTL* origin, std::string* error) {
  *origin = POINTL{0, 0};
  auto start = Ddi<BOOL (*)(SURFOBJ*, POINTL*)>(INDEX_DrvStartBanding);
  auto next = Ddi<BOOL (*)(SURFOBJ*, POINTL*)>(INDEX_DrvNextBand);
  // Both entries are checked although only one is called here, because NextBand calls its entry
  // without a test.
  if (start == nullptr || next == nullptr) {
    *error = "the driver marks a banding surface but lacks the band entries";
    return false;
  }
  SetLastError(0);
  if (!Traced("DrvStartBanding", start(pso_, origin) != FALSE)) {
    *error = DdiFailure("DrvStartBanding", GetLastError());
    return false;
  }
  return true;
}

bool DriverHost::NextBand(POINTL* origin, std::string* error) {
  SetLastError(0);
  const bool ok = Ddi<BOOL (*)(SURFOBJ*, POINTL*)>(INDEX_DrvNextBand)(pso_, origin) != FALSE;
  if (!Traced("DrvNextBand", ok, std::to_string(origin->x) + "," + std::to_string(origin->y))) {
    *error = DdiFailure("DrvNextBand", GetLastError());
    return false;
  }
  // The driver ends the page by setting both words to -1, and only then does the page count. An
  // origin of 0,512 is just the next band and leaves the count as it was.
  if (origin->x == kLastBand && origin->y == kLastBand) ++pagesSent_;
  return true;
}

bool DriverHost::EndDocument(bool abort, std::string* error) {
  if (!documentStarted_) return true;
  // Cleared before anything can fail, so a second call, or Close afterwards, does not end the same
  // document twice.
  documentStarted_ = false;
  SetLastError(0);
  bool ok = Traced("DrvEndDoc", Ddi<BOOL (*)(SURFOBJ*, FLONG)>(INDEX_DrvEndDoc)(pso_, abort ? kAbortDocument : 0),
                   abort ? "abort" : "");
  // Saved at once, since EndDocPrinter may replace the last error. The spooler's job is ended even
  // when the driver failed, and the driver's error is the one reported. Close passes a null error
  // pointer, hence the tests below.
  DWORD endError = GetLastError();
  bool spoolerOk = EndDocPrinter(hPrinter_);
  if (!ok) {
    if (error != nullptr) *error = DdiFailure("DrvEndDoc", endError);
    return false;
  }
  if (!spoolerOk) {
    if (error != nullptr) *error = "the spooler could not end the job (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

// Both ask the spooler for its last job, not for jobId_, so they should be read before another job
// is started in the process.
std::vector<BYTE> DriverHost::JobBytes() const { return XlSpoolerLastJobBytes(); }
unsigned long long DriverHost::JobByteCount() const { return XlSpoolerLastJobByteCount(); }

// Releases in the reverse order of acquisition and clears each handle or flag as it goes, so a
// partly opened host is handled and a second call, such as the destructor's, finds nothing left to
// release. A document still open is ended as abandoned while its surface exists.
void DriverHost::Close() {
  if (documentStarted_) EndDocument(true, nullptr);
  EndApplicationIcm();
  icmProfile_.clear();
  if (pso_ != nullptr) EngUnlockSurface(pso_);
  pso_ = nullptr;
  if (hsurf_ != nullptr) {
    Ddi<VOID (*)(DHPDEV)>(INDEX_DrvDisableSurface)(dhpdev_);
    Traced("DrvDisableSurface", true);
  }
  hsurf_ = nullptr;
  if (dhpdev_ != nullptr) {
    Ddi<VOID (*)(DHPDEV)>(INDEX_DrvDisablePDEV)(dhpdev_);
    Traced("DrvDisablePDEV", true);
  }
  dhpdev_ = nullptr;
  if (hPrinter_ != nullptr) ClosePrinter(hPrinter_);
  hPrinter_ = nullptr;
  if (printerInstalled_) XlSpoolerRemovePrinter(setup_.printerName);
  printerInstalled_ = false;
  if (hdev_ != nullptr) EngCtl_DeleteDevice(hdev_);
  hdev_ = nullptr;
  // Comes after the devices are gone but before the function table is cleared, since the entry is
  // looked up in that table.
  if (driverEnabled_) {
    Ddi<VOID (*)()>(INDEX_DrvDisableDriver)();
    Traced("DrvDisableDriver", true);
  }
  driverEnabled_ = false;
  ded_ = DRVENABLEDATA{};
  byIndex_.fill(nullptr);
  // Unloaded after the last driver call, because the entries called above live in this library.
  if (driver_ != nullptr) FreeLibrary(driver_);
  driver_ = nullptr;
  if (setup_.availableMemory != 0) XlSetAvailablePhysicalMemory(0);
}
