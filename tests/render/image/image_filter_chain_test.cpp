// The image filter chain: the stages the flags build, the dispatcher and forwarders through
// slot 45, and the ROP stage's split of masked ROP4s into ROP3 passes, decoded pass by pass.
#include <gtest/gtest.h>

#include <vector>

#include "core/gd/function_cast.h"
#include "core/gd/pdev.h"
#include "core/gd/slot_table.h"
#include "plat/engine.h"
#include "render/image/image_filter_chain.h"
#include "render/image/image_formats.h"
#include "tests/support/core/test_pdev.h"

namespace {

struct WriterCall {
  SURFOBJ* source;
  RECTL sourceRect;
  DWORD rop4;
  std::vector<BYTE> firstRow;
};
std::vector<WriterCall> g_calls;
BOOL g_writerResult = TRUE;

BOOL Writer(PDEV*, SURFOBJ*, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ*, PVOID, RECTL*, RECTL* prclSrc, POINTL*, BRUSHOBJ*,
            POINTL*, VecImageParams* params) {
  WriterCall c{psoSrc, prclSrc ? *prclSrc : RECTL{}, params ? params->rop4 : 0, {}};
  if (psoSrc != nullptr && psoSrc->pvScan0 != nullptr) {
    const BYTE* row = static_cast<const BYTE*>(psoSrc->pvScan0);
    c.firstRow.assign(row, row + 3 * 4);
  }
  g_calls.push_back(c);
  return g_writerResult;
}

class FilterChain : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreTest_EnsureDriverHeap();
    pdev->slots.apfnSlot[43] = AsEntry(&Writer);
    pdev->slots.apfnSlot[45] = AsEntry(&Vec_OutputImage);
    g_calls.clear();
    g_writerResult = TRUE;
  }
  std::vector<DWORD> Kinds() const {
    std::vector<DWORD> k;
    for (DWORD i = 0; i < pdev->Drawing.cFilterStages; ++i) k.push_back(pdev->Drawing.aFilterStages[i].iKind);
    return k;
  }
  BOOL Send(SURFOBJ* src, SURFOBJ* mask, RECTL* dst, RECTL* srcRect, VecImageParams* params, ImgColorBlock* colors) {
    const ImageFilterStage& first = pdev->Drawing.aFilterStages[0];
    return Vec_OutputImage(pdev.get(), nullptr, src, mask, nullptr, colors, dst, srcRect, nullptr, nullptr, nullptr,
                           params, first.iKind, first.pfnNext);
  }
  TestPdev pdev;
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
  ImgColorBlock colors{1, nullptr, nullptr};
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
  colors.fl |= 2;
  EXPECT_FALSE(Send(src, mask, &dst, &rs, &params, &colors));
  Vec_DeleteTempBitmap(pdev.get(), &hs, &src);
  Vec_DeleteTempBitmap(pdev.get(), &hm, &mask);
}

}  // namespace
