// Every drawing entry point passes the same gate; each check is a table over all fourteen.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/device/slot_table.h"
#include "plat/engine.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "support/core/test_pdev.h"

namespace {

struct GateLog {
  // The order matters as much as the content, since the tests compare the whole sequence.
  std::vector<std::string> events;  // "pre:<ddi>", "slot:<n>", "post:<ddi>"
  std::vector<ULONG_PTR> slotArgs;
  BOOL slotResult = TRUE;
  bool slotFailsForMemory = false;
  bool slotThrows = false;
  // A value no slot index has, so a call that reached no slot cannot be mistaken for slot 0.
  DWORD slotCalled = 0xFFFFFFFF;
};
// Global, because the slots and hooks are plain function pointers without a context of their own.
// The fixtures reset it before each test.
GateLog g_log;

// Stands in for every pointer argument. It is non-null and aligned, and its zero bytes read as a
// bitmap when it is taken for a source surface.
alignas(16) BYTE g_dummy[4096];

template <class T>
T Dummy() {
  // The branch is chosen at compile time; the cast of 1 in the other branch would not compile for
  // a pointer type.
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(g_dummy);
  } else {
    // One instead of zero, because counts of zero are refused by some entries, such as
    // DrvGradientFill, before they reach a slot.
    return static_cast<T>(1);
  }
}

template <class T>
ULONG_PTR Word(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<ULONG_PTR>(value);
  } else {
    return static_cast<ULONG_PTR>(value);
  }
}

template <DWORD kSlot, class... A>
BOOL RecordingSlot(PDEV* pdev, A... args) {
  g_log.events.push_back("slot:" + std::to_string(kSlot));
  g_log.slotCalled = kSlot;
  // The device is left out, so index 0 is the entry's first own argument, the surface, and the
  // indexes match the entry's parameter list.
  g_log.slotArgs = {Word(args)...};
  // Thrown after the recording, so a failed call still appears in the log.
  if (g_log.slotThrows) throw std::runtime_error("slot failure");
  if (g_log.slotFailsForMemory) {
    // The flag, and not the FALSE alone, tells the gate that the failure was a lack of memory.
    pdev->services.svc.pfnSetStateFlags(pdev, PDEV_STATE_ALLOC_FAILED);
    return FALSE;
  }
  return g_log.slotResult;
}

DWORD PreHook(PDEV*, DWORD iDdi, void* const*) {
  g_log.events.push_back("pre:" + std::to_string(iDdi));
  // Nonzero lets the call go on to its slot; zero stops it, as FailingPreHook shows.
  return 1;
}
DWORD PostHook(PDEV*, DWORD iDdi, void* const*) {
  g_log.events.push_back("post:" + std::to_string(iDdi));
  return 1;
}

struct EntryCase {
  const char* name;
  DWORD iDdi;
  DWORD iVectorSlot;
  PFN vectorSlot;
  PFN rasterSlot;
  std::function<BOOL(SURFOBJ*)> invoke;
};

// The function argument is never used; it is there so that the compiler can deduce the parameter
// types and give the recorder the same signature behind the device.
template <DWORD kSlot, class... A>
PFN SlotOf(BOOL (*)(SURFOBJ*, A...)) {
  return AsEntry(&RecordingSlot<kSlot, SURFOBJ*, A...>);
}

template <class... A>
std::function<BOOL(SURFOBJ*)> InvokerOf(BOOL (*fn)(SURFOBJ*, A...)) {
  // Supplies a placeholder for every parameter after the surface, so one call form fits entries
  // with different signatures.
  return [fn](SURFOBJ* pso) { return fn(pso, Dummy<A>()...); };
}

// The slots come in pairs, the vector slot first and the raster slot right after it: DrvBitBlt
// with 2 uses 2 and 3. The entry's name is kept as text for the test name and the exception check.
#define ENTRY(fn, ddi, slot) \
  EntryCase { #fn, ddi, slot, SlotOf<slot>(&fn), SlotOf<slot + 1>(&fn), InvokerOf(&fn) }

const std::vector<EntryCase>& Entries() {
  // Built on the first call, so the list is ready whenever the test registration below asks for
  // it.
  static const std::vector<EntryCase> entries = {
      ENTRY(DrvTextOut, INDEX_DrvTextOut, 0),
      ENTRY(DrvBitBlt, INDEX_DrvBitBlt, 2),
      ENTRY(DrvCopyBits, INDEX_DrvCopyBits, 4),
      ENTRY(DrvStretchBlt, INDEX_DrvStretchBlt, 6),
      ENTRY(DrvStrokePath, INDEX_DrvStrokePath, 8),
      ENTRY(DrvFillPath, INDEX_DrvFillPath, 10),
      ENTRY(DrvStrokeAndFillPath, INDEX_DrvStrokeAndFillPath, 12),
      ENTRY(DrvPaint, INDEX_DrvPaint, 14),
      ENTRY(DrvLineTo, INDEX_DrvLineTo, 16),
      ENTRY(DrvStretchBltROP, INDEX_DrvStretchBltROP, 19),
      ENTRY(DrvAlphaBlend, INDEX_DrvAlphaBlend, 21),
      ENTRY(DrvGradientFill, INDEX_DrvGradientFill, 23),
      ENTRY(DrvTransparentBlt, INDEX_DrvTransparentBlt, 25),
      ENTRY(DrvPlgBlt, INDEX_DrvPlgBlt, 27),
  };
  return entries;
}

class DrawingGateTest : public testing::TestWithParam<EntryCase> {
 protected:
  void SetUp() override {
    g_log = GateLog{};
    pdev->pfnCallRecordBegin = PreHook;
    pdev->pfnCallRecordEnd = PostHook;
    const EntryCase& entry = GetParam();
    // Both slots of the pair are filled with recorders that log different numbers, so a call that
    // takes the wrong path is seen and not just missed.
    pdev->slots.apfnSlot[entry.iVectorSlot] = entry.vectorSlot;
    pdev->slots.apfnSlot[entry.iVectorSlot + 1] = entry.rasterSlot;
    surface.iType = STYPE_DEVICE;
    surface.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());
  }
  BOOL Call() { return GetParam().invoke(&surface); }
  std::vector<std::string> HookedSlot(DWORD iSlot) const {
    const std::string ddi = std::to_string(GetParam().iDdi);
    return {"pre:" + ddi, "slot:" + std::to_string(iSlot), "post:" + ddi};
  }

  TestPdev pdev;
  SURFOBJ surface{};
};

TEST_P(DrawingGateTest, VectorPathCallsTheLowerSlotBetweenTheHooks) {
  SetLastError(0);
  EXPECT_TRUE(Call());
  EXPECT_EQ(g_log.events, HookedSlot(GetParam().iVectorSlot));
  ASSERT_FALSE(g_log.slotArgs.empty());
  EXPECT_EQ(g_log.slotArgs[0], reinterpret_cast<ULONG_PTR>(&surface));
  EXPECT_EQ(GetLastError(), 0u);
}

TEST_P(DrawingGateTest, RasterPathCallsTheHigherSlot) {
  pdev->wRenderPath = 1;
  EXPECT_TRUE(Call());
  EXPECT_EQ(g_log.events, HookedSlot(GetParam().iVectorSlot + 1));
}

TEST_P(DrawingGateTest, InvalidDeviceFailsWithInvalidParameterAndCallsNothing) {
  // The first pass has no surface at all, the second a surface without a device; the damaged
  // signature below is the third way to be invalid.
  for (SURFOBJ* pso : {static_cast<SURFOBJ*>(nullptr), &surface}) {
    surface.dhpdev = nullptr;
    SetLastError(0);
    EXPECT_FALSE(GetParam().invoke(pso));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  pdev->dwTailSignature = 0;
  surface.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());
  EXPECT_FALSE(Call());
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Put back before the fixture releases the device.
  pdev->dwTailSignature = PDEV_SIGNATURE;
  EXPECT_TRUE(g_log.events.empty());
}

TEST_P(DrawingGateTest, AbortedOutputFailsWithoutSlotOrHooks) {
  pdev->dwState |= PDEV_STATE_OUTPUT_ABORTED;
  SetLastError(0);
  EXPECT_FALSE(Call());
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  EXPECT_TRUE(g_log.events.empty());
}

TEST_P(DrawingGateTest, SuppressedDrawingSucceedsWithoutSlotOrHooks) {
  pdev->dwState |= PDEV_STATE_DRAWING_SUPPRESSED;
  // Success, not failure: the caller is told that the drawing was done although nothing was drawn.
  EXPECT_TRUE(Call());
  EXPECT_TRUE(g_log.events.empty());
}

TEST_P(DrawingGateTest, EmptySelectedSlotSucceedsWithoutHooksEvenWhenTheOtherIsFilled) {
  // Just the vector slot is emptied. The filled raster slot must not be used in its place.
  pdev->slots.apfnSlot[GetParam().iVectorSlot] = nullptr;
  EXPECT_TRUE(Call());
  EXPECT_TRUE(g_log.events.empty());
}

TEST_P(DrawingGateTest, AllocationFailureBecomesErrorEightOnce) {
  g_log.slotFailsForMemory = true;
  SetLastError(0);
  EXPECT_FALSE(Call());
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // The flag is used up by the report. The second call below fails without it and must leave the
  // last error at 5 instead of turning it into 8 again.
  EXPECT_EQ(pdev->dwState & PDEV_STATE_ALLOC_FAILED, 0u);
  // The post-hook still ran.
  EXPECT_EQ(g_log.events, HookedSlot(GetParam().iVectorSlot));

  g_log.slotFailsForMemory = false;
  g_log.slotResult = FALSE;
  SetLastError(5);
  EXPECT_FALSE(Call());
  EXPECT_EQ(GetLastError(), 5u);
}

// A pre-hook that could not make the call's arguments (the page transform's wrappers): the call
// draws nothing and fails with error 8, its post-hook still releasing what was made.
DWORD FailingPreHook(PDEV* pdev, DWORD iDdi, void* const*) {
  g_log.events.push_back("pre:" + std::to_string(iDdi));
  pdev->services.svc.pfnSetStateFlags(pdev, PDEV_STATE_ALLOC_FAILED);
  return 0;
}

TEST_P(DrawingGateTest, PreHookThatCannotMakeTheArgumentsFailsTheCallWithErrorEight) {
  pdev->pfnCallRecordBegin = FailingPreHook;
  SetLastError(0);
  EXPECT_FALSE(Call());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  const std::string ddi = std::to_string(GetParam().iDdi);
  // No slot event in between, yet the post-hook runs, so every pre-hook that was called is paired
  // with a post-hook.
  EXPECT_EQ(g_log.events, (std::vector<std::string>{"pre:" + ddi, "post:" + ddi}));
  EXPECT_EQ(pdev->dwState & PDEV_STATE_ALLOC_FAILED, 0u);
}

TEST_P(DrawingGateTest, StaleMemoryFlagOfASucceededCallIsClearedOnEntry) {
  // Left over as if from an earlier call. The slot then fails for another reason, and without the
  // clearing on entry that failure would be reported as error 8.
  pdev->dwState |= PDEV_STATE_ALLOC_FAILED;
  g_log.slotResult = FALSE;
  SetLastError(5);
  EXPECT_FALSE(Call());
  EXPECT_EQ(GetLastError(), 5u);
}

TEST_P(DrawingGateTest, ExceptionInTheSlotIsReportedUnderTheEntryName) {
  g_log.slotThrows = true;
  XlClearRecordedEvents();
  // The exception must end inside the entry: the caller sees FALSE, and the one recorded event
  // tells what happened.
  EXPECT_FALSE(Call());
  const std::vector<XlRecordedEvent> events = XlRecordedEvents();
  ASSERT_EQ(events.size(), 1u);
  const std::string name = GetParam().name;
  bool bNamed = false;
  for (const std::u16string& text : events[0].strings) {
    // The entry names are plain ASCII, so widening them character by character gives the right
    // UTF-16 text.
    bNamed = bNamed || text.find(std::u16string(name.begin(), name.end())) != std::u16string::npos;
  }
  EXPECT_TRUE(bNamed);
}

INSTANTIATE_TEST_SUITE_P(AllDrawingEntries, DrawingGateTest, testing::ValuesIn(Entries()),
                         [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// What differs between the entries.
class DrawingEntryTest : public testing::Test {
 protected:
  void SetUp() override {
    g_log = GateLog{};
    pdev->pfnCallRecordBegin = PreHook;
    pdev->pfnCallRecordEnd = PostHook;
    device.iType = STYPE_DEVICE;
    device.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());
  }
  TestPdev pdev;
  SURFOBJ device{};
};

TEST_F(DrawingEntryTest, StretchBltHalftonesOnTheVectorPathAndSuppliesAColourAdjustment) {
  pdev->slots.apfnSlot[6] = SlotOf<6>(&DrvStretchBlt);
  pdev->slots.apfnSlot[7] = SlotOf<7>(&DrvStretchBlt);
  RECTL rcl = {0, 0, 10, 10};
  EXPECT_TRUE(DrvStretchBlt(&device, &device, nullptr, nullptr, nullptr, nullptr, nullptr, &rcl, &rcl, nullptr, COLORONCOLOR));
  // Index 10 is the stretch mode and index 5 the colour adjustment. The vector path turns
  // COLORONCOLOR into HALFTONE, while the raster path below keeps the caller's mode.
  EXPECT_EQ(g_log.slotArgs[10], HALFTONE);
  ASSERT_NE(g_log.slotArgs[5], 0u);
  // Read after the call has returned, so the adjustment supplied for a null argument must outlive
  // the call.
  const auto* pca = reinterpret_cast<const COLORADJUSTMENT*>(g_log.slotArgs[5]);
  // Twelve 16-bit fields make 24 bytes; a gamma of 10000 stands for 1.0, which changes nothing.
  EXPECT_EQ(pca->caSize, 24);
  EXPECT_EQ(pca->caRedGamma, 10000);
  EXPECT_EQ(pca->caReferenceWhite, 10000);

  pdev->wRenderPath = 1;
  EXPECT_TRUE(DrvStretchBlt(&device, &device, nullptr, nullptr, nullptr, nullptr, nullptr, &rcl, &rcl, nullptr, COLORONCOLOR));
  EXPECT_EQ(g_log.slotArgs[10], COLORONCOLOR);
  EXPECT_NE(g_log.slotArgs[5], 0u);
}

TEST_F(DrawingEntryTest, TextOutNeedsSurfaceStringAndFont) {
  pdev->slots.apfnSlot[0] = SlotOf<0>(&DrvTextOut);
  auto* pstro = reinterpret_cast<STROBJ*>(g_dummy);
  auto* pfo = reinterpret_cast<FONTOBJ*>(g_dummy);
  SetLastError(0);
  EXPECT_FALSE(DrvTextOut(&device, nullptr, pfo, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DrvTextOut(&device, pstro, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  // The arguments are checked before the hooks, so a refused call leaves no pre-hook without its
  // post-hook.
  EXPECT_TRUE(g_log.events.empty());
}

TEST_F(DrawingEntryTest, GradientFillRefusesBadMeshesWithoutInvalidParameter) {
  pdev->slots.apfnSlot[23] = SlotOf<23>(&DrvGradientFill);
  TRIVERTEX* pVertex = reinterpret_cast<TRIVERTEX*>(g_dummy);
  struct Case {
    TRIVERTEX* vertex;
    ULONG nVertex;
    PVOID mesh;
    ULONG nMesh;
    ULONG mode;
  };
  // Each case breaks one thing: no vertices, a vertex count of 0, no mesh, a mesh count of 0, and
  // mode 3, one above the highest valid mode.
  for (const Case& c : {Case{nullptr, 2, g_dummy, 1, 0}, Case{pVertex, 0, g_dummy, 1, 0}, Case{pVertex, 2, nullptr, 1, 0},
                        Case{pVertex, 2, g_dummy, 0, 0}, Case{pVertex, 2, g_dummy, 1, 3}}) {
    SetLastError(0);
    EXPECT_FALSE(DrvGradientFill(&device, nullptr, nullptr, c.vertex, c.nVertex, c.mesh, c.nMesh, nullptr, nullptr, c.mode));
    EXPECT_NE(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_TRUE(g_log.events.empty());
  // Mode 2 is the highest accepted value, and the same arguments that failed with mode 3 now reach
  // the slot.
  EXPECT_TRUE(DrvGradientFill(&device, nullptr, nullptr, pVertex, 2, g_dummy, 1, nullptr, nullptr, 2));
}

TEST_F(DrawingEntryTest, CopyBitsFromTheVectorDeviceErasesTheDestination) {
  pdev->slots.apfnSlot[4] = SlotOf<4>(&DrvCopyBits);
  pdev->slots.apfnSlot[5] = SlotOf<5>(&DrvCopyBits);
  SIZEL size = {8, 8};
  HBITMAP hbm = EngCreateBitmap(size, 0, BMF_24BPP, 0, nullptr);
  SURFOBJ* bitmap = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  RECTL rcl = {0, 0, 8, 8};
  // The source is the device here, so the device is found through the source surface, and the
  // entry finishes the work without a slot or a hook.
  EXPECT_TRUE(DrvCopyBits(bitmap, &device, nullptr, nullptr, &rcl, nullptr));
  EXPECT_TRUE(g_log.events.empty());

  // Bitmap to bitmap: only the raster path copies.
  SetLastError(0);
  // Now the source has no device, so the destination has to carry it for the gate to find one.
  bitmap->dhpdev = reinterpret_cast<DHPDEV>(pdev.get());
  SURFOBJ source{};
  EXPECT_FALSE(DrvCopyBits(bitmap, &source, nullptr, nullptr, &rcl, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  pdev->wRenderPath = 1;
  EXPECT_TRUE(DrvCopyBits(bitmap, &source, nullptr, nullptr, &rcl, nullptr));
  EXPECT_EQ(g_log.slotCalled, 5u);
  // The bitmap was tied to the device by hand; the tie is undone before the engine unlocks and
  // deletes it.
  bitmap->dhpdev = nullptr;
  EngUnlockSurface(bitmap);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

}  // namespace
