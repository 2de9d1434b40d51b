// The source masks each condition leaves a model, as compiled from the model data's set lists.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "config/options/settings_source_masks.h"
#include "model_data/model_id_set_data.h"

namespace {

using MaskList = std::span<const model_sets::ModelSetValue>;

// Ties one condition to its compiled rows and to one mask known from elsewhere. The sweep test
// walks the rows and works out the expected mask itself, while the pinned pair is a literal that
// does not come from the rows, so a wrong value in the data can pass the sweep and still fail
// against the pin.
struct ConditionList {
  SourceCondition condition;
  // A view into the model data's own array, in its order. The order carries meaning, because the
  // first row holding a model decides its mask.
  MaskList rows;
  // A mask the hand-kept rows gave, before the masks were data: the first set's models.
  ModelIdSet pinnedSet;
  // Compared as a whole, so a bit too many fails just as a bit too few does.
  DWORD pinnedMask;
};

// Both sweeping tests loop over this table, so a condition left out of it is skipped by both
// without a failure. The same set may carry different masks: kSourceMaskRow23 ends in F3 for
// Staple but in F7 for SaddleStitch, which keeps bit 2.
const ConditionList kLists[] = {
    {SourceCondition::TwoSided, model_sets::kTwoSidedSourceMasks, model_sets::kSourceMaskRow23, 0xFFFFB7F3},
    {SourceCondition::Duplex, model_sets::kDuplexSourceMasks, model_sets::kSourceMaskRow23, 0xFFFFB7F3},
    {SourceCondition::Finishing80, model_sets::kFinishing80SourceMasks, model_sets::kSourceMaskRow1, 0xFFEF57F7},
    {SourceCondition::Staple, model_sets::kStapleSourceMasks, model_sets::kSourceMaskRow23, 0xFFFFB7F3},
    {SourceCondition::Punch, model_sets::kPunchSourceMasks, model_sets::kSourceMaskRow16, 0xFFEF57F7},
    {SourceCondition::SaddleStitch, model_sets::kSaddleStitchSourceMasks, model_sets::kSourceMaskRow23, 0xFFFFB7F7},
};

// The sweep goes past 65535, so a lookup that cut the id to 16 bits would be noticed: 66537 would
// be taken for 1001, whose TwoSided mask is 0xFFFFB7F3. The last id wraps to 4464, which is above
// the highest id in the table below, 3001.
constexpr LONG kLastModel = 70000;
// A set bit keeps a source and a clear bit takes it away, so all ones is the answer when nothing
// restricts the model.
constexpr DWORD kEverySource = 0xFFFFFFFFu;

// Every row of a list decides for some model (no earlier set already holds all of its models)
// and takes a source away (a mask of every source would say nothing); every model gets the mask
// of the first row holding it from its condition's list, and a model no row holds keeps every
// source.
TEST(SourceMasks, EachConditionGivesTheFirstListedSetsMask) {
  for (const ConditionList& list : kLists) {
    // One counter per row, started afresh for each condition, counting the models for which that
    // row was the first match.
    std::vector<int> decided(list.rows.size(), 0);
    for (LONG model = 0; model <= kLastModel; ++model) {
      // Stays as it is when the loop below finds no row, which is the expected answer for an
      // unlisted model.
      DWORD expected = kEverySource;
      for (size_t i = 0; i < list.rows.size(); ++i) {
        // Sets in one list may overlap, so the walk has to go in list order.
        if (!ModelIn(model, list.rows[i].models)) continue;
        expected = list.rows[i].value;
        ++decided[i];
        // Without this stop the last matching row would win instead of the first, and a row wholly
        // covered by earlier ones would still be counted as deciding.
        break;
      }
      // An assertion that ends the test at the first mismatch, since one wrong row could otherwise
      // print a failure for each of its models. The conditions after it are then not checked in
      // that run.
      ASSERT_EQ(SourceMaskOf(list.condition, model), expected)
          << "condition " << static_cast<int>(list.condition) << " model " << model;
    }
    // Only meaningful after the full sweep. A row keeps a count of 0 when earlier rows cover all
    // its models, or when its ids all lie outside 0 to kLastModel.
    for (size_t i = 0; i < list.rows.size(); ++i) {
      EXPECT_GT(decided[i], 0) << "condition " << static_cast<int>(list.condition) << " row " << i << " never decides";
      EXPECT_NE(list.rows[i].value, kEverySource) << "condition " << static_cast<int>(list.condition) << " row " << i;
    }
  }
}

// Goes by the literal masks in kLists and never reads the rows, so it does not depend on the data
// agreeing with itself.
TEST(SourceMasks, MasksKeptFromBeforeTheData) {
  for (const ConditionList& list : kLists) {
    // An empty set would let the loops below run zero times and the test pass without comparing
    // anything.
    ASSERT_FALSE(list.pinnedSet.empty());
    // Both ends of a range belong to it, so a range with first and last equal to 1001 checks
    // exactly that one model.
    for (const ModelIdRange& r : list.pinnedSet)
      for (LONG model = r.first; model <= r.last; ++model)
        EXPECT_EQ(SourceMaskOf(list.condition, model), list.pinnedMask)
            << "condition " << static_cast<int>(list.condition) << " model " << model;
  }
}

// The masks by condition and model id, row by row as the table of masks for the source
// restriction gives them, written out here on their own: each listed model has its row's mask,
// and some models that no row of a condition lists keep every source under it.
struct TableRow {
  SourceCondition condition;
  // Single ids, not ranges, so neighbours that are not written out are not checked.
  std::vector<LONG> models;
  // The whole mask expected for each id. For example 0x3FFFFFFF, given to 2041 under TwoSided,
  // clears bits 30 and 31 and keeps the other 30.
  DWORD mask;
};

// The expected masks do not pass through the set lists, so a change to a set or to the row order
// that alters a listed model's mask fails here. An id missing under a condition is not checked by
// this test: 2064 has a Duplex mask but no TwoSided row. A deliberate change to the data needs the
// same change here.
TEST(SourceMasks, EveryModelOfTheMaskTableHasItsRowsMask) {
  // The order of these rows has no effect, unlike in the data, because each id is looked up by
  // itself. An id entered twice under one condition with different masks would fail in one of the
  // two rows.
  const std::vector<TableRow> rows = {
    {SourceCondition::TwoSided, {1001}, 0xFFFFB7F3},
    {SourceCondition::TwoSided, {1003, 1008, 1021, 1026}, 0xFFFF57F7},
    {SourceCondition::TwoSided, {1005, 1022, 2010, 2011, 2028, 2029, 2034, 2044}, 0xFFFD15F3},
    {SourceCondition::TwoSided, {1006, 1007, 1009, 1010, 1011, 1012, 1015, 1016, 1017, 2012, 2014, 2017, 2019, 2024, 2025, 2026, 2027, 2047, 2048, 2072, 2078, 2079, 2081, 2082, 2091, 2092}, 0xFFBF57F7},
    {SourceCondition::TwoSided, {1018, 1023, 1030, 2015, 2016, 2053, 2055}, 0xFD3F17B7},
    {SourceCondition::TwoSided, {1025, 2037, 2039}, 0xFFFF15F3},
    {SourceCondition::TwoSided, {2001, 2002, 2004}, 0xFFDFFFF7},
    {SourceCondition::TwoSided, {2008}, 0xFFFFE7F7},
    {SourceCondition::TwoSided, {2030, 2031, 2060}, 0xFFBF17F7},
    {SourceCondition::TwoSided, {2035, 2036, 2042, 2043, 2045, 2063, 2087, 2088, 2089, 2090}, 0xCFFFB7F7},
    {SourceCondition::TwoSided, {2041}, 0x3FFFFFFF},
    {SourceCondition::TwoSided, {2065, 2066, 2067, 2068, 2084, 2085}, 0xFD3F97B7},
    {SourceCondition::TwoSided, {2069, 2080}, 0xD53D97E7},
    {SourceCondition::TwoSided, {2071}, 0xF7BFF7F7},
    {SourceCondition::TwoSided, {2073, 2074, 2098, 2099}, 0xFFFF17A3},
    {SourceCondition::TwoSided, {2076, 2077, 2083, 2094, 2095}, 0xFFFF95F3},
    {SourceCondition::TwoSided, {2086}, 0xFFFFBFB3},
    {SourceCondition::TwoSided, {3001}, 0xFFDFFFF3},
    {SourceCondition::Duplex, {1001}, 0xFFFFB7F3},
    {SourceCondition::Duplex, {1003, 1008, 1021, 1026}, 0xFFFF57F7},
    {SourceCondition::Duplex, {1005, 1022, 2010, 2011, 2028, 2029, 2034, 2044}, 0xFFFD15F3},
    {SourceCondition::Duplex, {1006, 1007, 1009, 1010, 1011, 1012, 1015, 1016, 1017, 2012, 2014, 2017, 2019, 2024, 2025, 2026, 2027, 2047, 2048, 2064, 2072, 2078, 2079, 2081, 2082, 2091, 2092}, 0xFFBF57F7},
    {SourceCondition::Duplex, {1018, 1030, 2015}, 0xFD3D17B7},
    {SourceCondition::Duplex, {1023, 2016, 2053, 2055}, 0xFD3F17B7},
    {SourceCondition::Duplex, {1025, 2037, 2039}, 0xFFFF15F3},
    {SourceCondition::Duplex, {2001, 2002, 2004}, 0xFFDFFFF7},
    {SourceCondition::Duplex, {2008}, 0xFFFFE7F7},
    {SourceCondition::Duplex, {2030, 2031, 2060}, 0xFFBF17F7},
    {SourceCondition::Duplex, {2035, 2036, 2042, 2043, 2088, 2089, 2090}, 0xCFFF15F7},
    {SourceCondition::Duplex, {2041}, 0x3FFFFFFF},
    {SourceCondition::Duplex, {2045, 2063, 2087}, 0xCFFFB7F7},
    {SourceCondition::Duplex, {2065, 2066, 2067, 2068, 2084, 2085}, 0xFD3F97B7},
    {SourceCondition::Duplex, {2069, 2080}, 0xD53D97E7},
    {SourceCondition::Duplex, {2071}, 0xF7BFF7F7},
    {SourceCondition::Duplex, {2073, 2074, 2098, 2099}, 0xFFFF17A3},
    {SourceCondition::Duplex, {2076, 2077, 2083, 2094, 2095}, 0xFFFF95F3},
    {SourceCondition::Duplex, {2086}, 0xFFFFBFB3},
    {SourceCondition::Duplex, {3001}, 0xFFDFFFF3},
    {SourceCondition::Finishing80, {1003, 1008, 1021, 1026}, 0xFFEF57F7},
    {SourceCondition::Finishing80, {1005, 1022, 2010, 2011, 2028, 2029, 2034, 2044, 2076, 2077, 2083}, 0xFFEF17F7},
    {SourceCondition::Finishing80, {1006, 1007, 1009, 1010, 1011, 1012, 1015, 1016, 1017, 2012, 2014, 2017, 2019, 2024, 2025, 2026, 2027, 2047, 2048, 2064, 2072, 2078, 2079, 2081, 2082, 2091, 2092}, 0xFFAF57F7},
    {SourceCondition::Finishing80, {1018, 1030, 2015}, 0xFD2F15B7},
    {SourceCondition::Finishing80, {1023, 2016, 2053, 2055}, 0xFD3F17F7},
    {SourceCondition::Finishing80, {1025, 2037, 2039}, 0xFBFF15F7},
    {SourceCondition::Finishing80, {2030, 2031, 2060}, 0xFFAF17F7},
    {SourceCondition::Finishing80, {2065, 2066, 2067, 2068, 2084, 2085}, 0xFD2F95B7},
    {SourceCondition::Finishing80, {2069, 2080}, 0xF5AD17F7},
    {SourceCondition::Finishing80, {2071}, 0xF7BF77F7},
    {SourceCondition::Finishing80, {2073, 2074, 2098, 2099}, 0xFFED17A7},
    {SourceCondition::Finishing80, {2088, 2089, 2090}, 0xCFFFB7F7},
    {SourceCondition::Finishing80, {2094, 2095}, 0xFBFF95F7},
    {SourceCondition::Staple, {1001}, 0xFFFFB7F3},
    {SourceCondition::Staple, {1003, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1015, 1016, 1017, 1021, 1026, 2012, 2014, 2017, 2019, 2024, 2025, 2026, 2027, 2047, 2048, 2064, 2072, 2078, 2079, 2081, 2082, 2091, 2092}, 0xFFFF57F7},
    {SourceCondition::Staple, {1005, 1022}, 0xFFFD15F3},
    {SourceCondition::Staple, {1018, 1030, 2015}, 0xFD7F17F7},
    {SourceCondition::Staple, {1023, 2016, 2053, 2055}, 0xFD7F17B7},
    {SourceCondition::Staple, {1025, 2030, 2031, 2037, 2039, 2060, 2073, 2074, 2098, 2099}, 0xFFFF17F7},
    {SourceCondition::Staple, {2008}, 0xFFFFE7F7},
    {SourceCondition::Staple, {2010, 2011, 2028, 2029, 2034, 2044, 2076, 2077, 2083}, 0xFFFF15F7},
    {SourceCondition::Staple, {2035, 2036, 2043, 2088, 2089}, 0xDFFFB7F7},
    {SourceCondition::Staple, {2065, 2066, 2067, 2068, 2084, 2085}, 0xFDBF97F7},
    {SourceCondition::Staple, {2069, 2080}, 0xFDFF57F7},
    {SourceCondition::Staple, {2071}, 0xFFFF77F7},
    {SourceCondition::Staple, {2094, 2095}, 0xFFFF97F7},
    {SourceCondition::Punch, {1003, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1015, 1016, 1017, 1021, 1026, 2012, 2014, 2017, 2019, 2024, 2025, 2026, 2027, 2047, 2048, 2064, 2072, 2078, 2079, 2081, 2082, 2091, 2092}, 0xFFEF57F7},
    {SourceCondition::Punch, {1005, 1022}, 0xFFED15F3},
    {SourceCondition::Punch, {1023, 2016, 2053, 2055}, 0xFD7F17B7},
    {SourceCondition::Punch, {1025, 2037, 2039}, 0xFFFF17F7},
    {SourceCondition::Punch, {2010, 2011, 2030, 2031, 2060, 2073, 2074, 2076, 2077, 2083, 2098, 2099}, 0xFFEF17F7},
    {SourceCondition::Punch, {2065, 2066, 2067, 2068, 2084, 2085}, 0xFDAF97F7},
    {SourceCondition::Punch, {2069, 2080}, 0xFDEF17F7},
    {SourceCondition::Punch, {2071}, 0xFFFF7780},
    {SourceCondition::Punch, {2094, 2095}, 0xFFFF97F7},
    {SourceCondition::SaddleStitch, {1001}, 0xFFFFB7F7},
    {SourceCondition::SaddleStitch, {1003, 1008, 1021, 1026}, 0xFFEF57F7},
    {SourceCondition::SaddleStitch, {1005, 1022}, 0xFFFF37F3},
    {SourceCondition::SaddleStitch, {1006, 1007, 1009, 1010, 1011, 1012, 1015, 1016, 1017, 2012, 2014, 2017, 2019, 2024, 2025, 2026, 2027, 2047, 2048, 2064, 2072, 2078, 2079, 2081, 2082, 2091, 2092}, 0xFFBF77F7},
    {SourceCondition::SaddleStitch, {1018, 1030, 2015}, 0xFDFF7FF7},
    {SourceCondition::SaddleStitch, {1023, 2016, 2053, 2055, 2065, 2066, 2069, 2071, 2080, 2084}, 0xF53F17B7},
    {SourceCondition::SaddleStitch, {1025, 2037, 2039}, 0xFBFF15F7},
    {SourceCondition::SaddleStitch, {2010, 2011, 2028, 2029, 2034, 2044, 2076, 2077, 2083}, 0xFFFF17F3},
    {SourceCondition::SaddleStitch, {2030, 2031, 2060}, 0xFFBF17F7},
    {SourceCondition::SaddleStitch, {2035, 2036, 2042, 2043, 2045, 2063, 2088, 2089, 2090}, 0xCFFFB7F7},
    {SourceCondition::SaddleStitch, {2073, 2098, 2099}, 0xFFFF17A7},
    {SourceCondition::SaddleStitch, {2087}, 0xCFBF17F7},
    {SourceCondition::SaddleStitch, {2094, 2095}, 0xFBFF95F7},
    {SourceCondition::TwoSided, {1002, 1004, 1013, 1014}, kEverySource},
    {SourceCondition::Duplex, {1002, 1004, 1013, 1014}, kEverySource},
    {SourceCondition::Finishing80, {1002, 1004, 1013, 1014}, kEverySource},
    {SourceCondition::Staple, {1002, 1004, 1013, 1014}, kEverySource},
    {SourceCondition::Punch, {1002, 1004, 1013, 1014}, kEverySource},
    {SourceCondition::SaddleStitch, {1002, 1004, 1013, 1014}, kEverySource},
  };
  for (const TableRow& row : rows) {
    for (LONG model : row.models) {
      // A mismatch does not stop the loop, so one run names every listed model that has a wrong
      // mask.
      EXPECT_EQ(SourceMaskOf(row.condition, model), row.mask)
          << "condition " << static_cast<int>(row.condition) << " model " << model;
    }
  }
}

}  // namespace
