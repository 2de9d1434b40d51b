// The path widener: a stroked path with its line attributes and world-to-device transform
// turned into the outlines of the stroke, one piece at a time (a subpath, or a dash of a styled
// line). Geometry runs in double precision in pen space, where the pen is a circle of the line
// width; the outlines come back in 28.4 device units.
//
// A piece is two point lists: the left side in order and the right side to be read in reverse.
// An open piece is one closed polygon (left, then right reversed); a closed piece is two rings,
// the left one and the right one reversed.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine.h"
#include "render/geometry/geometry_pool.h"

struct PDEV;
struct PathWidener;

// NULL callbacks select the driver-heap ones. NULL for a NULL path or line attributes, or when
// memory runs out (everything allocated so far released). Starts the path's enumeration.
PathWidener* PathWiden_Create(PDEV* pdev, const PoolCallbacks* pCallbacks, PATHOBJ* ppo, LINEATTRS* pla, XFORMOBJ* pxo);
// The next piece. Unstyled: one subpath a call, TRUE while more follow, FALSE with the last.
// Styled: one dash a call with TRUE; the call after the last dash gives FALSE and nothing. An
// empty path, or a failure, gives FALSE and zero outputs. The lists stay valid until the next
// call.
BOOL PathWiden_Enum(PathWidener* pw, POINTFIX** ppLeft, ULONG* pcLeft, POINTFIX** ppRight, ULONG* pcRight,
                    DWORD* pbClosed);
void PathWiden_Delete(PathWidener* pw);

// Facts of a widener for tests: pen-space width, miter limit, join, cap, thin flag.
struct PathWidenFacts {
  double width;
  double miterLimit;
  ULONG iJoin;
  ULONG iEndCap;
  BOOL bThin;
  BOOL bStyled;
};
BOOL PathWiden_GetFacts(const PathWidener* pw, PathWidenFacts* pFacts);
