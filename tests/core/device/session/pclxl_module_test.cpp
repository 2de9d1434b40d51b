// The device session over the driver's own PDL module: a job of blank pages decodes as one
// PJL-wrapped PCL XL session, and reaches the spooler and an output file alike.
#include <gtest/gtest.h>

#include "core/device/device_enable.h"
#include "contracts/device/pdev.h"
#include "contracts/device/pdl_interface.h"
#include "core/output/spool_output.h"
#include "plat/kernel.h"
#include "plat/spooler_control.h"
#include "support/session/session_host.h"
#include "support/xlstream/xl_job_view.h"

namespace {

// Whether the linked module lists every job entry with a function.
bool ModuleWritesJobs() {
  FunctionTableRecord record{};
  if (!PDL_QueryInterface(u"", PDL_TABLE_LIFECYCLE, FUNCTION_TABLE_VERSION, sizeof(record), &record)) return false;
  int cJobEntries = 0;
  for (DWORD i = 0; i < record.cPairs; ++i) {
    const DWORD index = record.pPairs[i].iIndex;
    // Takes the index range from document start to document end. An entry that is listed with a
    // null function does not count, so a module with placeholders fails the test of four below.
    if (index >= PDL_START_DOC && index <= PDL_END_DOC && record.pPairs[i].pfn != nullptr) ++cJobEntries;
  }
  return cJobEntries == 4;
}

TEST(PclXlModuleSessionTest, BlankPagesMakeOneSessionWithAPagePerPage) {
  ASSERT_TRUE(ModuleWritesJobs()) << "the PDL module must list its four job entries with their functions";
  SessionHost host;
  // Chosen before the enable, so that the device is set up with the driver's own module from its
  // first call.
  host.UseDriverModule();
  ASSERT_NE(host.Enable(), nullptr) << GetLastError();
  ASSERT_NE(host.EnableSurface(), nullptr) << GetLastError();
  const std::u16string path = SessionScratchPath(u"session_pclxl.prn");
  DeleteFileW(path.c_str());
  ASSERT_TRUE(host.pdev()->services.svc.pfnSetOutputFile(host.pdev(), OUT_CODE_SPOOLER_FILE, 0, path.c_str()));
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc());
  // Nothing is drawn between start and send, so what the stream holds is the frame the module
  // writes for each page.
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(host.StartPage()) << GetLastError();
    ASSERT_TRUE(host.SendPage()) << GetLastError();
  }
  ASSERT_TRUE(host.EndDoc()) << GetLastError();
  host.EndSpoolerJob();
  host.DisableSurface();
  host.DisablePdev();

  const std::vector<BYTE> spooled = XlSpoolerLastJobBytes();
  // Once file and spooler are known to be equal, decoding the spooled bytes covers both
  // destinations.
  EXPECT_EQ(SessionReadFile(path), spooled);
  DeleteFileW(path.c_str());
  xlstream::JobView job(spooled);
  ASSERT_TRUE(job.ok()) << job.errorText();
  EXPECT_EQ(job.count("BeginSession"), 1u);
  EXPECT_EQ(job.count("BeginPage"), 2u);
  EXPECT_EQ(job.count("EndPage"), 2u);
  EXPECT_EQ(job.count("EndSession"), 1u);
  // The counts above rule out extra sessions and pages; this check adds that each page closes
  // before the next one opens and that both lie inside the session.
  EXPECT_TRUE(job.containsInOrder({"BeginSession", "BeginPage", "EndPage", "BeginPage", "EndPage", "EndSession"}));
}

}  // namespace

namespace {

// A user name an application hands over by escape reaches the job header as a PJL value: no
// quote or control character of it can end the value or start a command of its own.
TEST(PclXlModuleSessionTest, UserNameFromTheEscapeIsSanitisedInThePjlHeader) {
  ASSERT_TRUE(ModuleWritesJobs());
  // The same name in the two forms the escapes take. Its 18 characters hold quotes, a line break,
  // a PJL command and an escape character. The first code gets 36 bytes of 16-bit text without a
  // terminator, the second 19 bytes of 8-bit text with its closing null.
  const struct {
    ULONG code;
    std::vector<BYTE> text;
  } kCases[] = {
      {0x2A01, [] {
         const std::u16string name = u"Ann \"x\"\r\n@PJL EOJ\x1B";
         std::vector<BYTE> b(reinterpret_cast<const BYTE*>(name.data()),
                             reinterpret_cast<const BYTE*>(name.data()) + name.size() * 2);
         return b;
       }()},
      {0x2A00, [] {
         const std::string name = "Ann \"x\"\r\n@PJL EOJ\x1B";
         return std::vector<BYTE>(name.begin(), name.end() + 1);
       }()},
  };
  for (const auto& c : kCases) {
    // A new host for each case, so a name set by one escape cannot satisfy the check of the other.
    SessionHost host;
    host.UseDriverModule();
    ASSERT_NE(host.Enable(), nullptr) << GetLastError();
    ASSERT_NE(host.EnableSurface(), nullptr) << GetLastError();
    auto escape = host.Ddi<ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)>(INDEX_DrvEscape);
    // Sent before the document starts, so the name is known by the time the job header is written.
    ASSERT_EQ(escape(host.Surface(), c.code, static_cast<ULONG>(c.text.size()), const_cast<BYTE*>(c.text.data()), 0,
                     nullptr),
              1u);
    ASSERT_TRUE(host.StartSpoolerJob());
    ASSERT_TRUE(host.StartDoc());
    ASSERT_TRUE(host.StartPage());
    ASSERT_TRUE(host.SendPage());
    ASSERT_TRUE(host.EndDoc());
    host.EndSpoolerJob();
    host.DisableSurface();
    host.DisablePdev();
    xlstream::JobView job(XlSpoolerLastJobBytes());
    ASSERT_TRUE(job.ok()) << job.errorText();
    size_t cEoj = 0;
    bool sawUser = false;
    for (const std::string& line : job.pjlTexts()) {
      // If the line break in the name survived, the command after it would show up as a line of
      // its own, in addition to the one that may close the job.
      if (line.rfind("@PJL EOJ", 0) == 0) ++cEoj;
      if (line.find("USERNAME=") != std::string::npos && line.find("Ann") != std::string::npos) {
        sawUser = true;
        // The 9 is the length of the searched text USERNAME=, so the value begins at its opening
        // quote.
        const std::string value = line.substr(line.find("USERNAME=") + 9);
        EXPECT_EQ(value.front(), '"') << line;
        // The first quote after the opening one must be the last character: an inner quote left in
        // place would end the value early.
        EXPECT_EQ(value.find('"', 1), value.size() - 1) << line;
        // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative
        // and fail the comparison.
        for (char ch : value) EXPECT_GE(static_cast<unsigned char>(ch), 0x20u) << line;
      }
    }
    // Without this the test would pass on a header that has no user name at all.
    EXPECT_TRUE(sawUser) << c.code;
    EXPECT_LE(cEoj, 1u) << c.code;
  }
}

}  // namespace
