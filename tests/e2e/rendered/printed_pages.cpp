/*
 * Turns a job's text into driver output and rendered pages, and compares two renderings page by
 * page. Print parses the text and builds the request from the model and the options;
 * PrintAndRender hands its bytes to the interpreter. Empty bytes mean failure between the two, and
 * the message travels on as the rendered job's error.
 */
#include "tests/e2e/rendered/printed_pages.h"

#include "plat/path_translation.h"
#include "tools/xlprint/print_job.h"

namespace printed {

std::vector<unsigned char> Print(const Model& model, const std::string& jobText, const PrintOptions& options,
                                 std::string* error) {
  JobDescription job;
  if (!ParseJobDescription(jobText, "rendered", "", &job, error)) return {};
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"rendered pages";
  request.host.dataFile = XlUtf16FromUtf8(model.dataFile);
  request.settings = options.settings;
  request.play.skipRefused = options.skipRefused;
  request.pageTransform = options.pageTransform;
  request.host.dependentFiles = options.addins;
  PrintOutcome outcome;
  if (!PrintJobThroughDriver(request, job, &outcome, error)) return {};
  return outcome.bytes;
}

rendering::RenderedJob PrintAndRender(const Model& model, const std::string& jobText, const PrintOptions& options,
                                      int resolution) {
  std::string error;
  const std::vector<unsigned char> bytes = Print(model, jobText, options, &error);
  if (bytes.empty()) {
    rendering::RenderedJob failed;
    failed.error = "the driver did not print the job: " + error;
    return failed;
  }
  return rendering::Render(bytes, {.resolution = resolution});
}

// A failed ASSERT leaves only this function, so the calling test runs on. The page counts must
// match before the loop, because one index reads both lists.
void ExpectSamePages(const rendering::RenderedJob& job, const rendering::RenderedJob& reference, const std::string& what) {
  ASSERT_TRUE(job.ok()) << what << ": " << job.error;
  ASSERT_TRUE(reference.ok()) << what << " (reference): " << reference.error;
  ASSERT_EQ(job.pages.size(), reference.pages.size()) << what;
  for (size_t i = 0; i < job.pages.size(); ++i) {
    const rendering::CellComparison same = rendering::CompareCells(job.pages[i], reference.pages[i], 8, 4.0);
    EXPECT_TRUE(same.same) << what << ", page " << i + 1 << ": " << same.describe();
  }
}

rendering::Page LandscapeView(const rendering::Page& page) {
  // Three counter-clockwise quarter turns equal one clockwise turn: a sheet of 420 by 570 pixels
  // comes back as 570 by 420.
  return rendering::Turned(page, 3);
}

}  // namespace printed
