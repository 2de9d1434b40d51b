// The check every end-to-end test makes of the jobs it prints: they render, every page.
#include "tests/support/rendering/rendered_pages.h"

namespace rendering {
namespace {

// Enough pixels to run every operator; the pages themselves are compared by other tests.
constexpr int kCheckResolution = 30;

}  // namespace

void ExpectRendersCleanly(std::span<const uint8_t> job, size_t pages, const std::string& what) {
  XL_REQUIRE_RENDERER();
  const RenderedJob rendered = Render(job, {.resolution = kCheckResolution});
  ASSERT_TRUE(rendered.ok()) << what << ": the interpreter refused the job: " << rendered.error;
  if (pages == kAnyPageCount) {
    EXPECT_GE(rendered.pages.size(), 1u) << what << ": the job rendered no page";
  } else {
    EXPECT_EQ(rendered.pages.size(), pages) << what << ": rendered pages";
  }
}

}  // namespace rendering
