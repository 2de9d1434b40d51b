// The paper sources and media of a job in the codes of its printer model, looked up in the
// device's model profile. The PDL module's page stream and the model's items both ask here, so
// a sheet's medium carries the same code in the packets, the ticket lines and the page.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

// A medium as the packets and the medium comment carry it: the brand-media id as given, and the
// media id itself when a brand is given, else the model's code for the media id.
struct MediaCodePair {
  DWORD given;
  DWORD code;
};

// The job-attribute source code of a paper source; 7 when the profile's table has none.
BYTE PDL_LookupSourceCode(PDEV* pdev, WORD sourceId);
// The same code as a packet's media-record kind; 11 when the table has none.
BYTE PRF_SourceRecordKind(PDEV* device, WORD sourceId);
void PDL_LookupMediaCode(PDEV* pdev, WORD mediaId, DWORD given, MediaCodePair* out);
// The medium code of a media id; 254 when the profile's table has none.
WORD PDL_MediaCodeTableLookup(PDEV* pdev, WORD mediaId);
// The pair as two words: codes[0] the brand-media id, codes[1] the code.
void PRF_MediaCodes(PDEV* device, WORD mediaId, WORD brandMediaId, WORD codes[2]);

// A signed adjustment held to -100..100 when the limit is 100, else to -50..50.
SHORT PDL_ClampOffset(SHORT value, LONG limit);

// Whether a sheet of the job takes one of the special media (4, 14, 15, 22): which sheets count
// follows the special-pages setting; with medium identifiers a branded sheet does not count.
BOOL PDL_UsesSpecialMedia(PDEV* pdev);
