// The writer's PCL XL vocabulary held against the stream decoder's, which was converted on its own
// from the public protocol lists: every name the writer uses has the decoder's code, and every
// entry of the decoder's lists is named on the writer's side.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "encoding/pclxl/xl_vocabulary.h"
#include "tools/xldump/xl_vocabulary.h"

namespace {

// One entry of the writer's lists, with its name as text so it can be matched against the
// decoder's tables.
struct Named {
  const char* name;
  int code;
};

// Turns a list item into a braced initializer; #name makes the string from the identifier itself,
// so text and enumerator name cannot drift apart. The trailing comma lets the items follow one
// another inside the vector's braces.
#define XL_NAMED(name, code) {#name, code},
const std::vector<Named> kWriterTags = {XL_TAGS(XL_NAMED)};
const std::vector<Named> kWriterOperators = {XL_OPERATORS(XL_NAMED)};
const std::vector<Named> kWriterAttributes = {XL_ATTRIBUTES(XL_NAMED)};
#undef XL_NAMED

struct NamedValue {
  const char* type;
  const char* name;
  int value;
};

// Flattens the nested lists into one row per value. The outer macro opens a block with a local
// named type, which the inner macro picks up, so the two only work together.
std::vector<NamedValue> WriterEnumerations() {
  std::vector<NamedValue> all;
#define XL_ENUM_VALUE(name, value) all.push_back({type, #name, value});
#define XL_ENUM_TYPE(typeName, list) \
  {                                  \
    const char* type = #typeName;    \
    list(XL_ENUM_VALUE)              \
  }
  XL_ENUMERATIONS(XL_ENUM_TYPE)
#undef XL_ENUM_TYPE
#undef XL_ENUM_VALUE
  return all;
}

// Points at the vectors and decoder tables without copying them, so one loop can check the three
// vocabularies alike.
struct Table {
  const char* kind;
  const std::vector<Named>* writer;
  const xldump::VocabularyEntry* decoder;
  size_t decoderSize;
};

TEST(WriterVocabulary, NamesAndCodesAreTheDecoders) {
  const Table tables[] = {
      {"tag", &kWriterTags, xldump::kTagTable, xldump::kTagTableSize},
      {"operator", &kWriterOperators, xldump::kOperatorTable, xldump::kOperatorTableSize},
      {"attribute", &kWriterAttributes, xldump::kAttributeTable, xldump::kAttributeTableSize},
  };
  for (const Table& t : tables) {
    SCOPED_TRACE(t.kind);
    std::set<std::string> writerNames;
    for (const Named& w : *t.writer) {
      writerNames.insert(w.name);
      bool found = false;
      for (size_t i = 0; i < t.decoderSize; ++i) {
        // The search goes on after a match, so a name listed twice by the decoder has each of its
        // codes compared.
        if (std::strcmp(t.decoder[i].name, w.name) != 0) continue;
        found = true;
        EXPECT_EQ(t.decoder[i].code, w.code) << w.name;
      }
      EXPECT_TRUE(found) << w.name << " is not in the decoder's vocabulary";
    }
    // The reverse direction: the loop above cannot notice a decoder entry that the writer lacks.
    for (size_t i = 0; i < t.decoderSize; ++i) {
      EXPECT_EQ(writerNames.count(t.decoder[i].name), 1u) << t.decoder[i].name << " has no name on the writer's side";
    }
    // The set merges equal names, so it is smaller than the list exactly when a name was repeated.
    EXPECT_EQ(writerNames.size(), t.writer->size()) << "a name is given twice";
  }
}

TEST(WriterVocabulary, EnumerationValuesAreTheDecoders) {
  const std::vector<NamedValue> writer = WriterEnumerations();
  for (const NamedValue& w : writer) {
    // Looks up by number and then compares names, which also catches two names swapped within one
    // type.
    const char* decoded = xldump::EnumerationName(w.type, static_cast<uint32_t>(w.value));
    // Stops the whole test at the first value the decoder does not know.
    ASSERT_NE(decoded, nullptr) << w.type << "." << w.name;
    EXPECT_STREQ(decoded, w.name) << w.type;
  }
  for (size_t i = 0; i < xldump::kEnumerationTableSize; ++i) {
    const xldump::EnumerationEntry& d = xldump::kEnumerationTable[i];
    bool found = false;
    for (const NamedValue& w : writer) {
      // Type, name and value must agree in the same row; the same number may occur under several
      // types.
      found = found || (std::strcmp(w.type, d.type) == 0 && std::strcmp(w.name, d.name) == 0 && w.value == d.value);
    }
    EXPECT_TRUE(found) << d.type << "." << d.name << " has no name on the writer's side";
  }
}

// The enum types carry the listed codes: the driver writes the enumerators, not the lists.
TEST(WriterVocabulary, EnumeratorsHoldTheirCodes) {
  // Samples one enumerator from each kind of list, and two enumeration types, going from the
  // enumerator's number back to the decoder's name.
  EXPECT_STREQ(xldump::TagName(static_cast<uint8_t>(XlTag::sint16_box)), "sint16_box");
  EXPECT_STREQ(xldump::OperatorName(static_cast<uint8_t>(XlOp::SetPenSource)), "SetPenSource");
  EXPECT_STREQ(xldump::AttributeName(static_cast<uint16_t>(XlAttr::NullPen)), "NullPen");
  EXPECT_STREQ(xldump::EnumerationName("ColorSpace", static_cast<uint32_t>(XlColorSpace::eRGB)), "eRGB");
  EXPECT_STREQ(xldump::EnumerationName("DuplexPageMode", static_cast<uint32_t>(XlDuplexPageMode::eDuplexVerticalBinding)),
               "eDuplexVerticalBinding");
}

}  // namespace
