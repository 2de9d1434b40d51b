// The spooler stand-in: printers and their information, drivers, printer data, forms, jobs and
// injected failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plat/kernel_control.h"
#include "plat/spooler_control.h"

namespace {

// Builds a devmode in its byte form, the public part followed by extra private bytes. The private
// bytes keep the filler 0xAB, so a test can recognise them after a round trip through the spooler.
std::vector<BYTE> MakeDevmode(SHORT paper, WORD extra) {
  DEVMODEW dm = {};
  // Twelve bytes are the five letters and the terminating zero in 16-bit units.
  std::memcpy(dm.dmDeviceName, u"Kyrel", 12);
  dm.dmSpecVersion = 0x401;
  dm.dmSize = DEVMODEW_SIZE;
  dm.dmDriverExtra = extra;
  dm.dmFields = DM_PAPERSIZE;
  dm.dmPaperSize = paper;
  std::vector<BYTE> bytes(DEVMODEW_SIZE + extra, 0xAB);
  DevmodeWritePublic(&dm, bytes.data());
  return bytes;
}

// Gives each test a freshly reset spooler with one installed printer and an open handle to it.
// Tests may change the printer, its data and its jobs freely, because the next SetUp starts again
// from a reset.
class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XlKernelResetForTest();
    XlSpoolerReset();
    // Set before the install; the driver information test expects bare file names to be reported
    // under this directory.
    XlSpoolerSetDriverDirectory(u"C:\\drivers");
    XlPrinterSetup setup;
    setup.name = u"Kyrel QL 2048";
    setup.port = u"IP_10.0.0.5";
    setup.driverName = u"Kyrel QL 2048";
    setup.dataFile = u"KYQ2048.QMD";
    // One bare name and one full path, so that both ways of reporting a dependent file are
    // covered.
    setup.dependentFiles = {u"KYRES.DLL", u"D:\\shared\\KYPR42.ICC"};
    setup.devmode = MakeDevmode(DMPAPER_A4, 16);
    ASSERT_TRUE(XlSpoolerInstallPrinter(setup));
    ASSERT_TRUE(OpenPrinterW(u"kyrel ql 2048", &printer_, nullptr));  // names ignore case
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    // Counted after the fixture's own handle is closed and before the reset, so a test that opens
    // another handle has to close it itself.
    EXPECT_EQ(XlSpoolerOpenHandles(), 0u);
    XlSpoolerReset();
  }
  // Stays null when SetUp stops before the open, and TearDown then skips the close.
  HANDLE printer_ = nullptr;
};

}  // namespace

TEST_F(SpoolerTest, OpenUnknownPrinterFails) {
  // Starts as a non-null value so that the check for null below proves that the failed open wrote
  // to it.
  HANDLE h = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(OpenPrinterW(u"Nobody", &h, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(h, nullptr);
  // The address of a local variable was never handed out as a printer handle and must be refused
  // with an error.
  EXPECT_FALSE(ClosePrinter(reinterpret_cast<HANDLE>(&h)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SpoolerTest, PrinterInformationFollowsTheSizeQueryProtocol) {
  DWORD needed = 0;
  // The first call passes no buffer and only learns the size; the strings and the devmode are
  // counted in it, which is why it exceeds the bare structure.
  EXPECT_FALSE(GetPrinterW(printer_, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_GT(needed, sizeof(PRINTER_INFO_2W));
  std::vector<BYTE> buffer(needed);
  // One byte too few must fail as well. The call sets needed to the full size again, and the next
  // call relies on that.
  EXPECT_FALSE(GetPrinterW(printer_, 2, buffer.data(), needed - 1, &needed));
  ASSERT_TRUE(GetPrinterW(printer_, 2, buffer.data(), needed, &needed));
  const PRINTER_INFO_2W* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  EXPECT_EQ(std::u16string(info->pPrinterName), u"Kyrel QL 2048");
  EXPECT_EQ(std::u16string(info->pPortName), u"IP_10.0.0.5");
  EXPECT_EQ(std::u16string(info->pDriverName), u"Kyrel QL 2048");
  // A text that was never set is reported as a null pointer, not as an empty string.
  EXPECT_EQ(info->pComment, nullptr);
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_EQ(info->pDevMode->dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(info->pDevMode->dmDriverExtra, 16);
  const BYTE* end = buffer.data() + needed;
  // The devmode with its 16 private bytes must end inside the caller's buffer. The pointers in the
  // structure lead into that buffer, so it has to outlive them.
  EXPECT_LE(reinterpret_cast<const BYTE*>(info->pDevMode) + DEVMODEW_SIZE + 16, end);
  EXPECT_EQ(reinterpret_cast<const BYTE*>(info->pDevMode)[DEVMODEW_SIZE], 0xAB);  // private part kept

  // Each level goes through the same two steps with a buffer of its own size. Level 9 has to stay
  // last, because the check after the loop reads the buffer as PRINTER_INFO_9W.
  for (DWORD level : {1u, 4u, 5u, 8u, 9u}) {
    EXPECT_FALSE(GetPrinterW(printer_, level, nullptr, 0, &needed)) << level;
    buffer.assign(needed, 0);
    EXPECT_TRUE(GetPrinterW(printer_, level, buffer.data(), needed, &needed)) << level;
  }
  EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_9W*>(buffer.data())->pDevMode, nullptr);  // no user devmode
  // The buffer is passed with its real size and the error is about the level, so an unsupported
  // level is not mistaken for a short buffer.
  EXPECT_FALSE(GetPrinterW(printer_, 3, buffer.data(), static_cast<DWORD>(buffer.size()), &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

TEST_F(SpoolerTest, SetPrinterStoresDevmodes) {
  // Letter paper and 4 private bytes differ from the installed A4 and 16, so the new devmode
  // cannot be confused with the old one.
  std::vector<BYTE> dm = MakeDevmode(DMPAPER_LETTER, 4);
  PRINTER_INFO_2W info2 = {};
  info2.pDevMode = reinterpret_cast<LPDEVMODEW>(dm.data());
  ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(&info2), 0));
  std::vector<BYTE> user = MakeDevmode(5, 0);
  PRINTER_INFO_9W info9 = {reinterpret_cast<LPDEVMODEW>(user.data())};
  ASSERT_TRUE(SetPrinterW(printer_, 9, reinterpret_cast<LPBYTE>(&info9), 0));

  BYTE buffer[1024];
  DWORD needed = 0;
  // Level 8 returns the devmode stored through level 2. It is read after the level 9 call, so it
  // also shows that the user's devmode is kept apart from the printer's.
  ASSERT_TRUE(GetPrinterW(printer_, 8, buffer, sizeof(buffer), &needed));
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_8W*>(buffer)->pDevMode->dmPaperSize, DMPAPER_LETTER);
  ASSERT_TRUE(GetPrinterW(printer_, 9, buffer, sizeof(buffer), &needed));
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_9W*>(buffer)->pDevMode->dmPaperSize, 5);

  DEVMODEW broken = {};
  // A size of 10 ends inside the device name, before the size field itself, so the structure
  // cannot be a devmode and is refused.
  broken.dmSize = 10;
  info2.pDevMode = &broken;
  EXPECT_FALSE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(&info2), 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Level 0 carries no structure; the last argument is then a command, and a null pointer is
  // accepted.
  EXPECT_TRUE(SetPrinterW(printer_, 0, nullptr, 3));
}

TEST_F(SpoolerTest, DriverInformationNamesFilesInTheDriverDirectory) {
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(printer_, nullptr, 3, nullptr, 0, &needed));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 3, buffer.data(), needed, &needed));
  const DRIVER_INFO_3W* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  EXPECT_EQ(info->cVersion, 3u);
  EXPECT_EQ(std::u16string(info->pDriverPath), u"C:\\drivers\\libxldrv.so");
  EXPECT_EQ(std::u16string(info->pDataFile), u"C:\\drivers\\KYQ2048.QMD");
  // The dependent files are one run of zero-terminated strings closed by an additional zero. Each
  // step skips a string and its terminator, and the final check finds the closing zero.
  const WCHAR* dep = info->pDependentFiles;
  EXPECT_EQ(std::u16string(dep), u"C:\\drivers\\KYRES.DLL");
  dep += std::u16string(dep).size() + 1;
  // A name that already has a path is reported unchanged, while the bare name above received the
  // driver directory.
  EXPECT_EQ(std::u16string(dep), u"D:\\shared\\KYPR42.ICC");
  dep += std::u16string(dep).size() + 1;
  EXPECT_EQ(*dep, u'\0');
  for (DWORD level = 1; level <= 6; ++level) {
    EXPECT_FALSE(GetPrinterDriverW(printer_, nullptr, level, nullptr, 0, &needed));
    buffer.assign(needed, 0);
    ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, level, buffer.data(), needed, &needed)) << level;
    // Level 1 starts with the name. Levels 2 to 6 start with the version and then the name, so the
    // level 2 structure can read the name in all of them.
    const LPWSTR name = level == 1 ? reinterpret_cast<const DRIVER_INFO_1W*>(buffer.data())->pName
                                   : reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data())->pName;
    EXPECT_EQ(std::u16string(name), u"Kyrel QL 2048") << level;
  }
}

TEST_F(SpoolerTest, PrinterDataIsTypedAndPerPrinter) {
  // The bytes are 256 with the low byte first, so the 1 must come back at index 1.
  const BYTE dword[4] = {0x00, 0x01, 0, 0};
  EXPECT_EQ(SetPrinterDataW(printer_, u"RenderMode", REG_DWORD, dword, 4), ERROR_SUCCESS);
  DWORD type = 0, needed = 0;
  BYTE out[8] = {};
  // Value names ignore case, as printer names do. These calls return their error directly instead
  // of leaving it to GetLastError.
  EXPECT_EQ(GetPrinterDataW(printer_, u"rendermode", &type, out, sizeof(out), &needed), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(out[1], 1);
  // Two bytes are too few for four; needed still reports the full size so that the caller can try
  // again.
  EXPECT_EQ(GetPrinterDataW(printer_, u"RenderMode", &type, out, 2, &needed), ERROR_MORE_DATA);
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(GetPrinterDataW(printer_, u"Missing", &type, out, sizeof(out), &needed), ERROR_FILE_NOT_FOUND);

  XlPrinterSetup other;
  other.name = u"Other";
  other.driverName = u"Kyrel";
  ASSERT_TRUE(XlSpoolerInstallPrinter(other));
  HANDLE second = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Other", &second, nullptr));
  // The value was set on the first printer only, so the second must not see it.
  EXPECT_EQ(GetPrinterDataW(second, u"RenderMode", &type, out, sizeof(out), &needed), ERROR_FILE_NOT_FOUND);
  ClosePrinter(second);

  EXPECT_EQ(DeletePrinterDataW(printer_, u"RenderMode"), ERROR_SUCCESS);
  // A second delete finds nothing, which shows that the first one really removed the value.
  EXPECT_EQ(DeletePrinterDataW(printer_, u"RenderMode"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrinterDataW(nullptr, u"RenderMode", &type, out, sizeof(out), &needed), ERROR_INVALID_HANDLE);
}

TEST_F(SpoolerTest, FormsAreBuiltInInPaperOrderThenUserForms) {
  // Form sizes are in thousandths of a millimetre: 210000 by 900000 is 210 mm by 900 mm.
  XlSpoolerAddUserForm(u"Banner", 210000, 900000, RECTL{0, 0, 210000, 900000});
  DWORD needed = 0, count = 0;
  EXPECT_FALSE(EnumFormsW(printer_, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumFormsW(printer_, 1, buffer.data(), needed, &needed, &count));
  // 118 built-in forms and the one added above.
  ASSERT_EQ(count, 119u);
  const FORM_INFO_1W* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  // Built-in forms stand in the order of their paper numbers, which start at 1, so a form's index
  // is its paper number less one. Paper 118 is therefore at index 117, and the user's form follows
  // at 118.
  EXPECT_EQ(std::u16string(forms[DMPAPER_A4 - 1].pName), u"A4");
  EXPECT_EQ(forms[DMPAPER_A4 - 1].Size.cx, 210000);
  EXPECT_EQ(forms[DMPAPER_A4 - 1].Size.cy, 297000);
  EXPECT_EQ(forms[DMPAPER_A4 - 1].Flags, FORM_BUILTIN);
  // Letter is 8.5 inches wide: 8.5 * 25400 = 215900.
  EXPECT_EQ(forms[0].Size.cx, 215900);
  EXPECT_EQ(std::u16string(forms[117].pName), u"PRC Envelope #10 Rotated");
  EXPECT_EQ(std::u16string(forms[118].pName), u"Banner");
  EXPECT_EQ(forms[118].Flags, FORM_USER);
}

TEST_F(SpoolerTest, JobsCaptureBytesAndIdentity) {
  // The third member is the day of the week and the day of the month follows it. The clock and the
  // names are fixed before the job starts, so that the job's identity can be compared exactly.
  const SYSTEMTIME when = {2026, 12, 0, 27, 9, 30, 15, 0};
  XlSetFixedSystemTime(&when, 0);
  XlSetUserName(u"alice");
  XlSetComputerName(u"OFFICE7");
  DOC_INFO_1W doc = {const_cast<LPWSTR>(u"Quarterly report"), nullptr, nullptr};
  const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  // A handle has at most one open document; a second start answers 0 and leaves the first one
  // usable, as the write below shows.
  EXPECT_EQ(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);  // one at a time
  DWORD written = 0;
  // Fifteen bytes: the escape, eight characters up to X, four of @PJL and the line end. The
  // terminating zero is not sent.
  ASSERT_TRUE(WritePrinter(printer_, const_cast<char*>("\x1B%-12345X@PJL\r\n"), 15, &written));
  EXPECT_EQ(written, 15u);
  ASSERT_TRUE(StartPagePrinter(printer_));

  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(printer_, job, 2, nullptr, 0, &needed));
  std::vector<BYTE> buffer(needed);
  // The job is queried while it is still open, so its size and pages show what has arrived so far.
  ASSERT_TRUE(GetJobW(printer_, job, 2, buffer.data(), needed, &needed));
  const JOB_INFO_2W* info = reinterpret_cast<const JOB_INFO_2W*>(buffer.data());
  EXPECT_EQ(info->JobId, job);
  EXPECT_EQ(std::u16string(info->pDocument), u"Quarterly report");
  EXPECT_EQ(std::u16string(info->pUserName), u"alice");
  // The computer name is reported with two backslashes in front.
  EXPECT_EQ(std::u16string(info->pMachineName), u"\\\\OFFICE7");
  EXPECT_EQ(info->Submitted.wYear, 2026);
  EXPECT_EQ(info->Submitted.wMinute, 30);
  EXPECT_EQ(info->Size, 15u);
  // The document named no devmode, so the job shows the printer's own A4 one.
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_EQ(info->pDevMode->dmPaperSize, DMPAPER_A4);
  buffer.assign(512, 0);
  ASSERT_TRUE(GetJobW(printer_, job, 1, buffer.data(), 512, &needed));
  // The one page started above, counted although it has not been ended.
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_1W*>(buffer.data())->TotalPages, 1u);
  EXPECT_FALSE(GetJobW(printer_, job + 7, 1, buffer.data(), 512, &needed));

  ASSERT_TRUE(EndDocPrinter(printer_));
  const std::vector<XlCapturedJob> jobs = XlSpoolerJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].ended);
  EXPECT_EQ(std::string(jobs[0].bytes.begin(), jobs[0].bytes.end()), "\x1B%-12345X@PJL\r\n");
  EXPECT_FALSE(WritePrinter(printer_, const_cast<char*>("x"), 1, &written));  // no document open
}

TEST_F(SpoolerTest, CaptureFileReceivesTheJob) {
  const std::string path = std::string(::testing::TempDir()) + "spooler_capture.prn";
  // Set before the document starts, so that the file receives the job from its first byte.
  XlSpoolerCaptureToFile(path);
  DOC_INFO_1W doc = {const_cast<LPWSTR>(u"doc"), nullptr, nullptr};
  ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(printer_, const_cast<char*>("ABCDEF"), 6, &written));
  ASSERT_TRUE(EndDocPrinter(printer_));
  // Read after the document has ended; by then the file must hold every byte of the job.
  std::ifstream in(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "ABCDEF");
  std::remove(path.c_str());
}

// A job streamed to a sink: its bytes reach the sink in order as they are written, the spooler
// keeps none of them but counts them all, and a sink that cannot take bytes fails the write.
TEST_F(SpoolerTest, StreamedJobsGoToTheSinkAndAreNotKept) {
  // The sink captures these two by reference, so it must be taken out before they go out of scope;
  // this is done below, ahead of the last job.
  std::string received;
  bool accept = true;
  XlSpoolerStreamJobsTo([&](const BYTE* bytes, SIZE_T size) {
    if (!accept) return false;
    received.append(reinterpret_cast<const char*>(bytes), size);
    return true;
  });
  DOC_INFO_1W doc = {const_cast<LPWSTR>(u"doc"), nullptr, nullptr};
  const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(printer_, const_cast<char*>("ABC"), 3, &written));
  ASSERT_TRUE(WritePrinter(printer_, const_cast<char*>("DEFG"), 4, &written));
  EXPECT_EQ(received, "ABCDEFG");
  BYTE buffer[1024];
  DWORD needed = 0;
  ASSERT_TRUE(GetJobW(printer_, job, 2, buffer, sizeof buffer, &needed));
  // The size counts streamed bytes as well: 3 + 4.
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_2W*>(buffer)->Size, 7u);
  // From here the sink refuses. The write must report a fault with nothing written, and the
  // refused byte must not enter the job's count, which stays at 7.
  accept = false;
  EXPECT_FALSE(WritePrinter(printer_, const_cast<char*>("H"), 1, &written));
  EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
  EXPECT_EQ(written, 0u);
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_TRUE(XlSpoolerLastJobBytes().empty());
  EXPECT_EQ(XlSpoolerLastJobByteCount(), 7u);

  // Without the sink the next job is kept again.
  XlSpoolerStreamJobsTo(nullptr);
  ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  ASSERT_TRUE(WritePrinter(printer_, const_cast<char*>("kept"), 4, &written));
  ASSERT_TRUE(EndDocPrinter(printer_));
  const std::vector<BYTE> kept = XlSpoolerLastJobBytes();
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "kept");
  // Unchanged, so the last job did not reach the old sink.
  EXPECT_EQ(received, "ABCDEFG");
}

TEST_F(SpoolerTest, InjectedFailuresRunOutAndWritesStopAtTheLimit) {
  // The next two calls fail with the given error and the third works again. The buffer is large
  // enough, so no failure can come from its size.
  XlSpoolerFailCall(XL_SPL_GET_PRINTER, ERROR_INVALID_PARAMETER, 2);
  BYTE buffer[2048];
  DWORD needed = 0;
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(GetPrinterW(printer_, 2, buffer, sizeof(buffer), &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_TRUE(GetPrinterW(printer_, 2, buffer, sizeof(buffer), &needed));
  // Failed calls are counted too: two injected failures and one success.
  EXPECT_EQ(XlSpoolerCallCount(XL_SPL_GET_PRINTER), 3u);

  XlSpoolerFailCall(XL_SPL_SET_PRINTER_DATA, ERROR_INVALID_PARAMETER, 1);
  EXPECT_EQ(SetPrinterDataW(printer_, u"x", REG_DWORD, buffer, 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetPrinterDataW(printer_, u"x", REG_DWORD, buffer, 4), ERROR_SUCCESS);

  DOC_INFO_1W doc = {const_cast<LPWSTR>(u"doc"), nullptr, nullptr};
  ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  // Ten bytes may still pass. The first write takes 8, the second gets 2 of its 6 through and
  // fails, and the third gets none.
  XlSpoolerFailWriteAfter(10, ERROR_PRINT_CANCELLED);
  DWORD written = 0;
  EXPECT_TRUE(WritePrinter(printer_, const_cast<char*>("12345678"), 8, &written));
  EXPECT_FALSE(WritePrinter(printer_, const_cast<char*>("abcdef"), 6, &written));
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  EXPECT_EQ(written, 2u);
  EXPECT_FALSE(WritePrinter(printer_, const_cast<char*>("z"), 1, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(AbortPrinter(printer_));
  const std::vector<BYTE> bytes = XlSpoolerLastJobBytes();
  // An aborted job keeps the bytes that were accepted: the first eight and "ab".
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "12345678ab");
  EXPECT_TRUE(XlSpoolerJobs()[0].aborted);
}

TEST(DevmodeBytes, PublicPartReadsFieldByField) {
  DEVMODEW dm = {};
  dm.dmSize = DEVMODEW_SIZE;
  dm.dmFields = DM_PAPERSIZE | DM_COLOR;
  // 256 is 0x0100, so its two bytes differ and the checks below can tell that the low byte is
  // stored first.
  dm.dmPaperSize = 256;
  dm.dmColor = DMCOLOR_COLOR;
  dm.dmPanningHeight = 0x01020304;
  std::memcpy(dm.dmFormName, u"A4", 6);
  BYTE bytes[DEVMODEW_SIZE];
  DevmodeWritePublic(&dm, bytes);
  EXPECT_EQ(bytes[DMOFF_PAPERSIZE], 0x00);
  EXPECT_EQ(bytes[DMOFF_PAPERSIZE + 1], 0x01);
  EXPECT_EQ(bytes[DMOFF_PANNINGHEIGHT], 0x04);
  DEVMODEW back = {};
  ASSERT_TRUE(DevmodeReadPublic(bytes, sizeof(bytes), &back));
  // Both structures start zeroed, so the comparison can cover every byte, including fields that
  // were never set.
  EXPECT_EQ(std::memcmp(&back, &dm, sizeof(dm)), 0);
  // An older, shorter public part: fields beyond it stay zero.
  ASSERT_TRUE(DevmodeReadPublic(bytes, 156, &back));
  // The variable still held the full result of the first read, so the zeros below show that the
  // second read clears what it does not fill. In the platform's layout dmColor lies at byte 92 and
  // the form name at 102 to 165; 156 bytes cut the name, and a cut field is left out whole.
  EXPECT_EQ(back.dmColor, DMCOLOR_COLOR);
  EXPECT_EQ(back.dmFormName[0], u'\0');
  EXPECT_EQ(back.dmPanningHeight, 0u);
  // Twenty bytes end inside the device name, before the size field, so there is nothing to
  // interpret and the read fails.
  EXPECT_FALSE(DevmodeReadPublic(bytes, 20, &back));
}
