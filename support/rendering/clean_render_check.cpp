// The check every end-to-end test makes of the jobs it prints: they render, every page.
#include <algorithm>
#include <cstring>

#include "support/rendering/rendered_pages.h"
#include "tools/xldump/xl_decoder.h"

namespace rendering {
namespace {

// Enough pixels to run every operator; the pages themselves are compared by other tests.
constexpr int kCheckResolution = 30;

size_t StreamPages(std::span<const uint8_t> job) {
  std::string ignored;
  const std::vector<uint8_t> bytes = PrinterBytes(job, &ignored);
  xldump::DecodeOptions options;
  options.checkSequence = false;
  const xldump::Decoding d = xldump::Decode(bytes, options);
  return static_cast<size_t>(std::count_if(d.operators.begin(), d.operators.end(), [](const xldump::Operator& op) {
    return op.name() != nullptr && std::strcmp(op.name(), "BeginPage") == 0;
  }));
}

}  // namespace

void ExpectRendersCleanly(std::span<const uint8_t> job, const std::string& what) {
  XL_REQUIRE_RENDERER();
  const RenderedJob rendered = Render(job, {.resolution = kCheckResolution});
  ASSERT_TRUE(rendered.ok()) << what << ": the interpreter refused the job: " << rendered.error;
  // More pages than BeginPage operators where the printer makes the copies itself.
  EXPECT_GE(rendered.pages.size(), std::max<size_t>(1, StreamPages(job))) << what << ": pages rendered";
}

}  // namespace rendering
