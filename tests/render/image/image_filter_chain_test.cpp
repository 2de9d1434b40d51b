// The image filter chain: the stages the flags build, the dispatcher and forwarders through
// slot 45, and the ROP stage's split of masked ROP4s into ROP3 passes, decoded pass by pass.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "contracts/device/driver_services.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "contracts/device/slot_table.h"
#include "plat/engine.h"
#include "plat/engine_builders.h"
#include "plat/spooler.h"
#include "render/image/image_filter_chain.h"
#include "render/image/image_formats.h"
#include "support/render/render_test_device.h"

namespace {

struct WriterCall {
  SURFOBJ* source;
  RECTL sourceRect;
  RECTL destRect;
  DWORD rop4;
  std::vector<BYTE> firstRow;
  ULONG format = 0;
  std::vector<ULONG> substitute;  // the substitute translation's table, when one is attached
};
std::vector<WriterCall> g_calls;
BOOL g_writerResult = TRUE;

BOOL Writer(PDEV*, SURFOBJ*, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ*, PVOID colors, RECTL* prclDst, RECTL* prclSrc, POINTL*,
            BRUSHOBJ*, POINTL*, VecImageParams* params) {
  WriterCall c{psoSrc, prclSrc ? *prclSrc : RECTL{}, prclDst ? *prclDst : RECTL{}, params ? params->rop4 : 0, {}, 0, {}};
  if (psoSrc != nullptr) c.format = psoSrc->iBitmapFormat;
  const auto* cb = static_cast<const ImgColourBlock*>(colors);
  if (cb != nullptr && (cb->flFlags & 2) && cb->pxloTable != nullptr)
    c.substitute.assign(cb->pxloTable->pulXlate, cb->pxloTable->pulXlate + cb->pxloTable->cEntries);
  if (psoSrc != nullptr && psoSrc->pvScan0 != nullptr) {
    const BYTE* row = static_cast<const BYTE*>(psoSrc->pvScan0);
    c.firstRow.assign(row, row + 3 * 4);
  }
  g_calls.push_back(c);
  return g_writerResult;
}

struct SolidFill {
  ULONG color;
  LONG mix;
  PVOID transform;
};
std::vector<SolidFill> g_fills;
BOOL FillSolid(PDEV*, CLIPOBJ*, RECTL*, ULONG color, PVOID transform, LONG mix) {
  g_fills.push_back({color, mix, transform});
  return TRUE;
}

// The colour-transform service (interface 10): the translations it was given, and its release.
struct TransformDouble {
  PFN entries[8] = {};
  std::vector<XLATEOBJ*> translations;
  bool released = false;
};
TransformDouble* g_transform = nullptr;
BOOL QueryTransform(PDEV*, ULONG number, PVOID* object) {
  *object = nullptr;
  if (number != QIF_APP_COLOR_MANAGEMENT || g_transform == nullptr) return FALSE;
  *object = g_transform;
  return TRUE;
}

class FilterChain : public ::testing::Test {
 protected:
  void SetUp() override {
    pdev.UseImageServices();
    pdev->slots.apfnSlot[43] = AsEntry(&Writer);
    pdev->slots.apfnSlot[45] = AsEntry(&Vec_OutputImage);
    pdev->slots.apfnSlot[40] = AsEntry(&FillSolid);
    g_fills.clear();
    g_calls.clear();
    g_writerResult = TRUE;
  }
  std::vector<DWORD> Kinds() const {
    std::vector<DWORD> k;
    for (DWORD i = 0; i < pdev->Drawing.cFilterStages; ++i) k.push_back(pdev->Drawing.aFilterStages[i].iKind);
    return k;
  }
  BOOL Send(SURFOBJ* src, SURFOBJ* mask, RECTL* dst, RECTL* srcRect, VecImageParams* params, ImgColourBlock* colors) {
    const ImageFilterStage& first = pdev->Drawing.aFilterStages[0];
    return Vec_OutputImage(pdev.get(), nullptr, src, mask, nullptr, colors, dst, srcRect, nullptr, nullptr, nullptr,
                           params, first.iKind, first.pfnNext);
  }
  rendertest::RenderTestDevice pdev;
};

TEST_F(FilterChain, FlagsBuildTheirStagesInOrder) {
  pdev->Drawing.flOutput = 0x01;
  ImgFilter_SetupChain(pdev.get());
  EXPECT_EQ(Kinds(), (std::vector<DWORD>{3}));
  EXPECT_EQ(pdev->Drawing.aFilterStages[0].pfnNext, pdev->slots.apfnSlot[43]);
  pdev->Drawing.flOutput = 0xFFFFFFFF;
  ImgFilter_SetupChain(pdev.get());
  EXPECT_EQ(Kinds(), (std::vector<DWORD>{3, 4, 7, 9, 8}));
  EXPECT_EQ(pdev->Drawing.flOutput, 0x3Fu);
  EXPECT_EQ(pdev->Drawing.aFilterStages[4].pfnNext, pdev->slots.apfnSlot[43]);
  pdev->Drawing.flOutput = 0x21;
  ImgFilter_SetupChain(pdev.get());
  EXPECT_EQ(Kinds(), (std::vector<DWORD>{3}));
  pdev->Drawing.flOutput = 0x0B;
  ImgFilter_SetupChain(pdev.get());
  EXPECT_EQ(Kinds(), (std::vector<DWORD>{3, 5, 7}));
}

// Every stage hands the image on through the forwarders until the writer draws it; a writer
// failure comes back as the chain's result; an unknown kind is refused.
TEST_F(FilterChain, ImagesReachTheWriterAndFailuresComeBack) {
  pdev->Drawing.flOutput = 0x3F;
  ImgFilter_SetupChain(pdev.get());
  HSURF h = nullptr;
  SURFOBJ* src = nullptr;
  ASSERT_TRUE(Vec_CreateTempBitmap(pdev.get(), &h, &src, 4, 4, BMF_24BPP));
  for (LONG y = 0; y < 5; ++y)  // many colours: no stage replaces the image
    for (LONG x = 0; x < 15; ++x) static_cast<BYTE*>(src->pvScan0)[y * src->lDelta + x] = static_cast<BYTE>(x * 17 + y);
  RECTL dst{0, 0, 4, 4}, rs{0, 0, 4, 4};
  VecImageParams params{32, 20, 0xCCCC, {}};
  EXPECT_TRUE(Send(src, nullptr, &dst, &rs, &params, nullptr));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].source, src);
  g_writerResult = FALSE;
  EXPECT_FALSE(Send(src, nullptr, &dst, &rs, &params, nullptr));
  EXPECT_FALSE(Vec_OutputImage(pdev.get(), nullptr, src, nullptr, nullptr, nullptr, &dst, &rs, nullptr, nullptr, nullptr,
                               &params, 77, nullptr));
  Vec_DeleteTempBitmap(pdev.get(), &h, &src);
}

// ROP4 0xCCAA: the source where the mask is clear, the destination where it is set: two passes,
// ROP3 0xEE over NOT mask AND image, then 0x88 over mask OR image.
TEST_F(FilterChain, MaskedRopSplitsIntoPasses) {
  pdev->Drawing.flOutput = 0x01;
  ImgFilter_SetupChain(pdev.get());
  pdev->CallRecord.callIndex = 18;
  pdev->wOutputBpp = 24;
  HSURF hs = nullptr, hm = nullptr;
  SURFOBJ *src = nullptr, *mask = nullptr;
  ASSERT_TRUE(Vec_CreateTempBitmap(pdev.get(), &hs, &src, 4, 1, BMF_24BPP));
  ASSERT_TRUE(Vec_CreateTempBitmap(pdev.get(), &hm, &mask, 4, 1, BMF_1BPP));
  BYTE* s = static_cast<BYTE*>(src->pvScan0);
  for (int i = 0; i < 12; ++i) s[i] = static_cast<BYTE>(0x10 + i);
  static_cast<BYTE*>(mask->pvScan0)[0] = 0xA0;  // pixels 0 and 2 masked
  RECTL dst{0, 0, 4, 1}, rs{0, 0, 4, 1};
  VecImageParams params{32, 18, 0xCCAA, {}};
  ImgColourBlock colors{1, nullptr, nullptr};
  ASSERT_TRUE(Send(src, mask, &dst, &rs, &params, &colors));
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].rop4, 0xEEEEu);
  EXPECT_EQ(g_calls[1].rop4, 0x8888u);
  // Pass 1: masked pixels black, the others the source; pass 2: masked pixels white.
  for (int px = 0; px < 4; ++px) {
    const bool masked = px == 0 || px == 2;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(g_calls[0].firstRow[3 * px + k], masked ? 0 : s[3 * px + k]) << px;
      EXPECT_EQ(g_calls[1].firstRow[3 * px + k], masked ? 0xFF : s[3 * px + k]) << px;
    }
  }
  // A failing pass ends the split with FALSE; a substitute translation is refused.
  g_calls.clear();
  g_writerResult = FALSE;
  EXPECT_FALSE(Send(src, mask, &dst, &rs, &params, &colors));
  EXPECT_EQ(g_calls.size(), 1u);
  g_writerResult = TRUE;
  colors.flFlags |= 2;
  EXPECT_FALSE(Send(src, mask, &dst, &rs, &params, &colors));
  Vec_DeleteTempBitmap(pdev.get(), &hs, &src);
  Vec_DeleteTempBitmap(pdev.get(), &hm, &mask);
}

// An indexed source is split on its colours: where a pass keeps the destination, its pixel is
// black (under OR) or white (under AND) whatever the palette's first and last entries are; the
// other pixels carry their palette colours, and the passes go on as 24-bit images.
TEST_F(FilterChain, MaskedRopOfAnIndexedSourceSplitsOnColours) {
  pdev->Drawing.flOutput = 0x01;
  ImgFilter_SetupChain(pdev.get());
  pdev->CallRecord.callIndex = 18;
  for (WORD outputBpp : {WORD(24), WORD(1)}) {
    pdev->wOutputBpp = outputBpp;
    for (ULONG format : {ULONG(BMF_8BPP), ULONG(BMF_4BPP)}) {
      SCOPED_TRACE(testing::Message() << "format " << format << ", output " << outputBpp);
      const ULONG last = format == BMF_8BPP ? 255 : 15;
      ULONG table[256] = {};
      table[0] = 0x0000C0;  // entry 0 is red, not black
      table[1] = 0x00FF00;
      table[2] = 0x563412;
      table[last] = 0x808080;  // the last entry is gray, not white
      HPALETTE indexedPalette = EngCreatePalette(PAL_INDEXED, last + 1, table, 0, 0, 0);
      HPALETTE rgbPalette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
      XLATEOBJ* xlo = EngBld_CreateXlate(indexedPalette, rgbPalette);
      ASSERT_NE(xlo, nullptr);
      ImgColourBlock colors{1, xlo, nullptr};
      const BYTE indices[4] = {0, 1, 2, BYTE(last)};
      HSURF hs = nullptr, hm = nullptr;
      SURFOBJ *src = nullptr, *mask = nullptr;
      ASSERT_TRUE(Vec_CreateTempBitmap(pdev.get(), &hs, &src, 4, 1, format));
      ASSERT_TRUE(Vec_CreateTempBitmap(pdev.get(), &hm, &mask, 4, 1, BMF_1BPP));
      BYTE* row = static_cast<BYTE*>(src->pvScan0);
      if (format == BMF_8BPP) {
        for (int i = 0; i < 4; ++i) row[i] = indices[i];
      } else {
        row[0] = static_cast<BYTE>(indices[0] << 4 | indices[1]);
        row[1] = static_cast<BYTE>(indices[2] << 4 | indices[3]);
      }
      static_cast<BYTE*>(mask->pvScan0)[0] = 0x50;  // pixels 1 and 3 masked
      RECTL dst{0, 0, 4, 1}, rs{0, 0, 4, 1};
      VecImageParams params{32, 18, 0xCCAA, {}};
      g_calls.clear();
      ASSERT_TRUE(Send(src, mask, &dst, &rs, &params, &colors));
      ASSERT_EQ(g_calls.size(), 2u);
      EXPECT_EQ(g_calls[0].rop4, 0xEEEEu);  // D OR S: black keeps the destination
      EXPECT_EQ(g_calls[1].rop4, 0x8888u);  // D AND S: white keeps it
      for (const WriterCall& c : g_calls) EXPECT_EQ(c.format, ULONG(BMF_24BPP));
      // The colours the image writer would print for the indices, from the same palette service.
      ULONG entries = 0;
      const DWORD* printed =
          pdev->services.svc.pfnGetTranslatePalette(pdev.get(), &colors, format, colors.flFlags, &entries);
      ASSERT_NE(printed, nullptr);
      ASSERT_EQ(entries, last + 1);
      EXPECT_NE(printed[0] & 0xFFFFFF, 0u);
      EXPECT_NE(printed[last] & 0xFFFFFF, 0xFFFFFFu);
      for (int px = 0; px < 4; ++px) {
        const bool masked = px == 1 || px == 3;
        const ULONG colour = printed[indices[px]];
        for (int k = 0; k < 3; ++k) {
          const BYTE own = static_cast<BYTE>(colour >> (8 * k));
          EXPECT_EQ(g_calls[0].firstRow[3 * px + k], masked ? 0x00 : own) << "pixel " << px;
          EXPECT_EQ(g_calls[1].firstRow[3 * px + k], masked ? 0xFF : own) << "pixel " << px;
        }
      }
      Vec_DeleteTempBitmap(pdev.get(), &hs, &src);
      Vec_DeleteTempBitmap(pdev.get(), &hm, &mask);
      EngBld_DeleteXlate(xlo);
      EngDeletePalette(indexedPalette);
      EngDeletePalette(rgbPalette);
    }
  }
}

// A solid image that becomes a fill keeps its colour conversion: the fill gets the colour-
// transform service, set to the image's translation, and the service is released after it.
TEST_F(FilterChain, SolidImageFillsGetTheImagesColourTransform) {
  TransformDouble transform;
  transform.entries[0] = AsEntry(+[](PVOID self) { static_cast<TransformDouble*>(self)->released = true; });
  transform.entries[6] = AsEntry(+[](PVOID self, XLATEOBJ* pxlo) -> BOOL {
    static_cast<TransformDouble*>(self)->translations.push_back(pxlo);
    return TRUE;
  });
  g_transform = &transform;
  auto query = pdev->services.svc.pfnQueryInterface;
  pdev->services.svc.pfnQueryInterface = &QueryTransform;
  HSURF h = nullptr;
  SURFOBJ* src = nullptr;
  ASSERT_TRUE(Vec_CreateTempBitmap(pdev.get(), &h, &src, 2, 2, BMF_24BPP));
  XLATEOBJ* identity = EngBld_CreateXlate(nullptr, nullptr);
  ImgColourBlock colors{1, identity, nullptr};
  RECTL dst{0, 0, 2, 2}, rs{0, 0, 2, 2};
  VecImageParams params{32, 20, 0xCCCC, {}};
  ASSERT_TRUE(Vec_OutputImage(pdev.get(), nullptr, src, nullptr, nullptr, &colors, &dst, &rs, nullptr, nullptr,
                              nullptr, &params, 5, pdev->slots.apfnSlot[43]));
  ASSERT_EQ(g_fills.size(), 1u);
  EXPECT_EQ(g_fills[0].transform, &transform);
  EXPECT_EQ(transform.translations, std::vector<XLATEOBJ*>{identity});
  EXPECT_TRUE(transform.released);
  pdev->services.svc.pfnQueryInterface = query;
  g_transform = nullptr;
  EngBld_DeleteXlate(identity);
  Vec_DeleteTempBitmap(pdev.get(), &h, &src);
}

// A 24-bit image of one colour becomes a fill under kinds 4 and 5 and a one-bit image with a
// two-entry table under kind 6; an image of two colours becomes a one-bit image under kinds 4
// and 6, with 1 where it differs from its first colour.
TEST_F(FilterChain, SolidAndTwoColourImages) {
  HSURF h = nullptr;
  SURFOBJ* src = nullptr;
  ASSERT_TRUE(Vec_CreateTempBitmap(pdev.get(), &h, &src, 3, 2, BMF_24BPP));
  auto paint = [&](bool second) {
    for (LONG y = 0; y < src->sizlBitmap.cy; ++y) {
      BYTE* row = static_cast<BYTE*>(src->pvScan0) + y * src->lDelta;
      for (LONG x = 0; x < src->sizlBitmap.cx; ++x) {
        const bool other = second && x == 1 && y == 0;
        row[3 * x] = other ? 0xFF : 0x10;
        row[3 * x + 1] = other ? 0xFF : 0x20;
        row[3 * x + 2] = other ? 0xFF : 0x30;
      }
    }
  };
  RECTL dst{0, 0, 3, 2}, rs{0, 0, 3, 2};
  VecImageParams params{32, 20, 0xCCCC, {}};
  ImgColourBlock colors{1, nullptr, nullptr};
  auto run = [&](DWORD kind) {
    return Vec_OutputImage(pdev.get(), nullptr, src, nullptr, nullptr, &colors, &dst, &rs, nullptr, nullptr, nullptr,
                           &params, kind, pdev->slots.apfnSlot[43]);
  };
  paint(false);
  for (DWORD kind : {4u, 5u}) {
    g_fills.clear();
    g_calls.clear();
    ASSERT_TRUE(run(kind));
    ASSERT_EQ(g_fills.size(), 1u) << kind;
    EXPECT_EQ(g_fills[0].color, 0x302010u);
    EXPECT_EQ(g_fills[0].mix, 13);
    EXPECT_TRUE(g_calls.empty());
  }
  g_calls.clear();
  ASSERT_TRUE(run(6));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].format, BMF_1BPP);
  EXPECT_EQ(g_calls[0].substitute, (std::vector<ULONG>{0x302010, 0x302010}));
  paint(true);
  for (DWORD kind : {4u, 6u}) {
    g_calls.clear();
    ASSERT_TRUE(run(kind));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].format, BMF_1BPP);
    EXPECT_EQ(g_calls[0].substitute, (std::vector<ULONG>{0x302010, 0xFFFFFF}));
    EXPECT_EQ(g_calls[0].firstRow[0] & 0xE0, 0x40) << "1 only where the pixel differs";
  }
  EXPECT_EQ(colors.flFlags, 1u) << "the caller's colour block is left as it was";
  g_calls.clear();
  ASSERT_TRUE(run(5));  // two colours: the solid stage leaves it alone
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].source, src);
  Vec_DeleteTempBitmap(pdev.get(), &h, &src);
}

}  // namespace

namespace {


// The image-processing level decides the flags; the flag-service value and the resolution copy
// start afresh at every device set-up.
TEST_F(FilterChain, InitFlagsFollowTheImageLevel) {
  struct Case {
    DWORD level;
    bool present;
    DWORD flags;
    std::vector<DWORD> kinds;
  };
  const Case cases[] = {{0, true, 0x01, {3}},           {50, true, 0x07, {3, 4}},
                        {100, true, 0x0F, {3, 4, 7}},   {150, true, 0x1F, {3, 4, 7, 8}},
                        {200, true, 0x3F, {3, 4, 7, 9, 8}}, {0, false, 0x3F, {3, 4, 7, 9, 8}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    pdev.devmodeProperties.clear();
    if (c.present) pdev.devmodeProperties[DM_Id(DevmodeItem::ImageProcessingLevel)] = c.level;
    DEVMODEW devmode{};
    devmode.dmPrintQuality = 600;
    pdev->pDevmode = &devmode;
    pdev->Drawing.flOutput = 0;
    pdev->Drawing.dwOutputValue = 5;
    pdev->Drawing.dwWorkResolution = 0;
    ImgFilter_InitFlags(pdev.get());
    EXPECT_EQ(pdev->Drawing.dwOutputValue, 0xFFFFFFFFu);
    EXPECT_EQ(pdev->Drawing.dwWorkResolution, 600u);
    ImgFilter_SetupChain(pdev.get());
    EXPECT_EQ(pdev->Drawing.flOutput, c.flags);
    EXPECT_EQ(Kinds(), c.kinds);
    pdev->pDevmode = nullptr;
  }
}

// A one-bit BitBlt under a ROP for which one colour changes nothing loses its margins of that
// colour, destination and source alike; without the capability the image goes on whole.
TEST_F(FilterChain, MonoTrimCutsNoOpMargins) {
  HSURF h = nullptr;
  SURFOBJ* src = nullptr;
  ASSERT_TRUE(Vec_CreateTempBitmap(pdev.get(), &h, &src, 32, 6, BMF_1BPP));
  auto fill = [&](BYTE background) {
    for (LONG y = 0; y < 6; ++y) std::memset(static_cast<BYTE*>(src->pvScan0) + y * src->lDelta, background, 4);
    static_cast<BYTE*>(src->pvScan0)[2 * src->lDelta + 1] = background ^ 0x10;  // pixel 11 of row 2
    static_cast<BYTE*>(src->pvScan0)[3 * src->lDelta + 2] = background ^ 0x80;  // pixel 16 of row 3
  };
  ULONG whiteFirst[2] = {0xFFFFFF, 0}, blackFirst[2] = {0, 0xFFFFFF};
  XLATEOBJ xlo{1, XO_TABLE, PAL_INDEXED, PAL_RGB, 2, whiteFirst};
  ImgColourBlock colors{1, &xlo, nullptr};
  struct Case {
    DWORD rop4;
    ULONG* palette;
    BYTE background;
    bool trims;
  };
  const Case cases[] = {
      {0x8888, whiteFirst, 0x00, true},   // AND: white (index 0) bytes change nothing
      {0x8888, blackFirst, 0xFF, true},   // AND: white is index 1
      {0xEEEE, blackFirst, 0x00, true},   // OR: black (index 0) changes nothing
      {0xEEEE, whiteFirst, 0xFF, true},
      {0xCCCC, whiteFirst, 0x00, false},  // a copy changes every pixel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rop4);
    xlo.pulXlate = c.palette;
    fill(c.background);
    for (DWORD caps : {0u, 0x40000u}) {
      pdev->Caps[PDEV_CAPS_FLCAPS] = caps;
      g_calls.clear();
      RECTL dst{100, 200, 130, 206}, rs{1, 0, 31, 6};
      VecImageParams params{32, 18, c.rop4, {}};
      ASSERT_TRUE(Vec_OutputImage(pdev.get(), nullptr, src, nullptr, nullptr, &colors, &dst, &rs, nullptr, nullptr,
                                  nullptr, &params, 7, pdev->slots.apfnSlot[43]));
      ASSERT_EQ(g_calls.size(), 1u);
      const RECTL got = g_calls[0].sourceRect;
      if (caps && c.trims) {
        // Bytes 1 and 2 hold content: pixels 8 to 23 of rows 2 and 3.
        EXPECT_EQ(got.left, 8);
        EXPECT_EQ(got.right, 24);
        EXPECT_EQ(got.top, 2);
        EXPECT_EQ(got.bottom, 4);
        EXPECT_EQ(g_calls[0].destRect.left, 107);
        EXPECT_EQ(g_calls[0].destRect.right, 123);
        EXPECT_EQ(g_calls[0].destRect.top, 202);
        EXPECT_EQ(g_calls[0].destRect.bottom, 204);
      } else {
        EXPECT_EQ(got.left, 1);
        EXPECT_EQ(got.right, 31);
        EXPECT_EQ(g_calls[0].destRect.left, 100);
      }
      EXPECT_EQ(rs.left, 1) << "the caller's rectangles are left as they were";
    }
  }
  pdev->Caps[PDEV_CAPS_FLCAPS] = 0;
  Vec_DeleteTempBitmap(pdev.get(), &h, &src);
}

// A stretched colour image with a white corner: nothing but white is dropped, a copy's white
// margins are painted before the trimmed content, and a white margin under AND needs no paint.
TEST_F(FilterChain, MarginTrimDropsTheBackground) {
  HSURF h = nullptr;
  SURFOBJ* src = nullptr;
  ASSERT_TRUE(Vec_CreateTempBitmap(pdev.get(), &h, &src, 10, 8, BMF_24BPP));
  auto white = [&]() {
    for (LONG y = 0; y < 8; ++y) std::memset(static_cast<BYTE*>(src->pvScan0) + y * src->lDelta, 0xFF, 30);
  };
  auto dot = [&](LONG x, LONG y) { std::memset(static_cast<BYTE*>(src->pvScan0) + y * src->lDelta + 3 * x, 0x40, 3); };
  pdev->Caps[PDEV_CAPS_FLCAPS] = 0x40000;
  pdev->Drawing.flOutput = 0x3F;
  ImgColourBlock colors{1, nullptr, nullptr};
  auto run = [&](DWORD rop4, RECTL dst) {
    g_calls.clear();
    g_fills.clear();
    RECTL rs{0, 0, 10, 8};
    VecImageParams params{32, 20, rop4, {}};
    return Vec_OutputImage(pdev.get(), nullptr, src, nullptr, nullptr, &colors, &dst, &rs, nullptr, nullptr, nullptr,
                           &params, 9, pdev->slots.apfnSlot[43]);
  };
  white();
  EXPECT_TRUE(run(0xCCCC, {0, 0, 20, 16}));
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(g_fills.empty());

  dot(3, 2);
  dot(6, 4);
  // A copy at twice the size: a white fill over the whole destination, then the content.
  ASSERT_TRUE(run(0xCCCC, {0, 0, 20, 16}));
  ASSERT_EQ(g_fills.size(), 1u);
  EXPECT_EQ(g_fills[0].color, 0xFFFFFFu);
  EXPECT_EQ(g_fills[0].mix, 16);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].sourceRect.left, 3);
  EXPECT_EQ(g_calls[0].sourceRect.top, 2);
  EXPECT_EQ(g_calls[0].sourceRect.right, 7);
  EXPECT_EQ(g_calls[0].sourceRect.bottom, 5);
  EXPECT_EQ(g_calls[0].destRect.left, 6);
  EXPECT_EQ(g_calls[0].destRect.top, 4);
  EXPECT_EQ(g_calls[0].destRect.right, 14);
  EXPECT_EQ(g_calls[0].destRect.bottom, 10);

  // Without the solid fill stage the white goes as one white pixel stretched over the page.
  pdev->Drawing.flOutput = 0x25;
  ASSERT_TRUE(run(0xCCCC, {0, 0, 20, 16}));
  EXPECT_TRUE(g_fills.empty());
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].format, BMF_1BPP);
  EXPECT_EQ(g_calls[0].destRect.right, 20);
  EXPECT_EQ(g_calls[0].substitute, (std::vector<ULONG>{0xFFFFFF, 0xFFFFFF}));
  EXPECT_EQ(g_calls[1].sourceRect.left, 3);

  // Under AND the white margins change nothing: only the content goes.
  ASSERT_TRUE(run(0x8888, {0, 0, 20, 16}));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_TRUE(g_fills.empty());
  EXPECT_EQ(g_calls[0].sourceRect.left, 3);

  // A mirrored destination or a dark corner go on whole.
  ASSERT_TRUE(run(0xCCCC, {20, 0, 0, 16}));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].sourceRect.left, 0);
  dot(0, 0);
  ASSERT_TRUE(run(0xCCCC, {0, 0, 20, 16}));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].sourceRect.left, 0);
  pdev->Caps[PDEV_CAPS_FLCAPS] = 0;
  Vec_DeleteTempBitmap(pdev.get(), &h, &src);
}

// 8-bit images: kind 5 fills a solid one, kinds 4 and 6 send one-bit images with the two colours
// of the palette (one pixel of the colour for a stretch of index 0); more colours pass as they are.
TEST_F(FilterChain, IndexedImagesOfOneOrTwoColours) {
  pdev->wOutputBpp = 24;
  HSURF h = nullptr;
  SURFOBJ* src = nullptr;
  ASSERT_TRUE(Vec_CreateTempBitmap(pdev.get(), &h, &src, 4, 2, BMF_8BPP));
  ULONG table[256];
  for (ULONG i = 0; i < 256; ++i) table[i] = 0x010203 * i;
  XLATEOBJ xlo{7, XO_TABLE, PAL_INDEXED, PAL_RGB, 256, table};
  ImgColourBlock colors{1, &xlo, nullptr};
  auto paint = [&](BYTE first, BYTE second, BYTE third) {
    for (LONG y = 0; y < src->sizlBitmap.cy; ++y)
      for (LONG x = 0; x < src->sizlBitmap.cx; ++x)
        static_cast<BYTE*>(src->pvScan0)[y * src->lDelta + x] = x == 1 && y == 0 ? second : x == 2 && y == 1 ? third : first;
  };
  auto run = [&](DWORD kind, DWORD ddi) {
    g_calls.clear();
    g_fills.clear();
    RECTL dst{0, 0, 8, 4}, rs{0, 0, 4, 2};
    VecImageParams params{32, ddi, 0xCCCC, {}};
    return Vec_OutputImage(pdev.get(), nullptr, src, nullptr, nullptr, &colors, &dst, &rs, nullptr, nullptr, nullptr,
                           &params, kind, pdev->slots.apfnSlot[43]);
  };
  paint(5, 5, 5);
  ASSERT_TRUE(run(5, 18));
  ASSERT_EQ(g_fills.size(), 1u);
  EXPECT_EQ(g_fills[0].color, table[5]);
  EXPECT_EQ(g_fills[0].mix, 13);
  for (DWORD kind : {4u, 6u}) {
    ASSERT_TRUE(run(kind, 20));
    EXPECT_TRUE(g_fills.empty());
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].format, BMF_1BPP);
    EXPECT_EQ(g_calls[0].sourceRect.right, 4) << "an image of the source's size";
    EXPECT_EQ(g_calls[0].substitute, (std::vector<ULONG>{table[5], table[5]}));
  }
  paint(0, 0, 0);
  ASSERT_TRUE(run(6, 20));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].sourceRect.right, 1) << "one pixel stretched over the destination";
  EXPECT_EQ(g_calls[0].substitute, (std::vector<ULONG>{0, 0}));
  paint(5, 9, 5);
  ASSERT_TRUE(run(4, 18));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].format, BMF_1BPP);
  EXPECT_EQ(g_calls[0].firstRow[0] & 0xF0, 0x40) << "1 only where the index differs from the first";
  EXPECT_EQ(g_calls[0].substitute, (std::vector<ULONG>{table[5], table[9]}));
  paint(5, 9, 11);
  ASSERT_TRUE(run(4, 18));
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].source, src) << "three colours: the image as it is";
  Vec_DeleteTempBitmap(pdev.get(), &h, &src);
}

}  // namespace
