// The ICC matching context and its class parts: what the engine, its kernels and the colour
// module's set-up share.
#pragma once

#include "colour/icc/colour_library.h"
#include "colour/icc/icc_engine.h"
#include "colour/icc/icc_kernels.h"
#include "plat/basetypes.h"
#include "plat/module.h"

// A profile file mapped read-only.
struct IccProfileView {
  HANDLE hFile;
  HANDLE hMapping;
  const BYTE* pbData;
  SIZE_T cbData;
};

inline constexpr BYTE ICC_MODE_TABLE = 0;
inline constexpr BYTE ICC_MODE_PROFILE = 1;

struct IccClassPart {
  BYTE ready;
  BYTE mode;
  BYTE classValue;
  TRVXFORM transform;  // profile mode
  const BYTE* table;   // table mode: 256 bytes
  WORD intent;         // profile mode
  DWORD ownsTable;     // table mode: the table is the engine's copy
  IccProfileRef source;
  IccProfileRef destination;
  const BYTE* secondTable;   // table mode, from the colour module: 256 bytes or the cube
  IccCubeCacheEntry* cache;  // table mode: results of the cube
  IccProfileView sourceView;
  IccProfileView destinationView;
  BYTE passThrough;  // class 0 of colour output with the special setting 2: colours as given
};

// Entries of the library the engine calls.
struct IccLibraryEntries {
  PFN_TRVCreateColorMatchingXform create;
  PFN_TRVDisposeXform dispose;
  PFN_TRVMatchColors matchColours;
  PFN_TRVMatchPixmap matchPixmap;
  PFN_TRVInitialize initialize;
  PFN_TRVTerminate terminate;
  PFN_TRVGetSysProfilePath sysProfilePath;
};

using PFN_IccModuleRelease = void (*)(DWORD* instance);

// Colour object record: an object id with a class part of its own in the secondary context.
struct IccObjectRecord {
  DWORD id;
  DWORD copy;
  DWORD sourceClass;
  DWORD value300, value600, value1200, valueOther;
};
struct IccObjectTable {
  WORD count;
  WORD reserved;
  IccObjectRecord records[1];  // count records follow
};
inline constexpr DWORD ICC_OBJECT_RECORDS_ASKED = 3;

// Scanline buffer: first capacity and the step it shrinks by when it cannot be had.
inline constexpr DWORD ICC_SCANLINE_BUFFER_BYTES = 4000;
inline constexpr DWORD ICC_SCANLINE_BUFFER_STEP = 1000;

struct IccContext {
  DWORD word0;
  WORD outputMode;
  IccClassPart parts[ICC_CLASS_COUNT];
  HMODULE hLibrary;
  IccLibraryEntries lib;
  HMODULE hColourModule;
  IccEngineParams params;
  BYTE selection[ICC_SELECTION_BYTES];
  DWORD* classValues;
  WCHAR deviceFolder[ICC_FOLDER_CHARS];
  DWORD moduleInstance;
  PFN_IccModuleRelease moduleRelease;
  DWORD outputForm;
  DWORD grayMethod;
  DWORD bufferBytes;
  BYTE* buffer;
  IccClassKernels kernels[ICC_CLASS_COUNT];
  IccObjectTable* objects;
  WCHAR sourceFolder[ICC_FOLDER_CHARS];
  IccContext* secondary;
  // Set in a secondary context: the primary owns the library, module, instance and buffer.
  IccContext* primary;
  DWORD special;  // the class-0 special setting
  DWORD folderSelector;
};

// Engine pieces the colour-module set-up uses.
void ICC_UnmapView(IccProfileView* view);
// Maps folder + name (name appended as given) and points ref at it; false leaves both empty.
bool ICC_MapProfile(const WCHAR* folder, const char* ansiName, IccProfileView* view, IccProfileRef* ref);
// A plain file name from a fixed field: terminated within the field, no separators, no "..".
// A leading "\" is allowed and dropped. False when the field holds no such name.
bool ICC_PlainProfileName(const BYTE* field, DWORD fieldBytes, char* name, DWORD cbName);
void ICC_SelectKernels(IccContext* context);
void ICC_SetupColourModule(IccContext* context, const char* modelName, WORD pdlKind);
// The context and class that an object id matches through.
IccClassPart* ICC_ResolveObject(IccContext* context, DWORD objectId, IccContext** owner, DWORD* classIndex);
const BYTE* ICC_BuiltInTable(DWORD index);
// The built-in device profile's file name for the context's output.
const char* ICC_DeviceProfileName(const IccContext* context);
// The secondary context's class that an object record's id gives.
DWORD ICC_SecondaryClassOf(DWORD recordId);
void ICC_FreeClassPart(IccContext* context, IccClassPart* part, bool ownsTransform, DWORD* errors);
