// The job-file interface: its settings from the devmode and the escapes, the bare-name rule of
// its folder, and the job file's life on disk (create, finish, check, read back).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "contracts/config/driver_config_interface.h"
#include "contracts/device/pdev.h"
#include "core/jobfile/job_file_folder.h"
#include "pdl/overlay/job_file_record.h"
#include "core/jobfile/job_file_interface.h"
#include "core/jobfile/job_file_output.h"
#include "contracts/services/service_objects.h"
#include "core/services/service_functions.h"
#include "plat/fileio.h"
#include "plat/spooler.h"
#include "support/core/test_pdev.h"

namespace fs = std::filesystem;

namespace {

// A devmode answering the job-file properties a test sets, with or without its job-file block.
struct JobFileDevmode {
  // Get and Find receive a pointer to this member and cast it back to the whole struct, which
  // works only while both have the same address.
  DriverConfigInterface iface;  // must stay first
  // Raw value bytes by property id. An id that is absent makes Get fail, as for a devmode without
  // that property.
  std::map<DWORD, std::vector<BYTE>> values;
  bool hasBlock = true;
  BYTE block[266] = {};

  static BOOL Get(DriverConfigInterface* i, DEVMODEW*, DWORD id, void* buffer, DWORD size) {
    auto* self = reinterpret_cast<JobFileDevmode*>(i);
    auto it = self->values.find(id);
    if (it == self->values.end() || buffer == nullptr || size < it->second.size()) return FALSE;
    // The whole buffer is cleared before the copy, so a one-byte value read into a wider field
    // leaves no stray high bytes. A buffer smaller than the value has already been refused.
    std::memset(buffer, 0, size);
    std::memcpy(buffer, it->second.data(), it->second.size());
    return TRUE;
  }
  static BYTE* Find(DriverConfigInterface* i, DEVMODEW*, DWORD id) {
    auto* self = reinterpret_cast<JobFileDevmode*>(i);
    return id == 0x70000 && self->hasBlock ? self->block : nullptr;
  }
  JobFileDevmode() : iface{} {
    iface.GetDevmodeProperty = Get;
    iface.FindDevmodeBlock = Find;
  }
  // Replaces the three job-file properties together. The name goes into a 128-byte field and is
  // cut at 127 so that its terminator stays. An object that already exists sees the change at its
  // next JobFile_Init or JobFile_Reset, not before.
  void Mode(BYTE mode, const std::string& name, BYTE noDefault = 0) {
    values[312] = {mode};
    values[313] = {noDefault};
    std::vector<BYTE> text(128, 0);
    std::memcpy(text.data(), name.data(), std::min<size_t>(name.size(), 127));
    values[176] = text;
  }
};

class JobFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreTest_EnsureDriverHeap();
    // An array and not a literal pointer, because mkdtemp writes the chosen name over the X
    // characters. A new folder for each test keeps files from one test out of the next.
    char pattern[] = "/tmp/jobfile_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tmp_ = pattern;
    const char* old = std::getenv("TMP");
    // Copied into a string before setenv runs, since the pointer from getenv may not outlive a
    // change of the environment.
    oldTmp_ = old != nullptr ? old : "";
    // Kept apart from the text so that teardown can tell a variable that was unset from one that
    // was set but empty.
    hadTmp_ = old != nullptr;
    setenv("TMP", tmp_.c_str(), 1);
    dm_.dmSize = sizeof(DEVMODEW);
    dm_.dmPrintQuality = 600;
    dm_.dmSpecVersion = 0x401;
    // The size of the literal includes its 16-bit terminator. The record holds this name in single
    // bytes, as the round-trip test checks at offset 15.
    std::memcpy(dm_.dmDeviceName, u"Test printer", sizeof(u"Test printer"));
    // The device borrows pointers to fixture members. TearDown clears them again once the object
    // has been released.
    pdev_->pConfig = &devmode_.iface;
    pdev_->pDevmode = &dm_;
    pdev_->dwOutputMode = PDEV_OUTPUT_SPOOLER;
  }
  void TearDown() override {
    // Released first, while the device still has its configuration and the folder still exists:
    // releasing an unfinished recording also deletes its file.
    if (object_ != nullptr) JobFile_Release(object_);
    pdev_->pConfig = nullptr;
    pdev_->pDevmode = nullptr;
    if (hadTmp_) {
      setenv("TMP", oldTmp_.c_str(), 1);
    } else {
      unsetenv("TMP");
    }
    // The overload with an error code doesn't throw, so a failed clean-up can't end the test run
    // from teardown.
    std::error_code ignored;
    fs::remove_all(tmp_, ignored);
  }

  // Remembers the object for TearDown to release. A second call in one test would overwrite the
  // pointer and leave the earlier object unreleased.
  JobFileInterface* Create() {
    PVOID object = nullptr;
    EXPECT_TRUE(SVC_QueryInterface(pdev_.get(), QIF_JOB_FILE, &object));
    object_ = static_cast<JobFileInterface*>(object);
    return object_;
  }
  // Sets the devmode before the object is made and initialised, because JobFile_Init reads it. The
  // 8 is the number of entries, which tests address as 1 to 8. Mode 1 starts a registration and
  // needs a bare name; the default 0 needs none.
  JobFileInterface* Ready(BYTE mode = 0, const std::string& name = "") {
    devmode_.Mode(mode, name);
    JobFileInterface* o = Create();
    EXPECT_NE(o, nullptr);
    if (o != nullptr) {
      EXPECT_TRUE(JobFile_Init(o, 8, 4632));
    }
    return o;
  }
  // The job-file folder is expected below TMP, which is why SetUp points that variable at the
  // test's own folder.
  fs::path Folder() const { return fs::path(tmp_) / "JobFiles"; }
  // A file that can't be opened gives an empty vector, the same as an empty file, so callers
  // compare sizes or contents.
  static std::vector<BYTE> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteAll(const fs::path& p, const std::vector<BYTE>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A job file as the registration path writes it: the record, then the page stream through the
  // device's output routing.
  void Register(JobFileInterface* o, const std::vector<BYTE>& stream) {
    // Needs an object in registration mode with a name. An ASSERT that fails here leaves this
    // helper but not the test that called it. On success the device's output is routed to
    // hOutputFile, which both writes below use.
    ASSERT_TRUE(JobFile_CreateFile(o));
    ASSERT_EQ(pdev_->dwOutputMode, PDEV_OUTPUT_FILE);
    jobfile::Header h;
    // Built before any of the stream is written, so the stream's length can't be known yet; it is
    // in the file after JobFile_FinishHeader.
    ASSERT_TRUE(JobFile_BuildHeader(o, &h));
    h.headerLength = jobfile::kDataOffset;
    h.marker = jobfile::kMarker;
    BYTE record[jobfile::kRecordBytes];
    jobfile::PackRecord(h, record);
    DWORD put = 0;
    // The record has to go first: readers look for the stream right behind it. Both writes share
    // one handle, so their order sets the layout of the file.
    ASSERT_TRUE(WriteFile(pdev_->hOutputFile, record, sizeof(record), &put, nullptr));
    ASSERT_TRUE(WriteFile(pdev_->hOutputFile, stream.data(), static_cast<DWORD>(stream.size()), &put, nullptr));
  }

  std::string tmp_, oldTmp_;
  bool hadTmp_ = false;
  DEVMODEW dm_{};
  JobFileDevmode devmode_;
  TestPdev pdev_;
  JobFileInterface* object_ = nullptr;
};

// Plain TEST, since the rule works on a string alone and needs neither a device nor a folder. A
// device name is refused with an extension too, as in con.txt, but COM0 and CONSOLE are no device
// names and pass. Backslashes and drive colons are refused even where the host's own separator is
// the forward slash.
TEST(JobFileNames, OnlyBareNamesNameAJobFile) {
  struct Case {
    const char* name;
    bool bare;
  };
  const Case cases[] = {
      {"letterhead", true},     {"form 2.prn", true},     {"", false},           {".", false},
      {"..", false},            {"..\\x", false},         {"a/b", false},        {"a\\b", false},
      {"C:x", false},           {"\\\\server\\s", false}, {"CON", false},        {"con.txt", false},
      {"LPT1", false},          {"COM9.x", false},        {"COM0", true},        {"nul", false},
      {"trailing.", false},     {"trailing ", false},     {"tab\tname", false},  {"q\"uote", false},
      {"wild*", false},         {"CONSOLE", true},
  };
  for (const Case& c : cases) EXPECT_EQ(JobFile_IsBareName(c.name) != FALSE, c.bare) << '"' << c.name << '"';
  // 259 characters and their terminator fill a field of 260 bytes; one character more has no room.
  EXPECT_TRUE(JobFile_IsBareName(std::string(259, 'a').c_str()));
  EXPECT_FALSE(JobFile_IsBareName(std::string(260, 'a').c_str()));
}

TEST_F(JobFileTest, ANullObjectAnswersItsNeutralValues) {
  // 0xFFFF and not 0, because 0 is a kind an object can really have.
  EXPECT_EQ(JobFile_GetKind(nullptr), 0xFFFF);
  EXPECT_EQ(JobFile_GetSavedKind(nullptr), 0xFFFF);
  EXPECT_EQ(JobFile_GetSingleEntry(nullptr), 0u);
  EXPECT_EQ(JobFile_GetName(nullptr), nullptr);
  EXPECT_EQ(JobFile_GetWorkArea(nullptr), nullptr);
  EXPECT_FALSE(JobFile_SetKind(nullptr, 2));
  EXPECT_FALSE(JobFile_Query(nullptr, pdev_.get(), kEscJobFileMode, nullptr, 0, nullptr, 0, nullptr));
}

TEST_F(JobFileTest, ADevmodeWithoutTheJobFileBlockGetsNoObject) {
  devmode_.hasBlock = false;
  // Starts as a non-null value, so the check below proves that the failed query wrote null and
  // didn't just leave the variable alone.
  PVOID object = reinterpret_cast<PVOID>(1);
  EXPECT_FALSE(SVC_QueryInterface(pdev_.get(), QIF_JOB_FILE, &object));
  EXPECT_EQ(object, nullptr);
}

// Runs one object through several devmodes, as JobFile_Init may be repeated. Each Mode call takes
// effect at the init or reset that follows it.
TEST_F(JobFileTest, InitialisationFollowsTheDevmode) {
  JobFileInterface* o = Ready(2, "form");
  EXPECT_EQ(JobFile_GetKind(o), 2);
  EXPECT_EQ(JobFile_GetSavedKind(o), 2);
  EXPECT_EQ(JobFile_GetSingleEntry(o), 1u);
  EXPECT_STREQ(JobFile_GetEntry(o, 1), "form");
  // Entries count from 1, so 0 and 9 both lie outside a table of eight.
  EXPECT_EQ(JobFile_GetEntry(o, 0), nullptr);
  EXPECT_EQ(JobFile_GetEntry(o, 9), nullptr);
  EXPECT_NE(JobFile_GetWorkArea(o), nullptr);

  devmode_.Mode(2, "form", 1);
  ASSERT_TRUE(JobFile_Init(o, 8, 4632));
  // The no-default flag leaves entry 1 empty, although the devmode still carries the name.
  EXPECT_STREQ(JobFile_GetEntry(o, 1), "");
  // The reset names entry 1 whatever the flag says, and manages no single entry.
  EXPECT_TRUE(JobFile_Reset(o));
  EXPECT_STREQ(JobFile_GetEntry(o, 1), "form");
  EXPECT_EQ(JobFile_GetSingleEntry(o), 0u);

  // Mode 1 makes init depend on the name: an empty one and one with a folder both fail it, while
  // mode 0 passes with an empty name.
  devmode_.Mode(1, "");
  EXPECT_FALSE(JobFile_Init(o, 8, 4632)) << "a registration needs its file's name";
  devmode_.Mode(1, "..\\elsewhere");
  EXPECT_FALSE(JobFile_Init(o, 8, 4632)) << "a registration needs a bare name";
  devmode_.Mode(1, "mine");
  ASSERT_TRUE(JobFile_Init(o, 8, 4632));
  EXPECT_EQ(JobFile_GetRegistering(o), 1u);
  EXPECT_STREQ(JobFile_GetName(o), "mine");
  // A count of zero has no table to build, and at more than one byte an entry 0xFFFFFFFF entries
  // would overflow a 32-bit size.
  EXPECT_FALSE(JobFile_Init(o, 0, 16));
  EXPECT_FALSE(JobFile_Init(o, 0xFFFFFFFF, 16));
}

TEST_F(JobFileTest, NameSettersTakeBareNamesShorterThanTheField) {
  JobFileInterface* o = Ready();
  EXPECT_TRUE(JobFile_SetName(o, std::string(259, 'n').c_str()));
  EXPECT_FALSE(JobFile_SetName(o, std::string(260, 'n').c_str()));
  // The refused name of 260 characters has left the earlier one in place.
  EXPECT_EQ(std::strlen(JobFile_GetName(o)), 259u);
  EXPECT_FALSE(JobFile_SetEntryName(o, 3, "dir\\name"));
  EXPECT_TRUE(JobFile_SetEntryName(o, 3, "name"));
  EXPECT_FALSE(JobFile_SetEntryName(o, 9, "name")) << "entry numbers run from 1 to the count";
}

TEST_F(JobFileTest, ModeEscapeAnswersBeforeItChanges) {
  JobFileInterface* o = Ready(2, "form");
  WORD in = 1, out = 0;
  // Value 1 turns registration on. The answer is the kind before the change, and both the kind and
  // the saved kind then drop to 0.
  EXPECT_TRUE(JobFile_Query(o, pdev_.get(), kEscJobFileMode, &in, 2, &out, 2, nullptr));
  EXPECT_EQ(out, 2) << "the old kind";
  EXPECT_EQ(JobFile_GetKind(o), 0);
  EXPECT_EQ(JobFile_GetSavedKind(o), 0);
  EXPECT_EQ(JobFile_GetRegistering(o), 1u);
  EXPECT_EQ(JobFile_GetSingleEntry(o), 0u);
  in = 257;
  out = 0;
  EXPECT_FALSE(JobFile_Query(o, pdev_.get(), kEscJobFileMode, &in, 2, &out, 2, nullptr));
  // While registering, the mode reads back as 1 although JobFile_GetKind gives 0. The refused 257
  // changes nothing else, so registration stays on.
  EXPECT_EQ(out, 1) << "written before the value is refused";
  EXPECT_EQ(JobFile_GetRegistering(o), 1u);
  EXPECT_FALSE(JobFile_Query(o, pdev_.get(), kEscJobFileMode, nullptr, 0, nullptr, 0, nullptr));
}

TEST_F(JobFileTest, SelectionEscapeTakesNoneOrTwoTo256) {
  JobFileInterface* o = Ready();
  struct Case {
    SHORT value;
    bool taken;
  };
  // The value 1 is refused here because it stands for registration, which the mode escape sets.
  // The order matters for the check after the loop: 256 is the last value taken, and the two
  // refused ones behind it must leave it standing.
  for (const Case c : {Case{1, false}, Case{0, true}, Case{2, true}, Case{256, true}, Case{257, false}, Case{-2, false}}) {
    EXPECT_EQ(JobFile_Query(o, pdev_.get(), kEscOverlaySelection, &c.value, 2, nullptr, 0, nullptr) != FALSE, c.taken)
        << c.value;
  }
  EXPECT_EQ(JobFile_GetKind(o), 256);
  // While a job runs the value goes to the caller's callback, which may refuse it.
  pdev_->dwState |= PDEV_STATE_JOB_HEADER_SENT;
  // Static so that the lambda can write it without a capture; a lambda with a capture wouldn't
  // convert to the plain function pointer the query takes.
  static WORD seen = 0;
  auto refuse = [](PDEV*, JobFileInterface*, WORD v, DWORD) -> BOOL {
    seen = v;
    return FALSE;
  };
  const SHORT two = 2;
  // The callback's FALSE becomes the result of the query, and the kind stays at 256 instead of
  // changing to 2.
  EXPECT_FALSE(JobFile_Query(o, pdev_.get(), kEscOverlaySelection, &two, 2, nullptr, 0, refuse));
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(JobFile_GetKind(o), 256);
  pdev_->dwState &= ~PDEV_STATE_JOB_HEADER_SENT;
}

// A code plus one must be a power of two, and the exponent plus one is the entry: 0 gives entry 1,
// 7 gives entry 4 and 127 gives entry 8. Code 2 is refused since 3 is no power of two.
TEST_F(JobFileTest, EntryEscapeAddressesEightEntriesByPowerOfTwoCodes) {
  JobFileInterface* o = Ready();
  std::vector<BYTE> in(2 + 8, 0);
  auto put = [&](SHORT code, const char* name) {
    std::memcpy(in.data(), &code, 2);
    // Clears the previous name; without this, "first" written over "eighth" would arrive as
    // "firsth".
    std::memset(in.data() + 2, 0, 8);
    std::memcpy(in.data() + 2, name, std::strlen(name));
    return JobFile_Query(o, pdev_.get(), kEscOverlayEntryName, in.data(), static_cast<DWORD>(in.size()), nullptr, 0,
                         nullptr);
  };
  EXPECT_TRUE(put(127, "eighth"));
  EXPECT_STREQ(JobFile_GetEntry(o, 8), "eighth");
  EXPECT_TRUE(put(0, "first"));
  EXPECT_STREQ(JobFile_GetEntry(o, 1), "first");
  EXPECT_FALSE(put(2, "x"));
  EXPECT_FALSE(put(3, "a/b")) << "a name with a folder";
  // An input without a terminator is cut at its own end, not read past it.
  const BYTE unterminated[] = {0x07, 0x00, 'a', 'b', 'c'};
  // Five bytes in all: two of code and three of name with no terminator, so the input size alone
  // ends the name.
  EXPECT_TRUE(JobFile_Query(o, pdev_.get(), kEscOverlayEntryName, unterminated, sizeof(unterminated), nullptr, 0, nullptr));
  EXPECT_STREQ(JobFile_GetEntry(o, 4), "abc");
  char out[kJobFileNameBytes] = {};
  const SHORT code = 127;
  // An input holding just the code reads the entry's name instead of setting it.
  EXPECT_TRUE(JobFile_Query(o, pdev_.get(), kEscOverlayEntryName, &code, 2, out, sizeof(out), nullptr));
  EXPECT_STREQ(out, "eighth");
  // The name would fit in 16 bytes with room to spare, but the buffer must take the whole name
  // field.
  EXPECT_FALSE(JobFile_Query(o, pdev_.get(), kEscOverlayEntryName, &code, 2, out, 16, nullptr)) << "a short buffer";
}

TEST_F(JobFileTest, AJobFileIsWrittenFinishedAndReadBackByteForByte) {
  JobFileInterface* o = Ready(1, "letter");
  std::vector<BYTE> stream(10000 - jobfile::kRecordBytes);
  // The step of 7 is odd, so the pattern repeats only after 256 bytes and a stream shifted by a
  // few bytes wouldn't compare equal.
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<BYTE>(i * 7 + 3);
  Register(o, stream);
  EXPECT_FALSE(JobFile_SetName(o, "other")) << "the name stays while its file is written";
  const char other[] = "other";
  EXPECT_FALSE(JobFile_Query(o, pdev_.get(), kEscJobFileName, other, sizeof(other), nullptr, 0, nullptr));
  EXPECT_EQ(JobFile_FinishHeader(o), 0u);
  EXPECT_EQ(pdev_->dwOutputMode, PDEV_OUTPUT_SPOOLER) << "the routing is the device's again";

  const std::vector<BYTE> file = ReadAll(Folder() / "letter");
  ASSERT_EQ(file.size(), 10000u);
  // Puts the value together byte by byte, lowest first, so the test checks the layout on disk
  // without relying on the code that packed it.
  auto le32 = [&](size_t at) { return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24; };
  EXPECT_EQ(le32(0), 517u);
  EXPECT_EQ(le32(4), 9483u) << "the file's size less the stream's offset";
  // The length is given so that the zero behind the letters is compared as well.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[8]), 6), std::string("Kyrel\0", 6));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[15])), "Test printer");
  EXPECT_EQ(file[387] | file[388] << 8, 1);
  EXPECT_NE(file[93] | file[94] << 8, 0) << "the year of the finish";
  EXPECT_TRUE(std::equal(stream.begin(), stream.end(), file.begin() + 517));

  // Reading goes through a numbered entry, not through the name being registered, so entry 1 is
  // pointed at the finished file.
  ASSERT_TRUE(JobFile_SetEntryName(o, 1, "letter"));
  EXPECT_EQ(JobFile_CheckFile(o, 1), kJobFileOk);
  JobFileData data{};
  ASSERT_TRUE(JobFile_OpenEntryData(o, 1, &data));
  EXPECT_EQ(data.length, stream.size());
  std::vector<BYTE> back(stream.size());
  EXPECT_TRUE(JobFile_ReadData(o, &data, back.data(), static_cast<DWORD>(back.size())));
  BYTE beyond = 0;
  // Successive reads advance through data. The stream has been used up, so even one more byte
  // fails.
  EXPECT_FALSE(JobFile_ReadData(o, &data, &beyond, 1)) << "nothing after the stream";
  JobFile_CloseData(o, &data);
  EXPECT_EQ(back, stream);
}

TEST_F(JobFileTest, AStreamThatShrinksWhileItIsReadFailsItsRead) {
  JobFileInterface* o = Ready(1, "shrinking");
  Register(o, std::vector<BYTE>(1000, 0x55));
  ASSERT_EQ(JobFile_FinishHeader(o), 0u);
  ASSERT_TRUE(JobFile_SetEntryName(o, 1, "shrinking"));
  JobFileData data{};
  ASSERT_TRUE(JobFile_OpenEntryData(o, 1, &data));
  ASSERT_EQ(data.length, 1000u);
  // Cuts the stream from 1000 to 400 bytes after data has noted its length. The first read takes
  // 256 and leaves 144, too few for the second, although by the noted length 744 should remain.
  fs::resize_file(Folder() / "shrinking", jobfile::kRecordBytes + 400);
  std::vector<BYTE> piece(256);
  EXPECT_TRUE(JobFile_ReadData(o, &data, piece.data(), 256));
  EXPECT_FALSE(JobFile_ReadData(o, &data, piece.data(), 256)) << "a short read is a failed read";
  JobFile_CloseData(o, &data);
}

// Three ways for a recording to fail: its redirected output breaks, the output was aborted before
// it began, or its object is released before the finish. None may leave a file that could pass for
// a job file.
TEST_F(JobFileTest, AFailedJobLeavesNoJobFile) {
  JobFileInterface* o = Ready(1, "broken");
  Register(o, {1, 2, 3});
  ASSERT_TRUE(fs::exists(Folder() / "broken"));
  pdev_->bRedirectFailed = 1;
  EXPECT_EQ(JobFile_FinishHeader(o), 1u);
  EXPECT_FALSE(fs::exists(Folder() / "broken"));
  EXPECT_EQ(pdev_->dwOutputMode, PDEV_OUTPUT_SPOOLER);
  // Cleared so that the next failure comes from the aborted state alone.
  pdev_->bRedirectFailed = 0;

  // Nothing is created while the output has failed, and the finish reports the failure.
  pdev_->dwState |= PDEV_STATE_OUTPUT_ABORTED;
  // Succeeds without creating anything: the output mode stays on the spooler, and the failure
  // shows up at the finish.
  EXPECT_TRUE(JobFile_CreateFile(o));
  EXPECT_EQ(pdev_->dwOutputMode, PDEV_OUTPUT_SPOOLER);
  EXPECT_EQ(JobFile_FinishHeader(o), 1u);
  pdev_->dwState &= ~PDEV_STATE_OUTPUT_ABORTED;

  // A device that goes before its job finished takes its unfinished file with it.
  Register(o, {4, 5, 6});
  JobFile_Release(o);
  // Already released above; the null keeps TearDown from releasing it twice.
  object_ = nullptr;
  EXPECT_FALSE(fs::exists(Folder() / "broken"));
}

TEST_F(JobFileTest, OnlyAJobFileIsReplaced) {
  JobFileInterface* o = Ready(1, "notes");
  fs::create_directories(Folder());
  // Longer than the record of 517 bytes, so the refusal has to come from the contents and not from
  // a short size.
  const std::vector<BYTE> foreign(600, 'x');
  WriteAll(Folder() / "notes", foreign);
  EXPECT_FALSE(JobFile_CreateFile(o));
  EXPECT_EQ(ReadAll(Folder() / "notes"), foreign) << "a file that is no job file stays as it was";
  EXPECT_EQ(JobFile_CheckSpace(o), kJobSpaceExists);

  fs::remove(Folder() / "notes");
  EXPECT_EQ(JobFile_CheckSpace(o), kJobSpaceOk);
  EXPECT_FALSE(fs::exists(Folder() / "notes")) << "the probe leaves nothing";
  Register(o, {9});
  EXPECT_EQ(JobFile_FinishHeader(o), 0u);
  Register(o, {8, 8});
  EXPECT_EQ(JobFile_FinishHeader(o), 0u);
  // 517 bytes of record and the second stream's 2. Had the new recording been appended or laid
  // over the old one, the size or contents would mix both.
  EXPECT_EQ(ReadAll(Folder() / "notes").size(), 519u) << "an earlier job file is replaced";
}

// Two devices record under one name at once: the first holds its file without sharing until
// it is finished, so the second can neither read, delete nor replace it; it is told, and the
// first's job file stands whole.
TEST_F(JobFileTest, AJobFileBeingWrittenIsNeitherReplacedNorDeleted) {
  JobFileInterface* first = Ready(1, "race");
  Register(first, std::vector<BYTE>(100, 0x11));
  TestPdev second;
  // The second device shares the devmode, so its object is initialised with the same name, "race".
  second->pConfig = &devmode_.iface;
  second->pDevmode = &dm_;
  second->dwOutputMode = PDEV_OUTPUT_SPOOLER;
  PVOID made = nullptr;
  ASSERT_TRUE(SVC_QueryInterface(second.get(), QIF_JOB_FILE, &made));
  auto* other = static_cast<JobFileInterface*>(made);
  ASSERT_TRUE(JobFile_Init(other, 8, 4632));
  // This check sees that the name is taken. JobFile_CreateFile goes by what the check found, which
  // is why the same object may replace the file once it has been finished.
  EXPECT_NE(JobFile_CheckSpace(other), kJobSpaceOk);
  EXPECT_FALSE(JobFile_CreateFile(other));
  EXPECT_EQ(second->dwOutputMode, PDEV_OUTPUT_SPOOLER) << "nothing routed into a file";
  EXPECT_FALSE(DeleteFileA((Folder() / "race").c_str()));
  EXPECT_EQ(JobFile_FinishHeader(first), 0u);
  const std::vector<BYTE> file = ReadAll(Folder() / "race");
  ASSERT_EQ(file.size(), jobfile::kRecordBytes + 100u);
  // The last byte belongs to the first device's stream, so the refused attempts have not touched
  // it.
  EXPECT_EQ(file.back(), 0x11);
  // Finished, it is an earlier job file like any other: a recording that saw it replaces it.
  EXPECT_TRUE(JobFile_CreateFile(other));
  EXPECT_EQ(second->dwOutputMode, PDEV_OUTPUT_FILE);
  // Releasing the unfinished recording drops its file. The remove that follows makes sure the name
  // is free and does no harm if the file is already gone.
  JobFile_Release(other);
  fs::remove(Folder() / "race");

  // A recording that found the name free loses to one that took it since, finished or not.
  ASSERT_TRUE(SVC_QueryInterface(second.get(), QIF_JOB_FILE, &made));
  other = static_cast<JobFileInterface*>(made);
  ASSERT_TRUE(JobFile_Init(other, 8, 4632));
  second->dwOutputMode = PDEV_OUTPUT_SPOOLER;
  // Here the check finds the name free. The first device then records and finishes under it, so
  // the create below would destroy a file this object has never seen, and it is refused.
  EXPECT_EQ(JobFile_CheckSpace(other), kJobSpaceOk);
  Register(first, std::vector<BYTE>(50, 0x22));
  EXPECT_EQ(JobFile_FinishHeader(first), 0u);
  EXPECT_FALSE(JobFile_CreateFile(other));
  EXPECT_EQ(ReadAll(Folder() / "race").size(), jobfile::kRecordBytes + 50u);
  JobFile_Release(other);
  // Cleared by hand because TearDown looks after the fixture's own device only.
  second->pConfig = nullptr;
  second->pDevmode = nullptr;
}

TEST_F(JobFileTest, CheckAndReadRefuseWhatIsNoWholeJobFile) {
  JobFileInterface* o = Ready(1, "good");
  Register(o, std::vector<BYTE>(100, 0x41));
  ASSERT_EQ(JobFile_FinishHeader(o), 0u);
  const std::vector<BYTE> good = ReadAll(Folder() / "good");
  auto variant = [&](const char* name, std::vector<BYTE> bytes) {
    WriteAll(Folder() / name, bytes);
    return name;
  };
  std::vector<BYTE> wrongZero = good;
  // The signature starts at byte 8, and byte 13 is the zero that ends it.
  wrongZero[13] = 1;
  std::vector<BYTE> lengthZero = good;
  // The stream's length is stored from byte 4, and 100 fits in its low byte, so this makes the
  // length 0.
  lengthZero[4] = 0;
  std::vector<BYTE> longer = good;
  // States 99 bytes where the file holds 100: a length one short is refused too, not just one that
  // runs past the end.
  longer[4] = 99;
  std::vector<BYTE> offsetPastEnd = good;
  // Changes the stored offset from 517, or 0x0205, to 0x1005. That is 4101, far beyond the file's
  // 617 bytes.
  offsetPastEnd[1] = 0x10;
  struct Case {
    const char* name;
    DWORD check;
    bool readable;
  };
  // The two answers differ on purpose. JobFile_CheckFile looks at the size and the signature, so
  // files with a wrong length or offset still pass it; JobFile_OpenEntryData also compares those
  // fields with the real file and refuses them.
  const Case cases[] = {
      {variant("short", std::vector<BYTE>(good.begin(), good.begin() + 386)), kJobFileTooShort, false},
      {variant("signature", wrongZero), kJobFileNotJobFile, false},
      {variant("nolength", lengthZero), kJobFileOk, false},
      {variant("wronglength", longer), kJobFileOk, false},
      {variant("offset", offsetPastEnd), kJobFileOk, false},
      {"missing", kJobFileCannotOpen, false},
      {"good", kJobFileOk, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(JobFile_SetEntryName(o, 2, c.name));
    EXPECT_EQ(JobFile_CheckFile(o, 2), c.check) << c.name;
    JobFileData data{};
    EXPECT_EQ(JobFile_OpenEntryData(o, 2, &data) != FALSE, c.readable) << c.name;
    // Runs after a failed open as well, which is why data is zeroed before each attempt.
    JobFile_CloseData(o, &data);
  }
  EXPECT_EQ(JobFile_CheckFile(o, 5), kJobFileCannotOpen) << "an entry without a name";
}

}  // namespace
