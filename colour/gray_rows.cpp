// Lifetime of the gray/halftone context and the preparation of its rows.
#include "colour/gray_rows.h"

#include <cstring>

#include "colour/colour_module_naming.h"
#include "colour/gray_pixel.h"
#include "colour/gray_tables.h"
#include "colour/halftone/halftone_engine.h"
#include "colour/lut/lut_engine.h"
#include "runtime/driver_state.h"
#include "plat/heap.h"

namespace {

// Halftone mode whose screen is the built-in one even where a colour module serves the printer.
constexpr DWORD kModeBuiltInOnly = 4;
// Halftone mode whose module screen is asked for with the wrapper's flag.
constexpr DWORD kModeWrapperFlag = 10008;
constexpr WORD kFlagHalftoneWrapper = 0x20;
// The built-in matrix a dither context falls back on when its mode names none and no colour
// module gives one: the screen of the selector that such modes map to.
constexpr DWORD kFallbackMatrixId = 3;
constexpr DWORD kMatrixObjectType = 2;
constexpr LONG kMatrixRecordHeader = 6;
constexpr LONG kMaxModuleMatrixSize = 256;

// Printers whose gray goes through the LUT engine.
constexpr const char* kGrayModels[] = {"Kyrel QLX7300 TAVS", "Kyrel QLX7300 TAVSLX", "Kyrel QLX7310 QRD II"};

// Zeroed memory matters: cache flags start as not filled, diffusion errors start at 0 and a new
// context's pointers start null.
PVOID Alloc(SIZE_T bytes) { return HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, bytes); }

template <class T>
void Free(T*& block) {
  if (block != nullptr) HeapFree(DDI_DriverHeap(), 0, const_cast<void*>(static_cast<const void*>(block)));
  // Nulling the caller's pointer makes a second Free harmless and lets later null tests see that
  // the block is gone.
  block = nullptr;
}

// For example, class 9 gives formula 1, classes 23 and 38 give 2, and class 200 gives 3.
DWORD FormulaOfClass(WORD colourClass) {
  if (colourClass >= 100) return 3;
  if (colourClass == 12 || colourClass >= 16) return 2;
  return 1;
}

bool IsGrayModel(const char* modelName) {
  for (const char* name : kGrayModels) {
    if (CMN_StringsEqual(name, modelName)) return true;
  }
  return false;
}

ColourEngineParams ParamsOfMode(DWORD halftoneMode, WORD flags) {
  ColourEngineParams params{};
  params.Flags = flags;
  const WORD selector = GRY_SelectorOfMode(halftoneMode);
  // Every object type gets the same selector, so the screen does not depend on the type asked for.
  for (WORD& s : params.ObjectTypeSelectors) s = selector;
  return params;
}

// The colour module's own screen for the mode, exported by the halftoning engine. The record
// holds the size N as a signed word at byte 2 and N x N bytes from byte 6 on, each 254 less the
// threshold. Whatever fails leaves the context's matrix as it was.
void LoadModuleMatrix(GrayRowContext* c, DWORD halftoneMode, const char* modelName, WORD pdlKind) {
  const ColourEngineParams params =
      ParamsOfMode(halftoneMode, halftoneMode == kModeWrapperFlag ? kFlagHalftoneWrapper : 0);
  HalftoneEngine* engine = HT_Create(&params, modelName, pdlKind);
  if (engine == nullptr) return;
  // The call without a buffer yields the record's size; the second call fills the record and
  // returns 0 on success.
  const LONG size = HT_ExportMatrix(engine, nullptr, 0, kMatrixObjectType);
  const LONG maxSize = kMatrixRecordHeader + kMaxModuleMatrixSize * kMaxModuleMatrixSize;
  auto* record = size > kMatrixRecordHeader && size <= maxSize ? static_cast<BYTE*>(Alloc(size)) : nullptr;
  if (record != nullptr && HT_ExportMatrix(engine, record, 0, kMatrixObjectType) == 0) {
    const LONG n = static_cast<SHORT>(record[2] | (record[3] << 8));
    // The range of n is checked before it is squared, and the record must really hold n x n bytes:
    // n = 16 needs 6 + 256 = 262.
    if (n > 0 && n <= kMaxModuleMatrixSize && kMatrixRecordHeader + n * n <= size) {
      auto* matrix = static_cast<BYTE*>(Alloc(static_cast<SIZE_T>(n) * n));
      if (matrix != nullptr) {
        for (LONG i = 0; i < n * n; ++i) matrix[i] = static_cast<BYTE>(254 - record[kMatrixRecordHeader + i]);
        // The old matrix goes only once its replacement is complete, so a failure before this
        // point changes nothing.
        Free(c->moduleMatrix);
        c->moduleMatrix = matrix;
        c->ditherMatrix = matrix;
        c->matrixSize = static_cast<DWORD>(n);
      }
    }
  }
  Free(record);
  HT_Delete(engine);
}

bool IsConvertibleDepth(DWORD depth) {
  return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

bool PreparePalette(GrayRowContext* c, const GrayColourTable* table, DWORD depth) {
  // Direct colour has no indices to cache, and without a table IndexGray works from the index
  // alone. Format code 4 lets 24- and 32-bit rows convert without a table.
  if (table == nullptr || depth >= 16) {
    Free(c->paletteCache);
    c->cacheBytes = 0;
    c->paletteIdentity = 0;
    c->formatCode = table != nullptr ? table->formatCode : 4;
    return true;
  }
  // Two bytes per index: 4 bytes for depth 1, 512 for depth 8.
  const DWORD bytes = 2u << depth;
  c->formatCode = table->formatCode;
  // A kept cache answers without looking at the palette again, so a caller that changes the
  // palette must also change its identity.
  if (table->identity != 0 && table->identity == c->paletteIdentity && c->paletteCache != nullptr &&
      c->cacheBytes == bytes) {
    return true;
  }
  Free(c->paletteCache);
  c->cacheBytes = 0;
  c->paletteIdentity = 0;
  c->paletteCache = static_cast<BYTE*>(Alloc(bytes));
  if (c->paletteCache == nullptr) return false;
  c->cacheBytes = bytes;
  c->paletteIdentity = table->identity;
  return true;
}

bool PrepareScaleMap(GrayRowContext* c, LONG sourceWidth, LONG outputWidth) {
  // The map survives GRY_FreeRows, so repeated preparations with the same widths skip this work.
  if (c->scaleMap != nullptr && sourceWidth == c->sourceWidth && outputWidth == c->outputWidth) return true;
  Free(c->scaleMap);
  c->sourceWidth = 0;
  c->outputWidth = 0;
  c->scaleMap = static_cast<WORD*>(Alloc(sizeof(WORD) * static_cast<SIZE_T>(outputWidth)));
  if (c->scaleMap == nullptr) return false;
  c->sourceWidth = sourceWidth;
  c->outputWidth = outputWidth;
  // With equal widths ScaleRow does not read the map, but the block must still exist because
  // ConvertRow refuses a context without one.
  if (sourceWidth != outputWidth) {
    for (LONG i = 0; i < outputWidth; ++i) {
      // The product can reach about 2^36, hence 64 bits. The result stays below sourceWidth and so
      // fits a WORD: 3 source pixels stretched to 6 give 0, 0, 1, 1, 2, 2.
      c->scaleMap[i] = static_cast<WORD>(static_cast<LONGLONG>(i) * sourceWidth / outputWidth);
    }
  }
  return true;
}

}  // namespace

GrayRowContext* GRY_Create(DWORD kind, DWORD keptValue, DWORD halftoneMode, DWORD errorBytes, DWORD toneFlag,
                           const char* modelName, WORD pdlKind) {
  const WORD colourClass = CMN_GetColourClass(modelName, pdlKind);
  auto* c = static_cast<GrayRowContext*>(Alloc(sizeof(GrayRowContext)));
  if (c == nullptr) return nullptr;
  c->grayFormula = FormulaOfClass(colourClass);
  c->toneCurve = kGrayToneCurveDither;
  if (kind == GRY_KIND_DITHER) {
    c->ditherMatrix = GRY_BuiltInMatrix(halftoneMode);
    c->matrixSize = c->ditherMatrix != nullptr ? GRY_BUILT_IN_MATRIX_SIZE : 0;
  } else if (kind == GRY_KIND_DIFFUSION) {
    // A smaller size leaves no error buffer, and GRY_PrepareRows then refuses every row of this
    // context.
    if (errorBytes >= sizeof(SHORT)) {
      c->errorBuffer = static_cast<SHORT*>(Alloc(errorBytes));
      if (c->errorBuffer == nullptr) {
        Free(c);
        return nullptr;
      }
      c->errorEntries = errorBytes / sizeof(SHORT);
    }
    c->toneCurve = kGrayToneCurveDiffusion;
  }
  c->kind = kind;
  c->keptValue = keptValue;
  c->toneFlag = toneFlag;

  char moduleName[CMN_MODULE_NAME_BYTES];
  // The name itself is not used further; getting one tells that a module serves this printer. The
  // built-in matrix is already set, so it remains if the module's screen cannot be loaded.
  if (CMN_GetModuleFileName(modelName, pdlKind, moduleName, sizeof(moduleName)) != nullptr && kind == GRY_KIND_DITHER &&
      halftoneMode != kModeBuiltInOnly) {
    LoadModuleMatrix(c, halftoneMode, modelName, pdlKind);
    // Replaces the formula of the colour class even when no module matrix was loaded. A model
    // without a row and of kind 0x110 has class 23 and so formula 2, but gets 3 here.
    c->grayFormula = (pdlKind & (0x10 | 0x100 | 0x200)) != 0 ? 3 : 2;
  }
  if (kind == GRY_KIND_DITHER && c->ditherMatrix == nullptr) {
    c->ditherMatrix = GRY_BuiltInMatrix(kFallbackMatrixId);
    c->matrixSize = GRY_BUILT_IN_MATRIX_SIZE;
  }
  const bool grayModel = IsGrayModel(modelName);
  const ColourEngineParams params = ParamsOfMode(halftoneMode, 0);
  c->lutEngine = CM_Create(&params, modelName, pdlKind);
  // Chosen last because grayFormula may have changed above. A null LUT engine does not fail the
  // creation, since LutGray copes with it.
  c->pfnGray = grayModel ? GRY_LutFunction() : GRY_FormulaFunction(c->grayFormula);
  return c;
}

// ditherMatrix is not freed: it points either to a built-in matrix or to moduleMatrix, which owns
// the block.
void GRY_Destroy(GrayRowContext* c) {
  if (c == nullptr) return;
  GRY_FreeRows(c);
  Free(c->paletteCache);
  Free(c->scaleMap);
  Free(c->errorBuffer);
  Free(c->moduleMatrix);
  CM_Delete(c->lutEngine);
  Free(c);
}

BOOL GRY_PrepareRows(GrayRowContext* c, const GrayColourTable* colourTable, DWORD sourceDepth, LONG sourceWidth,
                     LONG outputWidth, DWORD mirror) {
  if (c == nullptr || !IsConvertibleDepth(sourceDepth)) return FALSE;
  if (sourceWidth <= 0 || outputWidth <= 0 || sourceWidth > GRY_MAX_SOURCE_PIXELS ||
      outputWidth > GRY_MAX_OUTPUT_PIXELS) {
    return FALSE;
  }
  // The error buffer keeps its size from creation, so errorBytes must cover the widest output:
  // 5000 pixels need 10000 bytes. Its errors are not cleared here and carry over to the next rows.
  if (c->kind == GRY_KIND_DIFFUSION && c->errorEntries < static_cast<DWORD>(outputWidth)) return FALSE;
  // Comes after the argument checks, so a call refused by them leaves the earlier preparation
  // usable.
  GRY_FreeRows(c);
  if (!PreparePalette(c, colourTable, sourceDepth)) return FALSE;
  if (colourTable != nullptr) {
    // Copies the descriptor but not the palette behind it, which must stay valid while indexed
    // rows are converted.
    c->tableCopy = *colourTable;
    c->colourTable = &c->tableCopy;
  } else {
    c->colourTable = nullptr;
  }
  c->sourceDepth = sourceDepth;
  c->mirror = mirror;
  if (!PrepareScaleMap(c, sourceWidth, outputWidth)) {
    // Dropping the cache and its identity makes the next preparation start afresh.
    Free(c->paletteCache);
    c->cacheBytes = 0;
    c->paletteIdentity = 0;
    return FALSE;
  }
  if (mirror != 0) {
    // Mirrored rows are scaled from one buffer into the other, so rowBuffer needs the source width
    // only. Either both buffers exist or neither does.
    c->mirrorBuffer = static_cast<BYTE*>(Alloc(static_cast<SIZE_T>(outputWidth)));
    c->rowBuffer = c->mirrorBuffer != nullptr ? static_cast<BYTE*>(Alloc(static_cast<SIZE_T>(sourceWidth))) : nullptr;
    if (c->rowBuffer == nullptr) Free(c->mirrorBuffer);
  } else {
    // Unmirrored rows are scaled in place, so the buffer must hold the wider of the two widths.
    c->rowBuffer =
        static_cast<BYTE*>(Alloc(static_cast<SIZE_T>(sourceWidth > outputWidth ? sourceWidth : outputWidth)));
  }
  return c->rowBuffer != nullptr ? TRUE : FALSE;
}

// Frees only the row buffers; the palette cache, scale map and diffusion errors stay for the next
// preparation.
void GRY_FreeRows(GrayRowContext* c) {
  if (c == nullptr) return;
  Free(c->rowBuffer);
  Free(c->mirrorBuffer);
}
