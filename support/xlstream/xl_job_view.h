// A decoded job for tests: operators in order, their attributes by name, PJL lines with their
// exact text and line end, job-attribute packets and their attributes, embedded data, and the
// fonts and characters a job downloads. Decoding is done by the xldump decoder library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/xlstream/xl_attribute_readers.h"
#include "support/xlstream/xl_image_decoders.h"
#include "support/xlstream/xl_packet_readers.h"
#include "tools/xldump/xl_decoder.h"

namespace xlstream {

struct FontDownload {
  std::string name;          // FontName of BeginFontHeader
  int64_t format = -1;       // FontFormat
  std::vector<uint8_t> header;  // the ReadFontHeader data, joined
  size_t beginIndex = 0;     // operator index of BeginFontHeader
};

struct CharDownload {
  std::string fontName;      // FontName of BeginChar
  int64_t charCode = -1;     // CharCode of ReadChar
  std::vector<uint8_t> data; // its embedded character data
  size_t readIndex = 0;      // operator index of ReadChar
};

class JobView {
 public:
  // A whole job file (PJL, packets, stream header, PCL XL).
  explicit JobView(std::span<const uint8_t> bytes);
  explicit JobView(const std::vector<uint8_t>& bytes) : JobView(std::span<const uint8_t>(bytes)) {}
  // PCL XL elements as a writer emits them, without stream header or session.
  static JobView Fragment(std::span<const uint8_t> bytes);

  const xldump::Decoding& decoding() const { return decoding_; }
  bool ok() const { return decoding_.ok(); }
  std::string errorText() const;  // every diagnostic, one a line (for assertion messages)

  // ---- operators ----
  const std::vector<xldump::Operator>& operators() const { return decoding_.operators; }
  std::vector<std::string> operatorNames() const;
  // Operator names from `from` up to (excluding) the first `until` operator after it.
  std::vector<std::string> operatorNamesBetween(size_t from, std::string_view until) const;
  size_t count(std::string_view name) const;
  // Index of the first operator named `name` at or after `from`; nullopt when none.
  std::optional<size_t> indexOf(std::string_view name, size_t from = 0) const;
  const xldump::Operator* first(std::string_view name, size_t from = 0) const;
  // The last operator named `name` before index `before` (e.g. the cursor an image is drawn at).
  const xldump::Operator* lastBefore(std::string_view name, size_t before) const;
  std::vector<const xldump::Operator*> all(std::string_view name) const;
  // True when `names` occur in this order (others may stand between them).
  bool containsInOrder(const std::vector<std::string>& names) const;

  // ---- PJL ----
  const std::vector<xldump::PjlLine>& pjlLines() const { return decoding_.pjlLines; }
  std::vector<std::string> pjlTexts() const;
  const xldump::PjlLine* findPjl(std::string_view prefix) const;
  // The value of "@PJL SET KEY=value".
  std::optional<std::string> pjlSet(std::string_view key) const;
  // The value of the maker's ticket line "@PJL COMMENT KYRPJL SET KEY=value".
  std::optional<std::string> ticket(std::string_view key) const;
  size_t uelCount() const { return decoding_.uels.size(); }
  const xldump::StreamHeader* streamHeader() const;

  // ---- packets ----
  const std::vector<xldump::Packet>& packets() const { return decoding_.packets; }
  std::vector<uint16_t> packetOpcodes() const;
  // Attribute numbers of the attribute packets (18, 21, 24) and list entries (107), in order.
  std::vector<uint16_t> packetAttributeIds() const;
  // The `nth` occurrence of attribute `id` in any packet; nullptr when absent.
  const xldump::PacketAttribute* packetAttribute(uint16_t id, size_t nth = 0) const;
  // The page stream carried in block packets, joined.
  std::vector<uint8_t> blockStream() const;

  // ---- data ----
  DecodedRaster image(size_t nth = 0) const;        // the nth BeginImage ... EndImage
  DecodedRaster rastPattern(size_t nth = 0) const;  // the nth BeginRastPattern ... EndRastPattern
  std::vector<FontDownload> fonts() const;
  std::vector<CharDownload> chars() const;

 private:
  explicit JobView(xldump::Decoding decoding) : decoding_(std::move(decoding)) {}
  xldump::Decoding decoding_;
  std::vector<uint8_t> source_;
};

}  // namespace xlstream
