// The secret fields of the module private block (the user's account texts): they live only in
// the device options loaded for a device, so anything that stores or dumps the block first
// clears them here.
#pragma once

#include <cstddef>

#include "config/options/private_block_layout.h"

inline void WipeSecretPrivateFields(BYTE* block, std::size_t available) {
  for (const PrivateField& f : kPrivateFields) {
    if (!f.secret) continue;
    const std::size_t end = static_cast<std::size_t>(f.offset) + static_cast<std::size_t>(f.width) * f.count;
    if (end > available) continue;
    volatile BYTE* p = block + f.offset;
    for (std::size_t i = 0; i < static_cast<std::size_t>(f.width) * f.count; ++i) p[i] = 0;
  }
}
