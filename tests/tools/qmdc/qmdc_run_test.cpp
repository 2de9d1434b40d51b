// The qmdc command line as a user runs it: what it says about arguments it cannot read, and what
// is left at -o FILE after a run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/qmd/qmd_parser.h"

namespace {

namespace fs = std::filesystem;

struct QmdcOutcome {
  int status;
  std::string errors;
};

class QmdcRun : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qmdc_run_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Put("good.txt", "General { ModelId { [1] \"7\" } }\n");
    Put("bad.txt", "General { Bogus { } }\n");
  }
  void TearDown() override { fs::remove_all(dir); }

  void Put(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
  std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  QmdcOutcome Qmdc(const std::string& arguments) {
    const fs::path err = dir / "stderr";
    const std::string command = std::string(QMDC_PATH) + " " + arguments + " >/dev/null 2>" + err.string();
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Get(err)};
  }

  fs::path dir;
};

TEST_F(QmdcRun, ArgumentsItCannotReadGetOneClearLine) {
  const struct {
    std::string arguments;
    std::string message;
    int status = 1;
  } cases[] = {
      {dir.string() + " -o " + (dir / "x.qmd").string(), "qmdc: cannot read " + dir.string() + ": Is a directory\n"},
      {"--dump " + dir.string(), "qmdc: cannot read " + dir.string() + ": Is a directory\n"},
      {(dir / "none.txt").string() + " -o " + (dir / "x.qmd").string(),
       "qmdc: cannot read " + (dir / "none.txt").string() + ": No such file or directory\n"},
      {(dir / "good.txt").string() + " -o " + dir.string(), "qmdc: cannot write " + dir.string() + ": Is a directory\n"},
      {(dir / "good.txt").string() + " -o /dev/full", "qmdc: cannot write /dev/full: No space left on device\n"},
      {(dir / "good.txt").string() + " -o --dump", "qmdc: -o needs a file name before the option --dump\n", 2},
  };
  for (const auto& c : cases) {
    const QmdcOutcome run = Qmdc(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_EQ(run.errors, c.message) << c.arguments;
  }
  EXPECT_FALSE(fs::exists(dir / "x.qmd"));
}

// -o FILE is replaced whole by a new file that keeps its mode, or left as it was.
TEST_F(QmdcRun, OutputReplacesTheFileWholeOrLeavesIt) {
  const fs::path out = dir / "model.qmd";
  Put("model.qmd", "previous");
  ASSERT_EQ(chmod(out.c_str(), 0604), 0);
  // A second name of the old file sees it unchanged: the new one took its place by a rename.
  fs::create_hard_link(out, dir / "old.qmd");

  EXPECT_EQ(Qmdc((dir / "bad.txt").string() + " -o " + out.string()).status, 1);
  EXPECT_EQ(Get(out), "previous");

  const QmdcOutcome run = Qmdc((dir / "good.txt").string() + " -o " + out.string());
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::string image = Get(out);
  PrinterDescription* description =
      QMD_ParseDescriptionImage(reinterpret_cast<const BYTE*>(image.data()), image.size());
  ASSERT_NE(description, nullptr) << "the compiled file reads back";
  EXPECT_EQ(description->general.printerModelId, 7);
  QMD_FreeDescription(description);
  EXPECT_EQ(Get(dir / "old.qmd"), "previous");
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

// What is no description is refused: an empty source, one of comments only, or an input far too
// large to be one (read no further than the limit). A byte order mark before the text is no part
// of it.
TEST_F(QmdcRun, ASourceWithoutADescriptionIsRefusedAndAByteOrderMarkSkipped) {
  Put("empty.txt", "");
  Put("comments.txt", "# nothing but a comment\n\n   \n");
  Put("bom.txt", "\xEF\xBB\xBFGeneral { ModelId { [1] \"7\" } }\n");
  const struct {
    std::string input;
    int status;
    std::string message;
  } cases[] = {
      {(dir / "empty.txt").string(), 1, ": line 1: the source holds no description"},
      {(dir / "comments.txt").string(), 1, ": line 4: the source holds no description"},
      {"/dev/zero", 1, "qmdc: cannot read /dev/zero: over 16 MB\n"},
      {(dir / "bom.txt").string(), 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::remove((dir / "out.qmd").c_str());
    const QmdcOutcome run = Qmdc(c.input + " -o " + (dir / "out.qmd").string());
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_EQ(fs::exists(dir / "out.qmd"), c.status == 0);
  }
  ASSERT_EQ(Qmdc((dir / "good.txt").string() + " -o " + (dir / "plain.qmd").string()).status, 0);
  EXPECT_EQ(Get(dir / "out.qmd"), Get(dir / "plain.qmd"));
}

}  // namespace
