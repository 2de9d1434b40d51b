#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct XlprintRun {
  int status;
  std::vector<std::string> lines;
};

XlprintRun RunXlprint(const std::string& arguments) {
  std::string command = std::string(XLPRINT_PATH) + " " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  XlprintRun run{-1, {}};
  if (pipe == nullptr) return run;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    run.lines.push_back(text);
  }
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(Xlprint, ListsTheDriversTableAndExitsCleanly) {
  const char* dir = std::getenv("XL_DRIVER_DIR");
  ASSERT_NE(dir, nullptr);
  XlprintRun run = RunXlprint(std::string("--driver-dir ") + dir);
  ASSERT_EQ(run.status, 0);
  auto has = [&](const std::string& prefix) {
    for (const auto& l : run.lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has("library entry: attached"));
  EXPECT_TRUE(has("version block: file version 3.1.0.0"));
  EXPECT_TRUE(has("DrvQueryDriverInfo: user-mode driver"));
  EXPECT_TRUE(has("DrvEnableDriver: engine version 0x00030100 accepted, driver version 0x00030100, 41 entries"));
  EXPECT_TRUE(has("  1      8  DrvDisableDriver"));
  EXPECT_TRUE(has(" 11      0  DrvEnablePDEV"));
  EXPECT_TRUE(has(" 41     58  DrvNextBand"));
  EXPECT_TRUE(has("library entry: detached"));
  int rows = 0;
  for (const auto& l : run.lines)
    if (l.size() > 12 && l.find("  Drv") != std::string::npos) ++rows;
  EXPECT_EQ(rows, 41);
}

TEST(Xlprint, RefusesUnknownArgumentsAndMissingDrivers) {
  EXPECT_EQ(RunXlprint("--no-such-option").status, 2);
  EXPECT_EQ(RunXlprint("--driver-dir /nonexistent/dir").status, 1);
}

}  // namespace
