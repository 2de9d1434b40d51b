// What a renderer reads of the surface request record, through the record's own word names.
// The record itself belongs to the core's surface set-up.
#pragma once

#include <cstring>

#include "contracts/device/surface_request.h"
#include "plat/basetypes.h"

// These values index the dwRenderer words of the request. Each is taken from the core's own
// constant, so a layout change there carries over without edits here.
enum RendererRequestWord : DWORD {
  RND_REQ_ORIENTATION = SURF_REQ_ORIENTATION,
  RND_REQ_COLUMN_GRANULARITY = SURF_REQ_COLUMN_GRANULARITY,
  RND_REQ_ROW_GRANULARITY = SURF_REQ_ROW_GRANULARITY,
  RND_REQ_BAND_EXTENT = SURF_REQ_BAND_EXTENT,
  RND_REQ_LEVEL_DIVISOR = SURF_REQ_LEVEL_DIVISOR,
};

// The RND_REQ_TAIL_ values index dwTail, a separate array from the one RendererRequestWord
// indexes.
inline constexpr DWORD RND_REQ_MODULE_NAME_CHARS = SURF_REQ_MODULE_NAME_CHARS;
inline constexpr DWORD RND_REQ_TAIL_LINE_SCALE = SURF_REQ_TAIL_LINE_SCALE;
inline constexpr DWORD RND_REQ_TAIL_FIRST_MODULE = SURF_REQ_TAIL_FIRST_MODULE;
inline constexpr DWORD RND_REQ_TAIL_SECOND_MODULE = SURF_REQ_TAIL_SECOND_MODULE;
inline constexpr DWORD RND_REQ_TAIL_PARAMETER_SET = SURF_REQ_TAIL_PARAMETER_SET;

// Request flags carried in the mode-flag word.
inline constexpr DWORD RND_REQ_FLAG_GRAY = 0x10;
// This bit lies inside RND_MODE_NO_COLOUR_USE, so setting it also makes the factory choose class C
// where it would have chosen B.
inline constexpr DWORD RND_REQ_FLAG_NO_COLOUR_INFO = 0x2000000;
inline constexpr DWORD RND_REQ_FLAG_COLOUR_CALLBACK = 0x4000000;
inline constexpr DWORD RND_REQ_FLAG_ALWAYS_EMIT = 0x8000000;
inline constexpr DWORD RND_REQ_FLAG_RENDER_VALUE = 0x10000000;
inline constexpr DWORD RND_REQ_FLAG_BLACK_MARKING = 0x20000000;
inline constexpr DWORD RND_REQ_FLAG_EXACT_BAND = 0x80000000;

// The word is reinterpreted as signed. The request must not be null.
inline LONG Rnd_RequestWord(const SurfaceRequest* request, RendererRequestWord word) {
  return static_cast<LONG>(request->dwRenderer[word]);
}

inline DWORD Rnd_RequestLineScale(const SurfaceRequest* request) { return request->dwTail[RND_REQ_TAIL_LINE_SCALE]; }

// The pointer is stored across DWORD words, two of them in a 64-bit build, so it is copied
// bytewise to avoid a misaligned or wrongly typed read.
inline const BYTE* Rnd_RequestParameterSet(const SurfaceRequest* request) {
  const BYTE* p = nullptr;
  std::memcpy(&p, &request->dwTail[RND_REQ_TAIL_PARAMETER_SET], sizeof(p));
  return p;
}

// Stores the address and not the bytes, so the set must outlive its use through the request.
inline void Rnd_SetRequestParameterSet(SurfaceRequest* request, const BYTE* pbSet) {
  std::memcpy(&request->dwTail[RND_REQ_TAIL_PARAMETER_SET], &pbSet, sizeof(pbSet));
}
