// The job's paper ids in the size codes of its printer model: the profile's paper-size table, the
// configuration's paper list, and the tolerant match of custom paper sizes to the model's named
// sizes (within one millimetre) and to 8K and 16K. The PDL module's page stream and the model's
// items both match here.
#pragma once

#include "model/profiles/paper_list.h"
#include "plat/basetypes.h"

struct PDEV;

inline constexpr WORD kPaperCodeNone = 65534;
inline constexpr WORD kPaperCodeCustom = 19;
inline constexpr WORD kSize8K = 211;
inline constexpr WORD kSize16K = 212;

// Paper ids 256 and 300 to 3999 are custom sizes.
BOOL PDL_IsCustomPaperId(WORD paperId);

// 8K and 16K on a printer whose private block says it knows them; `needSource` asks for a source
// record of the size's own kind as well.
BOOL PRF_Match8K16K(const BYTE* privateBlock, const PaperDims& paper, BOOL needSource, WORD* code);

// The operations over the running job: the source lock, the paper list and the private block
// come from the device's job view, so outside a run no custom paper matches.
// The size code of the custom-size table for a custom paper id, or 211/212.
BOOL PDL_MatchPaperIdCode(PDEV* pdev, WORD* code, WORD paperId);
// The job-attribute size code of a paper id (65534 when none); for a custom paper the model
// names no size for, 19 and the paper's size.
void PDL_MapPaperSize(PDEV* pdev, WORD paperId, WORD* code, PaperDims* size);
