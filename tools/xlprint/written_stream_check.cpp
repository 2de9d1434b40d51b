/*
 * Checks a job's output stream as it passes, without keeping a long one in memory. Pieces go in
 * through Take in stream order, and Verdict is asked once the last has arrived. While the total
 * stays within wholeLimit_ every byte is held, and the verdict decodes them all and counts pages.
 * The first piece that passes the limit switches for good to edge mode: held_ shrinks to the
 * stream's start, a ring follows its end, and the verdict judges those two alone, so the page
 * count is no longer compared.
 */
#include "tools/xlprint/written_stream_check.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "tools/xldump/xl_decoder.h"

namespace {

constexpr char kUel[] = "\x1B%-12345X";
constexpr size_t kUelSize = sizeof(kUel) - 1;
constexpr char kJobEndPacket[] = "JobEnd";

std::string FirstError(const xldump::Decoding& d) {
  if (d.errors.empty()) return {};
  return "at offset " + std::to_string(d.errors.front().offset) + ": " + d.errors.front().reason;
}

bool EndsWithUel(std::span<const uint8_t> bytes) {
  return bytes.size() >= kUelSize && std::memcmp(bytes.data() + bytes.size() - kUelSize, kUel, kUelSize) == 0;
}

// The end of the stream is a job-end packet: decoded from a packet start near the end, the
// packets run exactly to the end and the last of them ends the job.
bool EndsWithJobEndPacket(std::span<const uint8_t> tail) {
  // Searches backwards for the magic, high byte first. Payload bytes can look like it, so a
  // candidate that does not decode cleanly is passed over; the first that does settles the answer,
  // even when its last packet is not a job end.
  for (size_t at = tail.size(); at-- > 0;) {
    if (at + 1 >= tail.size() || tail[at] != (xldump::kPacketMagic >> 8) || tail[at + 1] != (xldump::kPacketMagic & 0xFF)) {
      continue;
    }
    xldump::DecodeOptions options;
    // The tail starts mid-stream, so its first packet need not carry the first sequence number.
    options.checkSequence = false;
    const xldump::Decoding d = xldump::Decode(tail.subspan(at), options);
    if (!d.ok() || d.packets.empty() || d.items.empty() || d.items.front().kind != xldump::ItemKind::Packet) continue;
    const char* name = xldump::PacketOpcodeName(d.packets.back().opcode);
    return name != nullptr && std::strcmp(name, kJobEndPacket) == 0;
  }
  return false;
}

}  // namespace

void WrittenStreamCheck::Take(const unsigned char* bytes, std::size_t size) {
  size_ += size;
  if (whole_ && held_.size() + size <= wholeLimit_) {
    held_.insert(held_.end(), bytes, bytes + size);
    return;
  }
  if (whole_) {
    // Too long to decode whole: keep its start and follow its end.
    whole_ = false;
    const std::size_t kept = std::min(held_.size(), kEdgeBytes);
    // The ring must get the held bytes before held_ is cut, or an end shorter than kEdgeBytes
    // would lack the bytes before this piece.
    Follow(held_.data() + held_.size() - kept, kept);
    held_.resize(kept);
    held_.shrink_to_fit();
  }
  // The start is every byte up to kEdgeBytes: while it is short, these bytes continue it.
  if (held_.size() < kEdgeBytes) held_.insert(held_.end(), bytes, bytes + std::min(size, kEdgeBytes - held_.size()));
  Follow(bytes, size);
}

void WrittenStreamCheck::Follow(const unsigned char* bytes, std::size_t size) {
  if (size >= kEdgeBytes) {
    bytes += size - kEdgeBytes;
    size = kEdgeBytes;
  }
  tail_.resize(kEdgeBytes);
  // A piece may wrap: with tailNext_ at 4000, 200 bytes go in as 96 up to the end and 104 from the
  // front, leaving tailNext_ at 104.
  while (size > 0) {
    const std::size_t n = std::min(size, kEdgeBytes - tailNext_);
    std::memcpy(tail_.data() + tailNext_, bytes, n);
    tailNext_ += n;
    if (tailNext_ == kEdgeBytes) {
      tailNext_ = 0;
      tailFull_ = true;
    }
    bytes += n;
    size -= n;
  }
}

std::vector<uint8_t> WrittenStreamCheck::Tail() const {
  if (!tailFull_) return {tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(tailNext_)};
  // In a full ring the oldest byte is at tailNext_, so that part comes first.
  std::vector<uint8_t> tail(tail_.begin() + static_cast<std::ptrdiff_t>(tailNext_), tail_.end());
  tail.insert(tail.end(), tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(tailNext_));
  return tail;
}

std::string WrittenStreamCheck::Verdict(unsigned pagesDriven) const {
  if (size_ == 0) return "the driver wrote no bytes for the job";
  return whole_ ? WholeVerdict(pagesDriven) : EdgeVerdict();
}

std::string WrittenStreamCheck::WholeVerdict(unsigned pagesDriven) const {
  xldump::DecodeOptions options;
  options.requireCompleteJob = true;
  options.maxErrors = 1;
  const xldump::Decoding d = xldump::Decode(held_, options);
  if (!d.ok()) return "the driver's stream is not one whole job (" + FirstError(d) + ")";
  const size_t pages = static_cast<size_t>(std::count_if(d.operators.begin(), d.operators.end(), [](const xldump::Operator& op) {
    const char* name = op.name();
    return name != nullptr && std::strcmp(name, "BeginPage") == 0;
  }));
  if (pages != pagesDriven) {
    return "the driver was given " + std::to_string(pagesDriven) + " pages but its stream holds " + std::to_string(pages);
  }
  return {};
}

std::string WrittenStreamCheck::EdgeVerdict() const {
  xldump::DecodeOptions options;
  options.checkSequence = false;
  // The held start usually breaks off inside a packet, so decoding errors are ignored and only the
  // first item counts.
  const xldump::Decoding head = xldump::Decode(held_, options);
  const bool starts = !head.items.empty() && head.items.front().offset == 0 &&
                      (head.items.front().kind == xldump::ItemKind::Uel || head.items.front().kind == xldump::ItemKind::Packet);
  if (!starts) return "the driver's stream does not begin with the start of a job";
  const std::vector<uint8_t> end = Tail();
  if (!EndsWithUel(end) && !EndsWithJobEndPacket(end)) return "the driver's stream does not end with the end of its job";
  return {};
}
