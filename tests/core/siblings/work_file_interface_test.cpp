/*
 * Runs the temporary file that holds a print job, first through the method table of its object and
 * then through the HELD_ calls that tie one file to each device. Bytes go through the device's
 * hRedirectFile into the file, and a replay sends them to the spooler, whose stream callback
 * gathers them in received_ and writes_. An object is queried, creates or adopts its file, is
 * replayed if wanted, and is deleted last. The fixture counts driver heap blocks before and after,
 * so a test that forgets the delete fails too.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "core/output/held_job.h"
#include "core/output/work_file_interface.h"
#include "plat/fileio.h"
#include "plat/kernel_control.h"
#include "plat/path_translation.h"
#include "plat/spooler.h"
#include "plat/spooler_control.h"
#include "support/core/test_pdev.h"
#include "core/services/service_functions.h"
#include "core/services/service_providers.h"

namespace {

namespace fs = std::filesystem;

// The fixture keeps everything a test touches apart from other tests: its own temporary folder, a
// printer installed for the test, and a started document that replayed bytes are written to.
class WorkFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/xl_workfile_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The code under test reads Windows paths from the environment, while folder_ keeps the Unix
    // form for the filesystem checks.
    const std::string windows = XlUtf8FromUtf16(XlWindowsPathFromUnix(folder_));
    for (const char* name : {"TMP", "TEMP"}) setenv(name, windows.c_str(), 1);
    XlPrinterSetup setup;
    setup.name = u"Work file printer";
    ASSERT_TRUE(XlSpoolerInstallPrinter(setup));
    ASSERT_TRUE(OpenPrinterW(setup.name.data(), &printer_, nullptr));
    // This callback stands in for the printer. Each call records one block's size, so the tests
    // see how a replay is cut up as well as what it carries; returning false makes the write fail.
    XlSpoolerStreamJobsTo([this](const BYTE* bytes, SIZE_T size) {
      if (!acceptWrites_) return false;
      writes_.push_back(size);
      received_.append(reinterpret_cast<const char*>(bytes), size);
      return true;
    });
    DOC_INFO_1W doc = {const_cast<LPWSTR>(u"held job"), nullptr, nullptr};
    ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    pdev_->hPrinter = printer_;
    // The count is taken last, so blocks allocated during the setup belong to the baseline and
    // only what a test leaves behind shows up as a difference.
    blocks_ = XlHeapLiveBlocks(QIF_DriverHeap());
  }
  void TearDown() override {
    EXPECT_EQ(XlHeapLiveBlocks(QIF_DriverHeap()), blocks_) << "a driver heap block was left behind";
    EndDocPrinter(printer_);
    ClosePrinter(printer_);
    // The callback holds the fixture's this pointer, so it is detached before the fixture is
    // destroyed.
    XlSpoolerStreamJobsTo(nullptr);
    XlSpoolerRemovePrinter(u"Work file printer");
    fs::remove_all(folder_);
  }

  // A failed query is recorded as a test failure but still returns null, so callers assert on the
  // result before they use its methods.
  WorkFileObject* Query(PDEV* pdev) {
    PVOID object = nullptr;
    EXPECT_TRUE(SVC_QueryInterface(pdev, QIF_TEMP_FILE, &object));
    return static_cast<WorkFileObject*>(object);
  }
  // Directory order is unspecified, so the result is good for counting files or for naming the
  // only one.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    return names;
  }
  // The bytes repeat a to z by position, which lets a test check order as well as length. A failed
  // assertion here returns from this helper only, not from the test that called it.
  static void Write(HANDLE file, size_t bytes) {
    std::string data(bytes, 'x');
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>('a' + i % 26);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, data.data(), static_cast<DWORD>(bytes), &written, nullptr));
  }

  TestPdev pdev_;
  HANDLE printer_ = nullptr;
  std::string folder_;
  bool acceptWrites_ = true;
  std::vector<SIZE_T> writes_;
  std::string received_;
  SIZE_T blocks_ = 0;
};

// Follows one file through its whole life: create, refuse a second create, write, replay twice,
// delete.
TEST_F(WorkFileTest, TheHeldJobIsPrivateAndIsReplayedInBlocks) {
  WorkFileObject* o = Query(pdev_.get());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->hFile, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(o->methods.pfnCreate(o));
  // Creating the file is what redirects the device: from here on its output handle is the file's
  // own handle.
  EXPECT_EQ(pdev_->dwRedirectFlags, TMP_REDIRECT_FLAGS);
  EXPECT_EQ(pdev_->hRedirectFile, o->hFile);
  const auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(files[0].rfind("TSP", 0), 0u) << files[0];
  struct stat st {};
  ASSERT_EQ(stat((folder_ + "/" + files[0]).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the job's secrets are the owner's only";

  EXPECT_FALSE(o->methods.pfnCreate(o)) << "one file per object";
  EXPECT_EQ(Files().size(), 1u);

  Write(pdev_->hRedirectFile, 10000);
  ASSERT_TRUE(o->methods.pfnReadAll(o));
  // A replay also ends the redirection, so later output of the device no longer goes to the file.
  EXPECT_EQ(pdev_->dwRedirectFlags, 0u);
  EXPECT_EQ(pdev_->hRedirectFile, INVALID_HANDLE_VALUE);
  // 10000 bytes make two full blocks of 4096 and a rest of 10000 - 8192 = 1808.
  EXPECT_EQ(writes_, (std::vector<SIZE_T>{4096, 4096, 1808}));
  ASSERT_EQ(received_.size(), 10000u);
  EXPECT_EQ(received_.substr(0, 3), "abc");
  // 9999 % 26 is 15, so the last byte must be 'p'; a lost or repeated block would shift it.
  EXPECT_EQ(received_[9999], static_cast<char>('a' + 9999 % 26));
  // The file stays for another replay until it is deleted.
  EXPECT_EQ(Files().size(), 1u);
  received_.clear();
  // The first replay left the file position at the end, so getting all 10000 bytes again shows
  // that each replay starts from the beginning.
  ASSERT_TRUE(o->methods.pfnReadAll(o));
  EXPECT_EQ(received_.size(), 10000u);
  o->methods.pfnDelete(o, TRUE);
  EXPECT_TRUE(Files().empty());
}

TEST_F(WorkFileTest, TheFileIsGoneOnEveryWayOut) {
  struct Way {
    const char* name;
    // The lambdas in the table capture nothing, which lets them convert to this plain function
    // pointer; the switch for refusing writes is therefore passed in.
    void (*run)(WorkFileObject* o, bool* accept);
    BOOL flag;
  };
  const Way ways[] = {
      {"closed", [](WorkFileObject* o, bool*) { EXPECT_TRUE(o->methods.pfnClose(o)); }, TRUE},
      {"read back", [](WorkFileObject* o, bool*) { EXPECT_TRUE(o->methods.pfnReadAll(o)); }, TRUE},
      {"failed replay",
       [](WorkFileObject* o, bool* accept) {
         *accept = false;
         EXPECT_FALSE(o->methods.pfnReadAll(o));
       },
       TRUE},
      {"deleted without the flag", [](WorkFileObject*, bool*) {}, FALSE},
      {"closed, deleted without the flag", [](WorkFileObject* o, bool*) { o->methods.pfnClose(o); }, FALSE},
  };
  for (const Way& way : ways) {
    // The failed replay leaves this false, and the ways after it share the same fixture.
    acceptWrites_ = true;
    WorkFileObject* o = Query(pdev_.get());
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->methods.pfnCreate(o)) << way.name;
    Write(pdev_->hRedirectFile, 5000);
    way.run(o, &acceptWrites_);
    // Whatever the way did, the file is still there; removing it is left to pfnDelete, with either
    // value of the flag.
    EXPECT_EQ(Files().size(), 1u) << way.name;
    o->methods.pfnDelete(o, way.flag);
    EXPECT_TRUE(Files().empty()) << way.name;
    EXPECT_EQ(pdev_->dwRedirectFlags, 0u) << way.name;
    EXPECT_EQ(pdev_->hRedirectFile, INVALID_HANDLE_VALUE) << way.name;
  }
}

TEST_F(WorkFileTest, AnAdoptedFileLastsUntilItsLastOwnerLetsGo) {
  WorkFileObject* old = Query(pdev_.get());
  ASSERT_NE(old, nullptr);
  ASSERT_TRUE(old->methods.pfnCreate(old));
  Write(pdev_->hRedirectFile, 100);
  // The device re-created by a reset carries the redirection over; its object adopts the file.
  TestPdev next;
  next->hPrinter = printer_;
  next->hRedirectFile = pdev_->hRedirectFile;
  next->dwRedirectFlags = pdev_->dwRedirectFlags;
  WorkFileObject* adopter = Query(next.get());
  ASSERT_NE(adopter, nullptr);
  // Adopting from no object is refused, and the refusal must leave the adopter fit for the real
  // adoption on the next line.
  EXPECT_FALSE(adopter->methods.pfnAdopt(adopter, nullptr));
  ASSERT_TRUE(adopter->methods.pfnAdopt(adopter, old));
  EXPECT_EQ(adopter->hFile, old->hFile);
  // Compared as strings, so the names must have the same text but need not be the same pointer.
  EXPECT_EQ(std::u16string(adopter->pszName), std::u16string(old->pszName));
  // The first owner's delete must neither remove the file nor close the shared handle, since the
  // adopter goes on writing through it.
  old->methods.pfnDelete(old, FALSE);
  EXPECT_EQ(Files().size(), 1u);
  EXPECT_EQ(next->dwRedirectFlags, TMP_REDIRECT_FLAGS) << "the redirection goes on on the new device";
  Write(next->hRedirectFile, 50);
  ASSERT_TRUE(adopter->methods.pfnReadAll(adopter));
  // 100 bytes written before the adoption and 50 after it come out as one document.
  EXPECT_EQ(received_.size(), 150u);
  adopter->methods.pfnDelete(adopter, TRUE);
  EXPECT_TRUE(Files().empty());
}

TEST_F(WorkFileTest, EmptyAndUnmadeFiles) {
  WorkFileObject* o = Query(pdev_.get());
  ASSERT_NE(o, nullptr);
  EXPECT_FALSE(o->methods.pfnReadAll(o)) << "no file yet";
  ASSERT_TRUE(o->methods.pfnCreate(o));
  EXPECT_TRUE(o->methods.pfnReadAll(o));
  // An empty file replays successfully without a single write to the printer.
  EXPECT_TRUE(writes_.empty());
  o->methods.pfnDelete(o, TRUE);

  // A temporary folder that is not there: no file, output stays with the spooler.
  const std::string missing = XlUtf8FromUtf16(XlWindowsPathFromUnix(folder_ + "/missing"));
  // SetUp sets both variables again for each test, so this does not carry over to the next one.
  for (const char* name : {"TMP", "TEMP"}) setenv(name, missing.c_str(), 1);
  o = Query(pdev_.get());
  EXPECT_FALSE(o->methods.pfnCreate(o));
  EXPECT_EQ(pdev_->dwRedirectFlags, 0u);
  // The object exists even though its file does not, so it still has to be deleted for the heap
  // count in TearDown to match.
  o->methods.pfnDelete(o, TRUE);
}

// Two devices of one printer hold their documents at once: each keeps its own work file, one
// document's end replays only its own output, and a device that goes away deletes only its own.
TEST_F(WorkFileTest, EachDeviceHoldsItsOwnDocument) {
  const DWORD hold = 1;
  // The setting is stored with the printer, so it applies to both devices, and it has to be there
  // before either document starts.
  ASSERT_EQ(SetPrinterDataW(printer_, HELD_JOB_VALUE, REG_DWORD, reinterpret_cast<const BYTE*>(&hold), sizeof hold),
            static_cast<DWORD>(ERROR_SUCCESS));
  TestPdev second;
  second->hPrinter = printer_;
  ASSERT_TRUE(HELD_StartDocument(pdev_.get()));
  ASSERT_TRUE(HELD_StartDocument(second.get()));
  ASSERT_NE(pdev_->pHeldWorkFile, nullptr);
  ASSERT_NE(second->pHeldWorkFile, nullptr);
  EXPECT_NE(pdev_->pHeldWorkFile, second->pHeldWorkFile);
  EXPECT_EQ(Files().size(), 2u);
  WorkFileObject* const firstFile = pdev_->pHeldWorkFile;
  ASSERT_TRUE(HELD_StartDocument(pdev_.get()));
  EXPECT_EQ(pdev_->pHeldWorkFile, firstFile) << "a restarted document keeps its file";

  // The two lengths differ so that a mix-up shows: replaying the wrong file would give 70 bytes,
  // and replaying both 370.
  Write(pdev_->hRedirectFile, 300);
  Write(second->hRedirectFile, 70);
  ASSERT_TRUE(HELD_EndDocument(pdev_.get(), FALSE));
  EXPECT_EQ(received_.size(), 300u) << "only the first device's document reaches the printer";
  EXPECT_EQ(pdev_->pHeldWorkFile, nullptr);
  EXPECT_EQ(Files().size(), 1u);

  // The second device is re-created by a reset: the new one takes its file over, the old one
  // no longer holds anything.
  TestPdev next;
  next->hPrinter = printer_;
  next->hRedirectFile = second->hRedirectFile;
  next->dwRedirectFlags = second->dwRedirectFlags;
  // The file's object moves from one device to the other; afterwards disabling the old device
  // finds nothing to delete.
  HELD_ResetDevice(second.get(), next.get());
  EXPECT_EQ(second->pHeldWorkFile, nullptr);
  ASSERT_NE(next->pHeldWorkFile, nullptr);
  HELD_DisableDevice(second.get());
  EXPECT_EQ(Files().size(), 1u) << "the old device's end leaves the adopted file";
  HELD_DisableDevice(next.get());
  EXPECT_EQ(next->pHeldWorkFile, nullptr);
  EXPECT_TRUE(Files().empty());
  EXPECT_EQ(received_.size(), 300u) << "a device that goes away replays nothing";
  EXPECT_TRUE(HELD_EndDocument(next.get(), FALSE)) << "nothing held any more";
}

}  // namespace
