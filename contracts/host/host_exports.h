// What the driver file offers a host beside the DDI, as one table behind one export: the
// configuration object the driver's own dialog holds, the printer description queries the
// dialog reads, the custom paper range, the class of a model, and the fields of the model option
// module's blocks, written by name through the module's own layout. A host loads the driver file
// and asks it for the table; it links none of the driver's code.
#pragma once

// The slot tables below keep their slot numbers in one aligned column.
// clang-format off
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
  // The model option module's settings block (inside a devmode) and private block (inside a
  // device options record): their sizes, a scalar field of each written by its name, and the
  // source and paper ids of one paper-source record of the private block. FALSE for an unknown
  // name or record, or a field that does not fit the block; a null block only asks whether the
  // name is known.
  DWORD cbSettingsBlock;
  DWORD cbPrivateBlock;
  BOOL (*WriteSettingsField)(BYTE* block, DWORD blockSize, const char* name, DWORD value);
  BOOL (*WritePrivateField)(BYTE* block, DWORD blockSize, const char* name, DWORD value);
  BOOL (*WriteSourcePaper)(BYTE* block, DWORD blockSize, DWORD record, WORD sourceId, WORD paperId);
  // A text field of the settings block by its name, cut to the field and terminated.
  BOOL (*WriteSettingsText)(BYTE* block, DWORD blockSize, const char* name, const WCHAR* text);
};

// The export's name and type.
inline constexpr char XL_HOST_EXPORTS_NAME[] = "XlGetHostExports";
using PFN_XlGetHostExports = const XlHostExports* (*)();
// clang-format on
