// PCL XL values as the binary binding spells them: every data type in scalar, array, xy and
// box form, both attribute-id forms, and the big-endian binding.
#include <gtest/gtest.h>

#include "tests/tools/xldump/xl_fixture_bytes.h"
#include "tools/xldump/xl_decoder.h"

namespace xldump {
namespace {

using xltest::Bytes;
using xltest::Cat;

// Byte sequences written out by hand go through DecodeFragment, or through Decode where a stream
// header matters, and the resulting operators are compared with the expected ones. A tagged value
// comes first in the stream, the attribute id after it and the operator byte last, so an operator
// collects the attributes that precede it. ValueCase feeds the parameterised test, which puts the
// same attribute and operator behind every value. The later tests build their own bytes for
// attribute ids, byte order, embedded data and extreme numbers.
struct ValueCase {
  // Becomes the test's name suffix, so it has to be unique in the table and hold only letters,
  // digits and underscores, as GoogleTest requires.
  const char* label;
  Bytes value;  // the tagged value, followed in the fixture by F8 0x4B (PenWidth) and SetPenWidth
  DataType type;
  DataShape shape;
  // A double holds every 32-bit integer and every real32 exactly, so one element type serves all
  // data types and the comparison can be exact.
  std::vector<double> elements;
};

class DecodesValue : public testing::TestWithParam<ValueCase> {};

TEST_P(DecodesValue, WithItsTypeShapeAndElements) {
  const ValueCase& c = GetParam();
  const Bytes bytes = Cat({c.value, {0xF8, 0x4B, 0x7A}});
  const Decoding d = DecodeFragment(bytes);
  // ASSERT rather than EXPECT, because the next line indexes the list and must not run when it is
  // empty.
  ASSERT_EQ(d.operators.size(), 1u);
  const Operator& op = d.operators[0];
  EXPECT_EQ(op.code, 0x7A);
  // The operator's offset is that of its own byte, behind the value and the two bytes F8 4B. For
  // the ubyte case that is 2 + 2 = 4.
  EXPECT_EQ(op.offset, c.value.size() + 2);
  ASSERT_EQ(op.attributes.size(), 1u);
  const Attribute& a = op.attributes[0];
  EXPECT_EQ(a.id, 75);
  // An attribute's offset is where its value's tag stands, not where the F8 of its id stands.
  EXPECT_EQ(a.offset, 0u);
  EXPECT_EQ(a.value.tag, c.value[0]);
  EXPECT_EQ(a.value.type, c.type);
  EXPECT_EQ(a.value.shape, c.shape);
  EXPECT_EQ(a.value.elements, c.elements);
}

// The tags run in four groups, C0 to C5 scalar, C8 to CD array, D0 to D5 xy and E0 to E5 box, with
// the types in the same order in each. An array carries a tagged length of its own, ubyte or
// uint16, which counts elements and not bytes: in uint16_array C1 02 00 announces two elements, so
// four bytes follow. xy and box have a fixed count of 2 and 4. The extremes are here to catch a
// wrong sign or width: FF FF FF FF is 4294967295 as uint32, while 00 00 00 80 is -2147483648 as
// sint32.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, DecodesValue,
    testing::Values(
        ValueCase{"ubyte", {0xC0, 0xFF}, DataType::UByte, DataShape::Scalar, {255}},
        ValueCase{"uint16", {0xC1, 0x34, 0x12}, DataType::UInt16, DataShape::Scalar, {0x1234}},
        ValueCase{"uint32", {0xC2, 0x78, 0x56, 0x34, 0x12}, DataType::UInt32, DataShape::Scalar, {0x12345678}},
        ValueCase{"uint32max", {0xC2, 0xFF, 0xFF, 0xFF, 0xFF}, DataType::UInt32, DataShape::Scalar, {4294967295.0}},
        ValueCase{"sint16", {0xC3, 0xFE, 0xFF}, DataType::SInt16, DataShape::Scalar, {-2}},
        ValueCase{"sint32", {0xC4, 0x00, 0x00, 0x00, 0x80}, DataType::SInt32, DataShape::Scalar, {-2147483648.0}},
        ValueCase{"real32", {0xC5, 0x00, 0x00, 0x80, 0x3F}, DataType::Real32, DataShape::Scalar, {1.0}},
        ValueCase{"real32neg", {0xC5, 0x00, 0x00, 0x20, 0xC1}, DataType::Real32, DataShape::Scalar, {-10.0}},
        ValueCase{"ubyte_array", {0xC8, 0xC1, 0x03, 0x00, 0x41, 0x42, 0x43}, DataType::UByte, DataShape::Array,
                  {65, 66, 67}},
        ValueCase{"ubyte_array_ubyte_length", {0xC8, 0xC0, 0x02, 0x01, 0x02}, DataType::UByte, DataShape::Array,
                  {1, 2}},
        ValueCase{"empty_array", {0xC8, 0xC1, 0x00, 0x00}, DataType::UByte, DataShape::Array, {}},
        ValueCase{"uint16_array", {0xC9, 0xC1, 0x02, 0x00, 0x01, 0x00, 0x00, 0x01}, DataType::UInt16,
                  DataShape::Array, {1, 256}},
        ValueCase{"uint32_array", {0xCA, 0xC0, 0x01, 0x01, 0x00, 0x01, 0x00}, DataType::UInt32, DataShape::Array,
                  {65537}},
        ValueCase{"sint16_array", {0xCB, 0xC1, 0x02, 0x00, 0xFF, 0xFF, 0x00, 0x80}, DataType::SInt16,
                  DataShape::Array, {-1, -32768}},
        ValueCase{"sint32_array", {0xCC, 0xC0, 0x01, 0xFE, 0xFF, 0xFF, 0xFF}, DataType::SInt32, DataShape::Array,
                  {-2}},
        ValueCase{"real32_array", {0xCD, 0xC0, 0x02, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x40},
                  DataType::Real32, DataShape::Array, {0.5, 2.0}},
        ValueCase{"ubyte_xy", {0xD0, 0x01, 0x02}, DataType::UByte, DataShape::XY, {1, 2}},
        ValueCase{"uint16_xy", {0xD1, 0x58, 0x02, 0xB0, 0x04}, DataType::UInt16, DataShape::XY, {600, 1200}},
        ValueCase{"uint32_xy", {0xD2, 1, 0, 0, 0, 2, 0, 0, 0}, DataType::UInt32, DataShape::XY, {1, 2}},
        ValueCase{"sint16_xy", {0xD3, 0xFF, 0xFF, 0x05, 0x00}, DataType::SInt16, DataShape::XY, {-1, 5}},
        ValueCase{"sint32_xy", {0xD4, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0}, DataType::SInt32, DataShape::XY,
                  {-1, 65536}},
        ValueCase{"real32_xy", {0xD5, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0xBF}, DataType::Real32,
                  DataShape::XY, {1.0, -1.0}},
        ValueCase{"ubyte_box", {0xE0, 1, 2, 3, 4}, DataType::UByte, DataShape::Box, {1, 2, 3, 4}},
        ValueCase{"uint16_box", {0xE1, 0, 0, 0, 0, 0x66, 0, 0x34, 0}, DataType::UInt16, DataShape::Box,
                  {0, 0, 102, 52}},
        ValueCase{"uint32_box", {0xE2, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}, DataType::UInt32,
                  DataShape::Box, {1, 2, 3, 4}},
        ValueCase{"sint16_box", {0xE3, 0xFF, 0xFF, 0, 0, 10, 0, 20, 0}, DataType::SInt16, DataShape::Box,
                  {-1, 0, 10, 20}},
        ValueCase{"sint32_box", {0xE4, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0},
                  DataType::SInt32, DataShape::Box, {-1, 0, 1, 2}},
        ValueCase{"real32_box",
                  {0xE5, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 0, 0, 0x80, 0x40},
                  DataType::Real32, DataShape::Box, {1, 2, 3, 4}}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.label); });

TEST(DecodesAttributeIds, InTheOneByteAndTheTwoByteForm) {
  // GrayLevel 0 with F8 09, then the same with F9 09 00: both name attribute 9.
  const Bytes bytes = {0xC0, 0x00, 0xF8, 0x09, 0x63, 0xC0, 0x80, 0xF9, 0x09, 0x00, 0x63};
  const Decoding d = DecodeFragment(bytes);
  // The text after << is evaluated only when the assertion fails, so errors[0] is not touched on
  // success.
  ASSERT_TRUE(d.ok()) << d.errors[0].reason;
  ASSERT_EQ(d.operators.size(), 2u);
  EXPECT_EQ(d.operators[0].attributes[0].id, 9);
  EXPECT_EQ(d.operators[1].attributes[0].id, 9);
  // The second value differs from the first, which shows it was read anew, and 0x80 has to come
  // out as 128 because a ubyte has no sign.
  EXPECT_EQ(d.operators[1].attributes[0].value.intAt(0), 128);
  EXPECT_STREQ(d.operators[1].name(), "SetBrushSource");
}

TEST(DecodesAttributeIds, SeveralAttributesInStreamOrderAcrossWhitespace) {
  // SetClipRectangle: ClipRegion eInterior, BoundingBox (0, 0, 100, 50) — with whitespace between.
  const Bytes bytes = {0xC0, 0x00, 0xF8, 0x53, 0x20, 0x0A, 0xE1, 0, 0, 0, 0, 100, 0, 50, 0, 0xF8, 0x42, 0x00, 0x68};
  const Decoding d = DecodeFragment(bytes);
  ASSERT_TRUE(d.ok());
  ASSERT_EQ(d.operators.size(), 1u);
  const Operator& op = d.operators[0];
  ASSERT_EQ(op.attributes.size(), 2u);
  EXPECT_STREQ(op.attributes[0].name(), "ClipRegion");
  EXPECT_STREQ(op.attributes[1].name(), "BoundingBox");
  // The bytes 20 and 0A at offsets 4 and 5 are skipped, so the attribute starts at its tag E1 at
  // 6.
  EXPECT_EQ(op.attributes[1].offset, 6u);
  EXPECT_EQ(op.startOffset, 0u);
  // The 00 at offset 17 is whitespace too, since it stands between an attribute and the operator.
  // The zeros inside the box are data and must not be skipped.
  EXPECT_EQ(op.offset, 18u);
  ASSERT_NE(op.find("BoundingBox"), nullptr);
  EXPECT_EQ(op.find("BoundingBox")->value.intAt(2), 100);
  // An attribute the operator does not carry gives a null pointer, so callers have to test the
  // result before using it.
  EXPECT_EQ(op.find("PenWidth"), nullptr);
}

TEST(DecodesBinding, BigEndianStreamsReadNumbersHighByteFirst) {
  const Bytes bytes = Cat({xltest::Text("( HP-PCL XL;2;0;Comment\n"),
                           {0xC0, 0x00, 0xF8, 0x86, 0xD1, 0x02, 0x58, 0x02, 0x58, 0xF8, 0x89, 0x41},
                           {0xC2, 0x12, 0x34, 0x56, 0x78, 0xF9, 0x00, 0x31, 0x44}, {0x42}});
  // The opening parenthesis of the header line selects the byte order, so decoding has to start at
  // the job level. The sequence check is off because 0x44 comes here without a BeginPage before
  // it.
  const Decoding d = Decode(bytes, {.start = StartMode::Job, .checkSequence = false});
  ASSERT_EQ(d.streamHeaders.size(), 1u);
  EXPECT_EQ(d.streamHeaders[0].binding, '(');
  ASSERT_EQ(d.operators.size(), 3u);
  // 02 58 is 600 with the high byte first. Read the other way round it would be 22530.
  EXPECT_EQ(d.operators[0].find("UnitsPerMeasure")->value.elements, (std::vector<double>{600, 600}));
  // The two-byte id follows the binding as well: F9 00 31 is attribute 0x31, not 0x3100.
  const Attribute* copies = d.operators[1].find("PageCopies");
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(copies->value.intAt(0), 0x12345678);
}

TEST(DecodesEmbeddedData, InTheLongAndTheShortLengthForm) {
  // ReadImage with FA (uint32 length 3) and, after a second ReadImage, FB (ubyte length 2).
  const Bytes header = {0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, 0x01, 0x00, 0xF8, 0x63, 0xC0, 0x00, 0xF8, 0x65, 0xB1};
  const Bytes bytes = Cat({header, {0xFA, 0x03, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC}, header, {0xFB, 0x02, 0x11, 0x22}});
  const Decoding d = DecodeFragment(bytes);
  ASSERT_TRUE(d.ok()) << d.errors[0].reason;
  ASSERT_EQ(d.operators.size(), 2u);
  EXPECT_TRUE(d.operators[0].data.present);
  EXPECT_EQ(d.operators[0].data.tag, 0xFA);
  // The data's offset is that of its length tag. The header takes 15 bytes, 0 to 14, with the
  // operator B1 as the last, so FA stands at 15.
  EXPECT_EQ(d.operators[0].data.offset, 15u);
  EXPECT_EQ(d.operators[0].data.bytes, (Bytes{0xAA, 0xBB, 0xCC}));
  // FB has a single length byte where FA has four. Finding the second operator at all depends on
  // the first block having been skipped by exactly 3 data bytes.
  EXPECT_EQ(d.operators[1].data.tag, 0xFB);
  EXPECT_EQ(d.operators[1].data.bytes, (Bytes{0x11, 0x22}));
}

TEST(DecodesEmbeddedData, PathPointsSizedByNumberOfPointsAndPointType) {
  // LineRelPath: NumberOfPoints 2 (uint16), PointType eSByte, then 4 bytes of points.
  const Bytes bytes = {0xC1, 0x02, 0x00, 0xF8, 0x4D, 0xC0, 0x01, 0xF8, 0x50, 0x9D, 0xFB, 0x04, 0x00, 0x00, 0x7F, 0x80};
  const Decoding d = DecodeFragment(bytes);
  ASSERT_TRUE(d.ok()) << d.errors[0].reason;
  // Two points of two coordinates, one byte each, make 2 * 2 * 1 = 4 bytes.
  EXPECT_EQ(d.operators[0].data.bytes.size(), 4u);
  // Without NumberOfPoints the segment takes its end point as an attribute and no data.
  const Bytes plain = {0xD3, 0x10, 0x00, 0x20, 0x00, 0xF8, 0x45, 0x9D};
  // The same operator byte 9D is complete without a data block here, so the decoder must decide
  // from the attributes whether to expect one.
  EXPECT_TRUE(DecodeFragment(plain).ok());
}

}  // namespace
}  // namespace xldump

namespace xldump {
namespace {

TEST(DecodesOutsideValues, HugeRealsAndHeaderNumbersStayDefined) {
  // real32 -9.9e35 read as an integer gives 0 rather than an undefined conversion.
  const Decoding d = DecodeFragment(xltest::Bytes{0xC5, 0x12, 0x8F, 0xBE, 0xFA, 0xF8, 0x4B, 0x7A});
  ASSERT_EQ(d.operators.size(), 1u);
  // Converting a floating-point number to an integer type that cannot hold it is undefined in C++,
  // so the range has to be tested before the cast.
  EXPECT_EQ(d.operators[0].attributes[0].value.intAt(0), 0);
  // The text is one character of value 0, not an empty string. The count constructor is needed
  // because a "\0" literal would end at its first byte.
  EXPECT_EQ(d.operators[0].attributes[0].value.text(), std::string(1, '\0'));
  // 2147483647 is the largest signed 32-bit number, so both fields can still be parsed and the
  // header fails on its protocol class instead.
  const Decoding header = Decode(xltest::Text(") HP-PCL XL;2147483647;2147483647;C\n"));
  ASSERT_FALSE(header.ok());
  EXPECT_EQ(header.errors[0].reason, "unknown PCL XL protocol class 2147483647.2147483647");
}

}  // namespace
}  // namespace xldump
