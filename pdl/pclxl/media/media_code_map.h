// The job's paper ids, paper sources and media ids in the codes of the printer model: the
// profile's tables, the configuration's paper list, and the tolerant match of custom paper
// sizes to the model's named sizes (within one millimetre).
#pragma once

#include "model/profiles/paper_sizes.h"
#include "plat/basetypes.h"

// The platform paper number of the user-defined paper.
inline constexpr WORD kPdlUserDefinedPaper = 256;

struct PDEV;
struct PdlModuleState;
struct JpkNameRecord;

// The configuration's paper list as the core hands it out; null without one.
const PaperRecord* PDL_PaperList(PDEV* pdev);
// Signed 16-bit width and height of the paper list's record; FALSE when the list lacks the id.
BOOL PDL_GetPaperSize(PDEV* pdev, WORD paperId, PaperDims* size);
// 32-bit width and height; both 0 when the id is not listed.
void PDL_GetPaperDims(PDEV* pdev, WORD paperId, PaperDims* size);
BOOL PDL_MatchNamedSize(PDEV* pdev, WORD paperId, WORD* code);
// The custom page of the job matched to a size the model names (or 8K, 16K): for BeginPage's
// media size by the page's drawn size and keyword code, for the job-attribute packets by the
// user's size (the drawn one when the layout is at a fixed scale) and size code.
enum class CustomPageUse { kPageStream, kJobAttributes };
BOOL PDL_MatchCustomPage(PDEV* pdev, const PdlModuleState* state, CustomPageUse use, WORD* code);
// The size code of the job's page for the job-attribute packets.
BOOL PDL_MatchPageSizeCode(PDEV* pdev, const PdlModuleState* state, WORD* code);
// A packet's media-record name part for a paper source: the source code as its kind (11 when the
// table has none), sub-kind 0, no text.
void PDL_FillSourceRecord(PDEV* pdev, const PdlModuleState* state, JpkNameRecord* record, WORD sourceId);
// The page stream's MediaSize value of a paper id (0 when the profile has none), the custom
// paper's named size when the source is locked and it matches one.
WORD PDL_LookupPaperSizeValue(PDEV* pdev, DWORD code);
// BeginPage's named size of the custom page (PDL_MatchCustomPage for the page stream).
BOOL PDL_MatchCustomSize(PDEV* pdev, WORD* code);
