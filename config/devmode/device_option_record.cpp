/*
 * Finds the private block by adding the header's signed word 12 to the record's address.
 */
#include "config/devmode/device_option_record.h"

#include <cstring>

BYTE* DOPT_PrivateBlockOfRecord(PVOID record) {
  if (record == nullptr) return nullptr;
  SHORT offset;
  std::memcpy(&offset, static_cast<const BYTE*>(record) + dopt::kHeaderSizeAt, sizeof(offset));
  return static_cast<BYTE*>(record) + offset;
}
