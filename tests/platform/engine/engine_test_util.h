// Small helpers shared by the engine tests: owning wrappers and deterministic random data.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "plat/engine.h"
#include "plat/engine_builders.h"
#include "plat/engine_control.h"

namespace engtest {

// Deletes through the surface's handle, since the engine destroys surfaces by handle and not by
// the locked pointer.
struct SurfaceDeleter {
  void operator()(SURFOBJ* pso) const {
    if (pso) EngDeleteSurface(pso->hsurf);
  }
};
using Surface = std::unique_ptr<SURFOBJ, SurfaceDeleter>;

// Creates and locks a bitmap, leaving row size and pixel memory to the engine (width 0, null
// bits). If creation fails the result is empty, so a test that may hit this should check it before
// use.
inline Surface MakeBitmap(LONG cx, LONG cy, ULONG fmt, bool topDown = true) {
  HBITMAP h = EngCreateBitmap(SIZEL{cx, cy}, 0, fmt, topDown ? BMF_TOPDOWN : 0, nullptr);
  return Surface(h ? EngLockSurface(reinterpret_cast<HSURF>(h)) : nullptr);
}

struct Rng {
  std::uint64_t s;
  // The added 1 gives seed 0 the state 1; a state of zero would stay zero through the shifts in
  // Next. Equal seeds repeat the same sequence, so a failing trial can be run again from its
  // number.
  explicit Rng(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<std::uint32_t>(s >> 11);
  }
};

// Fills whole rows, including the padding after the last pixel. lDelta is negative for bottom-up
// bitmaps, so its sign steps between rows while its absolute value gives the row length.
inline void FillRandom(SURFOBJ* pso, Rng& r) {
  LONG rb = static_cast<LONG>(pso->lDelta < 0 ? -pso->lDelta : pso->lDelta);
  for (LONG y = 0; y < pso->sizlBitmap.cy; ++y) {
    auto* row = static_cast<BYTE*>(pso->pvScan0) + static_cast<std::ptrdiff_t>(y) * pso->lDelta;
    for (LONG i = 0; i < rb; ++i) row[i] = static_cast<BYTE>(r.Next());
  }
}

struct ClipDeleter {
  void operator()(CLIPOBJ* p) const { EngDeleteClip(p); }
};
using Clip = std::unique_ptr<CLIPOBJ, ClipDeleter>;
struct PathDeleter {
  void operator()(PATHOBJ* p) const { EngDeletePath(p); }
};
using Path = std::unique_ptr<PATHOBJ, PathDeleter>;
struct BrushDeleter {
  void operator()(BRUSHOBJ* p) const { EngBld_DeleteBrush(p); }
};
using Brush = std::unique_ptr<BRUSHOBJ, BrushDeleter>;
struct XlateDeleter {
  void operator()(XLATEOBJ* p) const { EngBld_DeleteXlate(p); }
};
using Xlate = std::unique_ptr<XLATEOBJ, XlateDeleter>;

struct FontDeleter {
  void operator()(FONTOBJ* p) const { EngBld_DeleteFont(p); }
};
using Font = std::unique_ptr<FONTOBJ, FontDeleter>;
struct StringDeleter {
  void operator()(STROBJ* p) const { EngBld_DeleteString(p); }
};
using String = std::unique_ptr<STROBJ, StringDeleter>;

// A glyph's record in the mode asked for (FO_GLYPHBITS, FO_PATHOBJ), or NULL.
inline GLYPHDATA* Glyph(FONTOBJ* f, HGLYPH hg, ULONG mode) {
  GLYPHDATA* gd = nullptr;
  // The record is returned without being copied and is not the caller's to free.
  return FONTOBJ_cGetGlyphs(f, mode, 1, &hg, reinterpret_cast<PVOID*>(&gd)) == 1 ? gd : nullptr;
}

// A path's enumeration: each batch of points with its flags (empty batches left out).
struct PathRecord {
  FLONG flags;
  std::vector<POINTFIX> pts;
};

// Restarts the enumeration on every call and copies the points, so the result does not depend on
// the path's later state. A batch is stored before more is tested, since the last one can carry
// points.
inline std::vector<PathRecord> PathRecords(PATHOBJ* ppo) {
  std::vector<PathRecord> out;
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  BOOL more;
  do {
    more = PATHOBJ_bEnum(ppo, &pd);
    if (pd.count) out.push_back(PathRecord{pd.flags, std::vector<POINTFIX>(pd.pptfx, pd.pptfx + pd.count)});
  } while (more);
  return out;
}

inline int Bpp(ULONG fmt) {
  // Indexed by the BMF_ format number: BMF_24BPP is 5 and gives 24. Formats above 6 give 0.
  static const int t[] = {0, 1, 4, 8, 16, 24, 32};
  return fmt <= 6 ? t[fmt] : 0;
}

}  // namespace engtest
