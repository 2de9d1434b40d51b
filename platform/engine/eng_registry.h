// Which engine objects are alive: every object handed out is registered under its kind, so
// a stale or foreign pointer is refused instead of followed.
#pragma once

#include <cstddef>

namespace xleng {

enum class Kind : unsigned char { Surface, Device, Palette, Path, Clip, Brush, Xlate, Xform, Font, String };

void RegAdd(const void* p, Kind k);
void RegRemove(const void* p);
bool RegIs(const void* p, Kind k);
std::size_t RegCount();

template <class T>
T* RegGet(const void* p, Kind k) {
  return (p != nullptr && RegIs(p, k)) ? static_cast<T*>(const_cast<void*>(p)) : nullptr;
}

}  // namespace xleng
