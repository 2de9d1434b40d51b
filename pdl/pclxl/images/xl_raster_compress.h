// The two scan-line encoders of the image data: run-length (PackBits, CompressMode 1) for
// monochrome images and delta-row (CompressMode 3) for colour images. Plain functions over byte
// arrays; the caller owns the output area and, for delta-row, the seed row.
#pragma once

#include <cstddef>

#include "plat/basetypes.h"

// Most bytes RLE_EncodeRow writes for n input bytes. The costliest input alternates a single
// byte with two pairs (6 bytes for 5); literals add a control byte per 128 bytes. Never more
// than twice the row.
constexpr size_t RLE_MaxEncodedSize(size_t n) { return n + (n + 4) / 5 + (n + 127) / 128 + 1; }
// Most bytes DeltaRow_EncodeRow writes for n bytes: a command per 8 replaced bytes, plus the
// offset bytes, which need at least 255 unchanged bytes each.
constexpr size_t DeltaRow_MaxEncodedSize(size_t n) { return n + (n + 7) / 8 + n / 255 + 1; }

// Encodes n bytes: the first m from `row`, the rest zeros (the pad of the row to a multiple of 4
// bytes). Returns the bytes written to `out`, which holds at least RLE_MaxEncodedSize(n).
DWORD RLE_EncodeRow(const BYTE* row, DWORD n, DWORD m, BYTE* out);

// Encodes the differences of `row` from `seed` (both n bytes); a row equal to its seed gives 0
// bytes. `out` holds at least DeltaRow_MaxEncodedSize(n).
DWORD DeltaRow_EncodeRow(const BYTE* row, DWORD n, const BYTE* seed, BYTE* out);
