// Test and host controls of the spooler stand-in: installed printers, the driver directory, user
// forms, captured jobs and injected failures. Driver code never includes this.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plat/spooler.h"

struct XlPrinterSetup {
  std::u16string name;
  std::u16string port = u"LPT1:";
  std::u16string driverName;
  // File names of the installed driver; a name without a directory is taken from the driver
  // directory (XlSpoolerSetDriverDirectory).
  std::u16string driverFile = u"libxldrv.so";
  std::u16string dataFile;
  std::u16string configFile = u"KYUI.DLL";
  std::u16string helpFile;
  std::vector<std::u16string> dependentFiles;
  std::u16string monitorName;
  std::u16string defaultDataType = u"RAW";
  std::u16string comment;
  std::u16string location;
  std::u16string shareName;
  DWORD attributes = 0x40;  // local
  // The printer's stored devmode (public part and the driver's private part); empty: none.
  std::vector<BYTE> devmode;
};

// Installs (or replaces) a printer. FALSE for an empty name or a devmode shorter than its sizes.
BOOL XlSpoolerInstallPrinter(const XlPrinterSetup& setup);
BOOL XlSpoolerRemovePrinter(const std::u16string& name);
// The driver directory in the platform's path form ("C:\drivers" or "/work/build/driver");
// XL_DRIVER_DIR names it at start-up.
void XlSpoolerSetDriverDirectory(const std::u16string& directory);
std::u16string XlSpoolerDriverDirectory();

// Forms of the print server beyond the built-in ones (sizes in thousandths of a millimetre).
void XlSpoolerAddUserForm(const std::u16string& name, LONG width, LONG length, const RECTL& imageable);
void XlSpoolerClearUserForms();

// Typed printer data, as the driver would find it.
std::vector<BYTE> XlSpoolerPrinterData(const std::u16string& printer, const std::u16string& value,
                                       DWORD* type = nullptr, BOOL* present = nullptr);

// Jobs. Bytes go to memory; with a capture file every job's bytes are also written to that file
// (replaced at each StartDocPrinterW). With a job sink they go to the sink as they come instead
// of memory, which is how the command line gets its output without holding the job.
struct XlCapturedJob {
  DWORD jobId;
  std::u16string printer;
  std::u16string document;
  std::u16string outputFile;
  std::u16string datatype;
  std::vector<BYTE> bytes;  // empty for a job streamed to a sink
  ULONGLONG byteCount;      // every byte accepted, kept or streamed
  DWORD pages;
  bool ended;
  bool aborted;
};
void XlSpoolerCaptureToFile(const std::string& unixPath);  // empty: memory only
// Jobs started from now on hand each WritePrinter's bytes to the sink and keep none; a sink that
// answers false fails that WritePrinter with ERROR_WRITE_FAULT. An empty sink: memory again.
using XlJobSink = std::function<bool(const BYTE* bytes, SIZE_T size)>;
void XlSpoolerStreamJobsTo(XlJobSink sink);
std::vector<XlCapturedJob> XlSpoolerJobs();
// The bytes of the last job started (empty when none, or streamed to a sink) and their count.
std::vector<BYTE> XlSpoolerLastJobBytes();
ULONGLONG XlSpoolerLastJobByteCount();

// Failures. A call of the given kind fails with `error` the next `times` times.
enum XlSpoolerCall {
  XL_SPL_OPEN_PRINTER,
  XL_SPL_GET_PRINTER,
  XL_SPL_SET_PRINTER,
  XL_SPL_GET_PRINTER_DRIVER,
  XL_SPL_GET_JOB,
  XL_SPL_GET_PRINTER_DATA,
  XL_SPL_SET_PRINTER_DATA,
  XL_SPL_DELETE_PRINTER_DATA,
  XL_SPL_ENUM_FORMS,
  XL_SPL_START_DOC,
  XL_SPL_WRITE_PRINTER,
  XL_SPL_END_DOC,
  XL_SPL_CALL_KINDS
};
void XlSpoolerFailCall(XlSpoolerCall call, DWORD error, ULONG times);
// Writes of any job fail with `error` once `bytes` bytes in total have been accepted from now on;
// the write that crosses the limit accepts the bytes up to it.
void XlSpoolerFailWriteAfter(ULONGLONG bytes, DWORD error = 63);
// Calls of a kind made since the last reset (failed ones included).
ULONG XlSpoolerCallCount(XlSpoolerCall call);
// Printer handles open now.
SIZE_T XlSpoolerOpenHandles();

// Printers, forms, jobs, failures and counters back to the start (the driver directory stays).
void XlSpoolerReset();
