#include "tools/xlprint/png_rgb_reader.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tools/xlprint/png_row_filters.h"

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kReadBytes = 1 << 16;
constexpr unsigned long kMaxChunk = 0x7FFFFFFF;
constexpr int kBytesPerPixel = 3;
// Enough inflated rows at once that the inflater runs at its pace, few enough to stay in cache
// and to keep the decode out of the job's peak memory.
constexpr size_t kInflatedBytes = 128 * 1024;

unsigned long Be32(const unsigned char* p) {
  return static_cast<unsigned long>(p[0]) << 24 | static_cast<unsigned long>(p[1]) << 16 |
         static_cast<unsigned long>(p[2]) << 8 | p[3];
}

bool TypeIs(const unsigned char* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Chunks that leave the pixels of an 8-bit RGB image as they are: text, time, pixel size.
bool Harmless(const unsigned char* type) {
  return TypeIs(type, "tEXt") || TypeIs(type, "zTXt") || TypeIs(type, "iTXt") || TypeIs(type, "tIME") ||
         TypeIs(type, "pHYs");
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Buffered reading of the file with the CRC of the current chunk kept as its bytes pass.
class ChunkReader {
 public:
  explicit ChunkReader(FILE* f) : f_(f), buffer_(new unsigned char[kReadBytes]) {}

  bool Read(unsigned char* out, size_t n) {
    while (n > 0) {
      if (at_ == end_ && !Fill()) return false;
      const size_t take = std::min(n, end_ - at_);
      std::memcpy(out, &buffer_[at_], take);
      crc_ = crc32_gzip_refl(crc_, &buffer_[at_], take);
      at_ += take;
      out += take;
      n -= take;
    }
    return true;
  }
  // Up to `n` bytes in place (at least one unless the file ends), counted into the CRC.
  const unsigned char* Take(size_t n, size_t* got) {
    if (at_ == end_ && !Fill()) return nullptr;
    *got = std::min(n, end_ - at_);
    const unsigned char* p = &buffer_[at_];
    crc_ = crc32_gzip_refl(crc_, p, *got);
    at_ += *got;
    return p;
  }
  void StartCrc() { crc_ = 0; }
  unsigned long crc() const { return crc_; }

  // The next chunk's length and type (the type starts its CRC); false at the file's end.
  bool NextChunk(unsigned long* length, unsigned char type[4]) {
    unsigned char head[4];
    if (!Read(head, 4)) return false;
    *length = Be32(head);
    StartCrc();
    return *length <= kMaxChunk && Read(type, 4);
  }
  // The stored CRC of the chunk read, against the bytes that passed.
  bool CrcMatches() {
    const unsigned long computed = crc_;
    unsigned char stored[4];
    return Read(stored, 4) && Be32(stored) == computed;
  }
  bool Skip(unsigned long n) {
    unsigned char scratch[256];
    while (n > 0) {
      const size_t take = std::min<unsigned long>(n, sizeof scratch);
      if (!Read(scratch, take)) return false;
      n -= take;
    }
    return true;
  }

 private:
  bool Fill() {
    at_ = 0;
    end_ = std::fread(buffer_.get(), 1, kReadBytes, f_);
    return end_ > 0;
  }
  FILE* f_;
  std::unique_ptr<unsigned char[]> buffer_;  // not cleared: every byte read is written first
  size_t at_ = 0, end_ = 0;
  unsigned long crc_ = 0;
};

struct Bitmap {
  HBITMAP handle = nullptr;
  SURFOBJ* so = nullptr;
  ~Bitmap() {
    if (so != nullptr) EngUnlockSurface(so);
    if (handle != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(handle));
  }
  HBITMAP Release() {
    EngUnlockSurface(so);
    so = nullptr;
    HBITMAP h = handle;
    handle = nullptr;
    return h;
  }
};

// The image data: the rows inflated many at a time, then each unfiltered straight into the
// engine's bitmap, stored blue, green, red, against the bitmap's row above; then the stream must
// end, with its checksum, exactly where the last row does.
class PixelSink {
 public:
  PixelSink(SURFOBJ* so, unsigned long width, unsigned long height)
      : so_(so),
        kernels_(BestPngRowKernels()),
        width_(width),
        height_(height),
        rowBytes_(width * kBytesPerPixel),
        filteredBytes_(rowBytes_ + 1),
        inflated_(filteredBytes_ * std::max<size_t>(1, kInflatedBytes / filteredBytes_)),
        zeros_(rowBytes_, 0),
        left_(static_cast<unsigned long long>(filteredBytes_) * height) {
    isal_inflate_init(&state_);
    state_.crc_flag = ISAL_ZLIB;
  }

  // Hands one piece of compressed data to the inflater; false when the stream is wrong.
  bool Feed(const unsigned char* data, size_t n) {
    state_.next_in = const_cast<unsigned char*>(data);
    state_.avail_in = static_cast<uint32_t>(n);
    for (;;) {
      if (rows_ == height_) {
        if (!Finish()) return false;
        // Data after the end of the stream is not this reader's to judge.
        return state_.avail_in == 0;
      }
      // Never more than the image holds, so that the stream's end is checked apart.
      const size_t room = static_cast<size_t>(std::min<unsigned long long>(inflated_.size() - filled_, left_));
      const uint32_t inBefore = state_.avail_in;
      state_.next_out = inflated_.data() + filled_;
      state_.avail_out = static_cast<uint32_t>(room);
      if (isal_inflate(&state_) != ISAL_DECOMP_OK) return false;
      const size_t got = room - state_.avail_out;
      filled_ += got;
      left_ -= got;
      if (!StoreRows()) return false;
      if (got == room) continue;
      if (state_.block_state == ISAL_BLOCK_FINISH) return false;  // the stream ended before the image did
      if (state_.avail_in == 0) return true;                      // wants the next piece
      if (got == 0 && state_.avail_in == inBefore) return false;  // no way on: the general reader judges it
    }
  }
  // After the last row: the rest of the stream may hold its end and its checksum, no data.
  bool Finish() {
    if (rows_ != height_) return false;
    while (state_.block_state != ISAL_BLOCK_FINISH) {
      unsigned char spare[64];
      state_.next_out = spare;
      state_.avail_out = sizeof spare;
      const uint32_t before = state_.avail_in;
      if (isal_inflate(&state_) != ISAL_DECOMP_OK || state_.avail_out != sizeof spare) return false;
      if (state_.block_state != ISAL_BLOCK_FINISH && state_.avail_in == before) return true;  // wants more input
    }
    return true;
  }
  bool Complete() { return Finish() && state_.block_state == ISAL_BLOCK_FINISH; }

 private:
  // Every whole row inflated so far goes into the bitmap; the start of the next stays.
  bool StoreRows() {
    const unsigned char* row = inflated_.data();
    for (; filled_ - static_cast<size_t>(row - inflated_.data()) >= filteredBytes_; row += filteredBytes_) {
      const unsigned char filter = row[0];
      if (filter >= kPngFilterTypes) return false;
      auto* out = static_cast<unsigned char*>(so_->pvScan0) + static_cast<std::ptrdiff_t>(rows_) * so_->lDelta;
      const unsigned char* above = rows_ == 0 ? zeros_.data() : out - so_->lDelta;
      kernels_.unfilter[filter](row + 1, above, out, width_);
      std::memset(out + rowBytes_, 0, static_cast<size_t>(so_->lDelta) - rowBytes_);
      ++rows_;
    }
    const size_t rest = filled_ - static_cast<size_t>(row - inflated_.data());
    std::memmove(inflated_.data(), row, rest);
    filled_ = rest;
    return true;
  }

  SURFOBJ* so_;
  const PngRowKernels& kernels_;
  unsigned long width_, height_;
  size_t rowBytes_, filteredBytes_;
  std::vector<unsigned char> inflated_;  // whole rows, each its filter byte and its bytes
  std::vector<unsigned char> zeros_;     // the row above the first
  unsigned long long left_;              // bytes of the image not inflated yet
  size_t filled_ = 0;
  unsigned long rows_ = 0;
  inflate_state state_{};
};

}  // namespace

HBITMAP ReadRgbPng(const std::string& file, unsigned long maxSide, unsigned long long maxPixels, SIZEL* size) {
  std::unique_ptr<FILE, FileCloser> f(std::fopen(file.c_str(), "rb"));
  return f ? ReadRgbPngFrom(f.get(), maxSide, maxPixels, size) : nullptr;
}

HBITMAP ReadRgbPngFrom(FILE* file, unsigned long maxSide, unsigned long long maxPixels, SIZEL* size) {
  if (file == nullptr) return nullptr;
  ChunkReader in(file);
  unsigned char signature[8];
  if (!in.Read(signature, 8) || std::memcmp(signature, kSignature, 8) != 0) return nullptr;
  unsigned long length = 0;
  unsigned char type[4];
  unsigned char ihdr[13];
  if (!in.NextChunk(&length, type) || !TypeIs(type, "IHDR") || length != sizeof ihdr || !in.Read(ihdr, sizeof ihdr) ||
      !in.CrcMatches())
    return nullptr;
  const unsigned long width = Be32(ihdr), height = Be32(ihdr + 4);
  // 8 bits, colour type 2 (RGB), deflate, adaptive filters, not interlaced.
  if (ihdr[8] != 8 || ihdr[9] != 2 || ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] != 0) return nullptr;
  if (width == 0 || height == 0 || width > maxSide || height > maxSide ||
      static_cast<unsigned long long>(width) * height > maxPixels)
    return nullptr;
  // Up to the image data: only chunks that change no pixel; sRGB says what no chunk says.
  for (;;) {
    if (!in.NextChunk(&length, type)) return nullptr;
    if (TypeIs(type, "IDAT")) break;
    if (TypeIs(type, "sRGB")) {
      unsigned char intent = 0;
      if (length != 1 || !in.Read(&intent, 1) || intent > 3 || !in.CrcMatches()) return nullptr;
      continue;
    }
    if (!Harmless(type) || !in.Skip(length) || !in.CrcMatches()) return nullptr;
  }
  Bitmap bitmap;
  bitmap.handle = EngCreateBitmap(SIZEL{static_cast<LONG>(width), static_cast<LONG>(height)}, 0, BMF_24BPP,
                                  BMF_TOPDOWN | BMF_NOZEROINIT, nullptr);
  bitmap.so = bitmap.handle != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(bitmap.handle)) : nullptr;
  if (bitmap.so == nullptr) return nullptr;
  auto sink = std::make_unique<PixelSink>(bitmap.so, width, height);
  // The image data chunks, one after the other, each checked.
  while (TypeIs(type, "IDAT")) {
    for (unsigned long left = length; left > 0;) {
      size_t got = 0;
      const unsigned char* data = in.Take(left, &got);
      if (data == nullptr || !sink->Feed(data, got)) return nullptr;
      left -= static_cast<unsigned long>(got);
    }
    if (!in.CrcMatches() || !in.NextChunk(&length, type)) return nullptr;
  }
  if (!sink->Complete()) return nullptr;
  // After them: harmless chunks, then the end.
  while (!TypeIs(type, "IEND")) {
    if (!Harmless(type) || !in.Skip(length) || !in.CrcMatches() || !in.NextChunk(&length, type)) return nullptr;
  }
  if (length != 0 || !in.CrcMatches()) return nullptr;
  *size = SIZEL{static_cast<LONG>(width), static_cast<LONG>(height)};
  return bitmap.Release();
}
