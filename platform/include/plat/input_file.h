// A program's input file read whole, at most `limit` bytes: whatever size the file claims (a
// device or FIFO has none to trust), reading stops one byte past the limit.
#pragma once

#include <cstddef>
#include <string>

enum class XlInputResult { Read, Missing, Directory, TooLarge, Failed };

// *why is the cause for a message ("No such file or directory", "Is a directory", "over 16 MB").
XlInputResult XlReadInputFile(const std::string& path, std::size_t limit, std::string* bytes, std::string* why);
