/*
 * Tests the record a device keeps of the DDI call in progress: its indices, argument words, object
 * class and pen or text measure. A test hands DdiRec_Record an array holding the address of each
 * argument, then reads the record straight from the pdev or through the service pointers. Push
 * overwrites that record for a nested call and returns a saved copy that Pop takes back, so the
 * two must be paired. The text tests also replace two engine callbacks and use file-level globals
 * as the font. The templates at the end derive a call's argument list from its function pointer
 * type and check both Record and Push with it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "contracts/device/call_record.h"
#include "contracts/services/gdi_services_interface.h"
#include "contracts/function_cast.h"
#include "core/transform/transform_block.h"
#include "core/transform/page_transform_switch.h"
#include "contracts/device/pdev.h"
#include "plat/ddi.h"
#include "plat/engine_builders.h"
#include "plat/spooler.h"
#include "plat/kernel_control.h"
#include "support/core/test_pdev.h"
#include "core/callrecord/call_recording.h"

namespace {

// The arguments of one DrvBitBlt call as the entry point holds them, and their addresses.
struct BitBltCall {
  // The two surfaces are made-up addresses, good for storing and comparing with null but not for
  // reading through.
  SURFOBJ* psoTrg = reinterpret_cast<SURFOBJ*>(0x100);
  SURFOBJ* psoSrc = reinterpret_cast<SURFOBJ*>(0x200);
  SURFOBJ* psoMask = nullptr;
  CLIPOBJ* pco = nullptr;
  XLATEOBJ* pxlo = nullptr;
  RECTL* prclTrg = nullptr;
  POINTL* pptlSrc = nullptr;
  POINTL* pptlMask = nullptr;
  BRUSHOBJ* pbo = nullptr;
  POINTL* pptlBrush = nullptr;
  ROP4 rop4 = 0xCCCC;
  // Entries follow the parameter order of DrvBitBlt, so index 0 is the target and index 10 the
  // rop4. They point at this object's own members: a test can change a member after construction
  // and the next record sees it, but a copy of the struct would still point at the members of the
  // object it was copied from.
  void* addresses[11] = {&psoTrg, &psoSrc, &psoMask, &pco, &pxlo, &prclTrg, &pptlSrc, &pptlMask, &pbo, &pptlBrush, &rop4};
};

// Each test gets a fresh fixture and so a fresh device; a capability, hook or record set by one
// test does not reach the next. The globals further down do carry over, so tests set them before
// use.
class CallRecordTest : public ::testing::Test {
 protected:
  // Returns the live record, not a snapshot. A test that compares with an earlier state has to
  // copy it first.
  DdiCallRecord& Record() { return pdev_->CallRecord; }
  TestPdev pdev_;
};

// Class 2 needs both a source surface and a rop that reads it; otherwise the blit is class 1. A
// ROP4 holds the foreground ROP3 in its low byte and the background one in the next.
TEST_F(CallRecordTest, BitBltClassDependsOnTheSourceAndBothRops) {
  struct Case {
    ROP4 rop4;
    bool source;
    DWORD objectClass;
  };
  // 0xAAF0 pairs F0 (pattern) with AA (destination), neither of which reads the source, hence
  // class 1. 0xAACC and 0xCCAA carry CC (source copy) in just one byte, and one is enough for
  // class 2. 0xCCCC without a source surface drops back to class 1.
  const Case cases[] = {{0xAAF0, true, 1}, {0xCCCC, true, 2}, {0xCCCC, false, 1}, {0xAACC, true, 2},
                        {0xCCAA, true, 2}, {0x5A5A, true, 1}, {0xF00F, true, 1}};
  for (const Case& c : cases) {
    BitBltCall call;
    call.rop4 = c.rop4;
    if (!c.source) call.psoSrc = nullptr;
    EXPECT_EQ(DdiRec_Record(pdev_.get(), INDEX_DrvBitBlt, call.addresses), 1u);
    EXPECT_EQ(Record().objectClass, c.objectClass) << std::hex << c.rop4 << " source " << c.source;
    EXPECT_EQ(Record().args[10], c.rop4);
    EXPECT_EQ(Record().args[0], 0x100u);
  }
}

// A ROP3 that ignores the source depends on pattern and destination alone: four input combinations
// with a free result bit for each, so 2^4 = 16 codes.
TEST_F(CallRecordTest, SixteenRopsIgnoreTheSource) {
  int ignoring = 0;
  for (DWORD rop = 0; rop < 256; ++rop) {
    // A ROP3 uses the source when the result differs between source 0 and source 1.
    bool uses = ((rop >> 2) ^ rop) & 0x33;
    // In a ROP3 the result bit for a given input sits at index 4*pattern + 2*source + destination,
    // so shifting by two lines up source 1 with source 0, and mask 0x33 keeps the source 0
    // positions. For CC, 0x33 ^ 0xCC = 0xFF, masked 0x33: it uses the source. For F0, 0x3C ^ 0xF0
    // = 0xCC, masked 0: it does not.
    EXPECT_EQ(DdiRec_Rop3UsesSource(rop) != FALSE, uses) << std::hex << rop;
    ignoring += uses ? 0 : 1;
  }
  EXPECT_EQ(ignoring, 16);
}

TEST_F(CallRecordTest, UnrecordedCallUpdatesOnlyTheHeader) {
  BitBltCall call;
  DdiRec_Record(pdev_.get(), INDEX_DrvBitBlt, call.addresses);
  DdiCallRecord before = Record();
  LONG x = 5;
  void* lineTo[] = {&x, &x, &x, &x, &x, &x, &x, &x, &x};
  // A return of 0 means that no arguments were kept. The indices, the measures and the call count
  // still move on, so after such a call the args belong to an older call than callIndex names.
  EXPECT_EQ(DdiRec_Record(pdev_.get(), INDEX_DrvLineTo, lineTo), 0u);
  EXPECT_EQ(Record().entryIndex, INDEX_DrvLineTo);
  EXPECT_EQ(Record().callIndex, INDEX_DrvLineTo);
  EXPECT_EQ(Record().textPoints, -1);
  EXPECT_EQ(Record().penWidth, -1);
  EXPECT_EQ(Record().callCount, before.callCount + 1);
  EXPECT_EQ(std::memcmp(Record().args, before.args, sizeof(before.args)), 0) << "the previous call's arguments stay";
  // The closing hook reports 1 even though the opening one kept nothing.
  EXPECT_EQ(DdiRec_RecordDone(pdev_.get(), INDEX_DrvLineTo, lineTo), 1u);
}

TEST_F(CallRecordTest, NarrowArgumentsAreReadAtTheirWidth) {
  // DrvGradientFill keeps 32-bit counts and mode between pointers.
  SURFOBJ* pso = reinterpret_cast<SURFOBJ*>(0x10);
  CLIPOBJ* pco = nullptr;
  XLATEOBJ* pxlo = nullptr;
  TRIVERTEX* pVertex = reinterpret_cast<TRIVERTEX*>(0x40);
  // The counts and the mode each live in a heap block of exactly four bytes. A read at 64-bit
  // pointer width would run past the block and bring stray upper bits into the recorded word.
  auto nVertex = std::make_unique<ULONG>(3);
  PVOID pMesh = reinterpret_cast<PVOID>(0x60);
  auto nMesh = std::make_unique<ULONG>(1);
  RECTL* prcl = nullptr;
  POINTL* pptl = nullptr;
  auto mode = std::make_unique<ULONG>(2);
  void* args[] = {&pso, &pco, &pxlo, &pVertex, nVertex.get(), &pMesh, nMesh.get(), &prcl, &pptl, mode.get()};
  EXPECT_EQ(DdiRec_Record(pdev_.get(), INDEX_DrvGradientFill, args), 1u);
  const ULONG_PTR expected[] = {0x10, 0, 0, 0x40, 3, 0x60, 1, 0, 0, 2};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Record().args[i], expected[i]) << "argument " << i + 1;
  EXPECT_EQ(Record().objectClass, 1u);
}

TEST_F(CallRecordTest, PenWidths) {
  LINEATTRS cosmetic{};
  cosmetic.elWidth.l = 3;
  // -7 is no width the function should produce, so a result of 0 or 3 proves that it wrote the
  // output, on failure too.
  LONG width = -7;
  // Without LA_GEOMETRIC the width is the integer member of the union, already in pixels, so no
  // transform is needed.
  EXPECT_TRUE(DdiRec_PenWidth(pdev_.get(), nullptr, &cosmetic, &width));
  EXPECT_EQ(width, 3);

  LINEATTRS geometric{};
  geometric.fl = LA_GEOMETRIC;
  geometric.elWidth.e = 2.0f;
  struct Case {
    XFORML m;
    BOOL ok;
    LONG width;
  };
  // The pen is 2.0 units wide. Scale 4 is 64 in sixteenths: 64 * 2 >> 3 = 16, then (16 + 1) >> 1 =
  // 8 pixels. At scale 0.1 the same steps come to 0, which is raised to 1. A transform that would
  // make the width depend on direction is refused with width 0.
  const Case cases[] = {
      {{4, 0, 0, 4, 0, 0}, TRUE, 8},
      {{4, 0, 0, -4, 0, 0}, TRUE, 8},       // mirrored page: the pen is as wide
      {{4, 0, 0, 2, 0, 0}, FALSE, 0},       // unequal axis scales
      {{1, 0.5f, 0, 1, 0, 0}, FALSE, 0},    // shear
      {{0, 3, -3, 0, 0, 0}, TRUE, 6},       // rotation by 90 degrees at scale 3: ((48 * 2 >> 3) + 1) >> 1
      {{0.1f, 0, 0, 0.1f, 0, 0}, TRUE, 1},  // at least one pixel
  };
  for (const Case& c : cases) {
    XFORMOBJ* pxo = EngBld_CreateXform(&c.m);
    width = -7;
    EXPECT_EQ(DdiRec_PenWidth(pdev_.get(), pxo, &geometric, &width), c.ok) << c.m.eM11 << " " << c.m.eM12;
    EXPECT_EQ(width, c.width) << c.m.eM11 << " " << c.m.eM12;
    EngBld_DeleteXform(pxo);
  }
  // A geometric width means nothing without a transform, so a null one fails here, unlike in the
  // cosmetic case.
  EXPECT_FALSE(DdiRec_PenWidth(pdev_.get(), nullptr, &geometric, &width));
  EXPECT_FALSE(DdiRec_PenWidth(pdev_.get(), nullptr, nullptr, &width));
}

TEST_F(CallRecordTest, StrokeRecordsThePenWidth) {
  XFORML m = {4, 0, 0, 4, 0, 0};
  XFORMOBJ* pxo = EngBld_CreateXform(&m);
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.elWidth.e = 2.0f;
  SURFOBJ* pso = nullptr;
  PATHOBJ* ppo = nullptr;
  CLIPOBJ* pco = nullptr;
  BRUSHOBJ* pbo = nullptr;
  POINTL* pptl = nullptr;
  LINEATTRS* pla = &la;
  MIX mix = 0x0D0D;
  // The width comes from two of these entries: the transform at index 3 and the line attributes at
  // index 6.
  void* args[] = {&pso, &ppo, &pco, &pxo, &pbo, &pptl, &pla, &mix};
  EXPECT_EQ(DdiRec_Record(pdev_.get(), INDEX_DrvStrokePath, args), 1u);
  EXPECT_EQ(Record().penWidth, 8);
  EXPECT_EQ(Record().textPoints, -1);
  // For a stroke the general measure service answers with the pen width, 2.0 * 4 = 8.
  EXPECT_EQ(pdev_->services.svc.pfnGetCallMeasure(pdev_.get()), 8u);
  EngBld_DeleteXform(pxo);
}

// A font as the measurement sees it through the GDI-services interface: 2048 units to the em,
// mapped to 100 device pixels.
IFIMETRICS g_ifi;
// Plain function pointers carry no state, so the fakes hand out globals. The test that creates the
// transform still owns it and must keep it alive while text is being measured.
XFORMOBJ* g_fontXform = nullptr;
IFIMETRICS* FakePifi(FONTOBJ*) { return &g_ifi; }
XFORMOBJ* FakeFontXform(FONTOBJ*) { return g_fontXform; }

TEST_F(CallRecordTest, TextRecordsThePointSize) {
  g_ifi.fwdUnitsPerEm = 2048;
  XFORML m = {100.0f / 2048, 0, 0, 100.0f / 2048, 0, 0};
  g_fontXform = EngBld_CreateXform(&m);
  ASSERT_TRUE(XF_Create(&pdev_->pXform));
  ASSERT_TRUE(XF_InitSwitch(pdev_.get()));
  // Pair 5 supplies the font metrics and pair 7 the font transform. They can be replaced only once
  // XF_Create has made the block that holds the table.
  pdev_->pXform->calls.aPairs[5].pfnEngine = AsEntry(FakePifi);
  pdev_->pXform->calls.aPairs[7].pfnEngine = AsEntry(FakeFontXform);
  pdev_->Caps[PDEV_CAPS_DEFAULT] = 600;
  FONTOBJ font{};
  FONTOBJ* pfo = &font;

  LONG points = 0;
  EXPECT_TRUE(DdiRec_TextPointSize(pdev_.get(), pfo, 600, &points));
  // 100 pixels * 72 / 600 = 12 points; at half the resolution the same pixels make 24.
  EXPECT_EQ(points, 12) << "an em of 100 pixels at 600 dpi";
  EXPECT_TRUE(DdiRec_TextPointSize(pdev_.get(), pfo, 300, &points));
  EXPECT_EQ(points, 24);
  EXPECT_FALSE(DdiRec_TextPointSize(pdev_.get(), pfo, 0, &points)) << "no resolution, no size";
  EXPECT_FALSE(DdiRec_TextPointSize(pdev_.get(), nullptr, 600, &points));

  SURFOBJ* pso = nullptr;
  STROBJ* pstro = nullptr;
  CLIPOBJ* pco = nullptr;
  RECTL* prcl = nullptr;
  BRUSHOBJ* pbo = nullptr;
  POINTL* pptl = nullptr;
  MIX mix = 0;
  // prcl and pbo each appear twice because DrvTextOut takes two rectangles and two brushes;
  // dropping one would shift every later argument.
  void* args[] = {&pso, &pstro, &pfo, &pco, &prcl, &prcl, &pbo, &pbo, &pptl, &mix};
  EXPECT_EQ(DdiRec_Record(pdev_.get(), INDEX_DrvTextOut, args), 1u);
  EXPECT_EQ(Record().textPoints, 12);
  EXPECT_EQ(Record().objectClass, 0u);

  pdev_->pGdiServices->entries.pfnRelease(pdev_->pGdiServices);
  XF_Destroy(pdev_->pXform);
  EngBld_DeleteXform(g_fontXform);
}

// The class a text call's slot sees on a colour device: an em that measures 99.6 points at the
// devmode's resolution is a 100-point font, so the call is coloured as graphics; below the
// rounding point it stays text.
DWORD g_classSeen = 99;
BOOL TextSlot(PDEV* pdev, SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  // The class is read while the call is running, after the opening hook has filled the record.
  g_classSeen = pdev->CallRecord.objectClass;
  return TRUE;
}

TEST_F(CallRecordTest, LargeTextOnAColourDeviceIsGraphicsFromARoundedHundredPoints) {
  g_ifi.fwdUnitsPerEm = 2048;
  ASSERT_TRUE(XF_Create(&pdev_->pXform));
  ASSERT_TRUE(XF_InitSwitch(pdev_.get()));
  pdev_->pXform->calls.aPairs[5].pfnEngine = AsEntry(FakePifi);
  pdev_->pXform->calls.aPairs[7].pfnEngine = AsEntry(FakeFontXform);
  DEVMODEW devmode{};
  devmode.dmSize = sizeof(DEVMODEW);
  devmode.dmPrintQuality = 600;
  // The device borrows a devmode on this test's stack and outlives it, so the pointer is cleared
  // before the test ends.
  pdev_->pDevmode = &devmode;
  pdev_->bColor = TRUE;
  pdev_->pfnCallRecordBegin = DdiRec_Record;
  pdev_->pfnCallRecordEnd = DdiRec_RecordDone;
  pdev_->slots.apfnSlot[0] = AsEntry(&TextSlot);
  SURFOBJ surface{};
  surface.iType = STYPE_DEVICE;
  // DrvTextOut receives only a surface; dhpdev is its way back to the device, its hooks and its
  // slot.
  surface.dhpdev = reinterpret_cast<DHPDEV>(pdev_.get());
  FONTOBJ font{};
  STROBJ text{};
  struct Case {
    FLOAT emPixels;  // the em as the font transform makes it, in pixels at 600 dpi
    DWORD objectClass;
  };
  // 830 pixels are 99.6 points (rounded 100), 829 are 99.48 (99), 834 are 100.08.
  const Case cases[] = {{830.0f, 1}, {834.0f, 1}, {829.0f, 0}, {600.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.emPixels);
    XFORML m = {c.emPixels / 2048, 0, 0, c.emPixels / 2048, 0, 0};
    g_fontXform = EngBld_CreateXform(&m);
    // 99 is not a class the cases expect, so a call that never reaches the slot fails instead of
    // passing on the previous case's value.
    g_classSeen = 99;
    EXPECT_TRUE(DrvTextOut(&surface, &text, &font, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x0D0D));
    EXPECT_EQ(g_classSeen, c.objectClass);
    EngBld_DeleteXform(g_fontXform);
  }
  pdev_->pDevmode = nullptr;
  pdev_->pGdiServices->entries.pfnRelease(pdev_->pGdiServices);
  pdev_->pGdiServices = nullptr;
  XF_Destroy(pdev_->pXform);
  pdev_->pXform = nullptr;
}

TEST_F(CallRecordTest, PushDescribesTheSubCallAndPopRestoresEverything) {
  BitBltCall call;
  DdiRec_Record(pdev_.get(), INDEX_DrvBitBlt, call.addresses);
  DdiCallRecord before = Record();
  SIZE_T blocks = XlHeapLiveBlocks(pdev_->hHeap);

  SURFOBJ* target = reinterpret_cast<SURFOBJ*>(0x1000);
  // The numbers are given explicit types so that each goes in at its parameter's width. The mode
  // lands at index 10 and the rop at index 12. entryIndex keeps naming the outer call while
  // callIndex names the nested one.
  DdiCallRecord* saved = pdev_->services.svc.pfnDdiRecPush(
      pdev_.get(), INDEX_DrvStretchBltROP, DDIREC_PATH_RASTER, target, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, ULONG{3}, nullptr, ROP4{0xCCAA});
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(Record().callIndex, INDEX_DrvStretchBltROP);
  EXPECT_EQ(Record().entryIndex, INDEX_DrvBitBlt);
  EXPECT_EQ(Record().args[0], 0x1000u);
  EXPECT_EQ(Record().args[10], 3u);
  EXPECT_EQ(Record().args[12], 0xCCAAu);
  EXPECT_EQ(pdev_->dwDrawingPath, DDIREC_PATH_RASTER);
  EXPECT_EQ(pdev_->services.svc.pfnGetCallIndex(pdev_.get()), INDEX_DrvStretchBltROP);

  EXPECT_TRUE(pdev_->services.svc.pfnDdiRecPop(pdev_.get(), saved));
  EXPECT_EQ(std::memcmp(&Record(), &before, sizeof(before)), 0);
  EXPECT_EQ(pdev_->dwDrawingPath, DDIREC_PATH_RASTER) << "the path word is not restored";
  // The saved copy takes a heap block from Push until Pop; an equal count shows that Pop gave it
  // back.
  EXPECT_EQ(XlHeapLiveBlocks(pdev_->hHeap), blocks);
}

// The raster path's LineTo and any call without arguments to keep are sub-calls like the
// others: described while they run, the enclosing call's record back after them.
TEST_F(CallRecordTest, SubCallsWithoutARecordedRowRestoreTheEnclosingRecord) {
  SIZE_T blocks = XlHeapLiveBlocks(pdev_->hHeap);
  BitBltCall call;
  DdiRec_Record(pdev_.get(), INDEX_DrvBitBlt, call.addresses);
  const DdiCallRecord before = Record();
  RECTL bounds{};
  DdiCallRecord* saved = DdiRec_Push(pdev_.get(), INDEX_DrvLineTo, DDIREC_PATH_RASTER, nullptr, nullptr, nullptr,
                                     LONG{10}, LONG{20}, LONG{-30}, LONG{40}, &bounds, MIX{0x0D0D});
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(Record().callIndex, INDEX_DrvLineTo);
  EXPECT_EQ(Record().args[3], 10u);
  // Narrowing to LONG compares the low 32 bits, so the check holds whether the word was sign- or
  // zero-extended.
  EXPECT_EQ(static_cast<LONG>(Record().args[5]), -30);
  EXPECT_EQ(Record().args[7], reinterpret_cast<ULONG_PTR>(&bounds));
  EXPECT_EQ(Record().args[8], 0x0D0Du);
  EXPECT_TRUE(DdiRec_Pop(pdev_.get(), saved));
  EXPECT_EQ(std::memcmp(&Record(), &before, sizeof(before)), 0);

  saved = DdiRec_Push(pdev_.get(), INDEX_DrvRealizeBrush, DDIREC_PATH_RASTER, nullptr);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(Record().callIndex, INDEX_DrvRealizeBrush);
  EXPECT_TRUE(DdiRec_Pop(pdev_.get(), saved));
  EXPECT_EQ(std::memcmp(&Record(), &before, sizeof(before)), 0);
  EXPECT_EQ(XlHeapLiveBlocks(pdev_->hHeap), blocks);
}

TEST_F(CallRecordTest, PushWithoutMemory) {
  SIZE_T blocks = XlHeapLiveBlocks(pdev_->hHeap);
  BitBltCall call;
  DdiRec_Record(pdev_.get(), INDEX_DrvBitBlt, call.addresses);
  DdiCallRecord before = Record();
  // Armed just before Push, so that the next allocation to fail is the one for the saved copy.
  XlHeapFailNthAllocation(pdev_->hHeap, 1);
  DdiCallRecord* saved = DdiRec_Push(pdev_.get(), INDEX_DrvPaint, DDIREC_PATH_VECTOR, nullptr, nullptr, nullptr,
                                     nullptr, ULONG{0x0D0D});
  EXPECT_EQ(saved, nullptr);
  EXPECT_EQ(std::memcmp(&Record(), &before, sizeof(before)), 0) << "the record is unchanged";
  // A null from a failed Push makes Pop fail without touching the record, whereas
  // DDIREC_POP_NOTHING is a deliberate no-op that succeeds.
  EXPECT_FALSE(DdiRec_Pop(pdev_.get(), saved));
  EXPECT_TRUE(DdiRec_Pop(pdev_.get(), DDIREC_POP_NOTHING));
  EXPECT_EQ(std::memcmp(&Record(), &before, sizeof(before)), 0);
  EXPECT_EQ(XlHeapLiveBlocks(pdev_->hHeap), blocks);
}

TEST_F(CallRecordTest, RepeatedClipIsNotedWithThePageTransformOnly) {
  RECTL r[] = {{0, 0, 10, 10}, {20, 0, 30, 10}};
  CLIPOBJ* clip = EngBld_ClipFromRects(r, 2);
  ASSERT_NE(clip, nullptr);
  clip->iUniq = 7;
  BitBltCall call;
  call.pco = clip;

  // Without the capability nothing is noted.
  DdiRec_Record(pdev_.get(), INDEX_DrvBitBlt, call.addresses);
  DdiRec_Record(pdev_.get(), INDEX_DrvBitBlt, call.addresses);
  EXPECT_EQ(pdev_->Clip.bSameClip, 0);

  pdev_->Caps[PDEV_CAPS_FLCAPS2] = PDEV_FLCAPS2_PAGE_TRANSFORM;
  pdev_->bXformMode = 1;
  DdiRec_Record(pdev_.get(), INDEX_DrvBitBlt, call.addresses);
  // The first call with the capability and mode set notes the clip; this second one finds the same
  // number under the same DDI index.
  DdiRec_Record(pdev_.get(), INDEX_DrvBitBlt, call.addresses);
  EXPECT_TRUE(pdev_->services.svc.pfnIsSameClip(pdev_.get()));

  // Another DDI index in between breaks the repeat.
  XF_NoteClip(pdev_.get(), INDEX_DrvFillPath, clip);
  EXPECT_FALSE(pdev_->services.svc.pfnIsSameClip(pdev_.get()));
  // The clip is unchanged, but the last note was made for DrvFillPath, so this call counts as a
  // first use again.
  DdiRec_Record(pdev_.get(), INDEX_DrvBitBlt, call.addresses);
  EXPECT_FALSE(pdev_->services.svc.pfnIsSameClip(pdev_.get()));

  // A clip without a unique number never repeats.
  clip->iUniq = 0;
  DdiRec_Record(pdev_.get(), INDEX_DrvBitBlt, call.addresses);
  DdiRec_Record(pdev_.get(), INDEX_DrvBitBlt, call.addresses);
  EXPECT_FALSE(pdev_->services.svc.pfnIsSameClip(pdev_.get()));
  EngDeleteClip(clip);
}

TEST_F(CallRecordTest, TransformedHookKeepsTheArgumentsAsTheEngineGaveThem) {
  BitBltCall call;
  EXPECT_EQ(DdiRec_RecordTransformed(pdev_.get(), INDEX_DrvBitBlt, call.addresses), 1u);
  // These words go to gdiArgs, apart from the args that DdiRec_Record fills.
  EXPECT_EQ(Record().gdiArgs[0], 0x100u);
  EXPECT_EQ(Record().gdiArgs[10], 0xCCCCu);
  EXPECT_EQ(DdiRec_ReleaseTransformed(pdev_.get(), INDEX_DrvBitBlt, call.addresses), 1u);
  EXPECT_EQ(DdiRec_RecordTransformed(pdev_.get(), INDEX_DrvLineTo, call.addresses), 0u);
  EXPECT_EQ(DdiRec_ReleaseTransformed(pdev_.get(), INDEX_DrvLineTo, call.addresses), 0u);
}

// Argument I of a call, as a value of its platform type: distinct for every position.
template <typename A>
A ArgumentValue(std::size_t i) {
  if constexpr (std::is_pointer_v<A>) {
    // Position 2 gives pointer 0x11110020, and position 10 gives number 0x222C. Two swapped or
    // shifted arguments therefore show up as a mismatch.
    return reinterpret_cast<A>(static_cast<ULONG_PTR>(0x11110000u + 0x10 * i));
  } else {
    return static_cast<A>(0x2222u + i);
  }
}

// Widens an argument to the word the record should hold. The test values are positive, so sign and
// zero extension agree.
template <typename A>
ULONG_PTR Word(A value) {
  if constexpr (std::is_pointer_v<A>) {
    return reinterpret_cast<ULONG_PTR>(value);
  } else {
    return static_cast<ULONG_PTR>(value);
  }
}

// Records and pushes one recorded DDI call with the argument types of its platform prototype,
// each argument held in storage of exactly its size, and checks every word the record keeps.
template <typename R, typename... A, std::size_t... I>
void CheckCall(PDEV* pdev, DWORD iDdi, R (*)(A...), std::index_sequence<I...>) {
  SCOPED_TRACE(testing::Message() << "DDI index " << iDdi);
  // Checked first, because recording walks as many addresses as the record's table says; a larger
  // count there would read past the vector.
  ASSERT_EQ(DdiRec_ArgumentCount(iDdi), sizeof...(A));
  std::vector<std::unique_ptr<BYTE[]>> storage;
  std::vector<void*> addresses;
  (
      [&] {
        auto value = ArgumentValue<A>(I);
        // Exact-size blocks make a read that is too wide leave its allocation. The comma fold runs
        // left to right, so the addresses end up in parameter order, and growing the vector moves
        // the owners but not the blocks.
        storage.emplace_back(new BYTE[sizeof(value)]);
        std::memcpy(storage.back().get(), &value, sizeof(value));
        addresses.push_back(storage.back().get());
      }(),
      ...);
  const ULONG_PTR expected[] = {Word(ArgumentValue<A>(I))...};

  ASSERT_EQ(DdiRec_Record(pdev, iDdi, addresses.data()), 1u);
  for (std::size_t i = 0; i < sizeof...(A); ++i) EXPECT_EQ(pdev->CallRecord.args[i], expected[i]) << "argument " << i + 1;

  // Clears what Record left, so that the second check can pass only on words written by Push.
  std::memset(pdev->CallRecord.args, 0, sizeof(pdev->CallRecord.args));
  DdiCallRecord* saved = DdiRec_Push(pdev, iDdi, DDIREC_PATH_VECTOR, ArgumentValue<A>(I)...);
  ASSERT_NE(saved, nullptr);
  for (std::size_t i = 0; i < sizeof...(A); ++i) EXPECT_EQ(pdev->CallRecord.args[i], expected[i]) << "pushed argument " << i + 1;
  DdiRec_Pop(pdev, saved);
}

template <typename R, typename... A>
void CheckCall(PDEV* pdev, DWORD iDdi, R (*fn)(A...)) {
  // The argument types are deduced from the pointer's type; the index sequence gives each its
  // position.
  CheckCall(pdev, iDdi, fn, std::index_sequence_for<A...>{});
}

TEST_F(CallRecordTest, EveryRecordedCallKeepsItsArgumentsAtTheirPlatformWidths) {
  // Stroke and text calls measure through their pointers and are checked with real objects above.
  CheckCall(pdev_.get(), INDEX_DrvFillPath, PFN_DrvFillPath{});
  // The braces make a null function pointer: only its type is used, and it is never called.
  CheckCall(pdev_.get(), INDEX_DrvPaint, PFN_DrvPaint{});
  CheckCall(pdev_.get(), INDEX_DrvBitBlt, PFN_DrvBitBlt{});
  CheckCall(pdev_.get(), INDEX_DrvCopyBits, PFN_DrvCopyBits{});
  CheckCall(pdev_.get(), INDEX_DrvStretchBlt, PFN_DrvStretchBlt{});
  CheckCall(pdev_.get(), INDEX_DrvGradientFill, PFN_DrvGradientFill{});
  CheckCall(pdev_.get(), INDEX_DrvStretchBltROP, PFN_DrvStretchBltROP{});
  CheckCall(pdev_.get(), INDEX_DrvPlgBlt, PFN_DrvPlgBlt{});
  CheckCall(pdev_.get(), INDEX_DrvAlphaBlend, PFN_DrvAlphaBlend{});
  CheckCall(pdev_.get(), INDEX_DrvTransparentBlt, PFN_DrvTransparentBlt{});
}

}  // namespace
