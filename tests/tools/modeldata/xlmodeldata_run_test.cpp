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

// Inputs that are no data file and outputs that would overwrite each other or an input are
// refused before anything is written.
TEST_F(XlModelDataRun, InputsAndOutputsThatCannotBeMeantAreRefused) {
  Put("sets.mdl", "set group-a\n");
  fs::create_directories(dir / "folder.mdl");
  fs::create_symlink("sets.mdl", dir / "link.mdl");
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"--sets out.h folder.mdl", "xlmodeldata: folder.mdl is a directory, not a model data file\n"},
      {"--sets out.h /dev/null", "xlmodeldata: /dev/null is empty\n"},
      {"--sets out.h /dev/zero", "xlmodeldata: /dev/zero is not a model data file (over 16 MB)\n"},
      {"--rules out.h --sets ./out.h sets.mdl", "xlmodeldata: --sets ./out.h is also the output of --rules\n"},
      {"--sets sets.mdl sets.mdl", "xlmodeldata: --sets sets.mdl is the input sets.mdl\n"},
      {"--catalogue link.mdl sets.mdl", "xlmodeldata: --catalogue link.mdl is the input sets.mdl\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.arguments), (std::pair<int, std::string>{1, c.message})) << c.arguments;
    EXPECT_FALSE(fs::exists(dir / "out.h")) << c.arguments;
  }
  EXPECT_EQ(Get(dir / "sets.mdl"), "set group-a\n");
}

// The outputs are one build step: when one cannot be written, none is replaced; when all can,
// each takes its place.
TEST_F(XlModelDataRun, TheOutputsAreWrittenAllOrNone) {
  std::string inputs;
  for (const auto& e : fs::directory_iterator(fs::path(std::getenv("XL_SOURCE_DIR")) / "resources" / "modeldata"))
    if (e.path().extension() == ".mdl") inputs += " " + e.path().string();
  for (const char* out : {"catalogue.cpp", "rules.cpp", "sets.h"}) Put(out, "previous");
  // The last output's name is a folder that holds a file: nothing can be renamed over it.
  fs::create_directories(dir / "variants.cpp" / "inside");
  const std::string outputs = "--catalogue catalogue.cpp --rules rules.cpp --sets sets.h --variants variants.cpp";
  const auto [status, errors] = Run(outputs + inputs);
  EXPECT_EQ(status, 1);
  EXPECT_NE(errors.find("cannot write variants.cpp"), std::string::npos) << errors;
  for (const char* out : {"catalogue.cpp", "rules.cpp", "sets.h"}) EXPECT_EQ(Get(dir / out), "previous") << out;
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos);

  fs::remove_all(dir / "variants.cpp");
  ASSERT_EQ(Run(outputs + inputs).first, 0);
  for (const char* out : {"catalogue.cpp", "rules.cpp", "sets.h", "variants.cpp"})
    EXPECT_EQ(Get(dir / out).rfind("// Generated by tools/modeldata", 0), 0u) << out;
}

}  // namespace
