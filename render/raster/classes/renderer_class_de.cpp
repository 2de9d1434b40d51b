/*
 * Runs pages for two sibling renderer classes, D and E, through the function table of a loaded
 * page module. Enabling the surface loads the module, builds the callback set, sizes the band
 * buffer, creates the module surface and last the engine's device surface, with everything kept in
 * one RendererStateDE. Starting a page passes the rotation on; each next-band call has the module
 * render one or more buffer bands, emits them and answers where the engine draws next. Disabling
 * releases it all in reverse dependency order. A Variant picks the few steps where E differs, and
 * E also cuts blits from very large sources into strips.
 */
#include "render/raster/classes/renderer_class_de.h"

#include <algorithm>
#include <cstring>

#include "core/colour/halftone_interface.h"
#include "core/device/device_surface.h"
#include "core/device/pdev.h"
#include "core/entry/function_cast.h"
#include "core/services/driver_services.h"
#include "plat/engine_draw.h"
#include "plat/engine_objects.h"
#include "plat/engine_services.h"
#include "plat/engine_types.h"
#include "plat/heap.h"
#include "plat/kernel.h"
#include "render/raster/band_setup.h"
#include "render/raster/classes/renderer_class_names.h"
#include "render/raster/classes/renderer_classes.h"
#include "render/raster/classes/request_module.h"
#include "render/raster/common_methods.h"
#include "render/raster/drawn_bounds.h"
#include "render/raster/module_loader.h"
#include "render/raster/page_module_methods.h"
#include "render/raster/pattern_conversion.h"
#include "render/raster/renderer_request.h"

namespace {

// The colour and gray bits also occur in the records' last field, so they take part in choosing a
// record; the auto bit does not occur there and is removed before the lookup.
constexpr DWORD kModeAuto = 0x40;
constexpr DWORD kModeColour = 0x20;
constexpr DWORD kModeGray = 0x10;
constexpr DWORD kPropBlackMarking = 0x20046;
constexpr DWORD kRenderValueModeFlag = 0x100;
constexpr DWORD kEngineCallbackBit = 0x1000000;
constexpr DWORD kColourCallbackBit = 0x4000000;
// The engine's surface has this format whatever depth the chosen record has; the module's own
// depth comes from the mode id given at creation.
constexpr ULONG kDeviceSurfaceFormat = BMF_24BPP;
constexpr SIZE_T kBandBufferCap = 0x1000000;
constexpr LONG kDefaultGranularity = 8;
constexpr LONG kBandRowsLimit = 256;
constexpr FLOAT kLineScaleUnit = 0.0625f;
// Each buffer row also has room for this many bits per pixel, beside the colour planes.
constexpr DWORD kAttributeBits = 4;
// An edge over 0x1FF00 (130816) drops to 0x10000 (65536), not to the limit itself. The turned edge
// is held at 0x7F00 (32512).
constexpr LONG kLongEdgeLimit = 0x1FF00;
constexpr LONG kLongEdgeCut = 0x10000;
constexpr LONG kTurnedEdgeLimit = 0x7F00;
constexpr ULONGLONG kSurfacePixelLimit = 0xFFFFFF00ull;
constexpr DWORD kHalftoneTypes = 3;  // object types 1, 4 and 2, in table order
constexpr DWORD kAuxColourValid = 0x80000000;

// Both classes share these eight rows and differ just in the module name. The last number carries
// the colour-use bit: 0x418 contains kModeGray (0x10), 0x428 contains kModeColour (0x20). Modes 3
// to 8, the rows below 8 bits, are those that get halftone tables when the surface is enabled.
#define DE_ROWS(module)                                                                                      \
  {module, "QRD_InitInterface", 1, 1, 8, 1, 0x418}, {module, "QRD_InitInterface", 2, 1, 24, 1, 0x428},       \
      {module, "QRD_InitInterface", 6, 1, 1, 1, 0x411}, {module, "QRD_InitInterface", 3, 4, 1, 1, 0x421},    \
      {module, "QRD_InitInterface", 7, 1, 2, 1, 0x412}, {module, "QRD_InitInterface", 4, 4, 2, 1, 0x422},    \
      {module, "QRD_InitInterface", 8, 1, 4, 1, 0x414}, {                                                    \
    module, "QRD_InitInterface", 5, 4, 4, 1, 0x424                                                           \
  }

const RendererModuleRecord kRecordsD[] = {DE_ROWS("KYMB4HRU.DLL")};
const RendererModuleRecord kRecordsE[] = {DE_ROWS("KYMB4HRW.DLL")};
#undef DE_ROWS

// Renderer methods have fixed signatures with no room for the class, so thin D and E wrappers pass
// one of these two constants to the shared code.
struct Variant {
  bool bExtended;  // class E
};
constexpr Variant kD = {false};
constexpr Variant kE = {true};

RendererStateDE* StateDE(PDEV* pdev) { return reinterpret_cast<RendererStateDE*>(Rnd_State(pdev)); }

// Gives null for no state, no table, an index past the end or an entry the module left empty, so
// callers test the result before the call. This also makes it usable while a surface is only
// partly set up.
template <typename F>
F ModuleEntry(const RendererStateDE* state, DWORD iEntry) {
  if (state == nullptr || state->apfnModule == nullptr || iEntry >= QRD_ENTRY_COUNT) return nullptr;
  return EntryAs<F>(state->apfnModule[iEntry]);
}

// Tells the class from the record's module name, for callers that have the state but no Variant.
// Changing a module name in the records therefore also changes which free routine is used.
bool IsExtended(const RendererStateDE* state) {
  return std::strncmp(state->head.record.szModule, RNDE_MODULE_NAME, RND_MODULE_NAME_BYTES) == 0;
}

bool Quarter(LONG lOrientation) { return lOrientation == 90 || lOrientation == 270; }

// Angles other than 90, 180 and 270 count as unrotated.
DWORD RotationCode(LONG lDegrees) {
  switch (lDegrees) {
    case 90: return QRD_ROTATION_90;
    case 180: return QRD_ROTATION_180;
    case 270: return QRD_ROTATION_270;
    default: return QRD_ROTATION_0;
  }
}

// Adds 180 degrees and wraps at 360, so 270 becomes 90. An angle that is not a quarter step is
// returned unchanged.
LONG HalfTurned(LONG lDegrees) {
  switch (lDegrees) {
    case 0: return 180;
    case 180: return 0;
    case 90: return 270;
    case 270: return 90;
    default: return lDegrees;
  }
}

// Zeroed memory matters to the callers: empty module entries read as null, and a half-filled tile
// table can be freed by skipping its zero slots.
void* HeapZeroed(PDEV* pdev, SIZE_T cb) { return HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, cb); }

// Clearing the pointer lets the release path run again, or run on a state that was only partly
// built, without a double free.
template <typename T>
void HeapReleaseAndClear(PDEV* pdev, T*& p) {
  if (p != nullptr) HeapFree(pdev->hHeap, 0, p);
  p = nullptr;
}

ULONGLONG AvailablePhysical() {
  MEMORYSTATUS status{};
  status.dwLength = sizeof(status);
  GlobalMemoryStatus(&status);
  return status.dwAvailPhys;
}

// ---- class D's halftone tables: {count, 1, tile pointers}; a tile {width, height, cell size, cells}

HalftoneInterface* HalftoneOf(const RendererStateDE* state) {
  // Any missing link on the way to the halftone engine gives null, which ScreenExport turns into
  // -1 and BuildHalftoneTablesD into a failure.
  const ModuleCallbackSet* set = state->pCallbacks;
  if (set == nullptr || set->pColour == nullptr || set->pColour->pContext == nullptr) return nullptr;
  return static_cast<HalftoneInterface*>(set->pColour->pContext->session.pHalftoneEngine);
}

// Selects the halftone class mapped to the object type, then exports its screen.
// BuildHalftoneTablesD calls it twice for each type: with a null buffer to learn the size, then
// with a buffer of that size. The class is set anew each time because the three types share one
// engine.
LONG ScreenExport(const RendererStateDE* state, DWORD dwType, BYTE* pbBuffer) {
  HalftoneInterface* ht = HalftoneOf(state);
  if (ht == nullptr) return -1;
  const ColourContext* ctx = state->pCallbacks->pColour->pContext;
  ht->entries.pfnSetClass(ht, static_cast<LONG>(ctx->pfnMapId(dwType)), 0);
  return ht->entries.pfnExportScreen(ht, pbBuffer, 0);
}

// Reads a little-endian word byte by byte, so the export needs no alignment: bytes 0C 00 00 00
// give 12.
DWORD Word(const BYTE* pb) {
  return static_cast<DWORD>(pb[0]) | static_cast<DWORD>(pb[1]) << 8 | static_cast<DWORD>(pb[2]) << 16 |
         static_cast<DWORD>(pb[3]) << 24;
}

// Sits at the start of each tile's heap block with the cells directly after it, so one free
// releases both.
struct TileHeader {
  DWORD cx;
  DWORD cy;
  DWORD cbCell;
};

// Word 0 is the count and tile pointers start at word 2. Zero slots are skipped because the parser
// calls this on a table it has filled only up to the bad item.
void FreeTableD(PDEV* pdev, PVOID table) {
  if (table == nullptr) return;
  auto* words = static_cast<ULONG_PTR*>(table);
  for (ULONG_PTR i = 0; i < words[0]; ++i) {
    if (words[2 + i] != 0) HeapFree(pdev->hHeap, 0, reinterpret_cast<PVOID>(words[2 + i]));
  }
  HeapFree(pdev->hHeap, 0, table);
}

// Turns an exported screen into class D's table. The export has a 12-byte header with the item
// count at offset 8; each item has a 28-byte header with its size at 0, cell size at 16, width at
// 20 and height at 24, then the cells. An 8 by 8 tile of one-byte cells thus needs an item of at
// least 28 + 64 = 92 bytes. Bad input or a failed allocation frees what was built and gives null.
PVOID TableFromExportD(PDEV* pdev, const BYTE* pb, LONG cb, bool bMono) {
  constexpr LONG kHeaderBytes = 12, kItemHeader = 28;
  if (pb == nullptr || cb < kHeaderBytes) return nullptr;
  const DWORD cItems = Word(pb + 8);
  // Bounds the count before it sizes an allocation; as an item takes at least 28 bytes, a count
  // above the export's byte length cannot be real.
  if (cItems == 0 || cItems > static_cast<DWORD>(cb)) return nullptr;
  auto* table = static_cast<ULONG_PTR*>(HeapZeroed(pdev, (2 + SIZE_T{cItems}) * sizeof(ULONG_PTR)));
  if (table == nullptr) return nullptr;
  table[0] = cItems;
  table[1] = 1;
  LONGLONG at = kHeaderBytes;
  for (DWORD i = 0; i < cItems; ++i) {
    // The item header has to lie inside the export before its words are read.
    if (at + kItemHeader > cb) return FreeTableD(pdev, table), nullptr;
    const BYTE* item = pb + at;
    const DWORD cbItem = Word(item), cbCell = Word(item + 16), cx = Word(item + 20), cy = Word(item + 24);
    const ULONGLONG cbCells = static_cast<ULONGLONG>(cx) * cy * cbCell;
    if (cbItem < static_cast<DWORD>(kItemHeader) || at + static_cast<LONGLONG>(cbItem) > cb ||
        static_cast<ULONGLONG>(kItemHeader) + cbCells > cbItem || cbCell == 0) {
      return FreeTableD(pdev, table), nullptr;
    }
    auto* tile = static_cast<BYTE*>(HeapZeroed(pdev, sizeof(TileHeader) + cbCells));
    if (tile == nullptr) return FreeTableD(pdev, table), nullptr;
    const TileHeader header = {cx, cy, cbCell};
    std::memcpy(tile, &header, sizeof(header));
    BYTE* cells = tile + sizeof(TileHeader);
    const BYTE* src = item + kItemHeader;
    // Walks cell by cell because a mono device reverses the bytes within a cell, not across the
    // tile. With two-byte cells, {10, 200} becomes {54, 244}: 254 - 200 first, then 254 - 10.
    for (ULONGLONG c = 0; c < cbCells; c += cbCell) {
      for (DWORD k = 0; k < cbCell; ++k) {
        // A mono device takes each cell's bytes the other way round, as paper-to-ink levels.
        cells[c + k] = bMono ? static_cast<BYTE>(254 - src[c + cbCell - 1 - k]) : src[c + k];
      }
    }
    table[2 + i] = reinterpret_cast<ULONG_PTR>(tile);
    // Steps by the item's stated size, not by the bytes used, so padding after the cells is
    // skipped.
    at += cbItem;
  }
  return table;
}

// Class E's tables are released by the routine paired with the one that built them. For class D
// the slots are cleared too, so a second call finds nothing to free.
void FreeHalftoneTables(PDEV* pdev, RendererStateDE* state) {
  if (IsExtended(state)) {
    RndA_FreeHalftoneTables(pdev, state);
    return;
  }
  for (DWORD i = 0; i < kHalftoneTypes; ++i) {
    FreeTableD(pdev, state->apHalftone[i]);
    state->apHalftone[i] = nullptr;
  }
}

// Builds all three tables or none: the first failure ends the loop and the tables already made are
// freed.
BOOL BuildHalftoneTablesD(PDEV* pdev, RendererStateDE* state) {
  constexpr DWORD kTypes[kHalftoneTypes] = {1, 4, 2};
  const bool bMono = !pdev->bColor;
  BOOL bResult = TRUE;
  for (DWORD i = 0; i < kHalftoneTypes && bResult; ++i) {
    const LONG cb = ScreenExport(state, kTypes[i], nullptr);
    if (cb <= 0) {
      bResult = FALSE;
      break;
    }
    auto* buffer = static_cast<BYTE*>(HeapZeroed(pdev, static_cast<SIZE_T>(cb)));
    if (buffer == nullptr) {
      bResult = FALSE;
      break;
    }
    const LONG cbFilled = ScreenExport(state, kTypes[i], buffer);
    // The second export may return fewer bytes than the first announced, and just those are
    // parsed; a count above the buffer size is refused.
    state->apHalftone[i] = cbFilled > 0 && cbFilled <= cb ? TableFromExportD(pdev, buffer, cbFilled, bMono) : nullptr;
    HeapFree(pdev->hHeap, 0, buffer);
    if (state->apHalftone[i] == nullptr) bResult = FALSE;
  }
  if (!bResult) FreeHalftoneTables(pdev, state);
  return bResult;
}

// ---- methods

const RendererModuleRecord* InitDE(PDEV* pdev, DWORD flMode, const RendererModuleTable* table,
                                   const RendererModuleTable* own) {
  RendererStateDE* state = StateDE(pdev);
  if (state == nullptr) return nullptr;
  // Until the surface is enabled ModuleEntry must find no table, so module calls before that are
  // skipped.
  state->apfnModule = nullptr;
  state->bColourCallback = (flMode & kColourCallbackBit) != 0 ? 1 : 0;
  state->bEngineCallback = (flMode & kEngineCallbackBit) != 0 ? 1 : 0;
  // Auto is remembered in the state and then cleared, so 0x468 is looked up as 0x428. Without
  // auto, colour wins when its bit is set and anything else counts as gray. RndDE_NextBand uses
  // the stored value to decide whether a page is monochrome.
  if (flMode & kModeAuto) {
    state->dwColourUseMode = kModeAuto;
    flMode &= ~kModeAuto;
  } else {
    state->dwColourUseMode = (flMode & kModeColour) ? kModeColour : kModeGray;
  }
  DWORD dwBlack = 0;
  // Needs both a successful read and the value 1. Enabling the surface can still switch this on
  // from the request, but does not switch it off.
  state->bBlackMarking =
      SVC_GetDevmodeProperty(pdev, kPropBlackMarking, &dwBlack, sizeof(dwBlack)) && dwBlack == 1 ? 1 : 0;
  return Rnd_FindModuleRecord(table != nullptr ? table : own, flMode);
}

const RendererModuleRecord* RndD_Init(PDEV* pdev, DWORD flMode, const RendererModuleTable* table) {
  return InitDE(pdev, flMode, table, &kRndDRecords);
}

const RendererModuleRecord* RndE_Init(PDEV* pdev, DWORD flMode, const RendererModuleTable* table) {
  return InitDE(pdev, flMode, table, &kRndERecords);
}

// The order matters. The module surface goes first, while its code, function table, callback set
// and band buffer still exist; the library is unloaded after that call, and the table is freed
// last. Null checks and cleared pointers let each failure path in EnableSurfaceDE use it at any
// stage. Halftone tables are not covered, so callers that have built them free them separately.
void ReleaseSurface(PDEV* pdev, RendererStateDE* state) {
  if (state->hModuleSurface != nullptr) {
    if (auto del = ModuleEntry<PFN_QrdDeleteSurface>(state, QRD_ENTRY_DELETE_SURFACE)) del(state->hModuleSurface);
  }
  state->hModuleSurface = nullptr;
  state->band.dhsurf = nullptr;
  Rnd_FreeCallbackSet(pdev, state->pCallbacks);
  state->pCallbacks = nullptr;
  HeapReleaseAndClear(pdev, state->pbBandBuffer);
  if (state->hModule != nullptr) FreeLibrary(state->hModule);
  state->hModule = nullptr;
  HeapReleaseAndClear(pdev, state->apfnModule);
}

HSURF EnableSurfaceDE(PDEV* pdev, SurfaceRequest* request, const Variant& variant) {
  RendererStateDE* state = StateDE(pdev);
  if (state == nullptr || request == nullptr) return nullptr;
  RendererStateHead& head = state->head;
  const RendererModuleRecord& record = head.record;

  // Kept in the state at once, so that ReleaseSurface can free it on the later failure paths.
  state->apfnModule = static_cast<PFN*>(HeapZeroed(pdev, QRD_ENTRY_COUNT * sizeof(PFN)));
  if (state->apfnModule == nullptr) return nullptr;
  state->hModule = variant.bExtended ? Rnd_LoadRequestedModule(pdev, request, RND_REQUEST_FIRST_MODULE)
                                     : Rnd_LoadModule(pdev);
  const DWORD dwVersion = variant.bExtended ? QRD_VERSION_EXTENDED : QRD_VERSION_PAGE_MODULE;
  // This slot carries a version number cast to a pointer, not a function, and is set before the
  // init call so that the module receives it with the table.
  state->apfnModule[QRD_ENTRY_VERSION] = reinterpret_cast<PFN>(static_cast<ULONG_PTR>(dwVersion));
  auto init = state->hModule != nullptr
                  ? EntryAs<PFN_QrdInitInterface>(reinterpret_cast<PFN>(GetProcAddress(state->hModule, QRD_INIT_ENTRY)))
                  : nullptr;
  if (init == nullptr || !init(state->apfnModule)) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }

  const DWORD flRequest = request->flRenderMode;
  // The request turns black marking on only when it also asks for gray. Both this and the colour
  // callback flag add to what RndD_Init or RndE_Init stored.
  if ((flRequest & RND_REQ_FLAG_GRAY) && (flRequest & RND_REQ_FLAG_BLACK_MARKING)) state->bBlackMarking = 1;
  if (flRequest & RND_REQ_FLAG_COLOUR_CALLBACK) state->bColourCallback = 1;
  // Has to come before the module surface is created, which takes the set as an argument, and
  // before class E reads its mode code and colour values from it.
  state->pCallbacks = Rnd_BuildCallbackSet(pdev, state->bColourCallback, state->bEngineCallback);
  if (state->pCallbacks == nullptr) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }

  state->page.dwCleared = 0;
  state->page.dwModeCode = variant.bExtended ? ClrCb_GetModeCode(state->pCallbacks)
                                             : RndD_ModeCode(SVC_GetDevmodeProperty40005(pdev));
  const LONG lOrientation = Rnd_RequestWord(request, RND_REQ_ORIENTATION);
  const SIZEL sizlPage = {static_cast<LONG>(request->cx), static_cast<LONG>(request->cy)};
  if (sizlPage.cx <= 0 || sizlPage.cy <= 0) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  // Across runs along a buffer row and along counts the rows, so a quarter turn swaps the page's
  // edges: a 5100 by 6600 page at 90 degrees is 6600 across and 5100 along.
  state->cxAcross = Quarter(lOrientation) ? sizlPage.cy : sizlPage.cx;
  state->cyAlong = Quarter(lOrientation) ? sizlPage.cx : sizlPage.cy;
  state->page.dwRotationCode = RotationCode(lOrientation);

  const RndDEBandRows rows =
      RndDE_ComputeBandRows(record.wBitsPerPixel, record.wPlanes, state->cxAcross,
                            Rnd_RequestWord(request, RND_REQ_BAND_EXTENT),
                            Rnd_RequestWord(request, RND_REQ_ROW_GRANULARITY), AvailablePhysical());
  if (rows.cRows <= 0 || rows.cbBuffer == 0) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  state->pbBandBuffer = static_cast<BYTE*>(HeapZeroed(pdev, rows.cbBuffer));
  if (state->pbBandBuffer == nullptr) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  // Comes after the allocation but can only lower the row count, so the buffer stays large enough.
  const RndDESurfaceSize surface = RndDE_LimitSurface(sizlPage, lOrientation, rows.cRows);
  state->cBandRows = surface.cBandRows;
  // These hold the size of the engine's surface, not of the band buffer. RndDE_NextBand derives
  // from them how many buffer bands one engine band covers.
  head.cxBand = surface.sizl.cx;
  head.cyBand = surface.sizl.cy;

  QrdCreationParameters params{};
  params.dwRotationCode = state->page.dwRotationCode;
  params.dwPageWord = state->page.dwCleared;
  params.dwModeCode = state->page.dwModeCode | ((flRequest & RND_REQ_FLAG_RENDER_VALUE) ? kRenderValueModeFlag : 0);
  const WORD wRenderValue = static_cast<WORD>(SVC_GetDevmodeResolution(pdev));
  for (WORD& w : params.awRenderValue) w = wRenderValue;
  if (variant.bExtended) {
    // Packs B above A and shifts the pair up four bits: B = 1 and A = 2 give 0x00100020.
    params.dwColourValues = ((static_cast<DWORD>(ClrCb_GetSpecialValueB(state->pCallbacks)) << 16) |
                             ClrCb_GetSpecialValueA(state->pCallbacks))
                            << 4;
  }
  auto create = ModuleEntry<PFN_QrdCreateSurface>(state, QRD_ENTRY_CREATE_SURFACE);
  // The create entry takes the size by pointer, so it gets a copy and the size used for the
  // engine's surface below stays as computed.
  SIZEL sizl = surface.sizl;
  state->hModuleSurface = create != nullptr ? create(state->pbBandBuffer, &sizl, record.dwModeId,
                                                     static_cast<DWORD>(state->cBandRows), state->pCallbacks, &params)
                                            : nullptr;
  if (state->hModuleSurface == nullptr) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  // With this flag the request takes a surface only if it spans the whole page length; one that
  // RndDE_LimitSurface shortened is torn down again.
  if ((flRequest & RND_REQ_FLAG_EXACT_BAND) && surface.bBanded) {
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  state->bColourInfoValid = (flRequest & RND_REQ_FLAG_NO_COLOUR_INFO) == 0 ? 1 : 0;
  state->band.dhsurf = state->hModuleSurface;

  // The range has to match the one in RndDE_DisableSurface, or tables would be left behind. A
  // failed build does not fail the surface: the module is then simply not given any tables.
  if (record.dwModeId >= 3 && record.dwModeId <= 8) {
    const BOOL bTables = variant.bExtended ? RndA_BuildHalftoneTables(pdev, state) : BuildHalftoneTablesD(pdev, state);
    if (bTables) {
      if (auto tables = ModuleEntry<PFN_QrdSetHalftoneTables>(state, QRD_ENTRY_SET_HALFTONE_TABLES)) {
        tables(state->hModuleSurface, state->apHalftone[0], state->apHalftone[1], state->apHalftone[2],
               variant.bExtended ? state->pHalftoneExtra : nullptr);
      }
    }
  }

  RendererBandState band{};
  band.cbSize = sizeof(RendererBandState);
  // Counts buffer bands rounded up: 6600 rows in bands of 256 give (6600 + 255) / 256 = 26, the
  // last one partly used. This flag speaks of the buffer; surface.bBanded speaks of the engine's
  // surface, and the two can differ.
  if (state->cBandRows < state->cyAlong) {
    band.bBanded = 1;
    band.cBands = static_cast<LONG>((static_cast<LONGLONG>(state->cyAlong) + state->cBandRows - 1) / state->cBandRows);
    band.ptlStep = {0, state->cBandRows};
  } else {
    band.cBands = 1;
    band.ptlStep = {0, state->cyAlong};
  }
  band.lReserved = 1;
  band.lRotation = lOrientation;
  band.cxPage = state->cxAcross;
  band.cyPage = state->cyAlong;
  Rnd_SetBandState(&head, &band);

  const LONG lDivisor = Rnd_RequestWord(request, RND_REQ_LEVEL_DIVISOR);
  // The level is the resolution divided by the request's divisor, so 600 with a divisor of 150
  // gives 4. A zero divisor gives level 0 and avoids the division.
  Rnd_SetPatternLevel(pdev, lDivisor != 0 ? static_cast<LONG>(SVC_GetDevmodeResolution(pdev) / static_cast<DWORD>(lDivisor)) : 0);

  // Created last, so its failure path is the one that has to drop the halftone tables as well as
  // the module's resources.
  HSURF hsurf = EngCreateDeviceSurface(state->hModuleSurface, surface.sizl, kDeviceSurfaceFormat);
  if (hsurf == nullptr) {
    FreeHalftoneTables(pdev, state);
    ReleaseSurface(pdev, state);
    return nullptr;
  }
  // The caller gets back the buffer's dimensions, across by band rows, in place of the page size
  // it passed in.
  request->cx = static_cast<DWORD>(state->cxAcross);
  request->cy = static_cast<DWORD>(state->cBandRows);
  if (surface.bBanded) EngMarkBandingSurface(hsurf);
  if (variant.bExtended && !surface.bBanded) {
    // The scale counts sixteenths, so 8 gives 0.5. Zero leaves the present line scale alone.
    if (const DWORD dwScale = Rnd_RequestLineScale(request)) head.eLineScale = static_cast<FLOAT>(dwScale) * kLineScaleUnit;
  }
  return hsurf;
}

HSURF RndD_EnableSurface(PDEV* pdev, SurfaceRequest* request) { return EnableSurfaceDE(pdev, request, kD); }
HSURF RndE_EnableSurface(PDEV* pdev, SurfaceRequest* request) { return EnableSurfaceDE(pdev, request, kE); }

// Does nothing without a state. The halftone tables go first, as ReleaseSurface does not free
// them.
void RndDE_DisableSurface(PDEV* pdev) {
  RendererStateDE* state = StateDE(pdev);
  if (state == nullptr) return;
  if (state->head.record.dwModeId >= 3 && state->head.record.dwModeId <= 8) FreeHalftoneTables(pdev, state);
  ReleaseSurface(pdev, state);
  Rnd_FreePatternBuffers(pdev);
}

// The page's angle is the surface orientation, turned by a further 180 degrees when the half-turn
// flag is set.
LONG PageRotation(const RendererStateDE* state) {
  const LONG lOrientation = state->head.lSurfaceOrientation;
  return state->head.bHalfTurn ? HalfTurned(lOrientation) : lOrientation;
}

// Stores the rotation twice: in degrees, which RndDE_NextBand uses to place the next origin, and
// as the module's code, which it uses to pick the band's extent. The module is told before the
// page state is reset.
BOOL RndDE_StartPage(PDEV* pdev, SURFOBJ*) {
  RendererStateDE* state = StateDE(pdev);
  if (state == nullptr) return FALSE;
  const LONG lRotation = PageRotation(state);
  state->head.band.lRotation = lRotation;
  state->page.dwRotationCode = RotationCode(lRotation);
  if (auto rotate = ModuleEntry<PFN_QrdSetRotation>(state, QRD_ENTRY_SET_ROTATION)) {
    rotate(state->hModuleSurface, state->page.dwRotationCode);
  }
  return Rnd_ResetPage(pdev);
}

BOOL RndDE_NextBand(PDEV* pdev, SURFOBJ*, POINTL* pptlOrigin) {
  RendererStateDE* state = StateDE(pdev);
  if (state == nullptr || pptlOrigin == nullptr || state->cBandRows <= 0) return FALSE;
  RendererBandState& band = state->head.band;
  const DWORD dwCode = state->page.dwRotationCode;
  // The extent of one engine band along the page. It usually spans several buffer bands, so n is
  // the number of buffer bands to render in this call.
  const LONG e = (dwCode == QRD_ROTATION_270 || dwCode == QRD_ROTATION_90) ? state->head.cxBand : state->head.cyBand;
  LONG n = static_cast<LONG>((static_cast<LONGLONG>(e) + state->cBandRows - 1) / state->cBandRows);
  const LONG cLeft = band.cBands - band.iBand;
  POINTL ptlNext;
  LONG p = 0;
  // More page remains when n is below the bands left. For 140000 rows at 0 degrees with 256-row
  // bands, the surface is 65536 rows, n is 256 and there are 547 bands: the first two calls return
  // origins 65536 and 131072, and the third renders the last 35 and returns (-1, -1).
  if (n < cLeft) {
    p = band.ptlCurrent.y + e;
    // At 90 and 180 degrees the page is taken from its far end, so the origin counts down. With
    // 140000 rows, a surface of 32512 and p = 32512, 180 degrees gives y = 74976.
    switch (band.lRotation) {
      case 90: ptlNext = {state->cyAlong - e - p, 0}; break;
      case 180: ptlNext = {0, state->cyAlong - e - p}; break;
      case 270: ptlNext = {p, 0}; break;
      default: ptlNext = {0, p}; break;
    }
  } else {
    ptlNext = {-1, -1};
    n = cLeft;
  }

  BOOL bResult = FALSE;
  DWORD dwLocal = 0;
  auto begin = ModuleEntry<PFN_QrdBeginPageOutput>(state, QRD_ENTRY_BEGIN_PAGE_OUTPUT);
  auto accept = ModuleEntry<PFN_QrdAcceptPageInformation>(state, QRD_ENTRY_ACCEPT_PAGE_INFORMATION);
  auto render = ModuleEntry<PFN_QrdRenderNextBand>(state, QRD_ENTRY_RENDER_NEXT_BAND);
  // Saved so that the index ends exactly n further on, whatever the emitting calls do to it and
  // even if rendering stops early.
  const LONG iBandBefore = band.iBand;
  // The module fills in the page information here and gets it back in the accept call, which must
  // succeed before any band is rendered. If begin is absent or fails, no band is emitted and the
  // call returns FALSE.
  if (begin != nullptr && begin(state->hModuleSurface, &state->page, &dwLocal)) {
    switch (state->dwColourUseMode) {
      case kModeAuto:
        // In auto mode the module's own finding decides, and it is cleared before the page
        // information goes back to the module. The other modes ignore it.
        state->bPageMonochrome = state->page.dwMonochrome != 0 ? 1 : 0;
        state->page.dwMonochrome = 0;
        break;
      case kModeColour: state->bPageMonochrome = 0; break;
      default: state->bPageMonochrome = 1; break;
    }
    if (accept != nullptr && render != nullptr && accept(state->hModuleSurface, &state->page)) {
      bResult = TRUE;
      for (LONG i = 0; i < n && bResult; ++i) {
        // Fills the band description, colour surface and colour flags that the ink bounds and
        // auxiliary surface methods read, so their answers hold for the latest band only.
        if (!render(state->hModuleSurface, &state->band, &state->bandColour, &state->flBandColour)) {
          bResult = FALSE;
          break;
        }
        const RECTL rclBand = {0, 0, state->cxAcross, state->cBandRows};
        // Marks the whole band as drawn before it is emitted, because RndD_GetInkBounds clips its
        // search to these bounds.
        Rnd_SetDrawnBounds(&state->head, &rclBand);
        POINTL ptlBand = {0, 0};
        if (!Rnd_EmitBand(pdev, &state->band, &ptlBand)) bResult = FALSE;
      }
    }
  }
  // The page moves on whatever the band's result: the next engine band starts after this one.
  band.ptlCurrent = {0, p};
  band.iBand = iBandBefore + n;
  *pptlOrigin = ptlNext;
  // Only when the engine will draw again does the module need the new position and rotation, and
  // it gets them before that drawing starts.
  if (ptlNext.x != -1 || ptlNext.y != -1) {
    if (auto notify = ModuleEntry<PFN_QrdBandNotify>(state, QRD_ENTRY_BAND_NOTIFY)) {
      notify(state->hModuleSurface, &band.ptlCurrent);
    }
    if (auto rotate = ModuleEntry<PFN_QrdSetRotation>(state, QRD_ENTRY_SET_ROTATION)) {
      rotate(state->hModuleSurface, state->page.dwRotationCode);
    }
  }
  return bResult;
}

BOOL RndE_GradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                       ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  // Refuses a surface that has no device behind it; the fill itself is left to the engine.
  if (Rnd_PdevOfSurface(psoDest) == nullptr) return FALSE;
  return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
}

// Class D's few-bit gray bands keep paper as set bits: ink is a zero bit.
bool ZeroBitSpan(const BYTE* row, LONG cbRow, DWORD cBits, LONG x0, LONG x1, LONG* pFirst, LONG* pEnd) {
  const LONG perByte = static_cast<LONG>(8 / cBits);
  x0 = std::max<LONG>(x0, 0);
  // Limits the span to pixels the row really holds, so the scan stays inside the row however wide
  // the caller's rectangle is.
  x1 = std::min<LONG>(x1, cbRow * perByte);
  const DWORD paper = (1u << cBits) - 1;
  bool bAny = false;
  for (LONG x = x0; x < x1; ++x) {
    // The leftmost pixel is in the high bits. At 2 bits, pixel 5 is the second in byte 1 and its
    // shift is 8 - 2 * 2 = 4. A pixel counts as paper only if all its bits are set, so a light
    // gray already counts as ink.
    const DWORD shift = 8 - cBits * static_cast<DWORD>(x % perByte + 1);
    if (((row[x / perByte] >> shift) & paper) == paper) continue;
    if (!bAny) *pFirst = x;
    *pEnd = x + 1;
    bAny = true;
  }
  return bAny;
}

BOOL RndD_GetInkBounds(PDEV* pdev, SURFOBJ* pso, RECTL* prclOut, const RECTL* prcl) {
  RendererStateDE* state = StateDE(pdev);
  if (state == nullptr || prclOut == nullptr) return FALSE;
  const DWORD dwMode = state->head.record.dwModeId;
  // Only the one-plane modes 6 to 8 use the inverted scan; other modes go to class E's method.
  if (dwMode < 6 || dwMode > 8) return RndE_GetInkBounds(pdev, pso, prclOut, prcl);
  *prclOut = {0, 0, 0, 0};
  RECTL cut{};
  if (!Rnd_ClipToDrawnBounds(pdev, pso, &cut, prcl)) return FALSE;
  const SURFOBJ& band = state->band;
  // The pitch may be negative for a bottom-up band: its size gives the row width, while the signed
  // value steps from row to row below.
  const LONG cbRow = band.lDelta < 0 ? -band.lDelta : band.lDelta;
  if (band.pvScan0 == nullptr || cbRow <= 0) return FALSE;
  // Left and right start at opposite extremes so that the first inked row replaces both. They
  // reach the caller only if some ink was found; otherwise the result is FALSE with an empty
  // rectangle.
  RECTL ink = {0x7FFFFFFF, 0, static_cast<LONG>(0x80000000), 0};
  bool bAny = false;
  const LONG cyRows = std::min(cut.bottom, band.sizlBitmap.cy);
  for (LONG y = std::max<LONG>(cut.top, 0); y < cyRows; ++y) {
    const BYTE* row = static_cast<const BYTE*>(band.pvScan0) + static_cast<LONG_PTR>(y) * band.lDelta;
    LONG first = 0, end = 0;
    if (!ZeroBitSpan(row, cbRow, state->head.record.wBitsPerPixel, cut.left, cut.right, &first, &end)) continue;
    if (!bAny) ink.top = y;
    ink.bottom = y + 1;
    ink.left = std::min(ink.left, std::max(first, cut.left));
    ink.right = std::max(ink.right, std::min(end, cut.right));
    bAny = true;
  }
  if (!bAny) return FALSE;
  *prclOut = ink;
  return TRUE;
}

// Copies out the last band's colour surface and translates its flags into a mask; 0 means no
// information. The parts do not overlap, so adding acts as combining: flags 0x7 give 0x80FFFFFF,
// and for class E flags 0x28 give 0x81000000. Flags 0x20 and 0x40 count only together with 0x8.
ULONG AuxSurfaceInfo(PDEV* pdev, SURFOBJ* pOut, bool bExtended) {
  RendererStateDE* state = StateDE(pdev);
  if (state == nullptr || pOut == nullptr || !state->bColourInfoValid) return 0;
  *pOut = state->bandColour;
  const DWORD fl = state->flBandColour;
  DWORD dwResult = kAuxColourValid;
  if (fl & 0x4) dwResult += 0xFF00;
  if (fl & 0x1) dwResult += 0xFF0000;
  if (fl & 0x2) dwResult += 0xFF;
  if (bExtended && (fl & 0x8)) {
    if (fl & 0x20) dwResult += 0x1000000;
    if (fl & 0x40) dwResult += 0x2000000;
  }
  return dwResult;
}

ULONG RndD_GetAuxSurfaceInfo(PDEV* pdev, SURFOBJ* pOut) { return AuxSurfaceInfo(pdev, pOut, false); }
ULONG RndE_GetAuxSurfaceInfo(PDEV* pdev, SURFOBJ* pOut) { return AuxSurfaceInfo(pdev, pOut, true); }

BOOL RndDE_SetShiftPoints(PDEV*, PVOID) { return TRUE; }

// ---- class E's blits of very large sources, in strips ----

constexpr ULONGLONG kStripBytes = 0xFA00000;

// Only sources with reachable bits and more than 250 MiB are cut. The pitch test also protects the
// division in StripLimitRows, which must not be called without this check.
bool NeedsStrips(const SURFOBJ* psoSrc) {
  return psoSrc != nullptr && psoSrc->pvScan0 != nullptr && psoSrc->lDelta != 0 && psoSrc->cjBits > kStripBytes;
}

// Rows of 100000 bytes give 2621 rows a strip. A single row above the limit still gives 1, so that
// the strip loop can advance.
LONG StripLimitRows(const SURFOBJ* pso) {
  const ULONGLONG cbRow = static_cast<ULONGLONG>(pso->lDelta < 0 ? -static_cast<LONGLONG>(pso->lDelta) : pso->lDelta);
  const ULONGLONG rows = kStripBytes / cbRow;
  return rows == 0 ? 1 : static_cast<LONG>(std::min<ULONGLONG>(rows, 0x7FFFFFFF));
}

// Rows y0 .. y0 + cRows - 1 of a surface as a surface of their own; flipped, its first row is
// the last of them.
SURFOBJ StripOf(const SURFOBJ* pso, LONG y0, LONG cRows, bool bFlip) {
  // Copies the surface header but not the pixels: the strip points into the source's bits and must
  // not outlive them.
  SURFOBJ strip = *pso;
  const LONG cbRow = pso->lDelta < 0 ? -pso->lDelta : pso->lDelta;
  BYTE* first = static_cast<BYTE*>(pso->pvScan0) + static_cast<LONG_PTR>(y0) * pso->lDelta;
  strip.sizlBitmap.cy = cRows;
  strip.cjBits = static_cast<ULONG>(static_cast<ULONGLONG>(cbRow) * static_cast<ULONGLONG>(cRows));
  // Drivers use this value to recognise a cached source. As strips share a header but hold
  // different rows, the source's value is not carried over.
  strip.iUniq = 0;
  strip.fjBitmap = static_cast<USHORT>(strip.fjBitmap | 4);
  if (bFlip) {
    strip.pvScan0 = first + static_cast<LONG_PTR>(cRows - 1) * pso->lDelta;
    strip.lDelta = -pso->lDelta;
  } else {
    strip.pvScan0 = first;
  }
  // The bits pointer must be the lowest address whichever way the rows run. For three rows of
  // pitch 100 turned over, the scan starts at first + 200 with pitch -100, and the bits start at
  // first.
  strip.pvBits = strip.lDelta > 0 ? strip.pvScan0
                                  : static_cast<BYTE*>(strip.pvScan0) + static_cast<LONG_PTR>(cRows - 1) * strip.lDelta;
  return strip;
}

// Source rows that destination rows [d, d + k) of a stretch take, with r the source rows a
// destination row in 32 fraction bits.
LONG SourceRowAt(ULONGLONG r32, LONG d) {
  // The product can pass 64 bits, since the ratio alone may take 63, hence the wide type. The
  // shift rounds down.
  return static_cast<LONG>((static_cast<unsigned __int128>(r32) * static_cast<ULONGLONG>(d)) >> 32);
}

// Cuts a blit of `cRows` destination rows into strips; `each` draws one (destination rows
// [d, d + k), source rows [s0, s1)). A failed strip stops the call.
template <typename Each>
BOOL ForEachStrip(LONG cDestRows, LONG cSourceRows, LONG cLimitRows, bool bStretch, Each&& each) {
  // A 32.32 fixed-point ratio: 1000 source rows on 400 destination rows give 2.5, or 0x280000000.
  // Without a stretch the ratio is unused, as rows map one to one.
  const ULONGLONG r32 =
      bStretch && cDestRows > 0 ? (static_cast<ULONGLONG>(cSourceRows) << 32) / static_cast<ULONGLONG>(cDestRows) : 0;
  for (LONG d = 0; d < cDestRows;) {
    LONG k;
    if (bStretch) {
      k = RndE_StretchStripRows(r32, cDestRows - d, cLimitRows);
    } else {
      k = std::min(cLimitRows, cDestRows - d);
    }
    const LONG s0 = bStretch ? SourceRowAt(r32, d) : d;
    LONG s1 = bStretch ? SourceRowAt(r32, d + k) : d + k;
    // When enlarging, both ends of a strip can round to the same source row; it still has to draw
    // from one row. The bound in the call below then keeps the end within the source.
    if (s1 <= s0) s1 = s0 + 1;
    if (!each(d, k, s0, std::min(s1, std::max(cSourceRows, s0 + 1)))) return FALSE;
    d += k;
  }
  return TRUE;
}

BOOL RndE_CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
  // The source's y offset goes into the strip, so each strip is read from y = 0. Rectangles
  // without rows draw nothing and return TRUE. Smaller sources take the plain route in one call.
  if (!NeedsStrips(psoSrc) || prclDest == nullptr) return RndA_CopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  const POINTL ptlSrc = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
  const LONG cRows = prclDest->bottom - prclDest->top;
  return ForEachStrip(cRows, cRows, StripLimitRows(psoSrc), false, [&](LONG d, LONG k, LONG s0, LONG) {
    SURFOBJ strip = StripOf(psoSrc, ptlSrc.y + s0, k, false);
    RECTL rcl = {prclDest->left, prclDest->top + d, prclDest->right, prclDest->top + d + k};
    POINTL ptl = {ptlSrc.x, 0};
    return RndA_CopyBits(psoDest, &strip, pco, pxlo, &rcl, &ptl);
  });
}

BOOL RndE_BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                 POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  if (!NeedsStrips(psoSrc) || prclTrg == nullptr) {
    return RndA_BitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  }
  const bool bFlip = prclTrg->top > prclTrg->bottom;
  const RECTL dest = {prclTrg->left, std::min(prclTrg->top, prclTrg->bottom), prclTrg->right,
                      std::max(prclTrg->top, prclTrg->bottom)};
  const POINTL ptlSrc = pptlSrc != nullptr ? *pptlSrc : POINTL{0, 0};
  const LONG cRows = dest.bottom - dest.top;
  // The offset d runs down the destination while a flipped source is read from its end: with 100
  // rows and strips of 40, the first strip takes source rows 60 to 99, the second 20 to 59 and the
  // last 0 to 19.
  return ForEachStrip(cRows, cRows, StripLimitRows(psoSrc), false, [&](LONG d, LONG k, LONG s0, LONG) {
    // A bottom-up destination takes the source from its far end, each strip turned over.
    const LONG y0 = bFlip ? ptlSrc.y + cRows - s0 - k : ptlSrc.y + s0;
    SURFOBJ strip = StripOf(psoSrc, y0, k, bFlip);
    RECTL rcl = {dest.left, dest.top + d, dest.right, dest.top + d + k};
    POINTL ptl = {ptlSrc.x, 0};
    // The mask is not cut here, so its origin moves down with each strip to keep it in step with
    // the destination.
    POINTL ptlMask = pptlMask != nullptr ? POINTL{pptlMask->x, pptlMask->y + d} : POINTL{0, 0};
    return RndA_BitBlt(psoTrg, &strip, psoMask, pco, pxlo, &rcl, &ptl, pptlMask != nullptr ? &ptlMask : nullptr, pbo,
                       pptlBrush, rop4);
  });
}

// A stretched blit cut by destination rows; the source (and a mask with bits) follows.
template <typename Draw>
BOOL StretchInStrips(SURFOBJ* psoSrc, SURFOBJ* psoMask, RECTL* prclDest, RECTL* prclSrc, Draw&& draw) {
  const bool bFlip = prclDest->top > prclDest->bottom;
  const RECTL dest = {prclDest->left, std::min(prclDest->top, prclDest->bottom), prclDest->right,
                      std::max(prclDest->top, prclDest->bottom)};
  const LONG srcTop = std::min(prclSrc->top, prclSrc->bottom);
  const LONG cSource = std::abs(prclSrc->bottom - prclSrc->top);
  const LONG cDest = dest.bottom - dest.top;
  // A mask with bits is cut to the same rows as the source. One without reachable bits cannot be
  // cut and is handed on whole.
  const bool bCutMask = psoMask != nullptr && psoMask->pvScan0 != nullptr;
  return ForEachStrip(cDest, cSource, StripLimitRows(psoSrc), true, [&](LONG d, LONG k, LONG s0, LONG s1) {
    const LONG cRows = s1 - s0;
    // The strip holds just its own rows, so the source rectangle below starts at 0. When flipped,
    // the first strip comes from the source's end: with 1000 rows and a strip of 100 it takes rows
    // 900 to 999.
    const LONG y0 = bFlip ? srcTop + cSource - s1 : srcTop + s0;
    SURFOBJ strip = StripOf(psoSrc, y0, cRows, bFlip);
    SURFOBJ mask = bCutMask ? StripOf(psoMask, y0, cRows, bFlip) : SURFOBJ{};
    RECTL rclDest = {dest.left, dest.top + d, dest.right, dest.top + d + k};
    RECTL rclSrc = {prclSrc->left, 0, prclSrc->right, cRows};
    return draw(&strip, bCutMask ? &mask : psoMask, &rclDest, &rclSrc);
  });
}

BOOL RndE_StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                     COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                     ULONG iMode) {
  // Missing rectangles go straight to the plain method, because StretchInStrips reads both without
  // a check.
  if (!NeedsStrips(psoSrc) || prclDest == nullptr || prclSrc == nullptr) {
    return RndD_StretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
  }
  return StretchInStrips(psoSrc, psoMask, prclDest, prclSrc, [&](SURFOBJ* src, SURFOBJ* mask, RECTL* d, RECTL* s) {
    return RndD_StretchBlt(psoDest, src, mask, pco, pxlo, pca, pptlHTOrg, d, s, pptlMask, iMode);
  });
}

BOOL RndE_StretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                        ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  if (!NeedsStrips(psoSrc) || prclDest == nullptr || prclSrc == nullptr) {
    return RndD_StretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                              pbo, rop4);
  }
  return StretchInStrips(psoSrc, psoMask, prclDest, prclSrc, [&](SURFOBJ* src, SURFOBJ* mask, RECTL* d, RECTL* s) {
    return RndD_StretchBltROP(psoDest, src, mask, pco, pxlo, pca, pptlHTOrg, d, s, pptlMask, iMode, pbo, rop4);
  });
}

void BuildDE(RendererObject* object, const Variant& variant) {
  // Slot numbers start at 1 and the method array at 0.
  const auto set = [&](DWORD slot, PFN pfn) { object->apfnMethod[slot - 1] = pfn; };
  set(RND_SLOT_INIT, variant.bExtended ? AsEntry(RndE_Init) : AsEntry(RndD_Init));
  set(RND_SLOT_DESTROY, AsEntry(Rnd_DeleteRenderer));
  set(RND_SLOT_ENABLE_SURFACE, variant.bExtended ? AsEntry(RndE_EnableSurface) : AsEntry(RndD_EnableSurface));
  set(RND_SLOT_DISABLE_SURFACE, AsEntry(RndDE_DisableSurface));
  set(RND_SLOT_START_DOC, AsEntry(Rnd_ReturnTrue4));
  set(RND_SLOT_END_DOC, AsEntry(Rnd_ReturnTrue));
  set(RND_SLOT_START_PAGE, AsEntry(RndDE_StartPage));
  set(RND_SLOT_SEND_PAGE, AsEntry(RndD_SendPage));
  set(RND_SLOT_START_BANDING, AsEntry(RndA_StartBanding));
  set(RND_SLOT_NEXT_BAND, AsEntry(RndDE_NextBand));
  set(RND_SLOT_COPY_BITS, variant.bExtended ? AsEntry(RndE_CopyBits) : AsEntry(RndA_CopyBits));
  set(RND_SLOT_BIT_BLT, variant.bExtended ? AsEntry(RndE_BitBlt) : AsEntry(RndA_BitBlt));
  set(RND_SLOT_PAINT, AsEntry(RndA_Paint));
  set(RND_SLOT_STROKE_PATH, AsEntry(RndE_StrokePath));
  set(RND_SLOT_FILL_PATH, AsEntry(RndD_FillPath));
  set(RND_SLOT_STROKE_AND_FILL_PATH, AsEntry(RndD_StrokeAndFillPath));
  set(RND_SLOT_TEXT_OUT, AsEntry(RndA_TextOut));
  set(RND_SLOT_STRETCH_BLT, variant.bExtended ? AsEntry(RndE_StretchBlt) : AsEntry(RndD_StretchBlt));
  set(RND_SLOT_REALIZE_BRUSH, AsEntry(RndA_RealizeBrush));
  set(RND_SLOT_STRETCH_BLT_ROP, variant.bExtended ? AsEntry(RndE_StretchBltROP) : AsEntry(RndD_StretchBltROP));
  set(RND_SLOT_ALPHA_BLEND, AsEntry(RndD_AlphaBlend));
  set(RND_SLOT_TRANSPARENT_BLT, AsEntry(RndD_TransparentBlt));
  set(RND_SLOT_PLG_BLT, AsEntry(RndA_PlgBlt));
  set(RND_SLOT_GRADIENT_FILL, variant.bExtended ? AsEntry(RndE_GradientFill) : AsEntry(RndA_GradientFill));
  set(RND_SLOT_GET_PLANES, AsEntry(Rnd_GetPlanes));
  set(RND_SLOT_GET_BITS_PER_PIXEL, AsEntry(Rnd_GetBitsPerPixel));
  set(RND_SLOT_GET_INK_BOUNDS, variant.bExtended ? AsEntry(RndE_GetInkBounds) : AsEntry(RndD_GetInkBounds));
  set(RND_SLOT_GET_SURFACE_INFO, AsEntry(RndA_GetSurfaceInfo));
  set(RND_SLOT_ERASE_SURFACE, AsEntry(Rnd_ReturnTrue));
  set(RND_SLOT_GET_BAND_STATE, AsEntry(Rnd_GetBandState));
  set(RND_SLOT_COLOUR_CALLBACK_QUERY, AsEntry(RndA_ColorCallbackQuery));
  set(RND_SLOT_GET_AUX_SURFACE_INFO,
      variant.bExtended ? AsEntry(RndE_GetAuxSurfaceInfo) : AsEntry(RndD_GetAuxSurfaceInfo));
  set(RND_SLOT_QUERY_MEMORY, AsEntry(Rnd_ReturnFalse));
  set(RND_SLOT_GET_TILE_SIZE, AsEntry(RndE_GetTileSize));
  set(RND_SLOT_COLOUR_OUTPUT_QUERY, AsEntry(RndE_QueryColorOutput));
  set(RND_SLOT_SET_PAGE_ROTATION, AsEntry(Rnd_SetPageRotation));
  set(RND_SLOT_SET_SHIFT_POINTS, AsEntry(RndDE_SetShiftPoints));
  // StateDE casts the device's renderer state to this type, so the size given here must be that of
  // the whole structure.
  object->cbState = sizeof(RendererStateDE);
}

void BuildD(RendererObject* object) { BuildDE(object, kD); }
void BuildE(RendererObject* object) { BuildDE(object, kE); }

const RendererClass kClassD = {BuildD, nullptr};
const RendererClass kClassE = {BuildE, nullptr};

}  // namespace

// The counts follow from the arrays, so a new row needs no other change. InitDE falls back on
// these tables when the caller supplies none.
const RendererModuleTable kRndDRecords = {sizeof(kRecordsD) / sizeof(kRecordsD[0]), kRecordsD};
const RendererModuleTable kRndERecords = {sizeof(kRecordsE) / sizeof(kRecordsE[0]), kRecordsE};

const RendererClass* RndD_Class() { return &kClassD; }
const RendererClass* RndE_Class() { return &kClassE; }

// At a ratio of 2.5 and a limit of 100 source rows it gives 40, as 41 rows would reach source row
// 102. It gives at least 1 while rows remain, so ForEachStrip ends even where one destination row
// takes more than the limit: ratio 3 with limit 2 gives 1. A zero ratio or limit takes all
// remaining rows.
LONG RndE_StretchStripRows(ULONGLONG r32, LONG cRemaining, LONG cLimitRows) {
  if (cRemaining <= 0) return 0;
  if (r32 == 0 || cLimitRows <= 0) return cRemaining;
  // The most destination rows whose source rows, floor(r x k), stay within the limit.
  const unsigned __int128 bound = (static_cast<unsigned __int128>(cLimitRows) + 1) << 32;
  const unsigned __int128 k = (bound - 1) / r32;
  return static_cast<LONG>(std::max<unsigned __int128>(1, std::min<unsigned __int128>(k, static_cast<ULONGLONG>(cRemaining))));
}

// Options outside the list, 3 and 4 among them, give 0.
DWORD RndD_ModeCode(ULONG ulRenderOption) {
  switch (ulRenderOption) {
    case 1: return 6;
    case 2: return 4;
    case 5: return 2;
    case 6: return 1;
    case 7: return 5;
    case 8: return 3;
    case 9: return 7;
    default: return 0;
  }
}

// Bad dimensions leave the result all zero, which EnableSurfaceDE treats as a failure.
RndDEBandRows RndDE_ComputeBandRows(DWORD cBits, DWORD cPlanes, LONG cxAcross, LONG lBandExtent, LONG lGranularity,
                                    ULONGLONG cbAvailable) {
  RndDEBandRows rows{};
  if (cxAcross <= 0 || cBits == 0 || cPlanes == 0) return rows;
  const auto across = static_cast<ULONGLONG>(cxAcross);
  // Each plane's row and the attribute row are padded to 4 bytes. For 5100 pixels at 1 bit and 4
  // planes that is 640 * 4 + 2552 = 5112 bytes.
  const ULONGLONG cbRow = ((cBits * across + 31) / 32) * 4 * cPlanes + ((kAttributeBits * across + 31) / 32) * 4;
  const LONG g = lGranularity > 0 ? lGranularity : kDefaultGranularity;
  // An explicit extent is taken as it is. Otherwise the rows are the largest multiple of the
  // granularity up to 256, such as 200 for 100, or one granule if that alone is larger.
  if (lBandExtent > 0) {
    rows.cRows = lBandExtent;
  } else if (g > kBandRowsLimit) {
    rows.cRows = g;
  } else {
    rows.cRows = (kBandRowsLimit / g) * g;
  }
  ULONGLONG cbBuffer = cbRow * static_cast<ULONGLONG>(rows.cRows);
  // Shrinks only if the buffer both reaches the available memory and exceeds 16 MiB. Rows of
  // 100000 bytes then give 167, rounded down to 160 at granularity 8. If not even one granule
  // fits, the count becomes 0 and the surface is refused.
  if (cbBuffer >= cbAvailable && cbBuffer > kBandBufferCap) {
    rows.cRows = static_cast<LONG>(((kBandBufferCap / cbRow) / static_cast<ULONGLONG>(g)) * static_cast<ULONGLONG>(g));
    cbBuffer = cbRow * static_cast<ULONGLONG>(rows.cRows);
  }
  rows.cbRow = static_cast<SIZE_T>(cbRow);
  rows.cbBuffer = static_cast<SIZE_T>(cbBuffer);
  return rows;
}

RndDESurfaceSize RndDE_LimitSurface(SIZEL sizlPage, LONG lOrientation, LONG cBandRows) {
  RndDESurfaceSize out{sizlPage, cBandRows, FALSE};
  LONG& cx = out.sizl.cx;
  LONG& cy = out.sizl.cy;
  // Limits the edge that runs along the page, which is the height at 0 and 180 degrees and the
  // width at 90 and 270. The across edge is left alone.
  switch (lOrientation) {
    case 0:
      if (cy > kLongEdgeLimit) cy = kLongEdgeCut;
      break;
    case 180:
      if (cy > kTurnedEdgeLimit) cy = kTurnedEdgeLimit;
      break;
    case 90:
      if (cx > kTurnedEdgeLimit) cx = kTurnedEdgeLimit;
      break;
    case 270:
      if (cx > kLongEdgeLimit) cx = kLongEdgeCut;
      break;
    default: break;
  }
  const bool bAlongIsHeight = !Quarter(lOrientation);
  // A reference into the result, so the halving and rounding below change the returned size
  // directly.
  LONG& along = bAlongIsHeight ? cy : cx;
  const LONG pageAlong = bAlongIsHeight ? sizlPage.cy : sizlPage.cx;
  // The product is taken in 64 bits: 100000 by 50000 pixels is above the limit, so the length is
  // halved to 25000.
  if (static_cast<ULONGLONG>(cx) * static_cast<ULONGLONG>(cy) > kSurfacePixelLimit) along /= 2;
  out.cBandRows = std::min(out.cBandRows, along);
  if (along != pageAlong && out.cBandRows > 0) {
    // A shortened length becomes a whole number of buffer bands, so that each engine band ends on
    // a band edge: 65536 with 200-row bands becomes 65400. A page that kept its length is not
    // marked banded, even if the buffer needs several bands for it.
    along -= along % out.cBandRows;
    out.bBanded = TRUE;
  }
  return out;
}
