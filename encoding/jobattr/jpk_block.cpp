/*
 * Patches the header in place and counts the n block bytes without copying them; the returned size
 * leaves them room right behind the kind byte or the two longs.
 */
#include "encoding/jobattr/jpk_block.h"

namespace {

void PutBe16(BYTE* at, DWORD value) {
  at[0] = static_cast<BYTE>(value >> 8);
  at[1] = static_cast<BYTE>(value);
}

void PutBe32(BYTE* at, DWORD value) {
  PutBe16(at, value >> 16);
  PutBe16(at + 2, value);
}

void FillBlockHeader(BYTE* packet, DWORD dataLength, DWORD more) {
  PutBe16(packet + 4, kJpkOpcodeBlock);
  PutBe16(packet + 8, dataLength);
  if (more == 0) {
    packet[3] = static_cast<BYTE>(packet[3] | kJpkFlagLastBlock);
  } else {
    // Clears a flag left by an earlier last block; the other bits stay.
    packet[3] = static_cast<BYTE>(packet[3] & ~kJpkFlagLastBlock);
  }
}

}  // namespace

DWORD JPK_EncodeBlock(BYTE* packet, DWORD n, DWORD more) {
  // The length includes the kind byte, not the header: n = 1000 gives 1001 in a 1021-byte packet.
  // Its 16 bits limit n to 65534.
  FillBlockHeader(packet, n + 1, more);
  packet[kJpkHeaderSize] = 1;
  return kJpkBlockHeaderSize + n;
}

DWORD JPK_EncodeFormBlock(BYTE* packet, DWORD n, DWORD more, LONG a, LONG b) {
  FillBlockHeader(packet, n + 9, more);
  packet[kJpkHeaderSize] = 6;
  PutBe32(packet + kJpkHeaderSize + 1, static_cast<DWORD>(a));
  PutBe32(packet + kJpkHeaderSize + 5, static_cast<DWORD>(b));
  return kJpkFormBlockHeaderSize + n;
}
