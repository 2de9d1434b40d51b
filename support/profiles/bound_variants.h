// Operation variants that a row function serves have no symbol of their own: tests reach them as
// the catalogue does, by name, through these stand-ins named after them.
#pragma once

#include <gtest/gtest.h>

#include "model/profiles/op_bindings.h"

namespace profiles_test {

template <int Entry>
typename MopEntryType<Entry>::type BoundVariant(const char* variant) {
  const MopBinding* b = PRF_FindBinding(variant, Entry);
  if (b == nullptr) ADD_FAILURE() << variant << " is not bound";
  return b ? reinterpret_cast<typename MopEntryType<Entry>::type>(b->proc) : nullptr;
}

}  // namespace profiles_test

// A function named after the variant that calls it through its binding.
#define XL_BOUND_VARIANT(result, entry, name)                        \
  result name(PDEV* d) {                                             \
    auto fn = profiles_test::BoundVariant<entry>(#name);             \
    return fn ? fn(d) : result();                                    \
  }

// The same for an entry with further arguments after the device.
#define XL_BOUND_VARIANT_ARGS(entry, name)                 \
  template <typename... Args>                              \
  auto name(PDEV* d, Args... args) {                       \
    auto fn = profiles_test::BoundVariant<entry>(#name);   \
    using Result = decltype(fn(d, args...));               \
    return fn ? fn(d, args...) : Result();                 \
  }
