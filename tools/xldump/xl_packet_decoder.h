// Decoding of one job-attribute packet (20-byte big-endian header, magic 0xCDCA).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/xldump/xl_byte_reader.h"
#include "tools/xldump/xl_decoder.h"

namespace xldump {

using ReportError = std::function<void(uint64_t offset, std::string reason)>;

// Decodes the packet at `offset` (which begins with CD CA). Returns its total size, or 0 when the
// header or the data it declares runs past the end (reported as truncated; nothing is consumed).
uint64_t DecodePacketAt(const ByteReader& in, uint64_t offset, Packet& packet, const ReportError& report);

}  // namespace xldump
