/*
 * Builds the simulated device for the item tests and decodes what it was sent. The constructor
 * links view, sink, control and profile, so that functions given pdev() reach this object's data.
 * The sink callbacks collect bytes, flushes and failure reasons, and Packets turns the bytes into
 * packets.
 */
#include "tests/model/profiles/items/item_fixture.h"


namespace items_test {
namespace {

ItemDevice* Of(void* stream) { return static_cast<ItemDevice*>(stream); }

}  // namespace

ItemDevice::ItemDevice() {
  view.device = pdev();
  view.packet = &packet;
  view.osMajorVersion = 10;
  view.systemLanguage = 0x409;
  view.copies = 1;
  // The sink gets the device as its context, which Of casts back. It also keeps pointers to
  // members, so the device must stay at its address.
  sink = JobSink{this,
                 [](void* d, const BYTE* bytes, DWORD size) { Of(d)->out.insert(Of(d)->out.end(), bytes, bytes + size); },
                 nullptr,
                 [](void* d) { ++Of(d)->flushes; },
                 [](void* d) { return static_cast<DWORD>(Of(d)->out.size()); },
                 nullptr,
                 nullptr,
                 &pagesSinceSetup,
                 [](void* d, const WCHAR* reason) { Of(d)->failures.push_back(reason); },
                 nullptr,
                 finishingStored};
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

std::vector<uint8_t> OnlyValue(const ItemDevice& dev, uint16_t attribute) {
  std::vector<xldump::Packet> packets = dev.Packets();
  EXPECT_EQ(packets.size(), 1u);
  // Returns a marker instead of indexing a missing packet; the caller's comparison then fails too.
  if (packets.size() != 1 || packets[0].attributes.size() != 1) return {0xEE};
  EXPECT_EQ(packets[0].attributes[0].id, attribute);
  return packets[0].attributes[0].value;
}

}  // namespace items_test
