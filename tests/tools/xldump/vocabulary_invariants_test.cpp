// The converted PCL XL vocabulary table: complete, consistent and in agreement with the
// public binding on the codes everything else depends on.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tools/xldump/xl_vocabulary.h"

namespace xldump {
namespace {

// Walks the vocabulary tables row by row and holds them against one another and against codes
// written out by hand. The template here serves the tag, operator and attribute tables, whose
// codes must rise strictly, so a repeated code fails just as a wrong order does. The later tests
// go from one table to another through the lookup functions. EXPECT lets one run report several
// bad rows; ASSERT stands where going on would read past an array or through a null pointer.
template <typename Entry>
void ExpectSortedUniqueCodes(const Entry* table, size_t size) {
  std::set<std::string> names;
  for (size_t i = 0; i < size; ++i) {
    // The first row has no row before it, and i - 1 would wrap round to the largest size_t.
    if (i > 0) {
      EXPECT_LT(table[i - 1].code, table[i].code) << table[i].name;
    }
    EXPECT_TRUE(names.insert(table[i].name).second) << "name twice: " << table[i].name;
    EXPECT_GT(std::strlen(table[i].name), 0u);
  }
}

TEST(VocabularyTable, TagsOperatorsAndAttributesAreSortedAndUnique) {
  ExpectSortedUniqueCodes(kTagTable, kTagTableSize);
  ExpectSortedUniqueCodes(kOperatorTable, kOperatorTableSize);
  ExpectSortedUniqueCodes(kAttributeTable, kAttributeTableSize);
  // The exact sizes catch a row lost or added, which order and uniqueness alone would let through.
  EXPECT_EQ(kTagTableSize, 38u);
  EXPECT_EQ(kOperatorTableSize, 83u);
  EXPECT_EQ(kAttributeTableSize, 112u);
}

TEST(VocabularyTable, OperatorCodesLieInTheOperatorRangeAndNeverClashWithTags) {
  for (size_t i = 0; i < kOperatorTableSize; ++i) {
    EXPECT_GE(kOperatorTable[i].code, 0x41) << kOperatorTable[i].name;
    EXPECT_LE(kOperatorTable[i].code, 0xBF) << kOperatorTable[i].name;
    // The cast keeps only the low byte, so the range checks above matter: a code such as 0x141
    // would be looked up as 0x41.
    EXPECT_EQ(TagName(static_cast<uint8_t>(kOperatorTable[i].code)), nullptr) << kOperatorTable[i].name;
  }
  for (size_t i = 0; i < kAttributeTableSize; ++i) EXPECT_LE(kAttributeTable[i].code, 255) << kAttributeTable[i].name;
}

TEST(VocabularyTable, PublicCodesAreWhereTheBindingPutsThem) {
  struct Known {
    const char* name;
    int code;
  };
  // Only the first element names its type: the element type of the list is deduced from it, and
  // the bare braces after it convert to Known.
  for (Known k : {Known{"BeginSession", 0x41}, {"EndSession", 0x42}, {"BeginPage", 0x43}, {"EndPage", 0x44},
                  {"SetColorSpace", 0x6A}, {"SetPageScale", 0x77}, {"PaintPath", 0x86}, {"Text", 0xA8},
                  {"BeginImage", 0xB0}, {"ReadImage", 0xB1}, {"EndImage", 0xB2}, {"ReadRastPattern", 0xB4},
                  {"PassThrough", 0xBF}}) {
    EXPECT_EQ(OperatorCode(k.name), k.code) << k.name;
  }
  for (Known k : {Known{"ColorSpace", 3}, {"MediaSize", 37}, {"PageCopies", 49}, {"BoundingBox", 66},
                  {"CompressMode", 101}, {"Measure", 134}, {"UnitsPerMeasure", 137}, {"TextData", 171},
                  {"CharBoldValue", 177}}) {
    EXPECT_EQ(AttributeId(k.name), k.code) << k.name;
  }
  EXPECT_STREQ(TagName(0xC0), "ubyte");
  EXPECT_STREQ(TagName(0xE5), "real32_box");
  EXPECT_STREQ(TagName(0xF8), "attr_ubyte");
  EXPECT_STREQ(TagName(0xFB), "dataLengthByte");
  EXPECT_STREQ(TagName(0x29), "beginBinaryLSB");
}

TEST(VocabularyTable, EnumerationsAreNamedAndUniquePerType) {
  // Keyed by type and value together, since one number may stand under several types: 2 is eRGB in
  // ColorSpace and eA4Paper in MediaSize.
  std::set<std::pair<std::string, int>> values;
  for (size_t i = 0; i < kEnumerationTableSize; ++i) {
    const EnumerationEntry& e = kEnumerationTable[i];
    EXPECT_EQ(e.name[0], 'e') << e.name;
    EXPECT_TRUE(values.insert({e.type, e.value}).second) << e.type << " " << e.value;
  }
  EXPECT_STREQ(EnumerationName("ColorSpace", 2), "eRGB");
  EXPECT_STREQ(EnumerationName("MediaSize", 2), "eA4Paper");
  EXPECT_STREQ(EnumerationName("CompressMode", 3), "eDeltaRowCompression");
}

TEST(VocabularyTable, EveryAttributeEnumerationExists) {
  for (size_t i = 0; i < kAttributeEnumerationTableSize; ++i) {
    const AttributeEnumerationEntry& e = kAttributeEnumerationTable[i];
    EXPECT_NE(AttributeName(e.attributeId), nullptr) << e.attributeId;
    bool found = false;
    for (size_t k = 0; k < kEnumerationTableSize; ++k) found |= std::strcmp(kEnumerationTable[k].type, e.enumerationType) == 0;
    EXPECT_TRUE(found) << e.enumerationType;
  }
  EXPECT_STREQ(AttributeValueName(70, 1), "eEvenOdd");  // FillMode shares the ClipMode values
  EXPECT_STREQ(AttributeValueName(80, 3), "eSInt16");   // PointType names data types
}

TEST(VocabularyTable, OperandRowsNameKnownAttributesAndReachTheirOperators) {
  size_t linked = 0;
  for (size_t i = 0; i < kOperandsTableSize; ++i) {
    const OperandsEntry& row = kOperandsTable[i];
    // The counts bound the loops below, so one above the capacity has to end the test before
    // required or optional is read past its end.
    ASSERT_LE(row.requiredCount, kMaxRequiredOperands);
    ASSERT_LE(row.optionalCount, kMaxOptionalOperands);
    // One set for both lists of a row: an attribute named twice fails, whether within one list or
    // once as required and once as optional.
    std::set<uint16_t> ids;
    for (uint8_t k = 0; k < row.requiredCount; ++k) {
      EXPECT_NE(AttributeName(row.required[k]), nullptr) << row.operatorName;
      EXPECT_TRUE(ids.insert(row.required[k]).second) << row.operatorName;
    }
    for (uint8_t k = 0; k < row.optionalCount; ++k) {
      EXPECT_NE(AttributeName(row.optional[k]), nullptr) << row.operatorName;
      EXPECT_TRUE(ids.insert(row.optional[k]).second) << row.operatorName;
    }
  }
  // Counts from the operators' side, so 83 operators must give 83 links; a row that no operator
  // code reaches adds nothing.
  for (size_t i = 0; i < kOperatorTableSize; ++i) {
    const OperandsEntry* row = OperandsOf(static_cast<uint8_t>(kOperatorTable[i].code));
    if (row) ++linked;
  }
  // Every operator with a code has its row; rows for codes the public lists leave reserved are
  // kept but reach no operator.
  EXPECT_EQ(linked, kOperatorTableSize);
  const OperandsEntry* readImage = OperandsOf(0xB1);
  ASSERT_NE(readImage, nullptr);
  EXPECT_EQ(readImage->requiredCount, 3);
  EXPECT_EQ(readImage->required[0], AttributeId("StartLine"));
  EXPECT_NE(OperandsOf(0xBF), nullptr);  // PassThrough, spelt "Passthrough" in its row
}

}  // namespace
}  // namespace xldump
