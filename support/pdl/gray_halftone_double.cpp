/*
 * Puts a gray halftone object, backed by the colour layer's gray rows, behind a PDEV's interface
 * query. The double's constructor swaps the query entry, and each request for the interface then
 * creates an Object with its own function table. A caller selects a screen first, which creates
 * the row context, then describes the source, converts rows and ends; Release frees everything.
 * The query functions are plain pointers without a context argument, so the active double and the
 * replaced query are kept in globals, which allow one double at a time.
 */
#include "support/pdl/gray_halftone_double.h"

#include <cstddef>
#include <utility>

#include "colour/gray_rows.h"
#include "contracts/config/devmode_items.h"
#include "contracts/device/pdev.h"
#include "contracts/function_cast.h"
#include "contracts/services/service_objects.h"
#include "pdl/pclxl/colour/xl_halftone.h"

namespace pdltest {

namespace {

// The PDL module hands its source description as the gray rows' colour table.
static_assert(offsetof(HalftoneSource, colorKind) == offsetof(GrayColourTable, formatCode));
static_assert(offsetof(HalftoneSource, palette) == offsetof(GrayColourTable, palette));
static_assert(offsetof(HalftoneSource, paletteCount) == offsetof(GrayColourTable, paletteCount));
static_assert(sizeof(HalftoneSource) == sizeof(GrayColourTable));


// The object keeps its own copy of the model name and level, so it does not depend on the double
// once created.
struct Object {
  HalftoneObject object;  // must stay first: callers read the table at the object's address
  DWORD halftoneMode = 0;
  std::string modelName;
  WORD engineLevel = 0;
  GrayRowContext* context = nullptr;
  PFN_GrayConvertRow converter = GRY_ConvertRowA;
};

Object* Self(HalftoneObject* self) { return reinterpret_cast<Object*>(self); }

// The context exists only after SelectScreen succeeded. Its rows are freed before the context that
// holds them is destroyed.
void Release(HalftoneObject* self) {
  Object* o = Self(self);
  if (o->context != nullptr) {
    GRY_FreeRows(o->context);
    GRY_Destroy(o->context);
  }
  delete o;
}

// The first successful call fixes the screen and tone flag. Later calls keep the existing context
// and return TRUE without using their arguments.
BOOL SelectScreen(HalftoneObject* self, DWORD screen, DWORD toneFlag) {
  Object* o = Self(self);
  if (o->context == nullptr) {
    o->context = GRY_Create(GRY_KIND_DITHER, o->halftoneMode, screen, 0, toneFlag, o->modelName.c_str(), o->engineLevel);
  }
  return o->context != nullptr;
}

BOOL DescribeSource(HalftoneObject* self, const HalftoneSource* source, DWORD bits, DWORD width, DWORD outputWidth,
                    DWORD mirror) {
  Object* o = Self(self);
  if (o->context == nullptr) return FALSE;
  // The cast relies on the layout asserts above: both structures must keep the same size and field
  // offsets.
  return GRY_PrepareRows(o->context, reinterpret_cast<const GrayColourTable*>(source), bits, static_cast<LONG>(width),
                         static_cast<LONG>(outputWidth), mirror);
}

// Drops the row buffers but keeps the context, so another source can be described without
// selecting the screen again.
BOOL End(HalftoneObject* self) {
  GRY_FreeRows(Self(self)->context);
  return TRUE;
}

// A nonzero mask picks the mask variants, and nonzero paperBits picks B over A: mask 0 with
// paperBits 1 gives GRY_ConvertRowB. The choice is also stored for ConvertSelected.
PFN_HalftoneConverter SelectConverter(HalftoneObject* self, DWORD mask, DWORD paperBits) {
  Object* o = Self(self);
  if (mask != 0) {
    o->converter = paperBits != 0 ? GRY_ConvertRowMaskB : GRY_ConvertRowMaskA;
  } else {
    o->converter = paperBits != 0 ? GRY_ConvertRowB : GRY_ConvertRowA;
  }
  // The module calls the converter with the object's context, the gray rows' own.
  return EntryAs<PFN_HalftoneConverter>(AsEntry(o->converter));
}

// Uses the last converter selected, or GRY_ConvertRowA if none was.
LONG ConvertSelected(HalftoneObject* self, const BYTE* source, const BYTE* mask, BYTE* destination, DWORD x, DWORD y) {
  Object* o = Self(self);
  return o->converter(o->context, source, mask, destination, static_cast<LONG>(x), static_cast<LONG>(y));
}

// Reduces the converter's LONG to a yes or no, while the paper and mask variants below pass it
// through.
BOOL HalftoneRow(HalftoneObject* self, const BYTE* source, BYTE* destination, DWORD x, DWORD y) {
  return GRY_ConvertRowA(Self(self)->context, source, nullptr, destination, static_cast<LONG>(x),
                         static_cast<LONG>(y)) != 0;
}

LONG HalftoneRowPaper(HalftoneObject* self, const BYTE* source, BYTE* destination, DWORD x, DWORD y) {
  return GRY_ConvertRowB(Self(self)->context, source, nullptr, destination, static_cast<LONG>(x),
                         static_cast<LONG>(y));
}

LONG ConvertMaskA(HalftoneObject* self, const BYTE* source, const BYTE* mask, BYTE* destination, DWORD x, DWORD y) {
  return GRY_ConvertRowMaskA(Self(self)->context, source, mask, destination, static_cast<LONG>(x),
                             static_cast<LONG>(y));
}

LONG ConvertMaskB(HalftoneObject* self, const BYTE* source, const BYTE* mask, BYTE* destination, DWORD x, DWORD y) {
  return GRY_ConvertRowMaskB(Self(self)->context, source, mask, destination, static_cast<LONG>(x),
                             static_cast<LONG>(y));
}

// Initialized by position, so the order must match the members of HalftoneEntries.
constexpr HalftoneEntries kEntries = {
    Release,         SelectScreen, DescribeSource,   End,          SelectConverter,
    ConvertSelected, HalftoneRow,  HalftoneRowPaper, ConvertMaskA, ConvertMaskB,
};

GrayHalftoneDouble* g_double = nullptr;

BOOL Query(PDEV* pdev, ULONG number, PVOID* object) {
  if (number != QIF_GRAY_HALFTONE || g_double == nullptr) return FALSE;
  auto* o = new Object{};
  o->object.entries = kEntries;
  o->modelName = g_double->modelName;
  o->engineLevel = g_double->engineLevel;
  DWORD mode = 0;
  auto property = pdev->services.svc.pfnGetDevmodeProperty;
  // If the property cannot be read, the halftone mode stays 0 and the object is still handed out.
  if (property != nullptr && property(pdev, DM_Id(DevmodeItem::Resolution), &mode, sizeof(mode))) o->halftoneMode = mode;
  *object = o;
  return TRUE;
}

BOOL (*g_previous)(PDEV*, ULONG, PVOID*) = nullptr;

BOOL QueryOrPrevious(PDEV* pdev, ULONG number, PVOID* object) {
  if (number == QIF_GRAY_HALFTONE) return Query(pdev, number, object);
  return g_previous != nullptr && g_previous(pdev, number, object);
}

}  // namespace

// The old query is saved before the entry is overwritten. The PDEV must outlive this double, whose
// destructor writes to it again.
GrayHalftoneDouble::GrayHalftoneDouble(PDEV* pdev, std::string name, WORD level)
    : modelName(std::move(name)), engineLevel(level), pdev_(pdev), previous_(pdev->services.svc.pfnQueryInterface) {
  g_double = this;
  g_previous = previous_;
  pdev_->services.svc.pfnQueryInterface = &QueryOrPrevious;
}

// Restoring the entry first means no query can reach the double through the table once the globals
// are cleared.
GrayHalftoneDouble::~GrayHalftoneDouble() {
  pdev_->services.svc.pfnQueryInterface = previous_;
  g_double = nullptr;
  g_previous = nullptr;
}

}  // namespace pdltest
