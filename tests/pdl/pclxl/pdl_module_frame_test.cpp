// The module frame: the query tables, device enable with the real model profiles, disable, and
// the transfer of state when a device is reset within a document.
#include <gtest/gtest.h>

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "model/profiles/media_codes.h"
#include "pdl/pclxl/session/lifecycle_hooks.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/media/media_code_map.h"
#include "pdl/pclxl/session/xl_session.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "support/pdl/fake_core_device.h"

namespace {

using pdltest::FakeCoreDevice;

// Model classes with and without a media-code table.
constexpr DWORD kModelWithMediaTable = 2047;
constexpr DWORD kModelPjl = 1008;

// Keeps the table's own order, so the comparisons below check the position of each entry as well
// as its presence. The first table, for example, must end with 7 after 28.
std::vector<DWORD> Indexes(const FunctionTableRecord& r) {
  std::vector<DWORD> out;
  for (DWORD i = 0; i < r.cPairs; ++i) out.push_back(r.pPairs[i].iIndex);
  return out;
}

// Asks for the tables of kinds 0 to 3 in turn, each answer overwriting the same record. The pairs
// are reached through the pointer in that record, so each table is examined before the next query.
TEST(QueryTables, KindsAndSizes) {
  FunctionTableRecord r{};
  ASSERT_TRUE(PDL_QueryInterface(nullptr, 0, 0, sizeof(r), &r));
  EXPECT_EQ(r.dwVersion, 1u);
  EXPECT_EQ(Indexes(r), (std::vector<DWORD>{0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 21, 27, 28, 7}));
  EXPECT_NE(r.pPairs[0].pfn, nullptr);
  ASSERT_TRUE(PDL_QueryInterface(nullptr, 1, 0, sizeof(r), &r));
  EXPECT_EQ(Indexes(r), (std::vector<DWORD>{8, 10, 12, 6, 63, 43, 44, 50, 51}));
  // Position 3 holds index 6, an entry that stays listed although its function pointer is null.
  // Whoever walks this table has to test pfn before calling it.
  EXPECT_EQ(r.pPairs[3].pfn, nullptr);
  ASSERT_TRUE(PDL_QueryInterface(nullptr, 2, 0, sizeof(r), &r));
  EXPECT_EQ(r.cPairs, 44u);
  // Position and index are not interchangeable in this table: positions 7 and 43 match their
  // index, but position 18 holds index 19. A function has to be found by its iIndex.
  EXPECT_EQ(r.pPairs[7].iIndex, 7u);
  EXPECT_NE(r.pPairs[7].pfn, nullptr);
  EXPECT_EQ(r.pPairs[18].iIndex, 19u);
  EXPECT_EQ(r.pPairs[43].iIndex, 43u);

  // Kind 3 is still a successful query. It answers with a version and an empty table, so success
  // alone does not mean that pPairs can be read.
  ASSERT_TRUE(PDL_QueryInterface(nullptr, 3, 0, sizeof(r), &r));
  EXPECT_EQ(r.dwVersion, 1u);
  EXPECT_EQ(r.cPairs, 0u);
  EXPECT_EQ(r.pPairs, nullptr);

  // The record holds two DWORDs and a pointer, at least 12 bytes, so a stated size of 11 is too
  // small. The 77s show that a refused query writes neither the version nor the count.
  FunctionTableRecord untouched{77, 77, nullptr};
  EXPECT_FALSE(PDL_QueryInterface(nullptr, 0, 0, 11, &untouched));
  EXPECT_EQ(untouched.dwVersion, 77u);
  EXPECT_EQ(untouched.cPairs, 77u);
}

// The end of a page forgets the graphics state, the font included: the vector layer's pending
// downloaded font is released through the device's hook, once a page.
int g_fontReleases = 0;
// The hook is a plain function pointer and can carry no state of its own, so the count lives in a
// global that the test sets to zero before its first page end.
void CountFontRelease(PDEV*) { ++g_fontReleases; }

TEST(PageEnd, ReleasesTheVectorLayersPendingFont) {
  FakeCoreDevice dev(kModelPjl);
  ASSERT_TRUE(dev.Enable());
  dev.pdev()->Drawing.pfnReleaseFont = AsEntry(&CountFontRelease);
  g_fontReleases = 0;
  PDL_EndPageReset(dev.pdev());
  EXPECT_EQ(g_fontReleases, 1);
  PDL_EndPageReset(dev.pdev());
  EXPECT_EQ(g_fontReleases, 2);
  dev.pdev()->Drawing.pfnReleaseFont = nullptr;
  PDL_EndPageReset(dev.pdev());  // without a vector layer's hook the page still ends
  EXPECT_EQ(g_fontReleases, 2);
  dev.Disable();
}

TEST(Enable, KeepsTheMediaCodeTableTheProfileBuilt) {
  FakeCoreDevice dev(kModelWithMediaTable);
  ASSERT_TRUE(dev.Enable());
  const ModelProfile& p = dev.state()->profile;
  ASSERT_NE(p.mediaTypeMap, nullptr);
  ASSERT_GT(p.mediaTypeMapSize, 0u);
  // Looks up the first row's media type through the device and expects that row's own code back,
  // which ties the lookup to the table held in the profile.
  EXPECT_EQ(PDL_MediaCodeTableLookup(dev.pdev(), p.mediaTypeMap[0].MediaTypeId), p.mediaTypeMap[0].MediumCode);
  EXPECT_EQ(dev.state()->modes.formSubMode, 0u);
  // The reference p points into the device's state, so everything read through it comes before
  // Disable, and the heap is examined only afterwards.
  dev.Disable();
  // Every block of the profile went back to the heap, the media table included.
  EXPECT_TRUE(dev.heap.live.empty());
  EXPECT_TRUE(dev.heap.released);
}

TEST(Enable, UnknownModelFails) {
  // The recorded events outlive a single test, so they are cleared first; otherwise the count of
  // exactly one below could include events from earlier tests.
  XlClearRecordedEvents();
  FakeCoreDevice dev(9999);
  EXPECT_FALSE(dev.Enable());
  // Disable is called even though Enable failed. It has to cope with a device that was only partly
  // set up and leave no block on the heap.
  dev.Disable();
  EXPECT_TRUE(dev.heap.live.empty());
  // The reason is in the driver's event log, one error line naming the model id.
  const std::vector<XlRecordedEvent> events = XlRecordedEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].source, u"KyrelPrinterDriver3");
  EXPECT_EQ(events[0].type, EVENTLOG_ERROR_TYPE);
  ASSERT_EQ(events[0].strings.size(), 1u);
  EXPECT_NE(events[0].strings[0].find(u"9999"), std::u16string::npos);
  // The event source opened for the report must be closed again, on the failure path too.
  EXPECT_EQ(XlLiveEventSources(), 0u);
}

// Each round uses a new device and makes a different allocation fail, from the first to the
// eighth. Whichever step that hits, the normal closing calls must return every block.
TEST(Enable, AllocationFailuresLeakNothing) {
  for (int failAt = 1; failAt <= 8; ++failAt) {
    FakeCoreDevice dev(kModelWithMediaTable);
    dev.heap.failAt = failAt;
    // The document start runs only if Enable succeeded, while the two closing calls below run in
    // either case. PDL_EndDocReset therefore also meets devices whose document never started.
    const bool enabled = dev.Enable() && PDL_StartDocReset(dev.pdev());
    PDL_EndDocReset(dev.pdev());
    dev.Disable();
    EXPECT_TRUE(dev.heap.live.empty()) << "failing allocation " << failAt << (enabled ? " (enabled)" : "");
  }
}

// The resolution picks one of the profile's screenId entries: 300 takes entry 0, 400 to 600 share
// entry 1, 1200 takes entry 2 and 2400 entry 3. The expected value is read from the profile, so
// the test fixes the choice of entry and not the number in it.
TEST(Enable, ResolutionValueByDotsPerInch) {
  const struct {
    WORD dpi;
    int index;
  } cases[] = {{300, 0}, {400, 1}, {500, 1}, {600, 1}, {1200, 2}, {2400, 3}};
  for (const auto& c : cases) {
    FakeCoreDevice dev(kModelPjl);
    dev.SetSetting(DMPROP_Resolution_224, c.dpi, 2);
    ASSERT_TRUE(dev.Enable());
    EXPECT_EQ(dev.state()->modes.resolutionValue, static_cast<DWORD>(dev.state()->profile.general->screenId[c.index]))
        << c.dpi;
    dev.Disable();
  }
}

TEST(Enable, StreamDialectFromTheProfile) {
  FakeCoreDevice pjl(kModelPjl);
  ASSERT_TRUE(pjl.Enable());
  EXPECT_EQ(pjl.state()->device.headerFlags, 0);
  pjl.Disable();
  FakeCoreDevice bare(2045);  // a class whose stream style is 2
  ASSERT_TRUE(bare.Enable());
  EXPECT_EQ(bare.state()->device.headerFlags, kPdlHeaderBareStream);
  bare.Disable();
}

// Every source of identity is filled in for every case, so an empty expected string means that the
// field was deliberately not taken. Destination 0x10 takes the secure user and 0x100 the
// destination name and number. With destination 0, login mode 2 takes the user from the settings,
// and mode 0 takes the stored user only when the option byte is 0x10.
TEST(Enable, IdentityByOutputDestination) {
  struct Case {
    WORD destination;
    BYTE loginMode;
    BYTE optionB;
    const char16_t* secureUser;
    const char16_t* destinationName;
    const char16_t* loginUser;
  } cases[] = {
      {0x10, 1, 0, u"alice", u"", u""},
      {0x14, 1, 0, u"", u"", u""},  // only exactly 0x10 is secure print
      {0x100, 1, 0, u"", u"Box 7", u""},
      {0, 2, 0, u"", u"", u"settings-user"},
      {0, 0, 0x10, u"", u"", u"stored-user"},
      {0, 0, 0, u"", u"", u""},
  };
  for (const Case& c : cases) {
    FakeCoreDevice dev(kModelPjl);
    dev.SetSetting(DMPROP_OutputMode_102, c.destination, 2);
    dev.SetSettingsWide(settings_field::SecureUser, u"alice");
    dev.SetSettingsWide(settings_field::SecurePassword, u"1234");
    dev.SetSettingsWide(settings_field::DestinationName, u"Box 7");
    dev.SetSettingsField(settings_field::DestinationNumber, 7);
    dev.SetSettingsField(settings_field::LoginMode, c.loginMode);
    dev.SetSettingsWide(settings_field::LoginUserId, u"settings-user");
    dev.SetPrivateField(private_field::LoginOptionByte, c.optionB);
    dev.SetPrivateWide(private_field::StoredLoginUser, u"stored-user");
    ASSERT_TRUE(dev.Enable());
    const PdlJobIdentity& id = dev.state()->identity;
    EXPECT_EQ(std::u16string(id.secureUser), c.secureUser) << c.destination;
    EXPECT_EQ(std::u16string(id.destinationName), c.destinationName) << c.destination;
    EXPECT_EQ(std::u16string(id.loginUser), c.loginUser) << c.destination;
    EXPECT_EQ(id.destinationNumber, c.destination == 0x100 ? 7 : 0);
    dev.Disable();
  }
}

TEST(Enable, OverlongIdentityIsCutToItsField) {
  FakeCoreDevice dev(kModelPjl);
  dev.SetSetting(DMPROP_OutputMode_102, 0x10, 2);
  // A stored name without its terminator, the password right behind it: the copy stops at the
  // name's field.
  for (DWORD i = 0; i < settings_field::SecureUser.count; ++i) dev.SetSettingsField(settings_field::SecureUser, u'x', i);
  // The password uses a different letter from the name, so a copy that ran past the name's field
  // would show up as a y in the result.
  dev.SetSettingsWide(settings_field::SecurePassword, u"yyyy");
  ASSERT_TRUE(dev.Enable());
  const std::u16string user(dev.state()->identity.secureUser);
  EXPECT_EQ(user.find_first_not_of(u'x'), std::u16string::npos) << "nothing of the password";
  // Two lengths are accepted: the full field, or one character less where the terminator takes the
  // last place.
  EXPECT_GE(user.size(), settings_field::SecureUser.count - 1u);
  EXPECT_LE(user.size(), static_cast<std::size_t>(settings_field::SecureUser.count));
  dev.Disable();
}

TEST(StateHelpers, DupBlock) {
  FakeCoreDevice dev(kModelPjl);
  ASSERT_TRUE(dev.Enable());
  // Both outputs start with values that no correct call would leave behind, so the checks show
  // that an empty copy really resets the pointer and the size.
  void* out = reinterpret_cast<void*>(1);
  DWORD size = 99;
  const char source[] = "abc";
  EXPECT_TRUE(PDL_DupBlock(dev.state(), &out, source, &size, 0));
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(out, nullptr);
  // A null source with a length of 4 counts as an empty block: the call succeeds and reports size
  // 0.
  EXPECT_TRUE(PDL_DupBlock(dev.state(), &out, nullptr, &size, 4));
  EXPECT_EQ(size, 0u);
  // Four bytes cover the three letters and the terminator, which is why the copy can be compared
  // as a string. The caller owns the block and frees it with PDL_Free.
  ASSERT_TRUE(PDL_DupBlock(dev.state(), &out, source, &size, 4));
  EXPECT_EQ(size, 4u);
  EXPECT_STREQ(static_cast<const char*>(out), "abc");
  PDL_Free(dev.state(), out);
  // Attempts are counted from the start of the device, so one more than the present count makes
  // exactly the next allocation fail.
  dev.heap.failAt = dev.heap.attempts + 1;
  EXPECT_FALSE(PDL_DupBlock(dev.state(), &out, source, &size, 4));
  EXPECT_EQ(size, 0u);
  dev.Disable();
}

TEST(StateHelpers, OutputLivesFromDocumentStartToEnd) {
  FakeCoreDevice dev(kModelPjl);
  ASSERT_TRUE(dev.Enable());
  EXPECT_EQ(dev.state()->output.outBuffer, nullptr);
  ASSERT_TRUE(PDL_StartDocReset(dev.pdev()));
  EXPECT_NE(dev.state()->output.outBuffer, nullptr);
  EXPECT_EQ(dev.colorObjects.size(), 2u);
  EXPECT_EQ(dev.colorObjects[1]->prepared, 1);
  PDL_EndDocReset(dev.pdev());
  EXPECT_EQ(dev.state()->output.outBuffer, nullptr);
  EXPECT_EQ(dev.colorReleases, 2);
  dev.Disable();
  EXPECT_TRUE(dev.heap.live.empty());

  // Without colour objects the document start fails, and the caller still makes the same closing
  // calls as after a success.
  FakeCoreDevice noColour(kModelPjl);
  noColour.colorObjectsAvailable = false;
  ASSERT_TRUE(noColour.Enable());
  EXPECT_FALSE(PDL_StartDocReset(noColour.pdev()));
  PDL_EndDocReset(noColour.pdev());
  noColour.Disable();
}

// Printer colour matching needs its tone module; without it the job goes on unmatched rather
// than failing at its start.
TEST(PdlOutputSetup, GoesOnWithoutPrinterColourMatching) {
  FakeCoreDevice dev(kModelPjl);
  dev.printerMatchingAvailable = false;
  ASSERT_TRUE(dev.Enable());
  ASSERT_TRUE(PDL_StartDocReset(dev.pdev()));
  EXPECT_NE(dev.state()->colors.colorTranslation, nullptr);
  EXPECT_EQ(dev.state()->colors.colorMatching, nullptr);
  PDL_EndDocReset(dev.pdev());
  dev.Disable();
  EXPECT_TRUE(dev.heap.live.empty());
}

// The old device has a document under way, with a page count, a marked buffer and unsent text,
// while the new one is only enabled. Each test sets the job state or settings it needs and then
// calls PDL_ResetPDEV, which decides from the job state how much moves across.
class Reset : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDev.SetSetting(DMPROP_OutputMode_102, 0x10, 2);
    oldDev.SetSettingsWide(settings_field::SecureUser, u"alice");
    ASSERT_TRUE(oldDev.EnableForJob());
    ASSERT_TRUE(newDev.Enable());
    oldDev.state()->counters.pagesInJob = 3;
    oldDev.state()->modes.mediaTypeToggle = 1;
    // The pattern fills bytes 0 to 20, and the open-job test reads byte 20 back from the new
    // device. It is laid down before the text is written, because filling afterwards could
    // overwrite pending output.
    std::memset(oldDev.state()->output.outBuffer, 0x5A, 21);
    XL_WriteString(oldDev.pdev(), "pending");
  }
  // Both devices get the full closing sequence whether or not the buffers moved, so each block
  // must have exactly one owner after a reset, a failed one included.
  void TearDown() override {
    PDL_EndDocReset(oldDev.pdev());
    PDL_EndDocReset(newDev.pdev());
    oldDev.Disable();
    newDev.Disable();
    EXPECT_TRUE(oldDev.heap.live.empty());
    EXPECT_TRUE(newDev.heap.live.empty());
  }
  FakeCoreDevice oldDev{kModelPjl};
  FakeCoreDevice newDev{kModelPjl};
};

TEST_F(Reset, BeforeTheJobIsOpenedOnlyProfileAndIdentityMove) {
  oldDev.jobState() = PDEV_STATE_DOC_STARTED;
  ASSERT_TRUE(PDL_ResetPDEV(oldDev.pdev(), newDev.pdev()));
  EXPECT_EQ(std::u16string(newDev.state()->identity.secureUser), u"alice");
  EXPECT_EQ(newDev.state()->modes.mediaTypeToggle, 1u);
  // The general block is a separate one with the same profile number. Each device frees its own
  // profile, so sharing the pointer would release the block twice.
  EXPECT_NE(newDev.state()->profile.general, oldDev.state()->profile.general);
  EXPECT_EQ(newDev.state()->profile.general->profileNumber, oldDev.state()->profile.general->profileNumber);
  // Nothing flushed, nothing freed on the old device.
  EXPECT_TRUE(oldDev.writeSizes.empty());
  EXPECT_NE(oldDev.state()->output.outBuffer, nullptr);
  EXPECT_EQ(newDev.state()->counters.pagesInJob, 0u);
}

TEST_F(Reset, AnOpenJobMovesItsOutputAndCounters) {
  // The second flag is what separates this case from the previous test: once the job header is
  // sent, the output buffer and the counters move too.
  oldDev.jobState() = PDEV_STATE_DOC_STARTED | PDEV_STATE_JOB_HEADER_SENT;
  ASSERT_TRUE(PDL_ResetPDEV(oldDev.pdev(), newDev.pdev()));
  EXPECT_EQ(std::string(oldDev.output.begin(), oldDev.output.end()), "pending");
  EXPECT_EQ(oldDev.state()->output.outBuffer, nullptr);
  ASSERT_NE(newDev.state()->output.outBuffer, nullptr);
  EXPECT_EQ(newDev.state()->output.outBuffer[20], 0x5A);
  EXPECT_EQ(newDev.state()->counters.pagesInJob, 3u);
  // The pending text already went out through the old device, so the new one starts with an empty
  // count and does not send it again.
  EXPECT_EQ(newDev.state()->output.outCount, 0u);
}

TEST_F(Reset, AFailedFlushOfTheOldDeviceFailsTheJob) {
  oldDev.jobState() = PDEV_STATE_DOC_STARTED | PDEV_STATE_JOB_HEADER_SENT;
  oldDev.failWriteAt = 1;
  // The reset itself still reports success. The failed write is carried over as the aborted flag
  // on the new device, where XL_OutputFailed picks it up.
  ASSERT_TRUE(PDL_ResetPDEV(oldDev.pdev(), newDev.pdev()));
  EXPECT_EQ(oldDev.lastError, 63u);
  EXPECT_NE(newDev.jobState() & PDEV_STATE_OUTPUT_ABORTED, 0u);
  EXPECT_TRUE(XL_OutputFailed(newDev.pdev()));
}

TEST_F(Reset, AFailedCopyKeepsTheOldBuffers) {
  oldDev.jobState() = PDEV_STATE_DOC_STARTED | PDEV_STATE_JOB_HEADER_SENT;
  // Takes the colour objects away from the new device only, so the move fails on the receiving
  // side while the old device still holds its buffer.
  newDev.colorObjectsAvailable = false;
  EXPECT_FALSE(PDL_ResetPDEV(oldDev.pdev(), newDev.pdev()));
  EXPECT_NE(oldDev.state()->output.outBuffer, nullptr);
}

TEST_F(Reset, TheFormModeOfTheNewDevice) {
  oldDev.state()->modes.formMode = 1;
  newDev.SetSettingsField(settings_field::SettingsFlags, 0x100000);
  ASSERT_TRUE(PDL_ResetPDEV(oldDev.pdev(), newDev.pdev()));
  EXPECT_EQ(newDev.state()->modes.formMode, 2);
  newDev.SetSettingsField(settings_field::SettingsFlags, 0x300000);
  // This flag is set on the old device while the settings flags change on the new one, so the
  // result below depends on the two together: form mode 1 with sub-mode 1, where 0x100000 alone
  // gave mode 2.
  oldDev.SetSettingsField(settings_field::MediaFlags, 0x02);
  ASSERT_TRUE(PDL_ResetPDEV(oldDev.pdev(), newDev.pdev()));
  EXPECT_EQ(newDev.state()->modes.formMode, 1);
  EXPECT_EQ(newDev.state()->modes.formSubMode, 1u);
}

}  // namespace
