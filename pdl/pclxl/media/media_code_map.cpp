#include "pdl/pclxl/media/media_code_map.h"

#include <cstring>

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

constexpr DWORD kFeature8K16K = 0x1000000;
constexpr SHORT kSourceNamedSizes = -3;
constexpr SHORT kSource8K = 4327;
constexpr SHORT kSource16K = 4328;
constexpr DWORD kPaperListCap = 4096;  // a list without its end record is read no further
constexpr LONG kTolerance = 10;

// The configuration's paper list: 180-byte records (kind, paper id, two names, width and length
// in tenths of a millimetre, ...), ended by a record whose kind is 0 or below.
constexpr size_t kPaperRecordBytes = 180;
constexpr size_t kPaperWidthAt = 132;
constexpr size_t kPaperLengthAt = 136;

struct PaperRecordView {
  LONG width;
  LONG length;
};

template <typename T>
T ReadAt(const BYTE* record, size_t at) {
  T value;
  std::memcpy(&value, record + at, sizeof(T));
  return value;
}

bool FindPaper(PDEV* pdev, WORD paperId, PaperRecordView* out) {
  auto get = PDL_Svc(pdev).pfnRefreshPaperList;
  const BYTE* list = get != nullptr ? static_cast<const BYTE*>(get(pdev)) : nullptr;
  if (list == nullptr) return false;
  for (DWORD i = 0; i < kPaperListCap; ++i) {
    const BYTE* record = list + i * kPaperRecordBytes;
    if (ReadAt<SHORT>(record, 0) <= 0) break;
    if (ReadAt<WORD>(record, 2) == paperId) {
      *out = PaperRecordView{ReadAt<LONG>(record, kPaperWidthAt), ReadAt<LONG>(record, kPaperLengthAt)};
      return true;
    }
  }
  return false;
}

bool Near(LONG a, LONG b) {
  const long long d = static_cast<long long>(a) - b;
  return d >= -kTolerance && d <= kTolerance;
}

bool SourceXAllows(PDEV* pdev) {
  const ModelOpsTable* ops = PDL_Ops(PDL_State(pdev));
  auto query = ops != nullptr ? MOP_Get<MOPE_MOP_IsFormMatchSource>(ops) : nullptr;
  return query == nullptr || query(pdev) != 0;
}

// The profile's named sizes: the form table, ended by its all-zero entry or its byte size.
template <typename Match>
bool WalkNamedSizes(const PdlModuleState* s, bool bySizeCode, Match match, WORD* code) {
  const FormEntry* table = s->profile.formTable;
  if (table == nullptr) return false;
  const DWORD count = s->profile.formTableSize / sizeof(FormEntry);
  for (DWORD i = 0; i < count; ++i) {
    const FormEntry& e = table[i];
    const WORD key = bySizeCode ? e.DevicePaperCode : e.MediaSizeCode;
    if (key == 0) break;
    if (match(static_cast<LONG>(e.Width), static_cast<LONG>(e.Length))) {
      *code = key;
      return true;
    }
  }
  return false;
}

// The size-code match: both extents within the tolerance, upright only.
auto OneOrientation(const PaperDims& paper) {
  return [paper](LONG w, LONG h) { return Near(h, paper.height) && Near(w, paper.width); };
}

// 8K and 16K on printers that know them; `needSource` asks for the source that feeds the size.
bool Match8K16K(PDEV* pdev, const PaperDims& paper, bool needSource, WORD* code) {
  if ((PDL_PrivateValue(pdev, private_field::CapabilityWord) & kFeature8K16K) == 0) return false;
  if (paper.height >= 3890 && paper.height <= 3910 && paper.width >= 2690 && paper.width <= 2710 &&
      (!needSource || PDL_HasSourceKind(pdev, kSource8K))) {
    *code = kSize8K;
    return true;
  }
  if (paper.height >= 2690 && paper.height <= 2710 && paper.width >= 1940 && paper.width <= 1960 &&
      (!needSource || PDL_HasSourceKind(pdev, kSource16K))) {
    *code = kSize16K;
    return true;
  }
  return false;
}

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

}  // namespace

BOOL PDL_IsCustomPaperId(WORD paperId) { return paperId == 256 || (paperId >= 300 && paperId <= 3999); }

void PDL_MapPaperSize(PDEV* pdev, WORD paperId, WORD* code, PaperDims* size) {
  *code = kPaperCodeNone;
  *size = PaperDims{0, 0};
  const PdlModuleState* s = PDL_State(pdev);
  const PaperSizeEntry* table = s->profile.paperSizeMap;
  const DWORD count = table != nullptr ? s->profile.paperSizeMapSize / sizeof(PaperSizeEntry) : 0;
  const LONG wanted = static_cast<SHORT>(paperId);
  for (DWORD i = 0; i < count; ++i) {
    if (static_cast<LONG>(table[i].PaperId) == wanted) {
      *code = table[i].DevicePaperCode;
      break;
    }
  }
  if (!PDL_IsCustomPaperId(paperId)) return;
  *code = kPaperCodeCustom;
  WORD matched = 0;
  if (PDL_MatchPaperIdCode(pdev, &matched, paperId)) {
    *code = matched;
    return;
  }
  PaperRecordView paper{};
  if (FindPaper(pdev, paperId, &paper)) {
    *size = PaperDims{paper.width, paper.length};
  } else {
    *code = kPaperCodeNone;
  }
}

BOOL PDL_GetPaperSize(PDEV* pdev, WORD paperId, PaperDims* size) {
  PaperRecordView paper{};
  if (!FindPaper(pdev, paperId, &paper)) return FALSE;
  *size = PaperDims{static_cast<SHORT>(paper.width), static_cast<SHORT>(paper.length)};
  return TRUE;
}

void PDL_GetPaperDims(PDEV* pdev, WORD paperId, PaperDims* size) {
  PaperRecordView paper{};
  *size = FindPaper(pdev, paperId, &paper) ? PaperDims{paper.width, paper.length} : PaperDims{0, 0};
}

BOOL PDL_MatchNamedSize(PDEV* pdev, WORD paperId, WORD* code) {
  if (!(paperId == 256 || (paperId >= 300 && paperId <= 4000))) return FALSE;
  const ModelOpsTable* ops = PDL_Ops(PDL_State(pdev));
  auto query = ops != nullptr ? MOP_Get<MOPE_MOP_IsFormMatchSource>(ops) : nullptr;
  if (!PDL_HasSourceKind(pdev, kSourceNamedSizes) || query == nullptr || query(pdev) == 0) return FALSE;
  PaperDims paper{};
  if (!PDL_GetPaperSize(pdev, paperId, &paper)) return FALSE;
  auto match = [&](LONG w, LONG h) {
    return (Near(w, paper.width) && Near(h, paper.height)) || (Near(w, paper.height) && Near(h, paper.width));
  };
  return WalkNamedSizes(PDL_State(pdev), false, match, code) ? TRUE : FALSE;
}

BOOL PDL_MatchPaperIdCode(PDEV* pdev, WORD* code, WORD paperId) {
  const PdlModuleState* s = PDL_State(pdev);
  if (s->modes.sourceLockedFlag == 0 || !SourceXAllows(pdev)) return FALSE;
  PaperDims paper{};
  PDL_GetPaperDims(pdev, paperId, &paper);
  if (PDL_HasSourceKind(pdev, kSourceNamedSizes) && WalkNamedSizes(s, true, OneOrientation(paper), code)) return TRUE;
  return Match8K16K(pdev, paper, true, code) ? TRUE : FALSE;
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
  if (namedSource && WalkNamedSizes(state, !rule.keywordCodes, OneOrientation(page), code)) return TRUE;
  const bool needSource = !anySource && (rule.eightKSourceAlways || namedSource);
  if (!Match8K16K(pdev, page, needSource, code)) return FALSE;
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
