// What the driver file offers a host beside the DDI, as one table behind one export: the
// configuration object the driver's own dialog holds, the printer description queries the
// dialog reads, the custom paper range, and the class of a model. A host loads the driver file
// and asks it for the table; it links none of the driver's code.
#pragma once

#include "plat/basetypes.h"

struct ConfigCreateParams;
struct DriverConfigInterface;
struct PrinterDescription;
struct QmdLoadResult;
struct CustomPaperRange;

struct XlHostExports {
  DWORD cbSize;  // sizeof(XlHostExports)
  DriverConfigInterface* (*CreateConfig)(const ConfigCreateParams* params, DWORD mode);
  BOOL (*DestroyConfig)(DriverConfigInterface* config);
  void (*DescriptionCacheInit)();
  void (*DescriptionCacheClear)();
  PrinterDescription* (*AcquireDescription)(const WCHAR* path, QmdLoadResult* result);
  void (*ReleaseDescription)(PrinterDescription* description);
  ULONG_PTR (*GetDescriptionProperty)(const PrinterDescription* description, DWORD id);
  BOOL (*GetDescriptionFeature)(const PrinterDescription* description, DWORD flag, DWORD* value);
  BOOL (*GetResolutions)(const PrinterDescription* description, DWORD selector, void* buffer, DWORD size,
                         DWORD* needed, DWORD* count);
  BOOL (*GetCustomPaperRange)(const PrinterDescription* description, CustomPaperRange* range);
  BOOL (*CustomPaperFits)(const CustomPaperRange& range, LONG width, LONG length);
  DWORD (*ModelClass)(DWORD modelId);
};

// The export's name and type.
inline constexpr char XL_HOST_EXPORTS_NAME[] = "XlGetHostExports";
using PFN_XlGetHostExports = const XlHostExports* (*)();
