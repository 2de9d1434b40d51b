// The general block of the model profile as this module reads it. The profile names the block's
// fields by their use in the profile code; these accessors give each the meaning the stream
// writers depend on, in one place. A state without a profile reads as all zero.
#pragma once

#include "contracts/model/profile_tables.h"
#include "pdl/pclxl/state/pdl_state.h"

// Profile flag bits read by the stream writers.
inline constexpr DWORD kProfileNoCopyCap = 0x0001;
inline constexpr DWORD kProfileSingleCopy = 0x0002;
inline constexpr DWORD kProfileNoErrorReport = 0x0010;
inline constexpr DWORD kProfileMediumComment = 0x0020;
inline constexpr DWORD kProfileRectangleOperator = 0x0080;
inline constexpr DWORD kProfileNamedCustomSizes = 0x0800;
inline constexpr DWORD kProfileMediaTypeTrayMode3 = 0x2000;
inline constexpr DWORD kProfileAlternatingMediaType = 0x10000;

// generalFlags bits.
inline constexpr BYTE kGeneralMediaTypeUsed = 0x02;
inline constexpr BYTE kGeneralTicketValues = 0x04;

inline const ModelGeneralBlock* PDL_General(const PdlModuleState* s) { return s->profile.general; }
inline BYTE PDL_StreamStyle(const PdlModuleState* s) { return PDL_General(s) ? PDL_General(s)->jobFraming : 0; }
inline WORD PDL_ProfileWord(const PdlModuleState* s) {
  return PDL_General(s) ? static_cast<WORD>(PDL_General(s)->packetVersion) : 0;
}
inline BYTE PDL_GeneralFlags(const PdlModuleState* s) { return PDL_General(s) ? PDL_General(s)->mediaTypeMode : 0; }
// Four values for 300, 400 and 600, 1200 and 2400 dots per inch.
inline DWORD PDL_ResolutionValue(const PdlModuleState* s, int index) {
  return PDL_General(s) ? static_cast<DWORD>(PDL_General(s)->screenId[index]) : 0;
}
inline BYTE PDL_BindingRuleByte(const PdlModuleState* s) { return PDL_General(s) ? PDL_General(s)->modelKind : 0; }
inline BYTE PDL_PjlStyle(const PdlModuleState* s) { return PDL_General(s) ? PDL_General(s)->headerStyle : 0; }
inline BYTE PDL_PageSetupByte(const PdlModuleState* s) { return PDL_General(s) ? PDL_General(s)->interleaveStyle : 0; }
inline BYTE PDL_NoOpPaintSkip(const PdlModuleState* s) { return PDL_General(s) ? PDL_General(s)->skipNoOpPaint : 0; }
inline DWORD PDL_TtGlyphMode(const PdlModuleState* s) { return PDL_General(s) ? PDL_General(s)->glyphMode : 0; }
inline DWORD PDL_ProfileFlags(const PdlModuleState* s) { return PDL_General(s) ? PDL_General(s)->flags : 0; }
inline const ModelOpsTable* PDL_Ops(const PdlModuleState* s) { return s->profile.ops; }
