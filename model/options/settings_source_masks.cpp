/*
 * Looks up the 32-bit source mask that a model has under one condition, such as staple or punch.
 * SourceMaskOf picks the table for the condition, and FirstMask scans it from the top and returns
 * the mask of the first row whose set holds the model. A model in no row gets all ones, a mask
 * with no bit cleared. The tables are constant and independent of each other, so one model can
 * have a different mask in each, and a change in one does not reach the rest.
 */
#include "model/options/settings_source_masks.h"

#include <span>

#include "model/options/model_id_sets.h"
#include "model_data/model_id_set_data.h"

namespace {

// The answer when no row applies.
inline constexpr DWORD kAll = 0xFFFFFFFFu;

// A condition's masks are tried in order; the first set that holds the model gives its mask.
struct SourceMaskRow {
  // Sets may be reused across tables with different masks, so editing a set's models can affect
  // several conditions at once.
  ModelIdSet models;
  DWORD mask;
};

// A mask is easiest to read by its zero bits: 0xFFFFB7F3 clears bits 2, 3, 11 and 14, and
// 0x3FFFFFFF clears bits 30 and 31.
constexpr SourceMaskRow kTwoSided[] = {
    {model_sets::kSourceMaskRow23, 0xFFFFB7F3},
    {model_sets::kSourceMaskRow1, 0xFFFF57F7},
    {model_sets::kSourceMaskRow2, 0xFFFD15F3},
    {model_sets::kSourceMaskRow3, 0xFFBF57F7},
    {model_sets::kSourceMaskRow4, 0xFD3F17B7},
    {model_sets::kSourceMaskRow5, 0xFFFF15F3},
    {model_sets::kSourceRule4, 0xFFDFFFF7},
    {model_sets::kSourceRule7, 0xFFFFE7F7},
    {model_sets::kSourceMaskRow6, 0xFFBF17F7},
    {model_sets::kSourceMaskRow7, 0xCFFFB7F7},
    {model_sets::kSourceRule10, 0x3FFFFFFF},
    {model_sets::kOutputBinRow6, 0xFD3F97B7},
    {model_sets::kOutputBinRow7, 0xD53D97E7},
    {model_sets::kOutputBinRow13, 0xF7BFF7F7},
    {model_sets::kOutputBinRow9, 0xFFFF17A3},
    {model_sets::kSourceMaskRow8, 0xFFFF95F3},
    {model_sets::kSourceMaskRow24, 0xFFFFBFB3},
    {model_sets::kSourceRule6, 0xFFDFFFF3},
};

// Close to kTwoSided but not a copy: rows 9 to 13 replace rows 3, 4 and 7. Row 10 differs from row
// 11 only in also clearing bit 17, so their order counts if a model is in both.
constexpr SourceMaskRow kDuplex[] = {
    {model_sets::kSourceMaskRow23, 0xFFFFB7F3},
    {model_sets::kSourceMaskRow1, 0xFFFF57F7},
    {model_sets::kSourceMaskRow2, 0xFFFD15F3},
    {model_sets::kSourceMaskRow9, 0xFFBF57F7},
    {model_sets::kSourceMaskRow10, 0xFD3D17B7},
    {model_sets::kSourceMaskRow11, 0xFD3F17B7},
    {model_sets::kSourceMaskRow5, 0xFFFF15F3},
    {model_sets::kSourceRule4, 0xFFDFFFF7},
    {model_sets::kSourceRule7, 0xFFFFE7F7},
    {model_sets::kSourceMaskRow6, 0xFFBF17F7},
    {model_sets::kSourceMaskRow12, 0xCFFF15F7},
    {model_sets::kSourceRule10, 0x3FFFFFFF},
    {model_sets::kSourceMaskRow13, 0xCFFFB7F7},
    {model_sets::kOutputBinRow6, 0xFD3F97B7},
    {model_sets::kOutputBinRow7, 0xD53D97E7},
    {model_sets::kOutputBinRow13, 0xF7BFF7F7},
    {model_sets::kOutputBinRow9, 0xFFFF17A3},
    {model_sets::kSourceMaskRow8, 0xFFFF95F3},
    {model_sets::kSourceMaskRow24, 0xFFFFBFB3},
    {model_sets::kSourceRule6, 0xFFDFFFF3},
};

// Row 23 has no entry here, so a model found only in that set gets all ones. Row 1 clears bit 20
// in addition to the bits it clears in kDuplex.
constexpr SourceMaskRow kFinishing80[] = {
    {model_sets::kSourceMaskRow1, 0xFFEF57F7},
    {model_sets::kSourceMaskRow14, 0xFFEF17F7},
    {model_sets::kSourceMaskRow9, 0xFFAF57F7},
    {model_sets::kSourceMaskRow10, 0xFD2F15B7},
    {model_sets::kSourceMaskRow11, 0xFD3F17F7},
    {model_sets::kSourceMaskRow5, 0xFBFF15F7},
    {model_sets::kSourceMaskRow6, 0xFFAF17F7},
    {model_sets::kOutputBinRow6, 0xFD2F95B7},
    {model_sets::kOutputBinRow7, 0xF5AD17F7},
    {model_sets::kOutputBinRow13, 0xF7BF77F7},
    {model_sets::kOutputBinRow9, 0xFFED17A7},
    {model_sets::kSourceMaskRow15, 0xCFFFB7F7},
    {model_sets::kOutputBinRow12, 0xFBFF95F7},
};

// Row 16 carries the mask that row 1 has in the two duplex tables. Row 11 differs from row 10 by
// also clearing bit 6.
constexpr SourceMaskRow kStaple[] = {
    {model_sets::kSourceMaskRow23, 0xFFFFB7F3},
    {model_sets::kSourceMaskRow16, 0xFFFF57F7},
    {model_sets::kFinishingRule8, 0xFFFD15F3},
    {model_sets::kSourceMaskRow10, 0xFD7F17F7},
    {model_sets::kSourceMaskRow11, 0xFD7F17B7},
    {model_sets::kSourceMaskRow17, 0xFFFF17F7},
    {model_sets::kSourceRule7, 0xFFFFE7F7},
    {model_sets::kSourceMaskRow18, 0xFFFF15F7},
    {model_sets::kOutputBinRow2, 0xDFFFB7F7},
    {model_sets::kOutputBinRow6, 0xFDBF97F7},
    {model_sets::kOutputBinRow7, 0xFDFF57F7},
    {model_sets::kOutputBinRow13, 0xFFFF77F7},
    {model_sets::kOutputBinRow12, 0xFFFF97F7},
};

// Row 16, rule 8 and output bin rows 6 and 7 clear bit 20 on top of their kStaple masks; output
// bin row 7 clears bit 14 as well.
constexpr SourceMaskRow kPunch[] = {
    {model_sets::kSourceMaskRow16, 0xFFEF57F7},
    {model_sets::kFinishingRule8, 0xFFED15F3},
    {model_sets::kSourceMaskRow11, 0xFD7F17B7},
    {model_sets::kSourceMaskRow5, 0xFFFF17F7},
    {model_sets::kSourceMaskRow19, 0xFFEF17F7},
    {model_sets::kOutputBinRow6, 0xFDAF97F7},
    {model_sets::kOutputBinRow7, 0xFDEF17F7},
    {model_sets::kOutputBinRow13, 0xFFFF7780},
    {model_sets::kOutputBinRow12, 0xFFFF97F7},
};

// Row 23 leaves bit 2 set here, unlike in the other tables that list it. Rows 1 and 5 and output
// bin row 12 repeat their kFinishing80 masks.
constexpr SourceMaskRow kSaddle[] = {
    {model_sets::kSourceMaskRow23, 0xFFFFB7F7},
    {model_sets::kSourceMaskRow1, 0xFFEF57F7},
    {model_sets::kFinishingRule8, 0xFFFF37F3},
    {model_sets::kSourceMaskRow9, 0xFFBF77F7},
    {model_sets::kSourceMaskRow10, 0xFDFF7FF7},
    {model_sets::kSourceMaskRow20, 0xF53F17B7},
    {model_sets::kSourceMaskRow5, 0xFBFF15F7},
    {model_sets::kSourceMaskRow18, 0xFFFF17F3},
    {model_sets::kSourceMaskRow6, 0xFFBF17F7},
    {model_sets::kSourceMaskRow21, 0xCFFFB7F7},
    {model_sets::kSourceMaskRow22, 0xFFFF17A7},
    {model_sets::kSourceMaskRow25, 0xCFBF17F7},
    {model_sets::kOutputBinRow12, 0xFBFF95F7},
};

// The span lets one loop serve tables of different lengths. A new row placed above an existing one
// takes over the models they share.
DWORD FirstMask(std::span<const SourceMaskRow> rows, LONG model) {
  for (const SourceMaskRow& row : rows)
    if (ModelIn(model, row.models)) return row.mask;
  return kAll;
}

}  // namespace

DWORD SourceMaskOf(SourceCondition condition, LONG model) {
  switch (condition) {
    case SourceCondition::TwoSided: return FirstMask(kTwoSided, model);
    case SourceCondition::Duplex: return FirstMask(kDuplex, model);
    case SourceCondition::Finishing80: return FirstMask(kFinishing80, model);
    case SourceCondition::Staple: return FirstMask(kStaple, model);
    case SourceCondition::Punch: return FirstMask(kPunch, model);
    case SourceCondition::SaddleStitch: return FirstMask(kSaddle, model);
  }
  // A condition outside the listed cases is treated like a model without a row.
  return kAll;
}
