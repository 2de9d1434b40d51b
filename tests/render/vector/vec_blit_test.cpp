// BitBlt and CopyBits on the vector path: the ROP4 decides between a brush fill, an image and
// the engine; images reach the image slot with the call's blocks.
#include <gtest/gtest.h>

#include "contracts/device/driver_services.h"
#include "contracts/function_cast.h"
#include "plat/engine_builders.h"
#include "tests/render/vector/vec_test_device.h"

namespace {

using vectest::VecDevice;
using xlstream::AttrInt;

struct ImageCall {
  int calls = 0;
  DWORD iDdi = 0;
  DWORD rop4 = 0;
  BOOL answer = TRUE;
  RECTL src{};
};
ImageCall g_image;

BOOL FakeImage(PDEV*, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, VecColourBlock* color, RECTL*, RECTL* prclSrc, POINTL*,
               BRUSHOBJ*, POINTL*, VecImageBlock* block) {
  ++g_image.calls;
  g_image.iDdi = block->iDdi;
  g_image.rop4 = block->rop4;
  EXPECT_EQ(color->flFlags & 1, 1u);
  if (prclSrc != nullptr) g_image.src = *prclSrc;
  return g_image.answer;
}

class VecBlit : public ::testing::Test {
 protected:
  void SetUp() override {
    g_image = {};
    d.pdev()->slots.apfnSlot[43] = AsEntry(&FakeImage);
    target = EngCreateBitmap(SIZEL{64, 64}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    source = EngCreateBitmap(SIZEL{16, 16}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    psoTarget = EngLockSurface(reinterpret_cast<HSURF>(target));
    psoSource = EngLockSurface(reinterpret_cast<HSURF>(source));
  }
  void TearDown() override {
    EngUnlockSurface(psoTarget);
    EngUnlockSurface(psoSource);
    EngDeleteSurface(reinterpret_cast<HSURF>(target));
    EngDeleteSurface(reinterpret_cast<HSURF>(source));
    EngBld_DeleteBrush(solid);
  }
  BOOL Blt(ROP4 rop4, BRUSHOBJ* pbo, SURFOBJ* src = nullptr) {
    POINTL origin{0, 0};
    return Vec_BitBlt(d.pdev(), psoTarget, src, nullptr, nullptr, nullptr, &rect, src ? &origin : nullptr, nullptr,
                      pbo, nullptr, rop4);
  }
  VecDevice d;
  HBITMAP target = nullptr, source = nullptr;
  SURFOBJ* psoTarget = nullptr;
  SURFOBJ* psoSource = nullptr;
  BRUSHOBJ* solid = EngBld_SolidBrush(0x000000);
  RECTL rect{4, 4, 20, 20};
};

TEST_F(VecBlit, DestinationUnchangedWritesNothing) {
  EXPECT_TRUE(Blt(0xAAAA, solid));
  EXPECT_EQ(d.Take().operators().size(), 0u);
  EXPECT_EQ(g_image.calls, 0);
}

TEST_F(VecBlit, PatternRopsBecomeBrushFills) {
  // Pattern copy everywhere: one opaque fill under R2_COPYPEN (ROP 0xF0).
  ASSERT_TRUE(Blt(0xF0F0, solid));
  auto v = d.Take();
  ASSERT_NE(v.first("SetROP"), nullptr);
  EXPECT_EQ(AttrInt(*v.first("SetROP"), "ROP3"), 0xF0);
  EXPECT_EQ(v.count("PaintPath"), 1u);
  // Pattern where the foreground applies, destination elsewhere: a fill with a transparent
  // background; a solid brush makes it opaque again, so the ROP stays 0xF0 (cached).
  ASSERT_TRUE(Blt(0xAAF0, solid));
  v = d.Take();
  EXPECT_EQ(v.count("SetROP"), 0u);
  EXPECT_EQ(v.count("PaintPath"), 1u);
  EXPECT_EQ(g_image.calls, 0);
}

TEST_F(VecBlit, SourceRopsBecomeImages) {
  ASSERT_TRUE(Blt(0xCCCC, nullptr, psoSource));
  EXPECT_EQ(g_image.calls, 1);
  EXPECT_EQ(g_image.iDdi, 18u);
  EXPECT_EQ(g_image.rop4, 0xCCCCu);
  EXPECT_EQ(g_image.src.right - g_image.src.left, 16);
  // Source over destination with a solid brush goes out as source over pattern.
  ASSERT_TRUE(Blt(0xCCAA, solid, psoSource));
  EXPECT_EQ(g_image.rop4, 0xCACAu);
}

TEST_F(VecBlit, UnsupportedSolidBrushRopFallsBackToTheEngine) {
  // 0x88AA with a solid brush sends nothing itself; the engine's answer is the blit's answer.
  POINTL origin{0, 0};
  const BOOL engine = EngBitBlt(psoTarget, psoSource, nullptr, nullptr, nullptr, &rect, &origin, nullptr, solid,
                                nullptr, 0x88AA);
  EXPECT_EQ(Blt(0x88AA, solid, psoSource), engine);
  EXPECT_EQ(g_image.calls, 0);
  EXPECT_EQ(d.Take().operators().size(), 0u);
  // With the output failed there is no fall-back.
  d.pdev()->dwState |= PDEV_STATE_OUTPUT_ABORTED;
  EXPECT_FALSE(Blt(0x88AA, solid, psoSource));
  d.pdev()->dwState &= ~PDEV_STATE_OUTPUT_ABORTED;
}

TEST_F(VecBlit, DroppedPatternBlitIsRetriedOnceAndItsFlagCleared) {
  g_image.answer = FALSE;
  d.pdev()->dwState |= PDEV_STATE_ALLOC_FAILED;  // no engine fall-back, so the retry is visible
  EXPECT_FALSE(Blt(0xB8B8, solid, psoSource));
  EXPECT_EQ(g_image.calls, 2);
  EXPECT_EQ(d.pdev()->bBrushRealised, 0u);
  d.pdev()->dwState &= ~PDEV_STATE_ALLOC_FAILED;
}

TEST_F(VecBlit, CopyBitsIsASourceCopyBlit) {
  POINTL origin{0, 0};
  ASSERT_TRUE(Vec_CopyBits(d.pdev(), psoTarget, psoSource, nullptr, nullptr, &rect, &origin));
  EXPECT_EQ(g_image.calls, 1);
  EXPECT_EQ(g_image.rop4, 0xCCCCu);
}

TEST(VecTranslate, ColourOrderCodes) {
  VecDevice d;
  EXPECT_EQ(Vec_TranslateColor(d.pdev(), nullptr, 16, 0), 4u);
  EXPECT_EQ(Vec_TranslateColor(d.pdev(), nullptr, 8, 0), 0u);
  EXPECT_EQ(Vec_TranslateColor(d.pdev(), nullptr, 24, 0), 4u);
  // A named source palette type is the answer; an identity translation keeps RGB order; one that
  // is neither RGB nor BGR and has no readable masks is bit fields on a device of 24 bits.
  ULONG table[256] = {};
  table[0xFF] = 0xFFFFFF;
  struct Case {
    USHORT srcType;
    FLONG flXlate;
    DWORD expected;
  };
  const Case cases[] = {{PAL_INDEXED, XO_TRIVIAL, 1}, {PAL_BITFIELDS, XO_TRIVIAL, 2}, {PAL_RGB, XO_TABLE, 4},
                        {PAL_BGR, XO_TRIVIAL, 8},     {0, XO_TRIVIAL, 4},              {0, XO_TABLE, 2}};
  for (const Case& c : cases) {
    XLATEOBJ xlate{};
    xlate.iSrcType = c.srcType;
    xlate.flXlate = c.flXlate;
    xlate.cEntries = 256;
    xlate.pulXlate = table;
    EXPECT_EQ(Vec_TranslateColor(d.pdev(), &xlate, 24, 0), c.expected) << c.srcType << " " << c.flXlate;
  }
}

}  // namespace

namespace {

TEST(VecImage, FullyClippedImageIsDoneWithNothingDrawn) {
  VecDevice d;
  SURFOBJ source{};
  const RECTL parts[2] = {{500, 500, 600, 550}, {500, 550, 550, 600}};
  CLIPOBJ* clip = EngBld_ClipFromRects(parts, 2);
  RECTL dst{0, 0, 50, 50};
  RECTL src{0, 0, 50, 50};
  VecImageBlock block{sizeof(VecImageBlock), 18, 0xCCCC, 0, 0, 0, 0, 0};
  VecColourBlock color{1, nullptr, nullptr};
  EXPECT_TRUE(Vec_SendImage(d.pdev(), nullptr, &source, nullptr, clip, &color, &dst, &src, nullptr, nullptr, nullptr,
                            &block));
  const auto v = d.Take();
  EXPECT_EQ(v.count("BeginImage"), 0u);
  // Destination unchanged: nothing at all, not even the set-up.
  block.rop4 = 0xAAAA;
  EXPECT_TRUE(Vec_SendImage(d.pdev(), nullptr, &source, nullptr, clip, &color, &dst, &src, nullptr, nullptr, nullptr,
                            &block));
  EXPECT_EQ(d.Take().operators().size(), 0u);
  EngDeleteClip(clip);
}

}  // namespace

namespace {

// The depth services as the driver answers them on a device without a renderer object: from the
// device's own fields.
ULONG RenderPathOf(PDEV* pdev) { return pdev->wRenderPath; }
ULONG RenderBitsOf(PDEV* pdev) { return pdev->wRenderBpp; }
ULONG OutputBitsOf(PDEV* pdev) { return pdev->wOutputBpp; }

// A translation whose primaries say nothing and whose bit fields cannot be read: only a one-bit
// vector device with a one-bit surface takes the swapped order (or nothing, with bit 31 of the
// flags); any other device translates each pixel, so red and blue never trade places where the
// rendering and the surface depths differ.
TEST(VecTranslate, UnreadableTranslationsFollowTheRenderingAndSurfaceDepths) {
  struct Case {
    WORD renderBpp;
    WORD outputBpp;
    FLONG flags;
    DWORD expected;
  };
  const Case cases[] = {
      {1, 1, 0, 8}, {1, 1, 0x80000000, 0}, {1, 24, 0, 2}, {24, 1, 0, 2}, {24, 24, 0, 2}, {8, 1, 0, 2},
  };
  ULONG table[1] = {7};
  XLATEOBJ opaque{0, XO_TABLE, 0, PAL_RGB, 1, table};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.renderBpp << " on " << c.outputBpp << ", flags " << std::hex << c.flags);
    VecDevice d;
    PDEV* p = d.pdev();
    p->services.svc.pfnGetRenderPath = &RenderPathOf;
    p->services.svc.pfnGetBitsPerPixel = &RenderBitsOf;
    p->services.svc.pfnGetOutputBitsPerPixel = &OutputBitsOf;
    p->wRenderPath = 0;
    p->wRenderBpp = c.renderBpp;
    p->wOutputBpp = c.outputBpp;
    for (ULONG bpp : {24u, 32u}) EXPECT_EQ(Vec_TranslateColor(p, &opaque, bpp, c.flags), c.expected) << bpp;
  }
}

}  // namespace
