#include "tests/model/profiles/items/item_fixture.h"

namespace items_test {
namespace {

ItemDevice* AsItem(PDEV* d) { return reinterpret_cast<ItemDevice*>(d); }

const JpkOutput kOutput = {
    [](PDEV* d, const BYTE* bytes, DWORD size) { AsItem(d)->out.insert(AsItem(d)->out.end(), bytes, bytes + size); },
    [](PDEV* d) { return &AsItem(d)->packet; },
    [](PDEV* d) { return AsItem(d)->specialJob; },
    [](PDEV* d) { return AsItem(d)->pageMediaFlag; },
    [](PDEV* d) { return AsItem(d)->pageMediaType; },
};

}  // namespace

ItemDevice::ItemDevice() {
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
  JPK_SetOutput(&kOutput);
}

void ItemTest::TearDown() { JPK_SetOutput(nullptr); }

std::vector<uint8_t> OnlyValue(const ItemDevice& dev, uint16_t attribute) {
  std::vector<xldump::Packet> packets = dev.Packets();
  EXPECT_EQ(packets.size(), 1u);
  if (packets.size() != 1 || packets[0].attributes.size() != 1) return {0xEE};
  EXPECT_EQ(packets[0].attributes[0].id, attribute);
  return packets[0].attributes[0].value;
}

}  // namespace items_test
