// Reads of job-attribute packet values: every multi-byte number is big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace xlstream {

// Reads fields one after another; a read past the end sets failed() and gives 0 or "".
class PacketValueReader {
 public:
  explicit PacketValueReader(std::span<const uint8_t> value) : value_(value) {}

  uint8_t byte();
  uint16_t word();
  uint32_t dword();
  // A length byte and its text.
  std::string shortString();
  // A code word, a length byte and its text.
  struct CountedString {
    uint16_t code = 0;
    std::string text;
  };
  CountedString countedString();
  void skip(size_t count);

  size_t position() const { return pos_; }
  size_t remaining() const { return pos_ <= value_.size() ? value_.size() - pos_ : 0; }
  bool failed() const { return failed_; }
  bool atEnd() const { return !failed_ && pos_ == value_.size(); }

 private:
  bool take(size_t count);
  std::span<const uint8_t> value_;
  size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace xlstream
