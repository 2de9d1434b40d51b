// Bits per pixel of the engine's bitmap formats, as every layer that reads or writes bitmaps
// counts them.
#pragma once

#include "plat/engine.h"

// Bits per pixel of an uncompressed bitmap format, 0 for any other.
inline ULONG XF_FormatBits(ULONG iBitmapFormat) {
  switch (iBitmapFormat) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}
