// The xldump tool as a user runs it: listing, --check with its exit status, --summary.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/tools/xldump/xl_fixture_bytes.h"

namespace {

// Runs the built xldump binary through a shell on job files written to the temporary directory,
// and judges it by its exit status and printed text. Write puts the bytes on disk, RunTool runs
// the command and gathers its output, and the tests look for phrases in it. The statuses expected
// here are 0 for a job that passes or is listed, 1 for a job that --check refuses, and 2 for a
// command, file or output the tool cannot work with. A status of -1 means that the command could
// not be started or did not exit normally.
struct ToolRun {
  int status = -1;
  std::string out;
};

// Standard error is captured; standard output too, unless it is sent to `stdoutTo`.
ToolRun RunTool(const std::string& arguments, const std::string& stdoutTo = "") {
  ToolRun run;
  // The shell applies redirections from left to right: 2>&1 first points standard error at the
  // pipe, and the file redirection then moves standard output alone. In the other order both would
  // go to the file and run.out would stay empty.
  const std::string command =
      std::string(XLDUMP_PATH) + " " + arguments + (stdoutTo.empty() ? " 2>&1" : " 2>&1 >" + stdoutTo);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  // Called only after the pipe has been read to its end, so a long listing is not cut short.
  // pclose waits for the command and returns a wait status, not the exit code itself, hence the
  // macros below.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class XldumpTool : public testing::Test {
 protected:
  std::string Write(const std::string& name, const xltest::Bytes& bytes) {
    const auto path = std::filesystem::path(testing::TempDir()) / name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before a command reads it. An older file of the same name is emptied first.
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

  // The stray byte follows 9 bytes of universal exit, 36 of PJL, 24 of stream header, 16 of
  // BeginSession, 9 of OpenDataSource and 9 of BeginPage: 103 bytes, which is offset 0x67.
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

// A job cut short is refused by --check even when every element read so far is sound.
TEST_F(XldumpTool, CheckRefusesIncompleteJobs) {
  using xltest::Bytes;
  using xltest::Cat;
  const Bytes pjlStart = Cat({xltest::kUel, xltest::Text("@PJL JOB\n@PJL ENTER LANGUAGE=PCLXL\n"), xltest::kStreamHeader});
  const Bytes session = xltest::Session(Cat({xltest::kBeginPage, xltest::kEndPage}));
  struct Case {
    const char* label;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "empty job"},
      {"uel_alone", xltest::kUel, "the job holds no PCL XL stream"},
      {"header_without_session", xltest::kStreamHeader, "the job holds no complete PCL XL session"},
      {"pjl_without_eoj", Cat({pjlStart, session, xltest::kUel}),
       "PJL-framed job ends without its closing @PJL EOJ and universal exit"},
      {"pjl_without_last_uel", Cat({pjlStart, session, xltest::kUel, xltest::Text("@PJL EOJ\n")}),
       "PJL-framed job ends without its closing @PJL EOJ and universal exit"},
      {"packets_without_job_end", xltest::Block(Cat({xltest::kStreamHeader, session})),
       "packet-framed job ends without its JobEnd packet"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool("--check " + Write(std::string(c.label) + ".prn", c.bytes));
    EXPECT_EQ(run.status, 1) << c.label << ": " << run.out;
    EXPECT_NE(run.out.find(c.reason), std::string::npos) << c.label << ": " << run.out;
  }
  // The same session with its framing closed passes.
  EXPECT_EQ(RunTool("--check " + Write("whole.prn", Cat({pjlStart, session, xltest::kUel, xltest::Text("@PJL EOJ\n"),
                                                         xltest::kUel})))
                .status,
            0);
  // Differs from packets_without_job_end only by the closing packet of opcode 19, so the refusal
  // there rests on that packet alone.
  EXPECT_EQ(RunTool("--check " + Write("whole_packets.prn", Cat({xltest::Block(Cat({xltest::kStreamHeader, session})),
                                                                 xltest::Packet(19, {0x00})})))
                .status,
            0);
}

// What is no job file, and output that cannot be written, end with a clear message and status 2.
TEST_F(XldumpTool, DirectoriesAndFailedWritesAreClearErrors) {
  const std::string job = Write("job.prn", xltest::PjlJob({}));
  struct Case {
    const char* label;
    // Owns its text, because some values are joined from temporaries that a plain pointer would
    // outlive.
    std::string arguments;
    const char* stdoutTo;
    const char* message;
  } cases[] = {
      {"directory", testing::TempDir(), "", "is a directory, not a job file"},
      {"directory_check", "--check " + testing::TempDir(), "", "is a directory, not a job file"},
      {"missing", "/nonexistent/job.prn", "", "cannot be opened"},
      {"listing_to_full", job, "/dev/full", "cannot write to standard output"},
      {"check_to_full", "--check " + job, "/dev/full", "cannot write to standard output"},
      {"summary_to_full", "--summary " + job, "/dev/full", "cannot write to standard output"},
      {"model_not_a_number", "--check --model x " + job, "", "--model takes a model id"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.arguments, c.stdoutTo);
    EXPECT_EQ(run.status, 2) << c.label << ": " << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.label << ": " << run.out;
    // One newline means one message line: no usage text and no part of a listing comes with the
    // error.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << c.label << ": " << run.out;
  }
}

// A departure on the allowed list holds for its models only once the model is named.
TEST_F(XldumpTool, ModelHoldsDeparturesToTheirModels) {
  // Besides Orientation and MediaSize, BeginPage carries attribute 3, ColorSpace, with the value
  // 2, eRGB; this is the departure. The SetColorSpace after it (0x6A) is given the same value.
  const xltest::Bytes colourPage = {0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0xC0, 0x02, 0xF8, 0x03, 0x43,
                                    0xC0, 0x02, 0xF8, 0x03, 0x6A};
  const std::string job = Write(
      "colour.prn",
      xltest::Cat({xltest::kUel, xltest::Text("@PJL ENTER LANGUAGE=PCLXL\n"), xltest::kStreamHeader,
                   xltest::Session(xltest::Cat({colourPage, xltest::kEndPage})), xltest::kUel,
                   xltest::Text("@PJL EOJ\n"), xltest::kUel}));
  EXPECT_EQ(RunTool("--check " + job).status, 0);
  EXPECT_EQ(RunTool("--check --model 2081 " + job).status, 0);
  const ToolRun mono = RunTool("--check --model 2048 " + job);
  EXPECT_EQ(mono.status, 1);
  EXPECT_NE(mono.out.find("BeginPage does not take ColorSpace"), std::string::npos) << mono.out;
}

TEST_F(XldumpTool, UsageAndUnreadableFiles) {
  EXPECT_EQ(RunTool("").status, 2);
  EXPECT_EQ(RunTool("--bogus x").status, 2);
  EXPECT_EQ(RunTool("/nonexistent/job.prn").status, 2);
  // A stream of no known size is read to a limit, not until the memory is gone.
  const ToolRun endless = RunTool("--check /dev/zero");
  EXPECT_EQ(endless.status, 2);
  EXPECT_NE(endless.out.find("/dev/zero is not a job file of a size to decode"), std::string::npos) << endless.out;
  // A model no departure names is no silent fault either.
  const ToolRun unknown = RunTool("--check --model 9999 /nonexistent/job.prn");
  // The job path does not exist, so the notice about the model must come even where no job can be
  // read.
  EXPECT_NE(unknown.out.find("no allowed departure names model 9999"), std::string::npos) << unknown.out;
}

}  // namespace
