// A device-options record of the current layout as the configuration object lays it out: its
// header, whose word 12 places the model option module's private block right behind it, then
// that block. Its other items are zero until a test sets them through the record's writer.
#pragma once

#include <algorithm>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/device_option_record.h"

namespace devmode_test {

inline std::vector<BYTE> DeviceOptionsRecord(const std::vector<BYTE>& privateBlock) {
  std::vector<BYTE> record(dopt::kHeaderSize + privateBlock.size());
  DM_StoreU16(record.data() + dopt::kSignatureAt, dopt::kFormatCurrent);
  DM_StoreU16(record.data() + dopt::kHeaderSizeAt, dopt::kHeaderSize);
  std::copy(privateBlock.begin(), privateBlock.end(), record.begin() + dopt::kHeaderSize);
  return record;
}

}  // namespace devmode_test
