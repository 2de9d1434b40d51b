// The job as the printer takes it: unframed, without BeginPage's ColorSpace.
#include <algorithm>
#include <cstring>

#include "support/rendering/rendered_pages.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xldump/xl_decoder.h"

namespace rendering {
namespace {

constexpr uint8_t kUByteTag = 0xC0;
constexpr uint8_t kAttrUByteTag = 0xF8;
constexpr uint8_t kColorSpaceAttribute = 3;
constexpr size_t kColorSpaceBytes = 4;  // c0 NN f8 03

// The offset must be that of the value's tag. The length is tested first, so the reads after it
// stay inside the bytes; the value byte at offset + 1 may be anything.
bool IsColorSpaceAttribute(std::span<const uint8_t> bytes, uint64_t at) {
  return at + kColorSpaceBytes <= bytes.size() && bytes[at] == kUByteTag && bytes[at + 2] == kAttrUByteTag &&
         bytes[at + 3] == kColorSpaceAttribute;
}

}  // namespace

// Decodes the unframed stream to find each BeginPage's ColorSpace, notes the offsets, and cuts
// them out only after every one has passed the check.
std::vector<uint8_t> PrinterBytes(std::span<const uint8_t> job, std::string* error) {
  const xlstream::JobView framed(job);
  std::vector<uint8_t> bytes = framed.blockStream();
  // A job that yields no block bytes is taken to be a bare stream and used whole.
  if (bytes.empty()) bytes.assign(job.begin(), job.end());

  xldump::DecodeOptions options;
  options.checkSequence = false;
  const xldump::Decoding decoding = xldump::Decode(bytes, options);
  std::vector<uint64_t> drops;
  for (const xldump::Operator& op : decoding.operators) {
    const char* name = op.name();
    if (name == nullptr || std::strcmp(name, "BeginPage") != 0) continue;
    const xldump::Attribute* colorSpace = op.find("ColorSpace");
    if (colorSpace == nullptr) continue;
    // Other encodings may have another length, so cutting four bytes there could damage the
    // stream; the whole job is refused instead.
    if (!IsColorSpaceAttribute(bytes, colorSpace->offset)) {
      if (error) *error = "BeginPage's ColorSpace at offset " + std::to_string(colorSpace->offset) + " is not c0 NN f8 03";
      return {};
    }
    drops.push_back(colorSpace->offset);
  }
  // Back to front, so the earlier offsets stay where the decoder found them.
  std::sort(drops.rbegin(), drops.rend());
  for (uint64_t at : drops) {
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
    // With offsets 10 and 50, cutting at 50 first leaves 10 valid; the other way round, the second
    // would have moved to 46.
    bytes.erase(from, from + kColorSpaceBytes);
  }
  return bytes;
}

}  // namespace rendering
