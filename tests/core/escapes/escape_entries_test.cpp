// DrvEscape and DrvDrawEscape through the driver's DDI table with its own PDL module, and the
// core's escape handler on the same device: every answer of the handler's table, and every
// size an application can get wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "contracts/config/driver_config_interface.h"
#include "config/qmd/qmd_query.h"
#include "core/device/device_enable.h"
#include "core/escapes/escape_handler.h"
#include "contracts/device/pdev.h"
#include "pdl/pclxl/module/device_info.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/spooler_control.h"
#include "plat/engine_builders.h"
#include "support/session/session_host.h"
#include "support/xlstream/xl_attribute_readers.h"
#include "support/xlstream/xl_job_view.h"

namespace {

// The all-ones answer marks a failed call and differs from 0, which the tests expect for
// unsupported codes and for several kinds of refused input.
constexpr ULONG kFailed = 0xFFFFFFFFu;

// Gives each test an enabled device and surface with the driver's own module, plus both escape
// entries fetched from the driver's table. No job is started here, so tests that need output open
// and close one themselves.
class EscapeEntries : public ::testing::Test {
 protected:
  EscapeEntries() : host(u"KYQ2048.QMD", u"Escape Printer") {}
  void SetUp() override {
    host.UseDriverModule();
    ASSERT_NE(host.Enable(), nullptr) << GetLastError();
    ASSERT_NE(host.EnableSurface(), nullptr) << GetLastError();
    escape = host.Ddi<PFN_DrvEscape>(INDEX_DrvEscape);
    drawEscape = host.Ddi<PFN_DrvDrawEscape>(INDEX_DrvDrawEscape);
    ASSERT_NE(escape, nullptr);
    ASSERT_NE(drawEscape, nullptr);
  }
  void TearDown() override {
    // The surface belongs to the device, so it is taken down first.
    host.DisableSurface();
    host.DisablePdev();
  }

  // The pointer is fetched on each call because a test may disable the device and enable it again,
  // after which a stored one would be stale.
  PDEV* pdev() const { return host.pdev(); }
  DriverConfigInterface* config() const { return pdev()->pConfig; }

  // Calls the real entry, putting the size before the pointer as the DDI expects; the defaults
  // stand for a call without output. The cast is needed because the DDI takes its input as a
  // non-const pointer.
  ULONG Escape(ULONG iEsc, const void* in, ULONG cjIn, void* out = nullptr, ULONG cjOut = 0) {
    return escape(host.Surface(), iEsc, cjIn, const_cast<void*>(in), cjOut, out);
  }
  // Goes straight to the core handler, past the entry and the PDL module, so that the core's own
  // answer can be seen for a code which the module handles first.
  ULONG Core(ULONG iEsc, const void* in, ULONG cjIn, void* out = nullptr, ULONG cjOut = 0) {
    return ESC_Dispatch(pdev(), host.Surface(), iEsc, cjIn, const_cast<void*>(in), cjOut, out);
  }
  // The input of a support query is the code asked about. The answer need not be 0 or 1: for the
  // copy count it is the model's maximum.
  ULONG QuerySupport(ULONG iQueried) { return Escape(ESC_QUERYESCSUPPORT, &iQueried, sizeof(iQueried)); }

  // Reads from the live devmode that the PDEV holds, so a change made through SetDevmodeWord shows
  // in the next escape.
  DWORD DevmodeWord(DWORD id) {
    DWORD v = 0;
    EXPECT_TRUE(config()->GetDevmodeProperty(config(), static_cast<DEVMODEW*>(pdev()->pDevmode), id, &v, sizeof(v)));
    return v;
  }
  // The assertion returns from this helper alone; a test goes on after a failed set, though it is
  // marked as failed.
  void SetDevmodeWord(DWORD id, DWORD v) {
    ASSERT_TRUE(config()->SetDevmodeProperty(config(), static_cast<DEVMODEW*>(pdev()->pDevmode), id, &v, sizeof(v)));
  }
  DWORD MaxCopies() { return static_cast<DWORD>(config()->GetDescProperty(config(), QMD_PROP_MAX_COPIES)); }

  SessionHost host;
  PFN_DrvEscape escape = nullptr;
  PFN_DrvDrawEscape drawEscape = nullptr;
};

// The search is by bytes and the needle is a counted string, so it may contain zero bytes, as
// UTF-16 text does.
bool Contains(const std::vector<BYTE>& haystack, const std::string& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Builds the pass-through input: a 16-bit little-endian count, then the bytes. The count is a
// separate argument so that a test can claim more than it supplies; 200 is stored as C8 00.
std::vector<BYTE> PassThroughRecord(const std::string& bytes, WORD wCount) {
  std::vector<BYTE> record(2 + bytes.size());
  record[0] = static_cast<BYTE>(wCount);
  record[1] = static_cast<BYTE>(wCount >> 8);
  std::copy(bytes.begin(), bytes.end(), record.begin() + 2);
  return record;
}

TEST_F(EscapeEntries, MissingSurfaceOrDeviceFails) {
  // A null surface fails without setting an error, while a surface whose device is not the
  // driver's sets ERROR_INVALID_PARAMETER.
  SetLastError(0);
  EXPECT_EQ(escape(nullptr, ESC_QUERYESCSUPPORT, 0, nullptr, 0, nullptr), kFailed);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(drawEscape(nullptr, ESC_QUERYESCSUPPORT, nullptr, nullptr, 0, nullptr), kFailed);
  EXPECT_EQ(GetLastError(), 0u);

  // The copy differs from the real surface in its device pointer alone, so the refusal can come
  // from nothing else.
  SURFOBJ stranger = *host.Surface();
  DWORD notAPdev[64] = {};
  stranger.dhpdev = reinterpret_cast<DHPDEV>(notAPdev);
  const ULONG iQueried = ESC_QUERYESCSUPPORT;
  EXPECT_EQ(escape(&stranger, ESC_QUERYESCSUPPORT, 4, const_cast<ULONG*>(&iQueried), 0, nullptr), kFailed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The error is cleared again so that the draw entry has to set its own.
  SetLastError(0);
  EXPECT_EQ(drawEscape(&stranger, ESC_QUERYESCSUPPORT, nullptr, nullptr, 4, const_cast<ULONG*>(&iQueried)), kFailed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(EscapeEntries, SupportQueryReachesTheCoreForItsOwnCodes) {
  for (ULONG code : {ESC_QUERYESCSUPPORT, ESC_GETTECHNOLOGY, ESC_GETDEVICEUNITS, ESC_FILTER_DEVICE, ESC_USER_NAME_ANSI,
                     ESC_USER_NAME_WIDE, ESC_DEVMODE}) {
    EXPECT_EQ(QuerySupport(code), 1u) << std::hex << code;
  }
  // A maximum above 1 is needed to tell the copy-count answer from a plain yes.
  ASSERT_GT(MaxCopies(), 1u);
  EXPECT_EQ(QuerySupport(ESC_SETCOPYCOUNT), MaxCopies());
  SetLastError(0);
  EXPECT_EQ(QuerySupport(0x7777), 0u);  // no add-in declares it
  EXPECT_EQ(Escape(0x7777, nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), 0u);
  // A query without the code it asks about, or with a code cut short.
  EXPECT_EQ(Escape(ESC_QUERYESCSUPPORT, nullptr, 4), kFailed);
  const ULONG iQueried = ESC_GETTECHNOLOGY;
  // Three of the code's four bytes are not enough.
  EXPECT_EQ(Escape(ESC_QUERYESCSUPPORT, &iQueried, 3), kFailed);
}

TEST_F(EscapeEntries, WatermarkSupportFollowsTheDevmodeFlag) {
  // Only bit 0 of the flags is changed here and below; the remaining bits keep the values of the
  // devmode.
  SetDevmodeWord(DM_Id(DevmodeItem::WatermarkFlags), DevmodeWord(DM_Id(DevmodeItem::WatermarkFlags)) & ~1u);
  EXPECT_EQ(QuerySupport(ESC_WATERMARK), 0u);
  SetDevmodeWord(DM_Id(DevmodeItem::WatermarkFlags), DevmodeWord(DM_Id(DevmodeItem::WatermarkFlags)) | 1u);
  EXPECT_EQ(QuerySupport(ESC_WATERMARK), 1u);
}

TEST_F(EscapeEntries, PassThroughGoesToThePdlModuleAndIntoTheJob) {
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc());
  ASSERT_TRUE(host.StartPage());
  const std::string marker = "@PJL COMMENT escape marker\r\n";
  std::vector<BYTE> record = PassThroughRecord(marker, static_cast<WORD>(marker.size()));
  // The module's exact answer is left open; that the bytes reached the printer is checked in the
  // spooled job.
  EXPECT_NE(Escape(ESC_PASSTHROUGH, record.data(), static_cast<ULONG>(record.size())), kFailed);
  // A count beyond the bytes passed is refused before anything is read.
  std::vector<BYTE> overlong = PassThroughRecord("short", 200);
  SetLastError(0);
  // Through the entry the module answers an overlong count with 0 and an error code, whereas the
  // core handler answers the same mistake with kFailed.
  EXPECT_EQ(Escape(ESC_PASSTHROUGH, overlong.data(), static_cast<ULONG>(overlong.size())), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(host.SendPage());
  ASSERT_TRUE(host.EndDoc());
  host.EndSpoolerJob();
  // The job's bytes are fetched once the spooler job has ended, so that the whole of it is there
  // to search.
  const std::vector<BYTE> spooled = XlSpoolerLastJobBytes();
  EXPECT_TRUE(Contains(spooled, marker));
  EXPECT_FALSE(Contains(spooled, "short"));
}

// The job identity escapes are the PDL module's: with secure print chosen it answers the
// support query, takes the identity and reports it back without the stored password.
TEST_F(EscapeEntries, IdentityEscapesReachThePdlModule) {
  constexpr ULONG kQuery = 0x3000, kSecurePrint = 0x3001, kRecordBytes = 1612;
  const DWORD cbDevmode = config()->GetDevmodeSize(config());
  // The secure-print setting goes into a copy, leaving the live devmode alone; the device takes it
  // over by being enabled again with the exported form.
  std::vector<BYTE> devmode(cbDevmode);
  std::memcpy(devmode.data(), pdev()->pDevmode, cbDevmode);
  WORD secure = 0x10;
  ASSERT_TRUE(config()->SetDevmodeProperty(config(), reinterpret_cast<DEVMODEW*>(devmode.data()), DM_Id(DevmodeItem::OutputMode),
                                           &secure, sizeof(secure)));
  // An application hands the driver its devmode in the exported form.
  std::vector<BYTE> exported(config()->GetExportDevmodeSize(config()));
  ASSERT_TRUE(config()->ExportDevmode(config(), reinterpret_cast<DEVMODEW*>(devmode.data()), exported.data()));
  // The old surface and device go before the new ones are made, and TearDown later releases the
  // second pair.
  host.DisableSurface();
  host.DisablePdev();
  ASSERT_NE(host.Enable(reinterpret_cast<DEVMODEW*>(exported.data())), nullptr) << GetLastError();
  ASSERT_NE(host.EnableSurface(), nullptr) << GetLastError();
  EXPECT_EQ(QuerySupport(kQuery), 1u);
  EXPECT_EQ(QuerySupport(kSecurePrint), 1u);

  // The record is zero-filled, so the user name at byte 4 and the password at byte 136 are
  // terminated without further work.
  std::vector<BYTE> record(kRecordBytes, 0);
  record[0] = 1;  // secure-print part present
  const std::u16string user = u"alice", password = u"9753";
  std::memcpy(record.data() + 4, user.data(), user.size() * 2);
  std::memcpy(record.data() + 136, password.data(), password.size() * 2);
  record[204] = 1;
  const ULONG taken = Escape(kSecurePrint, record.data(), kRecordBytes);
  EXPECT_NE(taken, 0u);
  EXPECT_NE(taken, kFailed);
  SetLastError(0);
  // The record is accepted at its full size only; one byte less is refused with an error code.
  EXPECT_EQ(Escape(kSecurePrint, record.data(), kRecordBytes - 1), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  std::vector<BYTE> out(kRecordBytes, 0xEE);
  EXPECT_EQ(Escape(kQuery, nullptr, 0, out.data(), kRecordBytes - 1), 0u);
  // The filler byte shows that a refused query writes nothing at the start of the output.
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(Escape(kQuery, nullptr, 0, out.data(), kRecordBytes), 1u);
  // The password is searched for as its UTF-16 bytes, eight for four characters, because that is
  // how it was stored in the record.
  const std::string wide(reinterpret_cast<const char*>(password.data()), password.size() * 2);
  EXPECT_FALSE(Contains(out, wide));
}

TEST_F(EscapeEntries, CorePassThroughWritesOnlyWhenSupportedAndOutputLives) {
  // Bit 0x20000 of the rendering flags switches the core's pass-through on; with the bit clear the
  // answer is 0, not a failure.
  SetDevmodeWord(DM_Id(DevmodeItem::RenderingFlags), DevmodeWord(DM_Id(DevmodeItem::RenderingFlags)) & ~0x20000u);
  const std::string text = "core pass-through bytes";
  std::vector<BYTE> record = PassThroughRecord(text, static_cast<WORD>(text.size()));
  EXPECT_EQ(Core(ESC_PASSTHROUGH, record.data(), static_cast<ULONG>(record.size())), 0u);

  SetDevmodeWord(DM_Id(DevmodeItem::RenderingFlags), DevmodeWord(DM_Id(DevmodeItem::RenderingFlags)) | 0x20000u);
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc());
  ASSERT_TRUE(host.StartPage());
  // The answer counts the bytes passed on without the two count bytes: 23 for a record of 25.
  EXPECT_EQ(Core(ESC_PASSTHROUGH, record.data(), static_cast<ULONG>(record.size())), text.size());
  EXPECT_EQ(Core(ESC_PASSTHROUGH, nullptr, 10), kFailed);
  // One byte cannot hold the 16-bit count.
  EXPECT_EQ(Core(ESC_PASSTHROUGH, record.data(), 1), kFailed);
  // The count is just one more than the four bytes that follow, the smallest overrun.
  std::vector<BYTE> overlong = PassThroughRecord("tail", 5);
  EXPECT_EQ(Core(ESC_PASSTHROUGH, overlong.data(), static_cast<ULONG>(overlong.size())), kFailed);

  // After an output failure the count is answered and nothing more is written.
  const std::string after = "after the failure";
  std::vector<BYTE> late = PassThroughRecord(after, static_cast<WORD>(after.size()));
  pdev()->dwState |= PDEV_STATE_OUTPUT_ABORTED;
  EXPECT_EQ(Core(ESC_PASSTHROUGH, late.data(), static_cast<ULONG>(late.size())), after.size());
  // The abort mark is removed again so that the page and the document can be closed in the usual
  // way.
  pdev()->dwState &= ~PDEV_STATE_OUTPUT_ABORTED;
  ASSERT_TRUE(host.SendPage());
  ASSERT_TRUE(host.EndDoc());
  host.EndSpoolerJob();
  const std::vector<BYTE> spooled = XlSpoolerLastJobBytes();
  EXPECT_TRUE(Contains(spooled, text));
  EXPECT_FALSE(Contains(spooled, after));
}

TEST_F(EscapeEntries, CopyCountIsClampedToOneAndTheModelsMaximum) {
  const DWORD max = MaxCopies();
  struct Case {
    DWORD request;
    DWORD expected;
  };
  // A request of 0 is raised to 1 and anything above the maximum is lowered to it. The min keeps
  // the third case right for a model that allows fewer than three copies.
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{3, std::min<DWORD>(3, max)}, Case{max + 1, max},
                        Case{0xFFFFFFFFu, max}}) {
    // The filler differs from the expected counts, so a call that leaves the output unwritten is
    // noticed.
    DWORD set = 0xAAAAAAAA;
    EXPECT_EQ(Escape(ESC_SETCOPYCOUNT, &c.request, sizeof(c.request), &set, sizeof(set)), 1u) << c.request;
    EXPECT_EQ(set, c.expected) << c.request;
    EXPECT_EQ(pdev()->cCopies, static_cast<LONG>(c.expected)) << c.request;
  }
  const DWORD two = 2;
  EXPECT_EQ(Escape(ESC_SETCOPYCOUNT, &two, sizeof(two)), 1u);  // the output is optional
  EXPECT_EQ(pdev()->cCopies, 2);
  EXPECT_EQ(Escape(ESC_SETCOPYCOUNT, nullptr, 4), kFailed);
  EXPECT_EQ(Escape(ESC_SETCOPYCOUNT, &two, 2), kFailed);
  BYTE small[2] = {0x55, 0x55};
  SetLastError(0);
  // An output that is given but too small makes the call fail, unlike one that is left out;
  // neither the buffer nor the count of 2 changes.
  EXPECT_EQ(Escape(ESC_SETCOPYCOUNT, &two, sizeof(two), small, sizeof(small)), kFailed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(small[0], 0x55);
  EXPECT_EQ(pdev()->cCopies, 2);
}

TEST_F(EscapeEntries, TechnologyIsCopiedTruncatedAndTerminated) {
  // For this property the returned number is the address of a string, which the driver's answer is
  // compared with.
  const char* expected = reinterpret_cast<const char*>(config()->GetDescProperty(config(), 0x3010002));
  ASSERT_NE(expected, nullptr);
  // At most 63 characters are expected, so a longer description string would be compared by its
  // first 63.
  const std::string technology(expected, strnlen(expected, 63));
  char full[80];
  // Filling the buffer with a letter makes a missing terminator visible, because the string would
  // then run on.
  std::memset(full, 'x', sizeof(full));
  EXPECT_EQ(Escape(ESC_GETTECHNOLOGY, nullptr, 0, full, sizeof(full)), 1u);
  EXPECT_EQ(std::string(full), technology);

  char small[4] = {'x', 'x', 'x', 'x'};
  char guard = 'g';
  EXPECT_EQ(Escape(ESC_GETTECHNOLOGY, nullptr, 0, small, sizeof(small)), 1u);
  // Four bytes hold three characters and the terminator, and the shortened copy still counts as
  // success.
  EXPECT_EQ(std::string(small), technology.substr(0, 3));
  EXPECT_EQ(guard, 'g');

  SetLastError(0);
  EXPECT_EQ(Escape(ESC_GETTECHNOLOGY, nullptr, 0, nullptr, 10), kFailed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_EQ(Escape(ESC_GETTECHNOLOGY, nullptr, 0, full, 0), kFailed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(EscapeEntries, DeviceUnitsReportOffsetsOnlyInsideAPage) {
  const GDIINFO& g = pdev()->GdiInfo;
  // The offset is added as an integer and taken off again as a float: a resolution of 4800 with an
  // offset of 80 gives 4880 - 80 = 4800. The comparison is exact.
  const float width = static_cast<float>(g.ulHorzRes + static_cast<ULONG>(g.ptlPhysOffset.x)) -
                      static_cast<float>(g.ptlPhysOffset.x);
  // The starting value -1 lets the zeros expected below prove that the offsets were written.
  float units[4] = {-1, -1, -1, -1};
  EXPECT_EQ(Escape(ESC_GETDEVICEUNITS, nullptr, 0, units, sizeof(units)), 1u);
  EXPECT_EQ(units[0], width);
  EXPECT_EQ(units[2], 0.0f);
  EXPECT_EQ(units[3], 0.0f);
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc());
  ASSERT_TRUE(host.StartPage());
  EXPECT_EQ(Escape(ESC_GETDEVICEUNITS, nullptr, 0, units, sizeof(units)), 1u);
  // Once a page is open the same call reports the physical offsets, which were 0 before it.
  EXPECT_EQ(units[2], static_cast<float>(g.ptlPhysOffset.x));
  EXPECT_EQ(units[3], static_cast<float>(g.ptlPhysOffset.y));
  ASSERT_TRUE(host.SendPage());
  ASSERT_TRUE(host.EndDoc());
  host.EndSpoolerJob();
  EXPECT_EQ(Escape(ESC_GETDEVICEUNITS, nullptr, 0, nullptr, 16), kFailed);
  // The answer is four floats, 16 bytes, so 15 is refused.
  EXPECT_EQ(Escape(ESC_GETDEVICEUNITS, nullptr, 0, units, 15), kFailed);
}

TEST_F(EscapeEntries, WatermarkRecordMovesOnlyAtItsExactSize) {
  SetDevmodeWord(DM_Id(DevmodeItem::WatermarkFlags), DevmodeWord(DM_Id(DevmodeItem::WatermarkFlags)) | 1u);
  std::vector<BYTE> in(8 + ESC_WATERMARK_RECORD_BYTES);
  // The input begins with the operation, 2 for writing, and the record's size; the record follows
  // at byte 8.
  const DWORD header[2] = {2, ESC_WATERMARK_RECORD_BYTES};
  std::memcpy(in.data(), header, sizeof(header));
  // The pattern starts 1, 8, 15 and repeats only after 256 bytes, so a shifted copy would not
  // match.
  for (size_t i = 0; i < ESC_WATERMARK_RECORD_BYTES; ++i) in[8 + i] = static_cast<BYTE>(i * 7 + 1);
  EXPECT_EQ(Escape(ESC_WATERMARK, in.data(), static_cast<ULONG>(in.size())), 1u);
  EXPECT_EQ(Escape(ESC_WATERMARK, in.data(), static_cast<ULONG>(in.size() - 1)), 0u);  // record cut short

  const DWORD read = 1;
  // The extra byte at the end is a guard, and it also gives the size that is one too large real
  // memory behind it.
  std::vector<BYTE> out(ESC_WATERMARK_RECORD_BYTES + 1, 0xEE);
  // Reading demands the exact size: a larger buffer is refused just as a smaller one is.
  for (ULONG cjOut : {ESC_WATERMARK_RECORD_BYTES - 1, ESC_WATERMARK_RECORD_BYTES + 1}) {
    EXPECT_EQ(Escape(ESC_WATERMARK, &read, sizeof(read), out.data(), cjOut), 0u) << cjOut;
  }
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(Escape(ESC_WATERMARK, &read, sizeof(read), out.data(), ESC_WATERMARK_RECORD_BYTES), 1u);
  EXPECT_TRUE(std::equal(out.begin(), out.end() - 1, in.begin() + 8));
  EXPECT_EQ(out.back(), 0xEE);

  const DWORD wrongSize[2] = {2, 231};
  EXPECT_EQ(Escape(ESC_WATERMARK, wrongSize, sizeof(wrongSize)), 0u);
  // Operations 1 and 2 are read and write; 3 is unknown and fails although the sizes would suit a
  // read.
  const DWORD unknown = 3;
  EXPECT_EQ(Escape(ESC_WATERMARK, &unknown, sizeof(unknown), out.data(), ESC_WATERMARK_RECORD_BYTES), 0u);
  EXPECT_EQ(Escape(ESC_WATERMARK, nullptr, 4, out.data(), ESC_WATERMARK_RECORD_BYTES), 0u);
}

TEST_F(EscapeEntries, DevmodeOperationsCheckEverySize) {
  const DWORD cbDevmode = config()->GetDevmodeSize(config());
  // The devmode carries private driver data behind the public structure, so it must be larger than
  // DEVMODEW.
  ASSERT_GT(cbDevmode, sizeof(DEVMODEW));
  DWORD size = 0;
  // The first DWORD of the input selects the operation: 1 asks for the size, 2 copies the devmode
  // out, 3 sets it, 4 asks for the exported size and 5 exports.
  const DWORD getSize = 1, get = 2;
  EXPECT_EQ(Escape(ESC_DEVMODE, &getSize, 4, &size, sizeof(size)), 1u);
  EXPECT_EQ(size, cbDevmode);
  // The size answer needs an output of exactly four bytes, so eight are refused.
  EXPECT_EQ(Escape(ESC_DEVMODE, &getSize, 4, &size, 8), 0u);

  std::vector<BYTE> copy(cbDevmode + 4, 0xEE);
  EXPECT_EQ(Escape(ESC_DEVMODE, &get, 4, copy.data(), cbDevmode - 1), 0u);
  EXPECT_EQ(copy[0], 0xEE);
  // A larger buffer is accepted for the copy, unlike for the watermark record, but nothing is
  // written past the devmode, as the guard byte shows.
  EXPECT_EQ(Escape(ESC_DEVMODE, &get, 4, copy.data(), static_cast<ULONG>(copy.size())), 1u);
  EXPECT_EQ(std::memcmp(copy.data(), pdev()->pDevmode, cbDevmode), 0);
  EXPECT_EQ(copy[cbDevmode], 0xEE);

  // Setting: the count must be non-zero, within the devmode and within the bytes passed.
  std::vector<BYTE> set(8 + cbDevmode);
  const DWORD head[2] = {3, cbDevmode};
  std::memcpy(set.data(), head, sizeof(head));
  // The input is made from the live devmode, so the set differs from it in the copy count alone
  // and is acceptable as a whole.
  std::memcpy(set.data() + 8, copy.data(), cbDevmode);
  auto* devmode = static_cast<DEVMODEW*>(pdev()->pDevmode);
  // dmCopies is a 16-bit field: the low byte 5 and the high byte 0 make five copies.
  set[8 + offsetof(DEVMODEW, dmCopies)] = 5;
  set[8 + offsetof(DEVMODEW, dmCopies) + 1] = 0;
  // The header promises one byte more than was passed, so the call is refused and the live count
  // must not become 5.
  EXPECT_EQ(Escape(ESC_DEVMODE, set.data(), static_cast<ULONG>(set.size() - 1)), 0u);
  EXPECT_NE(devmode->dmCopies, 5);
  EXPECT_EQ(Escape(ESC_DEVMODE, set.data(), static_cast<ULONG>(set.size())), 1u);
  EXPECT_EQ(devmode->dmCopies, 5);
  for (DWORD bad : {0u, cbDevmode + 1}) {
    // The buffer has room even for the larger count, so a count of cbDevmode + 1 is not refused
    // for running past the input.
    std::vector<BYTE> big(8 + cbDevmode + 1);
    const DWORD h[2] = {3, bad};
    std::memcpy(big.data(), h, sizeof(h));
    EXPECT_EQ(Escape(ESC_DEVMODE, big.data(), static_cast<ULONG>(big.size())), 0u) << bad;
  }
  // The input is a devmode from outside: a part of one, or one whose sizes, signature or block
  // offsets differ from the live devmode's, is refused and the live devmode stays as it was.
  const std::vector<BYTE> before(static_cast<BYTE*>(pdev()->pDevmode), static_cast<BYTE*>(pdev()->pDevmode) + cbDevmode);
  // For the cut case the offset field is the count to send; for the others it is the byte to
  // damage. In the public part, 64 bytes of device name and two version words put dmSize at 68 and
  // dmDriverExtra at 70.
  const struct {
    const char* what;
    DWORD offset;  // byte of the devmode changed, or the count cut short
    bool cut;
  } kDamaged[] = {{"cut short", cbDevmode - 1, true},      {"dmSize", 68, false},
                  {"dmDriverExtra", 70, false},             {"signature", 220, false},
                  {"PDL id", 252, false},                   {"first block offset", 326, false},
                  {"last block offset", 346, false}};
  for (const auto& d : kDamaged) {
    std::vector<BYTE> damaged = set;
    // A copy count of 9 differs from the live 5, so a damaged devmode taken over by mistake shows
    // up in the comparison.
    damaged[8 + offsetof(DEVMODEW, dmCopies)] = 9;
    if (d.cut) {
      const DWORD h[2] = {3, d.offset};
      std::memcpy(damaged.data(), h, sizeof(h));
    } else {
      // XOR with a non-zero value changes the byte whatever it held.
      damaged[8 + d.offset] ^= 0x5A;
    }
    EXPECT_EQ(Escape(ESC_DEVMODE, damaged.data(), static_cast<ULONG>(damaged.size())), 0u) << d.what;
    EXPECT_EQ(std::memcmp(before.data(), pdev()->pDevmode, cbDevmode), 0) << d.what;
  }

  const DWORD exportSize = 4, exportIt = 5, unknown = 6;
  DWORD cbExport = 0;
  EXPECT_EQ(Escape(ESC_DEVMODE, &exportSize, 4, &cbExport, sizeof(cbExport)), 1u);
  EXPECT_EQ(cbExport, config()->GetExportDevmodeSize(config()));
  ASSERT_GT(cbExport, 0u);
  std::vector<BYTE> exported(cbExport, 0xEE);
  EXPECT_EQ(Escape(ESC_DEVMODE, &exportIt, 4, exported.data(), cbExport - 1), 0u);
  EXPECT_EQ(exported[0], 0xEE);
  EXPECT_EQ(Escape(ESC_DEVMODE, &exportIt, 4, exported.data(), cbExport), 1u);
  EXPECT_EQ(Escape(ESC_DEVMODE, &unknown, 4, &size, 4), 0u);
  // An operation code of three bytes is refused even for a known operation.
  EXPECT_EQ(Escape(ESC_DEVMODE, &getSize, 3, &size, 4), 0u);
}

TEST_F(EscapeEntries, FilterDeviceEscapeAnswersInItsWord) {
  DWORD present = 0xAAAA;
  // The return value says that the query was answered; the answer itself, 0 or 1, is in the output
  // word.
  EXPECT_EQ(Escape(ESC_FILTER_DEVICE, nullptr, 0, &present, sizeof(present)), 1u);
  EXPECT_EQ(present, pdev()->services.reserved[1] != 0 ? 1u : 0u);
  EXPECT_EQ(Escape(ESC_FILTER_DEVICE, nullptr, 0, nullptr, 4), 0u);
  EXPECT_EQ(Escape(ESC_FILTER_DEVICE, nullptr, 0, &present, 2), 0u);
}

TEST_F(EscapeEntries, UserNamesAreBoundedAndTerminated) {
  // The last byte passed is given up for the terminator, so size 3 keeps "ab" and size 4 keeps the
  // whole name.
  EXPECT_EQ(Escape(ESC_USER_NAME_ANSI, "abc", 3), 1u);
  EXPECT_EQ(std::u16string(pdev()->szEscapeText), u"ab");
  EXPECT_EQ(Escape(ESC_USER_NAME_ANSI, "abc", 4), 1u);
  EXPECT_EQ(std::u16string(pdev()->szEscapeText), u"abc");
  const std::string tooLong(300, 'n');
  // An ANSI name of 300 bytes is not shortened: the call succeeds and leaves the text empty.
  EXPECT_EQ(Escape(ESC_USER_NAME_ANSI, tooLong.data(), static_cast<ULONG>(tooLong.size())), 1u);
  EXPECT_EQ(std::u16string(pdev()->szEscapeText), u"");

  std::u16string wide(300, u'w');
  // Cycling letters make the comparison sensitive to position, which a run of one letter would not
  // be.
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<char16_t>(u'A' + i % 26);
  // 600 bytes are 300 characters, of which the first 256 are kept. Unlike the ANSI form, the wide
  // form cuts a long name.
  EXPECT_EQ(Escape(ESC_USER_NAME_WIDE, wide.data(), 600), 1u);
  EXPECT_EQ(std::u16string(pdev()->szEscapeText), wide.substr(0, 256));
  EXPECT_EQ(Escape(ESC_USER_NAME_WIDE, u"xyz", 5), 1u);  // an odd size takes whole characters only
  EXPECT_EQ(std::u16string(pdev()->szEscapeText), u"xy");

  for (ULONG code : {ESC_USER_NAME_ANSI, ESC_USER_NAME_WIDE}) {
    // A null or empty input answers 0 and leaves the text of the last good call, as the check
    // after the loop shows.
    EXPECT_EQ(Escape(code, nullptr, 8), 0u) << code;
    EXPECT_EQ(Escape(code, "abcd", 0), 0u) << code;
  }
  EXPECT_EQ(std::u16string(pdev()->szEscapeText), u"xy");
}

TEST_F(EscapeEntries, DrawEscapeAnswersOnlyItsOwnSupportQuery) {
  const ULONG self = ESC_QUERYESCSUPPORT, other = ESC_PASSTHROUGH;
  SURFOBJ* pso = host.Surface();
  EXPECT_EQ(drawEscape(pso, ESC_QUERYESCSUPPORT, nullptr, nullptr, 4, const_cast<ULONG*>(&self)), 1u);
  // The draw entry supports no code but the query itself, so asking about pass-through gives 0.
  EXPECT_EQ(drawEscape(pso, ESC_QUERYESCSUPPORT, nullptr, nullptr, 4, const_cast<ULONG*>(&other)), 0u);
  EXPECT_EQ(drawEscape(pso, ESC_QUERYESCSUPPORT, nullptr, nullptr, 4, nullptr), kFailed);
  EXPECT_EQ(drawEscape(pso, ESC_QUERYESCSUPPORT, nullptr, nullptr, 2, const_cast<ULONG*>(&self)), kFailed);
  // Any other draw escape is unsupported and answers 0, even with well-formed input.
  EXPECT_EQ(drawEscape(pso, ESC_PASSTHROUGH, nullptr, nullptr, 4, const_cast<ULONG*>(&self)), 0u);
}

// This and the next function have the parameters of the module's escape hook and of the
// draw-escape slot, because the driver calls them through those pointers.
ULONG ThrowingPdlEscape(PDEV*, SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID, DWORD*) {
  throw std::runtime_error("escape");
}
ULONG ThrowingDrawEscape(PDEV*, SURFOBJ*, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) { throw std::runtime_error("draw"); }

TEST_F(EscapeEntries, AnExceptionIsReportedUnderTheEntryNameAndAnswersZero) {
  // The real pointers are kept and put back before the assertions, so that a failed one cannot
  // leave the throwing functions in place for the teardown.
  const PFN pfnEscape = pdev()->pfnPdlHook.pfnEscape;
  const PFN pfnSlot = pdev()->slots.apfnSlot[GFX_DRAWESCAPE];
  pdev()->pfnPdlHook.pfnEscape = reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&ThrowingPdlEscape));
  pdev()->slots.apfnSlot[GFX_DRAWESCAPE] = reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(&ThrowingDrawEscape));
  XlClearRecordedEvents();
  const ULONG iQueried = ESC_QUERYESCSUPPORT;
  // The answer is the guard's fallback of 0, not kFailed, and the event carries the name of the
  // entry that was called.
  EXPECT_EQ(Escape(ESC_QUERYESCSUPPORT, &iQueried, sizeof(iQueried)), 0u);
  EXPECT_EQ(drawEscape(host.Surface(), ESC_QUERYESCSUPPORT, nullptr, nullptr, 4, const_cast<ULONG*>(&iQueried)), 0u);
  pdev()->pfnPdlHook.pfnEscape = pfnEscape;
  pdev()->slots.apfnSlot[GFX_DRAWESCAPE] = pfnSlot;
  const auto events = XlRecordedEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].strings[0], u"DrvEscape");
  EXPECT_EQ(events[1].strings[0], u"DrvDrawEscape");
}

// The application's raw bytes draw on the whole page: a pass-through inside an open job first
// takes the clip of the last drawing call off.
TEST_F(EscapeEntries, PassThroughOnAnOpenJobDrawsUnclipped) {
  auto fillPath = host.Ddi<PFN_DrvFillPath>(INDEX_DrvFillPath);
  ASSERT_NE(fillPath, nullptr);
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc());
  ASSERT_TRUE(host.StartPage());
  // The shape covers both windows and the space between them, so the fill has to be clipped to
  // come out right.
  const RECTL shape{50, 50, 900, 900};
  const RECTL windows[2] = {{100, 120, 400, 420}, {500, 520, 800, 820}};
  PATHOBJ* path = EngBld_PathFromRect(&shape);
  CLIPOBJ* clip = EngBld_ClipFromRects(windows, 2);
  BRUSHOBJ* black = EngBld_SolidBrush(0);
  POINTL origin{0, 0};
  ASSERT_TRUE(fillPath(host.Surface(), path, clip, black, &origin, 0x0D0D, FP_ALTERNATEMODE)) << GetLastError();
  EngBld_DeleteBrush(black);
  constexpr BYTE kRaw[] = {1, 0, 0x85};  // a count of 1, then the NewPath operator
  EXPECT_EQ(Escape(kEscPassThrough, kRaw, sizeof kRaw), 1u);
  ASSERT_TRUE(host.SendPage());
  ASSERT_TRUE(host.EndDoc());
  host.EndSpoolerJob();
  xlstream::JobView job(XlSpoolerLastJobBytes());
  ASSERT_TRUE(job.ok()) << job.errorText();
  const auto end = job.indexOf("EndPage");
  ASSERT_TRUE(end.has_value());
  // The raw NewPath is the page's last; the clip in force before it is the whole page again.
  const auto windowClip = job.indexOf("SetClipReplace");
  ASSERT_TRUE(windowClip.has_value()) << "the fill is clipped to the two windows";
  // Each match overwrites the last, so after the loop this is the position of the final NewPath
  // before the end of the page.
  size_t raw = 0;
  for (size_t i = 0; i < *end; ++i)
    if (std::string(job.operators()[i].name()) == "NewPath") raw = i;
  // The search starts at the windows' clip, so a page clip set before the fill is not mistaken for
  // the one that removes it.
  const auto pageClip = job.indexOf("SetClipRectangle", *windowClip);
  ASSERT_TRUE(pageClip.has_value() && *pageClip < raw) << "the windows' clip is taken off before the raw bytes";
  const xldump::Operator* before = &job.operators()[*pageClip];
  const auto box = xlstream::AttrNumbers(*before, "BoundingBox");
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ((*box)[0], 0);
  EXPECT_EQ((*box)[1], 0);
  // The page clip must start at the origin and reach at least to 900 on both axes, beyond the
  // edges of both windows.
  EXPECT_GE((*box)[2], shape.right);
  EXPECT_GE((*box)[3], shape.bottom);
}

TEST(EscapeHandler, WithoutADeviceSupportIsUnknown) {
  // Without a device the answer is -1, which keeps unknown apart from the 0 of an unsupported
  // code.
  EXPECT_EQ(ESC_QuerySupport(nullptr, ESC_QUERYESCSUPPORT), -1);
}

}  // namespace
