// The model data compiler as the build runs it: a faulty data file stops the build with one line
// naming the file and the line, and leaves no output behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class XlModelDataRun : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("xlmodeldata_run_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  void Put(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
  std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The exit status and what the compiler wrote on its error stream.
  std::pair<int, std::string> Run(const std::string& arguments) {
    const fs::path err = dir / "stderr";
    const std::string command = "cd " + dir.string() + " && " + XLMODELDATA_PATH + " " + arguments + " 2>" + err.string();
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Get(err)};
  }

  fs::path dir;
};

TEST_F(XlModelDataRun, AFaultyFileStopsTheBuildWithItsFileAndLine) {
  Put("sets.mdl", "set group-a\n");
  Put("rows.mdl", "function MOP_XLPageOrigin F shift trim\n  V 1\nend\n");
  const auto [status, errors] = Run("--catalogue out.cpp --rules rules.cpp --sets sets.h sets.mdl rows.mdl");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(errors, "xlmodeldata: rows.mdl:2: variant 'V' has 1 value(s) for 2 column(s)\n");
  for (const char* out : {"out.cpp", "rules.cpp", "sets.h"}) EXPECT_FALSE(fs::exists(dir / out)) << out;
}

TEST_F(XlModelDataRun, AFaultAcrossFilesNamesWhereItIs) {
  Put("sets.mdl", "set group-a\n");
  const auto [status, errors] = Run("--sets sets.h sets.mdl");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(errors, "xlmodeldata: sets.mdl:1: set 'group-a' has no model in it\n");
  EXPECT_FALSE(fs::exists(dir / "sets.h"));
}

TEST_F(XlModelDataRun, AMissingFileAndAMissingArgumentAreRefused) {
  EXPECT_EQ(Run("--sets sets.h none.mdl"), (std::pair<int, std::string>{1, "xlmodeldata: none.mdl cannot be opened\n"}));
  EXPECT_EQ(Run("--sets").first, 2);
  EXPECT_EQ(Run("").first, 2);
}

}  // namespace
