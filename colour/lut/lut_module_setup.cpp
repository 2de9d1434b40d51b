// The colour module's part in creating an engine: find the module of the model, ask for its level
// of kind 2, let it fill the engine's tables, and take over what the engine keeps. An engine whose
// module cannot be had, or fails halfway, keeps working with what it has.
#include <cstring>

#include "colour/colour_module_naming.h"
#include "colour/lut/lut_context.h"
#include "runtime/driver_state.h"
#include "contracts/function_cast.h"
#include "plat/codepage.h"
#include "plat/heap.h"
#include "plat/module.h"

namespace {

// Creates the colour module's side of an engine in one pass: CM_SetupModule loads the library,
// asks its level and hands over to one of two paths, which write everything into the shared
// CmContext. Levels 1 to 5 open an instance, run one build call and copy its tables, so the
// instance can usually be released at once. Levels 6 and 7 allocate writable tables before the
// build, keep the instance, and derive a second context for object records from the finished first
// one. Kernels are selected last, because the choice needs the filled context.
constexpr DWORD kMaxObjectRecords = 3;

// Zeroed memory is relied on: object records that stay unfilled read as UseOwnTables 0 and are
// skipped, and pointers in a fresh context start as null.
PVOID Alloc(SIZE_T bytes) { return HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, bytes); }
// Accepts null because the clean-up loops below walk whole arrays of which only the first part may
// have been allocated.
void Free(PVOID p) {
  if (p != nullptr) HeapFree(DDI_DriverHeap(), 0, p);
}

// Bytes of TableA and TableB by mode; modes 6 and 7 read their tables as the others do, so they
// are copied too.
struct TableSizes {
  SIZE_T a, b;
};
// The sizes follow from nodes times bytes per node: 16 x 16 x 16 nodes of four bytes make 16384,
// the same grid with 16-bit values 32768, and 32 x 32 x 32 nodes give 131072 or 262144. Mode 1
// pairs a grid with a 256-byte curve. An unlisted mode, such as CM_NO_MODE, yields zero, which
// tells the caller to copy nothing.
TableSizes SizesOfMode(DWORD mode) {
  switch (mode) {
    case 1: return {16384, 256};
    case 2: return {16384, 16384};
    case 3: return {32768, 32768};
    case 4: return {262144, 262144};
    case 5: return {16384, 16384};
    case 6: return {131072, 131072};
    case 7: return {16384, 16384};
    default: return {0, 0};
  }
}

// The copies one set-up made. A module commonly hands several types (and both variants of a type)
// the same table; the engine never writes its copies, so one copy serves every pointer to that
// table, and the engine holds each table once.
struct TableCopies {
  // Three types with TableA, TableB and a gray curve each ask for at most nine copies, so the list
  // has room for every one that a set-up can make.
  static constexpr DWORD kMost = CM_TYPE_COUNT * 3;
  struct Made {
    const BYTE* from;
    SIZE_T bytes;
    const BYTE* copy;
  };
  Made made[kMost];
  DWORD count;
};

// Returns the engine's copy of a table, making it on first request; null means the allocation
// failed and the caller keeps its old pointer. The source must be readable for the full byte
// count. An earlier copy serves only if it is at least as long: after 16384 bytes were copied from
// an address, a request for 256 from there reuses them, while the reverse order makes a second
// copy.
const BYTE* Copy(TableCopies* copies, const BYTE* from, SIZE_T bytes) {
  for (DWORD i = 0; i < copies->count; ++i)
    if (copies->made[i].from == from && copies->made[i].bytes >= bytes) return copies->made[i].copy;
  auto* to = static_cast<BYTE*>(Alloc(bytes));
  if (to == nullptr) return nullptr;
  std::memcpy(to, from, bytes);
  if (copies->count < TableCopies::kMost) copies->made[copies->count++] = {from, bytes, to};
  return to;
}

// Copies the module's tables into engine memory. True when no kernel is left reading module
// memory, so the instance may go.
bool CopyModuleTables(CmContext* ctx) {
  bool detached = true;
  TableCopies copies{};
  for (DWORD t = 0; t < CM_TYPE_COUNT; ++t) {
    CmTypeBlock& block = ctx->TypeBlocks[t];
    const TableSizes size = SizesOfMode(ctx->TypeModes[t]);
    if (block.TableA != nullptr && block.TableB != nullptr && size.a != 0) {
      if (const BYTE* a = Copy(&copies, block.TableA, size.a)) {
        block.TableA = a;
        ctx->OwnedCopies[t][CM_OWNED_TABLE_A] = 1;
      }
      if (const BYTE* b = Copy(&copies, block.TableB, size.b)) {
        block.TableB = b;
        ctx->OwnedCopies[t][CM_OWNED_TABLE_B] = 1;
      }
    }
    if (ctx->GrayLuts[t] != nullptr) {
      if (const BYTE* g = Copy(&copies, ctx->GrayLuts[t], CM_CURVE_ENTRIES)) {
        ctx->GrayLuts[t] = g;
        ctx->OwnedCopies[t][CM_OWNED_GRAY_LUT] = 1;
      }
    }
    // A table left by address (one of the two set, a mode without a copy size, a failed copy)
    // is still read from the module.
    if (block.TableA != nullptr && !ctx->OwnedCopies[t][CM_OWNED_TABLE_A]) detached = false;
    if (block.TableB != nullptr && !ctx->OwnedCopies[t][CM_OWNED_TABLE_B]) detached = false;
    if (ctx->GrayLuts[t] != nullptr && !ctx->OwnedCopies[t][CM_OWNED_GRAY_LUT]) detached = false;
  }
  return detached;
}

// Runs open, build, copy and release in that order. The results of open and build are not
// examined; the copy step works on whatever the context holds afterwards.
void SetupLevels1To5(CmContext* ctx, const ColourModuleEntryTable* table, LONG level, const char* model, DWORD kind,
                     const char* directory) {
  if (auto open = CMI_SlotAs<PFN_CMI_Open>(table, CMI_SLOT_OPEN)) open(&ctx->ModuleInstance, model, directory);
  // Level 1 takes a zero instance as a failed open and stops, leaving the built-in settings. The
  // other levels still call their build, which can refuse the instance itself.
  if (level == 1 && ctx->ModuleInstance == 0) return;
  // Stored before the build entry is checked, so an opened instance keeps its release entry even
  // when there is nothing to build.
  ctx->ModuleRelease = table->Slots[CMI_SLOT_RELEASE];
  PFN_CmiEntry build = table->Slots[CM_SLOT_BUILD];
  if (build == nullptr) return;
  ColourEngineParams& p = ctx->Params;
  const auto* setupA = reinterpret_cast<const void* const*>(p.SetupBlockA);
  // The cast must match the level exactly, since the slot holds an untyped entry and each level
  // has its own parameter list. The default case is level 5, as the caller sends nothing higher
  // here.
  switch (level) {
    case 1:
      reinterpret_cast<PFN_CM_Build1>(build)(&ctx->ModuleInstance, model, kind, ctx->TypeModes, &ctx->GrayMethod,
                                             ctx->MatrixMemo);
      break;
    case 2:
      reinterpret_cast<PFN_CM_Build2>(build)(&ctx->ModuleInstance, model, kind, p.CallerBlock, p.Flags, p.ModuleWord,
                                             p.ChannelSetup, ctx->TypeModes, &ctx->GrayMethod, ctx->TypeBlocks,
                                             &ctx->OutputCurves);
      break;
    case 3:
      reinterpret_cast<PFN_CM_Build3>(build)(&ctx->ModuleInstance, model, kind, p.CallerBlock, p.Flags, p.ModuleWord,
                                             setupA, p.ObjectTypeSelectors, ctx->TypeModes, &ctx->GrayMethod,
                                             ctx->TypeBlocks, &ctx->DensityLuts);
      break;
    case 4:
      reinterpret_cast<PFN_CM_Build4>(build)(&ctx->ModuleInstance, model, kind, p.CallerBlock, p.Flags, p.ModuleWord,
                                             setupA, p.ObjectTypeSelectors, ctx->TypeModes, &ctx->GrayMethod,
                                             ctx->TypeBlocks, &ctx->DensityLuts, &ctx->SpecialKernelSet);
      break;
    default:
      reinterpret_cast<PFN_CM_Build5>(build)(&ctx->ModuleInstance, model, kind, p.CallerBlock, p.Flags, p.ModuleWord,
                                             setupA, p.ObjectTypeSelectors, ctx->TypeModes, &ctx->GrayMethod,
                                             ctx->TypeBlocks, &ctx->DensityLuts, &ctx->SpecialKernelSet, ctx->GrayLuts);
      break;
  }
  // With no tables handed over, as at level 1, nothing points into the module and the instance
  // goes at once. If even one table stayed by address, the instance must live on, because its
  // memory is still being read.
  if (CopyModuleTables(ctx) && ctx->ModuleRelease != nullptr) {
    reinterpret_cast<PFN_CMI_Release>(ctx->ModuleRelease)(&ctx->ModuleInstance);
    // Cleared so that the same instance is not released a second time through the context.
    ctx->ModuleRelease = nullptr;
  }
}

// Gives the module writable tables to fill, so it must run before the full build. The Own arrays
// remember what was allocated here, apart from the working pointers that the module receives and
// could replace. Each group is kept whole or dropped whole.
void AllocateCalibrationTables(CmContext* ctx) {
  if ((ctx->Params.Flags & CM_FLAG_COLOUR) == 0) return;
  const bool tenBit = (ctx->Params.Flags & CM_FLAG_TEN_BIT) != 0;
  // The wide curves are preset to a rounded quarter of the index, taking 12-bit densities to 10
  // bits: 5 gives 1, 6 gives 2 and the last index, 4080, gives 1020. They are therefore usable
  // even if the build leaves them alone.
  if (!tenBit) {
    bool ok = true;
    for (DWORD t = 0; t < CM_TYPE_COUNT && ok; ++t) {
      for (DWORD ch = 0; ch < CM_CHANNELS && ok; ++ch) {
        auto* curve = static_cast<WORD*>(Alloc(sizeof(WORD) * CM_DENSITY_ENTRIES));
        ok = curve != nullptr;
        if (ok)
          for (DWORD i = 0; i < CM_DENSITY_ENTRIES; ++i) curve[i] = static_cast<WORD>((i + 2) >> 2);
        ctx->OwnWideLuts[t][ch] = ctx->WideLuts[t][ch] = curve;
      }
    }
    if (!ok) {
      // Untouched entries are still null, so the loop can cover all of them without knowing where
      // the allocation stopped. The boost tables are then not attempted either.
      for (DWORD t = 0; t < CM_TYPE_COUNT; ++t)
        for (DWORD ch = 0; ch < CM_CHANNELS; ++ch) {
          Free(ctx->OwnWideLuts[t][ch]);
          ctx->OwnWideLuts[t][ch] = ctx->WideLuts[t][ch] = nullptr;
        }
      return;
    }
  }
  bool ok = true;
  for (DWORD t = 0; t < CM_TYPE_COUNT && ok; ++t) {
    for (DWORD ch = 0; ch < 3 && ok; ++ch) {
      ctx->OwnBoostTables[t][ch] = ctx->BoostTables[t][ch] = static_cast<WORD*>(Alloc(sizeof(WORD) * CM_BOOST_ENTRIES));
      ok = ctx->BoostTables[t][ch] != nullptr;
    }
  }
  if (!ok) {
    for (DWORD t = 0; t < CM_TYPE_COUNT; ++t)
      for (DWORD ch = 0; ch < 3; ++ch) {
        Free(ctx->OwnBoostTables[t][ch]);
        ctx->OwnBoostTables[t][ch] = ctx->BoostTables[t][ch] = nullptr;
      }
  }
}

// Any id other than the two named ones shares slot 2, so of several such records the last one
// copied decides its contents.
DWORD SlotOfRecord(DWORD id) { return id == 0x8101 ? 0 : id == 0x8201 ? 1 : 2; }

// Must follow the build, since it copies the modes and table pointers that the build set. On a
// zero count or a failed allocation the context gets neither the object table nor the second
// context.
void BuildObjectTable(CmContext* ctx, const ColourModuleEntryTable* table, const char* model, DWORD kind) {
  auto count = CMI_SlotAs<PFN_CM_ObjectCount>(table, CM_SLOT_OBJECT_COUNT);
  if (count == nullptr) return;
  DWORD n = count(&ctx->ModuleInstance, model, kind);
  if (n == 0) return;
  // The module answers at most three records; a larger count would only describe empty records.
  if (n > 0xFFFF) n = 0xFFFF;
  const SIZE_T bytes = offsetof(CmObjectTable, Entries) + sizeof(CmObjectEntry) * static_cast<SIZE_T>(n);
  auto* objects = static_cast<CmObjectTable*>(Alloc(bytes));
  auto* other = static_cast<CmContext*>(Alloc(sizeof(CmContext)));
  if (objects == nullptr || other == nullptr) {
    Free(objects);
    Free(other);
    return;
  }
  // The second context borrows: table pointers are shared with the first, and its ownership marks
  // stay zero, so its tables are valid only as long as those of the first.
  other->Params = ctx->Params;
  other->GrayMethod = ctx->GrayMethod;
  other->HasMmx = ctx->HasMmx;
  other->GrayColourFn = ctx->GrayColourFn;
  other->GrayScanFn = ctx->GrayScanFn;
  other->ModuleHandle = ctx->ModuleHandle;
  other->ModuleInstance = ctx->ModuleInstance;
  other->ModuleRelease = ctx->ModuleRelease;
  other->SpecialKernelSet = ctx->SpecialKernelSet;
  std::memcpy(other->InkLimits, ctx->InkLimits, sizeof(other->InkLimits));
  objects->Count = static_cast<WORD>(n);
  DWORD filled = 0;
  if (auto record = CMI_SlotAs<PFN_CM_ObjectRecord>(table, CM_SLOT_OBJECT_RECORD)) {
    // Accepted records are packed from the front; a refused one leaves its entry to be written
    // over by the next. With a count of 2 and both accepted, record 3 is never asked for.
    for (DWORD k = 1; k <= kMaxObjectRecords && filled < n; ++k) {
      CmObjectEntry& e = objects->Entries[filled];
      if (record(&ctx->ModuleInstance, model, kind, k, &e.Id, &e.UseOwnTables, &e.SourceType, &e.Value300, &e.Value600,
                 &e.Value1200, &e.ValueOther)) {
        ++filled;
      }
    }
  }
  for (DWORD i = 0; i < n; ++i) {
    const CmObjectEntry& e = objects->Entries[i];
    // The source type comes from the module and indexes three-element arrays, so an out-of-range
    // value must be dropped here. A record with id 0x0100 and source 2 copies type 2 into slot 2.
    if (e.UseOwnTables != 1 || e.SourceType >= CM_TYPE_COUNT) continue;
    const DWORD slot = SlotOfRecord(e.Id), src = e.SourceType;
    other->TypeModes[slot] = ctx->TypeModes[src];
    other->GrayToBlackModes[slot] = ctx->GrayToBlackModes[src];
    std::memcpy(&other->TypeBlocks[slot], &ctx->TypeBlocks[src], sizeof(CmTypeBlock));
    other->WideTypeTables[slot] = ctx->WideTypeTables[src];
    other->GrayIndexTables[slot] = ctx->GrayIndexTables[src];
    other->ModuleDensityLuts[slot] = ctx->ModuleDensityLuts[src];
    std::memcpy(other->DensityLuts[slot], ctx->DensityLuts[src], sizeof(other->DensityLuts[slot]));
    std::memcpy(other->WideLuts[slot], ctx->WideLuts[src], sizeof(other->WideLuts[slot]));
    other->OutputBits[slot] = ctx->OutputBits[src];
    std::memcpy(other->BoostTables[slot], ctx->BoostTables[src], sizeof(other->BoostTables[slot]));
    other->GrayLuts[slot] = ctx->GrayLuts[src];
  }
  ctx->ObjectTable = objects;
  ctx->ObjectContext = other;
}

void SetupLevels6And7(CmContext* ctx, const ColourModuleEntryTable* table, const char* model, DWORD kind,
                      const char* directory) {
  if (auto open = CMI_SlotAs<PFN_CMI_Open>(table, CMI_SLOT_OPEN)) open(&ctx->ModuleInstance, model, directory);
  ctx->ModuleRelease = table->Slots[CMI_SLOT_RELEASE];
  for (DWORD ch = 0; ch < CM_CHANNELS; ++ch) {
    // Converts percent to density, where 100 gives 4080 and 240 gives 9792. The product is formed
    // in 64 bits so that a large percentage cannot wrap, and results from 1607 percent upwards are
    // held at 65535 to fit the WORD.
    const unsigned long long limit = static_cast<unsigned long long>(ctx->Params.InkLimitPercent[ch]) * 4080 / 100;
    ctx->InkLimits[ch] = static_cast<WORD>(limit > 0xFFFF ? 0xFFFF : limit);
  }
  AllocateCalibrationTables(ctx);
  if (PFN_CmiEntry build = table->Slots[CM_SLOT_BUILD_FULL]) {
    ColourEngineParams& p = ctx->Params;
    reinterpret_cast<PFN_CM_Build6>(build)(
        &ctx->ModuleInstance, model, kind, p.CallerBlock, p.Flags, p.SetupGroups, p.ObjectTypeSelectors, ctx->TypeModes,
        ctx->TypeBlocks, &ctx->DensityLuts, &ctx->SpecialKernelSet, ctx->WideLuts, ctx->GrayToBlackModes,
        ctx->GrayIndexTables, ctx->WideTypeTables, ctx->OutputBits, ctx->BoostTables, ctx->ModuleDensityLuts);
  }
  BuildObjectTable(ctx, table, model, kind);
  // Ends the set-up calls, so it comes after the object queries. The instance is not released
  // here, because the tables of these levels are not copied.
  if (auto end = CMI_SlotAs<PFN_CM_EndSetup>(table, CM_SLOT_END_SETUP)) end(&ctx->ModuleInstance);
}

}  // namespace

// Each early return leaves the context as filled so far and skips the kernel selection at the end.
void CM_SetupModule(CmContext* ctx, const char* modelName, WORD pdlKind) {
  char fileName[CMN_MODULE_NAME_BYTES];
  if (CMN_GetModuleFileName(modelName, pdlKind, fileName, sizeof(fileName)) == nullptr) return;
  WCHAR wideName[CMN_MODULE_NAME_BYTES];
  if (MultiByteToWideChar(CP_ACP, 0, fileName, -1, wideName, CMN_MODULE_NAME_BYTES) <= 0) return;
  HMODULE module = DDI_LoadDriverDirLibrary(wideName);
  if (module == nullptr) return;
  // Kept before the level is known, so the context holds the handle even when a later step gives
  // up.
  ctx->ModuleHandle = module;
  WCHAR wideDir[CMI_DRIVER_DIRECTORY_CHARS + 1] = {};
  // Two bytes per wide character leave room for double-byte code pages. If the directory cannot be
  // had or converted, the module is given an empty one and set-up goes on.
  char directory[2 * CMI_DRIVER_DIRECTORY_CHARS + 2] = {};
  if (DDI_GetDriverDirectory(wideDir, CMI_DRIVER_DIRECTORY_CHARS + 1) &&
      WideCharToMultiByte(CP_ACP, 0, wideDir, -1, directory, sizeof(directory), nullptr, nullptr) <= 0) {
    directory[0] = '\0';
  }
  const DWORD kind = pdlKind;
  auto levelInfo = reinterpret_cast<PFN_CMI_GetLevelInfo>(GetProcAddress(module, CMI_GET_LEVEL_INFO));
  if (levelInfo == nullptr) return;
  const LONG level = levelInfo(modelName, kind, CMI_KIND_LUT, directory);
  if (level < 1) return;
  auto entryPoint = reinterpret_cast<PFN_CMI_GetEntryPoint>(GetProcAddress(module, CMI_GET_ENTRY_POINT));
  if (entryPoint == nullptr || level > CMI_MAX_LEVEL_LUT) return;
  const ColourModuleEntryTable* table = entryPoint(CMI_KIND_LUT, level);
  if (table == nullptr) return;
  // The split matters because slot 2 is the build entry up to level 5 but the end-of-setup entry
  // at levels 6 and 7.
  if (level <= 5) {
    SetupLevels1To5(ctx, table, level, modelName, kind, directory);
  } else {
    SetupLevels6And7(ctx, table, modelName, kind, directory);
  }
  CM_SelectKernels(ctx);
}
