// Where a tool's output goes, by what OUT is:
// - "-": standard output;
// - a character device, a FIFO or a socket: written straight into, as it is;
// - a symbolic link: what it points to, by these same rules (the link stays);
// - a regular file or a name not yet taken: a temporary file beside it that Commit renames over
//   it, so OUT holds the whole output or, after any failure, what it held before; an existing
//   file keeps its mode (and, where the user may set it, its owner).
// A directory, or a name whose folder cannot take a file, is refused when opened.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class OutputFile {
 public:
  enum class Kind { None, StandardOutput, Stream, Replaced };

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Not committed: the temporary file is removed, a stream is closed as it is.
  ~OutputFile();

  bool Open(const std::string& path, std::string* error);
  // Every byte or FALSE with *error naming OUT and the cause; later writes then fail too.
  bool Write(const void* bytes, std::size_t size, std::string* error);
  // The output is complete: a replaced file takes its place, a stream is closed.
  bool Commit(std::string* error);
  // The output failed: the temporary file goes, OUT stays as it was.
  void Abandon();

  Kind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  unsigned long long bytesWritten() const { return written_; }
  // The first write failure, empty while every write succeeded.
  const std::string& writeError() const { return writeError_; }

 private:
  bool Fail(const std::string& what, int code, std::string* error);

  Kind kind_ = Kind::None;
  int fd_ = -1;
  std::string path_;    // as given, for messages
  std::string target_;  // the file a temporary replaces
  std::string temp_;
  unsigned long long written_ = 0;
  std::string writeError_;
};

// The whole of `bytes` to OUT through an OutputFile.
bool WriteOutputFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string* error);
