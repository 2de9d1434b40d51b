// The engine: screens per object type, object ids through the object table, kernel calls,
// values, and both export records byte by byte.
#include <gtest/gtest.h>

#include "runtime/driver_state.h"
#include "plat/heap.h"
#include "tests/colour/halftone/ht_test_support.h"

namespace {

using httest::Bytes;
using httest::MakeEngine;
using httest::U16;
using httest::U32;

// Appends v lowest byte first whatever the host's byte order, so 28 becomes 1C 00 00 00.
// ExpectedScreens builds its header fields with it.
void Put32(Bytes& b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Gives the engine a table of object entries as a level-3 module would.
void AddEntries(HalftoneEngine* e, std::initializer_list<HtObjectEntry> entries) {
  auto* t = static_cast<HtObjectTable*>(HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(HtObjectTable)));
  t->Entries = static_cast<HtObjectEntry*>(HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(HtObjectEntry) * entries.size()));
  for (const HtObjectEntry& x : entries) t->Entries[t->Count++] = x;
  e->ObjectTable = t;
}

TEST(HtEngine, ObjectIdsFindTheirScreens) {
  auto e = MakeEngine(0x2, 0x0, 0x80);  // first screen: the 600-dpi column
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(HT_ScreenOfObject(e.get(), 2), e->Screens[2]) << "without a table";
  HtScreen* own = HT_CopyScreenParams(e->Screens[1]);
  // Of the four numbers after the first three fields, the second is the 600-dpi value that the
  // first screen's selector brings into play: 5, 4 and 4 for the type 1 entries.
  AddEntries(e.get(), {
                          {0x0001, 0, 1, 9, 5, 9, 9, nullptr, nullptr, nullptr},
                          {0x0101, 1, 1, 9, 4, 9, 9, own, nullptr, nullptr},
                          {0x0201, 0, 1, 9, 4, 9, 9, nullptr, nullptr, nullptr},
                          {0x8002, 0, 2, 1, 1, 1, 1, nullptr, nullptr, nullptr},
                      });
  EXPECT_EQ(HT_ScreenOfObject(e.get(), 2), e->Screens[2]) << "with a table";
  // Type 1, level 3: the smallest 600-dpi value above 3 is 4, the first entry of that value.
  EXPECT_EQ(HT_FindObjectEntry(e.get(), 0x0305), &e->ObjectTable->Entries[1]);
  // The tie decides the result: Entries[2] also holds 4 but has no screen of its own, so picking
  // it would give Screens[1].
  EXPECT_EQ(HT_ScreenOfObject(e.get(), 0x0305), own);
  // The match must be strictly above the level, so the entry whose value is 5 does not serve level
  // 5 and the object falls back to its type's screen.
  EXPECT_EQ(HT_FindObjectEntry(e.get(), 0x0505), nullptr) << "no value above 5";
  EXPECT_EQ(HT_ScreenOfObject(e.get(), 0x0505), e->Screens[1]);
  EXPECT_EQ(HT_FindObjectEntry(e.get(), 0x8002), &e->ObjectTable->Entries[3]);
  EXPECT_EQ(HT_ScreenOfObject(e.get(), 0x8006), e->Screens[2]) << "an exact id no entry has: its type's screen";
  // Kernel calls go through the entry's selection.
  HT_SelectKernels(e.get(), 0, 0, 8, 0, 0);
  EXPECT_EQ(e->ObjectTable->Entries[1].SelectedScreen, own);
  EXPECT_EQ(e->ObjectTable->Entries[0].SelectedScreen, e->Screens[1]) << "an entry without a screen of its own";
  const Bytes white(8, 0), black(8, 255);
  // 0xEE is neither result, so a byte the kernel left alone would show. Eight pixels fill one byte
  // on the 1-bit screen own and two on the 2-bit screen of type 2.
  Bytes out(2, 0xEE);
  EXPECT_EQ(HT_CallKernel(e.get(), black.data(), out.data(), 0, 0, 0x0305), TRUE);
  EXPECT_EQ(out[0], 0xFF);
  HT_CallKernel(e.get(), white.data(), out.data(), 0, 0, 2);
  EXPECT_EQ(out, (Bytes{0x00, 0x00})) << "a 2-bit screen: four pixels a byte, none printed";
  EXPECT_EQ(HT_CallKernel(nullptr, white.data(), out.data(), 0, 0, 0x8123), 0x0123);

  WORD value = 77;
  EXPECT_TRUE(HT_GetObjectValue(e.get(), 0x0101, 2400, &value));
  EXPECT_EQ(value, 9) << "any other resolution answers the last column";
  EXPECT_TRUE(HT_GetObjectValue(e.get(), 0x0101, 600, &value));
  EXPECT_EQ(value, 4);
  EXPECT_FALSE(HT_GetObjectValue(e.get(), 0x0777, 600, &value));
  EXPECT_EQ(value, 0);
}

// The multi-plane record written from the published layout and the screen's own thresholds.
Bytes ExpectedScreens(const HtScreen* s, DWORD rotation) {
  const DWORD planes = HT_PlaneCount(s);
  const DWORD bits = HT_BitsOfSelector(s->Params.ScreenSelector);
  const DWORD layers = HT_LayersOfBits(bits);
  const DWORD width = (s->OutputBits + 7) / 8;
  const bool solid = (s->Params.ScreenSelector & 0x4000) != 0;
  Bytes out;
  Put32(out, 1);
  Put32(out, 16);
  Put32(out, planes);
  Put32(out, 1);
  for (DWORD p = 0; p < planes; ++p) {
    // A solid screen has no matrix to ask, so it is written as 16 by 16 zeros. The offset counts
    // thresholds, not bytes.
    DWORD n = 16, offset = 0;
    if (!solid) HT_PlaneMatrixOf(s, p, &n, &offset);
    const DWORD data = n * n * layers * width;
    // A plane's size field covers its seven header words and the data padded to four bytes: 3 by 3
    // single bytes are 9, padded to 12, giving 40.
    Put32(out, 28 + ((data + 3) & ~3u));
    Put32(out, 1);
    Put32(out, bits);
    Put32(out, s->OutputBits);
    Put32(out, width * layers);
    Put32(out, n);
    Put32(out, n);
    for (DWORD r = 0; r < n; ++r) {
      for (DWORD c = 0; c < n; ++c) {
        // The cell that a turn of the plane brings to (r, c).
        DWORD sr = r, sc = c;
        // These are inverse maps, from the written cell back to its source. At n = 4, rotation 1
        // fills (0, 0) from (3, 0), and rotation 3 fills it from (0, 3).
        if (rotation == 1) sr = n - 1 - c, sc = r;
        if (rotation == 2) sr = n - 1 - r, sc = n - 1 - c;
        if (rotation == 3) sr = c, sc = n - 1 - r;
        for (DWORD l = 0; l < layers; ++l) {
          const size_t i = offset + (sr * n + sc) * layers + l;
          const DWORD v = solid ? 0
                          : HT_IsWide(s) ? static_cast<const WORD*>(s->MatrixData)[i]
                                         : static_cast<const BYTE*>(s->MatrixData)[i];
          out.push_back(static_cast<BYTE>(v));
          if (width == 2) out.push_back(static_cast<BYTE>(v >> 8));
        }
      }
    }
    while (out.size() % 4 != 0) out.push_back(0);
  }
  return out;
}

TEST(HtExport, ScreensRecordByteByByte) {
  // Flag 1 makes a colour screen and 0x80 a 16-bit one; selectors with 0x4000 are solid. The three
  // turns fall on cases that have thresholds, since a plane of zeros looks the same turned.
  const struct {
    WORD selector, flags;
    DWORD rotation;
  } cases[] = {{0, 0, 0}, {0x80, 0, 1}, {0x10, 1, 2}, {0x10, 0x80, 3}, {0x4000, 0, 0}, {0x4080, 1, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "selector " << k.selector << " flags " << k.flags << " rotation " << k.rotation);
    auto e = MakeEngine(k.selector, k.selector, k.selector, k.flags);
    // A null buffer asks for the size; a call with a buffer writes the record and returns 0.
    const LONG size = HT_ExportScreens(e.get(), nullptr, k.rotation, 0, 1);
    ASSERT_GT(size, 16);
    Bytes buffer(static_cast<size_t>(size) + 8, 0xCD);
    ASSERT_EQ(HT_ExportScreens(e.get(), buffer.data(), k.rotation, 0, 1), 0);
    const Bytes expected = ExpectedScreens(e->Screens[1], k.rotation);
    EXPECT_EQ(static_cast<size_t>(size), expected.size()) << "the size asked for is the size written";
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), expected);
    EXPECT_EQ(Bytes(buffer.begin() + size, buffer.end()), Bytes(8, 0xCD)) << "nothing past the record";
  }
  auto diffusion = MakeEngine(0x2000, 0x1000, 0x2000);
  // Diffusion has no threshold matrix to export, so selectors 0x2000 and 0x1000 answer -1 even to
  // a size request.
  EXPECT_EQ(HT_ExportScreens(diffusion.get(), nullptr, 0, 0, 0), -1);
  EXPECT_EQ(HT_ExportScreens(diffusion.get(), nullptr, 0, 0, 1), -1);
  EXPECT_EQ(HT_ExportScreens(nullptr, nullptr, 0, 0, 1), -1);
}

TEST(HtExport, MatrixRecordByteByByte) {
  const struct {
    WORD selector, flags;
    DWORD mode;
  } cases[] = {{0, 0, 0}, {0, 0, 1}, {0x80, 1, 0}, {0x80, 1, 1}, {0x10, 0x80, 0}, {0x4000, 0, 0}, {0x4040, 1, 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "selector " << k.selector << " flags " << k.flags << " mode " << k.mode);
    auto e = MakeEngine(0, 0, k.selector, k.flags);
    const LONG size = HT_ExportMatrix(e.get(), nullptr, k.mode, 2);
    ASSERT_GT(size, 6);
    Bytes buffer(static_cast<size_t>(size) + 4, 0xCD);
    ASSERT_EQ(HT_ExportMatrix(e.get(), buffer.data(), k.mode, 2), 0);
    const HtScreen* s = e->Screens[2];
    const bool solid = (k.selector & 0x4000) != 0;
    const bool colour = (k.flags & 1) != 0;
    const DWORD layers = HT_LayersOfBits(HT_BitsOfSelector(k.selector));
    const DWORD n = solid ? ((k.selector & 0x40) != 0 ? 16 : 8) : static_cast<DWORD>(s->MatrixSize);
    const DWORD planes = k.mode == 1 ? (colour || solid ? 4 : 1) : colour ? 3 : 1;
    Bytes expected = {BYTE(planes), 0, BYTE(n), 0, BYTE(n), 0};
    for (DWORD p = 0; p < planes; ++p) {
      for (DWORD i = 0; i < layers * n * n; ++i) {
        // Mode 0 repeats the first plane's thresholds in its three colour planes, while mode 1
        // reads on through the matrix plane by plane.
        const size_t from = (k.mode == 1 ? p * layers * n * n : 0) + i;
        DWORD t = 0;
        if (!solid) t = HT_IsWide(s) ? static_cast<const WORD*>(s->MatrixData)[from] / 4 : static_cast<const BYTE*>(s->MatrixData)[from];
        // Mode 0 inverts: a threshold of 0 is written as 254 and one of 254 as 0. A 16-bit
        // threshold was first divided by 4 to fit a byte, so 200 counts as 50.
        expected.push_back(k.mode == 1 ? BYTE(t) : BYTE(254 - t));
      }
    }
    EXPECT_EQ(static_cast<size_t>(size), expected.size()) << "the header's size is the data's";
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), expected);
    EXPECT_EQ(Bytes(buffer.begin() + size, buffer.end()), Bytes(4, 0xCD));
  }
  auto diffusion = MakeEngine(0, 0, 0x1000);
  EXPECT_EQ(HT_ExportMatrix(diffusion.get(), nullptr, 0, 2), -1);
  EXPECT_EQ(HT_ExportMatrix(nullptr, nullptr, 0, 2), -1);
}

TEST(HtExport, SeparatePlaneMatricesExportAsOneCommonTile) {
  auto e = MakeEngine(0, 0, 0);
  Bytes p0(2 * 2, 10), p1(3 * 3, 20), p2(2 * 2, 30), p3(1, 40);
  HtScreenInstall record{};
  record.PerPlane = {HT_INSTALL_PER_PLANE, {{2, 2}, {3, 3}, {2, 2}, {1, 1}}, 1, 0, 0, {p0.data(), p1.data(), p2.data(), p3.data()}};
  ASSERT_TRUE(HT_InstallThresholds(e->Screens[2], &record));
  const LONG size = HT_ExportMatrix(e.get(), nullptr, 1, 2);
  // The sides 2, 3, 2 and 1 have 6 as their least common multiple, so the four planes take 36
  // bytes apiece after the 6-byte header, 150 in all.
  ASSERT_EQ(size, 6 + 4 * 6 * 6);
  Bytes buffer(static_cast<size_t>(size));
  ASSERT_EQ(HT_ExportMatrix(e.get(), buffer.data(), 1, 2), 0);
  EXPECT_EQ(U16(buffer.data()), 4);
  EXPECT_EQ(U16(buffer.data() + 2), 6);
  for (DWORD p = 0; p < 4; ++p) EXPECT_EQ(buffer[6 + p * 36 + 35], 10 * (p + 1)) << p;
  // The multi-plane export gives each plane at its own size.
  const LONG screens = HT_ExportScreens(e.get(), nullptr, 0, 0, 2);
  Bytes rec(static_cast<size_t>(screens));
  ASSERT_EQ(HT_ExportScreens(e.get(), rec.data(), 0, 0, 2), 0);
  EXPECT_EQ(U32(rec.data() + 8), 4u);
  EXPECT_EQ(U32(rec.data() + 16 + 20), 2u);
  // The first plane's record is 28 header bytes and 4 of data, so the second starts 32 further on;
  // 20 bytes into a record is its side.
  EXPECT_EQ(U32(rec.data() + 16 + 32 + 20), 3u);
}

}  // namespace
