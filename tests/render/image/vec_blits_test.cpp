// The stretching and compositing blits of the vector path against recording doubles of the
// image slot, the fill slot, the module's primitives and the engine's fallbacks.
#include <gtest/gtest.h>

#include <vector>

#include "contracts/function_cast.h"
#include "contracts/device/slot_table.h"
#include "plat/engine_builders.h"
#include "render/image/image_formats.h"
#include "render/image/vec_blits.h"
#include "tests/render/vector/vec_test_device.h"

namespace {

using vectest::VecDevice;

// One global record shared by the doubles below. Assigning an empty Recorder clears the counts and
// also puts both answers back to TRUE, so a test that wants a refusal must set the answer after
// its reset.
struct Recorder {
  int images = 0, fills = 0, engine = 0, primitive = 0;
  DWORD iDdi = 0, rop4 = 0, blend = 0, transparent = 0, bkMode = 0;
  LONG mix = 0;
  ULONG engineMode = 0;
  bool hadMask = false;
  std::vector<BYTE> maskRow0;
  BOOL imageAnswer = TRUE, fillAnswer = TRUE;
};
Recorder g;

// Stands in slot 43. It counts every call but keeps only the last call's block fields and hadMask,
// so in a multi-pass blit those fields describe the final pass.
BOOL FakeImage(PDEV*, SURFOBJ*, SURFOBJ*, SURFOBJ* psoMask, CLIPOBJ*, VecColourBlock*, RECTL*, RECTL*, POINTL*,
               BRUSHOBJ*, POINTL*, VecImageBlock* block) {
  ++g.images;
  g.iDdi = block->iDdi;
  g.rop4 = block->rop4;
  g.blend = block->dwBlend;
  g.transparent = block->dwTransparent;
  g.hadMask = psoMask != nullptr;
  if (psoMask != nullptr) {
    const BYTE* row = static_cast<const BYTE*>(psoMask->pvScan0);
    g.maskRow0.assign(row, row + 4);
  }
  return g.imageAnswer;
}
// Stands in slot 39. Along with the count it keeps the background mode and mix, which show how a
// ROP was turned into a fill.
BOOL FakeFill(PDEV*, CLIPOBJ*, RECTL*, BRUSHOBJ*, POINTL*, DWORD bkMode, LONG mix) {
  ++g.fills;
  g.bkMode = bkMode;
  g.mix = mix;
  return g.fillAnswer;
}
// Keeps the mode it was given, so a test can tell the caller's mode from one the blit substituted.
BOOL EngineStretch(GDIIF, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*,
                   POINTL*, ULONG iMode) {
  ++g.engine;
  g.engineMode = iMode;
  return TRUE;
}
BOOL EngineStretchRop(GDIIF, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                      RECTL*, POINTL*, ULONG iMode, BRUSHOBJ*, DWORD) {
  ++g.engine;
  g.engineMode = iMode;
  return TRUE;
}
// This double shares one counter with the other engine doubles: the count shows that a fallback
// happened, and the test's own entry point shows which one.
BOOL EngineAlpha(GDIIF, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*) {
  ++g.engine;
  return TRUE;
}
BOOL EngineTransparent(GDIIF, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG) {
  ++g.engine;
  return TRUE;
}
BOOL EngineGradient(GDIIF, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*, ULONG) {
  ++g.engine;
  return TRUE;
}

// The module's alpha primitive as it behaves: it comes back to the vector AlphaBlend.
PDEV* g_pdev = nullptr;
BOOL AlphaPrimitive(PDEV* pdev, SURFOBJ* dst, SURFOBJ* src, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                    BLENDOBJ* blend, PVOID) {
  ++g.primitive;
  EXPECT_EQ(pdev->Drawing.bInAlphaBlend, 1u);
  // Entry 21 is called back with no clip while bInAlphaBlend is 1. The nested call has to send the
  // image instead of calling the primitive again, or the two would recurse without end.
  auto again = EntryAs<BOOL (*)(PDEV*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*)>(
      pdev->services.apfnDefault[21]);
  return again(pdev, dst, src, nullptr, pxlo, prclDst, prclSrc, blend);
}
// Fails without calling back, so the only thing left to observe is how the caller cleans up its
// flag.
BOOL FailingTransparentPrimitive(PDEV*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG, PVOID) {
  ++g.primitive;
  return FALSE;
}

class VecBlits : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder outlives each fixture, so counts from the previous test must go before anything
    // is drawn.
    g = {};
    PDEV* p = d.pdev();
    g_pdev = p;
    // Image and fill have separate slots, which lets a test read the chosen route from the two
    // counts alone.
    p->slots.apfnSlot[43] = AsEntry(&FakeImage);
    p->slots.apfnSlot[39] = AsEntry(&FakeFill);
    p->Drawing.cFilterStages = 0;
    p->pGdiServices->entries.pfnEngStretchBlt = &EngineStretch;
    p->pGdiServices->entries.pfnEngStretchBltROP = &EngineStretchRop;
    p->pGdiServices->entries.pfnEngAlphaBlend = &EngineAlpha;
    p->pGdiServices->entries.pfnEngTransparentBlt = &EngineTransparent;
    p->pGdiServices->entries.pfnEngGradientFill = &EngineGradient;
    target = EngCreateBitmap(SIZEL{64, 64}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    psoTarget = EngLockSurface(reinterpret_cast<HSURF>(target));
    // The source has 24 bits and so no alpha byte; the per-pixel alpha test relies on that to be
    // refused.
    source = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    psoSource = EngLockSurface(reinterpret_cast<HSURF>(source));
  }
  void TearDown() override {
    // Both surfaces are unlocked before their bitmaps are deleted, as a locked surface is still in
    // use.
    EngUnlockSurface(psoTarget);
    EngUnlockSurface(psoSource);
    EngDeleteSurface(reinterpret_cast<HSURF>(target));
    EngDeleteSurface(reinterpret_cast<HSURF>(source));
    EngBld_DeleteBrush(brush);
  }
  // The low byte of rop4 is the foreground ROP and the high byte the background ROP, which applies
  // where the mask is clear. The mask origin is passed only together with a mask.
  BOOL StretchRop(DWORD rop4, SURFOBJ* mask = nullptr) {
    POINTL origin{0, 0};
    return Vec_StretchBltROP(d.pdev(), psoTarget, psoSource, mask, nullptr, nullptr, nullptr, &origin, &dst, &src,
                             mask ? &origin : nullptr, HALFTONE, brush, rop4);
  }
  VecDevice d;
  HBITMAP target = nullptr, source = nullptr;
  SURFOBJ* psoTarget = nullptr;
  SURFOBJ* psoSource = nullptr;
  BRUSHOBJ* brush = EngBld_SolidBrush(0);
  // 16 by 16 from a source of 8 by 8, so every blit with these rectangles enlarges twofold.
  RECTL dst{4, 4, 20, 20};
  RECTL src{0, 0, 8, 8};
};

TEST_F(VecBlits, StretchBltSendsSourceCopyOrMaskedCopyAndFallsBackWithHalftone) {
  POINTL origin{0, 0};
  ASSERT_TRUE(Vec_StretchBlt(d.pdev(), psoTarget, psoSource, nullptr, nullptr, nullptr, nullptr, &origin, &dst, &src,
                             nullptr, HALFTONE));
  EXPECT_EQ(g.iDdi, 20u);
  // 0xCC is the source copy; it stands in both bytes because no mask tells foreground from
  // background.
  EXPECT_EQ(g.rop4, 0xCCCCu);
  EXPECT_EQ(g.engine, 0);
  // With a mask the block says 0xAACC and the mask reaches the writer through the ROP stage,
  // which reads the call from the call record.
  d.pdev()->CallRecord.callIndex = 20;
  HBITMAP hmask = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* mask = EngLockSurface(reinterpret_cast<HSURF>(hmask));
  g = {};
  ASSERT_TRUE(Vec_StretchBlt(d.pdev(), psoTarget, psoSource, mask, nullptr, nullptr, nullptr, &origin, &dst, &src,
                             &origin, HALFTONE));
  // The masked route may take several passes, so only a lower bound is checked here, while the
  // plain copy is judged by its block.
  EXPECT_GE(g.images, 1);
  EXPECT_EQ(g.iDdi, 20u);
  EXPECT_FALSE(g.hadMask);  // the passes carry the mask in their pixels
  // A source the writer refuses goes to the engine in HALFTONE mode.
  g = {};
  // Set after the reset, which would otherwise turn the answer back to TRUE and leave the engine
  // uncalled.
  g.imageAnswer = FALSE;
  // COLORONCOLOR is passed on purpose: the HALFTONE the engine double records can then only come
  // from the blit.
  ASSERT_TRUE(Vec_StretchBlt(d.pdev(), psoTarget, psoSource, nullptr, nullptr, nullptr, nullptr, &origin, &dst, &src,
                             nullptr, COLORONCOLOR));
  EXPECT_EQ(g.engine, 1);
  EXPECT_EQ(g.engineMode, static_cast<ULONG>(HALFTONE));
  EngUnlockSurface(mask);
  EngDeleteSurface(reinterpret_cast<HSURF>(hmask));
}

TEST_F(VecBlits, StretchBltOfARunLengthSourceGoesStraightToTheEngine) {
  // A shallow copy of the locked surface with only the format changed. It shares the pixels of
  // psoSource and was never locked itself, so it needs no unlock or delete.
  SURFOBJ rle = *psoSource;
  rle.iBitmapFormat = BMF_8RLE;
  POINTL origin{0, 0};
  ASSERT_TRUE(Vec_StretchBlt(d.pdev(), psoTarget, &rle, nullptr, nullptr, nullptr, nullptr, &origin, &dst, &src,
                             nullptr, COLORONCOLOR));
  // The image slot is not even tried: the format is judged before any call to the writer, unlike
  // the refusal in the test above, where the writer answers first.
  EXPECT_EQ(g.images, 0);
  EXPECT_EQ(g.engine, 1);
  EXPECT_EQ(g.engineMode, static_cast<ULONG>(HALFTONE));
}

TEST_F(VecBlits, StretchBltROPDecidesByItsTwoRops) {
  struct Case {
    DWORD rop4;
    int images, fills;
    DWORD bkMode;
    LONG mix;
  };
  // Without a mask only the low byte counts. 0xCCF0 has 0xF0 there, a pattern copy, and becomes a
  // fill although its high byte needs the source; 0xF0CC has 0xCC there and needs an image. The
  // mix is the R2 code of that low byte.
  const Case cases[] = {
      {0xAAAA, 0, 0, 0, 0},                     // the destination unchanged: nothing written
      {0xF0F0, 0, 1, VEC_BK_OPAQUE, 13},        // pattern copy: R2_COPYPEN
      {0x5555, 0, 1, VEC_BK_OPAQUE, 6},         // destination inverted: R2_NOT
      {0xCCF0, 0, 1, VEC_BK_TRANSPARENT, 13},   // no mask: only the foreground, which uses no source
      {0xCCCC, 1, 0, 0, 0},                     // source copy: an image
      {0xF0CC, 1, 0, 0, 0},                     // a foreground with source: an image
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.rop4);
    // Each case starts from zero counts, so a fill or image left by the previous ROP cannot
    // satisfy this one.
    g = {};
    EXPECT_TRUE(StretchRop(c.rop4));
    EXPECT_EQ(g.images, c.images);
    EXPECT_EQ(g.fills, c.fills);
    // No case may reach the engine, not even 0xAAAA, which must succeed with no output at all.
    EXPECT_EQ(g.engine, 0);
    if (c.fills) {
      EXPECT_EQ(g.bkMode, c.bkMode);
      EXPECT_EQ(g.mix, c.mix);
    }
    if (c.images) {
      EXPECT_EQ(g.iDdi, 69u);
      // The image block receives the full rop4, both bytes, even when only the foreground decided
      // the route.
      EXPECT_EQ(g.rop4, c.rop4);
    }
  }
}

TEST_F(VecBlits, StretchBltROPWithAnUnrealisedBrushFailsOnceThenGoesToTheEngine) {
  g.fillAnswer = FALSE;
  // With the flag at 0 a failed pattern fill returns FALSE, sets the flag to 1 and leaves the
  // engine alone. The same call with the flag at 1 falls back to the engine and succeeds.
  d.pdev()->bBrushRealised = 0;
  EXPECT_FALSE(StretchRop(0xF0F0));
  EXPECT_EQ(g.engine, 0);
  EXPECT_EQ(d.pdev()->bBrushRealised, 1u);
  EXPECT_TRUE(StretchRop(0xF0F0));
  EXPECT_EQ(g.engine, 1);
  EXPECT_EQ(g.engineMode, static_cast<ULONG>(HALFTONE));
  // A ROP without pattern goes to the engine at once.
  g = {};
  g.imageAnswer = FALSE;
  // Put back to 0 so that the engine call below cannot be owed to the flag the pattern fill left
  // set. A source copy uses no brush and has nothing to wait for.
  d.pdev()->bBrushRealised = 0;
  EXPECT_TRUE(StretchRop(0xCCCC));
  EXPECT_EQ(g.engine, 1);
}

TEST_F(VecBlits, AlphaThresholdsSpanOneTo255) {
  // The four quarters of the 16 by 16 tile share a base and differ by a small offset: with base 4
  // x 15 = 60 they give 62, 63, 61 and 64 at matching places.
  EXPECT_EQ(Img_AlphaThreshold(0, 0), 62);   // 4 x 15 + 2
  EXPECT_EQ(Img_AlphaThreshold(8, 0), 63);   // upper-right quarter +1
  EXPECT_EQ(Img_AlphaThreshold(0, 8), 61);   // lower-left quarter -1
  EXPECT_EQ(Img_AlphaThreshold(8, 8), 64);   // lower-right quarter +2
  EXPECT_EQ(Img_AlphaThreshold(16, 16), 62);
  // Negative coordinates wrap into the tile: -16 becomes 0 and -1 becomes 15. A plain C++
  // remainder would leave -1 negative and index outside the tile.
  EXPECT_EQ(Img_AlphaThreshold(-16, -1), Img_AlphaThreshold(0, 15));
  // Both start outside the result on the opposite side, so the first threshold replaces them.
  int lowest = 256, highest = 0;
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) {
      lowest = std::min<int>(lowest, Img_AlphaThreshold(x, y));
      highest = std::max<int>(highest, Img_AlphaThreshold(x, y));
    }
  // A dot shows when alpha is at least the threshold. The least threshold of 1 keeps alpha 0
  // blank, and a greatest of 256 would leave holes at alpha 255.
  EXPECT_EQ(lowest, 1);     // alpha 0 shows nothing
  EXPECT_EQ(highest, 255);  // alpha 255 shows everything
}

TEST_F(VecBlits, PerPixelAlphaNeedsAThirtyTwoBitSource) {
  HSURF h = nullptr;
  SURFOBJ* mask = nullptr;
  ASSERT_TRUE(Vec_CreateTempBitmap(d.pdev(), &h, &mask, 16, 16, BMF_1BPP));
  // The blend function packed into a DWORD: constant alpha in bits 16 to 23, here 255 so that it
  // scales nothing, and the alpha format in the top byte, where 1 asks for per-pixel alpha.
  const DWORD perPixel = (255u << 16) | (1u << 24);
  EXPECT_FALSE(Img_BuildAlphaMask(d.pdev(), mask, psoSource, &dst, &src, perPixel));
  HBITMAP h32 = EngCreateBitmap(SIZEL{2, 1}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* s32 = EngLockSurface(reinterpret_cast<HSURF>(h32));
  // A 32-bit pixel keeps its alpha in the fourth byte, so offsets 3 and 7 are the alphas of the
  // two pixels. The colour bytes play no part in the mask.
  BYTE* px = static_cast<BYTE*>(s32->pvScan0);
  px[3] = 0;    // left pixel clear
  px[7] = 255;  // right pixel opaque
  // Two source pixels across 16 columns give 8 columns each, exactly one mask byte: alpha 0 yields
  // 0x00 and alpha 255 yields 0xFF whatever the thresholds are.
  RECTL d16{0, 0, 16, 8}, s2{0, 0, 2, 1};
  ASSERT_TRUE(Img_BuildAlphaMask(d.pdev(), mask, s32, &d16, &s2, perPixel));
  const BYTE* row = static_cast<const BYTE*>(mask->pvScan0);
  EXPECT_EQ(row[0], 0x00);
  EXPECT_EQ(row[1], 0xFF);
  EngUnlockSurface(s32);
  EngDeleteSurface(reinterpret_cast<HSURF>(h32));
  Vec_DeleteTempBitmap(d.pdev(), &h, &mask);
}

// With per-pixel alpha the blend function's constant alpha still applies, as the platform's
// AlphaBlend defines it: an opaque pixel under constant alpha 0 shows nothing, under 255 it
// shows everywhere, and under 128 where the threshold is at most 128.
TEST_F(VecBlits, PerPixelAlphaIsScaledByTheConstantAlpha) {
  HSURF h = nullptr;
  SURFOBJ* mask = nullptr;
  ASSERT_TRUE(Vec_CreateTempBitmap(d.pdev(), &h, &mask, 16, 16, BMF_1BPP));
  HBITMAP h32 = EngCreateBitmap(SIZEL{1, 1}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* s32 = EngLockSurface(reinterpret_cast<HSURF>(h32));
  static_cast<BYTE*>(s32->pvScan0)[3] = 255;
  // One pixel spread over 16 by 16 meets each position of the threshold tile once.
  RECTL d16{0, 0, 16, 16}, s1{0, 0, 1, 1};
  for (DWORD constant : {0u, 128u, 255u}) {
    SCOPED_TRACE(constant);
    ASSERT_TRUE(Img_BuildAlphaMask(d.pdev(), mask, s32, &d16, &s1, (constant << 16) | (1u << 24)));
    for (LONG y = 0; y < 16; ++y) {
      const BYTE* row = static_cast<const BYTE*>(mask->pvScan0) + y * mask->lDelta;
      for (LONG x = 0; x < 16; ++x) {
        // Mask bits run from the most significant down: x = 9 is in byte 1 at shift 6.
        const bool shown = (row[x / 8] >> (7 - x % 8)) & 1;
        // The pixel's own alpha is 255, so the scaled alpha equals the constant and can be
        // compared with the threshold directly.
        EXPECT_EQ(shown, constant >= Img_AlphaThreshold(x, y)) << x << "," << y;
      }
    }
  }
  EngUnlockSurface(s32);
  EngDeleteSurface(reinterpret_cast<HSURF>(h32));
  Vec_DeleteTempBitmap(d.pdev(), &h, &mask);
}

TEST_F(VecBlits, TransparentMasksMatchTheKeyInEveryFormat) {
  struct Case {
    ULONG format;
    std::vector<BYTE> row;
    ULONG key;
    BYTE want;  // mask bits of the first eight pixels
  };
  // The expected byte has its top bit for pixel 0. For the 4-bit row the nibbles are 3 A A 3 A A 0
  // 0, so key A gives 01101100, or 0x6C. In the 16-bit row 0x3412 has the key's bytes swapped and
  // must not match.
  const Case cases[] = {
      {BMF_1BPP, {0x5A}, 1, 0x5A},                                   // the set bits, the fourth (0x10) among them
      {BMF_1BPP, {0x5A}, 0, 0xA5},
      {BMF_4BPP, {0x3A, 0xA3, 0xAA, 0x00}, 0xA, 0x6C},               // high nibble first
      {BMF_8BPP, {7, 1, 7, 7, 0, 0, 0, 7}, 7, 0xB1},
      {BMF_16BPP, {0x34, 0x12, 0, 0, 0x34, 0x12, 0x12, 0x34}, 0x1234, 0xA0},
      {BMF_24BPP, {1, 2, 3, 3, 2, 1, 1, 2, 3}, 0x030201, 0xA0},     // pixel bytes as a little-endian value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format);
    HBITMAP hb = EngCreateBitmap(SIZEL{8, 1}, 0, c.format, BMF_TOPDOWN, nullptr);
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hb));
    std::copy(c.row.begin(), c.row.end(), static_cast<BYTE*>(so->pvScan0));
    HSURF h = nullptr;
    SURFOBJ* mask = nullptr;
    ASSERT_TRUE(Vec_CreateTempBitmap(d.pdev(), &h, &mask, 8, 1, BMF_1BPP));
    // The wider formats fill only part of the eight pixels: 9 bytes make three 24-bit pixels and 8
    // bytes make four 16-bit ones. The rectangle stops there so that unset pixels are not
    // compared.
    const LONG used = c.format == BMF_24BPP ? 3 : c.format == BMF_16BPP ? 4 : 8;
    RECTL r{0, 0, used, 1};
    ASSERT_TRUE(Img_BuildTransparentMask(d.pdev(), mask, so, nullptr, c.key, &r));
    const BYTE bits = static_cast<const BYTE*>(mask->pvScan0)[0];
    // Keeps the top bits only: for 3 pixels 0xFF00 >> 3 is 0x1FE0, whose low byte is 0xE0. Mask
    // bits past the rectangle are expected to be clear.
    EXPECT_EQ(bits, c.want & static_cast<BYTE>(0xFF00 >> used));
    Vec_DeleteTempBitmap(d.pdev(), &h, &mask);
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hb));
  }
}

TEST_F(VecBlits, AlphaBlendThroughTheModuleComesBackAsAMaskedImage) {
  // The outer call sets the flag and calls this primitive, which calls AlphaBlend again; that
  // inner call sends the image. Hence one primitive call and at least one image.
  d.pdev()->slots.apfnPrimitive[SLOT_PrimitiveOfIndex(44)] = AsEntry(&AlphaPrimitive);
  BLENDOBJ blend{{AC_SRC_OVER, 0, 255, 0}};
  ASSERT_TRUE(Vec_AlphaBlend(d.pdev(), psoTarget, psoSource, nullptr, nullptr, &dst, &src, &blend));
  EXPECT_EQ(g.primitive, 1);
  // The flag must be down again after the outer call, or the next AlphaBlend would be taken for a
  // nested one.
  EXPECT_EQ(d.pdev()->Drawing.bInAlphaBlend, 0u);
  EXPECT_GE(g.images, 1);
  EXPECT_EQ(g.iDdi, 71u);
  // The four blend bytes as one value: operation, flags and format are 0, and 255 sits in the
  // third byte.
  EXPECT_EQ(g.blend, 255u << 16);
  EXPECT_EQ(g.engine, 0);
}

TEST_F(VecBlits, AlphaBlendClipsDecideBetweenNothingAndTheEngine) {
  d.pdev()->slots.apfnPrimitive[SLOT_PrimitiveOfIndex(44)] = AsEntry(&AlphaPrimitive);
  BLENDOBJ blend{{AC_SRC_OVER, 0, 128, 0}};
  // A clip without rectangles admits no pixel, so the call succeeds before the primitive, the
  // writer or the engine is reached.
  CLIPOBJ* empty = EngBld_ClipFromRects(nullptr, 0);
  ASSERT_TRUE(Vec_AlphaBlend(d.pdev(), psoTarget, psoSource, empty, nullptr, &dst, &src, &blend));
  EXPECT_EQ(g.primitive + g.images + g.engine, 0);
  EXPECT_TRUE(d.TakeNames().empty());
  // A complex clip the module cannot set as a path goes to the engine.
  const RECTL parts[2] = {{0, 0, 8, 8}, {10, 10, 30, 30}};
  CLIPOBJ* complex = EngBld_ClipFromRects(parts, 2);
  // Two rectangles make the clip complex, and without this capability the module cannot take it.
  // The choice falls before the primitive is called, so its count stays 0.
  d.pdev()->Drawing.flVectorCaps &= ~VEC_CAP_CLIP_REGION;
  ASSERT_TRUE(Vec_AlphaBlend(d.pdev(), psoTarget, psoSource, complex, nullptr, &dst, &src, &blend));
  EXPECT_EQ(g.engine, 1);
  EXPECT_EQ(g.primitive, 0);
  EngDeleteClip(empty);
  EngDeleteClip(complex);
}

TEST_F(VecBlits, TransparentBltFlagIsClearedWhenThePrimitiveFails) {
  d.pdev()->slots.apfnPrimitive[SLOT_PrimitiveOfIndex(45)] = AsEntry(&FailingTransparentPrimitive);
  EXPECT_FALSE(Vec_TransparentBlt(d.pdev(), psoTarget, psoSource, nullptr, nullptr, &dst, &src, 0xFFFFFF, 0));
  EXPECT_EQ(g.primitive, 1);
  EXPECT_EQ(d.pdev()->Drawing.bInTransparentBlt, 0u);
  // While the flag is set (a nested call) the masked image is sent with the key.
  d.pdev()->Drawing.bInTransparentBlt = 1;
  EXPECT_TRUE(Vec_TransparentBlt(d.pdev(), psoTarget, psoSource, nullptr, nullptr, &dst, &src, 0x123456, 0));
  d.pdev()->Drawing.bInTransparentBlt = 0;
  EXPECT_EQ(g.iDdi, 74u);
  EXPECT_EQ(g.transparent, 0x123456u);
}

TEST_F(VecBlits, GradientFillWithoutAModulePrimitiveIsTheEngines) {
  TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {10, 10, 0xFF00, 0xFF00, 0xFF00, 0}};
  GRADIENT_RECT mesh{0, 1};
  RECTL extents{0, 0, 10, 10};
  // No gradient primitive is installed in this test. The engine must be called once, with no
  // module primitive called beforehand.
  ASSERT_TRUE(Vec_GradientFill(d.pdev(), psoTarget, nullptr, nullptr, v, 2, &mesh, 1, &extents, nullptr,
                               GRADIENT_FILL_RECT_H));
  EXPECT_EQ(g.engine, 1);
  EXPECT_TRUE(d.TakeNames().empty());
}

}  // namespace
