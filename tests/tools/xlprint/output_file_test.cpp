// Where output goes by what OUT is: each kind set up in a temporary folder, written, committed,
// and what stands there afterwards.
#include "tools/xlprint/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A path that cannot be opened reads as an empty string, so a missing output shows up as a
// mismatch with the expected bytes.
std::string Get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next step looks at it.
void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Gives type and permission bits together, following links; callers mask with 07777 for the
// permissions. A failed stat gives 0, which no S_IS check accepts.
mode_t Mode(const fs::path& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class OutputFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("output_file_" + std::to_string(getpid()));
    // A run that ended without TearDown may have left a folder under the same process id.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Looks only at the entries directly in dir, and finds ".part" anywhere in a name, so no case
  // may use it in a name of its own.
  bool NoTemporaryLeft() {
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().find(".part") != std::string::npos) return false;
    return true;
  }
  fs::path dir;
};

// One row of the table: make runs before Open, check after Commit. The rows share one folder that
// is not emptied between them, so each uses names of its own.
struct KindCase {
  const char* name;
  // Makes what OUT names; returns OUT.
  std::function<fs::path(const fs::path& dir)> make;
  OutputFile::Kind kind;
  // Where the bytes are to be read afterwards, and what else must hold.
  std::function<void(const fs::path& dir)> check;
};

TEST_F(OutputFileTest, EachKindOfOutIsWrittenTheWayItsKindNeeds) {
  const std::string job = "the job's bytes";
  const KindCase cases[] = {
      {"NewName", [](const fs::path& d) { return d / "new.prn"; }, OutputFile::Kind::Replaced,
       [&](const fs::path& d) {
         EXPECT_EQ(Get(d / "new.prn"), job);
         // The mask can only be read by setting it, so the second call puts it back. With a mask
         // of 022 the expected mode is 0666 & ~022 = 0644.
         const mode_t mask = umask(0);
         umask(mask);
         EXPECT_EQ(Mode(d / "new.prn") & 07777, 0666u & ~mask);
       }},
      {"RegularFileKeepsItsMode",
       [](const fs::path& d) {
         // Longer than the job, so that writing over it without truncating would leave a tail that
         // Get sees.
         Put(d / "old.prn", "previous content, longer than the job");
         chmod((d / "old.prn").c_str(), 0640);
         // Both names share one inode: bytes written in place would show under the second name,
         // while a rename gives only old.prn a new one.
         fs::create_hard_link(d / "old.prn", d / "second-name.prn");
         return d / "old.prn";
       },
       OutputFile::Kind::Replaced,
       [&](const fs::path& d) {
         EXPECT_EQ(Get(d / "old.prn"), job);
         EXPECT_EQ(Mode(d / "old.prn") & 07777, 0640u);
         // Replaced by a rename: the old file itself was never written.
         EXPECT_EQ(Get(d / "second-name.prn"), "previous content, longer than the job");
       }},
      {"LinkToAFile",
       [](const fs::path& d) {
         Put(d / "target.prn", "previous");
         fs::create_symlink("target.prn", d / "link.prn");
         return d / "link.prn";
       },
       OutputFile::Kind::Replaced,
       [&](const fs::path& d) {
         // Renaming onto the link's own name would have put a regular file in its place.
         EXPECT_TRUE(fs::is_symlink(d / "link.prn"));
         EXPECT_EQ(Get(d / "target.prn"), job);
       }},
      {"LinkChainToANameNotYetTaken",
       [](const fs::path& d) {
         fs::create_directories(d / "sub");
         fs::create_symlink("sub/inner.prn", d / "outer.prn");
         // Relative to sub, where this link stands, so the chain ends at sub/made.prn and not at
         // made.prn in dir.
         fs::create_symlink("made.prn", d / "sub" / "inner.prn");
         return d / "outer.prn";
       },
       OutputFile::Kind::Replaced,
       [&](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "outer.prn"));
         EXPECT_TRUE(fs::is_symlink(d / "sub" / "inner.prn"));
         EXPECT_EQ(Get(d / "sub" / "made.prn"), job);
       }},
      {"CharacterDevice", [](const fs::path&) { return fs::path("/dev/null"); }, OutputFile::Kind::Stream,
       [](const fs::path&) { EXPECT_TRUE(S_ISCHR(Mode("/dev/null"))); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = c.make(dir);
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(out.string(), &error)) << error;
    EXPECT_EQ(file.kind(), c.kind);
    // Two writes, 4 and then 11 of the 15 bytes, show that the second continues the first and that
    // bytesWritten adds them up.
    ASSERT_TRUE(file.Write(job.data(), 4, &error)) << error;
    ASSERT_TRUE(file.Write(job.data() + 4, job.size() - 4, &error)) << error;
    EXPECT_EQ(file.bytesWritten(), job.size());
    ASSERT_TRUE(file.Commit(&error)) << error;
    // The file object is still alive here, so what check finds is the work of Commit and not of
    // the destructor.
    c.check(dir);
    EXPECT_TRUE(NoTemporaryLeft());
  }
}

// A FIFO is written into while its reader reads; it is still a FIFO afterwards.
TEST_F(OutputFileTest, FifoIsWrittenStraightToItsReader) {
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO for reading waits for a writer, so the reader needs a thread of its own.
  std::thread reader([&] { received = Get(fifo); });
  OutputFile file;
  std::string error;
  // Results are kept in bools until after the join: an ASSERT returning earlier would destroy a
  // joinable thread, which ends the process.
  const bool opened = file.Open(fifo.string(), &error);
  const bool written = opened && file.Write("abc", 3, &error) && file.Commit(&error);
  if (!opened) std::ofstream(fifo) << "";  // let the reader go
  // Get returns only at end of file, so Commit must have closed the write end, as file itself is
  // still in scope.
  reader.join();
  ASSERT_TRUE(written) << error;
  EXPECT_EQ(received, "abc");
  EXPECT_TRUE(S_ISFIFO(Mode(fifo)));
}

// After a failure OUT holds what it held before, and no temporary file stays behind.
TEST_F(OutputFileTest, FailuresLeaveOutAsItWas) {
  const fs::path out = dir / "kept.prn";
  Put(out, "previous");
  {
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(out.string(), &error)) << error;
    ASSERT_TRUE(file.Write("partial", 7, &error));
    file.Abandon();
  }
  {
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(out.string(), &error)) << error;
    ASSERT_TRUE(file.Write("partial", 7, &error));
  }  // never committed
  EXPECT_EQ(Get(out), "previous");
  EXPECT_TRUE(NoTemporaryLeft());

  // The flag opens tells where the refusal comes: at Open for the folder and the missing path, at
  // the first Write for /dev/full, which opens but has no room.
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
    OutputFile file;
    std::string error;
    EXPECT_EQ(file.Open(r.out, &error), r.opens) << r.out;
    if (r.opens) {
      EXPECT_FALSE(file.Write("x", 1, &error));
      EXPECT_EQ(file.writeError(), r.error);
      // A commit after a failed write must fail too, and error must still hold the write's message
      // when it is compared below.
      EXPECT_FALSE(file.Commit(&error));
    }
    EXPECT_EQ(error, r.error);
  }
}

}  // namespace
