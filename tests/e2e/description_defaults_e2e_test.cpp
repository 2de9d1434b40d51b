// Defaults that the printer description decides: a model's shipped description and the same
// description with one state changed print the same job differently, and only there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "plat/path_translation.h"
#include "plat/spooler_control.h"
#include "support/rendering/rendered_pages.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_listing.h"
#include "tools/qmdc/qmd_text.h"
#include "tools/xlprint/driver_host.h"
#include "tools/xlprint/print_job.h"

namespace {

namespace fs = std::filesystem;

constexpr char kJob[] = R"(document "defaults"
page
rect 300,400 1500,1000 fill=solid:black
)";

std::string ModelSource(const std::string& model) {
  std::ifstream in(std::string(XL_MODEL_SOURCES) + "/KYQ" + model + ".qmdsrc");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A driver directory whose files are the build's, except one description compiled from the
// model's source with `line` replaced by `replacement`.
class AlteredDriverDir {
 public:
  AlteredDriverDir(const std::string& model, const std::string& line, const std::string& replacement) {
    dir_ = fs::temp_directory_path() /
           ("xl_e2e_desc_" + std::to_string(::getpid()) + "_" +
            std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path from = DefaultDriverDirectory();
    const std::string file = "KYQ" + model + ".QMD";
    for (const fs::directory_entry& e : fs::directory_iterator(from))
      if (e.path().filename() != file) fs::create_symlink(e.path(), dir_ / e.path().filename());
    std::string source = ModelSource(model);
    const std::size_t at = source.find(line);
    found_ = at != std::string::npos;
    if (found_) source.replace(at, line.size(), replacement);
    std::vector<std::uint8_t> image;
    std::string error;
    compiled_ = QmdCompileText(source, &image, &error);
    std::ofstream out(dir_ / file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  ~AlteredDriverDir() { fs::remove_all(dir_); }
  bool ready() const { return found_ && compiled_; }
  std::string path() const { return dir_.string(); }

 private:
  fs::path dir_;
  bool found_ = false;
  bool compiled_ = false;
};

std::vector<unsigned char> PrintBytes(const std::string& driverDir, const std::string& model,
                                      const std::vector<PrintSetting>& settings) {
  XlSpoolerReset();  // each job the first of a fresh spooler: the same job number every time
  JobDescription job;
  std::string error;
  EXPECT_TRUE(ParseJobDescription(kJob, "defaults", "", &job, &error)) << error;
  PrintRequest request;
  request.host.driverDir = driverDir;
  request.host.printerName = u"e2e description printer";
  request.host.dataFile = XlUtf16FromUtf8("KYQ" + model + ".QMD");
  request.settings = settings;
  PrintOutcome outcome;
  EXPECT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
  rendering::ExpectRendersCleanly(outcome.bytes, model);
  return outcome.bytes;
}

// The decoded job without its offsets and without the time stamp (attribute 9), which differs
// between any two jobs.
std::vector<std::string> Decoded(const std::vector<unsigned char>& bytes) {
  std::istringstream listing(xldump::FormatListing(xldump::Decode(bytes)));
  std::vector<std::string> lines;
  for (std::string line; std::getline(listing, line);) {
    const std::size_t text = line.find_first_not_of("0123456789abcdef");
    line = text == std::string::npos ? "" : line.substr(text);
    if (line.find("attribute 9 [") != std::string::npos) continue;
    lines.push_back(line);
  }
  return lines;
}

xlstream::JobView PrintDefaults(const std::string& driverDir, const std::string& model) {
  return xlstream::JobView(PrintBytes(driverDir, model, {}));
}

}  // namespace

// The collation default: collated by the description's word, grouped without it.
TEST(DescriptionDefaults, TheCollationStateChoosesTheSorterMode) {
  AlteredDriverDir off("2081", "DefaultCollation { [2] \"ON\" }", "DefaultCollation { [2] \"OFF\" }");
  ASSERT_TRUE(off.ready());
  EXPECT_EQ(PrintDefaults(DefaultDriverDirectory(), "2081").ticket("SORTERMODE").value_or("absent"), "GENERICON");
  EXPECT_EQ(PrintDefaults(off.path(), "2081").ticket("SORTERMODE").value_or("absent"), "GROUP");
}

// Offset stacking: the job-offset item says "on" (2) only where the description offers it.
TEST(DescriptionDefaults, TheOffsetStateTurnsTheOffsetItemOn) {
  constexpr std::uint16_t kOffsetItem = 2122;
  AlteredDriverDir none("2065", "OffsetStacking { [2] \"ON\" }", "OffsetStacking { [2] \"DISABLE\" }");
  ASSERT_TRUE(none.ready());
  const xlstream::JobView shipped = PrintDefaults(DefaultDriverDirectory(), "2065");
  const xlstream::JobView without = PrintDefaults(none.path(), "2065");
  const xldump::PacketAttribute* on = shipped.packetAttribute(kOffsetItem);
  const xldump::PacketAttribute* off = without.packetAttribute(kOffsetItem);
  ASSERT_NE(on, nullptr);
  ASSERT_NE(off, nullptr);
  ASSERT_FALSE(on->value.empty());
  ASSERT_FALSE(off->value.empty());
  EXPECT_EQ(on->value[0], 2);
  EXPECT_NE(off->value[0], 2);
}

// A job with a setting that changes nothing decodes like the default job on every sample model:
// every default the description sets comes through the merge of the job's devmode as it was set
// (2065's offset stacking was turned off by a description feature the default does not read).
TEST(DescriptionDefaults, ASettingThatChangesNothingPrintsTheDefaultJobOnEverySampleModel) {
  std::vector<std::string> models;
  for (const fs::directory_entry& e : fs::directory_iterator(XL_MODEL_SOURCES)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("KYQ", 0) == 0 && e.path().extension() == ".qmdsrc") models.push_back(name.substr(3, 4));
  }
  ASSERT_GE(models.size(), 20u);
  for (const std::string& model : models) {
    SCOPED_TRACE(model);
    const std::vector<std::string> plain = Decoded(PrintBytes(DefaultDriverDirectory(), model, {}));
    ASSERT_GT(plain.size(), 10u);
    // 2078's configuration file stores a default of two copies.
    const std::string copies = model == "2078" ? "2" : "1";
    const std::vector<std::string> noop = Decoded(PrintBytes(DefaultDriverDirectory(), model, {{"copies", copies}}));
    ASSERT_EQ(noop.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(noop[i], plain[i]) << "line " << i;
  }
}
