// Service interface 16: the scan converter behind a small object. A caller starts a conversion
// of a path and/or a clip, then takes the resulting rectangle records one at a time through the
// object's entries.
#pragma once

// The slot tables below keep their slot numbers in one aligned column.
// clang-format off
#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/engine.h"
#include "render/geometry/scan_converter.h"

struct PDEV;
struct ScanConversionObject;

// What the next-record entry hands out: bounds, rectangle count and the rectangles (device
// pixels, in the converter's memory until the next conversion).
struct ScanRectRecord {
  RECTL rclBounds;
  ULONG cRects;
  RECTL* prcl;
};

// Transform flags of the object.
inline constexpr FLONG SCAN_XF_ROTATED = 0x1;
inline constexpr FLONG SCAN_XF_OFFSET = 0x2;
inline constexpr FLONG SCAN_XF_ENLARGED = 0x4;
inline constexpr FLONG SCAN_XF_REDUCED = 0x8;

struct ScanConversionEntries {
  void (*pfnRelease)(ScanConversionObject* self);                                                  // 0
  BOOL (*pfnStart)(ScanConversionObject* self, PATHOBJ* ppo, CLIPOBJ* pco, FLONG flFill, DWORD dwFlag);  // 1
  BOOL (*pfnStartWithCallbacks)(ScanConversionObject* self, PATHOBJ* ppo, PFN_ScanEnumStart pfnStart,
                                PFN_ScanEnum pfnEnum, PFN_ScanGetBounds pfnBounds, CLIPOBJ* pco, FLONG flFill,
                                DWORD dwFlag);                                                     // 2
  BOOL (*pfnNext)(ScanConversionObject* self, ScanRectRecord* pRecord, DWORD* pbMore);             // 3
  ScanConverter* (*pfnRefresh)(ScanConversionObject* self, PDEV* pdev);                            // 4
};

struct ScanConversionObject {
  ScanConversionEntries entries;
  PDEV* pdev;
  ScanConverter* pConverter;
  FLONG flTransform;
  RECTL rclPage;
  PATHOBJ* ppo;  // the inputs of the last start, passed on unchanged
  CLIPOBJ* pco;
  FLONG flFill;
  DWORD dwFlag;
  DWORD bBatchPending;
  DWORD bFinished;
  DWORD bMore;
  const ScanRecordHead* pCurrent;
  ScanRecord* pNext;
  ScanRecordHead first;  // the first record of the current batch, as the converter copied it
};
// clang-format on
