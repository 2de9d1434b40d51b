// The DDI call record: what the drawing call in progress is, so that the services can answer the
// PDL module, the renderers and the colour code without them reading the call's arguments.
#pragma once

#include "plat/basetypes.h"

struct PDEV;
struct FONTOBJ;
struct XFORMOBJ;
struct LINEATTRS;

inline constexpr DWORD DDIREC_ARG_COUNT = 13;

// Object classes of a recorded call.
inline constexpr DWORD DDIREC_CLASS_TEXT = 0;
inline constexpr DWORD DDIREC_CLASS_GRAPHICS = 1;
inline constexpr DWORD DDIREC_CLASS_IMAGE = 2;

// Drawing path marks stored by DdiRec_Push.
inline constexpr DWORD DDIREC_PATH_VECTOR = 0;
inline constexpr DWORD DDIREC_PATH_RASTER = 1;

struct DdiCallRecord {
  DWORD entryIndex;                     // the entry point the engine called
  DWORD callIndex;                      // the call being executed (changed by DdiRec_Push)
  DWORD objectClass;                    // DDIREC_CLASS_*
  LONG textPoints;                      // font size in points of a text call, else -1
  LONG penWidth;                        // pen width in device pixels of a stroke call, else -1
  DWORD callCount;                      // grows by one per recorded entry; never reset
  ULONG_PTR args[DDIREC_ARG_COUNT];     // the call's arguments as the slot receives them
  ULONG_PTR gdiArgs[DDIREC_ARG_COUNT];  // with the page transform on: as the engine gave them
};

// Saved records handed back by DdiRec_Push; DDIREC_POP_NOTHING restores nothing.
inline DdiCallRecord* const DDIREC_POP_NOTHING = reinterpret_cast<DdiCallRecord*>(static_cast<LONG_PTR>(-1));

// The call-record hooks a PDEV holds: before and after the slot of a recorded call.
using PFN_DdiRecBegin = DWORD (*)(PDEV* pdev, DWORD iDdi, void* const* ppArgs);
using PFN_DdiRecEnd = DWORD (*)(PDEV* pdev, DWORD iDdi, void* const* ppArgs);
