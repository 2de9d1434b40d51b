/*
 * Reads and writes devmode properties through the host, using either the caller's memory or a
 * local 32-bit word. The getter and setter hold no state, so each call goes straight to the host.
 * Two independent helpers turn a paper source id into a mask bit and build a bit set with one
 * member.
 */
#include "config/options/devmode_property.h"

#include <cstring>

#include "config/options/host_calls.h"

DWORD_PTR MDL_GetDevProp(HostInterface* host, DEVMODEW* devmode, DWORD id, void* value, DWORD size) {
  if (value != nullptr) {
    return HostGetDevmodeProperty(host, devmode, id, value, size) ? reinterpret_cast<DWORD_PTR>(value) : 0;
  }
  // The zero start matters for short items: a one- or two-byte read fills only the low bytes and
  // the rest must stay 0.
  DWORD word = 0;
  // A larger item would make the host write past the word.
  if (size > sizeof word) return 0;
  if (!HostGetDevmodeProperty(host, devmode, id, &word, size)) return 0;
  return word;
}

BOOL MDL_SetDevProp(HostInterface* host, DEVMODEW* devmode, DWORD id, DWORD value, void* valuePtr, DWORD size) {
  return HostSetDevmodeProperty(host, devmode, id, valuePtr != nullptr ? valuePtr : &value, size);
}

// The bits don't strictly follow the ids: 21 gives 0x100000, but 22 gives 0x400000 because 33
// holds 0x200000. An id without a row, such as 2, gets 0x2, while -2 gives no bit.
DWORD MDL_SourceIdToBit(SHORT sourceId) {
  struct Row {
    SHORT id;
    DWORD bit;
  };
  static constexpr Row kRows[] = {
      {-2, 0},        {1, 0x1},         {3, 0x4},         {4, 0x8},        {5, 0x10},        {6, 0x20},
      {7, 0x40},      {8, 0x80},        {9, 0x100},       {10, 0x200},     {11, 0x400},      {12, 0x800},
      {13, 0x1000},   {14, 0x2000},     {15, 0x4000},     {16, 0x8000},    {17, 0x10000},    {18, 0x20000},
      {19, 0x40000},  {20, 0x80000},    {21, 0x100000},   {22, 0x400000},  {23, 0x800000},   {26, 0x4000000},
      {33, 0x200000}, {35, 0x10000000}, {36, 0x20000000}, {43, 0x8000000}, {51, 0x40000000}, {56, 0x80000000},
  };
  for (const Row& r : kRows)
    if (r.id == sourceId) return r.bit;
  return 0x2;
}

BOOL MDL_SetSingleBit(BYTE* bitSet, DWORD bitNumber) {
  // The bound is tested on the whole number: a number like 256 must not wrap onto bit 0.
  if (bitSet == nullptr || bitNumber >= 100) return FALSE;
  std::memset(bitSet, 0, 16);
  // Bit 10, for example, sets byte 1 to 0x04.
  bitSet[bitNumber / 8] = static_cast<BYTE>(1u << (bitNumber % 8));
  return TRUE;
}
