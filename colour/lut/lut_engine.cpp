// The engine's life and entry points: creation with its defaults, kernel choice per object type,
// object-id resolution and the conversion calls.
#include "colour/lut/lut_engine.h"

#include <algorithm>
#include <cstring>

#include "colour/colour_module_naming.h"
#include "colour/lut/lut_kernels.h"
#include "runtime/driver_state.h"
#include "contracts/function_cast.h"
#include "plat/heap.h"
#include "plat/module.h"

namespace {

// The low two bits of an object id give its type. They can also hold 3, which Resolve clamps to
// the last slot.
constexpr DWORD kTypeMask = 0x3;
constexpr DWORD kSpecialObject = 0x8000;
// Ids 0 to 2 name a type directly, with or without the 0x8000 bit, so 0x8001 is as plain as 1.
constexpr DWORD kPlainIdLimit = 3;
// Bits 8 to 14 of an ordinary id carry a size: 0x1401 is type 1 with size 0x14, that is 20.
constexpr DWORD kSizeShift = 8;
constexpr DWORD kSizeMask = 0x7F;
constexpr WORD kSelector600 = 0x2;
constexpr WORD kSelector1200 = 0x4;
constexpr DWORD kSpecialSlot0Id = 0x8101;
constexpr DWORD kSpecialSlot1Id = 0x8201;
constexpr DWORD kDefaultOutputBits = 10;

// Memory comes back zeroed, and the rest of the code counts on it: pointers not yet set read as
// null, which Free skips and the conversion calls test for.
PVOID Alloc(SIZE_T bytes) { return HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, bytes); }
void Free(PVOID p) {
  if (p != nullptr) HeapFree(DDI_DriverHeap(), 0, p);
}

// A straight ten-bit curve that divides the index by four and rounds to nearest: 5 gives 7 >> 2 =
// 1, 6 gives 8 >> 2 = 2. Returns null when the allocation fails.
WORD* NewWideCurve() {
  auto* curve = static_cast<WORD*>(Alloc(sizeof(WORD) * CM_DENSITY_ENTRIES));
  if (curve != nullptr)
    for (DWORD i = 0; i < CM_DENSITY_ENTRIES; ++i) curve[i] = static_cast<WORD>((i + 2) >> 2);
  return curve;
}

// The set-up's copies of the module's tables, each once: pointers that named one module table
// share one copy.
void FreeOwnedCopies(CmContext* ctx) {
  // The worst case is that no table is shared, one pointer per type and role, so the list below
  // cannot overflow.
  constexpr DWORD kMost = CM_TYPE_COUNT * 3;
  const BYTE* owned[kMost];
  DWORD count = 0;
  for (DWORD t = 0; t < CM_TYPE_COUNT; ++t) {
    // The flags in OwnedCopies use the same indices as this array, so each pointer must sit at the
    // index of its own flag.
    const BYTE* tables[3];
    tables[CM_OWNED_TABLE_A] = ctx->TypeBlocks[t].TableA;
    tables[CM_OWNED_TABLE_B] = ctx->TypeBlocks[t].TableB;
    tables[CM_OWNED_GRAY_LUT] = ctx->GrayLuts[t];
    // A pointer is collected when its flag marks it as a copy and it is not in the list yet.
    // Without the search, two types sharing one copy would free it twice.
    for (DWORD k = 0; k < 3; ++k)
      if (ctx->OwnedCopies[t][k] && std::find(owned, owned + count, tables[k]) == owned + count) {
        owned[count++] = tables[k];
      }
  }
  for (DWORD i = 0; i < count; ++i) Free(const_cast<BYTE*>(owned[i]));
}

// Frees the curves made by NewWideCurve. The working pointer is cleared only while it still names
// that curve, so a replacement put there by a module stays in place. The comparison has to come
// before the own pointer is cleared.
void FreeOwnWideLuts(CmContext* ctx) {
  for (DWORD t = 0; t < CM_TYPE_COUNT; ++t) {
    for (DWORD ch = 0; ch < CM_CHANNELS; ++ch) {
      if (ctx->WideLuts[t][ch] == ctx->OwnWideLuts[t][ch]) ctx->WideLuts[t][ch] = nullptr;
      Free(ctx->OwnWideLuts[t][ch]);
      ctx->OwnWideLuts[t][ch] = nullptr;
    }
  }
}

// The ten-bit curves and caches made at creation; each group is all or nothing.
void CreateTenBitTables(CmContext* ctx) {
  // A monochrome engine gets no caches and starts its curves at the K channel.
  const bool colour = (ctx->Params.Flags & CM_FLAG_COLOUR) != 0;
  if (colour) {
    bool ok = true;
    for (DWORD t = 0; t < CM_TYPE_COUNT && ok; ++t) {
      for (DWORD v = 0; v < 2 && ok; ++v) {
        auto* cache = static_cast<CmWideCacheEntry*>(Alloc(sizeof(CmWideCacheEntry) * CM_CACHE_ENTRIES));
        ok = cache != nullptr;
        // White keys over zeroed values make white a hit with no ink. Left at zero, the key would
        // match black and return no ink for it.
        if (ok)
          for (DWORD i = 0; i < CM_CACHE_ENTRIES; ++i) cache[i].Key = CM_WHITE;
        // The cache is stored twice: the working pointer may be replaced later, the own pointer
        // remembers what to free.
        ctx->OwnWideCaches[t][v] = ctx->WideTypeTables[t].Cache[v] = cache;
      }
    }
    // Undoes a partial set. Slots the loop never reached are still null, so the sweep may cover
    // them all. CmCachedWide then finds no cache and converts every colour directly.
    if (!ok) {
      for (DWORD t = 0; t < CM_TYPE_COUNT; ++t)
        for (DWORD v = 0; v < 2; ++v) {
          Free(ctx->OwnWideCaches[t][v]);
          ctx->OwnWideCaches[t][v] = ctx->WideTypeTables[t].Cache[v] = nullptr;
        }
    }
  }
  bool ok = true;
  for (DWORD t = 0; t < CM_TYPE_COUNT && ok; ++t) {
    for (DWORD ch = colour ? 0u : static_cast<DWORD>(CM_CH_K); ch < CM_CHANNELS && ok; ++ch) {
      ctx->OwnWideLuts[t][ch] = ctx->WideLuts[t][ch] = NewWideCurve();
      ok = ctx->WideLuts[t][ch] != nullptr;
    }
  }
  // A failure here drops the curves but keeps the caches made above, since the two groups do not
  // depend on each other.
  if (!ok) FreeOwnWideLuts(ctx);
  // Set even when the tables failed, because CM_ConvertColor derives its shift from it. Eight-bit
  // engines do not come through here.
  for (DWORD t = 0; t < CM_TYPE_COUNT; ++t) ctx->OutputBits[t] = kDefaultOutputBits;
}

// Gives a fresh context the defaults that zeroed memory cannot express. It must run before
// CM_SelectKernels, which reads the modes set here.
void Prime(CmContext* ctx) {
  // A zeroed entry would be a false hit for black, colour 0, and return it as no ink. With the
  // white key, black misses and is converted, while white correctly yields 0.
  for (CmTypeBlock& block : ctx->TypeBlocks)
    for (auto& plane : block.Cache)
      for (CmCacheEntry& e : plane) e = {CM_WHITE, 0};
  for (CmMatrixMemo& memo : ctx->MatrixMemo) memo = {CM_MEMO_EMPTY, CM_MEMO_EMPTY, 0, 0};
  // Straight curves from the fine density scale to bytes, divided by 16 and rounded: 23 gives 31
  // >> 4 = 1, 24 gives 32 >> 4 = 2.
  for (auto& type : ctx->DensityLuts)
    for (auto& curve : type)
      for (DWORD i = 0; i < CM_DENSITY_ENTRIES; ++i) curve[i] = static_cast<BYTE>((i + 8) >> 4);
  // Zero is a real mode, the matrix conversion, so a type without a mode needs its own mark.
  for (DWORD& mode : ctx->TypeModes) mode = CM_NO_MODE;
}

// The two are chosen together so that single colours and scanlines of a type go through the same
// conversion.
struct TableKernels {
  PFN_CmColour colour;
  PFN_CmScan scan;
};

// Kernels of the eight-bit path. Mode 8 has no case here and falls to the complement; only the
// ten-bit choice in CM_SelectKernels knows it.
TableKernels PlainKernels(DWORD mode) {
  switch (mode) {
    case 0: return {CM_MatrixColour, CM_MatrixScan};
    case 1: return {CM_Lut16GrayColour, CM_Lut16GrayScan};
    case 2: return {CM_Lut16CurveColour, CM_Lut16CurveScan};
    case 3: return {CM_Lut16DeepColour, CM_Lut16DeepScan};
    case 4: return {CM_Lut32DeepColour, CM_Lut32DeepScan};
    case 5: return {CM_Lut16DenseColour, CM_Lut16DenseScan};
    case 6: return {CM_Lut32LimitColour, CM_Lut32LimitScan};
    case 7: return {CM_Lut16LimitColour, CM_Lut16LimitScan};
    default: return {CM_ComplementColour, CM_ComplementScan};
  }
}

// A special set narrows the accepted modes and may swap the kernels. With set A and mode 4, type 1
// gets the PrimA kernels, type 2 the plain ones; mode 6 gets the complement in that set for every
// type.
TableKernels SpecialKernels(DWORD set, DWORD type, DWORD mode) {
  const TableKernels complement{CM_ComplementColour, CM_ComplementScan};
  if (set == CM_SPECIAL_PRIMARIES_A || set == CM_SPECIAL_PRIMARIES_B) {
    if (mode < 3 || mode > 5) return complement;
    if (type == 2) return PlainKernels(mode);
    if (set == CM_SPECIAL_PRIMARIES_A) {
      if (mode == 3) return {CM_Lut16DeepPrimAColour, CM_Lut16DeepPrimAScan};
      if (mode == 4) return {CM_Lut32DeepPrimAColour, CM_Lut32DeepPrimAScan};
      return {CM_Lut16DensePrimAColour, CM_Lut16DensePrimAScan};
    }
    if (mode == 3) return {CM_Lut16DeepPrimBColour, CM_Lut16DeepPrimBScan};
    if (mode == 4) return {CM_Lut32DeepPrimBColour, CM_Lut32DeepPrimBScan};
    return {CM_Lut16DensePrimBColour, CM_Lut16DensePrimBScan};
  }
  // This set adds no kernels of its own: it lets modes 6 and 7 through and turns the others into
  // the complement.
  if (set == CM_SPECIAL_LIMITS && (mode == 6 || mode == 7)) return PlainKernels(mode);
  return complement;
}

// Two ids have a slot of their own in the object context; all others share slot 2.
DWORD SlotOfId(DWORD id) { return id == kSpecialSlot0Id ? 0 : id == kSpecialSlot1Id ? 1 : 2; }

// Where a conversion of an object id runs: the context and the slot in it.
struct Target {
  CmContext* ctx;
  DWORD slot;
};

// Plain ids stay in the main context. An id with the 0x8000 bit needs an exact entry in the object
// table; other ids are matched by type and size. When nothing matches, the result is the main
// context's slot for the type.
Target Resolve(CmContext* ctx, DWORD objectId) {
  const DWORD type = objectId & kTypeMask;
  const Target own{ctx, std::min<DWORD>(type, CM_TYPE_COUNT - 1)};
  const CmObjectTable* table = ctx->ObjectTable;
  // The 0x8000 bit is masked off for this test, so 0x8002 counts as plain. Table and object
  // context are both needed, since a match leads from one into the other.
  if ((objectId & 0x7FFF) < kPlainIdLimit || table == nullptr || ctx->ObjectContext == nullptr) return own;
  const DWORD id = objectId & 0xFFFF;
  if (id & kSpecialObject) {
    for (DWORD i = 0; i < table->Count; ++i)
      if (table->Entries[i].Id == id) return {ctx->ObjectContext, SlotOfId(id)};
    return own;
  }
  const DWORD size = (id >> kSizeShift) & kSizeMask;
  // The selector decides which threshold of the entries applies. The 1200 bit wins over the 600
  // bit, and a colour engine without the 1200 bit uses the 600 values whatever the 600 bit says.
  const WORD sel = ctx->Params.ObjectTypeSelectors[own.slot];
  const bool colour = (ctx->Params.Flags & CM_FLAG_COLOUR) != 0;
  const CmObjectEntry* winner = nullptr;
  DWORD best = 0;
  for (DWORD i = 0; i < table->Count; ++i) {
    const CmObjectEntry& e = table->Entries[i];
    // Compares the raw type bits, not the clamped slot, so an id of type 3 matches only entries
    // whose id also ends in 3.
    if ((e.Id & kTypeMask) != type) continue;
    DWORD threshold;
    if (sel & kSelector1200) {
      threshold = e.Value1200;
    } else if (colour || (sel & kSelector600)) {
      threshold = e.Value600;
    } else {
      threshold = e.Value300;
    }
    // The tightest threshold above the size wins. For size 20 and thresholds 12, 24 and 40, 12
    // fails and 24 beats 40. Equal thresholds keep the earlier entry, and a threshold of 0 never
    // matches.
    if (size < threshold && (winner == nullptr || threshold < best)) {
      winner = &e;
      best = threshold;
    }
  }
  return winner != nullptr ? Target{ctx->ObjectContext, SlotOfId(winner->Id)} : own;
}

bool IsTenBit(const CmContext* ctx) { return (ctx->Params.Flags & CM_FLAG_TEN_BIT) != 0; }
bool IsColour(const CmContext* ctx) { return (ctx->Params.Flags & CM_FLAG_COLOUR) != 0; }

// A slot of the object context whose entry brought no conversion of its own has no kernels; it
// converts as the main context's type of the same number would.
Target WithKernels(CmContext* main, Target t) {
  // Both pointers are tested because an eight-bit engine fills only the packed kernel and a
  // ten-bit engine only the separate one; either alone would look empty in one of the two.
  if (t.ctx != main && t.ctx->ColourKernels[t.slot] == nullptr && t.ctx->SeparateKernels[t.slot] == nullptr)
    return {main, t.slot};
  return t;
}

}  // namespace

// Rewrites the main context's kernel pointers from the current modes, so it has to run again after
// modes change. During its direct call in CM_Create there is no object context yet and the last
// block does nothing.
void CM_SelectKernels(CmContext* ctx) {
  const bool special = (ctx->Params.Flags & CM_FLAG_SPECIAL) != 0 && ctx->SpecialKernelSet != 0;
  for (DWORD t = 0; t < CM_TYPE_COUNT; ++t) {
    const DWORD m = ctx->TypeModes[t];
    if (IsTenBit(ctx)) {
      // The null steers the callers: CM_ConvertColor takes the separate kernel when no packed one
      // is set. The eight-bit branch clears SeparateKernels for the same reason.
      ctx->ColourKernels[t] = nullptr;
      switch (m) {
        case 6:
          ctx->SeparateKernels[t] = CM_Lut32LimitSeparate;
          ctx->ScanKernels[t] = CM_Lut32LimitTenScan;
          break;
        case 7:
          ctx->SeparateKernels[t] = CM_Lut16LimitSeparate;
          ctx->ScanKernels[t] = CM_Lut16LimitTenScan;
          break;
        case 8:
          ctx->SeparateKernels[t] = CM_Lut16Separate;
          ctx->ScanKernels[t] = CM_Lut16TenScan;
          break;
        default:
          ctx->SeparateKernels[t] = CM_ComplementSeparate;
          ctx->ScanKernels[t] = CM_ComplementTenScan;
          break;
      }
      switch (ctx->GrayToBlackModes[t]) {
        case 1:
          ctx->ChannelValueKernels[t] = CM_BlackIndexedWide;
          ctx->ChannelScanKernels[t] = CM_BlackIndexedWideScan;
          break;
        case 2:
          ctx->ChannelValueKernels[t] = CM_BlackIndexedNarrow;
          ctx->ChannelScanKernels[t] = CM_BlackIndexedNarrowScan;
          break;
        default:
          ctx->ChannelValueKernels[t] = CM_BlackInvertedWide;
          ctx->ChannelScanKernels[t] = CM_BlackInvertedWideScan;
          break;
      }
    } else {
      const TableKernels k = special ? SpecialKernels(ctx->SpecialKernelSet, t, m) : PlainKernels(m);
      ctx->ColourKernels[t] = k.colour;
      ctx->ScanKernels[t] = k.scan;
      ctx->SeparateKernels[t] = nullptr;
      // Mode 2 is known only to the ten-bit branch; here it ends up with the inverted kernels like
      // any mode other than 1.
      const bool indexed = ctx->GrayToBlackModes[t] == 1;
      ctx->ChannelValueKernels[t] = indexed ? CM_BlackIndexed : CM_BlackInverted;
      ctx->ChannelScanKernels[t] = indexed ? CM_BlackIndexedScan : CM_BlackInvertedScan;
    }
  }
  // Unknown methods fall back to method 1, so both gray pointers are set in any case. The
  // conversion calls use them without a null test.
  switch (ctx->GrayMethod) {
    case 2:
      ctx->GrayColourFn = CM_GrayMethod2;
      ctx->GrayScanFn = CM_GrayMethod2Scan;
      break;
    case 3:
      ctx->GrayColourFn = CM_GrayMethod3;
      ctx->GrayScanFn = CM_GrayMethod3Scan;
      break;
    default:
      ctx->GrayColourFn = CM_GrayMethod1;
      ctx->GrayScanFn = CM_GrayMethod1Scan;
      break;
  }
  // Object slots borrow the kernels of their source type but run them with the object context and
  // their own slot number, and so with that slot's tables.
  if (CmContext* object = ctx->ObjectContext; object != nullptr && ctx->ObjectTable != nullptr) {
    for (DWORD i = 0; i < ctx->ObjectTable->Count; ++i) {
      const CmObjectEntry& e = ctx->ObjectTable->Entries[i];
      // Skipped entries leave their slot as it was; if it is still empty, WithKernels sends the
      // conversion back to the main context. The range test also protects the array reads by
      // source type below.
      if (e.UseOwnTables != 1 || e.SourceType >= CM_TYPE_COUNT) continue;
      // Entries that share slot 2 overwrite each other, so the last one in the table decides its
      // kernels.
      const DWORD slot = SlotOfId(e.Id), src = e.SourceType;
      object->ColourKernels[slot] = ctx->ColourKernels[src];
      object->ScanKernels[slot] = ctx->ScanKernels[src];
      object->SeparateKernels[slot] = ctx->SeparateKernels[src];
      object->ChannelValueKernels[slot] = ctx->ChannelValueKernels[src];
      object->ChannelScanKernels[slot] = ctx->ChannelScanKernels[src];
    }
  }
}

// Null parameters give an all-zero block, hence an eight-bit monochrome engine. Null is returned
// only when the context itself cannot be allocated; missing ten-bit tables do not stop creation.
LutEngine* CM_Create(const ColourEngineParams* params, const char* modelName, WORD pdlKind) {
  ColourEngineParams copy{};
  if (params != nullptr) copy = *params;
  copy.ClassCode = CMN_GetColourClass(modelName, pdlKind);
  auto* ctx = static_cast<CmContext*>(Alloc(sizeof(CmContext)));
  if (ctx == nullptr) return nullptr;
  ctx->Params = copy;
  Prime(ctx);
  // Class 20 uses method 1, 21 to 99 method 2, and 100 upwards method 3.
  ctx->GrayMethod = copy.ClassCode < 21 ? 1 : copy.ClassCode < 100 ? 2 : 3;
  if (IsTenBit(ctx)) CreateTenBitTables(ctx);
  CM_SelectKernels(ctx);
  ctx->HasMmx = CM_QueryMmx();
  // Comes last, because the module fills the context and the defaults set above would overwrite
  // its values.
  CM_SetupModule(ctx, modelName, pdlKind);
  return ctx;
}

void CM_Delete(LutEngine* ctx) {
  if (ctx == nullptr) return;
  // The release function belongs to the module, so it must be called before FreeLibrary unloads
  // the code it points to.
  if (ctx->ModuleRelease != nullptr && ctx->ModuleInstance != 0) {
    reinterpret_cast<PFN_CMI_Release>(ctx->ModuleRelease)(&ctx->ModuleInstance);
  }
  if (ctx->ModuleHandle != nullptr) FreeLibrary(ctx->ModuleHandle);
  Free(ctx->ObjectTable);
  Free(ctx->ObjectContext);
  // Reads the table pointers and flags from the context, so it must come before the context is
  // freed.
  FreeOwnedCopies(ctx);
  // Frees through the Own pointers, as the working ones may name tables of a module.
  for (DWORD t = 0; t < CM_TYPE_COUNT; ++t) {
    for (DWORD v = 0; v < 2; ++v) Free(ctx->OwnWideCaches[t][v]);
    for (DWORD ch = 0; ch < 3; ++ch) Free(ctx->OwnBoostTables[t][ch]);
  }
  FreeOwnWideLuts(ctx);
  Free(ctx);
}

// A monochrome engine returns one gray byte; a colour engine returns C in the lowest byte, then M,
// Y and K. A null engine gives all bits set.
DWORD CM_ConvertColor(LutEngine* engine, DWORD colour, DWORD variant, DWORD objectId) {
  if (engine == nullptr) return static_cast<DWORD>(-1);
  const Target t = WithKernels(engine, Resolve(engine, objectId));
  colour &= CM_WHITE;
  if (!IsColour(engine)) {
    // The gray method belongs to the main engine, while the curve comes from the resolved slot;
    // without a curve the gray value goes out unchanged.
    DWORD gray = engine->GrayColourFn(colour) & 0xFF;
    if (const BYTE* curve = t.ctx->GrayLuts[t.slot]) gray = curve[gray];
    return gray;
  }
  if (t.ctx->ColourKernels[t.slot] != nullptr) return t.ctx->ColourKernels[t.slot](t.ctx, colour, variant, t.slot);
  // Ten-bit engines have no packed kernel: the outputs reduced to bytes and packed.
  DWORD k = 0, y = 0, m = 0, c = 0;
  if (t.ctx->SeparateKernels[t.slot] == nullptr) return 0;
  t.ctx->SeparateKernels[t.slot](t.ctx, static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8),
                                 static_cast<BYTE>(colour >> 16), &k, &y, &m, &c, variant, t.slot);
  // Ten bits give a shift of 2, so 1023 becomes 255 and 512 becomes 128. The floor of 8 keeps the
  // unsigned subtraction from wrapping when the field is still zero. CmPack does not mask, so a
  // larger output would spill into the next channel.
  const DWORD bits = std::max<DWORD>(t.ctx->OutputBits[t.slot], 8);
  return CmPack(c >> (bits - 8), m >> (bits - 8), y >> (bits - 8), k >> (bits - 8));
}

BOOL CM_ConvertColorCMYK(LutEngine* engine, BYTE red, BYTE green, BYTE blue, DWORD* black, DWORD* yellow,
                         DWORD* magenta, DWORD* cyan, DWORD variant, DWORD objectId) {
  // Ten-bit engines hand out the kernel's full-width values, eight-bit ones bytes. Colour engines
  // need all four pointers, monochrome ones only black.
  if (engine == nullptr) return FALSE;
  const DWORD colour = red | (green << 8) | (static_cast<DWORD>(blue) << 16);
  if (IsTenBit(engine)) {
    if (!IsColour(engine) || black == nullptr || yellow == nullptr || magenta == nullptr || cyan == nullptr)
      return FALSE;
    const Target t = WithKernels(engine, Resolve(engine, objectId));
    if (t.ctx->SeparateKernels[t.slot] == nullptr) return FALSE;
    return t.ctx->SeparateKernels[t.slot](t.ctx, red, green, blue, black, yellow, magenta, cyan, variant, t.slot);
  }
  if (IsColour(engine)) {
    if (black == nullptr || yellow == nullptr || magenta == nullptr || cyan == nullptr) return FALSE;
    // Ten-bit engines have returned by now, so this is a packed result: 0x40302010 splits into C
    // 0x10, M 0x20, Y 0x30 and K 0x40.
    const DWORD packed = CM_ConvertColor(engine, colour, variant, objectId);
    *cyan = packed & 0xFF;
    *magenta = (packed >> 8) & 0xFF;
    *yellow = (packed >> 16) & 0xFF;
    *black = packed >> 24;
    return TRUE;
  }
  // In monochrome the black output carries the gray byte, and the other channels are zeroed where
  // the caller passed them.
  if (black == nullptr) return FALSE;
  *black = CM_ConvertColor(engine, colour, variant, objectId);
  if (yellow != nullptr) *yellow = 0;
  if (magenta != nullptr) *magenta = 0;
  if (cyan != nullptr) *cyan = 0;
  return TRUE;
}

LONG CM_ConvertScanline(LutEngine* engine, const BYTE* source, BYTE* destination, DWORD lead, DWORD count, DWORD trail,
                        DWORD format, DWORD variant, DWORD objectId) {
  // The destination must hold lead + count + trail pixels: one byte each in monochrome, four in
  // eight-bit colour, eight in ten-bit colour. Lead and trail pixels are written as zeros.
  if (engine == nullptr || source == nullptr || destination == nullptr) return -1;
  if (IsTenBit(engine))
    return CM_ConvertScanlineWide(engine, source, destination, lead, count, trail, format, variant, objectId);
  if (format > CM_FORMAT_BGR) format = CM_FORMAT_RGB;
  // The source contains the lead pixels too, so they are skipped: a lead of 5 is 20 bytes in
  // format 1 and 15 in the others.
  const BYTE* from = source + CmPixelBytes(format) * lead;
  if (!IsColour(engine)) {
    std::memset(destination, 0, lead);
    BYTE* out = destination + lead;
    // The gray values are written first and the curve is then applied to them in place, so the
    // order matters.
    engine->GrayScanFn(engine, from, out, count, format, variant);
    const Target t = WithKernels(engine, Resolve(engine, objectId));
    if (const BYTE* curve = t.ctx->GrayLuts[t.slot])
      for (DWORD i = 0; i < count; ++i) out[i] = curve[out[i]];
    std::memset(out + count, 0, trail);
    return 0;
  }
  const Target t = WithKernels(engine, Resolve(engine, objectId));
  std::memset(destination, 0, 4 * static_cast<SIZE_T>(lead));
  BYTE* out = destination + 4 * static_cast<SIZE_T>(lead);
  if (t.ctx->ScanKernels[t.slot] != nullptr)
    t.ctx->ScanKernels[t.slot](t.ctx, from, out, count, format, variant, t.slot);
  std::memset(out + 4 * static_cast<SIZE_T>(count), 0, 4 * static_cast<SIZE_T>(trail));
  return 0;
}

LONG CM_ConvertScanlineWide(LutEngine* engine, const BYTE* source, BYTE* destination, DWORD lead, DWORD count,
                            DWORD trail, DWORD format, DWORD variant, DWORD objectId) {
  if (engine == nullptr || source == nullptr || destination == nullptr || !IsColour(engine)) return -1;
  if (format > CM_FORMAT_BGR) format = CM_FORMAT_RGB;
  const Target t = WithKernels(engine, Resolve(engine, objectId));
  const BYTE* from = source + CmPixelBytes(format) * lead;
  std::memset(destination, 0, 8 * static_cast<SIZE_T>(lead));
  BYTE* out = destination + 8 * static_cast<SIZE_T>(lead);
  // Eight-bit scan kernels write four bytes per pixel and would not fit the eight-byte layout, so
  // such an engine gets a zeroed line and still returns 0.
  if (IsTenBit(engine) && t.ctx->ScanKernels[t.slot] != nullptr) {
    t.ctx->ScanKernels[t.slot](t.ctx, from, out, count, format, variant, t.slot);
  } else {
    std::memset(out, 0, 8 * static_cast<SIZE_T>(count));
  }
  std::memset(out + 8 * static_cast<SIZE_T>(count), 0, 8 * static_cast<SIZE_T>(trail));
  return 0;
}

LONG CM_ConvertChannelValue(LutEngine* engine, DWORD grayLevel, DWORD objectId) {
  if (engine == nullptr) return -1;
  const Target t = WithKernels(engine, Resolve(engine, objectId));
  PFN_CmChannelValue kernel = t.ctx->ChannelValueKernels[t.slot];
  // Levels above 255 are treated as 255 before the kernel sees them. A slot without a kernel gives
  // 0, whereas -1 means there is no engine.
  return kernel != nullptr ? static_cast<LONG>(kernel(t.ctx, std::min<DWORD>(grayLevel, 255), t.slot)) : 0;
}

BOOL CM_ConvertChannelScanline(LutEngine* engine, const BYTE* source, void* destination, DWORD lead, DWORD count,
                               DWORD trail, DWORD objectId) {
  if (engine == nullptr || source == nullptr || destination == nullptr) return FALSE;
  const Target t = WithKernels(engine, Resolve(engine, objectId));
  PFN_CmChannelScan kernel = t.ctx->ChannelScanKernels[t.slot];
  // Lead and trail go to the kernel, unlike in the colour scanlines, where they are cleared here.
  return kernel != nullptr ? kernel(t.ctx, source, destination, lead, count, trail, t.slot) : FALSE;
}

// A null value pointer turns the call into a test of whether the id is listed. When the id is not
// found, value holds 0.
BOOL CM_GetObjectValue(LutEngine* engine, DWORD objectId, DWORD resolution, WORD* value) {
  if (value != nullptr) *value = 0;
  if (engine == nullptr || engine->ObjectTable == nullptr) return FALSE;
  for (DWORD i = 0; i < engine->ObjectTable->Count; ++i) {
    const CmObjectEntry& e = engine->ObjectTable->Entries[i];
    // The whole 16-bit id must match; the type and size search of Resolve does not apply here.
    if (e.Id != (objectId & 0xFFFF)) continue;
    if (value != nullptr) {
      const DWORD v = resolution == 300    ? e.Value300
                      : resolution == 600  ? e.Value600
                      : resolution == 1200 ? e.Value1200
                                           : e.ValueOther;
      *value = static_cast<WORD>(v);
    }
    return TRUE;
  }
  return FALSE;
}

// The return value tells whether the id could be classified, the answer itself is in passes: a
// known id that fails the test returns TRUE with passes at 0.
BOOL CM_TestObjectProperty(LutEngine* engine, DWORD objectId, DWORD test, DWORD* passes) {
  if (engine == nullptr || passes == nullptr) return FALSE;
  const DWORD id = objectId & 0xFFFF;
  DWORD cls;
  if ((id & 0x7FFF) < kPlainIdLimit) {
    cls = id & kTypeMask;
  } else {
    const CmObjectEntry* found = nullptr;
    if (engine->ObjectTable != nullptr)
      for (DWORD i = 0; i < engine->ObjectTable->Count && found == nullptr; ++i)
        if (engine->ObjectTable->Entries[i].Id == id) found = &engine->ObjectTable->Entries[i];
    if (found == nullptr) {
      *passes = 0;
      return FALSE;
    }
    // Listed objects are judged by the type they take their conversion from, not by the low bits
    // of their id.
    cls = found->SourceType;
  }
  // Tests 0 and 4 are aliases of test 1, so their own entries in the table are not read.
  if (test == 0 || test == 4) test = 1;
  // Bit c of each mask: class c passes the test.
  static constexpr BYTE kPassing[10] = {0, 0x3, 0x1, 0, 0, 0x2, 0x4, 0x5, 0x6, 0x7};
  // Test 8 has mask 0x6, bits 1 and 2, so classes 1 and 2 pass and class 0 fails. Tests from 10 up
  // pass nothing, nor does a source type of 3 or more, which is ruled out before the shift.
  const BYTE mask = test < 10 ? kPassing[test] : 0;
  *passes = cls < 3 && (mask & (1u << cls)) != 0 ? 1 : 0;
  return TRUE;
}
