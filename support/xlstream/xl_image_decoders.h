// Decoders of PCL XL image and raster-pattern data, written from the public definitions:
// eRLECompression (PackBits) and eDeltaRowCompression (per row a 16-bit little-endian byte
// count, then delta commands against the seed row, which carries over from row to row and from
// one ReadImage block to the next of the same image).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/xldump/xl_decoder.h"

namespace xlstream {

// PackBits: control 0..127 copies control+1 literal bytes, 129..255 repeats the next byte
// 257-control times, 128 does nothing. nullopt when a run is cut short.
std::optional<std::vector<uint8_t>> DecodeRle(std::span<const uint8_t> data);

// Applies one row's delta commands (without the row's byte count) to `seed`, which becomes the
// new row. False when a command is cut short or replaces bytes past the row's end.
bool ApplyDeltaRow(std::span<const uint8_t> commands, std::vector<uint8_t>& seed);

// Delta-row rows of one image or pattern: the seed starts as zeros and carries across blocks.
class DeltaRowDecoder {
 public:
  explicit DeltaRowDecoder(size_t rowBytes) : seed_(rowBytes, 0) {}
  // Decodes `rows` rows from a block and appends them; false (with error()) on malformed data.
  bool decodeBlock(std::span<const uint8_t> data, size_t rows, std::vector<std::vector<uint8_t>>& out);
  const std::vector<uint8_t>& seed() const { return seed_; }
  const std::string& error() const { return error_; }

 private:
  std::vector<uint8_t> seed_;
  std::string error_;
};

// Bytes of one row (without padding): width x depth x components, rounded up to whole bytes.
size_t RowBytes(size_t width, unsigned bitsPerComponent, unsigned components);
// Raised to the multiple of `padMultiple` (the default pad of uncompressed and RLE rows is 4).
size_t PaddedRowBytes(size_t rowBytes, size_t padMultiple);

struct DecodedRaster {
  bool ok = false;
  std::string error;
  size_t width = 0, height = 0;
  unsigned bitsPerComponent = 0, components = 0;
  size_t rowBytes = 0;                     // unpadded
  std::vector<std::vector<uint8_t>> rows;  // height rows of rowBytes each, padding removed
  size_t blocks = 0;                       // Read operators seen
};

// The image opened by the BeginImage at `operatorIndex` (index into decoding.operators), decoded
// from its ReadImage blocks up to EndImage. Colour components follow the colour space that the
// last SetColorSpace before it selected (gray when none), or 1 for indexed pixels.
DecodedRaster DecodeImage(const xldump::Decoding& decoding, size_t operatorIndex);
// The same for BeginRastPattern ... ReadRastPattern ... EndRastPattern.
DecodedRaster DecodeRastPattern(const xldump::Decoding& decoding, size_t operatorIndex);

}  // namespace xlstream
