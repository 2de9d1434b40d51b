/*
 * Brings up a device that vector tests can draw on, and builds paths to draw. The constructor
 * enables the fake core device, puts its own interface query and realised brush service in front
 * of the core's, installs the primitives and table B, and resets the graphics and page state last.
 * Those replacement callbacks get no pointer to the test object, so they reach its switches and
 * counters through one file-wide pointer. What the driver writes gathers in the device's output,
 * which Take decodes and empties.
 */
#include "contracts/device/realized_brush.h"
#include "tests/render/vector/vec_test_device.h"

#include <gtest/gtest.h>

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/function_cast.h"
#include "contracts/services/service_objects.h"
#include "contracts/device/slot_table.h"
#include "render/rendering_interface.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "pdl/pclxl/colour/xl_halftone.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/session/xl_session.h"
#include "plat/heap.h"
#include "support/render/clip_list_double.h"
#include "support/render/engine_gdi_services.h"

namespace vectest {

namespace {

// Set by the constructor and cleared by the destructor, so only one VecDevice may be alive at a
// time: a second would take over the callbacks of the first.
VecDevice* g_current = nullptr;
// The query the core installed. Query passes on the numbers it does not handle, and the destructor
// puts this pointer back.
BOOL (*g_baseQuery)(PDEV*, ULONG, PVOID*) = nullptr;

struct TestHalftone {
  // Must stay the first member: callers hold the address as a HalftoneObject, and the callbacks
  // cast it back to the whole struct.
  HalftoneObject object;
  DWORD bits = 0;
  DWORD width = 0;
  HalftoneSource source{};
};

void HtRelease(HalftoneObject* self) { delete reinterpret_cast<TestHalftone*>(self); }
BOOL HtScreen(HalftoneObject*, DWORD, DWORD) { return TRUE; }
BOOL HtDescribe(HalftoneObject* self, const HalftoneSource* source, DWORD bits, DWORD width, DWORD, DWORD) {
  if (g_current != nullptr && g_current->halftoneFails) return FALSE;
  auto* t = reinterpret_cast<TestHalftone*>(self);
  // The copy is shallow: the palette pointer still refers to the caller's memory, which HtRow
  // reads later, so the palette must outlive the last row.
  t->source = *source;
  t->bits = bits;
  t->width = width;
  return TRUE;
}
BOOL HtEnd(HalftoneObject*) { return TRUE; }

// Dark pixels are ink: a gray level below 128.
bool Dark(BYTE r, BYTE g, BYTE b) { return (r + g + b) / 3 < 128; }

// Thresholds one row to 1 bit per pixel, set bits being ink, with no dither pattern, so equal
// input gives equal output. A depth other than 1, 8, 24 or 32 yields a blank row.
BOOL HtRow(HalftoneObject* self, const BYTE* src, BYTE* dst, DWORD, DWORD) {
  auto* t = reinterpret_cast<TestHalftone*>(self);
  if (g_current != nullptr) ++g_current->halftoneCalls;
  const DWORD bytes = (t->width + 7) / 8;
  // The loop below only sets bits, so old contents of the destination would otherwise show as ink.
  for (DWORD i = 0; i < bytes; ++i) dst[i] = 0;
  for (DWORD x = 0; x < t->width; ++x) {
    bool ink = false;
    if (t->bits == 1) {
      // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
      const int index = (src[x / 8] >> (7 - x % 8)) & 1;
      // With a two-entry palette the colour decides, so index 0 is ink if its entry is dark.
      // Without one, a set bit is ink.
      if (t->source.paletteCount == 2 && t->source.palette != nullptr) {
        const BYTE* e = t->source.palette + 4 * index;
        ink = Dark(e[0], e[1], e[2]);
      } else {
        ink = index == 1;
      }
    } else if (t->bits == 24) {
      // The three channels are averaged with equal weight, so RGB and BGR order give the same
      // answer.
      ink = Dark(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
    } else if (t->bits == 32) {
      ink = Dark(src[4 * x], src[4 * x + 1], src[4 * x + 2]);
    } else if (t->bits == 8) {
      ink = src[x] < 128;
    }
    if (ink) dst[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  }
  return TRUE;
}

BOOL Query(PDEV* pdev, ULONG number, PVOID* object) {
  if (number == QIF_GRAY_HALFTONE) {
    // Each query makes a new object that the caller owns and must give back through pfnRelease.
    auto* t = new TestHalftone{};
    t->object.entries.pfnRelease = &HtRelease;
    t->object.entries.pfnSelectScreen = &HtScreen;
    t->object.entries.pfnDescribeSource = &HtDescribe;
    t->object.entries.pfnEnd = &HtEnd;
    t->object.entries.pfnHalftoneRow = &HtRow;
    *object = t;
    return TRUE;
  }
  if (number == QIF_CLIP_LIST) {
    if (g_current != nullptr && g_current->noClipList) return FALSE;
    return rendertest::CreateClipList(pdev, object);
  }
  return g_baseQuery(pdev, number, object);
}

PVOID RealizedBrush(PDEV*, BRUSHOBJ*) {
  // The pointer goes straight into the vector, so setting another brush may leave an earlier
  // result dangling. An empty vector stands for a failed realisation.
  return g_current != nullptr && !g_current->realized.empty() ? g_current->realized.data() : nullptr;
}

void InstallPrimitives(PDEV* pdev) {
  FunctionTableRecord record{};
  if (!PDL_QueryInterface(nullptr, PDL_TABLE_PRIMITIVES, FUNCTION_TABLE_VERSION, sizeof(record), &record)) return;
  for (DWORD i = 0; i < record.cPairs; ++i) {
    const DWORD primitive = SLOT_PrimitiveOfIndex(record.pPairs[i].iIndex);
    // Unlike table B, primitives overwrite what the slot holds; indexes without a primitive slot
    // are passed over.
    if (primitive != GFX_NO_SLOT) pdev->slots.apfnPrimitive[primitive] = record.pPairs[i].pfn;
  }
}

}  // namespace

VecDevice::VecDevice(bool color, DWORD modelId) : dev(modelId) {
  g_current = this;
  // Both paper selections of the devmode hold an A4 sheet (tenths of a millimetre) printable to
  // its edges, as the configuration writes a paper.
  constexpr LONG kA4[2] = {2100, 2970};
  constexpr LONG kA4Sheet[4] = {0, 0, kA4[0], kA4[1]};
  for (DevmodeItem size : {DevmodeItem::DocumentPaperSize, DevmodeItem::OutputPaperSize})
    dev.SetSettingBytes(DM_Id(size), kA4, sizeof kA4);
  for (DevmodeItem area : {DevmodeItem::DocumentPrintableArea, DevmodeItem::OutputPrintableArea})
    dev.SetSettingBytes(DM_Id(area), kA4Sheet, sizeof kA4Sheet);
  // ASSERT macros return from the function and cannot be used in a constructor, so the failure is
  // recorded and construction goes on.
  if (!dev.EnableForJob()) ADD_FAILURE() << "the device does not enable";
  PDEV* p = dev.pdev();
  p->hHeap = HeapCreate(0, 8192, 0);
  // The engine services as interface 17 gives them on an unturned page, straight to the engine.
  p->pGdiServices = rendertest::NewEngineGdiServices(p);
  // Must be saved before the next line replaces it, or Query would forward to itself.
  g_baseQuery = p->services.svc.pfnQueryInterface;
  p->services.svc.pfnQueryInterface = &Query;
  p->services.svc.pfnGetRealizedBrush = &RealizedBrush;
  p->bColor = color ? 1 : 0;
  dev.state()->modes.colorMode = color ? 1 : 0;
  p->Drawing.flVectorCaps = VEC_MODULE_CAPS;
  InstallPrimitives(p);
  FunctionTableRecord table{};
  Vec_GetFunctionTable(&table);
  Vec_InstallFunctions(p, &table);
  Vec_FillDriverTable(p);
  PDL_ResetGraphicsState(p);
  PDL_ResetPageState(p);
}

VecDevice::~VecDevice() {
  PDEV* p = dev.pdev();
  // The driver may have obtained a clip list through Query and kept it in the PDEV; it is released
  // while the device is still enabled.
  if (auto* list = static_cast<ClipRectList*>(p->Drawing.pClipList)) list->entries.pfnRelease(list);
  delete p->pGdiServices;
  p->pGdiServices = nullptr;
  p->services.svc.pfnQueryInterface = g_baseQuery;
  PDL_EndDocReset(p);
  dev.Disable();
  // Destroying the heap frees every block left in it, so it follows the steps that may still touch
  // such memory.
  HeapDestroy(p->hHeap);
  g_current = nullptr;
}

xlstream::JobView VecDevice::Take() {
  // Operators may still sit in the driver's buffer; without the flush they would turn up in the
  // next Take.
  XL_FlushOutput(pdev());
  xlstream::JobView view = xlstream::JobView::Fragment(dev.output);
  EXPECT_TRUE(view.ok()) << view.errorText();
  dev.output.clear();
  return view;
}

void VecDevice::Discard() {
  // Flushing before clearing drops buffered operators too, such as those from set-up.
  XL_FlushOutput(pdev());
  dev.output.clear();
}

void VecDevice::SetRealizedBrush(ULONG style, std::vector<ULONG> colors, LONG width, LONG height, ULONG format,
                                 std::vector<BYTE> bits) {
  // Laid out as the core's brush realisation lays it out: header, bits, a gap, colours.
  const size_t colorsAt = kRealizedBrushBitsOffset + bits.size() + kRealizedBrushColoursGap;
  realized.assign(colorsAt + colors.size() * sizeof(ULONG), 0);
  DDI_RealizedBrush rb{};
  rb.size = static_cast<DWORD>(realized.size());
  rb.hatch = style;
  rb.width = static_cast<DWORD>(width);
  rb.height = static_cast<DWORD>(height);
  rb.format = format;
  rb.bitsSize = static_cast<DWORD>(bits.size());
  // Bytes per row: 32 bytes over 8 rows give 4. A hatch brush has height 0 and gets 0 rather than
  // a division by zero.
  rb.rowDelta = height != 0 ? static_cast<LONG>(bits.size() / static_cast<size_t>(height)) : 0;
  rb.colorCount = static_cast<DWORD>(colors.size());
  rb.colorTableOffset = static_cast<DWORD>(colorsAt);
  std::memcpy(realized.data(), &rb, sizeof(rb));
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bits.empty()) std::memcpy(realized.data() + kRealizedBrushBitsOffset, bits.data(), bits.size());
  if (!colors.empty()) std::memcpy(realized.data() + colorsAt, colors.data(), colors.size() * sizeof(ULONG));
}

PATHOBJ* PathFromPixels(const std::vector<POINTL>& points, bool closed) {
  return PathFromFigures({Figure{points, closed, false}});
}

// The caller owns the path and frees it with EngDeletePath. Figures without points are skipped,
// and a single point leaves just a move.
PATHOBJ* PathFromFigures(const std::vector<Figure>& figures) {
  PATHOBJ* ppo = EngCreatePath();
  for (const Figure& f : figures) {
    if (f.points.empty()) continue;
    // 28.4 fixed point has 16 steps to the pixel, so pixel 5 becomes 80.
    PATHOBJ_bMoveTo(ppo, POINTFIX{f.points[0].x * 16, f.points[0].y * 16});
    std::vector<POINTFIX> rest;
    for (size_t i = 1; i < f.points.size(); ++i) rest.push_back({f.points[i].x * 16, f.points[i].y * 16});
    if (!rest.empty()) {
      if (f.beziers) {
        // The count must be a multiple of three: a figure of 7 points passes 6 here, which makes
        // two curves.
        PATHOBJ_bPolyBezierTo(ppo, rest.data(), static_cast<ULONG>(rest.size()));
      } else {
        PATHOBJ_bPolyLineTo(ppo, rest.data(), static_cast<ULONG>(rest.size()));
      }
    }
    if (f.closed) PATHOBJ_bCloseFigure(ppo);
  }
  return ppo;
}

}  // namespace vectest
