/*
 * Turns a paper id into a size code. Ordinary ids are answered by the profile's paper-size table,
 * while custom ids are matched by their measurements. Those come from the configuration's paper
 * list and are tried against the model's form table first, then against 8K and 16K. The custom
 * match reads the job view, so its outcome depends on the running job's source lock and private
 * block.
 */
#include "model/profiles/paper_sizes.h"

#include "model/profiles/paper_list.h"

#include "config/options/block_field_read.h"
#include "contracts/model/model_ops_table.h"
#include "model/profiles/job_view.h"
#include "model/profiles/jpk_output.h"
#include "model/profiles/profile_device.h"
#include "model/profiles/profile_lookup.h"

namespace {

constexpr DWORD kFeature8K16K = 0x1000000;
constexpr SHORT kSourceNamedSizes = -3;
constexpr SHORT kSource8K = 4327;
constexpr SHORT kSource16K = 4328;

// The 8K and 16K extents, tenths of a millimetre.
constexpr LONG k8KLengthMin = 3890, k8KLengthMax = 3910, k8KWidthMin = 2690, k8KWidthMax = 2710;
constexpr LONG k16KLengthMin = 2690, k16KLengthMax = 2710, k16KWidthMin = 1940, k16KWidthMax = 1960;

constexpr WORD kUserDefinedPaper = 256;
constexpr WORD kFirstFormPaper = 300;
constexpr WORD kLastFormPaper = 3999;

bool HasSourceKind(const BYTE* privateBlock, SHORT kind) {
  return PrivateSourcesHavePaper(privateBlock, kPrivateBlockSize, kind);
}

bool Within(LONG value, LONG low, LONG high) { return value >= low && value <= high; }

// The model's source query, when it has one, must let the custom sizes be matched.
bool FormMatchAllowed(PDEV* pdev, const ModelOpsTable* ops) {
  auto query = ops != nullptr ? MOP_Get<MOPE_MOP_IsFormMatchSource>(ops) : nullptr;
  return query == nullptr || query(pdev) != 0;
}

}  // namespace

BOOL PDL_IsCustomPaperId(WORD paperId) {
  return paperId == kUserDefinedPaper || (paperId >= kFirstFormPaper && paperId <= kLastFormPaper);
}

BOOL PRF_Match8K16K(const BYTE* privateBlock, const PaperDims& paper, BOOL needSource, WORD* code) {
  if ((ReadPrivateValue(privateBlock, kPrivateBlockSize, private_field::CapabilityWord) & kFeature8K16K) == 0)
    return FALSE;
  // Both limits are inclusive and the sheet is not turned: 3895 long by 2705 wide gives 211, but
  // 2705 long by 3895 wide gives nothing.
  if (Within(paper.height, k8KLengthMin, k8KLengthMax) && Within(paper.width, k8KWidthMin, k8KWidthMax) &&
      (!needSource || HasSourceKind(privateBlock, kSource8K))) {
    *code = kSize8K;
    return TRUE;
  }
  if (Within(paper.height, k16KLengthMin, k16KLengthMax) && Within(paper.width, k16KWidthMin, k16KWidthMax) &&
      (!needSource || HasSourceKind(privateBlock, kSource16K))) {
    *code = kSize16K;
    return TRUE;
  }
  return FALSE;
}

BOOL PDL_MatchPaperIdCode(PDEV* pdev, WORD* code, WORD paperId) {
  const JobView& view = JPK_View(pdev);
  if (!view.page.sourceLocked || !FormMatchAllowed(pdev, view.ops)) return FALSE;
  PaperDims paper{0, 0};
  // An unlisted id goes on as 0 by 0, which lies outside both the 8K and the 16K ranges.
  if (!PRF_FindListedPaper(view.page.paperList, paperId, &paper)) paper = PaperDims{0, 0};
  // The form table is consulted only when the private block has a source record of kind -3; a hit
  // there wins over 8K and 16K.
  if (HasSourceKind(view.privateBlock, kSourceNamedSizes)) {
    if (const FormEntry* form = PRF_MatchFormPaperCode(PRF_Profile(pdev), paper.width, paper.height)) {
      *code = form->DevicePaperCode;
      return TRUE;
    }
  }
  return PRF_Match8K16K(view.privateBlock, paper, TRUE, code);
}

void PDL_MapPaperSize(PDEV* pdev, WORD paperId, WORD* code, PaperDims* size) {
  *code = PRF_DevicePaperCode(PRF_Profile(pdev), static_cast<SHORT>(paperId));
  *size = PaperDims{0, 0};
  if (!PDL_IsCustomPaperId(paperId)) return;
  *code = kPaperCodeCustom;
  WORD matched = 0;
  // On a match the size stays 0 by 0; dimensions are handed out only together with code 19.
  if (PDL_MatchPaperIdCode(pdev, &matched, paperId)) {
    *code = matched;
    return;
  }
  // An id missing from the list ends as 65534, with the size still 0 by 0.
  if (!PRF_FindListedPaper(JPK_View(pdev).page.paperList, paperId, size)) *code = kPaperCodeNone;
}
