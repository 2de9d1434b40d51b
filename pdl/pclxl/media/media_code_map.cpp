#include "pdl/pclxl/media/media_code_map.h"

#include "contracts/config/devmode_items.h"
#include "contracts/model/model_ops_table.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "model/profiles/profile_lookup.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/media/page_geometry.h"
#include "pdl/pclxl/state/pdl_state.h"

namespace {

DWORD PaperSizeCount(const PdlModuleState* s) { return (s->profile.paperSizeMapSize / sizeof(PaperSizeEntry)) & 0xFF; }

constexpr SHORT kSourceNamedSizes = -3;
constexpr WORD kLastNamedMatchPaper = 4000;

// The two users of the custom-page match differ in where the page's size comes from, in whether
// the model must answer for the page's source, in the code column of the named sizes and in the
// codes and feeding sources of 8K and 16K.
struct CustomPageRule {
  bool entry101Required;         // the model's source query must be there and agree
  bool settingUnlessFixedScale;  // the user's size (DMPROP_OutputPaperSize_119) unless at a fixed scale
  bool keywordCodes;             // named sizes by keyword code, else by size code
  bool eightKSourceAlways;       // 8K and 16K need their own source unless the model takes any
  WORD code8K;
  WORD code16K;
};
constexpr CustomPageRule kCustomPageRules[] = {
    {true, false, true, true, 1211, 1212},           // CustomPageUse::kPageStream
    {false, true, false, false, kSize8K, kSize16K},  // CustomPageUse::kJobAttributes
};

// The named size of the profile's form table that a page matches, upright only.
bool MatchNamedForm(const ModelProfile& profile, const PaperDims& page, bool keywordCodes, WORD* code) {
  const FormEntry* form = keywordCodes ? PRF_MatchFormMediaSize(&profile, page.width, page.height, FALSE)
                                       : PRF_MatchFormPaperCode(&profile, page.width, page.height);
  if (form == nullptr) return false;
  *code = keywordCodes ? form->MediaSizeCode : form->DevicePaperCode;
  return true;
}

}  // namespace

const PaperRecord* PDL_PaperList(PDEV* pdev) {
  auto get = PDL_Svc(pdev).pfnRefreshPaperList;
  return get != nullptr ? static_cast<const PaperRecord*>(get(pdev)) : nullptr;
}

BOOL PDL_GetPaperSize(PDEV* pdev, WORD paperId, PaperDims* size) {
  PaperDims paper{};
  if (!PRF_FindListedPaper(PDL_PaperList(pdev), paperId, &paper)) return FALSE;
  *size = PaperDims{static_cast<SHORT>(paper.width), static_cast<SHORT>(paper.height)};
  return TRUE;
}

void PDL_GetPaperDims(PDEV* pdev, WORD paperId, PaperDims* size) {
  *size = PaperDims{0, 0};
  PRF_FindListedPaper(PDL_PaperList(pdev), paperId, size);
}

BOOL PDL_MatchNamedSize(PDEV* pdev, WORD paperId, WORD* code) {
  if (!(paperId == kPdlUserDefinedPaper || (paperId >= 300 && paperId <= kLastNamedMatchPaper))) return FALSE;
  const PdlModuleState* s = PDL_State(pdev);
  const ModelOpsTable* ops = PDL_Ops(s);
  auto query = ops != nullptr ? MOP_Get<MOPE_MOP_IsFormMatchSource>(ops) : nullptr;
  if (!PDL_HasSourceKind(pdev, kSourceNamedSizes) || query == nullptr || query(pdev) == 0) return FALSE;
  PaperDims paper{};
  if (!PDL_GetPaperSize(pdev, paperId, &paper)) return FALSE;
  // Either orientation of the paper matches.
  const FormEntry* form = PRF_MatchFormMediaSize(&s->profile, paper.width, paper.height, TRUE);
  if (form == nullptr) return FALSE;
  *code = form->MediaSizeCode;
  return TRUE;
}

BOOL PDL_MatchCustomPage(PDEV* pdev, const PdlModuleState* state, CustomPageUse use, WORD* code) {
  const CustomPageRule& rule = kCustomPageRules[static_cast<int>(use)];
  if (state->modes.sourceLockedFlag == 0) return FALSE;
  const ModelOpsTable* ops = PDL_Ops(state);
  auto allows = ops != nullptr ? MOP_Get<MOPE_MOP_IsFormMatchSource>(ops) : nullptr;
  if (allows == nullptr ? rule.entry101Required : allows(pdev) == 0) return FALSE;
  PaperDims page{};
  if (rule.settingUnlessFixedScale && state->pageFields.sizeModeFlag == 0) {
    LONG size[2] = {0, 0};
    PDL_GetSetting(pdev, DMPROP_OutputPaperSize_119, size, sizeof(size));
    page = PaperDims{size[0], size[1]};
  } else {
    // The page as the device draws it, upright, back in tenths of a millimetre.
    const PdlPageGeometry& g = state->geometry[1];
    const bool upright = PDL_Orientation(pdev) == 1;
    page = PaperDims{PDL_GeometryPixelsToTenths(pdev, g, upright ? g.physicalWidth : g.physicalHeight),
                     PDL_GeometryPixelsToTenths(pdev, g, upright ? g.physicalHeight : g.physicalWidth)};
  }
  const bool anySource = (PDL_ProfileFlags(state) & kProfileNamedCustomSizes) != 0;
  const bool namedSource = anySource || PDL_HasSourceKind(pdev, kSourceNamedSizes);
  if (namedSource && MatchNamedForm(state->profile, page, rule.keywordCodes, code)) return TRUE;
  const bool needSource = !anySource && (rule.eightKSourceAlways || namedSource);
  if (!PRF_Match8K16K(PDL_GetPrivateBlock(pdev), page, needSource ? TRUE : FALSE, code)) return FALSE;
  *code = *code == kSize8K ? rule.code8K : rule.code16K;
  return TRUE;
}

BOOL PDL_MatchPageSizeCode(PDEV* pdev, const PdlModuleState* state, WORD* code) {
  return PDL_MatchCustomPage(pdev, state, CustomPageUse::kJobAttributes, code);
}

void PDL_FillSourceRecord(PDEV*, const PdlModuleState* state, JpkNameRecord* record, WORD sourceId) {
  if (record == nullptr) return;
  *record = JpkNameRecord{PRF_BinCode(&state->profile, static_cast<SHORT>(sourceId)), 0, nullptr};
}

WORD PDL_LookupPaperSizeValue(PDEV* pdev, DWORD code) {
  const PdlModuleState* s = PDL_State(pdev);
  for (DWORD i = 0; i < PaperSizeCount(s); ++i) {
    if (s->profile.paperSizeMap[i].PaperId != code) continue;
    WORD value = static_cast<WORD>(s->profile.paperSizeMap[i].MediaSizeCode);
    WORD named = 0;
    if (code == kPdlUserDefinedPaper && s->modes.sourceLockedFlag != 0 && PDL_MatchCustomSize(pdev, &named)) {
      value = named;
    }
    return value;
  }
  return 0;
}

BOOL PDL_MatchCustomSize(PDEV* pdev, WORD* code) {
  return PDL_MatchCustomPage(pdev, PDL_State(pdev), CustomPageUse::kPageStream, code);
}
