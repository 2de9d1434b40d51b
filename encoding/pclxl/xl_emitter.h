// The typed PCL XL writer: every element of the page stream (tagged values, arrays, pairs, boxes,
// attribute ids, operators, embedded data) is put on the wire through it, in the binary
// little-endian binding the stream header declares.
//
// An emitter collects its bytes in a small run and hands them to its sink in one call when it is
// flushed or destroyed, so an operator with its attributes costs one append. Use it as a
// temporary for one statement, or flush it before anything else writes to the same device:
//
//   XlEmitter(pdev).Enum(XlColorSpace::eRGB).Attr(XlAttr::ColorSpace).Op(XlOp::SetColorSpace);
#pragma once

#include <type_traits>

#include "encoding/pclxl/xl_vocabulary.h"
#include "plat/basetypes.h"

struct PDEV;

// Where the bytes go: the PDL module's output stream, or the binary writer a neighbour was given.
using XlByteSink = BOOL (*)(PDEV* pdev, const void* data, DWORD length);

class XlEmitter {
 public:
  // Into the PDL module's output stream (XL_WriteData).
  // Into the PDL module's output stream (defined with the stream, pdl/pclxl/stream/xl_output.cpp).
  explicit XlEmitter(PDEV* pdev);
  XlEmitter(PDEV* pdev, XlByteSink sink) : pdev_(pdev), sink_(sink) {}
  ~XlEmitter() { Flush(); }
  XlEmitter(const XlEmitter&) = delete;
  XlEmitter& operator=(const XlEmitter&) = delete;

  // Single values: the data-type tag, then the value.
  XlEmitter& UByte(BYTE value) { return Tag(XlTag::ubyte).Raw8(value); }
  XlEmitter& UInt16(WORD value) { return Tag(XlTag::uint16).RawLe16(value); }
  XlEmitter& SInt16(SHORT value) { return Tag(XlTag::sint16).RawLe16(static_cast<WORD>(value)); }
  XlEmitter& UInt32(DWORD value) { return Tag(XlTag::uint32).RawLe32(value); }
  XlEmitter& SInt32(LONG value) { return Tag(XlTag::sint32).RawLe32(static_cast<DWORD>(value)); }
  XlEmitter& Real32(FLOAT value) { return Tag(XlTag::real32).RawReal32(value); }

  // An enumerated attribute value, sent as a ubyte.
  template <class E>
  requires std::is_enum_v<E> XlEmitter& Enum(E value) { return UByte(static_cast<BYTE>(value)); }

  // Pairs and boxes of one data type.
  XlEmitter& UInt16XY(WORD x, WORD y) { return Tag(XlTag::uint16_xy).RawLe16(x).RawLe16(y); }
  XlEmitter& SInt16XY(SHORT x, SHORT y);
  XlEmitter& UInt32XY(DWORD x, DWORD y) { return Tag(XlTag::uint32_xy).RawLe32(x).RawLe32(y); }
  XlEmitter& SInt32XY(LONG x, LONG y);
  XlEmitter& Real32XY(FLOAT x, FLOAT y) { return Tag(XlTag::real32_xy).RawReal32(x).RawReal32(y); }
  XlEmitter& UInt16Box(WORD left, WORD top, WORD right, WORD bottom);
  XlEmitter& SInt16Box(SHORT left, SHORT top, SHORT right, SHORT bottom);
  XlEmitter& UInt32Box(DWORD left, DWORD top, DWORD right, DWORD bottom);
  XlEmitter& SInt32Box(LONG left, LONG top, LONG right, LONG bottom);
  // The smallest pair that holds both values without wrapping: uint16, else sint16, else the
  // 32-bit form, signed when either value is negative.
  XlEmitter& XY(LONG x, LONG y);
  // The box of a rectangle: uint16 when every value fits, sint16 when a value is negative and all
  // fit, else the 32-bit form, signed when a value is negative.
  XlEmitter& Box(LONG left, LONG top, LONG right, LONG bottom);

  // Arrays: the array's tag, its element count as a uint16, then the elements. Counts above 16
  // bits are not representable and are the caller's to refuse.
  XlEmitter& UByteArray(const void* bytes, WORD count);
  XlEmitter& UInt16Array(const WORD* values, WORD count);
  XlEmitter& SInt16Array(const SHORT* values, WORD count);
  // The head of an array whose elements are written one by one with the Raw writers.
  XlEmitter& ArrayHead(XlTag arrayTag, WORD count) { return Tag(arrayTag).UInt16(count); }
  // The same with the count as a ubyte, for arrays of fewer than 256 elements.
  XlEmitter& ShortArrayHead(XlTag arrayTag, BYTE count) { return Tag(arrayTag).UByte(count); }

  // The attribute id that names the value before it.
  XlEmitter& Attr(XlAttr id) { return Tag(XlTag::attr_ubyte).Raw8(static_cast<BYTE>(id)); }
  XlEmitter& Op(XlOp op) { return Raw8(static_cast<BYTE>(op)); }

  // Embedded data after an operator: dataLength with a 32-bit length, or dataLengthByte with a
  // one-byte length, then the bytes.
  XlEmitter& DataLength(DWORD length) { return Tag(XlTag::dataLength).RawLe32(length); }
  XlEmitter& DataLengthByte(BYTE length) { return Tag(XlTag::dataLengthByte).Raw8(length); }
  XlEmitter& EmbeddedData(const void* data, DWORD length) { return DataLength(length).Data(data, length); }
  // Bytes as they stand: payloads, array elements prepared by the caller, the stream header text.
  XlEmitter& Data(const void* data, DWORD length);

  // Untagged little-endian values: array elements and points of embedded data.
  XlEmitter& Raw8(BYTE value) {
    if (count_ == sizeof(run_)) Flush();
    run_[count_++] = value;
    return *this;
  }
  XlEmitter& RawLe16(WORD value) { return Raw8(static_cast<BYTE>(value)).Raw8(static_cast<BYTE>(value >> 8)); }
  XlEmitter& RawLe32(DWORD value) { return RawLe16(static_cast<WORD>(value)).RawLe16(static_cast<WORD>(value >> 16)); }
  XlEmitter& RawReal32(FLOAT value);
  XlEmitter& Tag(XlTag tag) { return Raw8(static_cast<BYTE>(tag)); }

  // Hands the collected bytes to the sink; the sink's answer (TRUE with nothing pending).
  BOOL Flush();
  // Bytes collected and not yet handed on; a caller that sends long runs in pieces of its own
  // size flushes by it.
  DWORD Pending() const { return count_; }
  // Moves the pending bytes into the end of `room` bytes at `to` instead of sending them, and
  // returns where they start (nullptr, nothing moved, when they do not fit). A writer that keeps
  // room ahead of a large payload puts the payload's operator there, so both leave in one append.
  BYTE* MovePendingInto(BYTE* to, DWORD room);

 private:
  PDEV* pdev_;
  XlByteSink sink_;
  BYTE run_[256];
  DWORD count_ = 0;
};
