// Custom paper sizes on xlprint's command line: a size outside the model's range is refused with
// that range, never changed to another size; the range's own edges print at the size asked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/rendering/rendered_pages.h"
#include "support/xlstream/xl_job_view.h"

namespace {

// A status of -1 means that the command could not be started or did not exit normally; it matches
// neither the 0 nor the 1 the tests expect.
struct XlprintRun {
  int status = -1;
  std::string out;
  std::string errors;
};

std::string Scratch(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr ? tmp : "/tmp") + "/xlprint_paper_" + std::to_string(getpid()) + "_" + name;
}

// Standard output comes through the pipe and standard error through a scratch file, since popen
// carries only one stream. The shell splits the arguments into words.
XlprintRun Xlprint(const std::string& arguments) {
  const std::string errFile = Scratch("stderr");
  const std::string command = std::string(XLPRINT_PATH) + " " + arguments + " 2>" + errFile;
  XlprintRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.out += buffer;
  // Waits for the command to end, so the error file is complete when it is read below.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  run.errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  std::remove(errFile.c_str());
  return run;
}

// A job xlprint printed, checked to render page by page as it is read.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
  // A missing or empty file skips the rendering check and comes back as an empty vector for the
  // caller to judge.
  if (!bytes.empty()) rendering::ExpectRendersCleanly(bytes, path);
  return bytes;
}

// Takes the leading number of each line of the list that starts with digits and a space; other
// lines are passed over.
std::vector<std::string> Models() {
  std::vector<std::string> ids;
  const XlprintRun run = Xlprint("--list-models");
  std::regex row("^([0-9]+) ");
  size_t at = 0;
  while (at < run.out.size()) {
    const size_t end = run.out.find('\n', at);
    const std::string line = run.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::smatch m;
    if (std::regex_search(line, m, row)) ids.push_back(m[1]);
    // The last line may lack its newline; going on would wrap npos + 1 to 0 and read the list
    // again without end.
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return ids;
}

// The range a refusal names, in tenths of a millimetre.
struct Range {
  long minW = 0, minL = 0, maxW = 0, maxL = 0;
};
// Leaves *r as it was when the message names no range.
bool RangeOf(const std::string& message, Range* r) {
  std::smatch m;
  static const std::regex text("custom sizes from ([0-9.]+)x([0-9.]+)mm to ([0-9.]+)x([0-9.]+)mm");
  if (!std::regex_search(message, m, text)) return false;
  // Rounded, not cut, because a decimal such as 76.2 has no exact double: times ten it must give
  // 762, never 761.
  auto tenths = [](const std::string& v) { return std::lround(std::stod(v) * 10); };
  *r = {tenths(m[1]), tenths(m[2]), tenths(m[3]), tenths(m[4])};
  return true;
}

std::string Size(long wMm, long lMm) { return std::to_string(wMm) + "x" + std::to_string(lMm) + "mm"; }

TEST(XlprintPaper, OutOfRangeCustomSizesAreRefusedWithTheModelsRange) {
  const std::vector<std::string> models = Models();
  ASSERT_FALSE(models.empty());
  const std::string out = Scratch("job.prn");
  for (const std::string& model : models) {
    Range range;
    // Every refusal must quote the size as typed and name a range; the range parsed last serves
    // for the edges below.
    for (const char* size : {"3276x3276mm", "1x1mm", "1000x50mm"}) {
      const XlprintRun run = Xlprint("--model " + model + " --paper " + size + " -o " + out);
      EXPECT_EQ(run.status, 1) << model << " " << size;
      EXPECT_NE(run.errors.find(std::string("--paper ") + size + ": "), std::string::npos) << run.errors;
      ASSERT_TRUE(RangeOf(run.errors, &range)) << model << ": " << run.errors;
    }
    ASSERT_LT(range.minW, range.maxW);
    ASSERT_LT(range.minL, range.maxL);
    // Whole millimetres at the range's edges print at exactly that size; one more outside fails.
    const long minW = (range.minW + 9) / 10, minL = (range.minL + 9) / 10;
    // Minimums round up and maximums down, to stay inside the range: 762 tenths give (762 + 9) /
    // 10 = 77 mm, 2159 give 215 mm.
    const long maxW = range.maxW / 10, maxL = range.maxL / 10;
    struct Case {
      long w, l;
      bool fits;
    };
    // Each refused case has just one side a millimetre outside. With the edges 77 and 215 from 762
    // and 2159 tenths, 76 mm is 760 and 216 mm is 2160, both past the range.
    const Case cases[] = {{minW, minL, true},      {maxW, maxL, true},      {minW, maxL, true},
                          {minW - 1, minL, false}, {minW, minL - 1, false}, {maxW + 1, maxL, false},
                          {maxW, maxL + 1, false}};
    for (const Case& c : cases) {
      // Without this, a run that wrote nothing could be judged by the job of the case before.
      std::remove(out.c_str());
      const XlprintRun run = Xlprint("--model " + model + " --paper " + Size(c.w, c.l) + " -o " + out);
      EXPECT_EQ(run.status, c.fits ? 0 : 1) << model << " " << Size(c.w, c.l) << ": " << run.errors;
      if (!c.fits) {
        EXPECT_NE(run.errors.find("custom sizes from"), std::string::npos) << run.errors;
        continue;
      }
      xlstream::JobView job(ReadBytes(out));
      ASSERT_TRUE(job.ok()) << job.errorText();
      const auto* page = job.first("BeginPage");
      ASSERT_NE(page, nullptr);
      // The job's size is compared in tenths of a millimetre, so 77 mm must appear as 770.
      EXPECT_EQ(xlstream::AttrXY(*page, "CustomMediaSize"),
                (xlstream::XY{static_cast<double>(c.w * 10), static_cast<double>(c.l * 10)}))
          << model << " " << Size(c.w, c.l);
    }
  }
  std::remove(out.c_str());
}

}  // namespace
