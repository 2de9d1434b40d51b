#include "plat/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr int kMaxLinks = 40;  // as many links as the system itself follows in one path
constexpr const char* kTemporarySuffix = ".partXXXXXX";
constexpr const char* kBackupSuffix = ".keepXXXXXX";
// Bytes a replaced file gathers before they are written: eight of the spooler's blocks.
constexpr std::size_t kGatherBytes = 32 * 1024;

// ---- Temporary files the signal handler removes. The handler may only read what is already in
// place: a slot's name is written before it is marked in use, and unmarked before it changes.
constexpr int kTemporarySlots = 16;
struct TemporarySlot {
  std::atomic<bool> used{false};
  char name[PATH_MAX];
};
TemporarySlot g_slots[kTemporarySlots];
std::mutex g_slotLock;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporariesAndEnd(int signal) {
  for (TemporarySlot& slot : g_slots)
    if (slot.used.load(std::memory_order_acquire)) unlink(slot.name);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Signals whose default would end the process with a temporary file left behind are caught,
// unless the program has a handler of its own; a file past the size limit is a write error.
void InstallSignalHandling() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal : kEndingSignals) {
      struct sigaction now {};
      if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
      struct sigaction handler {};
      handler.sa_handler = RemoveTemporariesAndEnd;
      sigemptyset(&handler.sa_mask);
      sigaction(signal, &handler, nullptr);
    }
    struct sigaction now {};
    if (sigaction(SIGXFSZ, nullptr, &now) == 0 && now.sa_handler == SIG_DFL) std::signal(SIGXFSZ, SIG_IGN);
  });
}

int TakeSlot(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  std::lock_guard<std::mutex> hold(g_slotLock);
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (g_slots[i].used.load(std::memory_order_relaxed)) continue;
    std::memcpy(g_slots[i].name, name.c_str(), name.size() + 1);
    g_slots[i].used.store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void ReleaseSlot(int slot) {
  if (slot < 0) return;
  std::lock_guard<std::mutex> hold(g_slotLock);
  g_slots[slot].used.store(false, std::memory_order_release);
}

// A reader that goes away is a write error to report, not a signal that ends the program.
void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

std::string Folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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

// Where a chain of links from `path` ends: one of our own descriptors (*handed), an existing
// file (*st), or a name not yet taken.
struct LinkEnd {
  int handed = -1;
  bool exists = false;
  struct stat st {};
  std::string name;
};

bool FollowLinks(const std::string& path, LinkEnd* end, int* code) {
  std::string at = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    const int handed = DescriptorNamed(at);
    if (handed >= 0 && fcntl(handed, F_GETFD) >= 0) {
      end->handed = handed;
      end->name = at;
      return true;
    }
    if (lstat(at.c_str(), &end->st) != 0) {
      if (errno != ENOENT) {
        *code = errno;
        return false;
      }
      end->name = at;
      return true;
    }
    if (!S_ISLNK(end->st.st_mode)) {
      end->exists = true;
      end->name = at;
      return true;
    }
    std::vector<char> link(static_cast<std::size_t>(end->st.st_size > 0 ? end->st.st_size : 255) + 1);
    const ssize_t n = readlink(at.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) {
      *code = n < 0 ? errno : ENAMETOOLONG;
      return false;
    }
    std::string next(link.data(), static_cast<std::size_t>(n));
    at = next.front() == '/' ? next : Folder(at) + "/" + next;
  }
  *code = ELOOP;
  return false;
}

// The folder's entries on the disk too, so a renamed file is still there after a crash.
void SyncFolder(const std::string& file) {
  const int fd = open(Folder(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// A second name for the existing file `target`, unpredictable and made exclusively; empty when
// the file system cannot give one.
std::string LinkBackup(const std::string& target) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = target + kBackupSuffix;
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return "";
    close(fd);
    unlink(name.c_str());
    // link() never writes through a name someone took meanwhile: it fails, and we draw again.
    if (link(target.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) return "";
  }
  return "";
}

}  // namespace

XlOutputFile::~XlOutputFile() { Abandon(); }

bool XlOutputFile::Fail(const std::string& what, int code, std::string* error) {
  if (error != nullptr) *error = what + ": " + std::strerror(code);
  return false;
}

bool XlOutputFile::Open(const std::string& path, std::string* error) {
  Abandon();
  path_ = path;
  written_ = 0;
  writeError_.clear();
  if (path == "-") {
    IgnoreBrokenPipes();
    kind_ = Kind::StandardOutput;
    fd_ = STDOUT_FILENO;
    return true;
  }
  if (path.empty()) return Fail("no output file named", ENOENT, error);
  LinkEnd end;
  int code = 0;
  if (!FollowLinks(path, &end, &code)) return Fail("cannot follow " + path, code, error);
  // A name for one of our own descriptors, even at the end of a link, is that descriptor written
  // where it stands: someone handed it over (perhaps appending to a file), it is not a file to
  // replace.
  if (end.handed >= 0) {
    IgnoreBrokenPipes();
    fd_ = dup(end.handed);
    if (fd_ < 0) return Fail("cannot write " + path, errno, error);
    kind_ = Kind::Stream;
    return true;
  }
  if (end.exists && S_ISDIR(end.st.st_mode)) return Fail("cannot write " + path, EISDIR, error);
  // A device or a FIFO is written as it is: replacing it would take it away from its readers.
  if (end.exists && !S_ISREG(end.st.st_mode)) {
    IgnoreBrokenPipes();
    InstallSignalHandling();
    fd_ = open(end.name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return Fail("cannot open " + path, errno, error);
    kind_ = Kind::Stream;
    return true;
  }
  existed_ = end.exists;
  if (existed_) {
    mode_ = end.st.st_mode & 07777;
    uid_ = end.st.st_uid;
    gid_ = end.st.st_gid;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode_ = 0666 & ~mask;
    uid_ = gid_ = -1;
  }
  return OpenReplaced(end.name, error);
}

bool XlOutputFile::OpenReplaced(const std::string& target, std::string* error) {
  InstallSignalHandling();
  target_ = target;
  // mkostemp makes the file with O_EXCL and mode 0600: nothing planted under the name is
  // followed, and nobody else can read what is written until it is complete.
  temp_ = target_ + kTemporarySuffix;
  gathered_.reserve(kGatherBytes);
  fd_ = mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int why = errno;
    temp_.clear();
    target_.clear();
    return Fail("cannot create a file beside " + path_, why, error);
  }
  slot_ = TakeSlot(temp_);
  kind_ = Kind::Replaced;
  return true;
}

bool XlOutputFile::Write(const void* bytes, std::size_t size, std::string* error) {
  if (!writeError_.empty()) {
    if (error != nullptr) *error = writeError_;
    return false;
  }
  if (fd_ < 0) return Fail("cannot write " + path_, EBADF, error);
  const auto* p = static_cast<const unsigned char*>(bytes);
  if (kind_ == Kind::Replaced) {
    if (gathered_.size() + size > kGatherBytes && !FlushGathered(error)) return false;
    if (size < kGatherBytes) {
      gathered_.insert(gathered_.end(), p, p + size);
      written_ += size;
      return true;
    }
  }
  if (!WriteOut(p, size, error)) return false;
  written_ += size;
  return true;
}

bool XlOutputFile::WriteOut(const unsigned char* p, std::size_t size, std::string* error) {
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
  }
  return true;
}

bool XlOutputFile::FlushGathered(std::string* error) {
  const bool ok = WriteOut(gathered_.data(), gathered_.size(), error);
  gathered_.clear();
  return ok;
}

bool XlOutputFile::Finish(std::string* error) {
  if (!writeError_.empty()) {
    if (error != nullptr) *error = writeError_;
    return false;
  }
  // Giving the file its owner back takes the right to; without it the writer owns the file.
  if (!FlushGathered(error)) return false;
  if (uid_ >= 0 && fchown(fd_, static_cast<uid_t>(uid_), static_cast<gid_t>(gid_)) != 0) errno = 0;
  if (fsync(fd_) != 0 || fchmod(fd_, static_cast<mode_t>(mode_)) != 0) return Fail("cannot write " + path_, errno, error);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) return Fail("cannot write " + path_, errno, error);
  return true;
}

bool XlOutputFile::Commit(std::string* error) {
  if (!writeError_.empty()) {
    if (error != nullptr) *error = writeError_;
    Abandon();
    return false;
  }
  switch (kind_) {
    case Kind::None: return Fail("cannot write " + path_, EBADF, error);
    case Kind::StandardOutput:
      kind_ = Kind::None;
      fd_ = -1;
      return true;
    case Kind::Stream: {
      const int fd = fd_;
      Reset();
      if (close(fd) != 0) return Fail("cannot write " + path_, errno, error);
      return true;
    }
    case Kind::Replaced: {
      if (!Finish(error)) {
        Abandon();
        return false;
      }
      if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int why = errno;
        Abandon();
        return Fail("cannot write " + path_, why, error);
      }
      ReleaseSlot(slot_);
      slot_ = -1;
      temp_.clear();
      SyncFolder(target_);
      Reset();
      return true;
    }
  }
  return false;
}

void XlOutputFile::Reset() {
  gathered_.clear();
  ReleaseSlot(slot_);
  slot_ = -1;
  fd_ = -1;
  kind_ = Kind::None;
  target_.clear();
  temp_.clear();
}

void XlOutputFile::Abandon() {
  if (fd_ >= 0 && kind_ != Kind::StandardOutput) close(fd_);
  if (!temp_.empty()) unlink(temp_.c_str());
  Reset();
}

bool XlWriteOutputFile(const std::string& path, const void* bytes, std::size_t size, std::string* error) {
  XlOutputFile out;
  if (!out.Open(path, error)) return false;
  if (!out.Write(bytes, size, error)) return false;
  return out.Commit(error);
}

bool XlCommitOutputFiles(const std::vector<XlOutputFile*>& files, std::string* error) {
  auto abandonAll = [&] {
    for (XlOutputFile* f : files) f->Abandon();
    return false;
  };
  for (XlOutputFile* f : files) {
    if (!f->writeError_.empty()) {
      if (error != nullptr) *error = f->writeError_;
      return abandonAll();
    }
  }
  // Every output complete on the disk first: nothing has taken its place yet.
  for (XlOutputFile* f : files) {
    if (f->kind_ == XlOutputFile::Kind::Replaced) {
      if (!f->Finish(error)) return abandonAll();
    } else if (!f->Commit(error)) {
      return abandonAll();
    }
  }
  std::vector<std::string> backups(files.size());
  for (std::size_t i = 0; i < files.size(); ++i)
    if (files[i]->kind_ == XlOutputFile::Kind::Replaced && files[i]->existed_) backups[i] = LinkBackup(files[i]->target_);
  auto dropBackups = [&] {
    for (const std::string& b : backups)
      if (!b.empty()) unlink(b.c_str());
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    XlOutputFile* f = files[i];
    if (f->kind_ != XlOutputFile::Kind::Replaced) continue;
    if (std::rename(f->temp_.c_str(), f->target_.c_str()) == 0) continue;
    const int why = errno;
    // Back to what stood before: the earlier outputs give way to their old files again.
    for (std::size_t j = 0; j < i; ++j) {
      XlOutputFile* done = files[j];
      if (done->kind_ != XlOutputFile::Kind::Replaced) continue;
      if (!backups[j].empty()) {
        if (std::rename(backups[j].c_str(), done->target_.c_str()) == 0) backups[j].clear();
      } else if (!done->existed_) {
        unlink(done->target_.c_str());
      }
      done->temp_.clear();
    }
    dropBackups();
    if (error != nullptr) *error = "cannot write " + f->path_ + ": " + std::strerror(why);
    return abandonAll();
  }
  dropBackups();
  for (XlOutputFile* f : files) {
    if (f->kind_ != XlOutputFile::Kind::Replaced) continue;
    f->temp_.clear();
    SyncFolder(f->target_);
    f->Reset();
  }
  return true;
}
