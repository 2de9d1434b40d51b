// The job-attribute packets of a bare stream on the module's test device: the header template
// carries the login codes only when login lines are in force, and the job's secrets and packet
// buffer do not outlive the document.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "encoding/jobattr/jpk_packet.h"
#include "pdl/pclxl/job/job_packets.h"
#include "pdl/pclxl/session/lifecycle_hooks.h"
#include "pdl/pclxl/module/device_info.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "tests/pdl/pclxl/job/job_test_fixture.h"

namespace {

using jobtest::HeaderStyle;
using jobtest::JobDevice;
using xlstream::JobView;

constexpr DWORD kDestinationSecure = 0x10;

void PrintTwoPages(JobDevice& d) {
  ASSERT_TRUE(PDL_StartDoc(d.pdev()));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(PDL_StartPage(d.pdev()));
    EXPECT_TRUE(PDL_SendPage(d.pdev(), nullptr));
  }
  EXPECT_TRUE(PDL_EndDoc(d.pdev(), 0));
}

// The user's answer in the login dialog: its user id and password, accepted.
void AcceptLoginDialog(JobDevice& d, const std::u16string& user, const std::u16string& password) {
  std::vector<BYTE> answer(kIdentityRecordBytes);
  std::memcpy(answer.data() + idrec::kLoginUser, user.data(), user.size() * 2);
  std::memcpy(answer.data() + idrec::kLoginPassword, password.data(), password.size() * 2);
  answer[idrec::kLoginOk] = 1;
  DWORD handled = 0;
  ASSERT_EQ(PDL_Escape(d.pdev(), nullptr, kEscIdentityLogin, kIdentityRecordBytes, answer.data(), 0, nullptr, &handled), 1u);
}

// The codes go with a login the user accepted in its dialog while login lines are in force; an
// id and password the settings hold without a dialog's answer are no login.
TEST(JoinedPackets, EveryPacketCarriesTheJobsLoginCodesOnlyWithAnAcceptedLogin) {
  struct Case {
    DWORD loginMode;
    bool dialog;
    uint32_t user;
    uint32_t password;
  } cases[] = {{2, true, 4711, 1234}, {2, false, 0xFFFF0000u, 0}, {1, false, 0xFFFF0000u, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.loginMode << (c.dialog ? " with the dialog" : ""));
    JobDevice d(HeaderStyle::Bare20);
    ASSERT_TRUE(d.enabled);
    d.dev.SetSettingsField(settings_field::LoginMode, c.loginMode);
    d.dev.SetSettingsWide(settings_field::LoginUserId, u"4711");
    d.dev.SetSettingsWide(settings_field::LoginPassword, u"1234");
    if (c.dialog) AcceptLoginDialog(d, u"4711", u"1234");
    PrintTwoPages(d);
    const JobView v(d.dev.output);
    ASSERT_TRUE(v.ok()) << v.errorText();
    ASSERT_FALSE(v.packets().empty());
    for (const xldump::Packet& p : v.packets()) {
      EXPECT_EQ(p.userCode, c.user) << "opcode " << p.opcode;
      EXPECT_EQ(p.passwordCode, c.password) << "opcode " << p.opcode;
    }
  }
}

TEST(JoinedPackets, TheSecurePasswordIsWipedAtTheJobEnd) {
  JobDevice d(HeaderStyle::Bare20);
  ASSERT_TRUE(d.enabled);
  d.dev.SetSetting(DMPROP_OutputMode_102, kDestinationSecure, 2);
  d.dev.SetSettingsWide(settings_field::SecurePassword, u"4321");
  ASSERT_TRUE(PDL_StartDoc(d.pdev()));
  EXPECT_EQ(std::u16string(d.state()->identity.securePassword), u"4321");
  ASSERT_TRUE(PDL_StartPage(d.pdev()));
  EXPECT_TRUE(PDL_SendPage(d.pdev(), nullptr));
  EXPECT_NE(PDL_JobPacket(d.pdev()), nullptr);
  EXPECT_TRUE(PDL_EndDoc(d.pdev(), 0));
  for (WCHAR c : d.state()->identity.securePassword) EXPECT_EQ(c, 0);
  // The next document reads the password again from its settings.
  ASSERT_TRUE(PDL_StartDoc(d.pdev()));
  EXPECT_EQ(std::u16string(d.state()->identity.securePassword), u"4321");
  EXPECT_TRUE(PDL_EndDoc(d.pdev(), 0));
}

TEST(JoinedPackets, APacketBufferIsMadeFromTheTemplateAndReleased) {
  JobDevice d(HeaderStyle::Bare20);
  ASSERT_TRUE(d.enabled);
  PDL_PrepareJobPacketTemplate(d.pdev());
  JobAttributePacket* p = PDL_JobPacket(d.pdev());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->bytes[0], kJpkMagic0);
  EXPECT_EQ(p->bytes[1], kJpkMagic1);
  // A builder's leftovers behind the header stay; the header is the template again.
  p->bytes[0] = 0;
  p->bytes[kJpkHeaderSize] = 0x5A;
  EXPECT_EQ(PDL_JobPacket(d.pdev()), p);
  EXPECT_EQ(p->bytes[0], kJpkMagic0);
  PDL_ReleaseJobPacket(d.pdev());
  PDL_ReleaseJobPacket(d.pdev());  // nothing left to release
  ASSERT_NE(PDL_JobPacket(d.pdev()), nullptr);
}

// Each device builds its packets in a buffer of its own, however many devices the process holds:
// one device's release leaves the others' buffers and what their builders left in them.
TEST(JoinedPackets, EveryDeviceBuildsInABufferOfItsOwn) {
  constexpr int kDevices = 80;  // more than a fixed table of running jobs would hold
  std::vector<std::unique_ptr<JobDevice>> devices;
  std::vector<JobAttributePacket*> packets;
  for (int i = 0; i < kDevices; ++i) {
    devices.push_back(std::make_unique<JobDevice>(HeaderStyle::Bare20));
    ASSERT_TRUE(devices.back()->enabled);
    PDL_PrepareJobPacketTemplate(devices.back()->pdev());
    JobAttributePacket* p = PDL_JobPacket(devices.back()->pdev());
    ASSERT_NE(p, nullptr) << "device " << i;
    p->bytes[kJpkHeaderSize] = static_cast<BYTE>(i);
    packets.push_back(p);
  }
  PDL_ReleaseJobPacket(devices[0]->pdev());
  for (int i = 1; i < kDevices; ++i) {
    EXPECT_EQ(PDL_JobPacket(devices[i]->pdev()), packets[i]);
    EXPECT_EQ(packets[i]->bytes[kJpkHeaderSize], static_cast<BYTE>(i));
  }
}

}  // namespace
