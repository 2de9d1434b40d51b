// Fuzz target: the job decoder, its listing and the test library's image decoders over any bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const xldump::Decoding job = xldump::Decode(bytes);
  (void)xldump::FormatListing(job);
  (void)xldump::FormatSummary(job);
  // As `xldump --check --model` reads it: the strict rules, a departure held to its models, and
  // the job's completeness.
  xldump::DecodeOptions strict;
  strict.model = 2081;
  strict.requireCompleteJob = true;
  (void)xldump::FormatErrors(xldump::Decode(bytes, strict));
  const xldump::Decoding fragment = xldump::DecodeFragment(bytes);
  (void)xldump::FormatListing(fragment);
  return 0;
}
