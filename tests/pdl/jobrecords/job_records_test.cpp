// Job and page information records, raised through the module's primitive 42 as the vector
// layer calls it and read back with a plain little-endian reader of the record layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "contracts/device/pdl_interface.h"
#include "contracts/function_cast.h"
#include "pdl/jobrecords/job_records.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "support/pdl/fake_core_device.h"

namespace {

using pdltest::FakeCoreDevice;
using PrimitiveFn = void (*)(PDEV*, DWORD, LONG_PTR, va_list*);

// One record as written: its bytes, one output write each.
struct Record {
  std::vector<BYTE> bytes;
  // Puts four bytes together with the lowest first, whatever the byte order of the host. Reading
  // through at() makes a record that is too short throw instead of yielding stray memory.
  uint32_t word(size_t at) const {
    return static_cast<uint32_t>(bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 | bytes.at(at + 3) << 24);
  }
  int32_t sword(size_t at) const { return static_cast<int32_t>(word(at)); }
  // Reads a field of fixed width and cuts it at the first zero byte. A field filled to the end has
  // no zero, find then returns npos and the full width comes back. The caller must make sure that
  // the field lies inside the record.
  std::string text(size_t at, size_t field) const {
    std::string s(reinterpret_cast<const char*>(bytes.data() + at), field);
    return s.substr(0, s.find('\0'));
  }
};

// SetUp enables the fake device and looks up primitive 42, and Raise calls it and returns what was
// written. Tests prepare the module state through s() and the device setters, raise an event and
// check the records by byte offset.
class JobRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dev.EnableForJob());
    FunctionTableRecord table{};
    ASSERT_TRUE(PDL_QueryInterface(nullptr, PDL_TABLE_PRIMITIVES, 0, sizeof(table), &table));
    for (DWORD i = 0; i < table.cPairs; ++i) {
      if (table.pPairs[i].iIndex == 42) primitive = EntryAs<PrimitiveFn>(table.pPairs[i].pfn);
    }
    // Raise calls this pointer without checking it, so a missing entry has to end the test here.
    ASSERT_NE(primitive, nullptr) << "primitive 42 is in the module's table";
  }
  void TearDown() override {
    // Has to come first: it takes the pointer to the fixture's own general block out of the module
    // state before the reset and the disable run.
    TearDownGeneral();
    PDL_EndDocReset(dev.pdev());
    dev.Disable();
  }
  // Empties the captured output first, so the result holds the records of this event alone. The
  // write sizes then cut the byte stream back into separate writes, which means a record sent in
  // two writes would show up as two records.
  std::vector<Record> Raise(DWORD event, LONG_PTR argument = 0) {
    dev.output.clear();
    dev.writeSizes.clear();
    primitive(dev.pdev(), event, argument, nullptr);
    std::vector<Record> records;
    size_t at = 0;
    for (DWORD size : dev.writeSizes) {
      records.push_back({std::vector<BYTE>(dev.output.begin() + at, dev.output.begin() + at + size)});
      at += size;
    }
    return records;
  }
  // Copies the terminating zero as well, so the field needs room for one character more than the
  // text.
  static void SetWide(WCHAR* field, const std::u16string& text) {
    std::memcpy(field, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  }
  PdlModuleState* s() { return dev.state(); }
  // The model's general block with the extended job record switched on or off.
  void ExtendedRecord(bool on) {
    // Works on a copy, so the model's own block keeps its flags. Call it once per test at most: a
    // second call would save the address of the copy as the original, and TearDownGeneral could no
    // longer restore the real one.
    general_ = *dev.state()->profile.general;
    general_.flags = on ? (general_.flags | 0x1) : (general_.flags & ~0x1u);
    original_ = dev.state()->profile.general;
    dev.state()->profile.general = &general_;
  }
  void TearDownGeneral() {
    // A null pointer means that no block was exchanged, so tests that do not call ExtendedRecord
    // pass through without effect.
    if (original_ != nullptr) dev.state()->profile.general = original_;
    original_ = nullptr;
  }
  ModelGeneralBlock general_{};
  ModelGeneralBlock* original_ = nullptr;

  FakeCoreDevice dev;
  PrimitiveFn primitive = nullptr;
};

TEST_F(JobRecords, MarkerEventsWriteTheirTypeInABlockOfTheirSize) {
  struct Case {
    DWORD event;
    uint32_t type;
    size_t size;
  };
  // Type numbers repeat across events and are told apart by size: type 1 comes in 16 bytes for
  // 302, 8 bytes for 303 and 32 bytes for 334. That is why the size is compared as well as the
  // type.
  const Case cases[] = {{302, 1, 16}, {303, 1, 8},  {304, 2, 8},  {306, 2, 16}, {307, 3, 16}, {308, 4, 16},
                        {309, 5, 16}, {310, 6, 16}, {322, 6, 32}, {323, 7, 32}, {324, 8, 32}, {327, 2, 32},
                        {328, 3, 32}, {334, 1, 32}, {336, 7, 16}, {337, 8, 16}, {340, 10, 16}};
  for (const Case& c : cases) {
    const auto records = Raise(c.event);
    ASSERT_EQ(records.size(), 1u) << c.event;
    ASSERT_EQ(records[0].bytes.size(), c.size) << c.event;
    EXPECT_EQ(records[0].word(0), c.type) << c.event;
    // Everything behind the type word must be zero, so leftover memory in a block would be
    // noticed.
    EXPECT_TRUE(std::all_of(records[0].bytes.begin() + 4, records[0].bytes.end(), [](BYTE b) { return b == 0; }))
        << c.event;
  }
}

TEST_F(JobRecords, ArgumentsAndZeroBlocks) {
  auto r = Raise(7, 0xFFFE);  // a signed 16-bit -2, widened
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].word(0), 11u);
  EXPECT_EQ(r[0].sword(4), -2);
  // This event passes its argument on with all 32 bits, unlike event 7 above, which takes 16 bits
  // and extends the sign.
  r = Raise(326, 0x12345678);
  EXPECT_EQ(r[0].word(0), 5u);
  EXPECT_EQ(r[0].word(4), 0x12345678u);
  r = Raise(312);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].bytes, std::vector<BYTE>{0}) << "exactly one zero byte as its own block";
  r = Raise(314);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].bytes, std::vector<BYTE>(32, 0));
  // The low byte 0xA5 is expected back as 0x5A.
  s()->device.profileWord = 0x00A5;
  r = Raise(301);
  EXPECT_EQ(r[0].word(4), 0x5Au) << "the two halves of the low byte swapped";
  s()->job.jobPagesTotal = 17;
  r = Raise(332);
  EXPECT_EQ(r[0].word(0), 0u);
  EXPECT_EQ(r[0].word(4), 17u);
  EXPECT_TRUE(Raise(25).empty()) << "an event without a record writes nothing";
  EXPECT_TRUE(Raise(9, 3).empty()) << "no overlay of that index";
}

TEST_F(JobRecords, JobRecordSetAroundTheDocumentName) {
  // Switched off so that the extended record does not add to the counts checked below.
  ExtendedRecord(false);
  dev.copies = 3;
  auto r = Raise(311);
  ASSERT_EQ(r.size(), 2u) << "no document name: the job record twice";
  EXPECT_EQ(r[0].bytes.size(), 128u);
  EXPECT_EQ(r[0].bytes, r[1].bytes);
  EXPECT_EQ(r[0].word(0), 1u);
  EXPECT_EQ(r[0].word(4), 1u);
  EXPECT_EQ(r[0].word(12), 3u) << "the copy count";
  EXPECT_EQ(r[0].word(32), 0u) << "no login";

  const std::string name = std::string(300, 'd');
  // The module state takes a plain pointer, so the name needs a writable, terminated buffer that
  // outlives the call. The pointer is cleared right after Raise, before this buffer goes away and
  // before TearDown resets the document.
  std::vector<char> copy(name.begin(), name.end());
  copy.push_back(0);
  s()->job.documentNameA = copy.data();
  r = Raise(311);
  s()->job.documentNameA = nullptr;
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].bytes, r[2].bytes);
  // The name record sits between two equal job records. Its text field starts at 12 and is 256
  // bytes wide, so a name of 300 characters keeps 255 and a terminator. The job name at 96 fills
  // its 32 bytes completely and has none.
  ASSERT_EQ(r[1].bytes.size(), 270u);
  EXPECT_EQ(r[1].word(0), 2u);
  EXPECT_EQ(r[1].text(12, 256), std::string(255, 'd')) << "cut to 255 characters in its field";
  EXPECT_EQ(r[0].text(96, 32), std::string(32, 'd')) << "the job name is the document's, at most 32 characters";
}

TEST_F(JobRecords, LoginValuesAreNumbersHeldToTheirRange) {
  ExtendedRecord(false);
  dev.SetSettingsField(settings_field::LoginMode, 2);
  struct Case {
    std::u16string user, password;
    int32_t userValue, passwordValue;
  };
  // Parsing stops at the first character that is not a digit, so "-56x7" gives -56 and "abc" gives
  // 0, and a leading plus is accepted. The 33 nines are far beyond 32 bits and are held at the
  // largest and smallest value.
  const Case cases[] = {
      {u"1234", u"-56x7", 1234, -56},
      {u"+9", u"12", 9, 12},
      {std::u16string(33, u'9'), u"-" + std::u16string(33, u'9'), 0x7FFFFFFF, -0x7FFFFFFF - 1},
      {u"42", u"abc", 42, 0},
  };
  for (const Case& c : cases) {
    // Cut to the size of the identity field first, because SetWide does not check the length.
    SetWide(s()->identity.loginUser, c.user.substr(0, kPdlIdentityChars));
    SetWide(s()->identity.loginPassword, c.password.substr(0, kPdlIdentityChars));
    const auto r = Raise(311);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r[0].sword(24), c.userValue);
    EXPECT_EQ(r[0].sword(28), c.passwordValue);
    EXPECT_EQ(r[0].word(32), 1u);
    const auto dest = Raise(331);
    ASSERT_EQ(dest.size(), 1u);
    ASSERT_EQ(dest[0].bytes.size(), 480u);
    EXPECT_EQ(dest[0].sword(4), c.userValue);
  }
  // The login mode is still 2, so it is the empty user name that counts as no login. The
  // destination record then carries -1, not 0, which would look like a user number.
  std::memset(s()->identity.loginUser, 0, sizeof(s()->identity.loginUser));
  EXPECT_EQ(Raise(331)[0].word(4), 0xFFFFFFFFu) << "no login: the destination names no user";
}

TEST_F(JobRecords, ExtendedRecordCarriesTheMailboxSetAndTheSecurePrintValues) {
  ExtendedRecord(true);
  dev.SetSetting(DMPROP_OutputMode_102, 4, 2);
  dev.SetPrivateField(private_field::JobInfoSource, 1);
  // The mailbox set is a bitmap of 32 bytes at offset 96, where number n is bit n % 8 of byte 96 +
  // n / 8. Numbers 0 and 7 give 0x01 | 0x80 = 0x81 in the first byte, and 255 gives 0x80 in byte
  // 127.
  s()->identity.mailboxList[0] = 0;
  s()->identity.mailboxList[1] = 7;
  s()->identity.mailboxList[2] = 255;
  s()->identity.mailboxCount = 3;
  auto r = Raise(311);
  ASSERT_EQ(r.size(), 3u);
  const Record& ext = r[2];
  EXPECT_EQ(ext.word(0), 20u);
  EXPECT_EQ(ext.word(4), 4u) << "the mailbox destination";
  EXPECT_EQ(ext.word(20), 3u);
  EXPECT_EQ(ext.bytes[96], 0x81) << "numbers 0 and 7";
  EXPECT_EQ(ext.bytes[127], 0x80) << "number 255";
  for (size_t i = 97; i < 127; ++i) EXPECT_EQ(ext.bytes[i], 0) << i;

  // Output mode 0x10 replaces the mailbox destination. The user and job name then appear in the
  // job record, and the password in the extended one.
  dev.SetSetting(DMPROP_OutputMode_102, 0x10, 2);
  SetWide(s()->identity.secureUser, u"alice");
  SetWide(s()->identity.securePassword, u"4711");
  SetWide(s()->identity.secureUser2, u"payroll");
  r = Raise(311);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].text(64, 32), "alice");
  EXPECT_EQ(r[0].text(96, 32), "payroll") << "the secure-print job name";
  EXPECT_EQ(r[2].text(64, 32), "4711") << "the password reaches the stream";
  EXPECT_EQ(r[2].word(4), 1u);
}

TEST_F(JobRecords, PageSetupOnlyOnceAPageStarted) {
  EXPECT_TRUE(Raise(333).empty());
  // A page count above zero is what lets the event write its record; the same event wrote nothing
  // before.
  s()->counters.pagesInJob = 2;
  // Starts at 2 so that the last check can show the event setting it back to 0.
  s()->job.sheetCounterB = 2;
  dev.SetSetting(DMPROP_PageOptionFlags_110, 1, 4);
  const auto r = Raise(333);
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].bytes.size(), 96u);
  EXPECT_EQ(r[0].word(4), 2u) << "duplex";
  EXPECT_EQ(r[0].word(16), 3u) << "monochrome";
  EXPECT_EQ(r[0].word(24), 1u) << "one copy";
  EXPECT_EQ(s()->job.sheetCounterB, 0u);
}

TEST(JobRecordNumbers, ParsingStopsAtTheFirstOtherCharacterAndWithinTheBuffer) {
  EXPECT_EQ(PDL_ParseRecordNumber("-12a3", 5), -12);
  // The text need not be terminated: parsing ends after three characters although more digits
  // follow.
  EXPECT_EQ(PDL_ParseRecordNumber("123456", 3), 123) << "bounded by the size";
  EXPECT_EQ(PDL_ParseRecordNumber(nullptr, 4), 0);
  // One more than the largest signed 32-bit value, so it is held at 2147483647. The negative
  // number below is exactly the smallest value, written as a subtraction because 2147483648 does
  // not fit an int literal.
  EXPECT_EQ(PDL_ParseRecordNumber("2147483648", 10), 0x7FFFFFFF);
  EXPECT_EQ(PDL_ParseRecordNumber("-2147483648", 11), -0x7FFFFFFF - 1);
}

}  // namespace
