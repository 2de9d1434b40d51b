/*
 * Rebuilds the pixel rows of an image or raster pattern from a decoded operator stream. Decode
 * takes the geometry from the opening operator, then expands each read block as raw, RLE or
 * delta-row data and stores its rows at their start line until the closing operator. The first
 * problem stops it with a message in error, and ok is set only once every row has been sent. Delta
 * rows build on the row before them, so blocks must be decoded in stream order.
 */
#include "support/xlstream/xl_image_decoders.h"

#include <algorithm>

#include "support/xlstream/xl_attribute_readers.h"

namespace xlstream {
namespace {

constexpr uint8_t kSetColorSpace = 0x6A;
constexpr uint8_t kBeginImage = 0xB0, kReadImage = 0xB1, kEndImage = 0xB2;
constexpr uint8_t kBeginRastPattern = 0xB3, kReadRastPattern = 0xB4, kEndRastPattern = 0xB5;
// Tests decode small images; a larger one points at a wrong geometry, not at a picture to check.
constexpr size_t kMaxRasterBytes = size_t{256} << 20;
constexpr int64_t kNoCompression = 0, kRleCompression = 1, kDeltaRowCompression = 3;

// Walks back from the operator before index, and the nearest colour space setting decides. Without
// one, the answer is 1.
unsigned ComponentsBefore(const xldump::Decoding& d, size_t index) {
  for (size_t i = index; i-- > 0;) {
    if (d.operators[i].code != kSetColorSpace) continue;
    const auto space = AttrInt(d.operators[i], "ColorSpace");
    return space && (*space == 2 || *space == 6) ? 3 : 1;
  }
  return 1;
}

DecodedRaster Decode(const xldump::Decoding& d, size_t index, uint8_t begin, uint8_t read, uint8_t end) {
  DecodedRaster r;
  if (index >= d.operators.size() || d.operators[index].code != begin) {
    r.error = "no opening operator at that index";
    return r;
  }
  const xldump::Operator& head = d.operators[index];
  const auto width = AttrInt(head, "SourceWidth");
  const auto height = AttrInt(head, "SourceHeight");
  const auto depth = AttrInt(head, "ColorDepth");
  const auto mapping = AttrInt(head, "ColorMapping");
  // The signs are checked before the casts to size_t below, where -1 would become a huge size.
  if (!width || !height || !depth || !mapping || *width < 0 || *height < 0 || *depth < 0 || *depth > 2) {
    r.error = "opening operator lacks its geometry";
    return r;
  }
  r.width = static_cast<size_t>(*width);
  r.height = static_cast<size_t>(*height);
  r.bitsPerComponent = *depth == 0 ? 1 : *depth == 1 ? 4 : 8;
  r.components = *mapping == 1 ? 1 : ComponentsBefore(d, index);
  r.rowBytes = RowBytes(r.width, r.bitsPerComponent, r.components);
  if (r.rowBytes * r.height > kMaxRasterBytes) {
    r.error = "image of " + std::to_string(r.rowBytes * r.height) + " bytes is too large to decode here";
    return r;
  }
  r.rows.assign(r.height, std::vector<uint8_t>(r.rowBytes, 0));
  std::vector<bool> seen(r.height, false);
  // One decoder serves the whole image, because its seed row carries over from one block to the
  // next.
  DeltaRowDecoder delta(r.rowBytes);

  for (size_t i = index + 1; i < d.operators.size(); ++i) {
    const xldump::Operator& op = d.operators[i];
    if (op.code == end) {
      for (size_t row = 0; row < r.height; ++row) {
        if (!seen[row]) {
          r.error = "row " + std::to_string(row) + " never sent";
          return r;
        }
      }
      r.ok = true;
      return r;
    }
    if (op.code != read) {
      r.error = std::string("unexpected ") + (op.name() ? op.name() : "operator") + " inside the image";
      return r;
    }
    ++r.blocks;
    // A missing attribute becomes -1, which the range check or the compression choice below
    // rejects.
    const int64_t start = AttrInt(op, "StartLine").value_or(-1);
    const int64_t count = AttrInt(op, "BlockHeight").value_or(-1);
    const int64_t compression = AttrInt(op, "CompressMode").value_or(-1);
    const size_t pad = static_cast<size_t>(AttrInt(op, "PadBytesMultiple").value_or(4));
    // A block may end exactly at the last row: with height 10 and start 8, a count of 2 passes and
    // 3 fails.
    if (start < 0 || count < 0 || static_cast<size_t>(start + count) > r.height || pad == 0) {
      r.error = "block " + std::to_string(r.blocks) + " lies outside the image";
      return r;
    }
    std::vector<std::vector<uint8_t>> rows;
    if (compression == kDeltaRowCompression) {
      if (!delta.decodeBlock(op.data.bytes, static_cast<size_t>(count), rows)) {
        r.error = "block " + std::to_string(r.blocks) + ": " + delta.error();
        return r;
      }
    } else if (compression == kNoCompression || compression == kRleCompression) {
      std::vector<uint8_t> bytes;
      if (compression == kRleCompression) {
        auto decoded = DecodeRle(op.data.bytes);
        if (!decoded) {
          r.error = "block " + std::to_string(r.blocks) + ": RLE run cut short";
          return r;
        }
        bytes = std::move(*decoded);
      } else {
        bytes = op.data.bytes;
      }
      // RLE covers the padding too, so both forms are measured after expansion. Rows of 30 bytes
      // with pad 4 take 32 each, so 3 rows need exactly 96 bytes, and the copy below drops the
      // last 2 of each.
      const size_t padded = PaddedRowBytes(r.rowBytes, pad);
      if (bytes.size() != padded * static_cast<size_t>(count)) {
        r.error = "block " + std::to_string(r.blocks) + " holds " + std::to_string(bytes.size()) + " bytes for " +
                  std::to_string(count) + " rows of " + std::to_string(padded);
        return r;
      }
      for (int64_t k = 0; k < count; ++k) {
        auto from = bytes.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(k) * padded);
        rows.emplace_back(from, from + static_cast<std::ptrdiff_t>(r.rowBytes));
      }
    } else {
      r.error = "compression " + std::to_string(compression) + " is not decoded";
      return r;
    }
    for (size_t k = 0; k < rows.size(); ++k) {
      r.rows[static_cast<size_t>(start) + k] = std::move(rows[k]);
      seen[static_cast<size_t>(start) + k] = true;
    }
  }
  r.error = "stream ends before the image is closed";
  return r;
}

}  // namespace

// Controls 0 to 127 copy the next control + 1 bytes, 129 to 255 repeat the next byte 257 - control
// times, and 128 produces nothing. So 02 41 42 43 FE 00 gives 41 42 43 00 00 00.
std::optional<std::vector<uint8_t>> DecodeRle(std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < data.size()) {
    const uint8_t control = data[i++];
    if (control < 128) {
      const size_t n = size_t{control} + 1;
      if (n > data.size() - i) return std::nullopt;
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                 data.begin() + static_cast<std::ptrdiff_t>(i + n));
      i += n;
    } else if (control > 128) {
      if (i >= data.size()) return std::nullopt;
      out.insert(out.end(), 257 - size_t{control}, data[i++]);
    }
  }
  return out;
}

// Edits the previous row in place, so bytes no command covers keep their values. The top three
// bits of a command hold the count less 1, the low five the gap since the last write: 0x42 skips 2
// bytes and replaces 3. On false the seed may already be partly changed.
bool ApplyDeltaRow(std::span<const uint8_t> commands, std::vector<uint8_t>& seed) {
  size_t at = 0;    // next byte of the row
  size_t i = 0;
  while (i < commands.size()) {
    const uint8_t command = commands[i++];
    const size_t count = static_cast<size_t>(command >> 5) + 1;
    size_t offset = command & 0x1F;
    // 31 means that more offset bytes follow, up to the first one below 255: 31, 255, 10 gives
    // 296.
    if (offset == 31) {
      uint8_t more;
      do {
        if (i >= commands.size()) return false;
        more = commands[i++];
        offset += more;
      } while (more == 255);
    }
    if (count > commands.size() - i) return false;
    // Tested in this order, no subtraction can go below zero.
    if (offset > seed.size() || count > seed.size() - offset || at > seed.size() - offset - count) return false;
    at += offset;
    std::copy_n(commands.begin() + static_cast<std::ptrdiff_t>(i), count, seed.begin() + static_cast<std::ptrdiff_t>(at));
    at += count;
    i += count;
  }
  return true;
}

bool DeltaRowDecoder::decodeBlock(std::span<const uint8_t> data, size_t rows, std::vector<std::vector<uint8_t>>& out) {
  size_t i = 0;
  for (size_t row = 0; row < rows; ++row) {
    if (data.size() - i < 2) {
      error_ = "row " + std::to_string(row) + " has no byte count";
      return false;
    }
    // Low byte first: 2C 01 is 300. A length of 0 repeats the previous row.
    const size_t length = size_t{data[i]} | size_t{data[i + 1]} << 8;
    i += 2;
    if (length > data.size() - i) {
      error_ = "row " + std::to_string(row) + " declares " + std::to_string(length) + " bytes past the block";
      return false;
    }
    if (!ApplyDeltaRow(data.subspan(i, length), seed_)) {
      error_ = "row " + std::to_string(row) + " has a malformed delta command";
      return false;
    }
    i += length;
    out.push_back(seed_);
  }
  if (i != data.size()) {
    error_ = std::to_string(data.size() - i) + " bytes after the block's rows";
    return false;
  }
  return true;
}

size_t RowBytes(size_t width, unsigned bitsPerComponent, unsigned components) {
  return (width * bitsPerComponent * components + 7) / 8;
}

// 30 rounded up to a multiple of 4 is 33 / 4 * 4 = 32. A multiple of 0 means no padding and avoids
// the division.
size_t PaddedRowBytes(size_t rowBytes, size_t padMultiple) {
  if (padMultiple == 0) return rowBytes;
  return (rowBytes + padMultiple - 1) / padMultiple * padMultiple;
}

DecodedRaster DecodeImage(const xldump::Decoding& d, size_t index) {
  return Decode(d, index, kBeginImage, kReadImage, kEndImage);
}

DecodedRaster DecodeRastPattern(const xldump::Decoding& d, size_t index) {
  return Decode(d, index, kBeginRastPattern, kReadRastPattern, kEndRastPattern);
}

}  // namespace xlstream
