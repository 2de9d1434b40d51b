// Accessors of the decoded items.
#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_vocabulary.h"

namespace xldump {

const char* DataTypeName(DataType type) {
  switch (type) {
    case DataType::UByte: return "ubyte";
    case DataType::UInt16: return "uint16";
    case DataType::UInt32: return "uint32";
    case DataType::SInt16: return "sint16";
    case DataType::SInt32: return "sint32";
    case DataType::Real32: return "real32";
  }
  // Reached only by a value outside the enum; returning text rather than null lets callers build a
  // std::string from the result unchecked.
  return "?";
}

int64_t Value::intAt(size_t i) const {
  if (i >= elements.size()) return 0;
  const double e = elements[i];
  // Reals from outside may be anything; only those an int64 can hold are converted.
  if (!(e > -9.2e18 && e < 9.2e18)) return 0;
  // The cast drops the fraction toward zero, so -2.7 gives -2. NaN fails both comparisons above
  // and has already returned 0, and the bound 9.2e18 lies just under 2^63, which keeps this
  // conversion defined.
  return static_cast<int64_t>(e);
}

std::string Value::text() const {
  std::string out;
  out.reserve(elements.size());
  // One char per element, zeros included, so the length equals size(). Only the low eight bits
  // survive: 321 becomes 0x41, 'A'.
  for (size_t i = 0; i < elements.size(); ++i) out.push_back(static_cast<char>(static_cast<uint8_t>(intAt(i))));
  return out;
}

const char* Attribute::name() const { return AttributeName(id); }

const char* Operator::name() const { return OperatorName(code); }

// With a repeated id the first one in stream order wins. The pointer leads into attributes and
// dies when that vector changes or the operator goes.
const Attribute* Operator::find(uint16_t id) const {
  for (const Attribute& a : attributes) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

const Attribute* Operator::find(std::string_view attributeName) const {
  int id = AttributeId(attributeName);
  // The sign is tested before narrowing, since -1 would turn into id 65535.
  return id < 0 ? nullptr : find(static_cast<uint16_t>(id));
}

const PacketAttribute* Packet::find(uint16_t id) const {
  for (const PacketAttribute& a : attributes) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

const char* PacketOpcodeName(uint16_t opcode) {
  switch (opcode) {
    case 17: return "JobMode";
    case 18: return "JobAttribute";
    case 19: return "JobEnd";
    case 20: return "PageSectionStart";
    case 21: return "PageAttribute";
    case 22: return "SheetEnd";
    case 23: return "FinishingSectionStart";
    case 24: return "FinishingAttribute";
    case 25: return "PageEnd";
    case 26: return "Block";
    case 29: return "UserStrings";
    case 107: return "AttributeList";
    default: return nullptr;
  }
}

}  // namespace xldump
