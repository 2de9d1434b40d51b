// The printer side of the configuration object, through the spooler-handle layer: the printer
// handle opened on demand, the installed driver's paths and description file, printer-data
// values and the spooler forms.
#include <cstring>

#include "config/util/config_heap.h"
#include "config/object/config_object.h"
#include "config/object/config_printer.h"
#include "config/object/spooler_passthrough.h"
#include "config/qmd/qmd_names.h"
#include "config/spooler/spl_layer.h"
#include "plat/errors.h"
#include "plat/sync.h"

namespace {

// Up to 1000 tries with 10 ms between them, so one loop can block its caller for about 10 seconds
// of sleep alone.
inline constexpr int kRetries = 1000;
inline constexpr DWORD kRetryMilliseconds = 10;

// GetPrinterDriverW of a level into a new block, retrying while the spooler answers 87.
BYTE* DriverInfo(ConfigObject* o, DWORD level) {
  HANDLE printer = CFG_GetPrinterHandle(o);
  if (printer == nullptr) return nullptr;
  DWORD needed = 0;
  // Size probe with no buffer: the insufficient-buffer error is the expected outcome and leaves
  // the byte count in needed. Error 87 is waited out, and other errors end the call.
  for (int i = 0; i < kRetries; ++i) {
    if (SPL_GetPrinterDriver(printer, nullptr, level, nullptr, 0, &needed)) break;
    DWORD error = GetLastError();
    if (error == ERROR_INSUFFICIENT_BUFFER) break;
    if (error != ERROR_INVALID_PARAMETER) return nullptr;
    Sleep(kRetryMilliseconds);
  }
  if (needed == 0) return nullptr;
  auto* info = static_cast<BYTE*>(CFG_Alloc(needed));
  if (info == nullptr) return nullptr;
  // The fetch gets its own round of retries. The size goes to a separate variable, so needed keeps
  // stating how large the block really is. On success the caller owns the block and must release
  // it with CFG_HeapFree.
  for (int i = 0; i < kRetries; ++i) {
    DWORD got = 0;
    if (SPL_GetPrinterDriver(printer, nullptr, level, info, needed, &got)) return info;
    if (GetLastError() != ERROR_INVALID_PARAMETER) break;
    Sleep(kRetryMilliseconds);
  }
  CFG_HeapFree(info);
  return nullptr;
}

}  // namespace

// Opens the printer by name on first use and keeps the handle in the object, so later calls return
// at once. With no handle and no name the answer is null. A failed open is not remembered, so the
// next call tries again, possibly with the full wait.
HANDLE CFG_GetPrinterHandle(ConfigObject* o) {
  if (o->printer != nullptr) return o->printer;
  if (o->printerName == nullptr) return nullptr;
  for (int i = 0; i < kRetries; ++i) {
    PRINTER_DEFAULTSW defaults{};
    // Full access is asked for first, since the same handle also serves the write functions below.
    // A user without those rights gets a second attempt with default access.
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    HANDLE printer = nullptr;
    if (SPL_OpenPrinter(o->printerName, &printer, &defaults)) {
      o->printer = printer;
      return printer;
    }
    DWORD first = CFG_GetLastErrorOf(o);
    // Error 87 skips the default-access attempt and goes straight to the wait. After any other
    // error that attempt is made, and if it fails with something other than 87 the loop gives up
    // without waiting.
    if (first != ERROR_INVALID_PARAMETER) {
      if (SPL_OpenPrinter(o->printerName, &printer, nullptr)) {
        o->printer = printer;
        return printer;
      }
      if (CFG_GetLastErrorOf(o) != ERROR_INVALID_PARAMETER) return nullptr;
    }
    Sleep(kRetryMilliseconds);
  }
  return nullptr;
}

void CFG_ClosePrinterIfOwned(ConfigObject* o) {
  // A handle equal to creatorPrinter belongs to the creator and must stay open. The field is
  // cleared in both cases, so a later CFG_GetPrinterHandle opens a new handle by name.
  if (o->printer != nullptr && o->printer != o->creatorPrinter) SPL_ClosePrinter(o->printer);
  o->printer = nullptr;
}

BOOL CFG_PrinterHasNoForms(ConfigObject* o) {
  HANDLE printer = CFG_GetPrinterHandle(o);
  // Without a printer there is nothing to ask for forms; the description's papers serve alone.
  if (printer == nullptr) return TRUE;
  // Real handles and emulated ones of kind 4 give FALSE, meaning that forms can be asked for.
  return SPL_IsEmulatedHandle(printer) && SPL_GetEmulatedKind(printer) != 4;
}

// Not a passive test: it goes through CFG_GetPrinterHandle and may open the printer, with that
// function's retries.
BOOL CFG_IsRealPrinterHandle(ConfigObject* o) {
  HANDLE printer = CFG_GetPrinterHandle(o);
  return printer != nullptr && !SPL_IsEmulatedHandle(printer);
}

DWORD DM_ReadPrinterDword(ConfigObject* o, PCWSTR name, DWORD defaultValue) {
  HANDLE printer = CFG_GetPrinterHandle(o);
  if (printer == nullptr) return defaultValue;
  return SPL_GetDwordData(printer, nullptr, name, defaultValue, SPL_VALUE_OTHER);
}

BOOL DM_WritePrinterDword(ConfigObject* o, PCWSTR name, DWORD value) {
  HANDLE printer = CFG_GetPrinterHandle(o);
  if (printer == nullptr) return FALSE;
  return SPL_SetDwordData(printer, nullptr, name, value, SPL_VALUE_OTHER);
}

BOOL CFG_ReadPrinterString(ConfigObject* o, PCWSTR name, PCWSTR defaultValue, PWSTR buffer, DWORD capacity) {
  HANDLE printer = CFG_GetPrinterHandle(o);
  if (printer == nullptr || capacity == 0) {
    // The default is delivered even without a printer, so callers may read the buffer after FALSE
    // as long as capacity is not 0.
    CFG_CopyWide(buffer, capacity, defaultValue != nullptr ? defaultValue : u"");
    return FALSE;
  }
  // The spooler layer takes bytes, not characters: a capacity of 32 becomes 64.
  DWORD size = capacity * sizeof(WCHAR);
  BOOL ok = SPL_GetStringData(printer, nullptr, name, defaultValue != nullptr ? defaultValue : u"", buffer, &size,
                              SPL_VALUE_OTHER);
  // Forces a terminator in the last element whatever the read left there; this is why capacity 0
  // has to be turned away above.
  buffer[capacity - 1] = 0;
  return ok;
}

BOOL CFG_WritePrinterDwordCode(ConfigObject* o, PCWSTR name, DWORD value, DWORD code) {
  HANDLE printer = CFG_GetPrinterHandle(o);
  if (printer == nullptr) return FALSE;
  return SPL_SetDwordData(printer, nullptr, name, value, code);
}

BOOL CFG_WritePrinterChunked(ConfigObject* o, PCWSTR name, const BYTE* data, DWORD size, DWORD code) {
  HANDLE printer = CFG_GetPrinterHandle(o);
  if (printer == nullptr) return FALSE;
  return SPL_WriteBinaryData(printer, nullptr, name, data, size, code);
}

BOOL DM_LoadForms(ConfigObject* o) {
  // A non-null block marks the forms as loaded, so the spooler is not asked again while the object
  // holds it.
  if (o->forms != nullptr) return TRUE;
  HANDLE printer = CFG_GetPrinterHandle(o);
  if (printer == nullptr) return FALSE;
  DWORD needed = 0;
  DWORD count = 0;
  if (!SPL_EnumForms(printer, 1, nullptr, 0, &needed, &count) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return FALSE;
  // A printer with no forms still gets a block of one record. Without it forms would have nothing
  // to point at, and the empty result could not be told from one not yet loaded.
  if (needed == 0) needed = sizeof(FORM_INFO_1W);
  auto* forms = static_cast<BYTE*>(CFG_Alloc(needed));
  if (forms == nullptr) return FALSE;
  DWORD got = 0;
  count = 0;
  // The count must fit the block that was allocated, as readers index it as an array of
  // FORM_INFO_1W. The product is formed in 64 bits so that a huge count cannot wrap around to a
  // small size.
  if (!SPL_EnumForms(printer, 1, forms, needed, &got, &count) ||
      static_cast<ULONGLONG>(count) * sizeof(FORM_INFO_1W) > needed) {
    CFG_HeapFree(forms);
    return FALSE;
  }
  // The object is changed only after the enumeration passed its checks; a failure leaves all three
  // fields as they were.
  o->forms.Reset(forms);
  o->formsSize = needed;
  o->formsCount = count;
  return TRUE;
}

BOOL CFG_FindDescriptionFile(ConfigObject* o, PWSTR buffer, DWORD capacity) {
  BYTE* info = DriverInfo(o, 2);
  if (info == nullptr) return FALSE;
  const auto* two = reinterpret_cast<const DRIVER_INFO_2W*>(info);
  // pDataFile points into the info block, so the name has to be copied out before the block is
  // released.
  BOOL ok = two->pDataFile != nullptr && CFG_CopyWide(buffer, capacity, two->pDataFile);
  CFG_HeapFree(info);
  if (ok && CFG_IsDescriptionFile(buffer)) return TRUE;
  // The data file is not a description: the last dependent file that is one takes its place.
  info = DriverInfo(o, 3);
  if (info == nullptr) return FALSE;
  const auto* three = reinterpret_cast<const DRIVER_INFO_3W*>(info);
  ok = FALSE;
  // The list is a run of terminated strings closed by an empty one. For "a.x", "b.y" and the
  // closing empty string, f moves by 4 characters each time and stops at the empty one.
  for (PCWSTR f = three->pDependentFiles; f != nullptr && f[0] != 0; f += CFG_WideLength(f) + 1) {
    if (CFG_IsDescriptionFile(f) && CFG_CopyWide(buffer, capacity, f)) ok = TRUE;
  }
  CFG_HeapFree(info);
  return ok;
}

DEVMODEW* CFG_GetPrinterDevmode(ConfigObject* o, DWORD* size) {
  if (size != nullptr) *size = 0;
  HANDLE printer = CFG_GetPrinterHandle(o);
  if (printer == nullptr || SPL_IsEmulatedHandle(printer)) return nullptr;
  DWORD needed = 0;
  // The probe has to fail with insufficient buffer and report at least one whole PRINTER_INFO_2W;
  // otherwise the cast further down would read past the block.
  if (SPL_GetPrinter(printer, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(PRINTER_INFO_2W))
    return nullptr;
  auto* info = static_cast<BYTE*>(CFG_Alloc(needed));
  if (info == nullptr) return nullptr;
  DEVMODEW* copy = nullptr;
  DWORD got = 0;
  if (SPL_GetPrinter(printer, 2, info, needed, &got)) {
    const BYTE* devmode = reinterpret_cast<const BYTE*>(reinterpret_cast<const PRINTER_INFO_2W*>(info)->pDevMode);
    // The devmode must lie inside the answer, and so must the sizes it declares.
    if (devmode != nullptr && devmode >= info && devmode + 72 <= info + needed) {
      const SIZE_T room = static_cast<SIZE_T>(info + needed - devmode);
      // dmSize sits at bytes 68 and 69 and dmDriverExtra at 70 and 71, low byte first. Bytes DC 00
      // 00 04 give 220 + 1024 = 1244. The 72-byte check above makes these four readable.
      const DWORD declared = static_cast<DWORD>(devmode[68] | (devmode[69] << 8)) + (devmode[70] | (devmode[71] << 8));
      // Less than 72 would not even cover the size fields just read, and more than room would make
      // the copy run past the spooler's answer.
      if (declared >= 72 && declared <= room) {
        copy = static_cast<DEVMODEW*>(CFG_Alloc(declared));
        if (copy != nullptr) {
          std::memcpy(copy, devmode, declared);
          // Set only together with a copy, so a null result goes with size 0. The copy belongs to
          // the caller.
          if (size != nullptr) *size = declared;
        }
      }
    }
  }
  CFG_HeapFree(info);
  return copy;
}

BOOL CFG_ReadDriverPaths(ConfigObject* o) {
  if (o->driverDirectory != nullptr && o->driverFileName != nullptr) return TRUE;
  BYTE* info = DriverInfo(o, 2);
  if (info == nullptr) return FALSE;
  PCWSTR path = reinterpret_cast<const DRIVER_INFO_2W*>(info)->pDriverPath;
  BOOL ok = FALSE;
  if (path != nullptr) {
    SIZE_T length = CFG_WideLength(path, 0x7FFF);
    // Walks back to just behind the last backslash. For "C:\drv\x.dll" cut ends at 7, giving the
    // file "x.dll" and a directory of 6 characters, "C:\drv". A path with no backslash ends at 0
    // and the call fails.
    SIZE_T cut = length;
    while (cut > 0 && path[cut - 1] != u'\\') --cut;
    if (cut > 0) {
      PWSTR file = CFG_DupStringAlloc(path + cut);
      const SIZE_T dirLength = cut == 1 ? 1 : cut - 1;  // a root backslash stays
      auto* dir = static_cast<PWSTR>(CFG_Alloc((dirLength + 1) * sizeof(WCHAR)));
      if (dir != nullptr) std::memcpy(dir, path, dirLength * sizeof(WCHAR));
      // Both names are stored or neither, so directory and file name come from the same driver
      // path.
      if (file != nullptr && dir != nullptr) {
        o->driverFileName.Reset(file);
        o->driverDirectory.Reset(dir);
        ok = TRUE;
      } else {
        CFG_HeapFree(file);
        CFG_HeapFree(dir);
      }
    }
  }
  CFG_HeapFree(info);
  return ok;
}

// The pointer returned still belongs to the object, so callers must not free it. It is null when
// the paths cannot be read, and the next call then tries again.
PCWSTR CFG_GetDriverDirectory(ConfigObject* o) {
  if (o->driverDirectory == nullptr) CFG_ReadDriverPaths(o);
  return o->driverDirectory;
}
PCWSTR CFG_GetDriverFileName(ConfigObject* o) {
  if (o->driverFileName == nullptr) CFG_ReadDriverPaths(o);
  return o->driverFileName;
}

// These host methods ignore the interface pointer and work on the handle or name the caller
// passes, so the object's own printer handle is neither used nor changed.
BOOL HOST_OpenPrinter(HostInterface*, PWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults) {
  return SPL_OpenPrinter(name, printer, defaults);
}
BOOL HOST_ClosePrinter(HostInterface*, HANDLE printer) { return SPL_ClosePrinter(printer); }
BOOL HOST_SetPrinter(HostInterface*, HANDLE printer, DWORD level, BYTE* data, DWORD command) {
  return SPL_SetPrinter(printer, level, data, command);
}
BOOL HOST_GetPrinter(HostInterface*, HANDLE printer, DWORD level, BYTE* buffer, DWORD size, DWORD* needed) {
  return SPL_GetPrinter(printer, level, buffer, size, needed);
}
BOOL HOST_GetPrinterDriver(HostInterface*, HANDLE printer, PWSTR environment, DWORD level, BYTE* buffer, DWORD size,
                           DWORD* needed) {
  return SPL_GetPrinterDriver(printer, environment, level, buffer, size, needed);
}
DWORD HOST_SetPrinterData(HostInterface*, HANDLE printer, PCWSTR name, DWORD type, const BYTE* data, DWORD size) {
  return SPL_SetPrinterData(printer, name, type, data, size);
}
DWORD HOST_GetPrinterData(HostInterface*, HANDLE printer, PCWSTR name, DWORD* type, BYTE* buffer, DWORD size,
                          DWORD* needed) {
  return SPL_GetPrinterData(printer, name, type, buffer, size, needed);
}
DWORD HOST_DeletePrinterData(HostInterface*, HANDLE printer, PCWSTR name) {
  return SPL_DeletePrinterData(printer, name);
}
// The unnamed DWORD is ignored; the value code in the last parameter is what reaches the spooler
// layer.
BOOL HOST_WritePrinterDataEx(HostInterface*, HANDLE printer, DWORD, PCWSTR name, const BYTE* data, DWORD size,
                             DWORD code) {
  return SPL_WriteBinaryData(printer, nullptr, name, data, size, code);
}
BOOL HOST_ReadPrinterDataEx(HostInterface*, HANDLE printer, DWORD, PCWSTR name, BYTE* buffer, DWORD* size, DWORD code) {
  return SPL_ReadBinaryData(printer, nullptr, name, buffer, size, code);
}
BOOL HOST_GetOsVersionKind(HostInterface* host, void* versionRecord) {
  // The handle in use only: no printer is opened for this.
  HANDLE printer = CFG_FromHost(host)->printer;
  return SPL_GetVersion(printer, static_cast<OSVERSIONINFOW*>(versionRecord));
}
