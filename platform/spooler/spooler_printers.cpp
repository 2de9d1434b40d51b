// Printers: installation, handles, printer information and devmodes.
#include <cstring>

#include "platform/spooler/spooler_state.h"

using namespace xlspl;

namespace {

// A devmode from a caller: its public part says how long it is.
bool DevmodeBytes(const DEVMODEW* dm, std::vector<BYTE>* out) {
  if (dm == nullptr) return false;
  // Public size plus private driver data: dmSize 220 and dmDriverExtra 1000 give 1220 bytes. The
  // caller must have that many readable bytes behind the pointer.
  const SIZE_T size = static_cast<SIZE_T>(dm->dmSize) + dm->dmDriverExtra;
  // The public part must reach at least to the end of dmFields, the same minimum DevmodeReadPublic
  // asks for.
  if (dm->dmSize < DMOFF_FIELDS + 4) return false;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(dm);
  out->assign(bytes, bytes + size);
  return true;
}

// Judges a devmode held as raw bytes. An empty one passes and means that the printer has none.
bool StoredDevmodeValid(const std::vector<BYTE>& dm) {
  if (dm.empty()) return true;
  if (dm.size() < DMOFF_FIELDS + 4) return false;
  // Both sizes are read low byte first: DC 00 is 220 and E8 03 is 1000, so the vector must hold at
  // least 1220 bytes. Extra bytes at the end are allowed.
  const SIZE_T size = static_cast<SIZE_T>(dm[DMOFF_SIZE] | (dm[DMOFF_SIZE + 1] << 8)) +
                      static_cast<SIZE_T>(dm[DMOFF_DRIVEREXTRA] | (dm[DMOFF_DRIVEREXTRA + 1] << 8));
  return size <= dm.size();
}

}  // namespace

// Installing under a name that folds to an existing one replaces that printer whole, including its
// stored data and per-user devmode. An empty name or a devmode shorter than it claims is refused
// with nothing changed.
BOOL XlSpoolerInstallPrinter(const XlPrinterSetup& setup) {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  if (setup.name.empty() || !StoredDevmodeValid(setup.devmode)) return FALSE;
  Printer printer;
  printer.setup = setup;
  printer.devmode = setup.devmode;
  Spooler().printers[Fold(setup.name)] = std::move(printer);
  return TRUE;
}

// Open handles hold the printer's name, not a pointer, so after removal their lookups find no
// printer and printer calls fail with ERROR_INVALID_HANDLE.
BOOL XlSpoolerRemovePrinter(const std::u16string& name) {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  return Spooler().printers.erase(Fold(name)) != 0 ? TRUE : FALSE;
}

void XlSpoolerSetDriverDirectory(const std::u16string& directory) {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  Spooler().driverDirectory = directory;
}

std::u16string XlSpoolerDriverDirectory() {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  // Builds the path of a one-letter file and cuts off the separator and that letter, so the
  // directory follows the same rule as the file paths. For example, C:\drv\x becomes C:\drv.
  std::u16string path = DriverFilePath(u"x");
  return path.substr(0, path.size() - 2);
}

ULONG XlSpoolerCallCount(XlSpoolerCall call) {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  // The range check keeps an unknown call kind from indexing past the counters; it reads as 0.
  return call < XL_SPL_CALL_KINDS ? Spooler().calls[call] : 0;
}

void XlSpoolerFailCall(XlSpoolerCall call, DWORD error, ULONG times) {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  // Replaces an earlier failure planned for the same call; the two do not add up.
  if (call < XL_SPL_CALL_KINDS) Spooler().failures[call] = Failure{error, times};
}

SIZE_T XlSpoolerOpenHandles() {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  return Spooler().handles.size();
}

std::vector<BYTE> XlSpoolerPrinterData(const std::u16string& printer, const std::u16string& value, DWORD* type,
                                       BOOL* present) {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  // The present flag separates a missing value from an empty one, since both return an empty
  // vector. The type is written only when the value exists.
  if (present != nullptr) *present = FALSE;
  Printer* p = FindPrinter(printer);
  if (p == nullptr) return {};
  auto it = p->data.find(Fold(value));
  if (it == p->data.end()) return {};
  if (type != nullptr) *type = it->second.type;
  if (present != nullptr) *present = TRUE;
  return it->second.bytes;
}

BOOL OpenPrinterW(LPCWSTR pPrinterName, HANDLE* phPrinter, LPPRINTER_DEFAULTSW) {
  State& s = Spooler();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  DWORD error = 0;
  if (InjectedFailure(XL_SPL_OPEN_PRINTER, &error)) {
    SetLastError(error);
    return FALSE;
  }
  if (phPrinter == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phPrinter = nullptr;
  const std::u16string name = FromWide(pPrinterName);
  // An empty name skips this lookup and opens the server itself.
  if (!name.empty() && FindPrinter(name) == nullptr) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  Handle* handle = new Handle;
  // Keeps the name as installed, not as the caller spelled it. A handle with an empty name is
  // accepted by EnumFormsW but refused by calls that need a printer.
  handle->printer = name.empty() ? std::u16string() : FindPrinter(name)->setup.name;
  s.handles.insert(handle);
  *phPrinter = handle;
  return TRUE;
}

BOOL ClosePrinter(HANDLE hPrinter) {
  State& s = Spooler();
  // EndDocPrinter takes this lock again when a document is still open, which relies on the mutex
  // being recursive.
  std::lock_guard<std::recursive_mutex> g(s.lock);
  Handle* handle = FindHandle(hPrinter);
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A document left open is ended with its handle, as the spooler does.
  if (handle->jobId != 0) EndDocPrinter(hPrinter);
  // Taken out of the set before it is freed, so the set never holds a dead pointer.
  s.handles.erase(handle);
  delete handle;
  return TRUE;
}

namespace {

// Returns null for an unknown handle, a server handle and a printer that has since been removed;
// callers report the three alike. The lock must be held while the result is used.
Printer* PrinterOf(HANDLE h) {
  Handle* handle = FindHandle(h);
  if (handle == nullptr || handle->printer.empty()) return nullptr;
  return FindPrinter(handle->printer);
}

// Adds 1 for each job on the printer that is neither ended nor aborted. The plain comparison
// suffices because jobs copy their printer name from the same setup that GetPrinterW passes in.
DWORD OpenJobs(const std::u16string& printer) {
  DWORD n = 0;
  for (const Job& j : Spooler().jobs) n += (!j.captured.ended && !j.captured.aborted && j.captured.printer == printer);
  return n;
}

}  // namespace

BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  State& s = Spooler();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  DWORD error = 0;
  if (InjectedFailure(XL_SPL_GET_PRINTER, &error)) {
    SetLastError(error);
    return FALSE;
  }
  Printer* p = PrinterOf(hPrinter);
  if (p == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const XlPrinterSetup& su = p->setup;
  switch (Level) {
    case 1:
      return PackAnswer(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_1W), [&](InfoPacker& k, BYTE* out) {
        PRINTER_INFO_1W info = {};
        info.Flags = 0x00800000;  // a printer, not a container
        // Joins name, driver and location with commas, which stay even when a part is empty:
        // "P,D," for a printer without a location.
        info.pDescription = k.String(su.name + u"," + su.driverName + u"," + su.location);
        info.pName = k.String(su.name);
        info.pComment = k.String(su.comment);
        if (out != nullptr) std::memcpy(out, &info, sizeof(info));
      });
    case 2:
      return PackAnswer(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_2W), [&](InfoPacker& k, BYTE* out) {
        PRINTER_INFO_2W info = {};
        info.pPrinterName = k.String(su.name);
        info.pShareName = k.String(su.shareName);
        info.pPortName = k.String(su.port);
        info.pDriverName = k.String(su.driverName);
        info.pComment = k.String(su.comment);
        info.pLocation = k.String(su.location);
        // Level 2 carries the printer's own devmode, not the per-user one, which is returned only
        // by level 9.
        info.pDevMode = k.Devmode(p->devmode);
        info.pPrintProcessor = k.String(u"winprint");
        info.pDatatype = k.String(su.defaultDataType);
        info.Attributes = su.attributes;
        info.Priority = 1;
        info.cJobs = OpenJobs(su.name);
        if (out != nullptr) std::memcpy(out, &info, sizeof(info));
      });
    case 4:
      return PackAnswer(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_4W), [&](InfoPacker& k, BYTE* out) {
        PRINTER_INFO_4W info = {};
        info.pPrinterName = k.String(su.name);
        info.Attributes = su.attributes;
        if (out != nullptr) std::memcpy(out, &info, sizeof(info));
      });
    case 5:
      return PackAnswer(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_5W), [&](InfoPacker& k, BYTE* out) {
        PRINTER_INFO_5W info = {};
        info.pPrinterName = k.String(su.name);
        info.pPortName = k.String(su.port);
        info.Attributes = su.attributes;
        info.DeviceNotSelectedTimeout = 15000;
        info.TransmissionRetryTimeout = 45000;
        if (out != nullptr) std::memcpy(out, &info, sizeof(info));
      });
    case 8:
    case 9: {
      // Levels 8 and 9 share one record shape and differ only in the devmode they carry: the
      // printer's own for 8, the per-user one for 9. The reference stays good because the lock is
      // held until the answer is packed.
      const std::vector<BYTE>& dm = Level == 8 ? p->devmode : p->userDevmode;
      return PackAnswer(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_8W), [&](InfoPacker& k, BYTE* out) {
        PRINTER_INFO_8W info = {};
        info.pDevMode = k.Devmode(dm);
        if (out != nullptr) std::memcpy(out, &info, sizeof(info));
      });
    }
    default:
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
  }
}

BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  State& s = Spooler();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  DWORD error = 0;
  if (InjectedFailure(XL_SPL_SET_PRINTER, &error)) {
    SetLastError(error);
    return FALSE;
  }
  Printer* p = PrinterOf(hPrinter);
  if (p == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Level 0 carries a command instead of a record. Values from 0 to 8 are accepted and leave the
  // stored state as it is.
  if (Level == 0) {
    if (Command > 8) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return TRUE;
  }
  // The remaining levels need a record and a zero command; this is tested before the level itself.
  if (pPrinter == nullptr || Command != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The new devmode is gathered here first, so a rejected one leaves the stored devmode untouched.
  std::vector<BYTE> dm;
  switch (Level) {
    case 2: {
      const PRINTER_INFO_2W* info = reinterpret_cast<const PRINTER_INFO_2W*>(pPrinter);
      // At level 2 a null member means leave as it is, while at levels 8 and 9 a null devmode
      // clears the stored one. The devmode is checked first, so a bad one also leaves comment and
      // location unchanged.
      if (info->pDevMode != nullptr) {
        if (!DevmodeBytes(info->pDevMode, &dm)) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return FALSE;
        }
        p->devmode = dm;
      }
      // Comment, location and devmode are the members taken from a level 2 record; a name or port
      // in it is not applied.
      if (info->pComment != nullptr) p->setup.comment = info->pComment;
      if (info->pLocation != nullptr) p->setup.location = info->pLocation;
      return TRUE;
    }
    case 8:
    case 9: {
      const PRINTER_INFO_8W* info = reinterpret_cast<const PRINTER_INFO_8W*>(pPrinter);
      // Clearing the per-user devmode makes later documents fall back to the printer's own in
      // StartDocPrinterW.
      if (info->pDevMode == nullptr) {
        (Level == 8 ? p->devmode : p->userDevmode).clear();
        return TRUE;
      }
      if (!DevmodeBytes(info->pDevMode, &dm)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      (Level == 8 ? p->devmode : p->userDevmode) = dm;
      return TRUE;
    }
    default:
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
  }
}
