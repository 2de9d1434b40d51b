// The installed driver of a printer and the driver directory.
#include <cstring>

#include "platform/spooler/spooler_state.h"

using namespace xlspl;

namespace {

// Answers driver queries from the setup stored with the printer. GetPrinterDriverW validates
// handle and level under the spooler lock, then hands PackAnswer a fill function that packs the
// strings and copies one fixed record. GetPrinterDriverDirectoryW returns a single string and does
// its own size check. Both report failure through SetLastError and a FALSE result.
constexpr const char16_t* kEnvironment = u"Windows NT x86";

}  // namespace

BOOL GetPrinterDriverW(HANDLE hPrinter, LPCWSTR, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf, LPDWORD pcbNeeded) {
  State& s = Spooler();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  DWORD error = 0;
  if (InjectedFailure(XL_SPL_GET_PRINTER_DRIVER, &error)) {
    SetLastError(error);
    return FALSE;
  }
  Handle* handle = FindHandle(hPrinter);
  Printer* p = handle != nullptr && !handle->printer.empty() ? FindPrinter(handle->printer) : nullptr;
  if (p == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Must come before kFixed[Level] is read, since the table ends at index 6.
  if (Level < 1 || Level > 6) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  const XlPrinterSetup& su = p->setup;
  // Indexed directly by level; slot 0 is a filler.
  static constexpr DWORD kFixed[7] = {0, sizeof(DRIVER_INFO_1W), sizeof(DRIVER_INFO_2W), sizeof(DRIVER_INFO_3W),
                                      sizeof(DRIVER_INFO_4W), sizeof(DRIVER_INFO_5W), sizeof(DRIVER_INFO_6W)};
  // The fill function may be given a null out, so strings are packed in either case and each copy
  // of the fixed record is guarded.
  return PackAnswer(pDriverInfo, cbBuf, pcbNeeded, kFixed[Level], [&](InfoPacker& k, BYTE* out) {
    // Every level starts with the same members as level 6 (level 1 only with the name), so one
    // record is filled and the level's part of it copied.
    DRIVER_INFO_6W info = {};
    // Level 5 departs from the common prefix after the config file, where numbers follow instead
    // of a help file pointer, so it needs a record of its own.
    DRIVER_INFO_5W five = {};
    if (Level == 1) {
      DRIVER_INFO_1W one = {k.String(su.driverName)};
      if (out != nullptr) std::memcpy(out, &one, sizeof(one));
      return;
    }
    info.cVersion = 3;
    info.pName = k.String(su.driverName);
    info.pEnvironment = k.String(kEnvironment);
    info.pDriverPath = k.String(DriverFilePath(su.driverFile));
    info.pDataFile = k.String(DriverFilePath(su.dataFile));
    info.pConfigFile = k.String(DriverFilePath(su.configFile));
    if (Level == 5) {
      five.cVersion = info.cVersion;
      five.pName = info.pName;
      five.pEnvironment = info.pEnvironment;
      five.pDriverPath = info.pDriverPath;
      five.pDataFile = info.pDataFile;
      five.pConfigFile = info.pConfigFile;
      five.dwConfigVersion = 1;
      five.dwDriverVersion = 1;
      if (out != nullptr) std::memcpy(out, &five, sizeof(five));
      return;
    }
    // Strings are packed only from the level that has a member for them; otherwise the answer
    // would carry text that no returned pointer refers to.
    if (Level >= 3) {
      info.pHelpFile = k.String(DriverFilePath(su.helpFile));
      std::vector<std::u16string> dependent;
      for (const std::u16string& f : su.dependentFiles) dependent.push_back(DriverFilePath(f));
      info.pDependentFiles = k.MultiString(dependent);
      info.pMonitorName = k.String(su.monitorName);
      info.pDefaultDataType = k.String(su.defaultDataType);
    }
    if (Level >= 4) info.pszzPreviousNames = k.MultiString({});
    if (Level == 6) {
      info.dwlDriverVersion = 0x0003000000000000ull;
      info.pszMfgName = k.String(u"Kyrel");
      info.pszProvider = k.String(u"Kyrel");
    }
    // Copies just the level's leading part of the level 6 record. Level 2, for example, stops
    // after pConfigFile.
    if (out != nullptr) std::memcpy(out, &info, kFixed[Level]);
  });
}

BOOL GetPrinterDriverDirectoryW(LPCWSTR, LPCWSTR, DWORD Level, LPBYTE pDriverDirectory, DWORD cbBuf,
                                LPDWORD pcbNeeded) {
  State& s = Spooler();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  if (Level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // This call takes the spooler lock again, which works because the mutex is recursive.
  const std::u16string dir = XlSpoolerDriverDirectory();
  // Counts bytes including the terminator: a directory of 6 characters needs (6 + 1) * 2 = 14.
  const DWORD needed = static_cast<DWORD>((dir.size() + 1) * sizeof(WCHAR));
  if (pcbNeeded != nullptr) *pcbNeeded = needed;
  if (pDriverDirectory == nullptr || cbBuf < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(pDriverDirectory, dir.c_str(), needed);
  return TRUE;
}
