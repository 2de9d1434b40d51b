// What the driver wrote, checked against the pages the host drove it through: a job the driver
// lost pages of, or whose start or end never came out, must not pass for a printed one.
//
// A stream of up to kWholeCheckBytes (512 KB by default: decoded, some 20 MB at most) is held and
// decoded whole: it must be one complete job (its framing closed, its session ended) with one
// page for every page driven. A longer stream is streamed past: its start must be a job start
// (the universal exit or a job-attribute packet) and its end a job end (the closing universal
// exit, or the job-end packet).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class WrittenStreamCheck {
 public:
  // The held stream stands beside the page image the host holds while the driver writes it, so
  // it is kept short: a job of a full-page image outgrows it early in the image.
  static constexpr std::size_t kWholeCheckBytes = 512u << 10;
  static constexpr std::size_t kEdgeBytes = 4096;

  // The whole-stream buffer is reserved at once: growing it by doubling would hold the old and
  // the new copy together just as a large image is being written, and reserved pages cost
  // nothing until bytes land in them.
  explicit WrittenStreamCheck(std::size_t wholeCheckBytes = kWholeCheckBytes) : wholeLimit_(wholeCheckBytes) {
    held_.reserve(wholeLimit_);
  }

  void Take(const unsigned char* bytes, std::size_t size);
  // Empty when the stream holds the whole job of `pagesDriven` pages; what is wrong otherwise.
  std::string Verdict(unsigned pagesDriven) const;

  unsigned long long size() const { return size_; }

 private:
  std::string WholeVerdict(unsigned pagesDriven) const;
  std::string EdgeVerdict() const;
  // The stream's end goes into a ring of its last kEdgeBytes: the job comes a few kilobytes at a
  // time, and moving the kept bytes down for each piece copied the whole job once more.
  void Follow(const unsigned char* bytes, std::size_t size);
  std::vector<uint8_t> Tail() const;

  std::size_t wholeLimit_;
  unsigned long long size_ = 0;
  std::vector<uint8_t> held_;  // the whole stream while it is short enough, then its start
  bool whole_ = true;
  std::vector<uint8_t> tail_;  // the ring of the stream's last bytes, once it is too long to hold
  std::size_t tailNext_ = 0;   // where the next byte goes; the oldest byte there once the ring is full
  bool tailFull_ = false;
};
