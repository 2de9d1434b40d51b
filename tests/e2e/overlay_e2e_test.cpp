// Overlays end to end through the xlprint host: a job recorded as an overlay goes into a job file
// of the user's job-file folder, and a later job prints its pages over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plat/path_translation.h"
#include "support/rendering/rendered_pages.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xldump/xl_decoder.h"
#include "tools/xlprint/print_job.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kStreamOffset = 517;

class OverlayEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/overlay_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tmp_ = pattern;
    const char* old = std::getenv("TMP");
    hadTmp_ = old != nullptr;
    if (hadTmp_) oldTmp_ = old;
    setenv("TMP", tmp_.c_str(), 1);
  }
  void TearDown() override {
    if (hadTmp_) {
      setenv("TMP", oldTmp_.c_str(), 1);
    } else {
      unsetenv("TMP");
    }
    std::error_code ignored;
    fs::remove_all(tmp_, ignored);
  }

  static bool Print(const std::string& text, PrintOutcome* outcome, std::string* error,
                    const char* dataFile = "KYQ2048.QMD", std::vector<PrintSetting> settings = {}) {
    JobDescription job;
    if (!ParseJobDescription(text, "overlay job", "", &job, error)) return false;
    PrintRequest request;
    request.settings = std::move(settings);
    request.host.driverDir = DefaultDriverDirectory();
    request.host.printerName = u"overlay printer";
    request.host.dataFile = XlUtf16FromUtf8(dataFile);
    const bool printed = PrintJobThroughDriver(request, job, outcome, error);
    // A recorded overlay goes into its job file; the printer gets nothing to render.
    if (printed && !outcome->bytes.empty()) rendering::ExpectRendersCleanly(outcome->bytes, dataFile);
    return printed;
  }

  // The job decodes strictly, as a whole job.
  static void ExpectCompleteJob(const std::vector<unsigned char>& bytes) {
    xldump::DecodeOptions strict;
    strict.requireCompleteJob = true;
    EXPECT_TRUE(xldump::Decode(bytes, strict).ok()) << xlstream::JobView(bytes).errorText();
  }

  fs::path JobFile(const std::string& name) const { return fs::path(tmp_) / "JobFiles" / name; }
  static std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  std::string tmp_, oldTmp_;
  bool hadTmp_ = false;
};

const char kRecord[] =
    "overlay record \"letterhead\"\n"
    "page\n"
    "rect 600,600 4200,1000 fill=solid:#C0C0C0\n"
    "text 700,900 font=device:Courier size=14 \"Letterhead Ltd\"\n";

const char kUse[] =
    "overlay use \"letterhead\"\n"
    "page\n"
    "text 600,1500 font=device:Courier size=12 \"first page\"\n"
    "page\n"
    "text 600,1500 font=device:Courier size=12 \"second page\"\n";

TEST_F(OverlayEndToEnd, RecordedOnOnePagePlayedOnTwo) {
  PrintOutcome recorded;
  std::string error;
  ASSERT_TRUE(Print(kRecord, &recorded, &error)) << error;
  EXPECT_TRUE(recorded.recordedOverlay);
  EXPECT_EQ(recorded.byteCount, 0u) << "a recorded job reaches no printer";

  // The job file: its record, then a page stream of its own that holds the page's drawing and
  // neither a session nor a page of its own.
  const std::vector<uint8_t> file = ReadAll(JobFile("letterhead"));
  ASSERT_GT(file.size(), kStreamOffset);
  auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
  };
  EXPECT_EQ(le32(0), kStreamOffset);
  EXPECT_EQ(le32(4), file.size() - kStreamOffset);
  EXPECT_EQ(file[61], '<');
  const std::vector<uint8_t> stream(file.begin() + kStreamOffset, file.end());
  const xlstream::JobView overlay(stream);
  ASSERT_NE(overlay.streamHeader(), nullptr);
  EXPECT_EQ(overlay.streamHeader()->text, ") HP-PCL XL;1;1;Kyrel Overlay");
  EXPECT_EQ(overlay.count("BeginSession"), 0u);
  EXPECT_EQ(overlay.count("BeginPage"), 0u);
  EXPECT_EQ(overlay.count("EndPage"), 0u);
  EXPECT_EQ(overlay.count("PaintPath"), 1u);
  ASSERT_NE(overlay.first("Text"), nullptr);
  EXPECT_EQ(xlstream::AttrText(*overlay.first("Text"), "TextData"), "Letterhead Ltd");
  EXPECT_EQ(overlay.count("BeginFontHeader"), 0u) << "no soft font outlives the recording job";

  PrintOutcome printed;
  ASSERT_TRUE(Print(kUse, &printed, &error)) << error;
  EXPECT_EQ(printed.pages, 2u);
  ExpectCompleteJob(printed.bytes);

  const xlstream::JobView view(printed.bytes);
  // The overlay is sent once, before the first page, as the stream of overlay 1.
  ASSERT_EQ(view.count("BeginStream"), 1u);
  const auto begin = *view.indexOf("BeginStream");
  EXPECT_LT(begin, *view.indexOf("BeginPage"));
  EXPECT_EQ(xlstream::AttrText(*view.first("BeginStream"), "StreamName"), "Macro0");
  const xldump::Operator* read = view.first("ReadStream");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(xlstream::AttrInt(*read, "StreamDataLength"), static_cast<int64_t>(stream.size()));
  EXPECT_EQ(read->data.bytes, stream) << "the job file's page stream, byte for byte";
  EXPECT_TRUE(view.containsInOrder({"BeginStream", "ReadStream", "EndStream", "BeginPage"}));

  // Each page executes it, within a saved graphics state, before its own drawing.
  const auto execs = view.all("ExecStream");
  ASSERT_EQ(execs.size(), 2u);
  for (const auto* exec : execs) EXPECT_EQ(xlstream::AttrText(*exec, "StreamName"), "Macro0");
  EXPECT_TRUE(view.containsInOrder({"BeginPage", "PushGS", "ExecStream", "PopGS", "Text", "EndPage", "BeginPage",
                                    "PushGS", "ExecStream", "PopGS", "Text", "EndPage"}));
}

// Registering a job is either recording it here as an overlay or, with the printer's form
// registration, handing it to the printer to keep as a form: the same page goes to the printer
// then, marked for the printer's forms, and nothing is recorded.
TEST_F(OverlayEndToEnd, AFormGoesToThePrinterWhereARecordedOverlayStaysInItsJobFile) {
  const std::string page = "page\nrect 600,600 4200,1000 fill=solid:#C0C0C0\ntext 700,900 \"Letterhead Ltd\"\n";
  for (const char* dataFile : {"KYQ2048.QMD", "KYQ2065.QMD"}) {
    SCOPED_TRACE(dataFile);
    PrintOutcome recorded;
    std::string error;
    ASSERT_TRUE(Print("overlay record \"letterhead\"\n" + page, &recorded, &error, dataFile)) << error;
    EXPECT_TRUE(recorded.recordedOverlay);
    EXPECT_EQ(recorded.byteCount, 0u);
    EXPECT_GT(fs::file_size(JobFile("letterhead")), kStreamOffset);
    fs::remove(JobFile("letterhead"));

    PrintOutcome form, plain;
    ASSERT_TRUE(Print(page, &form, &error, dataFile, {{"form", "Letterhead"}})) << error;
    ASSERT_TRUE(Print(page, &plain, &error, dataFile)) << error;
    EXPECT_FALSE(form.recordedOverlay);
    EXPECT_FALSE(fs::exists(JobFile("letterhead")));
    ExpectCompleteJob(form.bytes);
    const xlstream::JobView view(form.bytes), plainView(plain.bytes);
    EXPECT_EQ(view.operatorNames(), plainView.operatorNames()) << "the form's page is the page";
    if (view.packets().empty()) {
      EXPECT_EQ(view.ticket("DEVICE"), "FORM");
      EXPECT_EQ(plainView.ticket("DEVICE"), "PRINTER");
    } else {
      // A job that goes in packets: its page stream in the printer's form blocks (the empty
      // block that ends the framing is a plain one), under the form's name as the job's.
      size_t blocks = 0;
      for (const xldump::Packet& p : view.packets()) {
        if (p.opcode != 26 || p.blockPayloadSize == 0) continue;
        ++blocks;
        EXPECT_EQ(p.blockKind, 6) << p.offset;
      }
      EXPECT_GT(blocks, 0u);
      const std::vector<uint8_t> name = {'L', 'e', 't', 't', 'e', 'r', 'h', 'e', 'a', 'd'};
      const xldump::PacketAttribute* jobName = view.packetAttribute(4);
      ASSERT_NE(jobName, nullptr);
      EXPECT_TRUE(std::search(jobName->value.begin(), jobName->value.end(), name.begin(), name.end()) !=
                  jobName->value.end());
    }
    const rendering::RenderedJob printed = rendering::Render(form.bytes), alone = rendering::Render(plain.bytes);
    if (rendering::RendererMissing()) continue;
    ASSERT_TRUE(printed.ok()) << printed.error;
    ASSERT_EQ(printed.pages.size(), 1u);
    ASSERT_EQ(alone.pages.size(), 1u);
    EXPECT_EQ(printed.pages[0].pixels, alone.pages[0].pixels);
  }
}

// In overlay mode the printer can compose the pages with a form it keeps (the form use 1 or 2):
// the job then sends no overlay of its own, and asks the printer for the composition instead.
TEST_F(OverlayEndToEnd, APrinterComposedFormTakesThePlaceOfTheJobsOverlays) {
  PrintOutcome outcome;
  std::string error;
  ASSERT_TRUE(Print(kRecord, &outcome, &error)) << error;
  for (const char* kind : {"1", "2"}) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(Print(kUse, &outcome, &error, "KYQ2048.QMD", {{"module-setting", std::string("FormUseKind=") + kind}}))
        << error;
    ExpectCompleteJob(outcome.bytes);
    const xlstream::JobView view(outcome.bytes);
    EXPECT_EQ(view.count("BeginStream"), 0u);
    EXPECT_EQ(view.count("ExecStream"), 0u);
    EXPECT_EQ(view.count("BeginPage"), 2u);
    EXPECT_EQ(view.ticket("COMPOSITEMODE"), "ANYPAGE");
  }
}

TEST_F(OverlayEndToEnd, ATurnedPageStartsTheJobAgainWithItsOverlay) {
  PrintOutcome outcome;
  std::string error;
  ASSERT_TRUE(Print(kRecord, &outcome, &error)) << error;
  const std::string turned =
      "overlay use \"letterhead\"\n"
      "page\n"
      "text 600,1500 \"first page\"\n"
      "page orientation=landscape\n"
      "text 600,1500 \"second page\"\n";
  ASSERT_TRUE(Print(turned, &outcome, &error)) << error;
  ExpectCompleteJob(outcome.bytes);
  // The printer forgets a stream with its session: the new session after the device reset
  // defines the overlay again before its page executes it.
  const xlstream::JobView view(outcome.bytes);
  EXPECT_EQ(view.count("BeginSession"), 2u);
  EXPECT_EQ(view.count("BeginStream"), 2u);
  EXPECT_EQ(view.count("ExecStream"), 2u);
  EXPECT_TRUE(view.containsInOrder({"BeginSession", "BeginStream", "BeginPage", "ExecStream", "EndPage", "EndSession",
                                    "BeginSession", "BeginStream", "BeginPage", "ExecStream", "EndPage", "EndSession"}));
}

TEST_F(OverlayEndToEnd, APrintingJobRefusesAnOverlayItCannotPrint) {
  PrintOutcome outcome;
  std::string error;
  EXPECT_FALSE(Print(kUse, &outcome, &error)) << "no overlay of that name was recorded";

  // A file of that name that is no job file is never taken for an overlay, nor replaced.
  fs::create_directories(JobFile("").parent_path());
  { std::ofstream(JobFile("letterhead")) << std::string(600, 'x'); }
  EXPECT_FALSE(Print(kUse, &outcome, &error));
  EXPECT_FALSE(Print(kRecord, &outcome, &error));
  EXPECT_EQ(ReadAll(JobFile("letterhead")), std::vector<uint8_t>(600, 'x'));
}

TEST_F(OverlayEndToEnd, AnOverlayNameIsABareName) {
  PrintOutcome outcome;
  std::string error;
  const std::string job = std::string("overlay record \"../escape\"\npage\ntext 600,600 \"x\"\n");
  EXPECT_FALSE(Print(job, &outcome, &error));
  EXPECT_NE(error.find("bare file name"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(fs::path(tmp_) / "escape"));
}

}  // namespace
