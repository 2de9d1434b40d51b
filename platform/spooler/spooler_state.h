// Shared state of the spooler stand-in: installed printers, open handles, jobs, forms and the
// injected failures. One lock guards all of it; every call takes it for its whole run.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plat/kernel.h"
#include "plat/spooler_control.h"

namespace xlspl {

struct PrinterDataValue {
  DWORD type;
  std::vector<BYTE> bytes;
};

struct Printer {
  XlPrinterSetup setup;
  std::vector<BYTE> devmode;      // global default
  std::vector<BYTE> userDevmode;  // the user's, empty when none
  std::map<std::u16string, PrinterDataValue> data;  // keyed by the folded value name
};

struct Handle {
  std::u16string printer;  // empty: the print server
  DWORD jobId = 0;         // document in progress on this handle
};

struct Job {
  XlCapturedJob captured;
  std::u16string user;
  std::u16string machine;
  SYSTEMTIME submitted;
  std::vector<BYTE> devmode;
  std::FILE* outputFile = nullptr;
  XlJobSink sink;  // set: the bytes go here and are not kept
};

struct Failure {
  DWORD error = 0;
  ULONG remaining = 0;
};

struct State {
  std::recursive_mutex lock;
  std::map<std::u16string, Printer> printers;  // keyed by the folded name
  std::set<Handle*> handles;
  std::vector<Job> jobs;
  DWORD nextJobId = 1;
  std::u16string driverDirectory;
  std::string captureFile;
  XlJobSink jobSink;
  std::vector<FORM_INFO_1W> userForms;
  std::vector<std::u16string> userFormNames;
  Failure failures[XL_SPL_CALL_KINDS];
  ULONG calls[XL_SPL_CALL_KINDS] = {};
  bool writeLimitSet = false;
  ULONGLONG writeBudget = 0;
  DWORD writeError = 0;
};

State& Spooler();

std::u16string Fold(const std::u16string& s);
std::u16string FromWide(LPCWSTR s);
Printer* FindPrinter(const std::u16string& name);
Handle* FindHandle(HANDLE h);
// Counts the call and consumes an injected failure of its kind; TRUE when the call must fail
// (the error is in *error).
bool InjectedFailure(XlSpoolerCall call, DWORD* error);
// The full path of a driver file: names without a directory live in the driver directory.
std::u16string DriverFilePath(const std::u16string& name);

// Lays a variable-length answer out as the spooler does: the fixed record first, then its
// strings and devmode. The first pass (no buffer) measures, the second writes.
class InfoPacker {
 public:
  InfoPacker(BYTE* buffer, DWORD fixedSize) : buffer_(buffer), used_(fixedSize) {}
  // NULL for an empty string.
  LPWSTR String(const std::u16string& s);
  // A string list: every string with its NUL, then an empty string.
  LPWSTR MultiString(const std::vector<std::u16string>& list);
  LPDEVMODEW Devmode(const std::vector<BYTE>& devmode);
  DWORD Needed() const { return static_cast<DWORD>(used_); }

 private:
  BYTE* buffer_;
  SIZE_T used_;
};

// Runs `fill` once to measure and once to write; the size-query protocol of the spooler.
template <class Fill>
BOOL PackAnswer(BYTE* buffer, DWORD size, LPDWORD needed, DWORD fixedSize, Fill&& fill) {
  InfoPacker measure(nullptr, fixedSize);
  fill(measure, nullptr);
  const DWORD total = measure.Needed();
  if (needed != nullptr) *needed = total;
  if (buffer == nullptr || size < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::fill(buffer, buffer + total, static_cast<BYTE>(0));
  InfoPacker write(buffer, fixedSize);
  fill(write, buffer);
  return TRUE;
}

// The built-in forms, in the order of their paper numbers (form i is paper i + 1).
struct BuiltinForm {
  const char16_t* name;
  LONG width;   // thousandths of a millimetre
  LONG length;
};
extern const BuiltinForm kBuiltinForms[];
extern const int kBuiltinFormCount;

}  // namespace xlspl
