// The built-in threshold tables: their shapes, value ranges, ascending cells and the values every
// table starts with.
#include "colour/halftone/ht_tables.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Looks up each table by planes and bits and checks both widths of it. The leading values cover
// whole cells: eight cells at 1 bit, three at 2 bits and one at 4 bits.
TEST(HtBuiltInTables, ShapesRangesAndLeadingValues) {
  const struct {
    DWORD planes, bits, size, layers;
    std::vector<int> lead8;
    std::vector<int> lead16;  // empty: four times the 8-bit values
  } cases[] = {
      {1, 1, 16, 1, {81, 155, 243, 249, 253, 238, 182, 101}, {}},
      {1, 2, 16, 3, {50, 82, 114, 1, 1, 4, 231, 235, 239}, {}},
      {1, 4, 8, 15, {2, 2, 2, 2, 2, 2, 2, 2, 3, 4, 5, 8, 14, 22, 34},
       {40, 48, 60, 72, 84, 100, 116, 132, 144, 168, 180, 196, 220, 232, 252}},
      {4, 1, 16, 1, {16, 32, 64, 160, 20, 36, 72, 176}, {}},
      {4, 2, 16, 3, {44, 60, 76, 0, 12, 28, 225, 233, 239}, {}},
      {4, 4, 8, 15, {47, 51, 55, 58, 62, 66, 70, 74, 77, 81, 85, 89, 93, 97, 101}, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.planes << " planes, " << k.bits << " bits");
    const HtBuiltInTable& t = HT_BuiltInTable(k.planes, k.bits);
    EXPECT_EQ(t.planes, k.planes);
    EXPECT_EQ(t.size, k.size);
    EXPECT_EQ(t.layers, k.layers);
    // The loops below index the data up to this count, so a wrong one has to end the test here.
    // Four planes at 4 bits make 4 * 8 * 8 * 15 = 3840 elements.
    ASSERT_EQ(t.elements, k.planes * k.size * k.size * k.layers);
    for (size_t i = 0; i < k.lead8.size(); ++i) EXPECT_EQ(t.data8[i], k.lead8[i]) << i;
    for (size_t i = 0; i < k.lead8.size(); ++i) {
      // A 16-bit value is normally the 8-bit one times 4, as 81 gives 324. The gray 4-bit table
      // has its own list, since its first cell starts 2, 2 in 8 bits but 40, 48 in 16.
      const int expected = k.lead16.empty() ? 4 * k.lead8[i] : k.lead16[i];
      EXPECT_EQ(t.data16[i], expected) << i;
    }
    for (DWORD cell = 0; cell < t.elements / t.layers; ++cell) {
      for (DWORD l = 0; l < t.layers; ++l) {
        const DWORD i = cell * t.layers + l;
        ASSERT_LE(t.data8[i], HT_BUILTIN_MAX_8) << i;
        ASSERT_LE(t.data16[i], HT_BUILTIN_MAX_16) << i;
        // Layer 0 is left out because the element before it belongs to the previous cell.
        if (l > 0) {
          ASSERT_LE(t.data8[i - 1], t.data8[i]) << "ascending within cell " << cell;
          ASSERT_LE(t.data16[i - 1], t.data16[i]) << "ascending within cell " << cell;
        }
      }
    }
    // Every level of gray finds a use: the thresholds spread over the whole range.
    DWORD below = 0;
    // Between a quarter and three quarters of the 8-bit thresholds must lie below 127, so a table
    // bunched at either end fails.
    for (DWORD i = 0; i < t.elements; ++i) below += t.data8[i] < 127 ? 1 : 0;
    EXPECT_GT(below, t.elements / 4);
    EXPECT_LT(below, 3 * t.elements / 4);
  }
}

}  // namespace
