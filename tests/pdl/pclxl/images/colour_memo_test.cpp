// The record of an image's converted colours against the conversion pixel by pixel, row after row
// of one image, through a translation and a device colour that behave as the colour engines do:
// pure functions of the colour, but for a cache entry each that answers on its own until the
// first colour of its place pushes it out (black into the translation's cube, white into the
// device colour). Rows of every length, repeats and the colours of those entries included; the
// row and the scratch room are followed by guard bytes. Some colours share one set of the record,
// more of them than it has places, so that colours leave it and come back, some of them after
// being recorded twice in one row.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pdl/pclxl/images/xl_colour_memo.h"

namespace {

using Bytes = std::vector<uint8_t>;

DWORD At(const BYTE* p) { return p[0] | (p[1] << 8) | (static_cast<DWORD>(p[2]) << 16); }
void Put(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
}

// Near-blacks match to black, other colours to a scramble of themselves; the match then goes
// through a cube whose cache starts with black's entry empty (black answers black) until
// (0, 1, 0), which shares the entry, pushes it out; the cube itself takes black to (1, 2, 3).
struct CubeLikeTranslation {
  bool blackEntryUntouched = true;
  DWORD Matched(DWORD c) const {
    const BYTE r = static_cast<BYTE>(c), g = static_cast<BYTE>(c >> 8), b = static_cast<BYTE>(c >> 16);
    if (c == 0x000100) return c;
    if (r < 8 && g < 8 && b < 8) return 0;
    return c ^ 0x5A3C0F;
  }
  DWORD Cube(DWORD m) {
    if (m == 0x000100) blackEntryUntouched = false;
    if (m == 0) return blackEntryUntouched ? 0 : 0x030201;
    return m;
  }
  void operator()(BYTE* rgb, DWORD n) {
    for (DWORD i = 0; i < n; ++i) Put(rgb + 3 * i, Cube(Matched(At(rgb + 3 * i))));
  }
};

// White primed to (9, 9, 9) until (255, 254, 255), which shares its entry, pushes it out.
struct PrimedWhiteDevice {
  bool whitePrimed = true;
  void operator()(BYTE* rgb, DWORD n) {
    for (DWORD i = 0; i < n; ++i) {
      const DWORD c = At(rgb + 3 * i);
      if (c == 0xFFFEFF) whitePrimed = false;
      Put(rgb + 3 * i, c == 0xFFFFFF && whitePrimed ? 0x090909 : (c + 0x102030) & 0xFFFFFF);
    }
  }
};

// Colours that stand in the set of `colour`, `colour` first.
std::vector<DWORD> ColoursOfOneSet(DWORD colour, size_t count) {
  std::vector<DWORD> found = {colour};
  for (DWORD c = 0; c <= 0xFFFFFF && found.size() < count; ++c)
    if (c != colour && PDL_MemoPlace(c).set == PDL_MemoPlace(colour).set) found.push_back(c);
  return found;
}

// `colour` and the colours of its set whose tags differ from its tag in one bit, then others of
// the set up to `count`: a tag that lost a bit would take two of them for one.
std::vector<DWORD> CrowdedSet(DWORD colour, size_t count) {
  const XlMemoPlace home = PDL_MemoPlace(colour);
  std::vector<DWORD> neighbours = {colour}, others;
  for (DWORD c = 0; c <= 0xFFFFFF; ++c) {
    const XlMemoPlace place = PDL_MemoPlace(c);
    if (c == colour || place.set != home.set) continue;
    const DWORD differ = place.tag ^ home.tag;
    ((differ & (differ - 1)) == 0 ? neighbours : others).push_back(c);
  }
  for (size_t k = 0; neighbours.size() < count && k < others.size(); ++k) neighbours.push_back(others[k]);
  return neighbours;
}

// Set and tag together name the colour alone: every place of the record's layout is taken by
// exactly one colour, whatever byte follows it.
TEST(ColourMemo, EveryColourHasAPlaceOfItsOwn) {
  constexpr DWORD kTagBits = 24 - kXlMemoSetBits;
  std::vector<uint8_t> taken(size_t{1} << 24, 0);
  // The first colour that breaks the layout, if any (the checks stay out of the loop's way).
  auto firstFault = [&]() -> std::string {
    for (DWORD c = 0; c <= 0xFFFFFF; ++c) {
      const XlMemoPlace place = PDL_MemoPlace(c);
      const XlMemoPlace withNextByte = PDL_MemoPlace(c | 0xA5000000);
      if (withNextByte.set != place.set || withNextByte.tag != place.tag)
        return "the next byte moves " + std::to_string(c);
      if (place.set >> kXlMemoSetBits != 0 || place.tag >> kTagBits != 0)
        return "out of the record: " + std::to_string(c);
      const size_t at = (static_cast<size_t>(place.set) << kTagBits) | place.tag;
      if (taken[at] != 0) return "shares its place: " + std::to_string(c);
      taken[at] = 1;
    }
    return "";
  };
  EXPECT_EQ(firstFault(), "");
}

TEST(ColourMemo, RowsConvertAsPixelByPixel) {
  std::mt19937 g(49);
  constexpr size_t kGuard = 16;
  std::vector<DWORD> lengths;
  for (DWORD n = 1; n <= 70; ++n) lengths.push_back(n);
  for (DWORD n : {255u, 256u, 257u, 2480u}) lengths.push_back(n);
  // Colours that map to black or white, the entries' neighbours, and a few that come back.
  // (The translation takes 0xA5C3F0 to white and 0xA5C2F0 to (255, 254, 255).)
  const DWORD kSpecial[] = {0x000000, 0xFFFFFF, 0x000100, 0xFFFEFF, 0x010101, 0x070506,
                            0xA5C3F0, 0xA5C2F0, 0x5A3C0F, 0x123456, 0x654321, 0x00FF00};
  const std::vector<DWORD> crowded = CrowdedSet(0x123456, 6 * kXlMemoWays);
  ASSERT_EQ(crowded.size(), 6 * kXlMemoWays);
  for (bool translates : {true, false}) {
    SCOPED_TRACE(translates ? "translation and device colour" : "device colour alone");
    // One image: the state of the engines and of the record run on from row to row.
    CubeLikeTranslation plainTranslation, memoTranslation;
    PrimedWhiteDevice plainDevice, memoDevice;
    std::vector<DWORD> entries(kXlMemoPlaces, 0);
    const XlColourMemo memo{entries.data()};
    for (int pass = 0; pass < 3; ++pass) {
      for (DWORD pixels : lengths) {
        SCOPED_TRACE(std::to_string(pixels) + " pixels, pass " + std::to_string(pass));
        Bytes row(3 * static_cast<size_t>(pixels) + kGuard, 0xEE);
        for (DWORD i = 0; i < pixels; ++i) {
          const DWORD pick = g() % 6;
          const DWORD c = pick < 2   ? kSpecial[g() % std::size(kSpecial)]
                          : pick < 4 ? crowded[g() % crowded.size()]
                                     : (g() % 64) * 0x030507;
          Put(&row[3 * static_cast<size_t>(i)], c & 0xFFFFFF);
        }
        Bytes want = row;
        if (translates) plainTranslation(want.data(), pixels);
        plainDevice(want.data(), pixels);
        Bytes got = row;
        Bytes work(kXlMemoWorkBytesPerPixel * static_cast<size_t>(pixels) + kGuard, 0xEE);
        PDL_ConvertThroughMemo(
            memo, got.data(), pixels, work.data(),
            [&](BYTE* rgb, DWORD n) {
              if (translates) memoTranslation(rgb, n);
            },
            [&](BYTE* rgb, DWORD n) { memoDevice(rgb, n); });
        ASSERT_EQ(got, want);
        ASSERT_EQ(Bytes(work.end() - kGuard, work.end()), Bytes(kGuard, 0xEE)) << "written past the scratch room";
      }
    }
    EXPECT_FALSE(plainDevice.whitePrimed) << "the rows reach the white entry's neighbour";
    if (translates) {
      EXPECT_FALSE(plainTranslation.blackEntryUntouched) << "the rows reach the black entry's neighbour";
    }
  }
}

// A colour missed twice in one row takes two places of its set; either answers it on a later row,
// as long as one is left, and once colours of the same set have pushed both out it is asked for
// again. Every row converts as pixel by pixel.
TEST(ColourMemo, AColourRecordedTwiceAnswersUntilPushedOut) {
  const std::vector<DWORD> set = ColoursOfOneSet(0x123456, kXlMemoWays + 2);
  ASSERT_EQ(set.size(), kXlMemoWays + 2);
  std::vector<DWORD> entries(kXlMemoPlaces, 0);
  const XlColourMemo memo{entries.data()};
  auto converted = [](DWORD c) { return (c * 7 + 0x010203) & 0xFFFFFF; };
  const DWORD twice = set[0];
  struct Row {
    std::vector<DWORD> colours;
    bool twiceAsked;  // whether the colour recorded twice goes to the translation
  };
  const std::vector<Row> rows = {
      {{twice, set[1], twice}, true},
      {{twice}, false},
      {{set[2], set[3], set[4]}, false},  // one of its places is pushed out
      {{twice, set[2]}, false},
      {{set[5]}, false},  // and the other
      {{twice}, true},
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    const DWORD pixels = static_cast<DWORD>(rows[r].colours.size());
    Bytes row(3 * static_cast<size_t>(pixels));
    for (DWORD i = 0; i < pixels; ++i) Put(&row[3 * static_cast<size_t>(i)], rows[r].colours[i]);
    Bytes work(kXlMemoWorkBytesPerPixel * static_cast<size_t>(pixels));
    bool twiceAsked = false;
    PDL_ConvertThroughMemo(
        memo, row.data(), pixels, work.data(),
        [&](BYTE* rgb, DWORD n) {
          for (DWORD i = 0; i < n; ++i) {
            twiceAsked |= At(rgb + 3 * i) == twice;
            Put(rgb + 3 * i, converted(At(rgb + 3 * i)));
          }
        },
        [](BYTE*, DWORD) {});
    for (DWORD i = 0; i < pixels; ++i)
      EXPECT_EQ(At(&row[3 * static_cast<size_t>(i)]), converted(rows[r].colours[i])) << "pixel " << i;
    EXPECT_EQ(twiceAsked, rows[r].twiceAsked);
  }
}

// Without a record, or without its scratch room, the row goes through both as it is.
TEST(ColourMemo, WithoutARecordEveryPixelIsAskedFor) {
  Bytes row = {1, 2, 3, 1, 2, 3, 250, 251, 252};
  std::vector<DWORD> entries(kXlMemoPlaces, 0);
  Bytes work(kXlMemoWorkBytesPerPixel * 3);
  for (const XlColourMemo& memo : {XlColourMemo{nullptr}, XlColourMemo{entries.data()}}) {
    for (BYTE* room : {static_cast<BYTE*>(nullptr), work.data()}) {
      if (memo.entries != nullptr && room != nullptr) continue;
      Bytes got = row;
      DWORD asked = 0;
      PDL_ConvertThroughMemo(
          memo, got.data(), 3, room, [&](BYTE*, DWORD n) { asked += n; },
          [](BYTE* rgb, DWORD n) {
            for (DWORD i = 0; i < 3 * n; ++i) rgb[i] = static_cast<BYTE>(rgb[i] + 1);
          });
      EXPECT_EQ(asked, 3u);
      EXPECT_EQ(got, (Bytes{2, 3, 4, 2, 3, 4, 251, 252, 253}));
    }
  }
}

}  // namespace
