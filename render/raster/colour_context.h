// The colour context behind a module callback set's colour table: the colour session the
// rendering module's colours go through, how object types map to the colour engines' object
// ids, and which object types are converted for gray output.
#pragma once

#include "plat/basetypes.h"

struct PDEV;

// The engines a colour session holds, created on demand by the session's open.
struct ColourSession {
  ULONG_PTR reserved;
  PVOID pIccPostConversion;
  PVOID pIccEngine;
  const BYTE* pbTranslation;  // 256 entries, or none
  PVOID pLutEngine;
  PVOID pHalftoneEngine;
};

// What every colour-session call is handed: which object the colour belongs to, its colour mode,
// and the current colour-matching object (matching) or the gray flag (conversion).
struct ColourRequest {
  DWORD cbSize;
  DWORD dwObjectId;
  DWORD dwMode;
  ULONG_PTR ulFourth;
};

using PFN_ObjectIdMapper = DWORD (*)(DWORD dwType);

struct ColourContext {
  PVOID pIcmCurrent;
  PVOID pIcmSaved;
  ColourSession session;
  LONG bBypass;
  LONG abPattern[3];
  PFN_ObjectIdMapper pfnMapId;
  WORD wSpecialA;
  LONG bSpecialHalftoneA;
  WORD wSpecialB;
  LONG bSpecialHalftoneB;
  DWORD flTypeMask;
};

inline constexpr DWORD CLR_MODE_REFUSED = 0xFFFFFFFF;
inline constexpr DWORD CLR_RENDER_OPTION_COUNT = 11;

// Object types of the colour entries and their engine object ids and mask bits.
struct ObjectTypeCode {
  DWORD dwType;
  DWORD dwObjectId;
  DWORD flMaskBit;
};
inline constexpr DWORD CLR_OBJECT_TYPE_COUNT = 5;
extern const ObjectTypeCode kObjectTypeCodes[CLR_OBJECT_TYPE_COUNT];

DWORD ClrCb_PlainMapper(DWORD dwType);
DWORD ClrCb_SpecialMapper(DWORD dwType);
// The mask bit of an object type; any other type counts as type 1.
DWORD ClrCb_TypeMaskBit(DWORD dwType);
// The mode itself for modes 0 to 2, CLR_MODE_REFUSED for any other.
DWORD ClrCb_CheckMode(DWORD dwMode);
// The default object-type mask of a render option; an option without one has entry 0's mask.
DWORD ClrCb_DefaultTypeMask(DWORD dwRenderOption);
// The module mode code from an object-type mask.
BYTE ClrCb_ModeCodeOfMask(DWORD flTypeMask);
