/*
 * Records a print job into a job file and reads finished job files back for an overlay. The space
 * check notes a path that was free, the creation routes the device's output into a new file and
 * keeps the old routing in JobFileState, and the finish completes the header and restores the
 * routing, or deletes the file when the output failed. The finish reads the header from offset 0,
 * so the packed header must be the first thing written after creation. An overlay's file is opened
 * and checked, read in pieces, then closed.
 */
#include <cstring>

#include "contracts/device/pdev.h"
#include "core/jobfile/job_file_folder.h"
#include "pdl/overlay/job_file_record.h"
#include "core/jobfile/job_file_interface.h"
#include "core/jobfile/job_file_output.h"
#include "core/jobfile/job_file_settings.h"
#include "plat/codepage.h"
#include "plat/fileio.h"
#include "plat/spooler.h"
#include "plat/sysinfo.h"

namespace {

constexpr SHORT kDmColourColour = 2;
constexpr SHORT kDmLandscape = 2;

// CreateFileA reports failure as INVALID_HANDLE_VALUE while the state and the device use null for
// no file, so both count as not open.
bool IsOpen(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

bool SeekTo(HANDLE h, long long offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  return SetFilePointerEx(h, to, nullptr, FILE_BEGIN) != FALSE;
}

// ReadFile succeeds with fewer bytes at the end of a file, so the count decides, not the return
// value alone.
bool ReadExactly(HANDLE h, void* buffer, DWORD size) {
  DWORD got = 0;
  return ReadFile(h, buffer, size, &got, nullptr) && got == size;
}

bool WriteExactly(HANDLE h, const void* buffer, DWORD size) {
  DWORD put = 0;
  return WriteFile(h, buffer, size, &put, nullptr) && put == size;
}

bool FileSize(HANDLE h, long long* size) {
  LARGE_INTEGER s{};
  if (!GetFileSizeEx(h, &s) || s.QuadPart < 0) return false;
  *size = s.QuadPart;
  return true;
}

// Sharing is for reading only, so a job file still being recorded, which is held open for writing
// without sharing, cannot be opened here.
HANDLE OpenForReading(const char* path) {
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The header bytes of a file: kJobFileOk, kJobFileCannotOpen or kJobFileTooShort.
DWORD ReadHeaderBytes(const char* path, BYTE* bytes) {
  HANDLE h = OpenForReading(path);
  if (!IsOpen(h)) return kJobFileCannotOpen;
  const bool read = ReadExactly(h, bytes, jobfile::kHeaderBytes);
  CloseHandle(h);
  // A read error and a file shorter than the header give the same status.
  return read ? kJobFileOk : kJobFileTooShort;
}

// Folds an unset entry and an empty name into null, so callers have one case to test.
const char* EntryName(JobFileInterface* self, DWORD entry) {
  const char* name = JobFile_GetEntry(self, entry);
  return name != nullptr && name[0] != 0 ? name : nullptr;
}

// The first flag is set when a write to a redirect or output file fails, the second when the
// output was aborted for whatever reason; either means the recording is incomplete.
bool DeviceOutputFailed(const PDEV* pdev) {
  return pdev->bRedirectFailed != 0 || (pdev->dwState & PDEV_STATE_OUTPUT_ABORTED) != 0;
}

// Gives the device its routing back and closes the job file unless the core's writer closed it
// already when a write failed.
void CloseCreatedFile(JobFileInterface* self) {
  JobFileState* st = self->state;
  PDEV* pdev = self->pdev;
  // The device still holding our handle shows that no write closed it, so closing it falls to this
  // function.
  if (pdev != nullptr && pdev->hOutputFile == st->file) {
    CloseHandle(st->file);
    pdev->hOutputFile = st->savedOutputFile;
    pdev->dwOutputMode = st->savedOutputMode;
  } else if (pdev != nullptr) {
    // The handle was closed elsewhere and its value may already belong to another object, so it
    // must not be closed again. The old file handle goes back only if the device has no other open
    // one.
    pdev->dwOutputMode = st->savedOutputMode;
    if (!IsOpen(pdev->hOutputFile)) pdev->hOutputFile = st->savedOutputFile;
  }
  st->file = nullptr;
  st->fileOpen = 0;
}

// Clears the path that the deletion needs, so it has to run after DeleteFileA.
void ForgetCreatedFile(JobFileState* st) {
  std::memset(st->createdPath, 0, sizeof(st->createdPath));
  st->savedOutputFile = nullptr;
  st->savedOutputMode = 0;
}

// The finish of a job file that went well: the stored length and the date. FALSE when any
// seek, read, size query or write fails.
bool CompleteHeader(HANDLE h) {
  BYTE bytes[jobfile::kHeaderBytes];
  jobfile::Header header;
  long long size = 0;
  // The stored header is read back and changed in place, so the fields written at the start of the
  // job survive.
  if (!SeekTo(h, 0) || !ReadExactly(h, bytes, sizeof(bytes)) || !jobfile::UnpackHeader(bytes, sizeof(bytes), &header)) {
    return false;
  }
  if (!FileSize(h, &size) || header.headerLength < jobfile::kHeaderBytes || size < header.headerLength) return false;
  // The stream is all that follows headerLength: a file ending 69000 bytes past it stores 69000.
  const long long length = size - header.headerLength;
  // The length field is 32 bits wide, so a stream over 4294967295 bytes fails the finish instead
  // of being stored cut off.
  if (length > 0xFFFFFFFFLL) return false;
  header.dataLength = static_cast<DWORD>(length);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  header.year = now.wYear;
  header.month = static_cast<BYTE>(now.wMonth);
  header.day = static_cast<BYTE>(now.wDay);
  header.dayOfWeek = static_cast<BYTE>(now.wDayOfWeek);
  header.hour = static_cast<BYTE>(now.wHour);
  header.minute = static_cast<BYTE>(now.wMinute);
  header.second = static_cast<BYTE>(now.wSecond);
  header.millisecond = static_cast<BYTE>(now.wMilliseconds);
  // The low word of GetVersion has the major version in its low byte and the minor in its high
  // byte, so 6.1 is stored as 0x0106.
  header.osVersion = static_cast<WORD>(GetVersion() & 0xFFFF);
  jobfile::PackHeader(header, bytes);
  return SeekTo(h, 0) && WriteExactly(h, bytes, sizeof(bytes));
}

}  // namespace

// Fills the header from the devmode alone and works without a device, leaving those fields zero.
// The stream length and the date stay 0 for CompleteHeader to fill. headerLength stays 0 too, and
// the finish rejects a value below kHeaderBytes, so it must be set before the header is written.
BOOL JobFile_BuildHeader(JobFileInterface* self, jobfile::Header* header) {
  if (self == nullptr || header == nullptr) return FALSE;
  std::memset(header, 0, sizeof(*header));
  std::memcpy(header->signature, jobfile::kSignature, sizeof(jobfile::kSignature));
  header->headerVersion = jobfile::kBuilderVersion;
  header->reserved57 = jobfile::kReservedWord;
  header->reserved59 = jobfile::kReservedWord;
  header->reserved79 = jobfile::kReserved79Value;
  header->reserved83 = jobfile::kReserved83Value;
  header->reserved381 = jobfile::kReserved381Value;
  const auto* dm = self->pdev != nullptr ? static_cast<const DEVMODEW*>(self->pdev->pDevmode) : nullptr;
  if (dm != nullptr) {
    // One character longer than the devmode's field, because a name that fills the whole field has
    // no terminator.
    WCHAR device[CCHDEVICENAME + 1] = {};
    std::memcpy(device, dm->dmDeviceName, sizeof(dm->dmDeviceName));
    char ansi[jobfile::kDeviceNameBytes] = {};
    WideCharToMultiByte(CP_ACP, 0, device, -1, ansi, static_cast<int>(sizeof(ansi) - 1), nullptr, nullptr);
    ansi[sizeof(ansi) - 1] = 0;
    std::memcpy(header->deviceName, ansi, sizeof(ansi));
    header->specVersion = dm->dmSpecVersion;
    header->colorJob = dm->dmColor == kDmColourColour ? 1 : 0;
    header->landscape = dm->dmOrientation == kDmLandscape ? 1 : 0;
    // A positive print quality is the resolution in dpi, so 600 is stored as 600. Negative values
    // are the DMRES quality levels and are stored as 0.
    const WORD dpi = dm->dmPrintQuality > 0 ? static_cast<WORD>(dm->dmPrintQuality) : 0;
    header->resolution = header->resolution2 = header->resolution3 = dpi;
  }
  JobFileDevmodeSettings settings;
  // A null device is allowed here and yields empty texts.
  JobFile_ReadDevmodeSettings(self->pdev, &settings);
  std::memcpy(header->text1, settings.text1, sizeof(header->text1));
  std::memcpy(header->text2, settings.text2, sizeof(header->text2));
  header->text1[sizeof(header->text1) - 1] = 0;
  header->text2[sizeof(header->text2) - 1] = 0;
  return TRUE;
}

BOOL JobFile_CreateFile(JobFileInterface* self) {
  if (self == nullptr || self->state == nullptr || self->pdev == nullptr) return FALSE;
  JobFileState* st = self->state;
  PDEV* pdev = self->pdev;
  // With the output already failed nothing is created, yet the call succeeds so the job can run to
  // its end. JobFile_FinishHeader then finds no open file and reports the failure.
  if (DeviceOutputFailed(pdev)) return TRUE;
  if (st->fileOpen != 0) return FALSE;
  char path[kJobFilePathBytes];
  if (!JobFile_ResolvePath(st->name, path, sizeof(path))) return FALSE;
  // The name was free when the space was checked: whatever stands there now is another job's
  // recording, and this one loses; only a file the check saw (and the user chose to replace)
  // gives way.
  const bool checkedFree = std::strncmp(st->checkedFreePath, path, sizeof(path)) == 0;
  // The note serves one creation only; a later one needs a new space check to be protected by it.
  st->checkedFreePath[0] = 0;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && checkedFree) return FALSE;
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Only a job file is replaced; any other file of that name stays as it is.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FALSE;
    BYTE bytes[jobfile::kHeaderBytes];
    // A file that cannot be read or is shorter than a header is refused as well, since it cannot
    // be shown to be a job file.
    if (ReadHeaderBytes(path, bytes) != kJobFileOk || !jobfile::HasSignature(bytes, sizeof(bytes))) return FALSE;
    if (!DeleteFileA(path)) return FALSE;
  }
  // CREATE_NEW fails if another writer makes the file between the deletion and this call, so that
  // file is kept. Read access is needed because CompleteHeader reads the header back.
  HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!IsOpen(h)) return FALSE;
  st->file = h;
  st->fileOpen = 1;
  // The full path is kept because the name in the state can change before the job ends, and the
  // deletion must hit the file made here.
  std::memcpy(st->createdPath, path, sizeof(path));
  st->savedOutputMode = pdev->dwOutputMode;
  st->savedOutputFile = pdev->hOutputFile;
  pdev->hOutputFile = h;
  // The mode is replaced, not extended, so from here the job's bytes go to the file and not to the
  // spooler.
  pdev->dwOutputMode = PDEV_OUTPUT_FILE;
  return TRUE;
}

// Returns 0 for success and 1 for failure, and leaves the object ready for another creation either
// way.
DWORD JobFile_FinishHeader(JobFileInterface* self) {
  if (self == nullptr || self->state == nullptr || self->pdev == nullptr) return 1;
  JobFileState* st = self->state;
  if (st->fileOpen == 0) return DeviceOutputFailed(self->pdev) ? 1 : 0;
  // A failed write closes the output file and clears the device's handle, so a handle other than
  // ours also means the recording broke off.
  bool failed = DeviceOutputFailed(self->pdev) || self->pdev->hOutputFile != st->file;
  if (!failed && !CompleteHeader(st->file)) failed = true;
  // The file was opened without sharing, so it has to be closed before it can be deleted.
  CloseCreatedFile(self);
  // A job file that did not get all of its job is no job file: it goes, and only the one this
  // object made.
  if (failed) DeleteFileA(st->createdPath);
  ForgetCreatedFile(st);
  return failed ? 1 : 0;
}

// Does nothing after a finish, which clears fileOpen, so a completed job file is not removed.
void JobFile_AbandonFile(JobFileInterface* self) {
  if (self == nullptr || self->state == nullptr || self->state->fileOpen == 0) return;
  CloseCreatedFile(self);
  DeleteFileA(self->state->createdPath);
  ForgetCreatedFile(self->state);
}

void JobFile_MoveFile(JobFileInterface* to, JobFileInterface* from) {
  if (to == nullptr || from == nullptr || to->state == nullptr || from->state == nullptr) return;
  JobFileState* a = to->state;
  JobFileState* b = from->state;
  // A target with an open file of its own is left alone; overwriting its state would lose that
  // handle and path.
  if (b->fileOpen == 0 || a->fileOpen != 0) return;
  a->file = b->file;
  a->fileOpen = 1;
  std::memcpy(a->createdPath, b->createdPath, sizeof(a->createdPath));
  // The saved routing travels with the file, so the new object restores it at its close. The
  // devices themselves are not touched: the finish compares the new device's hOutputFile with this
  // handle, so that device must carry it.
  a->savedOutputMode = b->savedOutputMode;
  a->savedOutputFile = b->savedOutputFile;
  b->file = nullptr;
  // Without this the source object's abandon would delete the file that now belongs to the target.
  b->fileOpen = 0;
  ForgetCreatedFile(b);
}

DWORD JobFile_CheckFile(JobFileInterface* self, DWORD entry) {
  jobfile::Header header;
  return JobFile_ReadEntryHeader(self, entry, &header);
}

// The header is written only when the result is kJobFileOk; for the other statuses the caller's
// copy is untouched.
DWORD JobFile_ReadEntryHeader(JobFileInterface* self, DWORD entry, jobfile::Header* header) {
  const char* name = EntryName(self, entry);
  char path[kJobFilePathBytes];
  if (name == nullptr || !JobFile_ResolvePath(name, path, sizeof(path))) return kJobFileCannotOpen;
  BYTE bytes[jobfile::kHeaderBytes];
  const DWORD status = ReadHeaderBytes(path, bytes);
  if (status != kJobFileOk) return status;
  if (!jobfile::HasSignature(bytes, sizeof(bytes))) return kJobFileNotJobFile;
  jobfile::UnpackHeader(bytes, sizeof(bytes), header);
  return kJobFileOk;
}

// Asks whether a recording could start under the current name. It tests only that some space is
// left, not how much the job will need.
DWORD JobFile_CheckSpace(JobFileInterface* self) {
  if (self == nullptr || self->state == nullptr) return kJobSpaceBadPath;
  const char* name = self->state->name;
  char path[kJobFilePathBytes];
  if (name[0] == 0 || !JobFile_ResolvePath(name, path, sizeof(path))) return kJobSpaceBadPath;
  WCHAR wide[MAX_PATH] = {};
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) <= 0) return kJobSpaceBadPath;
  if (wide[0] == u'\\' && wide[1] == u'\\') {
    // \\server\share: the share is asked about, without the backslash after it.
    DWORD i = 2;
    while (i < MAX_PATH && wide[i] != 0 && wide[i] != u'\\') ++i;
    if (i >= MAX_PATH || wide[i] == 0) return kJobSpaceBadPath;
    DWORD j = i + 1;
    while (j < MAX_PATH && wide[j] != 0 && wide[j] != u'\\') ++j;
    WCHAR share[MAX_PATH] = {};
    // For \\srv\jobs\a, i stops at 5 and j at 10, so \\srv\jobs is copied and the zeroed array
    // ends it.
    std::memcpy(share, wide, j * sizeof(WCHAR));
    ULARGE_INTEGER available{}, total{}, free{};
    if (!GetDiskFreeSpaceExW(share, &available, &total, &free)) return kJobSpaceBadPath;
    // The first figure is what this user may still use under a quota, the second what the disk
    // has; neither may be zero.
    if (available.QuadPart == 0 || free.QuadPart == 0) return kJobSpaceDiskFull;
  } else if (((wide[0] >= u'A' && wide[0] <= u'Z') || (wide[0] >= u'a' && wide[0] <= u'z')) && wide[1] == u':') {
    const WCHAR root[4] = {wide[0], u':', u'\\', 0};
    DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
    if (!GetDiskFreeSpaceW(root, &sectors, &bytes, &freeClusters, &clusters)) return kJobSpaceBadPath;
    if (sectors == 0 || bytes == 0 || freeClusters == 0) return kJobSpaceDiskFull;
  } else {
    return kJobSpaceBadPath;
  }
  // Existence is reported as its own status, so the caller can ask whether to replace the file.
  HANDLE existing = OpenForReading(path);
  if (IsOpen(existing)) {
    CloseHandle(existing);
    return kJobSpaceExists;
  }
  // Creating and removing a trial file shows that the folder is there and can be written, which
  // the free-space figures do not tell.
  HANDLE probe = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!IsOpen(probe)) return kJobSpaceBadPath;
  CloseHandle(probe);
  DeleteFileA(path);
  static_assert(sizeof(path) <= sizeof(JobFileState::checkedFreePath));
  std::memcpy(self->state->checkedFreePath, path, sizeof(path));
  return kJobSpaceOk;
}

// The result is cleared first, so closing it after a failed open does no harm. On success the
// handle stands at the start of the stream and belongs to the caller until JobFile_CloseData.
BOOL JobFile_OpenEntryData(JobFileInterface* self, DWORD entry, JobFileData* data) {
  if (data == nullptr) return FALSE;
  data->file = nullptr;
  data->length = 0;
  const char* name = EntryName(self, entry);
  char path[kJobFilePathBytes];
  if (name == nullptr || !JobFile_ResolvePath(name, path, sizeof(path))) return FALSE;
  HANDLE h = OpenForReading(path);
  if (!IsOpen(h)) return FALSE;
  BYTE bytes[jobfile::kHeaderBytes];
  jobfile::Header header;
  long long size = 0;
  bool sound = ReadExactly(h, bytes, sizeof(bytes)) && jobfile::HasSignature(bytes, sizeof(bytes)) &&
               jobfile::UnpackHeader(bytes, sizeof(bytes), &header) && FileSize(h, &size);
  // The length sent is the file's own: what lies after the stream's offset, which the stored
  // length must name exactly.
  sound = sound && header.headerLength >= jobfile::kHeaderBytes && size > header.headerLength &&
          size - header.headerLength <= 0xFFFFFFFFLL && header.dataLength != 0 &&
          header.dataLength == static_cast<unsigned long long>(size - header.headerLength) &&
          SeekTo(h, header.headerLength);
  // A file ending 4000 bytes past its header length must store 4000; 3999 or 4001 is refused, as a
  // cut or altered file would be. An empty stream is refused too.
  if (!sound) {
    CloseHandle(h);
    return FALSE;
  }
  data->file = h;
  data->length = header.dataLength;
  return TRUE;
}

// data->length is not counted down, so the caller keeps track of what is left; asking for more
// than that fails as a short read.
BOOL JobFile_ReadData(JobFileInterface*, JobFileData* data, BYTE* buffer, DWORD size) {
  if (data == nullptr || !IsOpen(data->file) || buffer == nullptr) return FALSE;
  return ReadExactly(data->file, buffer, size) ? TRUE : FALSE;
}

void JobFile_CloseData(JobFileInterface*, JobFileData* data) {
  if (data == nullptr || !IsOpen(data->file)) return;
  CloseHandle(data->file);
  // Clearing the handle makes a second close do nothing.
  data->file = nullptr;
}
