// What a renderer reads of the surface request record: the words after the page size and
// hooks, by name. The record itself belongs to the core's surface set-up.
#pragma once

#include <cstring>

#include "contracts/device/surface_request.h"
#include "plat/basetypes.h"

enum RendererRequestWord : DWORD {
  RND_REQ_ORIENTATION = 0,
  RND_REQ_COLUMN_GRANULARITY = 1,
  RND_REQ_ROW_GRANULARITY = 2,
  RND_REQ_BAND_EXTENT = 3,
  RND_REQ_LEVEL_DIVISOR = 4,
};

// Words of the request's tail: the line scale, the two module names (32 wide characters each)
// and the pointer to a compact digital-registration parameter set.
inline constexpr DWORD RND_REQ_MODULE_NAME_CHARS = 32;
inline constexpr DWORD RND_REQ_TAIL_LINE_SCALE = 0;
inline constexpr DWORD RND_REQ_TAIL_FIRST_MODULE = 1;
inline constexpr DWORD RND_REQ_TAIL_SECOND_MODULE = RND_REQ_TAIL_FIRST_MODULE + RND_REQ_MODULE_NAME_CHARS / 2;
inline constexpr DWORD RND_REQ_TAIL_PARAMETER_SET = RND_REQ_TAIL_SECOND_MODULE + RND_REQ_MODULE_NAME_CHARS / 2;
static_assert((RND_REQ_TAIL_PARAMETER_SET + sizeof(void*) / sizeof(DWORD)) * sizeof(DWORD) <=
              sizeof(SurfaceRequest::dwTail));

// Request flags carried in the mode-flag word.
inline constexpr DWORD RND_REQ_FLAG_GRAY = 0x10;
inline constexpr DWORD RND_REQ_FLAG_NO_COLOUR_INFO = 0x2000000;
inline constexpr DWORD RND_REQ_FLAG_COLOUR_CALLBACK = 0x4000000;
inline constexpr DWORD RND_REQ_FLAG_ALWAYS_EMIT = 0x8000000;
inline constexpr DWORD RND_REQ_FLAG_RENDER_VALUE = 0x10000000;
inline constexpr DWORD RND_REQ_FLAG_BLACK_MARKING = 0x20000000;
inline constexpr DWORD RND_REQ_FLAG_EXACT_BAND = 0x80000000;

inline LONG Rnd_RequestWord(const SurfaceRequest* request, RendererRequestWord word) {
  return static_cast<LONG>(request->dwRenderer[word]);
}

inline DWORD Rnd_RequestLineScale(const SurfaceRequest* request) { return request->dwTail[RND_REQ_TAIL_LINE_SCALE]; }

inline const BYTE* Rnd_RequestParameterSet(const SurfaceRequest* request) {
  const BYTE* p = nullptr;
  std::memcpy(&p, &request->dwTail[RND_REQ_TAIL_PARAMETER_SET], sizeof(p));
  return p;
}

inline void Rnd_SetRequestParameterSet(SurfaceRequest* request, const BYTE* pbSet) {
  std::memcpy(&request->dwTail[RND_REQ_TAIL_PARAMETER_SET], &pbSet, sizeof(pbSet));
}
