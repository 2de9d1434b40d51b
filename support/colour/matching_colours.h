// Colours to hold a many-colour matching entry against its single-colour entry with: black and
// white (also with a high byte), grays, near-blacks that a gamma table turns black, colours that
// come back, and random colours, the same on every run; and the comparison itself.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "plat/basetypes.h"

namespace colourtest {

inline std::vector<DWORD> MatchingColours(int count) {
  std::mt19937 g(49);
  std::vector<DWORD> colours = {0, 0xFFFFFF, 0xAA000000, 0x55FFFFFF, 0x808080, 0x010101, 0x000001, 0x12345678};
  for (int i = 0; i < count; ++i) {
    const DWORD pick = g() % 10;
    colours.push_back(pick == 0   ? 0
                      : pick == 1 ? 0xFFFFFF
                      : pick == 2 ? (g() % 256) * 0x010101
                      : pick == 3 ? g() & 0x070707
                      : pick == 4 ? colours[g() % colours.size()]
                                  : g() & 0xFFFFFF);
  }
  return colours;
}

// Each colour through `one` (colour -> result), in order, against all of them through `many` (in
// place, given the colours and their count).
template <class One, class Many>
void ExpectManyAsOne(const std::vector<DWORD>& colours, One one, Many many) {
  std::vector<DWORD> want;
  for (DWORD c : colours) want.push_back(static_cast<DWORD>(one(c)));
  std::vector<DWORD> got = colours;
  many(got.data(), static_cast<DWORD>(got.size()));
  EXPECT_EQ(got, want);
}

}  // namespace colourtest
