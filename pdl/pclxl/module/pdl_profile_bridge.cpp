// The services table through which the model profile code reaches the core, this module's
// state and output, and the platform.
#include "contracts/services/service_objects.h"
#include "model/profiles/profile_services.h"
#include "pdl/pclxl/job/tab_stock_media.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "pdl/pclxl/media/media_code_map.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/session/xl_session.h"
#include "plat/spooler.h"

namespace {

// Hands the mapped width and height on as size[0] and size[1]. The dims start at zero, so a paper
// id for which the mapper fills nothing in yields 0 by 0.
void MapPaperSize(PDEV* pdev, WORD paperId, WORD* code, LONG size[2]) {
  PaperDims dims{};
  PDL_MapPaperSize(pdev, paperId, code, &dims);
  size[0] = dims.width;
  size[1] = dims.height;
}

BYTE LookupBinCode(PDEV* pdev, WORD sourceId) {
  // Zeroed first, so a source for which nothing is filled in reads as kind 0.
  JpkNameRecord record{};
  PDL_FillSourceRecord(pdev, PDL_State(pdev), &record, sourceId);
  return record.kind;
}

// codes[0] takes the pair's given value and codes[1] its code, each cut to 16 bits.
void LookupMediaCode(PDEV* pdev, WORD mediaId, WORD brandMediaId, WORD codes[2]) {
  MediaCodePair pair{};
  PDL_LookupMediaCode(pdev, mediaId, brandMediaId, &pair);
  codes[0] = static_cast<WORD>(pair.given);
  codes[1] = static_cast<WORD>(pair.code);
}

// The page as the device draws it, in its orientation.
BOOL GetPageExtentDots(PDEV* pdev, LONG extents[2]) {
  const PdlPageGeometry& g = PDL_State(pdev)->geometry[1];
  // Without a positive width and height the extents stay unwritten, so callers must test the
  // result before reading them.
  if (g.physicalWidth <= 0 || g.physicalHeight <= 0) return FALSE;
  extents[0] = g.physicalWidth;
  extents[1] = g.physicalHeight;
  return TRUE;
}

void GetPageKind(PDEV* pdev, DWORD* count, BYTE* kind) {
  const PdlModuleState* s = PDL_State(pdev);
  *count = s->modes.pageHeaderMode;
  *kind = static_cast<BYTE>(s->modes.pageHeaderState);
}

DWORD GetDevmodeIcmMethod(PDEV* pdev) {
  const DEVMODEW* dm = PDL_GetPublicDevmode(pdev);
  // Without a public devmode the answer is 1, DMICMMETHOD_NONE.
  return dm != nullptr ? dm->dmICMMethod : 1;
}

SHORT GetDevmodeDuplex(PDEV* pdev) {
  const DEVMODEW* dm = PDL_GetPublicDevmode(pdev);
  // Here 1 is DMDUP_SIMPLEX, so a missing devmode counts as single-sided.
  return dm != nullptr ? dm->dmDuplex : 1;
}

// Filled by position, so the entries must keep the member order of ProfileServices. The lambda
// supplies the module state that the matcher takes as an extra argument.
const ProfileServices kProfileServices = {
    &MapPaperSize,         [](PDEV* pdev, WORD* code) { return PDL_MatchPageSizeCode(pdev, PDL_State(pdev), code); },
    &PDL_LookupSourceCode, &LookupBinCode,
    &LookupMediaCode,      &PDL_ClampOffset,
    &PDL_UsesSpecialMedia, &PDL_LoadBrandMedia,
    &GetPageExtentDots,    &GetPageKind,
    &GetDevmodeIcmMethod,  &GetDevmodeDuplex,
};

}  // namespace

void PDL_InstallProfileServices(PDEV* pdev) { PRF_SetServices(pdev, &kProfileServices); }
