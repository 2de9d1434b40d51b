// Interface 7: clip regions as merged rectangle lists inside a bound.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "core/geometry/clip_rect_list.h"
#include "contracts/services/service_objects.h"
#include "plat/engine_builders.h"
#include "support/core/test_pdev.h"
#include "core/services/service_providers.h"
#include "core/transform/gdi_services_provider.h"

namespace {

using Rects = std::vector<std::tuple<LONG, LONG, LONG, LONG>>;

class ClipList : public ::testing::Test {
 protected:
  void SetUp() override {
    PVOID gdi = nullptr;
    ASSERT_TRUE(QIF_CreateGdiServices(d.get(), &gdi));
    d->pGdiServices = static_cast<GdiServicesInterface*>(gdi);
    PVOID object = nullptr;
    ASSERT_TRUE(QIF_CreateClipList(d.get(), &object));
    list = static_cast<ClipRectList*>(object);
  }
  void TearDown() override {
    list->entries.pfnRelease(list);
    d->pGdiServices->entries.pfnRelease(d->pGdiServices);
    d->pGdiServices = nullptr;
  }
  Rects Build(const std::vector<RECTL>& parts, RECTL bound, DWORD mode) {
    CLIPOBJ* clip = EngBld_ClipFromRects(parts.data(), static_cast<ULONG>(parts.size()));
    EXPECT_TRUE(list->entries.pfnSetClip(list, clip, &bound, mode));
    Rects out;
    const RECTL* r = list->entries.pfnGetRects(list);
    for (ULONG i = 0; i < list->entries.pfnGetCount(list); ++i) {
      out.emplace_back(r[i].left, r[i].top, r[i].right, r[i].bottom);
    }
    EngDeleteClip(clip);
    return out;
  }
  TestPdev d;
  ClipRectList* list = nullptr;
};

// A device whose GDI-services object could not be had enumerates through the engine itself: the
// complex clip still gives its rectangles, not an empty list that would report nothing drawn as
// drawn.
TEST_F(ClipList, WithoutTheGdiServicesObjectTheEngineEnumerates) {
  auto* saved = d->pGdiServices;
  d->pGdiServices = nullptr;
  const Rects rects = Build({{0, 0, 10, 10}, {20, 0, 30, 10}}, {0, 0, 100, 100}, 1);
  d->pGdiServices = saved;
  EXPECT_EQ(rects, (Rects{{0, 0, 10, 10}, {20, 0, 30, 10}}));
}

TEST_F(ClipList, RectangularClipIsItsBoundsUnlimited) {
  EXPECT_EQ(Build({{0, 0, 300, 300}}, {10, 10, 20, 20}, 1), (Rects{{0, 0, 300, 300}}));
}

TEST_F(ClipList, NoClipGivesTheOrderedBound) {
  const RECTL bound{50, 60, 10, 20};
  ASSERT_TRUE(list->entries.pfnSetClip(list, nullptr, &bound, 1));
  ASSERT_EQ(list->entries.pfnGetCount(list), 1u);
  const RECTL* r = list->entries.pfnGetRects(list);
  EXPECT_EQ(r[0].left, 10);
  EXPECT_EQ(r[0].bottom, 60);
  // Both null drops the list.
  ASSERT_TRUE(list->entries.pfnSetClip(list, nullptr, nullptr, 1));
  EXPECT_EQ(list->entries.pfnGetCount(list), 0u);
  EXPECT_EQ(list->entries.pfnGetRects(list), nullptr);
}

TEST_F(ClipList, MergesAlongBandsAndDownColumns) {
  // An L shape: a wide band over a narrow column of two bands.
  const std::vector<RECTL> parts = {{0, 0, 100, 10}, {0, 10, 40, 20}, {0, 20, 40, 30}};
  const Rects merged = Build(parts, {0, 0, 200, 200}, 1);
  EXPECT_EQ(merged, (Rects{{0, 0, 100, 10}, {0, 10, 40, 30}}));
  // Cut to the bound; a clip entirely outside the bound leaves nothing.
  EXPECT_EQ(Build(parts, {0, 0, 50, 5}, 1), (Rects{{0, 0, 50, 5}}));
  EXPECT_TRUE(Build(parts, {500, 500, 600, 600}, 2).empty());
  // A bound of height 0 gives an empty list without failing.
  EXPECT_TRUE(Build(parts, {0, 0, 100, 0}, 1).empty());
}

TEST_F(ClipList, EveryModeCoversTheSameArea) {
  const std::vector<RECTL> parts = {{0, 0, 30, 10}, {50, 0, 80, 10}, {0, 10, 80, 20}, {20, 20, 60, 40}};
  for (DWORD mode : {0u, 1u, 2u}) {
    const Rects rects = Build(parts, {0, 0, 100, 100}, mode);
    long long area = 0;
    for (const auto& [l, t, r, b] : rects) {
      EXPECT_LT(l, r);
      EXPECT_LT(t, b);
      area += 1LL * (r - l) * (b - t);
    }
    EXPECT_EQ(area, 30 * 10 + 30 * 10 + 80 * 10 + 40 * 20) << mode;
  }
}

TEST_F(ClipList, NullObjectAndMissingBound) {
  EXPECT_FALSE(CLIP_SetClip(nullptr, nullptr, nullptr, 1));
  EXPECT_EQ(CLIP_GetCount(nullptr), 0u);
  EXPECT_EQ(CLIP_GetRects(nullptr), nullptr);
  CLIP_Release(nullptr);
  const std::vector<RECTL> parts = {{0, 0, 10, 10}, {20, 20, 30, 30}};
  CLIPOBJ* clip = EngBld_ClipFromRects(parts.data(), 2);
  EXPECT_FALSE(list->entries.pfnSetClip(list, clip, nullptr, 1));
  EngDeleteClip(clip);
}

}  // namespace
