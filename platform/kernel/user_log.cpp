#include "plat/user_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "plat/fileio.h"
#include "plat/path_translation.h"

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kLogMode = 0600;
// O_NONBLOCK: a FIFO planted under the name must not hold the module up (it is refused below).
constexpr int kLogFlags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// The user's own folder, opened so a link in its place is refused and checked to be the user's
// alone; -1 when it is not.
int OpenFolder() {
  const std::string folder = XlUserLogFolder();
  if (folder.empty()) return -1;
  if (mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) return -1;
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The log itself: a plain file of the user's with one name only (a hard link planted in the
// folder before it was private would be another user's file under this name).
int OpenLog(int folder, const std::string& name, struct stat* st) {
  const int fd = openat(folder, name.c_str(), kLogFlags, kLogMode);
  if (fd < 0) return -1;
  if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || st->st_uid != geteuid() || st->st_nlink != 1) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string XlUserLogFolder() {
  WCHAR temp[MAX_PATH] = {};
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) return "";
  std::string folder = XlUnixPathFromWindows(temp);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "/xlprint-" + std::to_string(geteuid());
}

BOOL XlAppendUserLog(LPCWSTR name, const char* line) {
  if (name == nullptr || line == nullptr) return FALSE;
  const std::string file = XlUtf8FromUtf16(name);
  if (file.empty() || file.find('/') != std::string::npos || file == "." || file == "..") return FALSE;
  const int folder = OpenFolder();
  if (folder < 0) return FALSE;
  const std::string text = std::string(line) + "\n";
  struct stat st;
  int fd = OpenLog(folder, file, &st);
  if (fd >= 0 && static_cast<unsigned long long>(st.st_size) + text.size() > kXlUserLogMaxBytes) {
    close(fd);
    renameat(folder, file.c_str(), folder, (file + ".old").c_str());
    fd = OpenLog(folder, file, &st);
  }
  close(folder);
  if (fd < 0) return FALSE;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written ? TRUE : FALSE;
}
