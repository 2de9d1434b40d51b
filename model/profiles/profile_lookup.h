// Readers of the profile's code tables: first match, scans limited to 255 entries, each with the
// fixed default of its lookup when nothing matches.
#pragma once

#include "model/profiles/model_profile.h"
#include "plat/basetypes.h"

inline constexpr WORD kNoMediaSizeCode = 0;
inline constexpr WORD kNoMediaSourceCode = 0;
inline constexpr BYTE kNoBinCode = 11;
inline constexpr BYTE kNoTrayCode = 7;
inline constexpr WORD kNoDevicePaperCode = 0xFFFE;
inline constexpr WORD kNoMediumCode = 0xFE;

// The entry of an id (a signed 16-bit id widened to 32 bits), null when the table lacks it.
const PaperSizeEntry* PRF_FindPaperSize(const ModelProfile* profile, SHORT paperId);
const PaperSourceEntry* PRF_FindPaperSource(const ModelProfile* profile, SHORT binId);
const PrintableAreaRecord* PRF_FindPrintableArea(const ModelProfile* profile, SHORT paperId);
const MediaTypeEntry* PRF_FindMediaType(const ModelProfile* profile, WORD mediaTypeId);

WORD PRF_MediaSizeCode(const ModelProfile* profile, SHORT paperId);    // 0 when absent
WORD PRF_MediaSourceCode(const ModelProfile* profile, SHORT binId);    // 0 when absent
BYTE PRF_BinCode(const ModelProfile* profile, SHORT binId);            // 11 when absent
BYTE PRF_TrayCode(const ModelProfile* profile, SHORT binId);           // 7 when absent
WORD PRF_DevicePaperCode(const ModelProfile* profile, SHORT paperId);  // 0xFFFE when absent
WORD PRF_MediumCode(const ModelProfile* profile, WORD mediaTypeId);    // 0xFE when absent

// The printable area of a paper as a copy of its record. FALSE when the table has no record for
// the paper (class 58's user-defined size, for example): the page then keeps the paper's own
// imageable area. The table itself is never changed.
BOOL PRF_GetPrintableArea(const ModelProfile* profile, SHORT paperId, PrintableAreaRecord* area);

// The enlarged printable area of a paper, computed on a copy: both leading margins set to
// margin and the extents to the paper's extents (in the table's dots) less twice that margin.
PrintableAreaRecord PRF_EnlargedPrintableArea(const PrintableAreaRecord& area, LONG margin, LONG paperLength,
                                              LONG paperWidth);

// The first form whose width and length each lie within 10 tenths of a millimetre of the size.
// Matching for a media size code stops at the first entry with MediaSizeCode 0 and may also
// accept the size turned by 90 degrees; matching for a device paper code stops at the first
// entry with DevicePaperCode 0 and takes the orientation given. Null when nothing matches or the
// profile has no form table.
const FormEntry* PRF_MatchFormMediaSize(const ModelProfile* profile, LONG width, LONG length, BOOL eitherOrientation);
const FormEntry* PRF_MatchFormPaperCode(const ModelProfile* profile, LONG width, LONG length);
