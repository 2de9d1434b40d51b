/*
 * Serializes a settings block into separate descriptor and value areas and sets up contexts to
 * read them back. One lambda serves both passes, so the sizes counted are the sizes written.
 */
#include "support/options/stream_areas.h"

#include "config/options/settings_block_layout.h"
#include "config/options/settings_stream.h"

namespace options_test {

StreamAreas WriteModulePart(const BYTE* block) {
  auto write = [&](SettingsStreamContext* c) {
    DWORD d = MDL_StreamPutByte(kStreamTagModulePart, c);
    d += MDL_StreamPutByte(kStreamTypeSection, c);
    return AddStreamCounts(PackStreamCounts(d, 0), MDL_WriteSettingsSections(block, c));
  };
  // With a null context the puts only count. The high word holds descriptor bytes and the low word
  // value bytes, so 0x00050010 gives areas of 5 and 16 bytes.
  const DWORD counts = write(nullptr);
  StreamAreas areas;
  areas.descriptor.assign(counts >> 16, 0);
  areas.value.assign(counts & 0xFFFF, 0);
  SettingsStreamContext c{};
  c.descriptorCursor = areas.descriptor.data();
  c.valueCursor = areas.value.data();
  write(&c);
  return areas;
}

SettingsStreamContext ReadContext(std::vector<BYTE>& descriptor, std::vector<BYTE>& value,
                                  std::size_t descriptorStart) {
  SettingsStreamContext c{};
  c.descriptorCursor = descriptor.data() + descriptorStart;
  c.valueCursor = value.data();
  // The ends are inclusive, hence the minus one.
  c.descriptorLast = descriptor.empty() ? nullptr : descriptor.data() + descriptor.size() - 1;
  c.valueLast = value.empty() ? nullptr : value.data() + value.size() - 1;
  c.status = 1;
  return c;
}

std::vector<bool> DeclaredSettingsBytes() {
  std::vector<bool> declared(kSettingsBlockSize, false);
  for (const SettingsField& f : kSettingsFields)
    for (DWORD i = 0; i < SettingsFieldSize(f); ++i) declared[f.offset + i] = true;
  return declared;
}

}  // namespace options_test
