// Decoder of a whole print job file: the PJL text line by line, the maker's job-attribute packets
// and the PCL XL stream (binary binding), written from the public PCL XL and PJL definitions.
// It never trusts its input: every length is checked against the bytes that are there, and a
// malformed byte becomes a diagnostic with its offset instead of a crash or an over-read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xldump {

// ---- PCL XL values ----------------------------------------------------------------------------

enum class DataType : uint8_t { UByte, UInt16, UInt32, SInt16, SInt32, Real32 };
enum class DataShape : uint8_t { Scalar, Array, XY, Box };

const char* DataTypeName(DataType type);  // "ubyte" ... "real32"

struct Value {
  uint8_t tag = 0;  // the data-type tag as found (0xC0 ... 0xE5)
  DataType type = DataType::UByte;
  DataShape shape = DataShape::Scalar;
  // Scalar: 1 element, XY: 2 (x, y), Box: 4 (left, top, right, bottom), Array: its length.
  // Every PCL XL number is exact in a double.
  std::vector<double> elements;

  size_t size() const { return elements.size(); }
  bool isReal() const { return type == DataType::Real32; }
  // The element truncated to an integer; 0 for a missing element or a real beyond 64 bits.
  int64_t intAt(size_t i) const;
  double at(size_t i) const { return i < elements.size() ? elements[i] : 0.0; }
  std::string text() const;  // the elements as bytes (names and text in ubyte arrays)
};

struct Attribute {
  uint16_t id = 0;
  uint64_t offset = 0;  // offset of the value's tag
  Value value;
  const char* name() const;  // nullptr when the id is not in the vocabulary
};

struct EmbeddedData {
  bool present = false;
  uint8_t tag = 0;       // 0xFA (uint32 length) or 0xFB (ubyte length)
  uint64_t offset = 0;   // offset of the tag
  std::vector<uint8_t> bytes;
};

struct Operator {
  uint8_t code = 0;
  uint64_t offset = 0;       // offset of the operator byte
  uint64_t startOffset = 0;  // offset of its first attribute (the operator byte when it has none)
  bool framed = false;       // carried inside block packets
  std::vector<Attribute> attributes;  // in stream order
  EmbeddedData data;

  const char* name() const;  // nullptr when the code is not in the vocabulary
  const Attribute* find(uint16_t id) const;
  const Attribute* find(std::string_view attributeName) const;
};

// ---- PJL and stream headers -------------------------------------------------------------------

enum class LineEnd : uint8_t { None, LF, CRLF };

struct Uel {  // universal exit language: ESC "%-12345X"
  uint64_t offset = 0;
  bool framed = false;
};

struct PjlLine {
  uint64_t offset = 0;
  bool framed = false;
  std::string text;  // exactly as sent, without its line end
  LineEnd lineEnd = LineEnd::None;
};

struct StreamHeader {
  uint64_t offset = 0;
  bool framed = false;
  char binding = 0;      // ')' binary little-endian, '(' binary big-endian, '\'' ASCII
  std::string text;      // the whole line without its LF
  int protocolClass = 0;
  int revision = 0;
  std::string comment;
};

// ---- Job-attribute packets --------------------------------------------------------------------

constexpr size_t kPacketHeaderSize = 20;
constexpr uint16_t kPacketMagic = 0xCDCA;

struct PacketAttribute {
  uint16_t id = 0;
  uint64_t offset = 0;  // offset of the attribute number
  std::vector<uint8_t> value;
};

struct Packet {
  uint64_t offset = 0;
  uint8_t version = 0;       // byte 2
  uint8_t flags = 0;         // 0x08 tag present, 0x02 last block
  uint16_t opcode = 0;
  uint16_t marker = 0;       // bytes 6-7, 0x0001
  uint16_t length = 0;       // bytes of data after the header
  uint32_t userCode = 0;
  uint32_t passwordCode = 0;
  uint16_t tag = 0;          // as stored, little-endian
  std::vector<uint8_t> data; // the bytes after the header
  // Opcodes 18, 21, 24: one attribute; 107: the list's entries.
  std::vector<PacketAttribute> attributes;
  uint16_t listCount = 0;    // opcode 107: the entry count as sent
  // Opcode 26: the framed page-stream bytes.
  uint8_t blockKind = 0;     // 1 plain block, 6 form block
  uint64_t blockPayloadOffset = 0;
  uint32_t blockPayloadSize = 0;
  uint32_t formA = 0, formB = 0;
  // Opcode 29: its short strings.
  uint16_t stringsKind = 0;  // 0x2000 or 143
  uint16_t stringsValue = 0;
  std::vector<std::string> strings;

  const PacketAttribute* find(uint16_t id) const;
};

const char* PacketOpcodeName(uint16_t opcode);  // nullptr when unknown

// ---- Decoding ---------------------------------------------------------------------------------

enum class ItemKind : uint8_t { Uel, PjlLine, StreamHeader, Operator, Packet };

struct ItemRef {
  ItemKind kind;
  uint32_t index;   // into the vector of its kind
  uint64_t offset;  // where it starts in the file
};

struct Diagnostic {
  uint64_t offset = 0;
  std::string reason;
};

struct Decoding {
  uint64_t size = 0;
  // Every operator decoded, by its code, whether or not the operators are kept.
  std::array<uint64_t, 256> operatorCounts{};
  std::vector<ItemRef> items;  // everything, in file order (operators only when kept)
  std::vector<Uel> uels;
  std::vector<PjlLine> pjlLines;
  std::vector<StreamHeader> streamHeaders;
  std::vector<Operator> operators;
  std::vector<Packet> packets;
  std::vector<Diagnostic> errors;  // in file order
  bool errorsCut = false;          // more errors were found than kept

  bool ok() const { return errors.empty(); }
};

enum class StartMode : uint8_t {
  Job,          // a job file: PJL, packets, stream header, then PCL XL
  PclXlFragment // bare PCL XL elements without a stream header (little-endian)
};

struct DecodeOptions {
  StartMode start = StartMode::Job;
  // Session, page and image/pattern/font/stream/scan pairing, and the stream's end inside them.
  bool checkSequence = true;
  // The printer model the job was written for (0: not known). A departure on the allowed list
  // holds only for its models; with no model given, for any of them.
  uint32_t model = 0;
  // The whole job is there: a finished session and the closing lines of its framing. Off for
  // pieces of a job (a header alone, a page); `xldump --check` turns it on.
  bool requireCompleteJob = false;
  size_t maxErrors = 200;
  // Off: each operator is checked and counted as it is decoded, then let go once the next one
  // starts (its embedded data with it), so a job of any length decodes in the memory of its
  // bytes; `operators` then holds the last one alone and `items` none. The check and the
  // summary need no more.
  bool keepOperators = true;
  // Set: each item of the job is handed over as soon as it is complete (an operator once its
  // embedded data is read), in file order, while the Decoding holds it; with keepOperators off
  // a listing of any length is made in the memory of the job's bytes. Items of a stream carried
  // in block packets are not handed over.
  std::function<void(const Decoding& decoding, const ItemRef& item)> onItem = nullptr;
};

Decoding Decode(std::span<const uint8_t> bytes, const DecodeOptions& options = {});
inline Decoding DecodeJob(std::span<const uint8_t> bytes) { return Decode(bytes); }
// Operators as a writer emits them, without stream header and outside a session.
Decoding DecodeFragment(std::span<const uint8_t> bytes);

}  // namespace xldump
