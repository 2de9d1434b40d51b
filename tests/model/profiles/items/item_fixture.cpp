#include "tests/model/profiles/items/item_fixture.h"

#include <algorithm>

namespace items_test {
namespace {

ItemDevice* AsItem(PDEV* d) { return reinterpret_cast<ItemDevice*>(d); }
// The calls without a device (computer name, language) answer for the newest device.
ItemDevice* g_current = nullptr;

const JpkOutput kOutput = {
    [](PDEV* d, WCHAR* buffer, DWORD chars) -> BOOL {
      ItemDevice* dev = AsItem(d);
      if (!dev->passwordSupplied || dev->password.size() + 1 > chars) return FALSE;
      std::copy(dev->password.begin(), dev->password.end(), buffer);
      buffer[dev->password.size()] = 0;
      return TRUE;
    },
    [](PDEV* d) -> const CHAR* { return AsItem(d)->documentName.c_str(); },
    [](PDEV* d) -> const CHAR* { return AsItem(d)->jobName.c_str(); },
    [](PDEV* d, WCHAR* buffer, DWORD chars) -> BOOL {
      ItemDevice* dev = AsItem(d);
      if (!dev->hasMachineName || dev->machineName.size() + 1 > chars) return FALSE;
      std::copy(dev->machineName.begin(), dev->machineName.end(), buffer);
      buffer[dev->machineName.size()] = 0;
      return TRUE;
    },
    [](LPWSTR buffer, DWORD* chars) -> BOOL {
      const std::u16string& name = g_current->computerName;
      if (name.empty() || name.size() + 1 > *chars) return FALSE;
      std::copy(name.begin(), name.end(), buffer);
      buffer[name.size()] = 0;
      *chars = static_cast<DWORD>(name.size());
      return TRUE;
    },
    [](PDEV* d, const BYTE* records, DWORD count) { AsItem(d)->finishingStored.assign(records, records + 4 * count); },
    [](PDEV*, USHORT paper, DWORD dims[2]) -> BOOL {
      dims[0] = paper == 9 ? 2100 : 2970;
      dims[1] = paper == 9 ? 2970 : 4200;
      return TRUE;
    },
};

ItemDevice* Of(void* stream) { return static_cast<ItemDevice*>(stream); }

}  // namespace

ItemDevice::ItemDevice() {
  g_current = this;
  JPK_SetOutput(pdev(), &kOutput);
  view.device = pdev();
  view.packet = &packet;
  view.osMajorVersion = 10;
  view.systemLanguage = 0x409;
  view.copies = 1;
  sink = JobSink{this,
                 [](void* d, const BYTE* bytes, DWORD size) { Of(d)->out.insert(Of(d)->out.end(), bytes, bytes + size); },
                 nullptr,
                 [](void* d) { ++Of(d)->flushes; },
                 [](void* d) { return static_cast<DWORD>(Of(d)->out.size()); },
                 nullptr,
                 nullptr,
                 &pagesSinceSetup,
                 [](void* d, const WCHAR* reason) { Of(d)->failures.push_back(reason); }};
  control = JobControl{&view, &sink};
  JPK_SetControl(pdev(), &control);
  JPK_InitHeader(packet.bytes, 0, 0, 0, 0);
  profile.general = &general;
  profile.ops = &ops;
}

std::vector<xldump::Packet> ItemDevice::Packets() const {
  xldump::Decoding d = xldump::Decode(std::span<const uint8_t>(out.data(), out.size()));
  EXPECT_TRUE(d.ok()) << (d.errors.empty() ? "" : d.errors[0].reason);
  return d.packets;
}

void ItemTest::SetUp() {
  profiles_test::InstallFakeServices();
}

void ItemTest::TearDown() {}

std::vector<uint8_t> OnlyValue(const ItemDevice& dev, uint16_t attribute) {
  std::vector<xldump::Packet> packets = dev.Packets();
  EXPECT_EQ(packets.size(), 1u);
  if (packets.size() != 1 || packets[0].attributes.size() != 1) return {0xEE};
  EXPECT_EQ(packets[0].attributes[0].id, attribute);
  return packets[0].attributes[0].value;
}

}  // namespace items_test
