// Jobs: documents started on a printer handle, their bytes captured in memory (and in the capture
// file or the document's output file), and the job information the driver asks for.
#include <cstring>

#include "plat/path_translation.h"
#include "platform/spooler/spooler_state.h"

using namespace xlspl;

namespace {

// Runs a document from start to end on a printer handle and keeps a record of it. StartDocPrinterW
// creates a Job and stores its id in the handle; page, write, end and abort calls find the job
// again through that id, and ending or aborting sets it back to 0. Job records stay in the spooler
// state afterwards, so GetJobW and the XlSpooler query functions can still read them until
// XlSpoolerReset. The spooler lock guards this state, and a Job pointer from FindJob is valid only
// while it is held.
Job* FindJob(DWORD id) {
  for (Job& j : Spooler().jobs) {
    if (j.captured.jobId == id) return &j;
  }
  return nullptr;
}

// Runs one of the system's name queries with a 256-character buffer; a failed query yields an
// empty string.
std::u16string Identity(BOOL (*get)(LPWSTR, LPDWORD)) {
  WCHAR buffer[256] = {};
  DWORD size = 256;
  return get(buffer, &size) ? std::u16string(buffer) : std::u16string();
}

// Clearing the pointer makes a second call harmless, so a finished job can pass through here again
// in XlSpoolerReset.
void CloseOutput(Job& job) {
  if (job.outputFile != nullptr) std::fclose(job.outputFile);
  job.outputFile = nullptr;
}

}  // namespace

void XlSpoolerCaptureToFile(const std::string& unixPath) {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  Spooler().captureFile = unixPath;
}

// Affects documents started later, since StartDocPrinterW copies the sink into the job.
void XlSpoolerStreamJobsTo(XlJobSink sink) {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  Spooler().jobSink = std::move(sink);
}

// Returns copies, so the caller can examine them without the lock while printing goes on.
std::vector<XlCapturedJob> XlSpoolerJobs() {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  std::vector<XlCapturedJob> jobs;
  for (const Job& j : Spooler().jobs) jobs.push_back(j.captured);
  return jobs;
}

// Empty when there is no job, and also when the last job was streamed to a sink, because its bytes
// are then not kept.
std::vector<BYTE> XlSpoolerLastJobBytes() {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  return Spooler().jobs.empty() ? std::vector<BYTE>() : Spooler().jobs.back().captured.bytes;
}

// Counts accepted bytes for streamed jobs too, unlike the size of the captured bytes.
ULONGLONG XlSpoolerLastJobByteCount() {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  return Spooler().jobs.empty() ? 0 : Spooler().jobs.back().captured.byteCount;
}

// Sets one budget that is shared by the writes of all jobs and used up across calls, not per
// document.
void XlSpoolerFailWriteAfter(ULONGLONG bytes, DWORD error) {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  Spooler().writeLimitSet = true;
  Spooler().writeBudget = bytes;
  Spooler().writeError = error;
}

DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  State& s = Spooler();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  DWORD error = 0;
  if (InjectedFailure(XL_SPL_START_DOC, &error)) {
    SetLastError(error);
    return 0;
  }
  Handle* handle = FindHandle(hPrinter);
  Printer* p = handle != nullptr && !handle->printer.empty() ? FindPrinter(handle->printer) : nullptr;
  if (p == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if ((Level != 1 && Level != 2) || pDocInfo == nullptr) {
    SetLastError(ERROR_INVALID_LEVEL);
    return 0;
  }
  if (handle->jobId != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);  // one document at a time per handle
    return 0;
  }
  // DOC_INFO_2W begins with the same three members as DOC_INFO_1W, so one view serves both levels.
  const DOC_INFO_1W* doc = reinterpret_cast<const DOC_INFO_1W*>(pDocInfo);
  Job job;
  job.captured.jobId = s.nextJobId++;
  job.captured.printer = p->setup.name;
  job.captured.document = FromWide(doc->pDocName);
  job.captured.outputFile = FromWide(doc->pOutputFile);
  job.captured.datatype = doc->pDatatype != nullptr ? doc->pDatatype : u"RAW";
  job.captured.byteCount = 0;
  job.captured.pages = 0;
  job.captured.ended = false;
  job.captured.aborted = false;
  job.user = Identity(GetUserNameW);
  job.machine = u"\\\\" + Identity(GetComputerNameW);
  GetSystemTime(&job.submitted);
  // The per-user devmode wins over the printer's own when one has been set.
  job.devmode = p->userDevmode.empty() ? p->devmode : p->userDevmode;
  // An output file named by the document takes precedence over the general capture file. With
  // neither, no file is opened.
  const std::string file =
      !job.captured.outputFile.empty() ? XlUnixPathFromWindows(job.captured.outputFile) : s.captureFile;
  if (!file.empty()) {
    // Mode "wb" empties the file, so a later job sent to the same capture file replaces the
    // earlier one. If opening fails the job is dropped before the handle is marked, and the handle
    // can start another document.
    job.outputFile = std::fopen(file.c_str(), "wb");
    if (job.outputFile == nullptr) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  job.sink = s.jobSink;
  // The handle is marked and the job stored only after the steps that can refuse have passed.
  handle->jobId = job.captured.jobId;
  s.jobs.push_back(std::move(job));
  return handle->jobId;
}

BOOL StartPagePrinter(HANDLE hPrinter) {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  Handle* handle = FindHandle(hPrinter);
  Job* job = handle != nullptr ? FindJob(handle->jobId) : nullptr;
  if (job == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Pages are counted when they start, so a page that is never ended is included.
  ++job->captured.pages;
  return TRUE;
}

// Checks that a document is open on the handle and changes nothing.
BOOL EndPagePrinter(HANDLE hPrinter) {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  Handle* handle = FindHandle(hPrinter);
  if (handle == nullptr || FindJob(handle->jobId) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  State& s = Spooler();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  // Zeroed first, so the early failures below report no bytes written.
  if (pcWritten != nullptr) *pcWritten = 0;
  DWORD error = 0;
  if (InjectedFailure(XL_SPL_WRITE_PRINTER, &error)) {
    SetLastError(error);
    return FALSE;
  }
  Handle* handle = FindHandle(hPrinter);
  Job* job = handle != nullptr ? FindJob(handle->jobId) : nullptr;
  if (job == nullptr || job->captured.aborted) {
    SetLastError(job != nullptr ? ERROR_PRINT_CANCELLED : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (pBuf == nullptr && cbBuf != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD accepted = cbBuf;
  bool failed = false;
  // A write that goes past the budget is cut, not refused outright. With 10 bytes left, a 16-byte
  // write stores 10, reports 10 and fails with writeError; a write of exactly 10 succeeds, and the
  // next non-empty one fails with 0 accepted.
  if (s.writeLimitSet && cbBuf > s.writeBudget) {
    accepted = static_cast<DWORD>(s.writeBudget);
    failed = true;
  }
  const BYTE* bytes = static_cast<const BYTE*>(pBuf);
  if (accepted != 0) {
    if (job->sink) {
      // A refusing sink ends the call before the byte count, budget and written count change. The
      // sink runs with the spooler lock held.
      if (!job->sink(bytes, accepted)) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
      }
    } else {
      // Bytes are gathered in memory only for jobs without a sink; the output file below receives
      // them in both cases.
      job->captured.bytes.insert(job->captured.bytes.end(), bytes, bytes + accepted);
    }
    job->captured.byteCount += accepted;
    if (job->outputFile != nullptr) std::fwrite(bytes, 1, accepted, job->outputFile);
  }
  if (s.writeLimitSet) s.writeBudget -= accepted;
  if (pcWritten != nullptr) *pcWritten = accepted;
  if (failed) {
    SetLastError(s.writeError);
    return FALSE;
  }
  return TRUE;
}

BOOL EndDocPrinter(HANDLE hPrinter) {
  State& s = Spooler();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  DWORD error = 0;
  // An injected failure returns before anything changes, so the document stays open on the handle.
  if (InjectedFailure(XL_SPL_END_DOC, &error)) {
    SetLastError(error);
    return FALSE;
  }
  Handle* handle = FindHandle(hPrinter);
  Job* job = handle != nullptr ? FindJob(handle->jobId) : nullptr;
  if (job == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  job->captured.ended = true;
  CloseOutput(*job);
  // Frees the handle for another StartDocPrinterW.
  handle->jobId = 0;
  return TRUE;
}

BOOL AbortPrinter(HANDLE hPrinter) {
  std::lock_guard<std::recursive_mutex> g(Spooler().lock);
  Handle* handle = FindHandle(hPrinter);
  Job* job = handle != nullptr ? FindJob(handle->jobId) : nullptr;
  if (job == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The job and the bytes captured so far are kept; only its state changes.
  job->captured.aborted = true;
  CloseOutput(*job);
  handle->jobId = 0;
  return TRUE;
}

BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  State& s = Spooler();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  DWORD error = 0;
  if (InjectedFailure(XL_SPL_GET_JOB, &error)) {
    SetLastError(error);
    return FALSE;
  }
  Handle* handle = FindHandle(hPrinter);
  Job* job = FindJob(JobId);
  if (handle == nullptr || handle->printer.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A job is visible only through a handle on its own printer. Both names go through Fold before
  // they are compared.
  if (job == nullptr || Fold(job->captured.printer) != Fold(handle->printer)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const XlCapturedJob& c = job->captured;
  // Aborted is tested before ended; a job that is neither is still spooling.
  const DWORD status = c.aborted ? JOB_STATUS_DELETED : c.ended ? JOB_STATUS_PRINTED : JOB_STATUS_SPOOLING;
  // May be null when the printer was removed after the job was made, hence the check before the
  // driver name below.
  Printer* p = FindPrinter(c.printer);
  switch (Level) {
    case 1:
      return PackAnswer(pJob, cbBuf, pcbNeeded, sizeof(JOB_INFO_1W), [&](InfoPacker& k, BYTE* out) {
        JOB_INFO_1W info = {};
        info.JobId = c.jobId;
        info.pPrinterName = k.String(c.printer);
        info.pMachineName = k.String(job->machine);
        info.pUserName = k.String(job->user);
        info.pDocument = k.String(c.document);
        info.pDatatype = k.String(c.datatype);
        info.Status = status;
        info.Priority = 1;
        info.Position = 1;
        info.TotalPages = c.pages;
        info.Submitted = job->submitted;
        if (out != nullptr) std::memcpy(out, &info, sizeof(info));
      });
    case 2:
      return PackAnswer(pJob, cbBuf, pcbNeeded, sizeof(JOB_INFO_2W), [&](InfoPacker& k, BYTE* out) {
        JOB_INFO_2W info = {};
        info.JobId = c.jobId;
        info.pPrinterName = k.String(c.printer);
        info.pMachineName = k.String(job->machine);
        info.pUserName = k.String(job->user);
        info.pDocument = k.String(c.document);
        info.pNotifyName = k.String(job->user);
        info.pDatatype = k.String(c.datatype);
        info.pPrintProcessor = k.String(u"winprint");
        info.pDriverName = k.String(p != nullptr ? p->setup.driverName : std::u16string());
        info.pDevMode = k.Devmode(job->devmode);
        info.Status = status;
        info.Priority = 1;
        info.Position = 1;
        info.TotalPages = c.pages;
        info.Size = static_cast<DWORD>(c.byteCount);
        info.Submitted = job->submitted;
        if (out != nullptr) std::memcpy(out, &info, sizeof(info));
      });
    case 3:
      return PackAnswer(pJob, cbBuf, pcbNeeded, sizeof(JOB_INFO_3), [&](InfoPacker&, BYTE* out) {
        // The zero after the job id is the next-job member: no job is linked to another.
        JOB_INFO_3 info = {c.jobId, 0, 0};
        if (out != nullptr) std::memcpy(out, &info, sizeof(info));
      });
    default:
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
  }
}

void XlSpoolerReset() {
  State& s = Spooler();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  for (Handle* h : s.handles) delete h;
  s.handles.clear();
  // Output files are closed before the jobs are cleared, while their FILE pointers can still be
  // reached.
  for (Job& j : s.jobs) CloseOutput(j);
  s.jobs.clear();
  s.printers.clear();
  // Ids restart at 1 because 0 in a handle means that no document is open.
  s.nextJobId = 1;
  s.captureFile.clear();
  s.jobSink = nullptr;
  s.userForms.clear();
  s.userFormNames.clear();
  for (Failure& f : s.failures) f = Failure{};
  for (ULONG& c : s.calls) c = 0;
  s.writeLimitSet = false;
  s.writeBudget = 0;
  s.writeError = 0;
}
