// What a conforming PCL XL interpreter checks beyond the tags (public classes 2.0, 2.1 and 3.0):
// the data types, shapes and values each attribute takes, where each operator may stand, the
// segments of a downloaded font header, the formats of character data, and the short list of
// departures this driver makes on purpose. The attributes each operator requires and accepts
// are the operand lists of the vocabulary (xl_vocabulary.h); everything else is here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/xldump/xl_decoder.h"

namespace xldump {

// ---- attribute values ----

// Element types an attribute accepts, as a bit per DataType.
enum TypeBits : uint8_t {
  kTypeUByte = 1 << 0,
  kTypeUInt16 = 1 << 1,
  kTypeUInt32 = 1 << 2,
  kTypeSInt16 = 1 << 3,
  kTypeSInt32 = 1 << 4,
  kTypeReal32 = 1 << 5,
};
// Shapes an attribute accepts, as a bit per DataShape.
enum ShapeBits : uint8_t {
  kShapeScalar = 1 << 0,
  kShapeArray = 1 << 1,
  kShapeXY = 1 << 2,
  kShapeBox = 1 << 3,
};

enum class ValueCheck : uint8_t {
  Any,          // every value of the type
  Range,        // each element within [low, high]
  Enumeration,  // a scalar names a value of the attribute's enumeration (xl_vocabulary.h)
  Colour,       // colour components: 0 to 255 as integers, 0 to 1 as reals
};

struct AttributeValueRule {
  uint16_t id;
  uint8_t types;   // TypeBits
  uint8_t shapes;  // ShapeBits
  ValueCheck check;
  double low, high;            // Range
  uint16_t minCount, maxCount; // array elements; 0, 0: any length
};

extern const AttributeValueRule kAttributeValueRules[];
extern const size_t kAttributeValueRulesSize;
const AttributeValueRule* AttributeValueRuleOf(uint16_t attributeId);

// ---- where operators stand ----

// Operators a session takes outside a page (the rest only inside one); font, character and
// stream definitions may also stand inside a page.
extern const uint8_t kSessionLevelOperators[];
extern const size_t kSessionLevelOperatorsSize;
bool IsSessionLevelOperator(uint8_t code);

// Operators that need the session's data source open (everything but the session and data
// source operators themselves and Comment).
bool NeedsOpenDataSource(uint8_t code);

// ---- downloaded fonts ----

constexpr size_t kFontHeaderFixedBytes = 8;
constexpr uint8_t kFontHeaderFormat = 0;
constexpr uint8_t kScalingTrueType = 1;
constexpr uint8_t kScalingBitmap = 254;
constexpr size_t kSegmentHeadBytes = 6;  // two-byte tag, 32-bit big-endian size
constexpr uint16_t kNullSegmentTag = 0xFFFF;

struct FontSegmentRule {
  char tag[3];
  uint8_t scaling;  // the font scaling technology it belongs to
  bool required;
  uint32_t fixedSize;  // 0: any size
};
extern const FontSegmentRule kFontSegmentRules[];
extern const size_t kFontSegmentRulesSize;

// Tables a GT segment's directory must hold.
extern const char* const kRequiredTrueTypeTables[];
extern const size_t kRequiredTrueTypeTablesSize;

struct CharFormatRule {
  uint8_t format, charClass;
  uint8_t scaling;      // the font scaling technology it belongs to
  uint8_t headerBytes;  // bytes before the glyph data
  bool sizeField;       // bytes 2-3 hold the size of what follows the format and class bytes
};
extern const CharFormatRule kCharFormatRules[];
extern const size_t kCharFormatRulesSize;

// ---- departures made on purpose ----

// An attribute the public operand lists do not give an operator, written on purpose for the
// printers named. Each entry says why; the list stays short.
struct AllowedDeparture {
  uint8_t op;
  uint16_t attribute;
  const char* reason;
  uint32_t models[32];  // model ids, 0 ends the list
  // An operator that must follow on the same page, before its first colour or drawing
  // operator, with the same value of the attribute; 0: none.
  uint8_t followedBy;
  // Data types (TypeBits) the entry allows for an attribute the operator does take, beyond the
  // public ones; a value of such a type is not checked further. 0: the entry allows the
  // attribute itself.
  uint8_t extraTypes;
};
extern const AllowedDeparture kAllowedDepartures[];
extern const size_t kAllowedDeparturesSize;
// The entry for `attribute` on `op` that holds for `model` (0: the model is not known, any
// entry holds); nullptr when none.
const AllowedDeparture* FindAllowedDeparture(uint8_t op, uint16_t attribute, uint32_t model);
// Whether any entry names the model.
bool ModelHasDepartures(uint32_t model);
// The entry that lets `attribute` of `op` carry a value of `typeBit` on `model`; nullptr when none.
const AllowedDeparture* FindAllowedType(uint8_t op, uint16_t attribute, uint8_t typeBit, uint32_t model);

// Operators that set a colour or draw with one: on a page that relies on a departure's
// follow-up operator, that operator must come before the first of these.
bool UsesColour(uint8_t code);

}  // namespace xldump
