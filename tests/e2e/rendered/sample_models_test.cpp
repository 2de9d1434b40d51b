// Every sample model prints the built-in sample job as a stream that decodes strictly and that
// the independent interpreter renders, page for page, without an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/path_translation.h"
#include "support/rendering/rendered_pages.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xldump/xl_listing.h"
#include "tools/xlprint/model_catalogue.h"
#include "tools/xlprint/print_job.h"
#include "tools/xlprint/sample_job.h"

namespace {

// Parses the sample job once, then prints it on each listed model and gives the same bytes to two
// separate checks, the strict decoder and the renderer. A failed print ends the whole test, while
// a decoding error still lets the rendering check and the later models run.
TEST(SampleModels, EachPrintsTheSampleJobCleanlyAndItRenders) {
  std::vector<PrinterModel> models;
  std::string error;
  ASSERT_TRUE(ListPrinterModels(DefaultDriverDirectory(), &models, &error)) << error;
  // With an empty list the loop below would run no check and the test would pass.
  ASSERT_FALSE(models.empty());
  JobDescription job;
  ASSERT_TRUE(ParseJobDescription(SampleJobText(), "sample", "", &job, &error)) << error;
  for (const PrinterModel& m : models) {
    SCOPED_TRACE(m.dataFile);
    PrintRequest request;
    request.host.driverDir = DefaultDriverDirectory();
    request.host.printerName = u"sample model";
    request.host.dataFile = XlUtf16FromUtf8(m.dataFile);
    request.play.skipRefused = true;
    PrintOutcome outcome;
    ASSERT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
    const std::vector<uint8_t> bytes(outcome.bytes.begin(), outcome.bytes.end());
    xldump::DecodeOptions strict;
    // A stream that decodes but stops before the job's end counts as an error too.
    strict.requireCompleteJob = true;
    // Departures from the protocol are accepted only on the model they belong to, so the decoder
    // needs this model's id.
    strict.model = m.id;
    const xldump::Decoding decoded = xldump::Decode(bytes, strict);
    EXPECT_TRUE(decoded.ok()) << xldump::FormatErrors(decoded);
    rendering::ExpectRendersCleanly(bytes, m.dataFile);
  }
}

}  // namespace
