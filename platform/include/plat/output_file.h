// Where a program's output goes, by what OUT is:
// - "-": standard output;
// - a name of one of the process's own descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N),
//   or a link that leads to one: that descriptor, written where it stands;
// - a character device, a FIFO or a socket: written straight into, as it is;
// - a symbolic link: what it points to, by these same rules (the link stays);
// - a regular file or a name not yet taken: a temporary file beside it, made with an
//   unpredictable name, exclusively and private to the writer, that Commit flushes to the disk
//   and renames over it, so OUT holds the whole output or, after any failure, what it held
//   before; an existing file keeps its mode (and, where the user may set it, its owner), which
//   the temporary takes only once it is complete.
// A directory, or a name whose folder cannot take a file, is refused when opened.
//
// A temporary file still open is removed when the process is ended by SIGINT, SIGTERM or SIGHUP
// (unless the program handles those itself); a file grown past the process's size limit is a
// write error. Nothing can remove it after SIGKILL: it then stays beside OUT as OUT.partXXXXXX,
// readable by its owner only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class XlOutputFile {
 public:
  enum class Kind { None, StandardOutput, Stream, Replaced };

  XlOutputFile() = default;
  XlOutputFile(const XlOutputFile&) = delete;
  XlOutputFile& operator=(const XlOutputFile&) = delete;
  // Not committed: the temporary file is removed, a stream is closed as it is.
  ~XlOutputFile();

  bool Open(const std::string& path, std::string* error);
  // Every byte or FALSE with *error naming OUT and the cause; later writes then fail too. A
  // replaced file gathers bytes before it writes them, so its failure may show only at a later
  // write or at Commit.
  bool Write(const void* bytes, std::size_t size, std::string* error);
  // The output is complete: a replaced file takes its place, a stream is closed.
  bool Commit(std::string* error);
  // The output failed: the temporary file goes, OUT stays as it was.
  void Abandon();

  Kind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  // The file a replaced output takes the place of (links followed); empty for any other kind.
  const std::string& target() const { return target_; }
  // Every byte taken by Write, including those a replaced file still gathers.
  unsigned long long bytesWritten() const { return written_; }
  // The first write failure, empty while every write succeeded.
  const std::string& writeError() const { return writeError_; }

 private:
  friend bool XlCommitOutputFiles(const std::vector<XlOutputFile*>& files, std::string* error);
  bool Fail(const std::string& what, int code, std::string* error);
  // A replaced file's content on the disk with its final mode, the descriptor closed.
  bool Finish(std::string* error);
  bool OpenReplaced(const std::string& target, std::string* error);
  // Writes the bytes to the descriptor, all of them or a write error.
  bool WriteOut(const unsigned char* bytes, std::size_t size, std::string* error);
  // A replaced file's gathered bytes on their way to the disk.
  bool FlushGathered(std::string* error);
  void Reset();

  Kind kind_ = Kind::None;
  int fd_ = -1;
  int slot_ = -1;       // where the temporary's name is kept for the signal handler
  std::string path_;    // as given, for messages
  std::string target_;  // the file a temporary replaces
  std::string temp_;
  bool existed_ = false;
  unsigned mode_ = 0;
  long long uid_ = -1, gid_ = -1;
  unsigned long long written_ = 0;
  std::string writeError_;
  // A replaced file is read by nobody until it takes its place, so its bytes are gathered into
  // larger writes: the spooler hands them over a few kilobytes at a time.
  std::vector<unsigned char> gathered_;
};

// The whole of `bytes` to OUT through an XlOutputFile.
bool XlWriteOutputFile(const std::string& path, const void* bytes, std::size_t size, std::string* error);
inline bool XlWriteOutputFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error) {
  return XlWriteOutputFile(path, bytes.data(), bytes.size(), error);
}

// Several outputs that stand or fall together: every one is completed and on the disk before
// any takes its place, and a failure while they take their places puts the earlier ones back,
// so each OUT holds the new output or each holds what it held before. (Bytes written into a
// device or FIFO are gone and cannot be taken back.) Every file is closed afterwards.
bool XlCommitOutputFiles(const std::vector<XlOutputFile*>& files, std::string* error);
