/*
 * Reads a whole file, or standard input for the path "-", into memory under a size limit, and
 * turns each failure into a result code plus a readable reason.
 */
#include "plat/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Picks the largest unit that divides evenly: 2048 gives "2 KB", but 1536 gives "1536 bytes".
std::string SizeText(std::size_t limit) {
  if (limit % (1024 * 1024) == 0) return std::to_string(limit / (1024 * 1024)) + " MB";
  if (limit % 1024 == 0) return std::to_string(limit / 1024) + " KB";
  return std::to_string(limit) + " bytes";
}

}  // namespace

XlInputResult XlReadInputFile(const std::string& path, std::size_t limit, std::string* bytes, std::string* why) {
  bytes->clear();
  // dup gives standard input a second descriptor, so the close calls below leave the process's own
  // one open.
  const int fd = path == "-" ? dup(STDIN_FILENO) : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Saved first, because strerror and the string assignment may change errno.
    const int code = errno;
    *why = std::strerror(code);
    return code == ENOENT ? XlInputResult::Missing : XlInputResult::Failed;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    *why = std::strerror(EISDIR);
    return XlInputResult::Directory;
  }
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::strerror(errno);
      close(fd);
      bytes->clear();
      return XlInputResult::Failed;
    }
    if (n == 0) break;
    bytes->append(chunk, static_cast<std::size_t>(n));
    // Tested after the append, so exactly limit bytes are accepted and the string never holds more
    // than one chunk beyond it.
    if (bytes->size() > limit) {
      close(fd);
      bytes->clear();
      *why = "over " + SizeText(limit);
      return XlInputResult::TooLarge;
    }
  }
  close(fd);
  return XlInputResult::Read;
}
