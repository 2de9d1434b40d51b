// The sample model whose description names a configuration file: its jobs print with the file's
// stored default and device options, the same job as those settings given by hand, and a damaged
// file leaves the model's built default, the same job as its twin without a file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "contracts/formats/config_file_format.h"
#include "support/rendering/rendered_pages.h"

namespace {

namespace fs = std::filesystem;

// 2078 names KYQ2078.CFG; 2072 is the same printer with a description that names no file.
constexpr const char* kModel = "2078";
constexpr const char* kTwin = "2072";
constexpr const char* kFileName = "KYQ2078.CFG";

std::string Scratch(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/cfgfilec_sample_" + std::to_string(getpid()) + "_" + name;
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
}

int Run(const std::string& command, std::string* out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out->append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Job {
  int status = -1;
  std::string errors;
  std::vector<uint8_t> bytes;
  std::string listing;  // decoded, offsets and the job clock left out
  int checkStatus = -1;
};

// The sample job on a model, through the driver directory given (empty: the build's).
Job Print(const std::string& model, const std::string& settings, const std::string& driverDir = "") {
  Job job;
  const std::string prn = Scratch(model + ".prn"), err = Scratch("stderr");
  const std::string env = driverDir.empty() ? std::string() : "XL_DRIVER_DIR='" + driverDir + "' ";
  std::string ignored;
  job.status = Run(env + XLPRINT_PATH + " --model " + model + " " + settings + " -o " + prn + " 2>" + err, &ignored);
  std::ifstream e(err);
  job.errors.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  job.bytes = ReadBytes(prn);
  std::string decoded;
  Run(std::string(XLDUMP_PATH) + " " + prn, &decoded);
  std::string check;
  job.checkStatus = Run(std::string(XLDUMP_PATH) + " --check " + prn + " 2>&1", &check);
  std::istringstream lines(decoded);
  for (std::string line; std::getline(lines, line);) {
    const std::string item = line.size() > 10 ? line.substr(10) : line;
    if (item.rfind("    attribute 9 [8]", 0) == 0) continue;  // the job clock
    job.listing += item + "\n";
  }
  std::remove(prn.c_str());
  std::remove(err.c_str());
  return job;
}

// The job's header sections and its first page's set-up: everything up to the first BeginPage.
std::string UpToFirstPage(const std::string& listing) {
  const std::size_t at = listing.find("BeginPage");
  return at == std::string::npos ? listing : listing.substr(0, at);
}

void ExpectPrints(const Job& job, const std::string& what) {
  EXPECT_EQ(job.status, 0) << what << ": " << job.errors;
  EXPECT_EQ(job.checkStatus, 0) << what << " does not decode cleanly";
  ASSERT_FALSE(job.bytes.empty()) << what;
  rendering::ExpectRendersCleanly(job.bytes, what);
}

fs::path BuildDriverDirectory() {
  const char* dir = std::getenv("XL_DRIVER_DIR");
  return dir != nullptr ? fs::path(dir) : fs::path("driver");
}

// A driver directory like the build's whose configuration file of the sample model is `file`.
class DamagedFileDirectory {
 public:
  explicit DamagedFileDirectory(const std::vector<uint8_t>& file) : dir_(Scratch("driver")) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& entry : fs::directory_iterator(BuildDriverDirectory())) {
      if (entry.path().filename() != kFileName) fs::create_symlink(fs::absolute(entry.path()), dir_ / entry.path().filename());
    }
    std::ofstream out(dir_ / kFileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  ~DamagedFileDirectory() { fs::remove_all(dir_); }
  std::string path() const { return dir_.string(); }

 private:
  fs::path dir_;
};

TEST(SampleConfigurationFile, IsInstalledBesideTheDescription) {
  const std::vector<uint8_t> file = ReadBytes(BuildDriverDirectory() / kFileName);
  ASSERT_GT(file.size(), CFF_HEADER_SIZE);
  EXPECT_EQ(QMD_GetU32(file.data() + CFF_HDR_END_MARK), CFF_END_MARK);
  EXPECT_EQ(QMD_GetU32(file.data() + CFF_HDR_END_OFFSET), file.size());
}

// The file's default is A5 landscape, two copies on both sides, with the second tray installed:
// the job is the one the same settings give the twin model by hand.
TEST(SampleConfigurationFile, JobsPrintWithTheStoredDefaultAndDeviceOptions) {
  const Job stored = Print(kModel, "");
  ExpectPrints(stored, "the sample model");
  const Job byHand =
      Print(kTwin, "--paper A5 --orientation landscape --copies 2 --duplex long --option-level 2");
  ExpectPrints(byHand, "its twin with the settings by hand");
  EXPECT_NE(stored.listing.find("MediaSize              ubyte  eA5Paper"), std::string::npos);
  EXPECT_EQ(UpToFirstPage(stored.listing), UpToFirstPage(byHand.listing));
  // Without the device options the twin's job differs where the second tray shows.
  const Job plainTwin = Print(kTwin, "--paper A5 --orientation landscape --copies 2 --duplex long");
  EXPECT_NE(UpToFirstPage(stored.listing), UpToFirstPage(plainTwin.listing));
  // A setting of the job goes on top of the stored default.
  const Job portrait = Print(kModel, "--orientation portrait");
  ExpectPrints(portrait, "the sample model in portrait");
  const Job portraitByHand =
      Print(kTwin, "--paper A5 --orientation portrait --copies 2 --duplex long --option-level 2");
  EXPECT_EQ(UpToFirstPage(portrait.listing), UpToFirstPage(portraitByHand.listing));
}

// Where the administrator withholds free selection, the file's current profile ("Draft", two
// pages a sheet) applies on top of the stored default.
TEST(SampleConfigurationFile, TheCurrentProfileAppliesWhereSelectionIsWithheld) {
  const Job profiled = Print(kModel, "--admin-profile on");
  ExpectPrints(profiled, "the sample model with its current profile");
  const Job byHand =
      Print(kTwin, "--paper A5 --orientation landscape --copies 2 --duplex long --option-level 2 --nup 2");
  EXPECT_EQ(UpToFirstPage(profiled.listing), UpToFirstPage(byHand.listing));
  EXPECT_NE(UpToFirstPage(profiled.listing), UpToFirstPage(Print(kModel, "").listing));
}

// A file that is cut short or holds an item twice is not used: the model prints its built default
// and its default device options, as the twin does.
TEST(SampleConfigurationFile, ADamagedFileLeavesTheBuiltDefault) {
  const std::vector<uint8_t> file = ReadBytes(BuildDriverDirectory() / kFileName);
  ASSERT_GT(file.size(), CFF_HEADER_SIZE + 8);
  std::vector<uint8_t> cut(file.begin(), file.begin() + CFF_HEADER_SIZE + 2);
  std::vector<uint8_t> repeated = file;
  // The second item keyword (the stamp) names the stored devmode, which follows it.
  const DWORD tokens = QMD_GetU32(repeated.data() + CFF_HDR_TOKEN_OFFSET);
  ASSERT_EQ(QMD_GetU16(repeated.data() + tokens + 4), CFF_ITEM_STAMP);
  QMD_PutU16(repeated.data() + tokens + 4, CFF_ITEM_DEVMODE);
  const Job twin = Print(kTwin, "");
  ExpectPrints(twin, "the twin");
  for (const auto& [damage, bytes] : {std::pair{"cut short", cut}, std::pair{"an item twice", repeated}}) {
    DamagedFileDirectory dir(bytes);
    const Job job = Print(kModel, "", dir.path());
    ExpectPrints(job, std::string("the sample model with a file ") + damage);
    EXPECT_EQ(UpToFirstPage(job.listing), UpToFirstPage(twin.listing)) << damage;
  }
}

}  // namespace
