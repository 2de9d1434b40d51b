// The colour side of the module callback set: object ids and masks, the bypassed and converting
// entries over a colour session installed in the graphics slot table, and the memory table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "contracts/function_cast.h"
#include "contracts/device/slot_table.h"
#include "plat/heap.h"
#include "plat/kernel_control.h"
#include "render/raster/callback_set.h"
#include "render/raster/colour_session_calls.h"
#include "tests/render/raster/raster_test_device.h"

namespace {

using rastertest::RasterDevice;

TEST(ColourContextCodes, ObjectTypesMapToIdsAndMaskBits) {
  struct TypeCase {
    DWORD dwType;
    DWORD dwPlain;
    DWORD dwSpecial;
    DWORD flBit;
  };
  // Types outside the table, such as 3 and 99, are treated as type 1. Types 2 and 10 share a plain
  // id but have separate special ids and mask bits.
  const TypeCase cases[] = {
      {1, 2, 0x8002, 1},    {2, 1, 0x8001, 2},    {4, 0, 0x8000, 4},   {10, 1, 0x8101, 0x20},
      {12, 0, 0x8100, 0x40}, {3, 2, 0x8002, 1},   {99, 2, 0x8002, 1},
  };
  for (const TypeCase& c : cases) {
    EXPECT_EQ(ClrCb_PlainMapper(c.dwType), c.dwPlain) << c.dwType;
    EXPECT_EQ(ClrCb_SpecialMapper(c.dwType), c.dwSpecial) << c.dwType;
    EXPECT_EQ(ClrCb_TypeMaskBit(c.dwType), c.flBit) << c.dwType;
  }
}

TEST(ColourContextCodes, DefaultMasksByRenderOptionWithEntryZeroAboveTen) {
  // Eleven options have an entry of their own; anything above 10, up to the largest DWORD, takes
  // entry 0 instead of reading past the table.
  const DWORD expected[] = {0, 0x66, 0x64, 0, 0x66, 2, 1, 0x65, 3, 0x67, 0};
  for (DWORD option = 0; option < 11; ++option) EXPECT_EQ(ClrCb_DefaultTypeMask(option), expected[option]) << option;
  for (DWORD option : {11u, 12u, 0xFFFFFFFFu}) EXPECT_EQ(ClrCb_DefaultTypeMask(option), expected[0]) << option;
}

TEST(ColourContextCodes, ModeCodeAndModeCheck) {
  // 0x65 is 0x40, 0x20, 4 and 1. The two low bits pass through unchanged, and the two high ones
  // bring in 0xA8 and 0xC8.
  EXPECT_EQ(ClrCb_ModeCodeOfMask(0x65), 1 | 4 | 0xA8 | 0xC8);
  EXPECT_EQ(ClrCb_ModeCodeOfMask(2), 2);
  EXPECT_EQ(ClrCb_ModeCodeOfMask(0), 0);
  for (DWORD mode : {0u, 1u, 2u}) EXPECT_EQ(ClrCb_CheckMode(mode), mode);
  EXPECT_EQ(ClrCb_CheckMode(3), CLR_MODE_REFUSED);
}

// A colour session in the graphics slot table: matching inverts the colour bytes, conversion
// writes the byte count it was given, one-byte-per-pixel matching keeps the first byte.
struct FakeSession {
  // The slots take plain functions with no object behind them, so the session's state is static
  // and outlives each test.
  static inline BOOL bOpens = TRUE;
  static inline WORD wSpecialValue = 0;
  static inline std::vector<ColourRequest> requests;
  static inline DWORD dwConvertCount = 0;

  static BOOL Open(PDEV*, ColourSession*) { return bOpens; }
  static void Close(PDEV*, ColourSession*) {}
  static DWORD Match(PDEV*, ColourSession*, const ColourRequest* r, DWORD c) {
    requests.push_back(*r);
    // The top byte is dropped after the inversion: 0x123456 becomes 0xEDCBA9.
    return ~c & 0x00FFFFFF;
  }
  static BOOL MatchLine(PDEV*, ColourSession*, const ColourRequest* r, BYTE* pb, DWORD c) {
    requests.push_back(*r);
    // Modes 0 and 1 work on three bytes a pixel and mode 2 on four. From mode 3 up the output is
    // one byte a pixel, read from three input bytes, or four in mode 5.
    const DWORD bpp = r->dwMode >= 3 ? 1 : (r->dwMode == 2 ? 4 : 3);
    const DWORD inBpp = r->dwMode >= 3 ? (r->dwMode == 5 ? 4 : 3) : bpp;
    // Works in place. The read position never falls behind the write position, so a packed result
    // does not destroy input still to be read. Only the first byte of a pixel is inverted.
    for (DWORD i = 0; i < c; ++i) pb[i * bpp] = static_cast<BYTE>(~pb[i * inBpp]);
    return TRUE;
  }
  static BOOL SetValue(PDEV*, ColourSession*, const ColourRequest* r, DWORD v) {
    requests.push_back(*r);
    // Kept for Convert, which is given no length: the value must be set before a line is
    // converted.
    dwConvertCount = v;
    return TRUE;
  }
  // Fills the output with a fixed byte, so a test can see exactly how far the conversion wrote.
  static void Convert(PDEV*, ColourSession*, PVOID, PVOID b) { std::memset(b, 0xCC, dwConvertCount); }
  static void Reset(PDEV*, ColourSession*) {}
  static BOOL Value(PDEV*, ColourSession*, DWORD id, WORD* pw) {
    *pw = id == 0x8100 ? wSpecialValue : 0;
    return TRUE;
  }
  // Says yes for object 0x8000 alone, the special id of type 4, which is how the type mask in
  // these tests comes to be 4.
  static BOOL Test(PDEV*, ColourSession*, DWORD id, DWORD, DWORD* pdw) {
    *pdw = id == 0x8000 ? 1 : 0;
    return TRUE;
  }
  static void Install(PDEV* pdev) {
    requests.clear();
    PFN* slot = pdev->slots.apfnSlot;
    slot[CLRSESS_SLOT_OPEN] = AsEntry(Open);
    slot[CLRSESS_SLOT_CLOSE] = AsEntry(Close);
    slot[CLRSESS_SLOT_MATCH_COLOR] = AsEntry(Match);
    slot[CLRSESS_SLOT_MATCH_SCANLINE] = AsEntry(MatchLine);
    slot[CLRSESS_SLOT_SET_CONVERT_VALUE] = AsEntry(SetValue);
    slot[CLRSESS_SLOT_CONVERT_SCANLINE] = AsEntry(Convert);
    slot[CLRSESS_SLOT_CONVERT_CHANNEL_SCANLINE] = AsEntry(Convert);
    slot[CLRSESS_SLOT_RESET_CONVERT] = AsEntry(Reset);
    slot[CLRSESS_SLOT_GET_ICC_OBJECT_VALUE] = AsEntry(Value);
    slot[CLRSESS_SLOT_GET_LUT_OBJECT_VALUE] = AsEntry(Value);
    slot[CLRSESS_SLOT_GET_HALFTONE_OBJECT_VALUE] = AsEntry(Value);
    slot[CLRSESS_SLOT_TEST_OBJECT_PROPERTY] = AsEntry(Test);
  }
};

class CallbackSet : public ::testing::Test {
 protected:
  void SetUp() override {
    // Put back for every test, since some of them change these statics.
    FakeSession::bOpens = TRUE;
    FakeSession::wSpecialValue = 0;
    FakeSession::Install(dev.pdev());
    set.dwSignature = CB_SET_SIGNATURE;
    set.dwVersion = CB_SET_VERSION;
    set.pdev = dev.pdev();
  }
  // Also runs after builds that failed, so freeing has to cope with a set that has no table. The
  // block count then checks every test for leaks.
  void TearDown() override {
    ClrCb_Free(dev.pdev()->hHeap, &set);
    MemCb_FreeTable(dev.pdev()->hHeap, &set);
    EXPECT_EQ(dev.LiveBlocks(), 0u);
  }
  RasterDevice dev;
  ModuleCallbackSet set{};
};

TEST_F(CallbackSet, TheColourTableHoldsItsEntriesInSlotOrder) {
  ASSERT_TRUE(ClrCb_Build(dev.pdev()->hHeap, &set, 0));
  ASSERT_NE(set.pColour, nullptr);
  EXPECT_EQ(set.pColour->ulVersion, 1u);
  // The three converting entries appear twice, in slots 4 to 6 and again in 7 to 9.
  const PFN expected[13] = {
      AsEntry(ClrCb_MatchColor),      AsEntry(ClrCb_MatchScanline),    AsEntry(ClrCb_MatchColors32),
      AsEntry(ClrCb_ConvertColor),    AsEntry(ClrCb_ConvertScanline),  AsEntry(ClrCb_ConvertColors),
      AsEntry(ClrCb_ConvertColor),    AsEntry(ClrCb_ConvertScanline),  AsEntry(ClrCb_ConvertColors),
      AsEntry(ClrCb_MatchScanlineEx), AsEntry(ClrCb_MatchScanlineEx3), AsEntry(ClrCb_ConvertChannelScanline),
      AsEntry(ClrCb_ConvertScanlineEx),
  };
  for (int i = 0; i < 13; ++i) EXPECT_EQ(set.pColour->apfn[i], expected[i]) << "slot " << i + 1;
  // The engines' property test decides the mask: only type 4 (bit 4) is converted for gray.
  EXPECT_EQ(set.pColour->pContext->flTypeMask, 4u);
  EXPECT_EQ(ClrCb_GetModeCode(&set), 4);
}

TEST_F(CallbackSet, ASessionThatDoesNotOpenLeavesTheDefaultMaskAndFails) {
  FakeSession::bOpens = FALSE;
  EXPECT_FALSE(ClrCb_Build(dev.pdev()->hHeap, &set, 0));
  // Unlike a failed allocation, a session that does not open leaves the table behind, with the
  // default mask and plain ids; it still has to be freed.
  ASSERT_NE(set.pColour, nullptr);
  EXPECT_EQ(set.pColour->pContext->flTypeMask, ClrCb_DefaultTypeMask(0));
  EXPECT_EQ(set.pColour->pContext->pfnMapId, &ClrCb_PlainMapper);
}

// The table, the context and the block the pattern flags are read into: whichever cannot be had,
// the build fails and leaves no table behind.
TEST_F(CallbackSet, AnAllocationThatFailsFailsTheBuildAndKeepsNothing) {
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(testing::Message() << "allocation " << n);
    XlHeapFailNthAllocation(dev.pdev()->hHeap, n);
    EXPECT_FALSE(ClrCb_Build(dev.pdev()->hHeap, &set, 0));
    EXPECT_EQ(set.pColour, nullptr);
    EXPECT_EQ(dev.LiveBlocks(), 0u);
    XlHeapFailNthAllocation(dev.pdev()->hHeap, 0);
  }
}

TEST_F(CallbackSet, ASpecialValueSwitchesToEngineObjectIds) {
  // Has to be set before the build, which reads it to choose between plain and special ids.
  FakeSession::wSpecialValue = 7;
  ASSERT_TRUE(ClrCb_Build(dev.pdev()->hHeap, &set, 0));
  EXPECT_EQ(ClrCb_GetSpecialValueB(&set), 7);
  EXPECT_EQ(ClrCb_GetSpecialValueA(&set), 0);
  EXPECT_TRUE(ClrCb_HasSpecialHalftoneB(&set));
  // The build makes requests of its own, which are dropped so that the first entry is the match
  // below.
  FakeSession::requests.clear();
  ClrCb_MatchColor(&set, 0x123456, 12, 1);
  ASSERT_EQ(FakeSession::requests.size(), 1u);
  EXPECT_EQ(FakeSession::requests[0].dwObjectId, 0x8100u);
  EXPECT_EQ(FakeSession::requests[0].cbSize, sizeof(ColourRequest));
}

TEST_F(CallbackSet, PlainIdsWhileBothSpecialValuesAreZero) {
  ASSERT_TRUE(ClrCb_Build(dev.pdev()->hHeap, &set, 0));
  FakeSession::requests.clear();
  // The same type 12 now maps to plain id 0, and the result is the inverted colour.
  EXPECT_EQ(ClrCb_MatchColor(&set, 0x123456, 12, 1), 0xEDCBA9u);
  EXPECT_EQ(FakeSession::requests.at(0).dwObjectId, 0u);
}

TEST_F(CallbackSet, BypassCopiesInsteadOfMatching) {
  // Option 1 builds the set bypassed, so no call below may reach the session.
  ASSERT_TRUE(ClrCb_Build(dev.pdev()->hHeap, &set, 1));
  FakeSession::requests.clear();
  // The single colour comes back with its top byte intact, whereas the array form below clears it:
  // 0xAA112233 becomes 0x00112233.
  EXPECT_EQ(ClrCb_MatchColor(&set, 0x55102030, 1, 0), 0x55102030u);
  BYTE src[8] = {1, 2, 3, 4, 5, 6, 7, 8}, dst[8] = {};
  // The one-byte-per-pixel form reports FALSE when bypassed instead of copying.
  EXPECT_FALSE(ClrCb_MatchScanlineEx3(&set, src, dst, 2, 1, 0));
  const DWORD colours[2] = {0xAA112233, 0xBB445566};
  DWORD out[2] = {};
  EXPECT_TRUE(ClrCb_MatchColors32(&set, colours, out, 2, 1, 0));
  EXPECT_EQ(out[0], 0x00112233u);
  EXPECT_EQ(out[1], 0x00445566u);
  EXPECT_TRUE(FakeSession::requests.empty());
}

TEST_F(CallbackSet, MatchScanlineExCopiesByModeAndRefusesOthers) {
  ASSERT_TRUE(ClrCb_Build(dev.pdev()->hHeap, &set, 0));
  BYTE src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  BYTE dst[10];
  std::memset(dst, 0xEE, sizeof(dst));
  ASSERT_TRUE(ClrCb_MatchScanlineEx(&set, src, dst, 2, 1, 2));
  // Mode 2 has four bytes a pixel, so 1 becomes 0xFE and 5 becomes 0xFA while the rest is copied.
  // The two trailing 0xEE bytes show that nothing is written past the 8 asked for.
  const BYTE want[10] = {0xFE, 2, 3, 4, 0xFA, 6, 7, 8, 0xEE, 0xEE};
  EXPECT_EQ(std::memcmp(dst, want, sizeof(want)), 0);
  EXPECT_FALSE(ClrCb_MatchScanlineEx(&set, src, dst, 2, 1, 3));
}

TEST_F(CallbackSet, OneBytePerPixelMatchWritesOnlyTheCountAskedFor) {
  ASSERT_TRUE(ClrCb_Build(dev.pdev()->hHeap, &set, 0));
  BYTE src[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  BYTE dst[6];
  std::memset(dst, 0xEE, sizeof(dst));
  FakeSession::requests.clear();
  // Three pixels of three bytes do not fit a word: matched in a heap copy.
  ASSERT_TRUE(ClrCb_MatchScanlineEx3(&set, src, dst, 3, 1, 0));
  // The caller's mode 0 reaches the session as 3, the form with three bytes in and one out.
  EXPECT_EQ(FakeSession::requests.at(0).dwMode, 3u);
  // The first bytes of the three pixels are 1, 4 and 7, inverted to 0xFE, 0xFB and 0xF8. The
  // 9-byte input must not spill into the output, so the fourth byte stays 0xEE.
  EXPECT_EQ(dst[0], 0xFE);
  EXPECT_EQ(dst[1], 0xFB);
  EXPECT_EQ(dst[2], 0xF8);
  EXPECT_EQ(dst[3], 0xEE);
  EXPECT_EQ(dst[4], 0xEE);
}

TEST_F(CallbackSet, ChannelConversionWritesOnlyTheBytesAskedFor) {
  ASSERT_TRUE(ClrCb_Build(dev.pdev()->hHeap, &set, 0));
  BYTE src[10] = {}, dst[12];
  std::memset(dst, 0xEE, sizeof(dst));
  FakeSession::requests.clear();
  // Ten is not a multiple of four, so a conversion that rounds up to whole words would overwrite
  // the last two marker bytes.
  EXPECT_TRUE(ClrCb_ConvertChannelScanline(&set, src, dst, 10, 1));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(dst[i], 0xCC) << i;
  EXPECT_EQ(dst[10], 0xEE);
  EXPECT_EQ(dst[11], 0xEE);
  ASSERT_FALSE(FakeSession::requests.empty());
  EXPECT_EQ(FakeSession::requests[0].dwMode, 0u);
  EXPECT_EQ(FakeSession::requests[0].ulFourth, 1u);
}

TEST_F(CallbackSet, ConvertScanlineExRefusesKindTwoAndBadModes) {
  ASSERT_TRUE(ClrCb_Build(dev.pdev()->hHeap, &set, 0));
  BYTE src[4] = {}, dst[4] = {};
  // The last argument is the kind and the one before it the mode; each is refused here while the
  // other is acceptable.
  EXPECT_FALSE(ClrCb_ConvertScanlineEx(&set, src, dst, 4, 1, 0, 2));
  EXPECT_FALSE(ClrCb_ConvertScanlineEx(&set, src, dst, 4, 1, 3, 0));
  FakeSession::requests.clear();
  EXPECT_TRUE(ClrCb_ConvertScanlineEx(&set, src, dst, 4, 4, 1, 0));
  // Type 4's bit is in the context's mask: converted for gray.
  EXPECT_EQ(FakeSession::requests.at(0).ulFourth, 1u);
}

TEST_F(CallbackSet, MemoryTableVersionEntriesAndZeroFill) {
  ASSERT_TRUE(MemCb_Build(dev.pdev()->hHeap, &set));
  EXPECT_EQ(set.pMemory->ulVersion, 2u);
  EXPECT_EQ(set.pMemory->ulEnd, 0u);
  // The entries are reached through the table, as a module would, and need casting to their real
  // signatures.
  auto alloc = EntryAs<HGLOBAL (*)(ModuleCallbackSet*, DWORD, SIZE_T)>(set.pMemory->apfn[1]);
  auto free = EntryAs<HGLOBAL (*)(ModuleCallbackSet*, HGLOBAL)>(set.pMemory->apfn[2]);
  HGLOBAL h = alloc(&set, 1, 64);
  ASSERT_NE(h, nullptr);
  const BYTE* pb = static_cast<const BYTE*>(GlobalLock(h));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(pb[i], 0) << i;
  GlobalUnlock(h);
  // Null means the block was freed, as with GlobalFree. The block must be unlocked first.
  EXPECT_EQ(free(&set, h), nullptr);
}

}  // namespace
