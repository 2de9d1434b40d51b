// Names and codes of the PCL XL protocol (public classes 1.1 to 3.0), and what each operator takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace xldump {

struct VocabularyEntry {
  uint16_t code;
  const char* name;
};

struct EnumerationEntry {
  const char* type;  // enumeration name, e.g. "ColorSpace"
  uint16_t value;
  const char* name;  // e.g. "eRGB"
};

constexpr size_t kMaxRequiredOperands = 8;
constexpr size_t kMaxOptionalOperands = 12;

// The attributes an operator takes, as a conforming interpreter checks them. Some rows name
// operators whose codes the public lists leave reserved; they are matched by name only.
struct OperandsEntry {
  const char* operatorName;
  uint8_t requiredCount;
  uint16_t required[kMaxRequiredOperands];
  uint8_t optionalCount;
  uint16_t optional[kMaxOptionalOperands];
};

extern const VocabularyEntry kTagTable[];
extern const size_t kTagTableSize;
extern const VocabularyEntry kOperatorTable[];
extern const size_t kOperatorTableSize;
extern const VocabularyEntry kAttributeTable[];
extern const size_t kAttributeTableSize;
extern const EnumerationEntry kEnumerationTable[];
extern const size_t kEnumerationTableSize;
extern const OperandsEntry kOperandsTable[];
extern const size_t kOperandsTableSize;

// Which enumeration names the values of an attribute (hand-kept: the public lists give the
// enumerations but not which attribute uses which).
struct AttributeEnumerationEntry {
  uint16_t attributeId;
  const char* enumerationType;
};
extern const AttributeEnumerationEntry kAttributeEnumerationTable[];
extern const size_t kAttributeEnumerationTableSize;

// Lookups; nullptr when the code or name is not in the vocabulary.
const char* OperatorName(uint8_t code);
const char* AttributeName(uint16_t id);
const char* TagName(uint8_t code);
int OperatorCode(std::string_view name);    // -1 when unknown
int AttributeId(std::string_view name);     // -1 when unknown
const OperandsEntry* OperandsOf(uint8_t operatorCode);
const char* AttributeEnumerationType(uint16_t attributeId);
const char* EnumerationName(const char* type, uint32_t value);
const char* AttributeValueName(uint16_t attributeId, uint32_t value);

}  // namespace xldump
