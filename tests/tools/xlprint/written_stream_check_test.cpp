// xlprint's check of what the driver wrote: whole jobs pass, a stream that lost its start, its end
// or a page does not, held whole or followed at its edges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/path_translation.h"
#include "tools/xlprint/print_job.h"
#include "tools/xlprint/sample_job.h"
#include "tools/xlprint/written_stream_check.h"

namespace {

std::vector<unsigned char> PrintSample(const char* dataFile) {
  JobDescription job;
  std::string error;
  EXPECT_TRUE(ParseJobDescription(SampleJobText(), "sample", "", &job, &error)) << error;
  PrintRequest request;
  request.host.driverDir = DefaultDriverDirectory();
  request.host.printerName = u"stream check";
  request.host.dataFile = XlUtf16FromUtf8(dataFile);
  request.play.skipRefused = true;
  PrintOutcome outcome;
  EXPECT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
  EXPECT_EQ(outcome.pages, 2u);
  return outcome.bytes;
}

// The stream in pieces of `piece` bytes, as the spooler hands it on.
std::string Verdict(const std::vector<unsigned char>& bytes, size_t from, size_t to, unsigned pages, size_t limit,
                    size_t piece = 1000) {
  WrittenStreamCheck check(limit);
  for (size_t at = from; at < to; at += piece) check.Take(bytes.data() + at, std::min(piece, to - at));
  return check.Verdict(pages);
}

// 2048 frames its job in PJL, 2065 in job-attribute packets.
TEST(WrittenStreamCheck, WholeJobsPassAndCutOnesFail) {
  for (const char* dataFile : {"KYQ2048.QMD", "KYQ2065.QMD"}) {
    const std::vector<unsigned char> job = PrintSample(dataFile);
    ASSERT_GT(job.size(), 20000u);
    const size_t n = job.size();
    // Held and decoded whole, then followed at its edges only.
    constexpr size_t kWhole = size_t{16} << 20;
    for (const size_t limit : {kWhole, size_t{16384}}) {
      SCOPED_TRACE(std::string(dataFile) + (limit < n ? ", edges" : ", whole"));
      EXPECT_EQ(Verdict(job, 0, n, 2, limit), "");
      EXPECT_EQ(Verdict(job, 0, n, 2, limit, n), "") << "in one piece";
      EXPECT_NE(Verdict(job, 180, n, 2, limit).find("not"), std::string::npos) << "the start lost";
      EXPECT_NE(Verdict(job, 0, n - 30, 2, limit).find("not"), std::string::npos) << "the end lost";
      EXPECT_EQ(Verdict(job, 0, 0, 2, limit), "the driver wrote no bytes for the job");
    }
    EXPECT_EQ(Verdict(job, 0, n, 3, kWhole),
              "the driver was given 3 pages but its stream holds 2");
  }
}

// A long stream followed in pieces smaller and larger than the end it keeps: the kept end wraps
// around many times on the way, and the verdict still reads the stream's last bytes in order.
TEST(WrittenStreamCheck, LongStreamsAreJudgedByTheirLastBytes) {
  const std::vector<unsigned char> job = PrintSample("KYQ2048.QMD");
  const size_t n = job.size();
  const std::vector<unsigned char> filler(300000, 0x20);
  for (const size_t piece : {size_t{100}, size_t{1000}, size_t{4095}, size_t{4096}, size_t{5000}}) {
    SCOPED_TRACE(piece);
    auto follow = [&](bool endLast) {
      WrittenStreamCheck check(16384);
      auto take = [&](const unsigned char* bytes, size_t size) {
        for (size_t at = 0; at < size; at += piece) check.Take(bytes + at, std::min(piece, size - at));
      };
      take(job.data(), n / 2);
      if (endLast) take(filler.data(), filler.size());
      take(job.data() + n / 2, n - n / 2);
      if (!endLast) take(filler.data(), filler.size());
      return check.Verdict(2);
    };
    EXPECT_EQ(follow(true), "");
    EXPECT_EQ(follow(false), "the driver's stream does not end with the end of its job");
  }
}

}  // namespace
