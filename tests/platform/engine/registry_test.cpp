// The table of live engine objects: every object handed out is known, under its own kind, while
// it lives, however many come and go around it; a pointer of another kind is refused.
#include <gtest/gtest.h>

#include <thread>

#include <vector>

#include "engine_test_util.h"

using namespace engtest;

namespace {

TEST(LiveObjects, KnownWhileAliveThroughHeavyChurnAndRefusedAsAnotherKind) {
  const ULONG before = EngCtl_LiveObjectCount();
  Rng rng(54);
  std::vector<CLIPOBJ*> clips;
  std::vector<PATHOBJ*> paths;
  const RECTL r{0, 0, 10, 10};
  for (int round = 0; round < 40; ++round) {
    // Grow by a few hundred, then drop a random half: the table grows, and entries move back
    // over the holes that removals leave.
    for (int i = 0; i < 300; ++i) {
      clips.push_back(EngBld_ClipFromRects(&r, 1));
      paths.push_back(EngCreatePath());
    }
    for (std::size_t i = 0; i < clips.size();) {
      if (rng.Next() % 2) {
        EngDeleteClip(clips[i]);
        EngDeletePath(paths[i]);
        clips[i] = clips.back(), paths[i] = paths.back();
        clips.pop_back(), paths.pop_back();
      } else {
        ++i;
      }
    }
    ASSERT_EQ(EngCtl_LiveObjectCount(), before + 2 * clips.size()) << "round " << round;
    for (std::size_t i = 0; i < clips.size(); ++i) {
      ASSERT_EQ(CLIPOBJ_cEnumStart(clips[i], TRUE, CT_RECTANGLES, CD_ANY, 0), 1u) << "round " << round;
      ASSERT_TRUE(PATHOBJ_bMoveTo(paths[i], POINTFIX{0, 0})) << "round " << round;
      // Each taken for the other kind is refused, however recently it was asked about.
      EXPECT_EQ(CLIPOBJ_cEnumStart(reinterpret_cast<CLIPOBJ*>(paths[i]), TRUE, CT_RECTANGLES, CD_ANY, 0), 0xFFFFFFFFu);
      EXPECT_FALSE(PATHOBJ_bMoveTo(reinterpret_cast<PATHOBJ*>(clips[i]), POINTFIX{0, 0}));
    }
  }
  for (CLIPOBJ* c : clips) EngDeleteClip(c);
  for (PATHOBJ* p : paths) EngDeletePath(p);
  EXPECT_EQ(EngCtl_LiveObjectCount(), before);
}

// An object asked about and then released is refused afterwards, even by a caller that asked
// about it a moment before.
TEST(LiveObjects, AReleasedObjectIsRefusedRightAfterItWasKnown) {
  const RECTL r{0, 0, 10, 10};
  CLIPOBJ* kept = EngBld_ClipFromRects(&r, 1);
  ASSERT_NE(kept, nullptr);
  for (int i = 0; i < 100; ++i) {
    CLIPOBJ* c = EngBld_ClipFromRects(&r, 1);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(CLIPOBJ_cEnumStart(c, TRUE, CT_RECTANGLES, CD_ANY, 0), 1u);
    ASSERT_EQ(CLIPOBJ_cEnumStart(kept, TRUE, CT_RECTANGLES, CD_ANY, 0), 1u);
    EngDeleteClip(c);
    // Its memory may already hold a new object; where it does not, the old pointer is refused.
    PATHOBJ* p = EngCreatePath();
    if (static_cast<void*>(p) != static_cast<void*>(c)) {
      EXPECT_EQ(CLIPOBJ_cEnumStart(c, TRUE, CT_RECTANGLES, CD_ANY, 0), 0xFFFFFFFFu);
    }
    EngDeletePath(p);
    EXPECT_EQ(CLIPOBJ_cEnumStart(kept, TRUE, CT_RECTANGLES, CD_ANY, 0), 1u);
  }
  EngDeleteClip(kept);
}

// The thread that made an object knows it is alive without asking again; once another thread
// releases it, the maker refuses it too.
TEST(LiveObjects, AnObjectReleasedByAnotherThreadIsRefusedByItsMaker) {
  for (int i = 0; i < 50; ++i) {
    PATHOBJ* p = EngCreatePath();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(PATHOBJ_bMoveTo(p, POINTFIX{0, 0}));
    std::thread([p] { EngDeletePath(p); }).join();
    EXPECT_FALSE(PATHOBJ_bMoveTo(p, POINTFIX{16, 16}));
  }
}

}  // namespace
