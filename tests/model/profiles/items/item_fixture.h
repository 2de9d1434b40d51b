// A fake device whose packet output is captured and decoded: the item operations write through
// the packet seam into `out`, and `Packets()` reads it back with the stream decoder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/jobattr/jpk_items.h"  // the attributes the tests look for
#include "model/profiles/jpk_output.h"
#include "contracts/config/paper_records.h"
#include "model/profiles/job_view.h"
#include "support/profiles/fake_profile_device.h"
#include "tools/xldump/xl_decoder.h"

namespace items_test {

struct ItemDevice : profiles_test::FakeDevice {
  ItemDevice();
  JobAttributePacket packet{};
  std::vector<BYTE> out;
  // The job-section run the device is in: its packet is `packet`, its sink writes into `out`.
  JobView view{};
  JobSink sink{};
  JobControl control{};
  // The view's values the tests set.
  BYTE& specialJob = view.specialJob;
  DWORD& pageMediaFlag = view.pageMediaFlag;
  USHORT& pageMediaType = view.pageMediaType;
  ModelGeneralBlock general{};
  ModelOpsTable ops{};
  DWORD& paper256 = view.paper256Flag;
  const WCHAR*& password = view.securePassword;  // null: none supplied
  WCHAR (&machineName)[kJobMachineNameChars] = view.jobMachineName;
  WCHAR (&computerName)[kJobComputerNameChars] = view.wideComputerName;
  DWORD& osMajor = view.osMajorVersion;
  DWORD& jobIdentity = view.jobIdentity;
  DWORD& jobId = view.spoolerJobId;
  DWORD& identityCode = view.identityCode;
  LONG& copies = view.copies;
  BYTE& selectedMailbox = view.selectedMailbox;
  const CHAR*& documentName = view.documentName;
  const CHAR*& jobName = view.shortJobName;
  WORD& langId = view.systemLanguage;
  DWORD flushes = 0;  // blocks the items asked to be sent
  std::vector<std::u16string> failures;
  BYTE finishingStored[kJobFinishingListBytes] = {};  // the module's last finishing list
  DWORD pagesSinceSetup = 0;
  BOOL& copyMode = view.copyModeSet;
  DWORD& storedJobCopies = view.storedJobCopies;
  BYTE& resetMode = view.resetMode;
  // The page being started.
  DWORD& icmMethod = view.page.icmMethod;
  SHORT& duplex = view.page.duplex;
  DWORD& pageKindCount = view.page.headerCount;
  BYTE& pageKind = view.page.headerKind;
  BOOL& pageExtentKnown = view.page.extentKnown;
  LONG (&pageExtentDots)[2] = view.page.extentDots;

  // A name of the view, cut to its buffer.
  template <size_t N>
  static void SetName(WCHAR (&field)[N], std::u16string_view name) {
    const size_t n = std::min(name.size(), N - 1);
    std::copy_n(name.begin(), n, field);
    field[n] = 0;
  }

  ItemDevice(const ItemDevice&) = delete;
  ItemDevice& operator=(const ItemDevice&) = delete;
  std::vector<xldump::Packet> Packets() const;
};

class ItemTest : public testing::Test {};

// The value bytes of the only attribute of the only packet; fails the test otherwise.
std::vector<uint8_t> OnlyValue(const ItemDevice& dev, uint16_t attribute);

}  // namespace items_test
