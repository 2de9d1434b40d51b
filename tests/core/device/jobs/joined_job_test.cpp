// Two-page documents printed through the driver on a sample model of each framing: the job
// tickets of a PJL-framed class come from the running job, and a packet-framed class gets its
// identity, page and finishing sections ahead of the stream and its closing packets after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/entry/driver_entry.h"
#include "encoding/jobattr/jpk_items.h"
#include "plat/kernel_control.h"
#include "plat/path_translation.h"
#include "support/core/test_pdev.h"
#include "support/session/session_host.h"
#include "support/rendering/rendered_pages.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xlprint/print_job.h"
#include "tools/xlprint/sample_job.h"

namespace {

using xlstream::JobView;

constexpr uint16_t kOpBlock = 26;

class JoinedJob : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreTest_EnsureDriverHeap();
    XlSetComputerName(u"PRINTHOST");
  }

  static std::vector<unsigned char> Print(const char* model, const std::vector<PrintSetting>& settings) {
    JobDescription job;
    std::string error;
    EXPECT_TRUE(ParseJobDescription(SampleJobText(), "sample", "", &job, &error)) << error;
    PrintRequest request;
    request.host.driverDir = std::getenv("XL_DRIVER_DIR");
    request.host.printerName = u"joined printer";
    request.host.dataFile = XlUtf16FromUtf8(model);
    request.host.linkedEnableDriver = SessionEnableDriver;
    request.host.linkedHostExports = XlGetHostExports();
    request.settings = settings;
    request.play.skipRefused = true;
    PrintOutcome outcome;
    EXPECT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
    EXPECT_EQ(outcome.pages, 2u);
    rendering::ExpectRendersCleanly(outcome.bytes, model);
    return outcome.bytes;
  }

  static void ExpectTwoPageStream(const JobView& v) {
    EXPECT_EQ(v.count("BeginSession"), 1u);
    EXPECT_EQ(v.count("BeginPage"), 2u);
    EXPECT_EQ(v.count("EndPage"), 2u);
    EXPECT_TRUE(v.containsInOrder({"BeginSession", "OpenDataSource", "BeginPage", "EndPage", "BeginPage", "EndPage",
                                   "CloseDataSource", "EndSession"}));
  }
};

TEST_F(JoinedJob, PjlFramedTicketsComeFromTheRunningJob) {
  for (const char* copies : {"1", "3"}) {
    SCOPED_TRACE(copies);
    const JobView v(Print("KYQ2081.QMD", {{"copies", copies}}));
    ASSERT_TRUE(v.ok()) << v.errorText();
    ExpectTwoPageStream(v);
    EXPECT_EQ(v.pjlSet("COPIES"), copies);

    // Client identifier: the default implementation id, the job's identity and spooler id in
    // hexadecimal, then the machine of the job record and this computer, blank-padded to 16.
    const std::optional<std::string> client = v.ticket("CLIENTID");
    ASSERT_TRUE(client.has_value());
    std::string id = *client;
    if (id.size() >= 2 && id.front() == '"' && id.back() == '"') id = id.substr(1, id.size() - 2);
    ASSERT_EQ(id.size(), 80u) << id;
    EXPECT_EQ(id.substr(0, 32), std::string(32, '0'));
    EXPECT_TRUE(std::all_of(id.begin() + 32, id.begin() + 48, [](char c) { return std::isxdigit(c) != 0; })) << id;
    EXPECT_NE(id.substr(40, 8), "00000000") << "the spooler's job id";
    EXPECT_NE(id.substr(48, 16), std::string(16, ' ')) << "the job record's machine";
    EXPECT_EQ(id.substr(64, 16), "PRINTHOST       ");

    // The tickets come ahead of the switch to PCL XL, after the job line.
    const std::vector<std::string> lines = v.pjlTexts();
    const auto job = std::find(lines.begin(), lines.end(), "@PJL JOB NAME=\"xlprint sample\"");
    const auto enter = std::find(lines.begin(), lines.end(), "@PJL ENTER LANGUAGE=PCLXL");
    const auto copiesLine = std::find(lines.begin(), lines.end(), std::string("@PJL SET COPIES=") + copies);
    ASSERT_NE(job, lines.end());
    ASSERT_NE(enter, lines.end());
    ASSERT_NE(copiesLine, lines.end());
    EXPECT_LT(job, copiesLine);
    EXPECT_LT(copiesLine, enter);
  }
}

// The text of a string attribute: code word, length byte, then the characters.
std::string AttributeText(const xldump::PacketAttribute* a) {
  if (a == nullptr || a->value.size() < 3) return {};
  const size_t n = std::min<size_t>(a->value[2], a->value.size() - 3);
  return std::string(a->value.begin() + 3, a->value.begin() + 3 + static_cast<std::ptrdiff_t>(n));
}

TEST_F(JoinedJob, PacketFramedSectionsSurroundTheStream) {
  for (const char* model : {"KYQ2065.QMD", "KYQ2072.QMD"}) {
    SCOPED_TRACE(model);
    const JobView v(Print(model, {{"copies", "2"}}));
    ASSERT_TRUE(v.ok()) << v.errorText();
    EXPECT_EQ(v.uelCount(), 0u);
    EXPECT_EQ(v.findPjl("@PJL"), nullptr);

    const std::vector<uint16_t> ops = v.packetOpcodes();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(v.packets().front().offset, 0u) << "the job starts with its identity section";
    const auto firstBlock = std::find(ops.begin(), ops.end(), kOpBlock);
    const auto lastBlock = std::find(ops.rbegin(), ops.rend(), kOpBlock).base() - 1;
    ASSERT_NE(firstBlock, ops.end());

    // Identity, then the page section (20), then the finishing section (23), all before the stream.
    const auto page = std::find(ops.begin(), firstBlock, 20);
    const auto finishing = std::find(ops.begin(), firstBlock, 23);
    ASSERT_NE(page, firstBlock);
    ASSERT_NE(finishing, firstBlock);
    EXPECT_LT(ops.begin(), page);
    EXPECT_LT(page, finishing);

    // The identity section names the job and its owner and carries the submission time.
    const size_t blockIndex = static_cast<size_t>(firstBlock - ops.begin());
    const uint64_t streamStart = v.packets()[blockIndex].offset;
    for (uint16_t attribute : {jpk_attribute::ShortJobName, jpk_attribute::OwnerName, jpk_attribute::SubmissionTime}) {
      const xldump::PacketAttribute* a = v.packetAttribute(attribute);
      ASSERT_NE(a, nullptr) << attribute;
      EXPECT_LT(a->offset, streamStart) << attribute;
    }
    EXPECT_EQ(AttributeText(v.packetAttribute(jpk_attribute::ShortJobName)), "xlprint sample");

    // Only block packets between the first and the last block; the closing packets after them:
    // page end, sheet end, then the job totals.
    EXPECT_TRUE(std::all_of(firstBlock, lastBlock + 1, [](uint16_t op) { return op == kOpBlock; }));
    const std::vector<uint16_t> closing(lastBlock + 1, ops.end());
    ASSERT_GE(closing.size(), 3u);
    EXPECT_EQ(closing.front(), 25);
    EXPECT_NE(std::find(closing.begin(), closing.end(), 22), closing.end());
    EXPECT_EQ(closing.back(), 19);
    EXPECT_LT(std::find(closing.begin(), closing.end(), 22), closing.end() - 1);

    // The framed stream decodes on its own into the two pages.
    const std::vector<uint8_t> stream = v.blockStream();
    const JobView inner(stream);
    ASSERT_TRUE(inner.ok()) << inner.errorText();
    ASSERT_NE(inner.streamHeader(), nullptr);
    ExpectTwoPageStream(inner);
  }
}

}  // namespace
