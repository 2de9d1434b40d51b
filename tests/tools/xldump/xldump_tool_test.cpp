// The xldump tool as a user runs it: listing, --check with its exit status, --summary.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/tools/xldump/xl_fixture_bytes.h"

namespace {

struct ToolRun {
  int status = -1;
  std::string out;
};

ToolRun RunTool(const std::string& arguments) {
  ToolRun run;
  const std::string command = std::string(XLDUMP_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class XldumpTool : public testing::Test {
 protected:
  std::string Write(const std::string& name, const xltest::Bytes& bytes) {
    const auto path = std::filesystem::path(testing::TempDir()) / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
};

TEST_F(XldumpTool, CheckPassesAGoodJobAndFailsABadOneWithOffsetAndReason) {
  const std::string good = Write("good.prn", xltest::PjlJob({}));
  ToolRun run = RunTool("--check " + good);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "ok\n");

  const std::string bad = Write("bad.prn", xltest::PjlJob({0x07}));
  run = RunTool("--check " + bad);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("offset 0x00000067: unknown tag 0x07"), std::string::npos) << run.out;
}

TEST_F(XldumpTool, SummaryAndListing) {
  const std::string job = Write("job.prn", xltest::PjlJob({}));
  ToolRun run = RunTool("--summary " + job);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("pages: 1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("pjl lines: 3"), std::string::npos) << run.out;
  run = RunTool(job);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("BeginPage (0x43)"), std::string::npos) << run.out;
}

TEST_F(XldumpTool, UsageAndUnreadableFiles) {
  EXPECT_EQ(RunTool("").status, 2);
  EXPECT_EQ(RunTool("--bogus x").status, 2);
  EXPECT_EQ(RunTool("/nonexistent/job.prn").status, 2);
}

}  // namespace
