/*
 * Encodes values as tagged PCL XL data: a type tag, then the value's bytes in little-endian order.
 * XY and Box choose the encoding from the values, while the other typed methods write the one form
 * they are named for. Bytes gather in run_, with count_ as the fill level, and go to sink_ when
 * Flush is called or when Data meets a piece that does not fit. MovePendingInto is the other way
 * out: it hands the pending bytes to the caller instead of the sink.
 */
#include "encoding/pclxl/xl_emitter.h"

#include <cstring>

namespace {

bool FitsU16(LONG v) { return v >= 0 && v <= 0xFFFF; }
bool FitsS16(LONG v) { return v >= -32768 && v <= 32767; }

}  // namespace

// The casts to WORD keep the two's complement bits, so -2 goes out as FE FF; only the tag tells
// the reader that the value is signed.
XlEmitter& XlEmitter::SInt16XY(SHORT x, SHORT y) {
  return Tag(XlTag::sint16_xy).RawLe16(static_cast<WORD>(x)).RawLe16(static_cast<WORD>(y));
}

XlEmitter& XlEmitter::SInt32XY(LONG x, LONG y) {
  return Tag(XlTag::sint32_xy).RawLe32(static_cast<DWORD>(x)).RawLe32(static_cast<DWORD>(y));
}

XlEmitter& XlEmitter::UInt16Box(WORD left, WORD top, WORD right, WORD bottom) {
  return Tag(XlTag::uint16_box).RawLe16(left).RawLe16(top).RawLe16(right).RawLe16(bottom);
}

XlEmitter& XlEmitter::SInt16Box(SHORT left, SHORT top, SHORT right, SHORT bottom) {
  return Tag(XlTag::sint16_box)
      .RawLe16(static_cast<WORD>(left))
      .RawLe16(static_cast<WORD>(top))
      .RawLe16(static_cast<WORD>(right))
      .RawLe16(static_cast<WORD>(bottom));
}

XlEmitter& XlEmitter::UInt32Box(DWORD left, DWORD top, DWORD right, DWORD bottom) {
  return Tag(XlTag::uint32_box).RawLe32(left).RawLe32(top).RawLe32(right).RawLe32(bottom);
}

XlEmitter& XlEmitter::SInt32Box(LONG left, LONG top, LONG right, LONG bottom) {
  return Tag(XlTag::sint32_box)
      .RawLe32(static_cast<DWORD>(left))
      .RawLe32(static_cast<DWORD>(top))
      .RawLe32(static_cast<DWORD>(right))
      .RawLe32(static_cast<DWORD>(bottom));
}

// Both coordinates share one tag, so both must fit the chosen form. Unsigned is tried first:
// (40000, 5) goes as uint16, (-5, 300) as sint16, and (-5, 40000) fits neither and becomes real32.
XlEmitter& XlEmitter::XY(LONG x, LONG y) {
  if (FitsU16(x) && FitsU16(y)) return UInt16XY(static_cast<WORD>(x), static_cast<WORD>(y));
  if (FitsS16(x) && FitsS16(y)) return SInt16XY(static_cast<SHORT>(x), static_cast<SHORT>(y));
  // Past 16 bits a position goes out as real32: the protocol gives positions no 32-bit integer
  // forms, and a float holds every coordinate of a page exactly.
  return Real32XY(static_cast<FLOAT>(x), static_cast<FLOAT>(y));
}

XlEmitter& XlEmitter::Box(LONG left, LONG top, LONG right, LONG bottom) {
  const LONG v[4] = {left, top, right, bottom};
  bool negative = false, u16 = true, s16 = true;
  // One edge out of range changes the form of the whole box: (-10, 0, 600, 800) is sint16, but
  // (-10, 0, 40000, 800) is real32.
  for (LONG x : v) {
    negative = negative || x < 0;
    u16 = u16 && FitsU16(x);
    s16 = s16 && FitsS16(x);
  }
  if (!negative && u16) {
    return UInt16Box(static_cast<WORD>(left), static_cast<WORD>(top), static_cast<WORD>(right),
                     static_cast<WORD>(bottom));
  }
  if (negative && s16) {
    return SInt16Box(static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right),
                     static_cast<SHORT>(bottom));
  }
  // As for positions: past 16 bits the real32 form, never a 32-bit integer box.
  Tag(XlTag::real32_box);
  for (LONG x : v) RawReal32(static_cast<FLOAT>(x));
  return *this;
}

XlEmitter& XlEmitter::UByteArray(const void* bytes, WORD count) {
  return ArrayHead(XlTag::ubyte_array, count).Data(bytes, count);
}

XlEmitter& XlEmitter::UInt16Array(const WORD* values, WORD count) {
  ArrayHead(XlTag::uint16_array, count);
  for (DWORD i = 0; i < count; ++i) RawLe16(values[i]);
  return *this;
}

XlEmitter& XlEmitter::SInt16Array(const SHORT* values, WORD count) {
  ArrayHead(XlTag::sint16_array, count);
  for (DWORD i = 0; i < count; ++i) RawLe16(static_cast<WORD>(values[i]));
  return *this;
}

// Copies the float's bit pattern without converting the value: 1.0 becomes 0x3F800000.
XlEmitter& XlEmitter::RawReal32(FLOAT value) {
  DWORD bits;
  static_assert(sizeof(bits) == sizeof(value));
  std::memcpy(&bits, &value, sizeof(bits));
  return RawLe32(bits);
}

XlEmitter& XlEmitter::Data(const void* data, DWORD length) {
  if (length == 0) return *this;
  // A short piece joins the run; a long one goes straight to the sink after what is pending.
  if (length <= sizeof(run_) - count_) {
    std::memcpy(run_ + count_, data, length);
    count_ += length;
    return *this;
  }
  // The pending bytes must leave first, or the output would be out of order.
  Flush();
  if (sink_ != nullptr) sink_(pdev_, data, length);
  return *this;
}

// Places the pending bytes at the end of the caller's room: with room 16 and 5 bytes pending, they
// start at offset 11. On null the run stays pending.
BYTE* XlEmitter::MovePendingInto(BYTE* to, DWORD room) {
  if (to == nullptr || count_ > room) return nullptr;
  BYTE* start = to + (room - count_);
  std::memcpy(start, run_, count_);
  count_ = 0;
  return start;
}

BOOL XlEmitter::Flush() {
  if (count_ == 0) return TRUE;
  // Without a sink (a neighbour that was given no binary writer) the bytes have nowhere to go.
  const BOOL sent = sink_ != nullptr ? sink_(pdev_, run_, count_) : FALSE;
  // The run is emptied even when the sink fails, so a later Flush does not send these bytes again.
  count_ = 0;
  return sent;
}
