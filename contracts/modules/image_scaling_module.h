// The calling convention of the image-scaling module: its one export hands out a table of
// functions that scale an image line by line. The driver side (image_scaling_interface.cpp) and
// the module (platform/modules/image_scaling) both build on this header.
#pragma once

// The slot tables below keep their slot numbers in one aligned column.
// clang-format off
#include "plat/basetypes.h"

inline constexpr WCHAR VARIT_MODULE_NAME[] = u"KYJMVQ32.DLL";
inline constexpr char VARIT_ENTRY_EXPORT[] = "VARITGetEntryPoint";
// The only table the export hands out.
inline constexpr ULONG VARIT_TABLE_SELECTOR = 1;

// Flags of one step.
inline constexpr ULONG VARIT_STEP_CONSUMED = 0x1;  // the caller moves to the next source line
inline constexpr ULONG VARIT_STEP_WRITTEN = 0x2;   // the caller moves to the next destination line
inline constexpr ULONG VARIT_STEP_FINISHED = 0x4;  // exactly this value: the job is done

// The filter argument of a scaling job.
inline constexpr ULONG VARIT_FILTER_NEAREST = 1;
inline constexpr ULONG VARIT_FILTER_LINEAR = 2;

using VaritHandle = PVOID;

struct VaritFunctionTable {
  // 0 on success, the new scaler in *phScaler.
  LONG (*pfnCreate)(VaritHandle* phScaler, LONG lPageWidth, LONG lPageHeight, ULONG ulReserved);
  void (*pfnDestroy)(VaritHandle hScaler);
  // 0 when the job was begun.
  LONG (*pfnBegin)(VaritHandle hScaler, LONG lSrcWidth, LONG lSrcHeight, LONG lDstWidth, LONG lDstHeight,
                   ULONG ulBytesPerPixel, ULONG ulBitsPerPixel, ULONG ulFlags, ULONG ulFilter);
  LONG (*pfnEnd)(VaritHandle hScaler);
  // Maps the source rectangle (x1, y1)-(x2, y2) of the running job to the destination rectangle
  // it covers; 0 on success.
  LONG (*pfnQuery)(VaritHandle hScaler, LONG x1, LONG y1, LONG x2, LONG y2, LONG* px3, LONG* py3, LONG* px4,
                   LONG* py4);
  ULONG (*pfnStep)(VaritHandle hScaler, const BYTE* pSrcLine, BYTE* pDstLine);
};

using PFN_VARITGetEntryPoint = const VaritFunctionTable* (*)(ULONG ulSelector);
// clang-format on
