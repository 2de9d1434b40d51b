// Device information: the capability word, page geometry at the real resolution, the device
// queries, and the escapes of a job with their size checks and secrets.
#include <gtest/gtest.h>

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "pdl/pclxl/module/device_info.h"
#include "pdl/pclxl/session/lifecycle_hooks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "plat/engine_info.h"
#include "plat/kernel_control.h"
#include "tests/pdl/pclxl/job/job_test_fixture.h"

namespace {

using jobtest::JobDevice;

// Fills a paper-size item before the device is enabled. The item is eight bytes, width first and
// then height, in tenths of a millimetre: 2100 x 2970 is an A4 sheet, and 2100 * 600 / 254 gives
// the 4960 dots expected at 600 dpi.
void SetPaper(pdltest::FakeCoreDevice& dev, DWORD item, LONG width, LONG height) {
  std::vector<BYTE> bytes(8);
  std::memcpy(bytes.data(), &width, 4);
  std::memcpy(bytes.data() + 4, &height, 4);
  dev.SetSettingBytes(item, bytes.data(), static_cast<DWORD>(bytes.size()));
  // A devmode holds a printable area beside every size: here the whole sheet.
  const LONG area[4] = {0, 0, width, height};
  // Relies on the printable-area item having the number right after its size item, so a
  // renumbering that separates the two would write the rectangle into some other setting.
  dev.SetSettingBytes(item + 1, area, sizeof area);
}

// One enabled device answers both calls, so the locale has to be read at each query and not kept
// from the enable. The two expected words differ only in bit 0x00100000.
TEST(DeviceInfo, CapabilityWordFollowsTheLocale) {
  JobDevice d;
  ASSERT_TRUE(d.enabled);
  DWORD block[15] = {};
  XlSetSystemLocale(0x411);
  ASSERT_TRUE(PDL_GetCapsBlock(d.pdev(), sizeof(block), block));
  EXPECT_EQ(block[3], 0x03070447u | 0x04000000u);
  XlSetSystemLocale(0x409);
  ASSERT_TRUE(PDL_GetCapsBlock(d.pdev(), sizeof(block), block));
  EXPECT_EQ(block[3], 0x03070447u | 0x04100000u);
  // Eight bytes cannot hold the 15 DWORDs of the block, and the call must refuse rather than fill
  // a part.
  EXPECT_FALSE(PDL_GetCapsBlock(d.pdev(), 8, block));
}

TEST(DeviceInfo, GeometryAtTheRealResolution) {
  struct Case {
    SHORT dpi;
    bool edge;
    LONG width, height, left;
  };
  // Sizes are cut, not rounded: 2970 * 600 / 254 is 7015.7 and gives 7015. The fixed edge follows
  // the same rule, 42 * 600 / 254 being 99.2, so 99 plus 1 makes 100.
  const Case cases[] = {
      {600, false, 4960, 7015, 1},
      {400, false, 3307, 4677, 1},   // not taken as 300
      {1200, false, 9921, 14031, 1},
      {600, true, 4960, 7015, 100},  // fixed 4.2 mm edges: 99 from the conversion plus 1
  };
  for (const Case& c : cases) {
    // Each case needs its own device, because resolution, paper and edge setting must be in place
    // before Enable computes the geometry.
    pdltest::FakeCoreDevice dev{jobtest::kModel};
    pdltest::JobServices jobs(dev);
    dev.devmode.dmPrintQuality = c.dpi;
    SetPaper(dev, DM_Id(DevmodeItem::DocumentPaperSize), 2100, 2970);
    SetPaper(dev, DM_Id(DevmodeItem::OutputPaperSize), 2100, 2970);
    if (c.edge) dev.SetSettingsField(settings_field::EdgeByte, 0x04);
    ASSERT_TRUE(dev.Enable());
    const PdlPageGeometry& g = dev.state()->geometry[0];
    EXPECT_EQ(g.physicalWidth, c.width) << c.dpi;
    EXPECT_EQ(g.physicalHeight, c.height) << c.dpi;
    EXPECT_EQ(g.printable[0].left, c.left) << c.dpi;
    // Document and output paper were given the same size, so both geometry entries must agree.
    EXPECT_EQ(dev.state()->geometry[1].physicalWidth, c.width);

    GDIINFO gdi{};
    ASSERT_TRUE(PDL_FillGdiInfo(dev.pdev(), sizeof(gdi), &gdi));
    EXPECT_EQ(gdi.szlPhysSize.cx, c.width);
    // The resolution reported to GDI is the width of the printable rectangle, while the physical
    // size above is the whole sheet. Mixing the two would shift or clip the page by its margins.
    EXPECT_EQ(gdi.ulHorzRes, static_cast<ULONG>(g.printable[0].right - g.printable[0].left));
    EXPECT_EQ(gdi.ptlPhysOffset.x, c.left);
    EXPECT_EQ(gdi.flTextCaps, 0x19F7u);
    // The caller puts the record's size in bytes into the first DWORD, 24 * 4 = 96, and the call
    // must leave it there.
    DWORD record[24] = {96};
    ASSERT_TRUE(PDL_GetPrintableArea(dev.pdev(), record));
    EXPECT_EQ(record[0], 96u);
    EXPECT_EQ(static_cast<LONG>(record[1]), c.width);
    EXPECT_EQ(static_cast<LONG>(record[3]), c.left);
    dev.Disable();
  }
}

// Width and height swap against the 600 dpi portrait case, and the margins turn with them. The
// upright page is 7015 high with its printable bottom at 7014, so the turned left edge is 7015 -
// 7014 = 1.
TEST(DeviceInfo, LandscapeTurnsTheBlocks) {
  pdltest::FakeCoreDevice dev{jobtest::kModel};
  pdltest::JobServices jobs(dev);
  dev.devmode.dmFields |= DM_ORIENTATION;
  dev.devmode.dmOrientation = 2;
  SetPaper(dev, DM_Id(DevmodeItem::DocumentPaperSize), 2100, 2970);
  ASSERT_TRUE(dev.Enable());
  const PdlPageGeometry& g = dev.state()->geometry[0];
  EXPECT_EQ(g.physicalWidth, 7015);
  EXPECT_EQ(g.physicalHeight, 4960);
  EXPECT_EQ(g.printable[0].left, 1);  // W - bottom of the upright page
  EXPECT_EQ(g.printable[0].right, 7014);
  dev.Disable();
}

TEST(DeviceInfo, NoResolutionNoDevice) {
  // Zero gives nothing to scale with, and negative values of dmPrintQuality are the DMRES quality
  // codes (-4 is DMRES_HIGH), not dots per inch. Both must stop the enable.
  for (SHORT dpi : {SHORT(0), SHORT(-4)}) {
    pdltest::FakeCoreDevice dev{jobtest::kModel};
    dev.devmode.dmPrintQuality = dpi;
    EXPECT_FALSE(dev.Enable()) << dpi;
    dev.Disable();
  }
}

TEST(DeviceInfo, QueriesByResolution) {
  struct Case {
    SHORT dpi;
    DWORD cls, b, m;
  };
  // 400 dpi has no class of its own and answers as 600 does. The pair does not grow with the
  // resolution: 300 and 1200 share 8 and 6, while 600 and 2400 share 16 and 14.
  const Case cases[] = {{300, 1, 8, 6}, {600, 3, 16, 14}, {1200, 5, 8, 6}, {2400, 7, 16, 14}, {400, 3, 16, 14}};
  for (const Case& c : cases) {
    JobDevice d;
    ASSERT_TRUE(d.enabled);
    // Set after the device was enabled, so the queries must read the devmode when they are called.
    d.dev.devmode.dmPrintQuality = c.dpi;
    DWORD cls = 0, pair[2] = {};
    ASSERT_TRUE(PDL_QueryDeviceInfo(d.pdev(), 3, &cls));
    EXPECT_EQ(cls, c.cls) << c.dpi;
    ASSERT_TRUE(PDL_QueryDeviceInfo(d.pdev(), 4, pair));
    EXPECT_EQ(pair[0], c.b) << c.dpi;
    EXPECT_EQ(pair[1], c.m) << c.dpi;
  }
  JobDevice d;
  const BYTE* table = nullptr;
  // This query hands back a pointer, hence the address of one as the output argument. Entry 200
  // holding 200 samples the table at a single place.
  ASSERT_TRUE(PDL_QueryDeviceInfo(d.pdev(), 8, &table));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[200], 200);
  EXPECT_FALSE(PDL_QueryDeviceInfo(d.pdev(), 2, &table));
}

TEST(DeviceInfo, DevInfoFaces) {
  JobDevice d;
  DEVINFO info{};
  ASSERT_TRUE(PDL_FillDevInfo(d.pdev(), sizeof(info), &info));
  EXPECT_EQ(std::u16string(info.lfAnsiVarFont.lfFaceName), u"CG Times");
  EXPECT_EQ(info.lfAnsiVarFont.lfPitchAndFamily, 0x22);
  EXPECT_EQ(std::u16string(info.lfAnsiFixFont.lfFaceName), u"Courier New");
  EXPECT_EQ(info.flGraphicsCaps & 0x2000u, 0u);
  // The same device is asked again after the output mode changes, so the capability bit has to be
  // worked out on each fill and not once at enable.
  d.dev.SetSetting(DMPROP_OutputMode_102, 0x10, 2);
  ASSERT_TRUE(PDL_FillDevInfo(d.pdev(), sizeof(info), &info));
  EXPECT_EQ(info.flGraphicsCaps & 0x2000u, 0x2000u);
}

class Escapes : public ::testing::Test {
 protected:
  // The input size is passed apart from the vector so that a test can claim fewer bytes than it
  // supplies. The handled flag starts at 7, a value no test expects, so a call that leaves it
  // unwritten fails the checks for 0 or 1.
  ULONG Escape(ULONG escape, std::vector<BYTE> in, ULONG inSize, std::vector<BYTE>* out = nullptr) {
    handled = 7;
    return PDL_Escape(d.pdev(), nullptr, escape, inSize, in.empty() ? nullptr : in.data(),
                      out != nullptr ? static_cast<ULONG>(out->size()) : 0, out != nullptr ? out->data() : nullptr,
                      &handled);
  }
  JobDevice d;
  DWORD handled = 0;
};

TEST_F(Escapes, SupportQuery) {
  const DWORD login = kEscIdentityLogin;
  std::vector<BYTE> in(4);
  std::memcpy(in.data(), &login, 4);
  // Support depends on the login mode and not on the escape number alone: the same query is
  // refused in mode 1 and granted in mode 2.
  d.dev.SetSettingsField(settings_field::LoginMode, 1);
  EXPECT_EQ(Escape(kEscQueryEscSupport, in, 4), 0u);
  EXPECT_EQ(handled, 0u);
  d.dev.SetSettingsField(settings_field::LoginMode, 2);
  EXPECT_EQ(Escape(kEscQueryEscSupport, in, 4), 1u);
  EXPECT_EQ(handled, 1u);
  EXPECT_EQ(Escape(kEscQueryEscSupport, in, 2), 0u);  // shorter than its escape number
  EXPECT_EQ(d.dev.lastError, kErrorInvalidParameter);
}

TEST_F(Escapes, PassThroughChecksItsCountAndOpensTheJob) {
  ASSERT_TRUE(PDL_StartDoc(d.pdev()));
  // The input starts with a 16-bit little-endian byte count, then the raw data: 2 + 5 = 7 bytes in
  // all.
  std::vector<BYTE> in = {5, 0, 'H', 'E', 'L', 'L', 'O'};
  EXPECT_EQ(Escape(kEscPassThrough, in, 6), 0u);  // count 5 with 4 bytes behind it
  EXPECT_EQ(d.dev.lastError, kErrorInvalidParameter);
  // One byte is not even enough for the count, so it must not be read.
  EXPECT_EQ(Escape(kEscPassThrough, in, 1), 0u);
  EXPECT_EQ(Escape(kEscPassThrough, in, 7), 1u);
  EXPECT_EQ(handled, 1u);
  // Written bytes may still wait in the output buffer, so they are flushed before the search.
  XL_FlushOutput(d.pdev());
  const std::string bytes(d.dev.output.begin(), d.dev.output.end());
  const size_t hello = bytes.find("HELLO");
  ASSERT_NE(hello, std::string::npos);
  EXPECT_LT(bytes.find(") HP-PCL XL"), hello);  // the session starts before the raw bytes
  d.jobs.consumer.identityRecords.clear();
  d.dev.jobState() |= kJobOutputFailed;
  // The same input succeeded a moment ago. Only the failed-output flag makes the difference.
  EXPECT_EQ(Escape(kEscPassThrough, in, 7), 0u);
  PDL_EndDoc(d.pdev(), 0);
}

TEST_F(Escapes, IdentityQueryNeverHandsOutTheStoredPassword) {
  d.dev.SetSettingsField(settings_field::LoginMode, 0);
  d.dev.SetPrivateField(private_field::LoginOptionByte, 0x10);
  d.dev.SetPrivateWide(private_field::StoredLoginUser, u"1001");
  d.dev.SetPrivateWide(private_field::StoredLoginPassword, u"topsecret");
  std::vector<BYTE> small(100);
  EXPECT_EQ(Escape(kEscIdentityQuery, {}, 0, &small), 0u);
  EXPECT_EQ(d.dev.lastError, kErrorInvalidParameter);
  // Filled with 0xEE so that the empty password below must have been written by the call and
  // cannot be a leftover zero.
  std::vector<BYTE> record(kIdentityRecordBytes, 0xEE);
  ASSERT_EQ(Escape(kEscIdentityQuery, {}, 0, &record), 1u);
  EXPECT_EQ(handled, 1u);
  const DWORD present = pdltest::DwordAt(record, idrec::kPresent);
  EXPECT_EQ(present & 2u, 2u);
  // The dialog learns that a password exists from this flag, while the password field itself stays
  // empty.
  EXPECT_EQ(present & kIdentityLoginPasswordStored, kIdentityLoginPasswordStored);
  EXPECT_EQ(pdltest::WideAt(record, idrec::kLoginUser, 33), u"1001");
  EXPECT_EQ(pdltest::WideAt(record, idrec::kLoginPassword, 33), u"");
  EXPECT_EQ(pdltest::WideAt(record, idrec::kPrinterName, 257), u"Office printer");
  const std::string raw(record.begin(), record.end());
  // Searches the whole record for the UTF-16 bytes of "tops", so a copy outside the password field
  // is caught too. The length 8 is given because the text contains zero bytes.
  EXPECT_EQ(raw.find("t\0o\0p\0s", 0, 8), std::string::npos);

  // The dialog answers with the user id only: the stored password stays the job's.
  std::vector<BYTE> answer(kIdentityRecordBytes);
  const std::u16string user = u"2002";
  std::memcpy(answer.data() + idrec::kLoginUser, user.data(), user.size() * 2);
  answer[idrec::kLoginOk] = 1;
  EXPECT_EQ(Escape(kEscIdentityLogin, answer, kIdentityRecordBytes - 1), 0u);  // short record
  ASSERT_EQ(Escape(kEscIdentityLogin, answer, kIdentityRecordBytes), 1u);
  EXPECT_EQ(std::u16string(d.state()->identity.loginUser), u"2002");
  EXPECT_EQ(std::u16string(d.state()->identity.loginPassword), u"topsecret");
  EXPECT_EQ(d.state()->identity.dialogAccepted[1], 1);
}

TEST_F(Escapes, ACancelledDialogCancelsTheNextDocument) {
  d.dev.SetSetting(DMPROP_OutputMode_102, 0x10, 2);
  // An all-zero record has its OK byte clear, which means the user cancelled. The escape itself
  // still succeeds, and the cancel is held in the state until the next document start fails with
  // 63, the system's print-cancelled error.
  std::vector<BYTE> answer(kIdentityRecordBytes);
  ASSERT_EQ(Escape(kEscIdentitySecure, answer, kIdentityRecordBytes), 1u);
  EXPECT_EQ(d.state()->identity.dialogCancelled[0], 1);
  EXPECT_FALSE(PDL_StartDoc(d.pdev()));
  EXPECT_EQ(d.dev.lastError, 63u);
}

TEST_F(Escapes, SecurePrintJobNameReachesTheNameFields) {
  d.dev.SetSetting(DMPROP_OutputMode_102, 0x10, 2);
  std::vector<BYTE> answer(kIdentityRecordBytes);
  const std::u16string user = u"alice", job = u"Quarterly report";
  std::memcpy(answer.data() + idrec::kSecureUser, user.data(), user.size() * 2);
  std::memcpy(answer.data() + idrec::kSecureUser2, job.data(), job.size() * 2);
  answer[idrec::kSecureOk] = 1;
  ASSERT_EQ(Escape(kEscIdentitySecure, answer, kIdentityRecordBytes), 1u);
  EXPECT_EQ(std::u16string(d.state()->names.escapeJobName), job);

  // A name longer than the field is cut to it, never past a surrogate pair's first half.
  std::u16string longName(kEscapeJobNameChars - 1, u'n');
  // The pair begins at index kEscapeJobNameChars - 1, so a plain cut after kEscapeJobNameChars
  // units would keep a lone 0xD83D. The expected name stops before it.
  longName += u"\xD83D\xDE00tail";
  std::memcpy(answer.data() + idrec::kSecureUser2, longName.data(), 33 * 2);
  ASSERT_EQ(Escape(kEscIdentitySecure, answer, kIdentityRecordBytes), 1u);
  EXPECT_EQ(std::u16string(d.state()->names.escapeJobName), longName.substr(0, kEscapeJobNameChars - 1));
}

TEST_F(Escapes, MailboxCountFromTheDialogIsBounded) {
  d.dev.SetSetting(DMPROP_OutputMode_102, 4, 2);
  d.SetJobPrivate(private_field::MailboxDialog, 1);
  std::vector<BYTE> answer(kIdentityRecordBytes);
  // The count comes from outside the driver, so 200 is brought down to 100 instead of being stored
  // or refused.
  answer[idrec::kMailboxCount] = 200;
  answer[idrec::kMailboxOk] = 1;
  std::memcpy(answer.data() + idrec::kMailboxName, "Box of Alice\r\n", 14);
  ASSERT_EQ(Escape(kEscIdentityMailbox, answer, kIdentityRecordBytes), 1u);
  EXPECT_EQ(d.state()->identity.mailboxCount, 100);
}

TEST_F(Escapes, OtherEscapesAreNotHandled) {
  // An unknown escape returns 1 as well, so only the handled flag, set to 0, tells the caller that
  // nothing was done.
  EXPECT_EQ(Escape(0x1234, {}, 0), 1u);
  EXPECT_EQ(handled, 0u);
}

}  // namespace
