// The job decoder: walks the file as PJL text, packets and PCL XL elements. Block packets carry a
// page stream of their own; their payloads are joined and decoded in a second pass, and every
// offset of that pass is mapped back into the file.
#include "tools/xldump/xl_decoder.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "tools/xldump/xl_byte_reader.h"
#include "tools/xldump/xl_operator_rules.h"
#include "tools/xldump/xl_packet_decoder.h"
#include "tools/xldump/xl_vocabulary.h"

namespace xldump {
namespace {

constexpr char kUel[] = "\x1B%-12345X";
// Leaves out the terminating NUL of the literal, which is not in the stream; that makes 9 bytes.
constexpr uint64_t kUelSize = sizeof kUel - 1;
constexpr char kHeaderName[] = " HP-PCL XL";
constexpr uint64_t kHeaderNameSize = sizeof kHeaderName - 1;
// Bounds the search for the header's line feed, so that binary data after a damaged header is not
// taken for one long line.
constexpr uint64_t kMaxHeaderLine = 512;

std::string Hex(uint64_t value, int digits = 2) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

struct ValueForm {
  DataType type;
  DataShape shape;
};

// Data-type tags of the binary binding: scalars C0-C5, arrays C8-CD, xy D0-D5, boxes E0-E5.
std::optional<ValueForm> ValueFormOf(uint8_t tag) {
  // The order matters: the low three bits of the tag index this table.
  static constexpr DataType kTypes[] = {DataType::UByte, DataType::UInt16, DataType::UInt32,
                                        DataType::SInt16, DataType::SInt32, DataType::Real32};
  const uint8_t low = tag & 0x07;
  if (low > 5) return std::nullopt;
  // The high five bits choose the shape. Tag 0xD3 splits into 0xD0, an xy pair, and 3, a signed
  // 16-bit type.
  switch (tag & 0xF8) {
    case 0xC0: return ValueForm{kTypes[low], DataShape::Scalar};
    case 0xC8: return ValueForm{kTypes[low], DataShape::Array};
    case 0xD0: return ValueForm{kTypes[low], DataShape::XY};
    case 0xE0: return ValueForm{kTypes[low], DataShape::Box};
    default: return std::nullopt;
  }
}

uint64_t ElementSize(DataType type) {
  switch (type) {
    case DataType::UByte: return 1;
    case DataType::UInt16: case DataType::SInt16: return 2;
    default: return 4;
  }
}

bool IsWhitespace(uint8_t b) { return b == 0x00 || (b >= 0x09 && b <= 0x0D) || b == 0x20; }

// Decodes one byte sequence in two modes: text mode takes exits, PJL lines, packets and stream
// headers, and PCL XL mode takes tagged elements. A value waits in pending_ for its attribute id,
// attributes wait in pendingAttributes_ for their operator, and the operator may wait for embedded
// data. The same class does both passes; framed_ marks what comes from joined block payloads.
class JobDecoder {
 public:
  JobDecoder(std::span<const uint8_t> bytes, const DecodeOptions& options, Decoding& out, bool framed)
      : in_(bytes), options_(options), out_(out), framed_(framed), sequence_(options.model) {
    // The callback holds this, so the decoder must stay where it was built.
    report_ = [this](uint64_t offset, std::string reason) { addError(offset, std::move(reason)); };
  }

  // Payloads of the block packets met on the way, in order.
  std::vector<uint8_t> blockStream;
  // One run of bytes that is contiguous both in blockStream and in the file, starting at
  // streamOffset in the first and at fileOffset in the second.
  struct Segment {
    uint64_t streamOffset, fileOffset, size;
  };
  std::vector<Segment> blockSegments;

  void run(StartMode start) {
    // A fragment has no stream header to name its byte order, so little-endian is assumed.
    if (start == StartMode::PclXlFragment) {
      pclxl_ = true;
      littleEndian_ = true;
    }
    while (pos_ < in_.size() && !stopped_) {
      if (pclxl_) {
        stepPclXl();
      } else {
        stepText();
      }
    }
    // The input may end without a universal exit; whatever is still waiting must be reported here.
    if (pclxl_ && !stopped_) endPclXl(in_.size());
    if (expectHeaderAt_ && !stopped_) addError(*expectHeaderAt_, "ENTER LANGUAGE=PCLXL is not followed by a PCL XL stream header");
    // The last operator has no successor to release it.
    if (options_.onItem) handOverOperator();
  }

 private:
  // Keeps at most maxErrors entries. Reaching the limit does not stop the decoder; the first error
  // beyond it is dropped, sets errorsCut and ends the run.
  void addError(uint64_t offset, std::string reason) {
    if (out_.errors.size() >= options_.maxErrors) {
      out_.errorsCut = true;
      stopped_ = true;
      return;
    }
    out_.errors.push_back({offset, std::move(reason)});
  }

  // A byte that leaves no way to find the next element: report it, then go on at the next
  // universal exit (or stop).
  void fail(uint64_t offset, std::string reason) {
    addError(offset, std::move(reason));
    // What was collected before the break must not attach to elements found after it.
    pending_.reset();
    pendingAttributes_.clear();
    expectData_ = false;
    dataAllowed_ = false;
    // Starting one byte on guarantees progress even when the failure lies at an exit.
    uint64_t next = offset + 1;
    while (next < in_.size() && !in_.startsWith(next, kUel, kUelSize)) ++next;
    // Must come before pclxl_ is cleared, since only an open PCL XL stream has a sequence to end.
    if (pclxl_ && options_.checkSequence) sequence_.end(offset, report_);
    pclxl_ = false;
    pos_ = next;
  }

  void addItem(ItemKind kind, size_t index, uint64_t offset) {
    const ItemRef item{kind, static_cast<uint32_t>(index), offset};
    if (options_.onItem) {
      // The waiting operator goes first, so the callback receives items in the order they were
      // decoded.
      handOverOperator();
      options_.onItem(out_, item);
    }
    out_.items.push_back(item);
  }

  // The operator decoded last is complete once anything else begins, or the job ends.
  void handOverOperator() {
    if (!pendingOperator_) return;
    const ItemRef item = *pendingOperator_;
    pendingOperator_.reset();
    options_.onItem(out_, item);
  }

  // ---- text: universal exit, PJL lines, packets, stream header ----

  bool streamHeaderAt(uint64_t at) const {
    // The first byte names the binding: 0x27 is ASCII, 0x28 big-endian and 0x29 little-endian
    // binary.
    const uint8_t b = in_.u8(at);
    return (b == 0x27 || b == 0x28 || b == 0x29) && in_.startsWith(at + 1, kHeaderName, kHeaderNameSize);
  }

  // 0xCD is also the tag of a real32 array, but an array goes on with a length tag, 0xC0 or 0xC1.
  // The second byte therefore decides, and PCL XL mode must ask this before it looks for values.
  bool packetAt(uint64_t at) const { return in_.u8(at) == 0xCD && in_.has(at, 2) && in_.u8(at + 1) == 0xCA; }

  void stepText() {
    if (in_.startsWith(pos_, kUel, kUelSize)) {
      out_.uels.push_back({pos_, framed_});
      addItem(ItemKind::Uel, out_.uels.size() - 1, pos_);
      pos_ += kUelSize;
      return;
    }
    if (packetAt(pos_)) {
      decodePacket();
      return;
    }
    if (streamHeaderAt(pos_)) {
      decodeStreamHeader();
      return;
    }
    // Whatever is nothing else is taken as a line and reported there if it is not PJL. At least
    // one byte is consumed, so the loop in run() moves on.
    decodePjlLine();
  }

  void decodePjlLine() {
    PjlLine line;
    line.offset = pos_;
    line.framed = framed_;
    uint64_t at = pos_;
    while (at < in_.size() && in_.u8(at) != 0x0A && !in_.startsWith(at, kUel, kUelSize)) ++at;
    // The line stops at a line feed, a universal exit or the end of the input. Only the first is
    // consumed; an exit is left for the next step.
    uint64_t textEnd = at;
    if (at < in_.size() && in_.u8(at) == 0x0A) {
      // The line end is recorded but kept out of the text: "@PJL EOJ" followed by CR LF is stored
      // as those eight characters with LineEnd::CRLF.
      if (textEnd > pos_ && in_.u8(textEnd - 1) == 0x0D) {
        --textEnd;
        line.lineEnd = LineEnd::CRLF;
      } else {
        line.lineEnd = LineEnd::LF;
      }
      ++at;
    }
    auto text = in_.slice(pos_, textEnd - pos_);
    line.text.assign(text.begin(), text.end());
    const uint64_t offset = pos_;
    pos_ = at;

    // A line here means the header did not follow directly. This has to run before the line's own
    // ENTER LANGUAGE is examined, or it would complain about the request just made.
    if (expectHeaderAt_) {
      addError(*expectHeaderAt_, "ENTER LANGUAGE=PCLXL is not followed by a PCL XL stream header");
      expectHeaderAt_.reset();
    }
    if (line.text.size() < 4 || line.text.compare(0, 4, "@PJL") != 0) {
      addError(offset, "not a PJL line: \"" + line.text.substr(0, 40) + "\"");
    } else if (line.lineEnd == LineEnd::None) {
      addError(offset, "PJL line without its line end");
    }
    if (line.text.rfind("@PJL ENTER LANGUAGE", 0) == 0) {
      // The name is what follows the first equals sign, less trailing spaces, and must then match
      // exactly. Without an equals sign it is empty and is reported as not decoded.
      const size_t equals = line.text.find('=');
      std::string language = equals == std::string::npos ? "" : line.text.substr(equals + 1);
      while (!language.empty() && language.back() == ' ') language.pop_back();
      if (language == "PCLXL") {
        expectHeaderAt_ = offset;
      } else {
        addError(offset, "language \"" + language + "\" is not decoded");
      }
    }
    // A faulty line is kept as well, so the listing still shows what the error refers to.
    out_.pjlLines.push_back(std::move(line));
    addItem(ItemKind::PjlLine, out_.pjlLines.size() - 1, offset);
  }

  void decodeStreamHeader() {
    // Any header, even one that proves malformed below, answers the ENTER LANGUAGE line.
    expectHeaderAt_.reset();
    const uint64_t start = pos_;
    uint64_t at = pos_;
    while (at < in_.size() && at - start < kMaxHeaderLine && in_.u8(at) != 0x0A) ++at;
    // Reached by running out of input or by passing kMaxHeaderLine bytes without a line feed.
    if (at >= in_.size() || in_.u8(at) != 0x0A) {
      fail(start, "PCL XL stream header without its LF");
      return;
    }
    StreamHeader header;
    header.offset = start;
    header.framed = framed_;
    header.binding = static_cast<char>(in_.u8(start));
    auto text = in_.slice(start, at - start);
    header.text.assign(text.begin(), text.end());
    if (!header.text.empty() && header.text.back() == '\r') header.text.pop_back();
    pos_ = at + 1;

    // ") HP-PCL XL;class;revision;comment"
    const std::string rest = header.text.substr(1 + kHeaderNameSize);
    // The %n stores how many characters were read and is not counted in the result, hence the
    // comparison with 2. For ";2;0;note" it stores 4, leaving ";note", from which the separator is
    // removed.
    int protocolClass = -1, revision = -1, consumed = 0;
    bool parsed = rest.size() > 1 && rest[0] == ';' &&
                  std::sscanf(rest.c_str(), ";%d;%d%n", &protocolClass, &revision, &consumed) == 2;
    if (parsed) {
      header.protocolClass = protocolClass;
      header.revision = revision;
      std::string tail = rest.substr(static_cast<size_t>(consumed));
      if (!tail.empty() && tail[0] == ';') tail.erase(0, 1);
      header.comment = tail;
    }
    // Recorded before the checks, so a header that cannot be decoded still appears in the listing
    // and counts as a stream header when the job is checked for completeness.
    out_.streamHeaders.push_back(header);
    addItem(ItemKind::StreamHeader, out_.streamHeaders.size() - 1, start);

    if (!parsed) {
      fail(start, "PCL XL stream header without class and revision: \"" + header.text.substr(0, 60) + "\"");
      return;
    }
    // The accepted pairs are 1.1, 2.0, 2.1 and 3.0. Another pair is reported, but decoding goes
    // on.
    const bool known = (protocolClass == 1 && revision == 1) || (protocolClass == 2 && (revision == 0 || revision == 1)) ||
                       (protocolClass == 3 && revision == 0);
    if (!known) {
      addError(start, "unknown PCL XL protocol class " + std::to_string(protocolClass) + "." + std::to_string(revision));
    }
    if (header.binding == 0x27) {
      fail(start, "ASCII binding is not decoded");
      return;
    }
    // The checker must learn the byte order too, before the first operator of this stream reaches
    // it.
    littleEndian_ = header.binding == 0x29;
    sequence_.setBinding(littleEndian_);
    pclxl_ = true;
  }

  void decodePacket() {
    Packet packet;
    const uint64_t size = DecodePacketAt(in_, pos_, packet, report_);
    if (size == 0) {
      stopped_ = true;  // nothing after a truncated packet can be placed
      return;
    }
    if (packet.opcode == 26 && packet.blockPayloadSize > 0) {
      // Payloads are joined one level deep only: a block packet within the joined stream is an
      // error and its payload is not collected.
      if (framed_) {
        addError(pos_, "block packet inside the framed stream");
      } else {
        auto payload = in_.slice(packet.blockPayloadOffset, packet.blockPayloadSize);
        // The segment must be recorded before the bytes are appended, while blockStream.size() is
        // still the place where they will start.
        blockSegments.push_back({blockStream.size(), packet.blockPayloadOffset, payload.size()});
        blockStream.insert(blockStream.end(), payload.begin(), payload.end());
      }
    }
    const uint64_t offset = pos_;
    pos_ += size;
    out_.packets.push_back(std::move(packet));
    addItem(ItemKind::Packet, out_.packets.size() - 1, offset);
  }

  // ---- PCL XL elements ----

  void stepPclXl() {
    // The order of the tests below matters. Blanks, exits, packets and headers come first, so they
    // do not count as the element that should have been embedded data; tags are looked at only
    // afterwards.
    const uint8_t b = in_.u8(pos_);
    if (IsWhitespace(b)) {
      ++pos_;
      return;
    }
    if (b == 0x1B && in_.startsWith(pos_, kUel, kUelSize)) {
      // Closes the stream but leaves the exit unread; the next step, now in text mode, records it.
      endPclXl(pos_);
      return;
    }
    if (packetAt(pos_)) {
      decodePacket();
      return;
    }
    // A second header without an exit between ends the first stream and starts anew, with its own
    // byte order.
    if (streamHeaderAt(pos_)) {
      endPclXl(pos_);
      decodeStreamHeader();
      return;
    }
    // The operator before required data, and any other element comes instead. The omission is
    // reported once and this element is then decoded normally.
    if (expectData_ && b != 0xFA && b != 0xFB) missingData();
    if (auto form = ValueFormOf(b)) {
      decodeValue(*form);
    } else if (b == 0xF8 || b == 0xF9) {
      decodeAttributeId(b);
    } else if (b == 0xFA || b == 0xFB) {
      decodeEmbeddedData(b);
    } else if (OperatorName(b) != nullptr) {
      decodeOperator(b);
    } else {
      fail(pos_, "unknown tag " + Hex(b));
    }
  }

  // Reports what is left over in each waiting stage and clears it, so that a following stream
  // starts empty. Of several attributes without an operator only the first is named.
  void endPclXl(uint64_t at) {
    if (expectData_) missingData();
    if (pending_) addError(pending_->offset, "value without an attribute id");
    if (!pendingAttributes_.empty()) addError(pendingAttributes_.front().offset, "attributes without an operator");
    pending_.reset();
    pendingAttributes_.clear();
    dataAllowed_ = false;
    if (options_.checkSequence) sequence_.end(at, report_);
    pclxl_ = false;
  }

  void missingData() {
    // The list cannot be empty here: expectData_ is set only by decodeOperator, which then appends
    // the operator.
    const Operator& op = out_.operators.back();
    addError(op.offset, std::string(op.name()) + " without its embedded data");
    expectData_ = false;
    dataAllowed_ = false;
  }

  // Reads one value and leaves it in pending_, since its attribute id comes after it. Nothing is
  // stored until the whole value is known to fit.
  void decodeValue(ValueForm form) {
    const uint64_t start = pos_;
    const uint8_t tag = in_.u8(pos_);
    uint64_t at = pos_ + 1;
    uint64_t count = 0;
    switch (form.shape) {
      case DataShape::Scalar: count = 1; break;
      case DataShape::XY: count = 2; break;
      case DataShape::Box: count = 4; break;
      // An array carries its count as a tagged number of its own. The bytes C8 C0 03 0A 14 1E are
      // a ubyte array with count 3, holding 10, 20 and 30.
      case DataShape::Array: {
        const uint8_t lengthTag = in_.u8(at);
        if (!in_.has(at, 1)) {
          fail(start, "truncated array: no length");
          return;
        }
        if (lengthTag == 0xC0 && in_.has(at, 2)) {
          count = in_.u8(at + 1);
          at += 2;
        } else if (lengthTag == 0xC1 && in_.has(at, 3)) {
          count = in_.u16(at + 1, littleEndian_);
          at += 3;
        } else if (lengthTag == 0xC0 || lengthTag == 0xC1) {
          fail(start, "truncated array length");
          return;
        } else {
          fail(at, "array length must be a ubyte or uint16, found tag " + Hex(lengthTag));
          return;
        }
        break;
      }
    }
    const uint64_t elementSize = ElementSize(form.type);
    // Checked before the elements are allocated and read; the readers would otherwise supply zeros
    // for missing bytes. The count is at most 65535, so the product cannot overflow.
    if (!in_.has(at, count * elementSize)) {
      fail(start, "truncated " + std::string(DataTypeName(form.type)) + " value: " +
                      std::to_string(count * elementSize) + " bytes needed, " + std::to_string(in_.size() - at) +
                      " left");
      return;
    }
    // Two values in a row: the earlier one is reported and replaced by the new one.
    if (pending_) addError(pending_->offset, "value without an attribute id");
    Attribute attribute;
    attribute.offset = start;
    attribute.value.tag = tag;
    attribute.value.type = form.type;
    attribute.value.shape = form.shape;
    attribute.value.elements.resize(count);
    for (uint64_t i = 0; i < count; ++i, at += elementSize) {
      // A double holds each of these types exactly, including the full 32-bit integers.
      double& e = attribute.value.elements[i];
      switch (form.type) {
        case DataType::UByte: e = in_.u8(at); break;
        case DataType::UInt16: e = in_.u16(at, littleEndian_); break;
        case DataType::UInt32: e = in_.u32(at, littleEndian_); break;
        // The cast restores the sign: 0xFFFF becomes -1.
        case DataType::SInt16: e = static_cast<int16_t>(in_.u16(at, littleEndian_)); break;
        case DataType::SInt32: e = static_cast<int32_t>(in_.u32(at, littleEndian_)); break;
        case DataType::Real32: e = in_.real32(at, littleEndian_); break;
      }
    }
    pending_ = std::move(attribute);
    // Embedded data may only follow its operator directly, so any value in between closes the
    // chance.
    dataAllowed_ = false;
    pos_ = at;
  }

  void decodeAttributeId(uint8_t tag) {
    const uint64_t start = pos_;
    // Tag 0xF8 has a one-byte id and 0xF9 a two-byte id in the stream's byte order.
    const uint64_t idSize = tag == 0xF8 ? 1 : 2;
    if (!in_.has(pos_ + 1, idSize)) {
      fail(start, "truncated attribute id");
      return;
    }
    const uint16_t id = tag == 0xF8 ? in_.u8(pos_ + 1) : in_.u16(pos_ + 1, littleEndian_);
    // Advances before the id is judged, so a stray id is reported and decoding resumes right after
    // it.
    pos_ += 1 + idSize;
    dataAllowed_ = false;
    if (!pending_) {
      addError(start, "attribute id " + std::to_string(id) + " without a value");
      return;
    }
    // An unknown id is no obstacle to finding the next element, so the attribute is kept and still
    // reaches its operator.
    if (AttributeName(id) == nullptr) addError(start, "unknown attribute id " + std::to_string(id));
    pending_->id = id;
    pendingAttributes_.push_back(std::move(*pending_));
    pending_.reset();
  }

  void decodeEmbeddedData(uint8_t tag) {
    const uint64_t start = pos_;
    // Tag 0xFA has a four-byte length, 0xFB a one-byte length.
    const uint64_t lengthSize = tag == 0xFA ? 4 : 1;
    if (!in_.has(pos_ + 1, lengthSize)) {
      fail(start, "truncated embedded data length");
      return;
    }
    const uint64_t length = tag == 0xFA ? in_.u32(pos_ + 1, littleEndian_) : in_.u8(pos_ + 1);
    const uint64_t dataStart = pos_ + 1 + lengthSize;
    if (!in_.has(dataStart, length)) {
      fail(start, "truncated embedded data: " + std::to_string(length) + " bytes declared, " +
                      std::to_string(in_.size() - dataStart) + " left");
      return;
    }
    // Misplaced data is skipped whole, because its length is known; reading its bytes as tags
    // would cause a string of false errors.
    pos_ = dataStart + length;
    if (!dataAllowed_ || pending_ || !pendingAttributes_.empty() || out_.operators.empty()) {
      addError(start, "embedded data where not allowed");
      dataAllowed_ = false;
      return;
    }
    // The data belongs to the latest operator, which is still held back from the callback and so
    // can be completed.
    Operator& op = out_.operators.back();
    op.data.present = true;
    op.data.tag = tag;
    op.data.offset = start;
    auto bytes = in_.slice(dataStart, length);
    op.data.bytes.assign(bytes.begin(), bytes.end());
    expectData_ = false;
    dataAllowed_ = false;
    // These checks need the bytes and so cannot run with the operand checks in decodeOperator.
    CheckEmbeddedData(op, report_);
    fonts_.data(op, report_);
  }

  void decodeOperator(uint8_t code) {
    if (pending_) {
      addError(pending_->offset, "value without an attribute id");
      pending_.reset();
    }
    Operator op;
    op.code = code;
    op.offset = pos_;
    op.framed = framed_;
    // The clear after the move is needed: a moved-from vector has no promised contents, and the
    // next operator must start with none.
    op.attributes = std::move(pendingAttributes_);
    pendingAttributes_.clear();
    // An operator begins with its first attribute value, as operands precede the operator byte;
    // without attributes it begins at that byte.
    op.startOffset = op.attributes.empty() ? pos_ : op.attributes.front().offset;
    ++pos_;
    CheckOperands(op, options_.model, report_);
    if (options_.checkSequence) sequence_.check(op, report_);
    fonts_.check(op, options_.checkSequence, report_);
    const DataRule rule = DataRuleOf(code);
    // Some operators need data only when they carry attribute 77, so the rule is settled here from
    // the attributes found.
    expectData_ = rule == DataRule::Required ||
                  (rule == DataRule::WithNumberOfPoints && op.find(uint16_t{77}) != nullptr);
    dataAllowed_ = expectData_;
    // Copied now because op is moved into the list before the item is built.
    const uint64_t start = op.startOffset;
    ++out_.operatorCounts[code];
    // Must precede the clear and the append below: the callback finds the previous operator by its
    // index in out_.operators.
    if (options_.onItem) handOverOperator();
    // When operators are not kept, the list holds just the latest one, at index 0. It cannot be
    // dropped sooner, as embedded data and missingData still refer to it.
    if (!options_.keepOperators) out_.operators.clear();
    out_.operators.push_back(std::move(op));
    const ItemRef item{ItemKind::Operator, static_cast<uint32_t>(out_.operators.size() - 1), start};
    if (options_.onItem) pendingOperator_ = item;
    if (options_.keepOperators) out_.items.push_back(item);
  }

  ByteReader in_;
  const DecodeOptions& options_;
  Decoding& out_;
  const bool framed_;
  ReportError report_;
  uint64_t pos_ = 0;
  bool stopped_ = false;
  bool pclxl_ = false;
  bool littleEndian_ = true;
  // Offset of an ENTER LANGUAGE=PCLXL line whose stream header has not come yet; empty when none
  // is awaited.
  std::optional<uint64_t> expectHeaderAt_;
  std::optional<Attribute> pending_;
  std::vector<Attribute> pendingAttributes_;
  bool expectData_ = false;
  bool dataAllowed_ = false;
  std::optional<ItemRef> pendingOperator_;
  SequenceChecker sequence_;
  FontChecker fonts_;
};

// Maps offsets of the joined block payloads back to the file.
class OffsetMap {
 public:
  // Keeps a reference, so the decoder that owns the segments must outlive the map. They are in
  // rising stream order because they were recorded as the stream grew.
  explicit OffsetMap(const std::vector<JobDecoder::Segment>& segments) : segments_(segments) {}
  uint64_t operator()(uint64_t streamOffset) const {
    if (segments_.empty()) return streamOffset;
    // Finds the first segment that starts after the offset and steps back one. With 50 bytes from
    // file offset 100 and then 30 from 400, stream offset 60 maps to 410, and 50, the first byte
    // of the second block, to 400.
    auto it = std::upper_bound(segments_.begin(), segments_.end(), streamOffset,
                               [](uint64_t v, const JobDecoder::Segment& s) { return v < s.streamOffset; });
    if (it != segments_.begin()) --it;
    const uint64_t within = streamOffset - it->streamOffset;
    return it->fileOffset + within;
  }

 private:
  const std::vector<JobDecoder::Segment>& segments_;
};

// Moves the elements to the end of the other list. It adjusts nothing itself: offsets and indices
// must be right beforehand.
template <typename T>
void AppendShifted(std::vector<T>& to, std::vector<T>& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Adds the second pass to the first. Indices are raised by the sizes the outer lists have now, so
// this must happen before anything is appended: with two exits in out, framed exit 0 becomes exit
// 2.
void MergeFramed(Decoding& out, Decoding& framed, const OffsetMap& map) {
  for (Uel& u : framed.uels) u.offset = map(u.offset);
  for (PjlLine& l : framed.pjlLines) l.offset = map(l.offset);
  for (StreamHeader& h : framed.streamHeaders) h.offset = map(h.offset);
  for (Operator& op : framed.operators) {
    op.offset = map(op.offset);
    op.startOffset = map(op.startOffset);
    for (Attribute& a : op.attributes) a.offset = map(a.offset);
    if (op.data.present) op.data.offset = map(op.data.offset);
  }
  for (ItemRef& item : framed.items) {
    item.offset = map(item.offset);
    switch (item.kind) {
      case ItemKind::Uel: item.index += static_cast<uint32_t>(out.uels.size()); break;
      case ItemKind::PjlLine: item.index += static_cast<uint32_t>(out.pjlLines.size()); break;
      case ItemKind::StreamHeader: item.index += static_cast<uint32_t>(out.streamHeaders.size()); break;
      case ItemKind::Operator: item.index += static_cast<uint32_t>(out.operators.size()); break;
      case ItemKind::Packet: item.index += static_cast<uint32_t>(out.packets.size()); break;
    }
  }
  for (Diagnostic& d : framed.errors) d.offset = map(d.offset);
  AppendShifted(out.uels, framed.uels);
  AppendShifted(out.pjlLines, framed.pjlLines);
  AppendShifted(out.streamHeaders, framed.streamHeaders);
  AppendShifted(out.operators, framed.operators);
  AppendShifted(out.packets, framed.packets);
  AppendShifted(out.items, framed.items);
  AppendShifted(out.errors, framed.errors);
  for (size_t code = 0; code < out.operatorCounts.size(); ++code) out.operatorCounts[code] += framed.operatorCounts[code];
  out.errorsCut = out.errorsCut || framed.errorsCut;
}

// Tells whether an item came from the joined block payloads rather than from the file's own outer
// level.
bool IsFramed(const Decoding& d, const ItemRef& item) {
  switch (item.kind) {
    case ItemKind::Uel: return d.uels[item.index].framed;
    case ItemKind::PjlLine: return d.pjlLines[item.index].framed;
    case ItemKind::StreamHeader: return d.streamHeaders[item.index].framed;
    case ItemKind::Operator: return d.operators[item.index].framed;
    case ItemKind::Packet: return false;
  }
  return false;
}

constexpr uint16_t kJobEndOpcode = 19;
constexpr char kEndOfJob[] = "@PJL EOJ";

// A job a printer can finish: at least one whole session, and the closing lines of its framing
// (PJL: "@PJL EOJ" and a universal exit last; packets: the JobEnd packet last). A job cut short
// anywhere before its end fails here even when every element read so far was sound.
void CheckJobIsComplete(Decoding& d) {
  if (d.size == 0) {
    d.errors.push_back({0, "empty job: no PJL, no packets, no PCL XL"});
    return;
  }
  // The counts cover both passes, so a session carried in block packets is found as well.
  const bool session = d.operatorCounts[0x42] != 0;  // EndSession
  if (!session) {
    const char* what = d.streamHeaders.empty() ? "the job holds no PCL XL stream"
                                               : "the job holds no complete PCL XL session (BeginSession ... EndSession)";
    d.errors.push_back({d.size, what});
  }
  // Framing is judged on the outer level alone; items inside the blocks would hide which element
  // really opens and closes the job.
  std::vector<const ItemRef*> outer;
  for (const ItemRef& item : d.items) {
    if (!IsFramed(d, item)) outer.push_back(&item);
  }
  if (outer.empty()) return;
  // The first outer item decides which closing is required. A job that starts with neither an exit
  // nor a packet gets no closing check.
  if (outer.front()->kind == ItemKind::Uel) {
    const size_t n = outer.size();
    // Looks at the last two outer items. The line is matched by its beginning, so text after "@PJL
    // EOJ" is allowed.
    const bool closed = n >= 2 && outer[n - 1]->kind == ItemKind::Uel && outer[n - 2]->kind == ItemKind::PjlLine &&
                        d.pjlLines[outer[n - 2]->index].text.rfind(kEndOfJob, 0) == 0;
    if (!closed) d.errors.push_back({d.size, "PJL-framed job ends without its closing @PJL EOJ and universal exit"});
  } else if (outer.front()->kind == ItemKind::Packet) {
    const ItemRef* last = outer.back();
    if (last->kind != ItemKind::Packet || d.packets[last->index].opcode != kJobEndOpcode) {
      d.errors.push_back({d.size, "packet-framed job ends without its JobEnd packet"});
    }
  }
}

}  // namespace

// Decodes the file, then the page stream joined from its block packets, and merges both into one
// result in file order. The order of the last steps matters: merge, sort the items, check
// completeness, sort the errors.
Decoding Decode(std::span<const uint8_t> bytes, const DecodeOptions& options) {
  Decoding out;
  out.size = bytes.size();
  JobDecoder outer(bytes, options, out, false);
  outer.run(options.start);
  if (!outer.blockStream.empty()) {
    Decoding framed;
    DecodeOptions framedOptions = options;
    framedOptions.start = StartMode::Job;
    // No callback in this pass: its offsets still count from the start of the joined payloads and
    // would mean nothing to the caller.
    framedOptions.onItem = nullptr;
    // Both passes share one error limit: with 100 allowed and 30 used, the second pass may report
    // 70. With none left it is not run, and the result is marked as cut.
    framedOptions.maxErrors = options.maxErrors > out.errors.size() ? options.maxErrors - out.errors.size() : 0;
    if (framedOptions.maxErrors > 0) {
      JobDecoder inner(outer.blockStream, framedOptions, framed, true);
      inner.run(StartMode::Job);
      // An offset at the very end of the joined payloads belongs just past the last block.
      OffsetMap map(outer.blockSegments);
      MergeFramed(out, framed, map);
    } else {
      out.errorsCut = true;
    }
  }
  // The completeness check takes the first and last items as the job's framing, so they must be in
  // file order by now. Items with equal offsets keep their order, outer before framed.
  std::stable_sort(out.items.begin(), out.items.end(),
                   [](const ItemRef& a, const ItemRef& b) { return a.offset < b.offset; });
  // Skipped when errors were cut, because decoding then stopped early and a missing end would say
  // nothing about the job.
  if (options.start == StartMode::Job && options.requireCompleteJob && !out.errorsCut) CheckJobIsComplete(out);
  // Done last, so that the errors of the completeness check are put in order too.
  std::stable_sort(out.errors.begin(), out.errors.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.offset < b.offset; });
  return out;
}

// Decodes bare PCL XL elements with no job around them. Sequence checks are off because a fragment
// may start or stop in the middle of a session; operand and data checks still apply.
Decoding DecodeFragment(std::span<const uint8_t> bytes) {
  DecodeOptions options;
  options.start = StartMode::PclXlFragment;
  options.checkSequence = false;
  return Decode(bytes, options);
}

}  // namespace xldump
