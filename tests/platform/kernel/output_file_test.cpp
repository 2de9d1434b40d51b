// Where output goes by what OUT is: each kind set up in a temporary folder, written, committed,
// and what stands there afterwards; what a planted name, an ending signal and a failed member of
// a set of outputs leave.
#include "plat/output_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/environment/file_text.h"

namespace {

namespace fs = std::filesystem;

using xltest::FileText;
using xltest::PutFileText;

mode_t Mode(const fs::path& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class OutputFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("output_file_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Temporaries and backups of a set of outputs alike.
  std::vector<std::string> TemporariesLeft() {
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.find(".part") != std::string::npos || name.find(".keep") != std::string::npos) left.push_back(name);
    }
    return left;
  }
  bool NoTemporaryLeft() { return TemporariesLeft().empty(); }
  fs::path dir;
};

struct KindCase {
  const char* name;
  // Makes what OUT names; returns OUT.
  std::function<fs::path(const fs::path& dir)> make;
  XlOutputFile::Kind kind;
  // Where the bytes are to be read afterwards, and what else must hold.
  std::function<void(const fs::path& dir)> check;
};

TEST_F(OutputFileTest, EachKindOfOutIsWrittenTheWayItsKindNeeds) {
  const std::string job = "the job's bytes";
  const KindCase cases[] = {
      {"NewName", [](const fs::path& d) { return d / "new.prn"; }, XlOutputFile::Kind::Replaced,
       [&](const fs::path& d) {
         EXPECT_EQ(FileText(d / "new.prn"), job);
         const mode_t mask = umask(0);
         umask(mask);
         EXPECT_EQ(Mode(d / "new.prn") & 07777, 0666u & ~mask);
       }},
      {"RegularFileKeepsItsMode",
       [](const fs::path& d) {
         PutFileText(d / "old.prn", "previous content, longer than the job");
         chmod((d / "old.prn").c_str(), 0640);
         fs::create_hard_link(d / "old.prn", d / "second-name.prn");
         return d / "old.prn";
       },
       XlOutputFile::Kind::Replaced,
       [&](const fs::path& d) {
         EXPECT_EQ(FileText(d / "old.prn"), job);
         EXPECT_EQ(Mode(d / "old.prn") & 07777, 0640u);
         // Replaced by a rename: the old file itself was never written.
         EXPECT_EQ(FileText(d / "second-name.prn"), "previous content, longer than the job");
       }},
      {"LinkToAFile",
       [](const fs::path& d) {
         PutFileText(d / "target.prn", "previous");
         fs::create_symlink("target.prn", d / "link.prn");
         return d / "link.prn";
       },
       XlOutputFile::Kind::Replaced,
       [&](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "link.prn"));
         EXPECT_EQ(FileText(d / "target.prn"), job);
       }},
      {"LinkChainToANameNotYetTaken",
       [](const fs::path& d) {
         fs::create_directories(d / "sub");
         fs::create_symlink("sub/inner.prn", d / "outer.prn");
         fs::create_symlink("made.prn", d / "sub" / "inner.prn");
         return d / "outer.prn";
       },
       XlOutputFile::Kind::Replaced,
       [&](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "outer.prn"));
         EXPECT_TRUE(fs::is_symlink(d / "sub" / "inner.prn"));
         EXPECT_EQ(FileText(d / "sub" / "made.prn"), job);
       }},
      {"CharacterDevice", [](const fs::path&) { return fs::path("/dev/null"); }, XlOutputFile::Kind::Stream,
       [](const fs::path&) { EXPECT_TRUE(S_ISCHR(Mode("/dev/null"))); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = c.make(dir);
    XlOutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(out.string(), &error)) << error;
    EXPECT_EQ(file.kind(), c.kind);
    ASSERT_TRUE(file.Write(job.data(), 4, &error)) << error;
    ASSERT_TRUE(file.Write(job.data() + 4, job.size() - 4, &error)) << error;
    EXPECT_EQ(file.bytesWritten(), job.size());
    ASSERT_TRUE(file.Commit(&error)) << error;
    c.check(dir);
    EXPECT_TRUE(NoTemporaryLeft());
  }
}

// A replaced file's bytes arrive in pieces of every size, smaller and larger than what it
// gathers before writing: OUT holds them all, in order.
TEST_F(OutputFileTest, PiecesOfEverySizeArriveWholeAndInOrder) {
  const fs::path out = dir / "pieces.prn";
  std::string expected;
  XlOutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(out.string(), &error)) << error;
  unsigned seed = 7;
  for (std::size_t size : {1u, 4095u, 4095u, 70000u, 3u, 65536u, 65535u, 1u, 200000u, 4096u}) {
    std::string piece(size, '\0');
    for (char& c : piece) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    ASSERT_TRUE(file.Write(piece.data(), piece.size(), &error)) << error;
    expected += piece;
    EXPECT_EQ(file.bytesWritten(), expected.size());
  }
  EXPECT_EQ(FileText(out), "") << "OUT is untouched before the commit";
  ASSERT_TRUE(file.Commit(&error)) << error;
  EXPECT_EQ(FileText(out), expected);
  EXPECT_TRUE(NoTemporaryLeft());
}

// A FIFO is written into while its reader reads; it is still a FIFO afterwards.
TEST_F(OutputFileTest, FifoIsWrittenStraightToItsReader) {
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = FileText(fifo); });
  XlOutputFile file;
  std::string error;
  const bool opened = file.Open(fifo.string(), &error);
  const bool written = opened && file.Write("abc", 3, &error) && file.Commit(&error);
  if (!opened) std::ofstream(fifo) << "";  // let the reader go
  reader.join();
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(received, "abc");
  EXPECT_TRUE(S_ISFIFO(Mode(fifo)));
}

// After a failure OUT holds what it held before, and no temporary file stays behind.
TEST_F(OutputFileTest, FailuresLeaveOutAsItWas) {
  const fs::path out = dir / "kept.prn";
  PutFileText(out, "previous");
  {
    XlOutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(out.string(), &error)) << error;
    ASSERT_TRUE(file.Write("partial", 7, &error));
    file.Abandon();
  }
  {
    XlOutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(out.string(), &error)) << error;
    ASSERT_TRUE(file.Write("partial", 7, &error));
  }  // never committed
  EXPECT_EQ(FileText(out), "previous");
  EXPECT_TRUE(NoTemporaryLeft());

  const struct {
    std::string out;
    bool opens;
    std::string error;
  } refused[] = {
      {dir.string(), false, "cannot write " + dir.string() + ": Is a directory"},
      {(dir / "no" / "such" / "dir.prn").string(), false,
       "cannot create a file beside " + (dir / "no" / "such" / "dir.prn").string() + ": No such file or directory"},
      {"/dev/full", true, "cannot write /dev/full: No space left on device"},
  };
  for (const auto& r : refused) {
    XlOutputFile file;
    std::string error;
    EXPECT_EQ(file.Open(r.out, &error), r.opens) << r.out;
    if (r.opens) {
      EXPECT_FALSE(file.Write("x", 1, &error));
      EXPECT_EQ(file.writeError(), r.error);
      EXPECT_FALSE(file.Commit(&error));
    }
    EXPECT_EQ(error, r.error);
  }
}

// The temporary is made exclusively under a name nobody can plant in advance: links planted under
// the names a writer might once have used lead nowhere, and the file is its owner's alone until
// it takes OUT's place, with OUT's mode only then.
TEST_F(OutputFileTest, PlantedNamesAreNeverFollowedAndTheTemporaryIsPrivate) {
  const fs::path out = dir / "job.prn";
  const fs::path victim = dir / "victim";
  PutFileText(out, "previous");
  chmod(out.c_str(), 0644);
  PutFileText(victim, "the victim's own");
  for (const char* planted : {"job.prn.part", "job.prn.tmp", "job.prn.partXXXXXX"})
    fs::create_symlink(victim, dir / planted);
  XlOutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(out.string(), &error)) << error;
  ASSERT_TRUE(file.Write("secret", 6, &error)) << error;
  std::vector<fs::path> temporaries;
  for (const auto& e : fs::directory_iterator(dir))
    if (!fs::is_symlink(e.path()) && e.path().filename().string().rfind("job.prn.part", 0) == 0) temporaries.push_back(e.path());
  ASSERT_EQ(temporaries.size(), 1u);
  EXPECT_EQ(Mode(temporaries[0]) & 07777, 0600u);
  ASSERT_TRUE(file.Commit(&error)) << error;
  EXPECT_EQ(FileText(out), "secret");
  EXPECT_EQ(Mode(out) & 07777, 0644u);
  EXPECT_EQ(FileText(victim), "the victim's own");
  EXPECT_FALSE(fs::exists(temporaries[0]));
}

// A link to a name of one of the process's descriptors is that descriptor, where it stands: a
// file opened for appending keeps what it held.
TEST_F(OutputFileTest, ALinkToADescriptorNameWritesWhereTheDescriptorStands) {
  const fs::path jobs = dir / "jobs.prn";
  PutFileText(jobs, "earlier jobs;");
  const int fd = open(jobs.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  fs::create_symlink("/dev/fd/" + std::to_string(fd), dir / "link.prn");
  XlOutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open((dir / "link.prn").string(), &error)) << error;
  EXPECT_EQ(file.kind(), XlOutputFile::Kind::Stream);
  ASSERT_TRUE(file.Write("this job", 8, &error) && file.Commit(&error)) << error;
  close(fd);
  EXPECT_EQ(FileText(jobs), "earlier jobs;this job");
  EXPECT_TRUE(fs::is_symlink(dir / "link.prn"));
}

// SIGINT, SIGTERM and SIGHUP end the writer with its temporary removed and OUT as it was; a file
// past the size limit is a write error (SIGXFSZ does not end the writer).
TEST_F(OutputFileTest, EndingSignalsRemoveTheTemporary) {
  const fs::path out = dir / "job.prn";
  PutFileText(out, "previous");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      XlOutputFile file;
      std::string error;
      if (!file.Open(out.string(), &error) || !file.Write("partial", 7, &error)) _exit(3);
      raise(signal);
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(FileText(out), "previous");
    EXPECT_TRUE(NoTemporaryLeft());
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit = {4, 4};
    setrlimit(RLIMIT_FSIZE, &limit);
    XlOutputFile file;
    std::string error;
    if (!file.Open(out.string(), &error)) _exit(3);
    // The bytes may be gathered first: the failure shows at the write or at the commit.
    const bool written = file.Write("longer than four bytes", 22, &error) && file.Commit(&error);
    _exit(!written && error.find("File too large") != std::string::npos && !file.Commit(&error) ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(FileText(out), "previous");
  EXPECT_TRUE(NoTemporaryLeft());
}

// A set of outputs stands or falls together: when one cannot take its place, the ones that
// already had are put back (a replaced file its old content, a new one gone).
TEST_F(OutputFileTest, ASetOfOutputsCommitsAllOrNothing) {
  const fs::path first = dir / "first.cpp", second = dir / "second.cpp", third = dir / "third.h";
  PutFileText(first, "old first");
  {
    XlOutputFile a, b, c;
    std::string error;
    ASSERT_TRUE(a.Open(first.string(), &error) && a.Write("new first", 9, &error)) << error;
    ASSERT_TRUE(b.Open(second.string(), &error) && b.Write("new second", 10, &error)) << error;
    ASSERT_TRUE(c.Open(third.string(), &error) && c.Write("new third", 9, &error)) << error;
    // The third name becomes a folder with something in it: no file can be renamed over it.
    fs::create_directories(third / "inside");
    EXPECT_FALSE(XlCommitOutputFiles({&a, &b, &c}, &error));
    EXPECT_NE(error.find("cannot write " + third.string()), std::string::npos) << error;
  }
  EXPECT_EQ(FileText(first), "old first");
  EXPECT_FALSE(fs::exists(second));
  EXPECT_TRUE(fs::is_directory(third));
  EXPECT_EQ(TemporariesLeft(), std::vector<std::string>{});
  fs::remove_all(third);

  XlOutputFile a, b;
  std::string error;
  ASSERT_TRUE(a.Open(first.string(), &error) && a.Write("new first", 9, &error)) << error;
  ASSERT_TRUE(b.Open(second.string(), &error) && b.Write("new second", 10, &error)) << error;
  ASSERT_TRUE(XlCommitOutputFiles({&a, &b}, &error)) << error;
  EXPECT_EQ(FileText(first), "new first");
  EXPECT_EQ(FileText(second), "new second");
  EXPECT_EQ(TemporariesLeft(), std::vector<std::string>{});
}

}  // namespace
