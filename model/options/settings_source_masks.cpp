#include "model/options/settings_source_masks.h"
#include "model/options/model_id_sets.h"
#include "model_data/model_id_set_data.h"

namespace {

inline constexpr DWORD kAll = 0xFFFFFFFFu;

DWORD MaskTwoSided(LONG m) {
  if (ModelIn(m, model_sets::kSourceMaskRow23)) return 0xFFFFB7F3;
  if (ModelIn(m, model_sets::kSourceMaskRow1)) return 0xFFFF57F7;
  if (ModelIn(m, model_sets::kSourceMaskRow2)) return 0xFFFD15F3;
  if (ModelIn(m, model_sets::kSourceMaskRow3))
    return 0xFFBF57F7;
  if (ModelIn(m, model_sets::kSourceMaskRow4)) return 0xFD3F17B7;
  if (ModelIn(m, model_sets::kSourceMaskRow5)) return 0xFFFF15F3;
  if (ModelIn(m, model_sets::kSourceRule4)) return 0xFFDFFFF7;
  if (ModelIn(m, model_sets::kSourceRule7)) return 0xFFFFE7F7;
  if (ModelIn(m, model_sets::kSourceMaskRow6)) return 0xFFBF17F7;
  if (ModelIn(m, model_sets::kSourceMaskRow7)) return 0xCFFFB7F7;
  if (ModelIn(m, model_sets::kSourceRule10)) return 0x3FFFFFFF;
  if (ModelIn(m, model_sets::kOutputBinRow6)) return 0xFD3F97B7;
  if (ModelIn(m, model_sets::kOutputBinRow7)) return 0xD53D97E7;
  if (ModelIn(m, model_sets::kOutputBinRow13)) return 0xF7BFF7F7;
  if (ModelIn(m, model_sets::kOutputBinRow9)) return 0xFFFF17A3;
  if (ModelIn(m, model_sets::kSourceMaskRow8)) return 0xFFFF95F3;
  if (ModelIn(m, model_sets::kSourceMaskRow24)) return 0xFFFFBFB3;
  if (ModelIn(m, model_sets::kSourceRule6)) return 0xFFDFFFF3;
  return kAll;
}

DWORD MaskDuplex(LONG m) {
  if (ModelIn(m, model_sets::kSourceMaskRow23)) return 0xFFFFB7F3;
  if (ModelIn(m, model_sets::kSourceMaskRow1)) return 0xFFFF57F7;
  if (ModelIn(m, model_sets::kSourceMaskRow2)) return 0xFFFD15F3;
  if (ModelIn(m, model_sets::kSourceMaskRow9))
    return 0xFFBF57F7;
  if (ModelIn(m, model_sets::kSourceMaskRow10)) return 0xFD3D17B7;
  if (ModelIn(m, model_sets::kSourceMaskRow11)) return 0xFD3F17B7;
  if (ModelIn(m, model_sets::kSourceMaskRow5)) return 0xFFFF15F3;
  if (ModelIn(m, model_sets::kSourceRule4)) return 0xFFDFFFF7;
  if (ModelIn(m, model_sets::kSourceRule7)) return 0xFFFFE7F7;
  if (ModelIn(m, model_sets::kSourceMaskRow6)) return 0xFFBF17F7;
  if (ModelIn(m, model_sets::kSourceMaskRow12)) return 0xCFFF15F7;
  if (ModelIn(m, model_sets::kSourceRule10)) return 0x3FFFFFFF;
  if (ModelIn(m, model_sets::kSourceMaskRow13)) return 0xCFFFB7F7;
  if (ModelIn(m, model_sets::kOutputBinRow6)) return 0xFD3F97B7;
  if (ModelIn(m, model_sets::kOutputBinRow7)) return 0xD53D97E7;
  if (ModelIn(m, model_sets::kOutputBinRow13)) return 0xF7BFF7F7;
  if (ModelIn(m, model_sets::kOutputBinRow9)) return 0xFFFF17A3;
  if (ModelIn(m, model_sets::kSourceMaskRow8)) return 0xFFFF95F3;
  if (ModelIn(m, model_sets::kSourceMaskRow24)) return 0xFFFFBFB3;
  if (ModelIn(m, model_sets::kSourceRule6)) return 0xFFDFFFF3;
  return kAll;
}

DWORD MaskFinishing80(LONG m) {
  if (ModelIn(m, model_sets::kSourceMaskRow1)) return 0xFFEF57F7;
  if (ModelIn(m, model_sets::kSourceMaskRow14)) return 0xFFEF17F7;
  if (ModelIn(m, model_sets::kSourceMaskRow9))
    return 0xFFAF57F7;
  if (ModelIn(m, model_sets::kSourceMaskRow10)) return 0xFD2F15B7;
  if (ModelIn(m, model_sets::kSourceMaskRow11)) return 0xFD3F17F7;
  if (ModelIn(m, model_sets::kSourceMaskRow5)) return 0xFBFF15F7;
  if (ModelIn(m, model_sets::kSourceMaskRow6)) return 0xFFAF17F7;
  if (ModelIn(m, model_sets::kOutputBinRow6)) return 0xFD2F95B7;
  if (ModelIn(m, model_sets::kOutputBinRow7)) return 0xF5AD17F7;
  if (ModelIn(m, model_sets::kOutputBinRow13)) return 0xF7BF77F7;
  if (ModelIn(m, model_sets::kOutputBinRow9)) return 0xFFED17A7;
  if (ModelIn(m, model_sets::kSourceMaskRow15)) return 0xCFFFB7F7;
  if (ModelIn(m, model_sets::kOutputBinRow12)) return 0xFBFF95F7;
  return kAll;
}

DWORD MaskStaple(LONG m) {
  if (ModelIn(m, model_sets::kSourceMaskRow23)) return 0xFFFFB7F3;
  if (ModelIn(m, model_sets::kSourceMaskRow16))
    return 0xFFFF57F7;
  if (ModelIn(m, model_sets::kFinishingRule8)) return 0xFFFD15F3;
  if (ModelIn(m, model_sets::kSourceMaskRow10)) return 0xFD7F17F7;
  if (ModelIn(m, model_sets::kSourceMaskRow11)) return 0xFD7F17B7;
  if (ModelIn(m, model_sets::kSourceMaskRow17)) return 0xFFFF17F7;
  if (ModelIn(m, model_sets::kSourceRule7)) return 0xFFFFE7F7;
  if (ModelIn(m, model_sets::kSourceMaskRow18)) return 0xFFFF15F7;
  if (ModelIn(m, model_sets::kOutputBinRow2)) return 0xDFFFB7F7;
  if (ModelIn(m, model_sets::kOutputBinRow6)) return 0xFDBF97F7;
  if (ModelIn(m, model_sets::kOutputBinRow7)) return 0xFDFF57F7;
  if (ModelIn(m, model_sets::kOutputBinRow13)) return 0xFFFF77F7;
  if (ModelIn(m, model_sets::kOutputBinRow12)) return 0xFFFF97F7;
  return kAll;
}

DWORD MaskPunch(LONG m) {
  if (ModelIn(m, model_sets::kSourceMaskRow16))
    return 0xFFEF57F7;
  if (ModelIn(m, model_sets::kFinishingRule8)) return 0xFFED15F3;
  if (ModelIn(m, model_sets::kSourceMaskRow11)) return 0xFD7F17B7;
  if (ModelIn(m, model_sets::kSourceMaskRow5)) return 0xFFFF17F7;
  if (ModelIn(m, model_sets::kSourceMaskRow19)) return 0xFFEF17F7;
  if (ModelIn(m, model_sets::kOutputBinRow6)) return 0xFDAF97F7;
  if (ModelIn(m, model_sets::kOutputBinRow7)) return 0xFDEF17F7;
  if (ModelIn(m, model_sets::kOutputBinRow13)) return 0xFFFF7780;
  if (ModelIn(m, model_sets::kOutputBinRow12)) return 0xFFFF97F7;
  return kAll;
}

DWORD MaskSaddle(LONG m) {
  if (ModelIn(m, model_sets::kSourceMaskRow23)) return 0xFFFFB7F7;
  if (ModelIn(m, model_sets::kSourceMaskRow1)) return 0xFFEF57F7;
  if (ModelIn(m, model_sets::kFinishingRule8)) return 0xFFFF37F3;
  if (ModelIn(m, model_sets::kSourceMaskRow9))
    return 0xFFBF77F7;
  if (ModelIn(m, model_sets::kSourceMaskRow10)) return 0xFDFF7FF7;
  if (ModelIn(m, model_sets::kSourceMaskRow20)) return 0xF53F17B7;
  if (ModelIn(m, model_sets::kSourceMaskRow5)) return 0xFBFF15F7;
  if (ModelIn(m, model_sets::kSourceMaskRow18)) return 0xFFFF17F3;
  if (ModelIn(m, model_sets::kSourceMaskRow6)) return 0xFFBF17F7;
  if (ModelIn(m, model_sets::kSourceMaskRow21)) return 0xCFFFB7F7;
  if (ModelIn(m, model_sets::kSourceMaskRow22)) return 0xFFFF17A7;
  if (ModelIn(m, model_sets::kSourceMaskRow25)) return 0xCFBF17F7;
  if (ModelIn(m, model_sets::kOutputBinRow12)) return 0xFBFF95F7;
  return kAll;
}

}  // namespace

DWORD SourceMaskOf(SourceCondition condition, LONG model) {
  switch (condition) {
    case SourceCondition::TwoSided: return MaskTwoSided(model);
    case SourceCondition::Duplex: return MaskDuplex(model);
    case SourceCondition::Finishing80: return MaskFinishing80(model);
    case SourceCondition::Staple: return MaskStaple(model);
    case SourceCondition::Punch: return MaskPunch(model);
    case SourceCondition::SaddleStitch: return MaskSaddle(model);
  }
  return kAll;
}
