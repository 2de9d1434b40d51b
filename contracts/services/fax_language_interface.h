// Interface 13: the fax job language. The object wraps the fax module, asks it for the fax job
// language (a record with a name and values, and entries of five texts: the recipients) and keeps
// a copy that its entries read. Unlike the other service objects, entry 1 releases it.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"

struct PDEV;

inline constexpr DWORD FXL_ENTRY_COUNT = 17;
inline constexpr DWORD FXL_HEADER_BYTES = 100;
inline constexpr DWORD FXL_SECOND_WORD = 316;
inline constexpr DWORD FXL_RECORD_BYTES = 212;
// The devmode's fax output mode (devmode property 102).
inline constexpr WORD FXL_OUTPUT_FAX = 2;
// The part of the settings that a clone carries over: a u32 and a u16.
inline constexpr DWORD FXL_CLONED_SETTINGS_BYTES = 6;

struct FaxLanguageRecord {
  DWORD cbRecord;  // FXL_RECORD_BYTES
  char szText48[48];
  char szTextB[24];
  char szText88[88];
  char szTextC[24];
  char szTextD[24];
};
static_assert(sizeof(FaxLanguageRecord) == FXL_RECORD_BYTES);

struct FaxLanguageInfo {
  DWORD cbHeader;  // FXL_HEADER_BYTES
  DWORD dwSecond;  // FXL_SECOND_WORD
  LONG lValue1;
  LONG lValue2;
  LONG lValue6;
  LONG lValue5;
  LONG lUnexposed;
  LONG lEntryCount;
  DWORD dwValue7;
  char szName[28];
  LONG lValue8;
  BYTE reserved[32];
  // lEntryCount FaxLanguageRecord follow.
};
static_assert(sizeof(FaxLanguageInfo) == FXL_HEADER_BYTES);

struct FaxLanguageObject {
  PFN apfnEntry[FXL_ENTRY_COUNT];
  HMODULE hModule;
  BYTE* pSettings;   // the devmode's extension part, or null when it has none
  DWORD cbSettings;  // its size
  FaxLanguageInfo* pInfo;
};

// The entries, in slot order (each takes the object first).
struct FaxLanguageEntries {
  BOOL (*pfnLoadLanguageInfo)(FaxLanguageObject*, DWORD dwReserved);
  void (*pfnRelease)(FaxLanguageObject*);
  BOOL (*pfnCloneInfo)(FaxLanguageObject*, const FaxLanguageObject* other);
  LONG (*pfnGetValue5)(FaxLanguageObject*);
  const char* (*pfnGetName)(FaxLanguageObject*);
  LONG (*pfnGetValue1)(FaxLanguageObject*);
  LONG (*pfnGetValue2)(FaxLanguageObject*);
  LONG (*pfnGetEntryCount)(FaxLanguageObject*);
  const char* (*pfnGetEntryText48)(FaxLanguageObject*, LONG index);
  const char* (*pfnGetEntryTextB)(FaxLanguageObject*, LONG index);
  const char* (*pfnGetEntryText88)(FaxLanguageObject*, LONG index);
  const char* (*pfnGetEntryTextC)(FaxLanguageObject*, LONG index);
  const char* (*pfnGetEntryTextD)(FaxLanguageObject*, LONG index);
  LONG (*pfnGetValue6)(FaxLanguageObject*);
  DWORD (*pfnGetValue7)(FaxLanguageObject*);
  LONG (*pfnReserved)(FaxLanguageObject*);
  LONG (*pfnGetValue8)(FaxLanguageObject*);
};
static_assert(sizeof(FaxLanguageEntries) == FXL_ENTRY_COUNT * sizeof(PFN));

// The entries of an object, typed.
inline const FaxLanguageEntries* FXL_Entries(const FaxLanguageObject* object) {
  return reinterpret_cast<const FaxLanguageEntries*>(object->apfnEntry);
}
