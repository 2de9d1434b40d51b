#include "tools/xlprint/png_rgb_reader.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kReadBytes = 1 << 16;
constexpr unsigned long kMaxChunk = 0x7FFFFFFF;
constexpr int kBytesPerPixel = 3;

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

unsigned char Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<unsigned char>(a);
  return static_cast<unsigned char>(pb <= pc ? b : c);
}

// One row's filter undone in place against the row above (zeros above the first row).
bool Unfilter(unsigned char filter, unsigned char* row, const unsigned char* above, size_t n) {
  constexpr size_t bpp = kBytesPerPixel;
  switch (filter) {
    case 0: return true;
    case 1:
      for (size_t i = bpp; i < n; ++i) row[i] = static_cast<unsigned char>(row[i] + row[i - bpp]);
      return true;
    case 2:
      for (size_t i = 0; i < n; ++i) row[i] = static_cast<unsigned char>(row[i] + above[i]);
      return true;
    case 3:
      for (size_t i = 0; i < bpp && i < n; ++i) row[i] = static_cast<unsigned char>(row[i] + (above[i] >> 1));
      for (size_t i = bpp; i < n; ++i) row[i] = static_cast<unsigned char>(row[i] + ((row[i - bpp] + above[i]) >> 1));
      return true;
    case 4:
      for (size_t i = 0; i < bpp && i < n; ++i) row[i] = static_cast<unsigned char>(row[i] + above[i]);
      for (size_t i = bpp; i < n; ++i) row[i] = static_cast<unsigned char>(row[i] + Paeth(row[i - bpp], above[i], above[i - bpp]));
      return true;
    default: return false;
  }
}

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

// The image data: every row inflated, unfiltered and stored blue, green, red; then the stream
// must end, with its checksum, exactly where the last row does.
class PixelSink {
 public:
  PixelSink(SURFOBJ* so, unsigned long width, unsigned long height)
      : so_(so), height_(height), rowBytes_(width * kBytesPerPixel), filtered_(rowBytes_ + 1), above_(rowBytes_, 0) {
    isal_inflate_init(&state_);
    state_.crc_flag = ISAL_ZLIB;
  }

  // Hands one piece of compressed data to the inflater; false when the stream is wrong.
  bool Feed(const unsigned char* data, size_t n) {
    state_.next_in = const_cast<unsigned char*>(data);
    state_.avail_in = static_cast<uint32_t>(n);
    // The inflater may hold decoded bytes back while its input lasts, so it is asked again after
    // every full row, input or not.
    for (;;) {
      if (rows_ == height_) {
        if (!Finish()) return false;
        // Data after the end of the stream is not this reader's to judge.
        return state_.avail_in == 0;
      }
      state_.next_out = filtered_.data() + filled_;
      state_.avail_out = static_cast<uint32_t>(filtered_.size() - filled_);
      if (isal_inflate(&state_) != ISAL_DECOMP_OK) return false;
      filled_ = filtered_.size() - state_.avail_out;
      if (filled_ == filtered_.size()) {
        if (!StoreRow()) return false;
      } else if (state_.block_state == ISAL_BLOCK_FINISH) {
        return false;  // the stream ended before the image did
      } else if (state_.avail_in == 0) {
        return true;  // wants the next piece
      }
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
  bool StoreRow() {
    unsigned char* row = filtered_.data() + 1;
    if (!Unfilter(filtered_[0], row, above_.data(), rowBytes_)) return false;
    auto* out = static_cast<unsigned char*>(so_->pvScan0) + static_cast<std::ptrdiff_t>(rows_) * so_->lDelta;
    for (size_t i = 0; i < rowBytes_; i += kBytesPerPixel) {
      out[i] = row[i + 2];
      out[i + 1] = row[i + 1];
      out[i + 2] = row[i];
    }
    std::memset(out + rowBytes_, 0, static_cast<size_t>(so_->lDelta) - rowBytes_);
    std::memcpy(above_.data(), row, rowBytes_);
    filled_ = 0;
    ++rows_;
    return true;
  }

  SURFOBJ* so_;
  unsigned long height_;
  size_t rowBytes_;
  std::vector<unsigned char> filtered_;  // filter byte and the row
  std::vector<unsigned char> above_;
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
