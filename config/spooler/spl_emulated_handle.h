// The emulated printer handle: a block in memory that stands in for a printer when no spooler
// printer is behind a configuration. Its first word is the signature; the component that creates
// the configuration object builds it, the spooler-handle layer only reads it (and keeps the
// device-option blob and three DWORDs in it).
//
// Fields follow each other in the order and with the gaps of the platform's block; pointers are
// pointer-sized, so the block is sized by sizeof.
#pragma once

#include "plat/basetypes.h"

inline constexpr DWORD SPL_EMULATED_SIGNATURE = 12096;
// Strings of the block are read with this limit; one that reaches it counts as empty.
inline constexpr SIZE_T SPL_EMULATED_STRING_LIMIT = 130;

struct EmulatedPrinterHandle {
  DWORD signature;  // SPL_EMULATED_SIGNATURE
  DWORD reserved4;
  DWORD kind;    // 4: forms come from the local print server
  DWORD osKind;  // 1 .. 4, for SPL_GetVersion
  BYTE reserved16[2096];
  WCHAR driverName[260];
  BYTE reserved2632[1040];
  WCHAR query11String[260];
  WCHAR monitorName[260];
  BYTE reserved4712[3120];
  WCHAR driverPath[260];
  WCHAR dataFile[260];
  WCHAR helpFile[260];  // also query 10
  BYTE reserved9392[56];
  BYTE* blob1;      // query 1
  DWORD blob1Size;  // query 2
  DWORD value1;     // query 3
  BYTE reserved9460[32];
  WCHAR string1[32];  // query 4
  BYTE reserved9556[256];
  WCHAR string2[256];  // query 5
  BYTE reserved10324[4];
  BYTE* blob2;             // query 6
  DWORD blob2Size;         // query 7
  DWORD value2;            // query 8
  HGLOBAL deviceOption;    // value code 1: zero-filled global block
  DWORD deviceOptionSize;  // value code 2
  BYTE reserved10348[44];
  WCHAR currentPaperName[32];  // value code 8 ("PPCurPName")
  BYTE* blob3;                 // query 12
  DWORD blob3Size;             // query 13
  BYTE reserved10464[804];
  DWORD permitSelect;  // value code 6
  DWORD value7;        // value code 7
  BYTE reserved11276[812];
  const WCHAR* dependentFiles;  // NUL-terminated strings ending with an empty one
  DWORD reserved12092;
};
