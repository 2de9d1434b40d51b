// The overlay escapes an application sends, through the driver's DDI table: DrvEscape reaches the
// PDL module, which hands them to the device's job-file object; what one escape stores, the next
// reads back, and what the object refuses leaves the stored value as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "contracts/services/job_file_interface.h"
#include "core/device/device_enable.h"
#include "core/escapes/escape_handler.h"
#include "plat/engine_builders.h"
#include "support/session/session_host.h"

namespace {

// Each test runs in its own driver session. SetUp selects the driver module, enables the device,
// then its surface, and only then takes DrvEscape out of the table; TearDown undoes surface and
// device in reverse. All helpers end in Send, and the buffers decide the direction: a store passes
// input only, a read passes an output buffer. Tests store a value, read it back, try a value that
// must be refused, and read again.
class OverlayEscapes : public ::testing::Test {
 protected:
  OverlayEscapes() : host(u"KYQ2048.QMD", u"Overlay Escape Printer") {}
  void SetUp() override {
    host.UseDriverModule();
    ASSERT_NE(host.Enable(), nullptr);
    ASSERT_NE(host.EnableSurface(), nullptr);
    escape = host.Ddi<PFN_DrvEscape>(INDEX_DrvEscape);
    ASSERT_NE(escape, nullptr);
  }
  void TearDown() override {
    host.DisableSurface();
    host.DisablePdev();
  }

  ULONG Send(ULONG iEsc, const void* in, ULONG cjIn, void* out = nullptr, ULONG cjOut = 0) {
    return escape(host.Surface(), iEsc, cjIn, const_cast<void*>(in), cjOut, out);
  }
  ULONG SetWord(ULONG iEsc, WORD value) { return Send(iEsc, &value, sizeof(value)); }
  WORD GetWord(ULONG iEsc) {
    // Starts at a value no test stores, so an escape that reports success without writing the
    // output cannot pass for a correct read.
    WORD value = 0xBEEF;
    EXPECT_EQ(Send(iEsc, nullptr, 0, &value, sizeof(value)), 1u) << std::hex << iEsc;
    return value;
  }
  // The length counts the terminating NUL, which c_str() supplies behind the last character.
  ULONG SetName(const std::string& name) {
    return Send(kEscJobFileName, name.c_str(), static_cast<ULONG>(name.size() + 1));
  }
  std::string GetName() {
    char name[kJobFileNameBytes];
    // The fill makes an unwritten buffer visible: it comes back as a full run of x, and strnlen
    // stops at the array's end even when no NUL was written.
    std::memset(name, 'x', sizeof(name));
    Send(kEscJobFileName, nullptr, 0, name, sizeof(name));
    return std::string(name, strnlen(name, sizeof(name)));
  }
  // The entry escape addresses an entry by a code one less than a power of two.
  ULONG SetEntry(SHORT code, const std::string& name) {
    // The record is a two-byte code, the name and a NUL. Code 3 with "form3" gives 2 + 5 + 1 = 8
    // bytes; the zero fill already holds the NUL, so only the name's characters are copied.
    std::string record(2 + name.size() + 1, '\0');
    std::memcpy(record.data(), &code, 2);
    std::memcpy(record.data() + 2, name.c_str(), name.size());
    return Send(kEscOverlayEntryName, record.data(), static_cast<ULONG>(record.size()));
  }
  // A read also needs input here, because the two-byte code says which entry is meant. The buffer
  // starts zeroed, so a read that writes nothing gives an empty string.
  std::string GetEntry(SHORT code) {
    char name[kJobFileNameBytes] = {};
    Send(kEscOverlayEntryName, &code, sizeof(code), name, sizeof(name));
    return std::string(name, strnlen(name, sizeof(name)));
  }

  SessionHost host;
  PFN_DrvEscape escape = nullptr;
};

TEST_F(OverlayEscapes, EachEscapeAnswersTheSupportQuery) {
  // The loop relies on the escape codes being consecutive from the mode to the entry name.
  for (ULONG code = kEscJobFileMode; code <= kEscOverlayEntryName; ++code) {
    EXPECT_EQ(Send(ESC_QUERYESCSUPPORT, &code, sizeof(code)), 1u) << std::hex << code;
  }
  const ULONG beyond = kEscOverlayEntryName + 1;
  EXPECT_EQ(Send(ESC_QUERYESCSUPPORT, &beyond, sizeof(beyond)), 0u);
}

TEST_F(OverlayEscapes, ModeAndSelectionAreStoredAndRefusedOutOfRange) {
  EXPECT_EQ(SetWord(kEscJobFileMode, 2), 1u);
  EXPECT_EQ(GetWord(kEscJobFileMode), 2u);
  EXPECT_EQ(SetWord(kEscJobFileMode, 1), 1u) << "a registration";
  EXPECT_EQ(GetWord(kEscJobFileMode), 1u);
  // 257 is 0x101, whose low byte equals the stored 1. A store cut to one byte would read back the
  // same, so the returned 0 is what proves the refusal.
  EXPECT_EQ(SetWord(kEscJobFileMode, 257), 0u);
  EXPECT_EQ(GetWord(kEscJobFileMode), 1u) << "a refused mode changes nothing";

  EXPECT_EQ(SetWord(kEscOverlaySelection, 255), 1u);
  EXPECT_EQ(GetWord(kEscOverlaySelection), 255u);
  // 255 stays stored throughout the loop, so each read after a refusal would show a partial or
  // clamped store.
  for (WORD refused : {WORD{1}, WORD{256}, WORD{300}}) {
    EXPECT_EQ(SetWord(kEscOverlaySelection, refused), 0u) << refused;
    EXPECT_EQ(GetWord(kEscOverlaySelection), 255u) << refused;
  }
  EXPECT_EQ(SetWord(kEscOverlaySelection, 0), 1u) << "no overlay";
  EXPECT_EQ(GetWord(kEscOverlaySelection), 0u);
}

TEST_F(OverlayEscapes, OnlyBareJobFileNamesAreTaken) {
  ASSERT_EQ(SetName("letterhead"), 1u);
  EXPECT_EQ(GetName(), "letterhead");
  for (const char* refused : {"../letterhead", "dir/form", "dir\\form", "C:form", "..", "CON"}) {
    EXPECT_EQ(SetName(refused), 0u) << refused;
    EXPECT_EQ(GetName(), "letterhead") << refused;
  }
  // This name fills the whole buffer size with no NUL inside the length sent, which leaves no room
  // for a terminator.
  const std::string tooLong(kJobFileNameBytes, 'n');
  EXPECT_EQ(Send(kEscJobFileName, tooLong.data(), static_cast<ULONG>(tooLong.size())), 0u);
  EXPECT_EQ(GetName(), "letterhead");
}

TEST_F(OverlayEscapes, EntryNamesAreAddressedByTheirCode) {
  struct Case {
    SHORT code;
    bool taken;
  };
  // 0, 1, 3 and 127 are 1, 2, 4 and 128 less one. 2 does not have that form; 255 does, but lies
  // above the accepted range, and -1 lies below it.
  const Case cases[] = {{0, true}, {1, true}, {3, true}, {127, true}, {2, false}, {255, false}, {-1, false}};
  for (const Case& c : cases) {
    const std::string name = "form" + std::to_string(c.code);
    EXPECT_EQ(SetEntry(c.code, name), c.taken ? 1u : 0u) << c.code;
    if (c.taken) {
      EXPECT_EQ(GetEntry(c.code), name) << c.code;
    }
  }
  // Codes 0 and 1 are different entries: the second store did not overwrite the first.
  EXPECT_EQ(GetEntry(0), "form0");
  // The code is valid here, so the refusal comes from the path in the name, and the earlier
  // "form3" must survive.
  EXPECT_EQ(SetEntry(3, "../escape"), 0u);
  EXPECT_EQ(GetEntry(3), "form3");
}

}  // namespace
