// Files, directories and read-only file mappings over the system's own calls. Paths arrive in
// the platform's form and are translated here (plat/path_translation.h). Share modes are
// accepted but not enforced: this system has no mandatory file locks.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "plat/path_translation.h"
#include "platform/kernel/kernel_internal.h"

namespace {

constexpr DWORD kErrorTooManyOpenFiles = 4;
constexpr DWORD kErrorNoMoreFiles = 18;
constexpr DWORD kErrorNegativeSeek = 131;
constexpr DWORD kErrorDirNotEmpty = 145;
constexpr DWORD kErrorBadExeFormat = 193;
constexpr DWORD kErrorFilenameTooLong = 206;
constexpr DWORD kErrorSharingViolation = 32;
constexpr DWORD kErrorDirectory = 267;
constexpr DWORD kErrorFileInvalid = 1006;
constexpr DWORD kErrorMappedAlignment = 1132;
constexpr DWORD kErrorEnvvarNotFound = 203;
// Offsets of mapped views must be multiples of this. It is coarser than the page size mmap itself
// asks for, so MapViewOfFile has to test it explicitly.
constexpr ULONGLONG kAllocationGranularity = 65536;

// An open file. Each call that fetched the object through FileOf holds a shared reference, so the
// descriptor stays open until that call returns, even if another thread closes the handle
// meanwhile.
struct FileObject : xlk::KernelObject {
  FileObject() : KernelObject(xlk::ObjectKind::File) {}
  ~FileObject() override {
    if (fd >= 0) close(fd);
    // The name is removed only here, when the last reference goes. Until then the file can still
    // be found under its path.
    if (deleteOnClose) unlink(path.c_str());
  }
  // Owned by this object. -1 means no descriptor, and the destructor then closes nothing.
  int fd = -1;
  // canRead and canWrite hold what the caller asked for, not how the descriptor was opened:
  // OpenFile may open read-write merely to empty a file. ReadFile, WriteFile and SetEndOfFile
  // check these flags, not the descriptor.
  bool canRead = false;
  bool canWrite = false;
  bool deleteOnClose = false;
  std::string path;
};

// A read-only mapping. It owns a duplicate descriptor, so it stays usable after the file handle it
// was made from is closed.
struct MappingObject : xlk::KernelObject {
  MappingObject() : KernelObject(xlk::ObjectKind::Mapping) {}
  ~MappingObject() override {
    if (fd >= 0) close(fd);
  }
  int fd = -1;
  // Bytes the mapping covers. CreateFileMappingW makes sure it is above zero and no larger than
  // the file was at that moment; views are bounded by it.
  ULONGLONG size = 0;
};

// A directory search. FindFirstFileW fills the whole list at once and FindNextFileW only steps
// through it, so files added or removed later do not change a running search.
struct FindObject : xlk::KernelObject {
  FindObject() : KernelObject(xlk::ObjectKind::Find) {}
  std::vector<WIN32_FIND_DATAW> entries;
  std::size_t next = 0;
};

// Guards g_views, which MapViewOfFile and UnmapViewOfFile may change from different threads.
std::mutex g_viewsLock;
// Keyed by the exact address mmap returned. The length is kept because munmap needs it and the
// caller of UnmapViewOfFile passes only the address.
std::map<const void*, std::size_t> g_views;  // mapped views and their lengths
// Free bytes to report instead of the real figure; a negative value means the real one is used.
std::atomic<long long> g_diskFree{-1};
// Moves the starting number of successive GetTempFileNameW calls apart, even when they fall in the
// same clock tick.
std::atomic<unsigned> g_tempCounter{0};

// Turns an errno value into the platform's error code. The value comes in as an argument because
// the stat below may overwrite errno itself. The path is used only for ENOENT.
DWORD ErrorOfErrno(int e, const std::string& path) {
  switch (e) {
    case ENOENT: {
      // A missing directory on the way is a missing path; a missing last element a missing file.
      std::string dir = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
      struct stat st;
      // For /a/b/c.txt this looks at /a/b: if that is missing too, the path is at fault, otherwise
      // the file. A bare name, or one directly under the root, gives an empty dir and counts as a
      // missing file.
      if (!dir.empty() && stat(dir.c_str(), &st) != 0) return ERROR_PATH_NOT_FOUND;
      return ERROR_FILE_NOT_FOUND;
    }
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case ENOEXEC: return kErrorBadExeFormat;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
  }
}

// Sets the last error and returns the value, so a failure fits in one return statement. T is
// deduced from the argument, which is why callers returning a null handle or pointer cast nullptr
// to the wanted type.
template <class T>
T FailWith(DWORD error, T value) {
  SetLastError(error);
  return value;
}

bool ValidPath(LPCWSTR p) { return p != nullptr && p[0] != 0; }

FILETIME FileTimeOf(const struct timespec& ts) {
  // 100-nanosecond intervals since 1601-01-01.
  ULONGLONG t = (static_cast<ULONGLONG>(ts.tv_sec) + 11644473600ull) * 10000000ull + ts.tv_nsec / 100;
  return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// Builds attributes from the file's mode, the process's right to write it and its name. The path
// must not end in a slash, or the name tested for the leading dot would be empty.
DWORD AttributesOf(const std::string& path, const struct stat& st) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (access(path.c_str(), W_OK) != 0) a |= FILE_ATTRIBUTE_READONLY;
  std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A leading dot marks a hidden file, as in .cache. The directory entries "." and ".." are
  // exempt, the first by its length and the second by name.
  if (name.size() > 1 && name[0] == '.' && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
  // The normal attribute stands alone: it is returned only when no other bit was set.
  return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

// Whether a file another handle holds without sharing (in any process) may be opened: a handle
// opened without sharing holds the file's exclusive lock while it is open; any other open only
// asks whether the lock is free. (Sharing is coarser than the platform's: it does not tell reads
// from writes.)
bool TakeShare(int fd, DWORD shareMode) {
  // An flock belongs to the open file, not to the process, so two opens within one process
  // conflict just as two processes do. LOCK_NB makes a conflict fail at once instead of waiting
  // for the holder.
  if (shareMode == 0) return flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (flock(fd, LOCK_SH | LOCK_NB) != 0) return false;
  // The shared lock was only a probe. Keeping it would make a later open without sharing fail
  // although this handle allows sharing.
  flock(fd, LOCK_UN);
  return true;
}

// A file the call creates gets createMode (before the process's mask).
HANDLE OpenFile(const std::string& path, DWORD access, DWORD disposition, DWORD flags, mode_t createMode = 0666,
                DWORD shareMode = FILE_SHARE_READ | FILE_SHARE_WRITE) {
  if (path.empty()) return FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  // Either the generic rights or the low bits listed here count as reading or writing. An access
  // of 0 opens the file read-only but leaves both flags false, so such a handle can be asked for
  // its size but not read.
  bool read = (access & (GENERIC_READ | GENERIC_ALL | 0x0001)) != 0;
  bool write = (access & (GENERIC_WRITE | GENERIC_ALL | 0x0002 | 0x0004)) != 0;
  int oflags = O_CLOEXEC | (read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY));
  struct stat st;
  // Taken before the open, because afterwards a file the call just created could not be told from
  // one that was there already.
  bool existed = stat(path.c_str(), &st) == 0;
  // open would accept a directory for reading, so directories are turned away here.
  if (existed && S_ISDIR(st.st_mode)) return FailWith(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  switch (disposition) {
    // O_EXCL makes the check and the creation one step: of several callers racing for a name, one
    // succeeds and the rest get ERROR_FILE_EXISTS.
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!write) return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
      oflags |= O_TRUNC;
      break;
    default: return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  }
  // Emptying needs a writable descriptor even if the caller asked only to read. CREATE_ALWAYS with
  // read access therefore opens read-write, while canWrite stays false and WriteFile still
  // refuses.
  if ((oflags & O_TRUNC) && !write) oflags = (oflags & ~O_ACCMODE) | O_RDWR;
  // A file another handle holds without sharing is neither opened nor emptied.
  const bool truncate = (oflags & O_TRUNC) != 0;
  // O_TRUNC is held back because open would empty the file before TakeShare could find out that
  // another handle holds it.
  int fd = open(path.c_str(), oflags & ~O_TRUNC, createMode);
  if (fd < 0) return FailWith(ErrorOfErrno(errno, path), INVALID_HANDLE_VALUE);
  if (!TakeShare(fd, shareMode)) {
    close(fd);
    return FailWith(kErrorSharingViolation, INVALID_HANDLE_VALUE);
  }
  if (truncate && ftruncate(fd, 0) != 0) {
    // Saved before close, which may change errno.
    const DWORD why = ErrorOfErrno(errno, path);
    close(fd);
    return FailWith(why, INVALID_HANDLE_VALUE);
  }
  auto file = std::make_shared<FileObject>();
  file->fd = fd;
  file->canRead = read;
  file->canWrite = write;
  file->path = path;
  file->deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  HANDLE h = xlk::AddObject(file);
  // Success also sets the last error: callers learn from ERROR_ALREADY_EXISTS that an existing
  // file was opened or emptied, and otherwise see no stale code from an earlier call.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                        : ERROR_SUCCESS);
  return h;
}

std::shared_ptr<FileObject> FileOf(HANDLE h) { return xlk::Find<FileObject>(h, xlk::ObjectKind::File); }

// Case-insensitive match of a name against a pattern of * and ?.
bool Matches(const std::u16string& name, const std::u16string& pattern) {
  std::size_t n = 0, p = 0, star = std::u16string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || XlUpcaseW(pattern[p]) == XlUpcaseW(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      // star remembers where in the pattern to return to, mark where in the name the text after
      // the star was last tried.
      star = p++;
      mark = n;
    } else if (star != std::u16string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // The name is used up, so what is left of the pattern must have been stars alone.
  return p == pattern.size();
}

DWORD CopyOut(const std::u16string& text, LPWSTR buffer, DWORD capacity) {
  if (buffer == nullptr || capacity < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

// TMP wins over TEMP, and an empty value counts as unset. A Linux path is turned into the
// platform's form, because callers add backslashes and pass the result back through path
// translation.
std::u16string TempDirectory() {
  for (const char* name : {"TMP", "TEMP"}) {
    std::u16string v = xlk::EnvironmentValue(name);
    if (!v.empty()) {
      if (v[0] == u'/') v = XlWindowsPathFromUnix(XlUtf8FromUtf16(v));
      return v;
    }
  }
  return u"C:\\tmp";
}

}  // namespace

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  if (!ValidPath(lpFileName)) return FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  return OpenFile(XlUnixPathFromWindows(lpFileName), dwDesiredAccess, dwCreationDisposition, dwFlagsAndAttributes,
                  0666, dwShareMode);
}

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES sa,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplate) {
  if (lpFileName == nullptr || lpFileName[0] == 0) return FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  std::u16string wide = xlk::FromAnsi(lpFileName);
  return CreateFileW(wide.c_str(), dwDesiredAccess, dwShareMode, sa, dwCreationDisposition, dwFlagsAndAttributes,
                     hTemplate);
}

// Reads until the buffer is full or the file ends, since one read may return less. Reaching the
// end is success with a smaller count, and at the end of the file that count is 0.
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nToRead, LPDWORD lpRead, LPOVERLAPPED) {
  if (lpRead != nullptr) *lpRead = 0;
  auto file = FileOf(hFile);
  if (!file) return FALSE;
  if (!file->canRead) return FailWith(ERROR_ACCESS_DENIED, FALSE);
  if (lpBuffer == nullptr && nToRead != 0) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  DWORD done = 0;
  while (done < nToRead) {
    ssize_t n = read(file->fd, static_cast<BYTE*>(lpBuffer) + done, nToRead - done);
    // A signal interrupted the call before any data moved, so the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailWith(ErrorOfErrno(errno, file->path), FALSE);
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (lpRead != nullptr) *lpRead = done;
  return TRUE;
}

// Repeats partial writes until everything is out. On failure the count tells how many bytes were
// written before the error.
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nToWrite, LPDWORD lpWritten, LPOVERLAPPED) {
  if (lpWritten != nullptr) *lpWritten = 0;
  auto file = FileOf(hFile);
  if (!file) return FALSE;
  if (!file->canWrite) return FailWith(ERROR_ACCESS_DENIED, FALSE);
  if (lpBuffer == nullptr && nToWrite != 0) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  DWORD done = 0;
  while (done < nToWrite) {
    ssize_t n = write(file->fd, static_cast<const BYTE*>(lpBuffer) + done, nToWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (lpWritten != nullptr) *lpWritten = done;
      return FailWith(ErrorOfErrno(errno, file->path), FALSE);
    }
    done += static_cast<DWORD>(n);
  }
  if (lpWritten != nullptr) *lpWritten = done;
  return TRUE;
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER distance, PLARGE_INTEGER newPointer, DWORD method) {
  auto file = FileOf(hFile);
  if (!file) return FALSE;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  off_t base = whence == SEEK_SET ? 0 : lseek(file->fd, 0, whence);
  if (base < 0) return FailWith(ErrorOfErrno(errno, file->path), FALSE);
  // Checked here so that a position before the start gets its own error code; the errno from lseek
  // would map to a plain invalid parameter. With a base of 10 and a distance of -20 the target is
  // -10, which fails.
  if (distance.QuadPart < 0 && static_cast<LONGLONG>(base) + distance.QuadPart < 0)
    return FailWith(kErrorNegativeSeek, FALSE);
  off_t pos = lseek(file->fd, static_cast<off_t>(base + distance.QuadPart), SEEK_SET);
  if (pos < 0) return FailWith(ErrorOfErrno(errno, file->path), FALSE);
  if (newPointer != nullptr) newPointer->QuadPart = pos;
  return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistance, PLONG lpDistanceHigh, DWORD dwMoveMethod) {
  LARGE_INTEGER d, result;
  // With a high part, the low part is taken as unsigned, so its top bit does not spill into the
  // upper half: high 1 and low -1 give 0x1FFFFFFFF. Without one, the distance is a signed 32-bit
  // number and -1 means one byte back.
  d.QuadPart = lpDistanceHigh != nullptr
                   ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceHigh)) << 32) |
                                           static_cast<DWORD>(lDistance))
                   : static_cast<LONGLONG>(lDistance);
  if (!SetFilePointerEx(hFile, d, &result, dwMoveMethod)) return INVALID_SET_FILE_POINTER;
  if (lpDistanceHigh != nullptr) {
    *lpDistanceHigh = result.u.HighPart;
  } else if (result.QuadPart > 0xFFFFFFFFll) {
    return FailWith(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
  }
  // 0xFFFFFFFF can be a genuine low half and is also the failure value. Clearing the last error
  // lets the caller tell the two apart.
  SetLastError(ERROR_SUCCESS);
  return result.u.LowPart;
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  auto file = FileOf(hFile);
  if (!file) return FALSE;
  struct stat st;
  if (fstat(file->fd, &st) != 0) return FailWith(ErrorOfErrno(errno, file->path), FALSE);
  if (lpFileSize != nullptr) lpFileSize->QuadPart = st.st_size;
  return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
  if (lpFileSizeHigh != nullptr) *lpFileSizeHigh = static_cast<DWORD>(size.u.HighPart);
  // As in SetFilePointer, a low half equal to INVALID_FILE_SIZE is a real size if the last error
  // is clear.
  SetLastError(ERROR_SUCCESS);
  return size.u.LowPart;
}

// Cuts or extends the file to the current position, so callers seek first. An extended part reads
// as zeros, and the position itself does not move.
BOOL SetEndOfFile(HANDLE hFile) {
  auto file = FileOf(hFile);
  if (!file) return FALSE;
  if (!file->canWrite) return FailWith(ERROR_ACCESS_DENIED, FALSE);
  off_t pos = lseek(file->fd, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(file->fd, pos) != 0) return FailWith(ErrorOfErrno(errno, file->path), FALSE);
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  auto file = FileOf(hFile);
  if (!file) return FALSE;
  return fdatasync(file->fd) == 0 ? TRUE : FailWith(ErrorOfErrno(errno, file->path), FALSE);
}

BOOL DeleteFileW(LPCWSTR lpFileName) {
  if (!ValidPath(lpFileName)) return FailWith(ERROR_PATH_NOT_FOUND, FALSE);
  std::string path = XlUnixPathFromWindows(lpFileName);
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return FailWith(ERROR_ACCESS_DENIED, FALSE);
  // A file open without sharing stays: its writer is not done with it.
  if (exists && S_ISREG(st.st_mode)) {
    // Opened only to probe the lock. O_NOFOLLOW makes the open fail on a symbolic link, and
    // O_NONBLOCK keeps it from waiting should the name have become a pipe since the stat. If the
    // open fails, the probe is skipped and unlink decides.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // The share mode only has to be nonzero here: that selects the probe, which gives its lock
    // back, rather than the lasting exclusive lock.
    const bool held = fd >= 0 && !TakeShare(fd, FILE_SHARE_DELETE);
    if (fd >= 0) close(fd);
    if (held) return FailWith(kErrorSharingViolation, FALSE);
  }
  return unlink(path.c_str()) == 0 ? TRUE : FailWith(ErrorOfErrno(errno, path), FALSE);
}

BOOL DeleteFileA(LPCSTR lpFileName) {
  if (lpFileName == nullptr || lpFileName[0] == 0) return FailWith(ERROR_PATH_NOT_FOUND, FALSE);
  return DeleteFileW(xlk::FromAnsi(lpFileName).c_str());
}

// Copies through the file calls above, so access and sharing rules apply to both ends. The target
// is opened without sharing and stays locked until the copy is done.
BOOL CopyFileW(LPCWSTR lpExisting, LPCWSTR lpNew, BOOL bFailIfExists) {
  if (!ValidPath(lpExisting) || !ValidPath(lpNew)) return FailWith(ERROR_PATH_NOT_FOUND, FALSE);
  HANDLE in = CreateFileW(lpExisting, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return FALSE;
  HANDLE out = CreateFileW(lpNew, GENERIC_WRITE, 0, nullptr, bFailIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    // Kept across CloseHandle, which could replace the last error.
    DWORD e = GetLastError();
    CloseHandle(in);
    return FailWith(e, FALSE);
  }
  BYTE buffer[65536];
  BOOL ok = TRUE;
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr)) ok = FALSE;
    // Zero bytes from a successful read mark the end of the source.
    if (!ok || got == 0) break;
    if (!WriteFile(out, buffer, got, &put, nullptr)) {
      ok = FALSE;
      break;
    }
  }
  DWORD e = GetLastError();
  CloseHandle(in);
  CloseHandle(out);
  if (!ok) return FailWith(e, FALSE);
  return TRUE;
}

BOOL MoveFileW(LPCWSTR lpExisting, LPCWSTR lpNew) {
  if (!ValidPath(lpExisting) || !ValidPath(lpNew)) return FailWith(ERROR_PATH_NOT_FOUND, FALSE);
  std::string from = XlUnixPathFromWindows(lpExisting), to = XlUnixPathFromWindows(lpNew);
  struct stat st;
  if (stat(from.c_str(), &st) != 0) return FailWith(ErrorOfErrno(errno, from), FALSE);
  // rename would silently replace an existing target, so one is refused beforehand.
  if (stat(to.c_str(), &st) == 0) return FailWith(ERROR_ALREADY_EXISTS, FALSE);
  return rename(from.c_str(), to.c_str()) == 0 ? TRUE : FailWith(ErrorOfErrno(errno, to), FALSE);
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  if (!ValidPath(lpFileName)) return FailWith(ERROR_PATH_NOT_FOUND, INVALID_FILE_ATTRIBUTES);
  // Trailing slashes are stripped next, so /a/.b/ is looked up as /a/.b and its leading dot is
  // seen. The root keeps its single slash.
  std::string path = XlUnixPathFromWindows(lpFileName);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return FailWith(ErrorOfErrno(errno, path), INVALID_FILE_ATTRIBUTES);
  return AttributesOf(path, st);
}

DWORD GetFileAttributesA(LPCSTR lpFileName) {
  if (lpFileName == nullptr || lpFileName[0] == 0) return FailWith(ERROR_PATH_NOT_FOUND, INVALID_FILE_ATTRIBUTES);
  return GetFileAttributesW(xlk::FromAnsi(lpFileName).c_str());
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  if (!ValidPath(lpPathName)) return FailWith(ERROR_PATH_NOT_FOUND, FALSE);
  std::string path = XlUnixPathFromWindows(lpPathName);
  if (mkdir(path.c_str(), 0777) == 0) return TRUE;
  // mkdir reports ENOENT when a parent is missing, which is a path error whatever ErrorOfErrno
  // would make of it. An existing name gives ERROR_ALREADY_EXISTS here, not the ERROR_FILE_EXISTS
  // used for files.
  return FailWith(errno == EEXIST ? ERROR_ALREADY_EXISTS : (errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOfErrno(errno, path)),
                  FALSE);
}

// Removes empty directories only; one with entries fails with kErrorDirNotEmpty.
BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
  if (!ValidPath(lpPathName)) return FailWith(ERROR_PATH_NOT_FOUND, FALSE);
  std::string path = XlUnixPathFromWindows(lpPathName);
  return rmdir(path.c_str()) == 0 ? TRUE : FailWith(ErrorOfErrno(errno, path), FALSE);
}

// Splits the argument into a directory and a pattern, reads the directory once, and keeps the
// sorted matches behind the returned handle. A match is handed out at once; if there is none, no
// handle is created.
HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (!ValidPath(lpFileName) || lpFindFileData == nullptr) return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  std::u16string wanted = lpFileName;
  std::size_t cut = wanted.find_last_of(u"\\/");
  // C:\logs\*.txt splits into C:\logs and *.txt. Without a separator the current directory is
  // searched, and a separator in first place is kept, since the directory would otherwise be
  // empty.
  std::u16string dirPart = cut == std::u16string::npos ? u"." : wanted.substr(0, cut == 0 ? 1 : cut);
  std::u16string pattern = cut == std::u16string::npos ? wanted : wanted.substr(cut + 1);
  // By platform custom *.* means every name, but Matches would demand a dot and miss names without
  // one.
  if (pattern == u"*.*") pattern = u"*";
  // C:\* leaves just C: after the split; the backslash is put back so that the root of the drive
  // is meant.
  if (dirPart.size() == 2 && dirPart[1] == u':') dirPart += u'\\';
  std::string dir = XlUnixPathFromWindows(dirPart);
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return FailWith(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOfErrno(errno, dir), INVALID_HANDLE_VALUE);
  auto find = std::make_shared<FindObject>();
  while (struct dirent* e = readdir(d)) {
    std::u16string name = XlUtf16FromUtf8(e->d_name);
    // Names that would not fit cFileName with their terminator are left out. For the rest, the
    // zeroed structure supplies the terminator after the copy.
    if (name.size() >= MAX_PATH || !Matches(name, pattern)) continue;
    std::string full = dir + "/" + e->d_name;
    struct stat st;
    // An entry that vanished since readdir, or a link pointing nowhere, is skipped without failing
    // the search.
    if (stat(full.c_str(), &st) != 0) continue;
    WIN32_FIND_DATAW data{};
    data.dwFileAttributes = AttributesOf(full, st);
    data.ftCreationTime = FileTimeOf(st.st_ctim);
    data.ftLastAccessTime = FileTimeOf(st.st_atim);
    data.ftLastWriteTime = FileTimeOf(st.st_mtim);
    ULONGLONG size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    // Sizes are split into halves: 5 GiB is 0x140000000, giving high 1 and low 0x40000000.
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
    std::copy(name.begin(), name.end(), data.cFileName);
    find->entries.push_back(data);
  }
  closedir(d);
  // readdir promises no order, so sorting makes results repeatable. The comparison is by UTF-16
  // code unit and minds case: "B" comes before "a".
  std::sort(find->entries.begin(), find->entries.end(), [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
    return std::u16string(a.cFileName) < std::u16string(b.cFileName);
  });
  if (find->entries.empty()) return FailWith(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  *lpFindFileData = find->entries[0];
  // Entry 0 has just been handed out, so FindNextFileW starts with the second.
  find->next = 1;
  return xlk::AddObject(find);
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  auto find = xlk::Find<FindObject>(hFindFile, xlk::ObjectKind::Find);
  if (!find) return FALSE;
  if (lpFindFileData == nullptr) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  // The end of the list is reported as a failure with its own code, by which callers tell a
  // finished search from a real error.
  if (find->next >= find->entries.size()) return FailWith(kErrorNoMoreFiles, FALSE);
  *lpFindFileData = find->entries[find->next++];
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) { return xlk::RemoveObject(hFindFile, xlk::ObjectKind::Find) ? TRUE : FALSE; }

// Supports unnamed, read-only mappings. Nothing is mapped yet: the call fixes the size and keeps a
// descriptor, and MapViewOfFile does the rest.
HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect, DWORD dwMaximumSizeHigh,
                          DWORD dwMaximumSizeLow, LPCWSTR lpName) {
  if (lpName != nullptr) return FailWith(ERROR_NOT_SUPPORTED, static_cast<HANDLE>(nullptr));
  // Only the low byte holds the page protection; higher bits are ignored.
  if ((flProtect & 0xFF) != PAGE_READONLY) return FailWith(ERROR_NOT_SUPPORTED, static_cast<HANDLE>(nullptr));
  auto file = FileOf(hFile);
  if (!file) return nullptr;
  if (!file->canRead) return FailWith(ERROR_ACCESS_DENIED, static_cast<HANDLE>(nullptr));
  struct stat st;
  if (fstat(file->fd, &st) != 0) return FailWith(ErrorOfErrno(errno, file->path), static_cast<HANDLE>(nullptr));
  ULONGLONG wanted = (static_cast<ULONGLONG>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  // A requested size of 0 means the whole file. An empty file then leaves nothing to map and is
  // refused below.
  ULONGLONG size = wanted == 0 ? static_cast<ULONGLONG>(st.st_size) : wanted;
  if (size == 0) return FailWith(kErrorFileInvalid, static_cast<HANDLE>(nullptr));
  // A read-only mapping cannot grow the file.
  if (size > static_cast<ULONGLONG>(st.st_size)) return FailWith(ERROR_DISK_FULL, static_cast<HANDLE>(nullptr));
  // The duplicate refers to the same open file, so an exclusive lock taken by OpenFile lasts until
  // both descriptors are closed.
  int fd = fcntl(file->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return FailWith(ErrorOfErrno(errno, file->path), static_cast<HANDLE>(nullptr));
  auto mapping = std::make_shared<MappingObject>();
  mapping->fd = fd;
  mapping->size = size;
  HANDLE h = xlk::AddObject(mapping);
  SetLastError(ERROR_SUCCESS);
  return h;
}

// Maps part of a mapping and records its length for UnmapViewOfFile. The view does not depend on
// the descriptor once mmap has succeeded, so it outlives the mapping handle.
LPVOID MapViewOfFile(HANDLE hMapping, DWORD dwDesiredAccess, DWORD dwOffsetHigh, DWORD dwOffsetLow, SIZE_T dwBytes) {
  auto mapping = xlk::Find<MappingObject>(hMapping, xlk::ObjectKind::Mapping);
  if (!mapping) return nullptr;
  if (dwDesiredAccess & FILE_MAP_WRITE) return FailWith(ERROR_ACCESS_DENIED, static_cast<LPVOID>(nullptr));
  ULONGLONG offset = (static_cast<ULONGLONG>(dwOffsetHigh) << 32) | dwOffsetLow;
  if (offset % kAllocationGranularity != 0) return FailWith(kErrorMappedAlignment, static_cast<LPVOID>(nullptr));
  // Must come before the subtractions below, which are unsigned and would wrap if the offset lay
  // past the end.
  if (offset >= mapping->size) return FailWith(ERROR_ACCESS_DENIED, static_cast<LPVOID>(nullptr));
  // A length of 0 means up to the end: a mapping of 100000 bytes viewed at 65536 yields 34464.
  ULONGLONG length = dwBytes == 0 ? mapping->size - offset : dwBytes;
  // Compared with the remaining bytes instead of adding offset and length, since that sum could
  // overflow. At offset 65536 of 100000 bytes, a request for 40000 fails.
  if (length > mapping->size - offset) return FailWith(ERROR_ACCESS_DENIED, static_cast<LPVOID>(nullptr));
  void* view = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, mapping->fd, static_cast<off_t>(offset));
  if (view == MAP_FAILED) return FailWith(ERROR_NOT_ENOUGH_MEMORY, static_cast<LPVOID>(nullptr));
  std::lock_guard<std::mutex> hold(g_viewsLock);
  g_views[view] = length;
  return view;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
  std::size_t length = 0;
  {
    std::lock_guard<std::mutex> hold(g_viewsLock);
    auto it = g_views.find(lpBaseAddress);
    // Only the exact start of a view is accepted, not an address inside it, and a second unmap of
    // the same view fails here.
    if (it == g_views.end()) return FailWith(ERROR_INVALID_ADDRESS, FALSE);
    length = it->second;
    // Erased before munmap: once unmapped, the address may be given to another thread's new view,
    // and erasing afterwards would drop that view's entry.
    g_views.erase(it);
  }
  munmap(const_cast<void*>(lpBaseAddress), length);
  return TRUE;
}

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::u16string dir = TempDirectory();
  // The result ends in a backslash, so callers can append a file name directly.
  if (dir.empty() || dir.back() != u'\\') dir += u'\\';
  return CopyOut(dir, lpBuffer, nBufferLength);
}

// With a nonzero uUnique it only builds the name and creates nothing. With 0 it searches for a
// free number and leaves an empty file behind, which reserves the name for the caller.
UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  if (lpPathName == nullptr || lpTempFileName == nullptr) return FailWith(ERROR_INVALID_PARAMETER, 0u);
  DWORD attributes = GetFileAttributesW(lpPathName);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return FailWith(kErrorDirectory, 0u);
  std::u16string base = lpPathName;
  if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += u'\\';
  // At most three characters of the prefix are used.
  std::u16string prefix = lpPrefixString != nullptr ? std::u16string(lpPrefixString).substr(0, 3) : u"";
  auto nameOf = [&](UINT n) {
    // Large enough because the number is masked to 16 bits: at most four hex digits and the
    // terminator.
    WCHAR hex[8];
    _snwprintf(hex, 8, u"%X", n & 0xFFFF);
    return base + prefix + hex + u".TMP";
  };
  if (uUnique != 0) {
    std::u16string name = nameOf(uUnique);
    if (name.size() >= MAX_PATH) return FailWith(ERROR_BUFFER_OVERFLOW, 0u);
    CopyOut(name, lpTempFileName, MAX_PATH);
    return uUnique & 0xFFFF;
  }
  // Clock, process id and counter spread the starting points, so concurrent callers seldom try the
  // same names. Uniqueness does not rest on this but on CREATE_NEW below.
  unsigned start = (static_cast<unsigned>(GetTickCount()) ^ (static_cast<unsigned>(getpid()) << 4)) + g_tempCounter++;
  for (unsigned i = 0; i < 0xFFFF; ++i) {
    // Keeps the number within 1 to 65535, as 0 is the failure result. With start at 65534 the
    // first try is 65535 and the next wraps to 1.
    UINT n = ((start + i) % 0xFFFF) + 1;
    std::u16string name = nameOf(n);
    if (name.size() >= MAX_PATH) return FailWith(ERROR_BUFFER_OVERFLOW, 0u);
    // Private to its owner from the start: whoever reopens the name by CREATE_ALWAYS keeps that.
    HANDLE h = OpenFile(XlUnixPathFromWindows(name.c_str()), GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0600);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      CopyOut(name, lpTempFileName, MAX_PATH);
      SetLastError(ERROR_SUCCESS);
      return n;
    }
    // A taken name moves on to the next number. Other errors, such as a directory that cannot be
    // written, would recur for each name, so the search stops and leaves the last error as
    // OpenFile set it.
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  return FailWith(ERROR_FILE_EXISTS, 0u);
}

// Without a directory the current one is measured. Each output pointer may be null.
BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeToCaller, PULARGE_INTEGER lpTotal,
                         PULARGE_INTEGER lpTotalFree) {
  std::string dir = lpDirectoryName != nullptr && lpDirectoryName[0] ? XlUnixPathFromWindows(lpDirectoryName) : ".";
  struct statvfs vfs;
  if (statvfs(dir.c_str(), &vfs) != 0) return FailWith(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOfErrno(errno, dir), FALSE);
  ULONGLONG total = static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize;
  // f_bavail counts what ordinary users may take, while f_bfree also includes blocks reserved for
  // the superuser. Both are in units of f_frsize.
  ULONGLONG avail = static_cast<ULONGLONG>(vfs.f_bavail) * vfs.f_frsize;
  ULONGLONG free = static_cast<ULONGLONG>(vfs.f_bfree) * vfs.f_frsize;
  long long injected = g_diskFree.load();
  // An injected value replaces both free figures but leaves the total real, so free may exceed
  // total.
  if (injected >= 0) avail = free = static_cast<ULONGLONG>(injected);
  if (lpFreeToCaller) lpFreeToCaller->QuadPart = avail;
  if (lpTotal) lpTotal->QuadPart = total;
  if (lpTotalFree) lpTotalFree->QuadPart = free;
  return TRUE;
}

BOOL GetDiskFreeSpaceW(LPCWSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpFreeClusters, LPDWORD lpTotalClusters) {
  ULARGE_INTEGER avail, total;
  if (!GetDiskFreeSpaceExW(lpRootPathName, &avail, &total, nullptr)) return FALSE;
  // Must equal the sectors per cluster times the bytes per sector reported below, 8 * 512, because
  // callers multiply the figures to get bytes. 10 MiB free is reported as 2560 clusters.
  constexpr ULONGLONG kCluster = 4096;
  auto clusters = [](ULONGLONG bytes) {
    ULONGLONG c = bytes / kCluster;
    // Volumes of 16 TiB and more do not fit the 32-bit count and are capped instead of wrapping to
    // a small number.
    return static_cast<DWORD>(c > 0xFFFFFFFFull ? 0xFFFFFFFFull : c);
  };
  if (lpSectorsPerCluster) *lpSectorsPerCluster = 8;
  if (lpBytesPerSector) *lpBytesPerSector = 512;
  if (lpFreeClusters) *lpFreeClusters = clusters(avail.QuadPart);
  if (lpTotalClusters) *lpTotalClusters = clusters(total.QuadPart);
  return TRUE;
}

DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::vector<char> buffer(4096);
  if (getcwd(buffer.data(), buffer.size()) == nullptr) return FailWith(ErrorOfErrno(errno, ""), 0u);
  std::u16string dir = XlWindowsPathFromUnix(buffer.data());
  // The root of the drive needs its backslash; C: alone would not name the root.
  if (dir == u"C:") dir = u"C:\\";
  return CopyOut(dir, lpBuffer, nBufferLength);
}

// The current directory belongs to the whole process, so this changes how relative paths resolve
// for all threads.
BOOL SetCurrentDirectoryW(LPCWSTR lpPathName) {
  if (!ValidPath(lpPathName)) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  std::string path = XlUnixPathFromWindows(lpPathName);
  if (chdir(path.c_str()) != 0) return FailWith(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorOfErrno(errno, path), FALSE);
  return TRUE;
}

// Environment values as the driver sees them: a value that is a single Linux path becomes a
// platform path.
static std::u16string PlatformEnvironmentValue(const std::u16string& name, bool* found) {
  std::string key = XlUtf8FromUtf16(name);
  const char* v = getenv(key.c_str());
  if (v == nullptr) {
    std::string upper = key;
    for (auto& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    v = getenv(upper.c_str());
  }
  *found = v != nullptr;
  if (v == nullptr) return std::u16string();
  std::string value = v;
  // A colon suggests a list: /opt/data is translated, while /usr/bin:/bin passes through
  // unchanged.
  if (!value.empty() && value[0] == '/' && value.find(':') == std::string::npos) return XlWindowsPathFromUnix(value);
  return XlUtf16FromUtf8(value);
}

// Values set for the user alone, consulted by Expand before the process environment. The map is
// created on first use, and its names are matched exactly, case included.
static std::map<std::string, std::string>& UserEnvironment() {
  static std::map<std::string, std::string> values;
  return values;
}

void XlSetUserEnvironmentValue(const char* name, const char* value) {
  if (name == nullptr) return;
  // A null value removes the entry, so the process environment shows through again; an empty
  // string stays as a value of its own.
  if (value == nullptr) {
    UserEnvironment().erase(name);
  } else {
    UserEnvironment()[name] = value;
  }
}

static DWORD Expand(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize, bool forUser);

DWORD XlExpandEnvironmentStringsForUser(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
  return Expand(lpSrc, lpDst, nSize, true);
}

DWORD ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) { return Expand(lpSrc, lpDst, nSize, false); }

// Replaces each %name% in one pass from left to right. Inserted values are not scanned again, so a
// percent sign inside a value stays as it is.
static DWORD Expand(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize, bool forUser) {
  if (lpSrc == nullptr) return FailWith(ERROR_INVALID_PARAMETER, 0u);
  std::u16string src = lpSrc, out;
  std::size_t i = 0;
  while (i < src.size()) {
    std::size_t end = src[i] == u'%' ? src.find(u'%', i + 1) : std::u16string::npos;
    // A percent sign without a partner, or directly followed by another, is copied as text and the
    // scan moves on by one. In %%A% the first sign is copied and %A% is then expanded.
    if (end == std::u16string::npos || end == i + 1) {
      out += src[i++];
      continue;
    }
    bool found = false;
    const std::u16string name = src.substr(i + 1, end - i - 1);
    std::u16string value;
    // For the plain call the iterator is set to end, so the test below fails and the process
    // environment is used.
    auto own = forUser ? UserEnvironment().find(XlUtf8FromUtf16(name)) : UserEnvironment().end();
    if (own != UserEnvironment().end()) {
      found = true;
      const std::string& v = own->second;
      value = !v.empty() && v[0] == '/' ? XlWindowsPathFromUnix(v) : XlUtf16FromUtf8(v);
    } else {
      value = PlatformEnvironmentValue(name, &found);
    }
    if (found) {
      out += value;
    } else {
      // An unknown name stays in the text with both its percent signs.
      out += src.substr(i, end - i + 1);
    }
    i = end + 1;
  }
  if (lpDst != nullptr && nSize >= out.size() + 1) {
    std::copy(out.begin(), out.end(), lpDst);
    lpDst[out.size()] = 0;
  } else if (lpDst != nullptr && nSize > 0) {
    // The buffer is left untouched when it is too small. A null buffer or a size of 0 is a mere
    // question for the length and sets no error.
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  }
  // The terminator is counted on success too, unlike in CopyOut.
  return static_cast<DWORD>(out.size() + 1);
}

DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
  if (!ValidPath(lpName)) return FailWith(kErrorEnvvarNotFound, 0u);
  bool found = false;
  // Applies the same case fallback and path translation as Expand does for the process
  // environment.
  std::u16string value = PlatformEnvironmentValue(lpName, &found);
  if (!found) return FailWith(kErrorEnvvarNotFound, 0u);
  return CopyOut(value, lpBuffer, nSize);
}

// Zero simulates a full disk; a negative number brings the real figures back.
void XlSetDiskFreeBytes(long long bytes) { g_diskFree = bytes; }

// Restores the injected free space and the user's variables. Mapped views and the temporary name
// counter are left alone.
void xlk::FilesResetForTest() {
  g_diskFree = -1;
  UserEnvironment().clear();
}
