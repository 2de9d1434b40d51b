// Job identity and accounting items decoded from what they send.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "contracts/config/devmode_items.h"
#include "encoding/jobattr/jpk_items.h"
#include "model/profiles/items.h"
#include "model/profiles/items_fields.h"
#include "plat/kernel_control.h"
#include "tests/model/profiles/items/item_fixture.h"
#include "support/xlstream/xl_packet_readers.h"
#include "support/profiles/bound_variants.h"

namespace items_test {
namespace {

// Checks the job identity, password, document name and accounting items by decoding the bytes they
// send. A test prepares an ItemDevice, passes its packet to one class variant and reads the result
// back from the device's output. An item given the device's own packet writes it out at once,
// while an item given an open list only appends to it, and the caller finishes and sends the list.
// Several tests also require that nothing is sent, or that a password leaves no trace after a
// failure.
XL_BOUND_VARIANT_ARGS(MOPE_MOP_JobIdentity, MOP_JobIdentity_C10)
XL_BOUND_VARIANT_ARGS(MOPE_MOP_JobIdentity, MOP_JobIdentity_C31)
XL_BOUND_VARIANT_ARGS(MOPE_MOP_DocumentName, MOP_DocumentName_C10)
XL_BOUND_VARIANT_ARGS(MOPE_MOP_DocumentName, MOP_DocumentName_C31)
XL_BOUND_VARIANT_ARGS(MOPE_MOP_DocumentName, MOP_DocumentName_C35)

using Bytes = std::vector<uint8_t>;
class Identity : public ItemTest {};

// One row holds the three inputs that choose the destination, then the mode byte and the value
// expected on the wire. The same inputs can differ by class: mode 1 with both file settings at 1
// gives 0x11 in class 9 and 1 in class 18.
struct DestinationCase {
  const char* name;
  void (*op)(PDEV*, JobAttributePacket*);
  WORD mode;
  BYTE jobFileMode;
  WORD docNameMode;
  BYTE wireMode;
  DWORD wireValue;
};

TEST_F(Identity, JobDestination) {
  const DestinationCase cases[] = {
      {"C09 registration", MOP_JobDestination_C09, 1, 1, 1, 0x11, 0},
      {"C18 print", MOP_JobDestination_C18, 1, 1, 1, 1, 0},
      {"C09 mailbox", MOP_JobDestination_C09, 4, 0, 0, 3, 0x80000007},
      {"C18 mailbox", MOP_JobDestination_C18, 4, 0, 0, 3, 0x03EA0007},
      {"C09 mode 0x100", MOP_JobDestination_C09, 0x100, 0, 0, 0x00, 0},
      {"C18 mode 0x40", MOP_JobDestination_C18, 0x40, 0, 0, 4, 0},
      {"C09 secure", MOP_JobDestination_C09, 0x10, 0, 0, 1, 0},
  };
  for (const DestinationCase& c : cases) {
    SCOPED_TRACE(c.name);
    ItemDevice dev;
    dev.SetProperty(DMPROP_OutputMode_102, c.mode, 2);
    dev.SetProperty(DMPROP_JobFileMode_312, c.jobFileMode, 1);
    dev.SetSettings(settings_field::DocNameMode, c.docNameMode);
    // Set for every row, though only the mailbox rows may send it. Class 9 puts 7 under the top
    // bit, giving 0x80000007; class 18 puts it in the low word under 0x03EA, giving 0x03EA0007.
    // The other rows must send value 0.
    dev.SetProperty(DMPROP_StoredJobMode_332, 7, 1);
    c.op(dev.pdev(), &dev.packet);
    auto packets = dev.Packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].opcode, 17);
    xlstream::PacketValueReader r(packets[0].data);
    // Steps over the first four bytes of the packet; the mode byte and the four-byte value follow
    // in this order.
    r.dword();
    EXPECT_EQ(r.byte(), c.wireMode);
    EXPECT_EQ(r.dword(), c.wireValue);
    EXPECT_EQ(dev.flushes, 1u);
  }
}

TEST_F(Identity, SecureKindAndPasswordByPhase) {
  {
    SCOPED_TRACE("no password supplied");
    ItemDevice dev;
    dev.SetProperty(DMPROP_OutputMode_102, 0x10, 2);
    // The caller runs every phase in order, and the item chooses when to send. OnlyValue requires
    // a single packet, so the kind must go out in one phase and not be repeated in the others.
    for (DWORD phase : {0u, 1u, 2u}) MOP_SecureJobKind_C09(dev.pdev(), &dev.packet, phase);
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::SecureJobKind), Bytes{4});
  }
  {
    SCOPED_TRACE("password at phase 2");
    ItemDevice dev;
    dev.SetProperty(DMPROP_OutputMode_102, 0x10, 2);
    // With a password the kind changes from 4 to 6 and a second packet follows, holding the length
    // 7 and one byte for each character.
    dev.password = u"1234567";
    for (DWORD phase : {0u, 1u, 2u}) MOP_SecureJobKind_C09(dev.pdev(), &dev.packet, phase);
    auto packets = dev.Packets();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].attributes[0].value, Bytes{6});
    EXPECT_EQ(packets[1].attributes[0].id, jpk_attribute::SecurePassword);
    EXPECT_EQ(packets[1].attributes[0].value, (Bytes{7, '1', '2', '3', '4', '5', '6', '7'}));
  }
  {
    SCOPED_TRACE("class 18 sends at phases 0 and 1");
    ItemDevice dev;
    MOP_SecureJobKind_C18(dev.pdev(), &dev.packet, 0);
    EXPECT_TRUE(dev.out.empty());
    MOP_SecureJobKind_C18(dev.pdev(), &dev.packet, 1);
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::SecureJobKind), Bytes{4});
  }
  {
    SCOPED_TRACE("class 50 never sends the password");
    ItemDevice dev;
    dev.SetProperty(DMPROP_OutputMode_102, 0x10, 2);
    // Class 50 still reports kind 6 for a supplied password, but sends no password packet and
    // records no failure.
    dev.password = u"12345678901";
    MOP_SecureJobKind_C50(dev.pdev(), &dev.packet, 2);
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::SecureJobKind), Bytes{6});
    EXPECT_TRUE(dev.failures.empty());
  }
}

TEST_F(Identity, LongPasswordFailsTheJobAndIsNeverSent) {
  ItemDevice dev;
  dev.SetProperty(DMPROP_OutputMode_102, 0x10, 2);
  // These 13 characters are too many for class 9, which fails the job instead of cutting the
  // password short.
  dev.password = u"secret-longer";
  // Clears events left by earlier work, so that the check for no events below covers this call
  // alone.
  XlClearRecordedEvents();
  MOP_SecureJobKind_C09(dev.pdev(), &dev.packet, 2);
  EXPECT_TRUE(dev.out.empty());
  ASSERT_EQ(dev.failures.size(), 1u);
  EXPECT_EQ(dev.failures[0].find(u"secret"), std::u16string::npos);
  EXPECT_TRUE(XlRecordedEvents().empty());
  // Nothing of the password stays in the packet buffer.
  const char* needle = "secret";
  // std::search returns the end of the range when nothing is found. The whole buffer is searched,
  // not just the part in use, because leftovers could lie beyond the packet's current size.
  EXPECT_EQ(std::search(dev.packet.bytes, dev.packet.bytes + sizeof dev.packet.bytes, needle, needle + 6),
            dev.packet.bytes + sizeof dev.packet.bytes);
}

TEST_F(Identity, MachineNameLosesOnlyLeadingBackslashes) {
  // In the source each pair of backslashes is one character. A backslash inside the name stays, as
  // in X\Y. The last name has 19 letters after its two backslashes and is cut to 15.
  const std::pair<const char16_t*, const char16_t*> cases[] = {{u"\\\\HOST", u"HOST"},
                                                               {u"AB", u"AB"},
                                                               {u"ABC", u"ABC"},
                                                               {u"\\\\\\X\\Y", u"X\\Y"},
                                                               {u"\\\\ABCDEFGHIJKLMNOPQRS", u"ABCDEFGHIJKLMNO"}};
  for (auto [in, expected] : cases) {
    WCHAR out[16];
    // The limit of 15 does not count the terminator, hence the buffer of 16.
    PRF_TrimMachineName(in, out, 15);
    EXPECT_EQ(std::u16string(out), std::u16string(expected));
  }
}

TEST_F(Identity, IdentityRecord) {
  ItemDevice dev;
  dev.osMajor = 10;
  dev.jobIdentity = 0xABC;
  dev.jobId = 255;
  ItemDevice::SetName(dev.machineName, u"\\\\CLIENT01");
  ItemDevice::SetName(dev.computerName, u"SERVER");
  // The value is 64 bytes: 16 leading bytes, then three text fields of 16. The first field holds
  // two numbers of eight hex digits, 0xABC as 00000abc and 255 as 000000ff, and fills its space
  // without a terminator. The names end at a zero byte, so they are read as C strings from offsets
  // 16 and 32.
  MOP_JobIdentity_C31(dev.pdev(), &dev.packet);
  Bytes v = OnlyValue(dev, jpk_attribute::JobIdentityRecord);
  ASSERT_EQ(v.size(), 64u);
  std::string record(v.begin() + 16, v.end());
  EXPECT_EQ(record.substr(0, 16), "00000abc000000ff");
  EXPECT_EQ(std::string(record.c_str() + 16), "CLIENT01");
  EXPECT_EQ(std::string(record.c_str() + 32), "SERVER");

  ItemDevice v6;
  v6.osMajor = 0;  // query failed: taken as 6
  // The same identity as above, yet version 6 sends it as eight zeros.
  v6.jobIdentity = 0xABC;
  MOP_JobIdentity_C31(v6.pdev(), &v6.packet);
  Bytes w = OnlyValue(v6, jpk_attribute::JobIdentityRecord);
  EXPECT_EQ(std::string(w.begin() + 16, w.begin() + 24), "00000000");
  EXPECT_EQ(w[16 + 16], 0);  // no machine name
  EXPECT_EQ(w[16 + 32], 0);  // no computer name

  ItemDevice c10;
  MOP_JobIdentity_C10(c10.pdev(), &c10.packet);
  EXPECT_TRUE(c10.out.empty());
}

TEST_F(Identity, SmallItems) {
  {
    ItemDevice dev;
    dev.documentName = "Report";
    // The language changes the second byte: 34 here, against 3 in the class 31 case below, where
    // none is set. The length byte 6 comes next.
    dev.langId = 0x0412;
    MOP_DocumentName_C35(dev.pdev(), &dev.packet);
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::DocumentName), (Bytes{0, 34, 6, 'R', 'e', 'p', 'o', 'r', 't'}));
  }
  {
    ItemDevice dev;
    dev.documentName = "R";
    MOP_DocumentName_C10(dev.pdev(), &dev.packet);
    EXPECT_TRUE(dev.out.empty());
    MOP_DocumentName_C31(dev.pdev(), &dev.packet);
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::DocumentName), (Bytes{0, 3, 1, 'R'}));
  }
  {
    ItemDevice dev;
    MOP_StrItem10(dev.pdev(), &dev.packet);
    EXPECT_TRUE(dev.out.empty());
    dev.identityCode = 0x01020304;
    MOP_StrItem10(dev.pdev(), &dev.packet);
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::AccountingValue), (Bytes{1, 2, 3, 4}));
  }
  {
    ItemDevice dev;
    // 0x10005 is 65541, too large for the two-byte field. Without flag 0x20000 the item sends 1;
    // with it the low 16 bits go out, which are 5.
    dev.copies = 0x10005;
    MOP_JobCopies_C10(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::Copies), (Bytes{0, 1}));
    ItemDevice perJob;
    perJob.copies = 0x10005;
    perJob.SetProperty(DMPROP_DeviceFlags_100, 0x20000, 4);
    MOP_JobCopies_C10(perJob.pdev());
    EXPECT_EQ(OnlyValue(perJob, jpk_attribute::Copies), (Bytes{0, 5}));
  }
  {
    ItemDevice dev;
    MOP_StrItem1E(dev.pdev());
    Bytes v = OnlyValue(dev, jpk_attribute::BlankRecords);
    // One byte for the number of records, then three records of 43 bytes, 130 in all. Offset 11 is
    // 1 + 4 + 4 + 2, the length byte of the first record.
    ASSERT_EQ(v.size(), 1u + 3 * (4 + 4 + 2 + 1 + 32));
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[11], 32);
  }
  {
    DWORD value = 0x11223344;
    ItemDevice dev;
    MOP_StrItem08(dev.pdev(), &dev.packet, &value);
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::IdentityValue), (Bytes{0x11, 0x22, 0x33, 0x44}));
    ItemDevice v6;
    // Version 6 replaces the value with zeros, as it does for the number in the identity record.
    v6.osMajor = 6;
    MOP_StrItem08(v6.pdev(), &v6.packet, &value);
    EXPECT_EQ(OnlyValue(v6, jpk_attribute::IdentityValue), (Bytes{0, 0, 0, 0}));
  }
  for (auto [mode, wire] : {std::pair<USHORT, BYTE>{0x40, 0x4B}, {1, 0x32}}) {
    ItemDevice dev;
    MOP_StrItem11(dev.pdev(), &dev.packet, mode);
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::OutputModeByte), Bytes{wire});
  }
}

TEST_F(Identity, ItemsInsideAnOpenListAreAppendedNotWritten) {
  ItemDevice dev;
  // The list is allocated with calloc through this callback, so the test has to release it with
  // std::free.
  JpkListHeap heap{[](void*, SIZE_T size) { return std::calloc(1, size); }, nullptr};
  JobAttributePacket* list = JPK_BuildModeList(dev.packet.bytes, 1, nullptr, heap);
  dev.documentName = "Doc";
  MOP_DocumentName_C31(dev.pdev(), list);
  MOP_StrItem11(dev.pdev(), list, 1);
  EXPECT_TRUE(dev.out.empty());
  // Finishing the list gives its size but sends nothing. The test copies the bytes to the output
  // itself so that Packets can decode them. The first of the three attributes comes from building
  // the list, the other two from the items.
  DWORD size = JPK_FinishList(list);
  dev.out.assign(list->bytes, list->bytes + size);
  auto packets = dev.Packets();
  ASSERT_EQ(packets.size(), 1u);
  ASSERT_EQ(packets[0].attributes.size(), 3u);
  EXPECT_EQ(packets[0].attributes[1].id, jpk_attribute::DocumentName);
  EXPECT_EQ(packets[0].attributes[2].id, jpk_attribute::OutputModeByte);
  std::free(list);
}

}  // namespace
}  // namespace items_test
