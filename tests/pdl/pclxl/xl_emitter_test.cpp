// The typed PCL XL writer: each element is its tag from the decoder's vocabulary followed by the
// value least significant byte first, and what it writes decodes to the values it was given.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "encoding/pclxl/xl_emitter.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xldump/xl_vocabulary.h"

namespace {

using xlstream::AttrBox;
using xlstream::AttrTypeName;
using xlstream::AttrXY;
using xlstream::JobView;

// A sink that keeps every append; the device handle is the capture itself.
struct Capture {
  // Output in arrival order; appends from several emitters on the same capture simply accumulate.
  std::vector<uint8_t> bytes;
  // Counts sink calls, not bytes, so a test can tell one combined write from several small ones
  // that give the same bytes.
  int appends = 0;
  // The cast is undone in Keep, and nothing here reads the pointer as a real PDEV. The capture
  // must outlive any emitter that holds the handle.
  PDEV* device() { return reinterpret_cast<PDEV*>(this); }
  // Matches the sink signature the emitter takes. It copies the data at once, so the emitter may
  // reuse its buffer after the call, and it reports success every time, so these tests never
  // exercise a failing sink.
  static BOOL Keep(PDEV* pdev, const void* data, DWORD length) {
    Capture* c = reinterpret_cast<Capture*>(pdev);
    const auto* p = static_cast<const uint8_t*>(data);
    c->bytes.insert(c->bytes.end(), p, p + length);
    ++c->appends;
    return TRUE;
  }
};

// Looks a tag up by name in the decoder's table rather than through XlTag, so the expected bytes
// do not depend on the writer's own codes.
uint8_t TagCode(const char* name) {
  for (size_t i = 0; i < xldump::kTagTableSize; ++i) {
    if (std::strcmp(xldump::kTagTable[i].name, name) == 0) return static_cast<uint8_t>(xldump::kTagTable[i].code);
  }
  // An unknown name marks the test as failed but does not stop it; the 0 returned only lets the
  // caller finish its comparison.
  ADD_FAILURE() << "no tag " << name;
  return 0;
}

// Plain little-endian reference: `width` bytes of `value`, least significant first.
std::vector<uint8_t> Le(uint64_t value, int width) {
  // Le(300, 2) takes 300 = 0x012C and gives 2C 01. Bytes above the width are dropped, so a
  // negative number cast to 32 bits keeps its two's complement form: -70000 becomes 90 EE FE FF.
  std::vector<uint8_t> out;
  for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return out;
}

// Joins the parts in argument order with nothing between them, as the fields of a pair or box
// follow one another after a single tag.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One emitter call with the bytes it must produce. The tag is kept by name and resolved through
// TagCode, and the payload excludes it; for the array heads the payload also holds the tagged
// element count.
struct LayoutCase {
  const char* label;
  std::function<void(XlEmitter&)> write;
  const char* tag;
  std::vector<uint8_t> payload;
};

TEST(Emitter, ElementsAreTheirTagThenTheValueLeastSignificantByteFirst) {
  // IEEE single precision: 1.5 = 0x3FC00000, 0.5 = 0x3F000000, -2 = 0xC0000000.
  const LayoutCase cases[] = {
      {"ubyte", [](XlEmitter& e) { e.UByte(0xAB); }, "ubyte", {0xAB}},
      {"enumeration", [](XlEmitter& e) { e.Enum(XlColorSpace::eRGB); }, "ubyte", {2}},
      {"uint16", [](XlEmitter& e) { e.UInt16(300); }, "uint16", Le(300, 2)},
      {"sint16", [](XlEmitter& e) { e.SInt16(-2); }, "sint16", Le(0xFFFE, 2)},
      {"uint32", [](XlEmitter& e) { e.UInt32(0x01020304); }, "uint32", Le(0x01020304, 4)},
      {"sint32", [](XlEmitter& e) { e.SInt32(-70000); }, "sint32", Le(static_cast<uint32_t>(-70000), 4)},
      {"real32", [](XlEmitter& e) { e.Real32(1.5f); }, "real32", Le(0x3FC00000, 4)},
      {"uint16_xy", [](XlEmitter& e) { e.UInt16XY(600, 1); }, "uint16_xy", Concat({Le(600, 2), Le(1, 2)})},
      {"sint16_xy", [](XlEmitter& e) { e.SInt16XY(-1, 5); }, "sint16_xy", Concat({Le(0xFFFF, 2), Le(5, 2)})},
      {"uint32_xy", [](XlEmitter& e) { e.UInt32XY(70000, 2); }, "uint32_xy", Concat({Le(70000, 4), Le(2, 4)})},
      {"sint32_xy", [](XlEmitter& e) { e.SInt32XY(-70000, 3); }, "sint32_xy",
       Concat({Le(static_cast<uint32_t>(-70000), 4), Le(3, 4)})},
      {"real32_xy", [](XlEmitter& e) { e.Real32XY(0.5f, -2.0f); }, "real32_xy", Concat({Le(0x3F000000, 4), Le(0xC0000000, 4)})},
      {"uint16_box", [](XlEmitter& e) { e.UInt16Box(1, 2, 0x1234, 4); }, "uint16_box",
       Concat({Le(1, 2), Le(2, 2), Le(0x1234, 2), Le(4, 2)})},
      {"sint16_box", [](XlEmitter& e) { e.SInt16Box(-1, 2, 3, -4); }, "sint16_box",
       Concat({Le(0xFFFF, 2), Le(2, 2), Le(3, 2), Le(0xFFFC, 2)})},
      {"uint32_box", [](XlEmitter& e) { e.UInt32Box(1, 2, 70000, 4); }, "uint32_box",
       Concat({Le(1, 4), Le(2, 4), Le(70000, 4), Le(4, 4)})},
      {"sint32_box", [](XlEmitter& e) { e.SInt32Box(-70000, 2, 3, 4); }, "sint32_box",
       Concat({Le(static_cast<uint32_t>(-70000), 4), Le(2, 4), Le(3, 4), Le(4, 4)})},
      {"attribute id", [](XlEmitter& e) { e.Attr(XlAttr::PenWidth); }, "attr_ubyte", {75}},
      {"dataLength", [](XlEmitter& e) { e.DataLength(0x10203); }, "dataLength", Le(0x10203, 4)},
      {"dataLengthByte", [](XlEmitter& e) { e.DataLengthByte(7); }, "dataLengthByte", {7}},
      {"array head", [](XlEmitter& e) { e.ArrayHead(XlTag::sint16_array, 258); }, "sint16_array",
       Concat({{TagCode("uint16")}, Le(258, 2)})},
      {"short array head", [](XlEmitter& e) { e.ShortArrayHead(XlTag::ubyte_array, 2); }, "ubyte_array",
       {TagCode("ubyte"), 2}},
  };
  // A fresh capture for each case keeps one element's bytes out of the next comparison.
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.label);
    Capture capture;
    {
      // The inner scope matters: the emitter holds bytes back and hands them to the sink when it
      // is destroyed, so the capture is complete only after the closing brace.
      XlEmitter e(capture.device(), &Capture::Keep);
      c.write(e);
    }
    // Compares the whole output, so a stray byte before or after the element fails as surely as a
    // wrong value.
    EXPECT_EQ(capture.bytes, Concat({{TagCode(c.tag)}, c.payload}));
  }
}

// The pair test uses only a and b; the box test uses all four, so c and d can also influence the
// box form.
struct FormCase {
  LONG a, b, c, d;
  const char* xyType;
  const char* boxType;
};

// Each value survives the trip: the form chosen holds it without wrapping.
TEST(Emitter, PairsAndBoxesTakeTheSmallestFormThatHoldsTheirValues) {
  // The rows sit on the limits: 65535 is the last unsigned 16-bit value and 65536 the first beyond
  // it, and -32769 is one below the signed range. In the last row -1 rules out the unsigned form
  // and 40000 the signed one, so the values fit only together as real32.
  const FormCase cases[] = {
      {0, 0, 65535, 65535, "uint16_xy", "uint16_box"},
      {-1, 0, 32767, 5, "sint16_xy", "sint16_box"},
      {65536, 0, 1, 1, "real32_xy", "real32_box"},
      {-32769, 0, 1, 1, "real32_xy", "real32_box"},
      {-1, 40000, 1, 1, "real32_xy", "real32_box"},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + "," + std::to_string(c.b));
    Capture capture;
    // Each emitter is a temporary that dies at the end of its statement, so the SetCursor bytes
    // are in the capture before the Rectangle statement starts.
    XlEmitter(capture.device(), &Capture::Keep).XY(c.a, c.b).Attr(XlAttr::Point).Op(XlOp::SetCursor);
    XlEmitter(capture.device(), &Capture::Keep).Box(c.a, c.b, c.c, c.d).Attr(XlAttr::BoundingBox).Op(XlOp::Rectangle);
    const JobView view = JobView::Fragment(capture.bytes);
    ASSERT_TRUE(view.ok()) << view.errorText();
    const auto* cursor = view.first("SetCursor");
    const auto* rectangle = view.first("Rectangle");
    ASSERT_NE(cursor, nullptr);
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(AttrTypeName(*cursor, "Point"), c.xyType);
    // Exact comparison works for the real32 rows too, because single precision holds whole numbers
    // of this size without rounding.
    EXPECT_EQ(AttrXY(*cursor, "Point"), (xlstream::XY{static_cast<double>(c.a), static_cast<double>(c.b)}));
    EXPECT_EQ(AttrTypeName(*rectangle, "BoundingBox"), c.boxType);
    EXPECT_EQ(AttrBox(*rectangle, "BoundingBox"),
              (xlstream::Box{static_cast<double>(c.a), static_cast<double>(c.b), static_cast<double>(c.c),
                             static_cast<double>(c.d)}));
  }
}

TEST(Emitter, ArraysAndEmbeddedDataDecodeToWhatWasGiven) {
  Capture capture;
  // 0xFFFE would come back as -2 if the array were written or read as signed; the steps below
  // check the opposite case with -300.
  const WORD glyphs[] = {0x0102, 0xFFFE, 7};
  const SHORT steps[] = {-300, 0, 300};
  // 300 bytes cannot be described by a one-byte length, so EmbeddedData has to use the four-byte
  // dataLength form checked below.
  std::vector<uint8_t> image(300);
  // Values wrap modulo 256, and since 13 is odd neighbouring bytes differ and no value recurs
  // within 256 positions. A lost, repeated or shifted block therefore shows up in the comparison.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13 + 5);
  {
    XlEmitter e(capture.device(), &Capture::Keep);
    e.UInt16Array(glyphs, 3).Attr(XlAttr::TextData).SInt16Array(steps, 3).Attr(XlAttr::XSpacingData).Op(XlOp::Text);
    e.UByteArray("Courier", 7).Attr(XlAttr::FontName).UInt16(277).Attr(XlAttr::SymbolSet).Real32(12.5f);
    e.Attr(XlAttr::CharSize).Op(XlOp::SetFont);
    // A payload longer than the emitter's run, after bytes still pending: the order holds.
    e.UInt16(0).Attr(XlAttr::StartLine).UInt16(1).Attr(XlAttr::BlockHeight).Enum(XlCompressMode::eNoCompression);
    e.Attr(XlAttr::CompressMode).Op(XlOp::ReadImage).EmbeddedData(image.data(), static_cast<DWORD>(image.size()));
    e.UInt16(1).Attr(XlAttr::StartLine).UInt16(1).Attr(XlAttr::BlockHeight).Enum(XlCompressMode::eNoCompression);
    // The length and its bytes are written by separate calls here: DataLengthByte gives only the
    // header, so its 3 must match the count passed to Data or the decoder would lose its place.
    e.Attr(XlAttr::CompressMode).Op(XlOp::ReadImage).DataLengthByte(3).Data(image.data(), 3);
  }
  const JobView view = JobView::Fragment(capture.bytes);
  ASSERT_TRUE(view.ok()) << view.errorText();
  // This must hold before the operators are indexed by position below.
  ASSERT_EQ(view.operatorNames(), (std::vector<std::string>{"Text", "SetFont", "ReadImage", "ReadImage"}));
  const auto& ops = view.operators();
  EXPECT_EQ(xlstream::AttrNumbers(ops[0], "TextData"), (std::vector<double>{0x0102, 0xFFFE, 7}));
  EXPECT_EQ(AttrTypeName(ops[0], "TextData"), "uint16_array");
  EXPECT_EQ(xlstream::AttrNumbers(ops[0], "XSpacingData"), (std::vector<double>{-300, 0, 300}));
  EXPECT_EQ(xlstream::AttrText(ops[1], "FontName"), "Courier");
  EXPECT_EQ(xlstream::AttrReal(ops[1], "CharSize"), 12.5);
  ASSERT_TRUE(ops[2].data.present);
  EXPECT_EQ(ops[2].data.tag, TagCode("dataLength"));
  EXPECT_EQ(ops[2].data.bytes, image);
  ASSERT_TRUE(ops[3].data.present);
  EXPECT_EQ(ops[3].data.tag, TagCode("dataLengthByte"));
  EXPECT_EQ(ops[3].data.bytes, std::vector<uint8_t>(image.begin(), image.begin() + 3));
}

// The output stream frames its blocks by the appends it gets: one statement is one append, so an
// operator never straddles two writes of its own.
TEST(Emitter, AStatementReachesTheSinkAsOneAppend) {
  Capture capture;
  XlEmitter(capture.device(), &Capture::Keep).UByte(0).Attr(XlAttr::NullPen).Op(XlOp::SetPenSource);
  EXPECT_EQ(capture.appends, 1);
  // Two bytes for the tagged ubyte, two for the tagged attribute id and one for the operator.
  EXPECT_EQ(capture.bytes.size(), 5u);
}

}  // namespace
