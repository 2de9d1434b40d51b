// Transform objects: a 2 x 2 matrix and an offset applied to row vectors (x' = x eM11 + y eM21 + eDx).
#pragma once

#include "plat/engine.h"

namespace xleng {

struct EngXform {
  XFORMOBJ xo{};
  XFORML m{1, 0, 0, 1, 0, 0};
};

EngXform* NewXform(const XFORML& m);
EngXform* XformFromObject(XFORMOBJ* pxo);
void FreeXform(EngXform* x);

}  // namespace xleng
