// A fake device whose packet output is captured and decoded: the item operations write through
// the packet seam into `out`, and `Packets()` reads it back with the stream decoder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/jobattr/jpk_items.h"  // the attributes the tests look for
#include "model/profiles/jpk_output.h"
#include "model/profiles/job_view.h"
#include "tests/support/profiles/fake_profile_device.h"
#include "tools/xldump/xl_decoder.h"

namespace items_test {

struct ItemDevice : profiles_test::FakeDevice {
  ItemDevice();
  JobAttributePacket packet{};
  std::vector<BYTE> out;
  BYTE specialJob = 0;
  DWORD pageMediaFlag = 0;
  USHORT pageMediaType = 0;
  ModelGeneralBlock general{};
  ModelOpsTable ops{};
  DWORD paper256 = 0;
  std::u16string password;  // empty: none supplied
  bool passwordSupplied = false;
  std::u16string machineName;
  bool hasMachineName = false;
  std::u16string computerName;
  DWORD osMajor = 10;
  DWORD jobIdentity = 0;
  DWORD jobId = 0;
  DWORD identityCode = 0;
  LONG copies = 1;
  BYTE selectedMailbox = 0;
  std::string documentName;
  std::string jobName;
  WORD langId = 0x409;
  DWORD flushes = 0;  // blocks the items asked to be sent
  std::vector<std::u16string> failures;
  std::vector<BYTE> finishingStored;
  DWORD pagesSinceSetup = 0;
  bool copyMode = false;
  DWORD storedJobCopies = 0;
  BYTE resetMode = 0;
  // The job-section run the device is in: its packet is `packet`, its sink writes into `out`.
  JobView view{};
  JobSink sink{};
  JobControl control{};

  ItemDevice(const ItemDevice&) = delete;
  ItemDevice& operator=(const ItemDevice&) = delete;
  std::vector<xldump::Packet> Packets() const;
};

class ItemTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The value bytes of the only attribute of the only packet; fails the test otherwise.
std::vector<uint8_t> OnlyValue(const ItemDevice& dev, uint16_t attribute);

}  // namespace items_test
