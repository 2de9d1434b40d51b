#include "tools/xlprint/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxLinks = 40;  // as many links as the system itself follows in one path

std::string Folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The name a chain of symbolic links ends at, whether or not a file is there yet.
bool FollowLinks(const std::string& path, std::string* target, int* code) {
  std::string at = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = at;
      return true;
    }
    std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = readlink(at.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<std::size_t>(n) >= link.size()) {
      *code = n < 0 ? errno : ENAMETOOLONG;
      return false;
    }
    std::string next(link.data(), static_cast<std::size_t>(n));
    at = next.front() == '/' ? next : Folder(at) + "/" + next;
  }
  *code = ELOOP;
  return false;
}

// The descriptor a name of the system's descriptor folders stands for, -1 for any other name.
int DescriptorNamed(const std::string& path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (const char* folder : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::string prefix = folder;
    if (path.rfind(prefix, 0) != 0) continue;
    const std::string number = path.substr(prefix.size());
    if (number.empty() || number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::atoi(number.c_str());
  }
  return -1;
}

}  // namespace

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Fail(const std::string& what, int code, std::string* error) {
  if (error != nullptr) *error = what + ": " + std::strerror(code);
  return false;
}

bool OutputFile::Open(const std::string& path, std::string* error) {
  Abandon();
  path_ = path;
  written_ = 0;
  writeError_.clear();
  if (path == "-") {
    // A reader that goes away is a write error to report, not a signal that ends the tool.
    std::signal(SIGPIPE, SIG_IGN);
    kind_ = Kind::StandardOutput;
    fd_ = STDOUT_FILENO;
    return true;
  }
  if (path.empty()) return Fail("no output file named", ENOENT, error);
  struct stat st;
  bool exists = stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Fail("cannot write " + path, errno, error);
  if (exists && S_ISDIR(st.st_mode)) return Fail("cannot write " + path, EISDIR, error);
  // A name for one of our own descriptors (/dev/stdout, /dev/fd/1, /proc/self/fd/1) is that
  // descriptor, written where it stands: someone handed it over, it is not a file to replace.
  const int handed = DescriptorNamed(path);
  if (handed >= 0 && exists) {
    std::signal(SIGPIPE, SIG_IGN);
    fd_ = dup(handed);
    if (fd_ < 0) return Fail("cannot write " + path, errno, error);
    kind_ = Kind::Stream;
    return true;
  }
  // A device or a FIFO is written as it is: replacing it would take it away from its readers.
  if (exists && !S_ISREG(st.st_mode)) {
    std::signal(SIGPIPE, SIG_IGN);
    fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return Fail("cannot open " + path, errno, error);
    kind_ = Kind::Stream;
    return true;
  }
  // A link is followed to the file it names, which is replaced (or made) while the link stays.
  if (exists) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return Fail("cannot follow " + path, errno, error);
    target_ = real;
    std::free(real);
  } else {
    int code = 0;
    if (!FollowLinks(path, &target_, &code)) return Fail("cannot follow the link " + path, code, error);
  }
  temp_ = target_ + ".partXXXXXX";
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int why = errno;
    temp_.clear();
    return Fail("cannot create a file beside " + path, why, error);
  }
  kind_ = Kind::Replaced;
  // mkstemp makes the file private: an existing file keeps its own mode and owner, a new one
  // gets the usual permissions.
  if (exists) {
    // Giving the file its owner back takes the right to; without it the writer owns the file.
    if (fchown(fd_, st.st_uid, st.st_gid) != 0) errno = 0;
    fchmod(fd_, st.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
  }
  return true;
}

bool OutputFile::Write(const void* bytes, std::size_t size, std::string* error) {
  if (!writeError_.empty()) {
    if (error != nullptr) *error = writeError_;
    return false;
  }
  if (fd_ < 0) return Fail("cannot write " + path_, EBADF, error);
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd_, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail("cannot write " + path_, n < 0 ? errno : EIO, &writeError_);
      if (error != nullptr) *error = writeError_;
      return false;
    }
    done += static_cast<std::size_t>(n);
    written_ += static_cast<unsigned long long>(n);
  }
  return true;
}

bool OutputFile::Commit(std::string* error) {
  if (!writeError_.empty()) {
    if (error != nullptr) *error = writeError_;
    Abandon();
    return false;
  }
  const Kind kind = kind_;
  const int fd = fd_;
  fd_ = -1;
  kind_ = Kind::None;
  switch (kind) {
    case Kind::None: return Fail("cannot write " + path_, EBADF, error);
    case Kind::StandardOutput: return true;
    case Kind::Stream:
      if (close(fd) != 0) return Fail("cannot write " + path_, errno, error);
      return true;
    case Kind::Replaced: {
      const std::string temp = temp_;
      temp_.clear();
      if (close(fd) != 0 || std::rename(temp.c_str(), target_.c_str()) != 0) {
        const int why = errno;
        unlink(temp.c_str());
        return Fail("cannot write " + path_, why, error);
      }
      return true;
    }
  }
  return false;
}

void OutputFile::Abandon() {
  if (fd_ >= 0 && kind_ != Kind::StandardOutput) close(fd_);
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
  fd_ = -1;
  kind_ = Kind::None;
}

bool WriteOutputFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error) {
  OutputFile out;
  if (!out.Open(path, error)) return false;
  if (!out.Write(bytes.data(), bytes.size(), error)) return false;
  return out.Commit(error);
}
