/*
 * Translates PCL XL codes into names and names into codes, over the tables the header declares.
 * Lookups by code read one shared index, filled on first use, whose empty slots read as null.
 * Lookups by name scan the table and return the first match or -1. Naming an attribute's value
 * takes two steps: the attribute gives its enumeration type, then type and value give the name.
 */
#include "tools/xldump/xl_vocabulary.h"

#include <array>
#include <cstring>

namespace xldump {
namespace {

// Code-indexed views of the tables, built once.
struct CodeIndex {
  // 256 slots cover every uint8_t code and 65536 every uint16_t id, so the lookups need no range
  // check.
  std::array<const char*, 256> operatorNames{};
  std::array<const char*, 256> tagNames{};
  std::array<const OperandsEntry*, 256> operands{};
  std::array<const char*, 65536> attributeNames{};
  std::array<const char*, 65536> attributeEnumerations{};
};

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return *a == *b;
}

const CodeIndex& Index() {
  static const CodeIndex* index = [] {
    // Never deleted, so the index stays usable during static destruction at exit.
    auto* built = new CodeIndex();
    for (size_t i = 0; i < kOperatorTableSize; ++i) {
      const VocabularyEntry& op = kOperatorTable[i];
      built->operatorNames[op.code & 0xFF] = op.name;
      for (size_t k = 0; k < kOperandsTableSize; ++k) {
        // Operand rows carry no code, so they are joined to operators by name; a row that matches
        // no operator stays out of the index.
        if (SameNameIgnoringCase(kOperandsTable[k].operatorName, op.name)) {
          built->operands[op.code & 0xFF] = &kOperandsTable[k];
        }
      }
    }
    for (size_t i = 0; i < kTagTableSize; ++i) built->tagNames[kTagTable[i].code & 0xFF] = kTagTable[i].name;
    for (size_t i = 0; i < kAttributeTableSize; ++i) built->attributeNames[kAttributeTable[i].code] = kAttributeTable[i].name;
    for (size_t i = 0; i < kAttributeEnumerationTableSize; ++i) {
      built->attributeEnumerations[kAttributeEnumerationTable[i].attributeId] =
          kAttributeEnumerationTable[i].enumerationType;
    }
    return built;
  }();
  return *index;
}

}  // namespace

const char* OperatorName(uint8_t code) { return Index().operatorNames[code]; }
const char* TagName(uint8_t code) { return Index().tagNames[code]; }
const char* AttributeName(uint16_t id) { return Index().attributeNames[id]; }
const OperandsEntry* OperandsOf(uint8_t operatorCode) { return Index().operands[operatorCode]; }
const char* AttributeEnumerationType(uint16_t attributeId) { return Index().attributeEnumerations[attributeId]; }

int OperatorCode(std::string_view name) {
  for (size_t i = 0; i < kOperatorTableSize; ++i) {
    if (name == kOperatorTable[i].name) return kOperatorTable[i].code;
  }
  return -1;
}

int AttributeId(std::string_view name) {
  for (size_t i = 0; i < kAttributeTableSize; ++i) {
    if (name == kAttributeTable[i].name) return kAttributeTable[i].code;
  }
  return -1;
}

const char* EnumerationName(const char* type, uint32_t value) {
  // An attribute without an enumeration arrives here as a null type, so AttributeValueName needs
  // no test of its own.
  if (type == nullptr) return nullptr;
  for (size_t i = 0; i < kEnumerationTableSize; ++i) {
    const EnumerationEntry& e = kEnumerationTable[i];
    if (e.value == value && std::strcmp(e.type, type) == 0) return e.name;
  }
  return nullptr;
}

const char* AttributeValueName(uint16_t attributeId, uint32_t value) {
  return EnumerationName(AttributeEnumerationType(attributeId), value);
}

}  // namespace xldump
