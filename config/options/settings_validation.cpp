/*
 * Checks a settings block against a constant table of field rules and answers valid or not,
 * leaving the block unchanged. MDL_ValidateSettings obtains the block from the host and hands it
 * to MDL_ValidateSettingsBlock, which runs each row of kFieldTests through Passes. A row names a
 * field, a kind of test and what that kind needs: intervals for numbers, a mask for bit fields,
 * nothing more for strings and mailboxes. Rows do not depend on each other, so their order has no
 * effect on the result.
 */
#include "config/options/settings_validation.h"

#include <cstdint>
#include <span>

#include "config/options/host_calls.h"
#include "config/options/little_endian.h"
#include "config/options/module_functions.h"
#include "config/options/settings_block_layout.h"

using namespace settings_field;

namespace {

// Both ends belong to the interval, so a single permitted value v is written {v, v}.
struct Interval {
  LONG lo;
  LONG hi;
};

// A new kind needs its own case in Passes; without one it falls through to the final return and
// makes every block invalid.
enum class Test : BYTE {
  InIntervals,     // every element lies in one of the intervals
  AnyBitOf,        // at least one bit of the mask is set
  OnlyBitsOf,      // no bit outside the mask is set
  BitsClear,       // every bit of the mask is clear
  StringFits,      // a terminator lies within the field's capacity
  MailboxNumbers,  // MailboxCount 0..100, then that many mailbox bytes at most 99
};

// The interval test reads only allowed and the three bit tests read only mask. The defaults are
// not neutral: an interval row without a list rejects every value, and an AnyBitOf row without a
// mask can never pass.
struct FieldTest {
  const SettingsField& field;
  Test test;
  std::span<const Interval> allowed = {};
  DWORD mask = 0;
};

constexpr LONG kMax = INT32_MAX;
constexpr Interval k0to1[] = {{0, 1}};
constexpr Interval k0to2[] = {{0, 2}};
constexpr Interval k0to3[] = {{0, 3}};
constexpr Interval k0to4[] = {{0, 4}};
constexpr Interval k0to5[] = {{0, 5}};
constexpr Interval k0to15[] = {{0, 15}};
constexpr Interval k1to5[] = {{1, 5}};
constexpr Interval k1to7[] = {{1, 7}};
constexpr Interval k1to15[] = {{1, 15}};
constexpr Interval k1to9999[] = {{1, 9999}};
// The upper end is the largest LONG, so this rejects just the values that are negative once held
// in a LONG; 0x80000000 fails, for example.
constexpr Interval kAtLeast0[] = {{0, kMax}};
// The gaps matter as much as the ranges: 3, 5 to 7, 10 and 19 are refused although they lie
// between accepted values.
constexpr Interval kSec1Field17[] = {{0, 2}, {4, 4}, {8, 9}, {11, 18}, {20, 21}};
constexpr Interval kSec1Field19[] = {{1, 1}, {3, 4}, {8, 8}, {24, 24}};
constexpr Interval kSec1Field24[] = {{0, 0}, {11, 15}};
// {0, 2} covers 0, 1 and 2, so the list admits zero or exactly one power of two up to 32. A
// combination such as 3 or 12 is refused, which a plain bit mask would let through.
constexpr Interval kPowersTo32[] = {{0, 2}, {4, 4}, {8, 8}, {16, 16}, {32, 32}};
constexpr Interval kPowersTo8[] = {{0, 2}, {4, 4}, {8, 8}};
constexpr Interval kSec4Field6[] = {{1, 4}, {7, 7}, {264, 269}, {401, 401}, {403, 406}, {500, 500}};
constexpr Interval kSec4Field7[] = {{0, 95}};
// The range is not symmetric: -51 and 200 pass, -52 and 201 fail.
constexpr Interval kSec4Field10[] = {{-51, 200}};
constexpr Interval kSec4Field12[] = {{0, 30}};
constexpr Interval kSec4Field58[] = {{1, 3}, {5, 5}};
constexpr Interval kPlusMinus508[] = {{-508, 508}};
constexpr Interval kSec4Field31[] = {{2, 2}, {4, 4}, {264, 264}, {266, 266}, {404, 404}};
constexpr Interval kPlusMinus102[] = {{-102, 102}};
constexpr Interval kPlusMinus51[] = {{-51, 51}};
constexpr Interval kSec4Field41[] = {{0, 1016}};
constexpr Interval kSec4Field42[] = {{0, 1}, {3, 3}};
constexpr Interval kSourceCodes[] = {{1, 11}, {14, 15}, {256, 256}, {264, 270}, {400, 407}, {500, 500}};
// Narrower than kSourceCodes: 5, 6, 8 to 11, 14, 15, 400, 401 and 407 are accepted there but not
// here.
constexpr Interval kTraySources[] = {{1, 4}, {7, 7}, {256, 256}, {264, 270}, {402, 406}, {500, 500}};
constexpr Interval kAtMost100[] = {{0, 100}};  // u8 counts: never below 0
constexpr Interval kOneOrNine[] = {{1, 1}, {9, 9}};
constexpr Interval k0to16[] = {{0, 16}};
// Zero is accepted beside the real range, as in the other custom size lists below, so 0 and 1820
// pass while 1 and 1819 fail.
constexpr Interval kSec8Field14[] = {{0, 0}, {1820, 2286}};
// Shared by BodyCustomHeight and CoverCustomWidth, so a change here moves the limits of both.
constexpr Interval kSec8Field15[] = {{0, 0}, {2570, 2970}};
constexpr Interval kSec8Field16[] = {{0, 0}, {1380, 2160}};
constexpr Interval kSec8Field17[] = {{0, 0}, {2030, 2970}};
constexpr Interval kSec8Field19[] = {{0, 0}, {3640, 4877}};
constexpr Interval kSec10Field1[] = {{0, 9}, {16, 16}};

// A field with no row is not checked, whatever it holds. MailboxNumbers is the exception: it has
// no row of its own because the MailboxCount row covers its used elements.
const FieldTest kFieldTests[] = {
    {Sec1Field2, Test::InIntervals, k0to2},
    {Sec1Field28, Test::InIntervals, k0to3},
    {Sec1Field29, Test::InIntervals, k0to3},
    {Sec1Field32, Test::InIntervals, k1to7},
    {Sec1Field39, Test::InIntervals, k0to2},
    {ResolutionMode, Test::AnyBitOf, {}, 0x1F},
    {ImageFlags, Test::AnyBitOf, {}, 0xFFEF},
    {ImageSetting, Test::InIntervals, k1to15},
    {Sec1Field17, Test::InIntervals, kSec1Field17},
    {Sec1Field18, Test::InIntervals, k0to4},
    {Sec1Field19, Test::InIntervals, kSec1Field19},
    {Sec1Field20, Test::InIntervals, k0to1},
    {Sec1Field21, Test::InIntervals, k0to5},
    {Sec1Field22, Test::InIntervals, k0to1},
    {Sec1Field23, Test::InIntervals, k1to5},
    {PresetCode, Test::InIntervals, kSec1Field24},
    {DestinationNumber, Test::InIntervals, k0to1},
    {MailboxCount, Test::MailboxNumbers},
    {DestinationName, Test::StringFits},
    {SettingsFlags, Test::BitsClear, {}, 0x08000000},
    {LineControl, Test::InIntervals, k0to2},
    {MixedSizeMode, Test::InIntervals, k0to1},
    {MixedSizeCriterion, Test::InIntervals, kPowersTo32},
    {MixedSizeBinding, Test::InIntervals, kPowersTo8},
    {FoldKind, Test::InIntervals, kPowersTo8},
    {Sec4Field6, Test::InIntervals, kSec4Field6},
    {MediaType0, Test::InIntervals, kSec4Field7},
    {Sec4Field8, Test::InIntervals, k0to1},
    {TrimFlags, Test::InIntervals, k0to15},
    {TrimPosition, Test::InIntervals, kSec4Field10},
    {Sec4Field11, Test::InIntervals, k0to1},
    {OutputBin, Test::InIntervals, kSec4Field12},
    {SecureNumber, Test::InIntervals, k1to9999},
    {PrintFace, Test::InIntervals, k0to2},
    {Sec4Field18, Test::InIntervals, k0to1},
    {Refine, Test::InIntervals, k0to2},
    {PrintSpLevel, Test::InIntervals, k0to3},
    {PrintSpeedLevel, Test::InIntervals, k0to4},
    {PrintSpeedLevel2, Test::InIntervals, kSec4Field58},
    {Sec4Field21, Test::InIntervals, kPlusMinus508},
    {Sec4Field22, Test::InIntervals, kPlusMinus508},
    {Sec4Field23, Test::InIntervals, kPlusMinus508},
    {Sec4Field24, Test::InIntervals, kPlusMinus508},
    {SetCount, Test::InIntervals, k1to9999},
    {PerfectBinding, Test::InIntervals, k0to1},
    {CoverLaidOut, Test::InIntervals, k0to3},
    {Sec4Field30, Test::InIntervals, k0to3},
    {CoverSheetSource, Test::InIntervals, kSec4Field31},
    {CoverSpine, Test::InIntervals, k0to2},
    {CoverSheetSize, Test::InIntervals, kAtLeast0},
    {FinishedPaperSize, Test::InIntervals, kAtLeast0},
    {BodyPaperSize, Test::InIntervals, kAtLeast0},
    {Sec4Field36, Test::OnlyBitsOf, {}, 0xF},
    {TrimAngleSide, Test::InIntervals, kPlusMinus102},
    {TrimAngleTop, Test::InIntervals, kPlusMinus102},
    {TrimAngleBottom, Test::InIntervals, kPlusMinus102},
    {PrintPositionAdjust, Test::InIntervals, kPlusMinus51},
    {CoverHeightAdjust, Test::InIntervals, kPlusMinus51},
    {CoverWidthAdjust, Test::InIntervals, kPlusMinus51},
    {TrimPositionAdjust, Test::InIntervals, kPlusMinus51},
    {GutterValue, Test::InIntervals, kSec4Field41},
    {Sec4Field15, Test::InIntervals, k0to1},
    {OffsetOn, Test::InIntervals, k0to1},
    {Sec4Field17, Test::BitsClear, {}, 0xF000},
    {Sec4Field25, Test::InIntervals, k0to1},
    {Sec4Field26, Test::InIntervals, k0to1},
    {PageOrder, Test::InIntervals, kSec4Field42},
    {Sec4Field45, Test::InIntervals, k0to4},
    {Sec4Field46, Test::InIntervals, k0to3},
    {PlainPaperMode, Test::InIntervals, k0to4},
    {CoatedPaperMode, Test::InIntervals, k0to2},
    {Sec4Field49, Test::InIntervals, k0to1},
    {FoldMode, Test::OnlyBitsOf, {}, 0x7},
    {SecureUser, Test::StringFits},
    {SecurePassword, Test::StringFits},
    {Sec5Field4, Test::StringFits},
    {Sec5Field3, Test::InIntervals, k0to1},
    {MediaFlags, Test::OnlyBitsOf, {}, 0x7FF},
    {MediaType1, Test::InIntervals, kAtLeast0},
    {MediaType2, Test::InIntervals, kAtLeast0},
    {MediaType3, Test::InIntervals, kAtLeast0},
    {TransparencyMediaType, Test::InIntervals, kAtLeast0},
    {InterleaveMediaType, Test::InIntervals, kAtLeast0},
    {MediaType4, Test::InIntervals, kAtLeast0},
    {MediaType5, Test::InIntervals, kAtLeast0},
    {Sec6Field9, Test::InIntervals, kAtLeast0},
    {InsertFlags, Test::OnlyBitsOf, {}, 0x3F},
    {Sec6Field11, Test::InIntervals, k0to1},
    {Sec6Field12, Test::InIntervals, k0to1},
    {FrontCoverMode, Test::InIntervals, k0to3},
    {BackCoverMode, Test::InIntervals, k0to3},
    {FrontCoverSource, Test::InIntervals, kSourceCodes},
    {BackCoverSource, Test::InIntervals, kSourceCodes},
    {Sec6Field19, Test::InIntervals, kAtLeast0},
    {Sec6Field20, Test::InIntervals, kAtLeast0},
    {InsertTypeA, Test::InIntervals, k0to3},
    {InsertTypeB, Test::InIntervals, k0to3},
    {TabType, Test::InIntervals, k0to3},
    {TabSource, Test::InIntervals, kTraySources},
    {InsertSourceA, Test::InIntervals, kTraySources},
    {InsertSourceB, Test::InIntervals, kTraySources},
    {TabCount, Test::InIntervals, kAtMost100},
    {InsertCountA, Test::InIntervals, kAtMost100},
    {InsertCountB, Test::InIntervals, kAtMost100},
    {InsertPaperSize, Test::InIntervals, kAtLeast0},
    {TabMediaKind, Test::InIntervals, kAtLeast0},
    {MediaBrand1, Test::InIntervals, kAtLeast0},
    {MediaBrand2, Test::InIntervals, kAtLeast0},
    {MediaBrand3, Test::InIntervals, kAtLeast0},
    {BrandMediaId, Test::InIntervals, kAtLeast0},
    {TabBrandId, Test::InIntervals, kAtLeast0},
    {MediaBrand4, Test::InIntervals, kAtLeast0},
    {InterleaveMediaBrand, Test::InIntervals, kAtLeast0},
    {Sec6Field42, Test::InIntervals, kAtLeast0},
    {Sec6Field45, Test::InIntervals, kAtLeast0},
    {TabPaperSize, Test::InIntervals, kOneOrNine},
    {TabMediumPaper, Test::InIntervals, kOneOrNine},
    {FormUseKind, Test::InIntervals, k0to2},
    {DocNameMode, Test::InIntervals, k0to1},
    {BoxStoreMode, Test::InIntervals, k0to2},
    {DocNameText, Test::StringFits},
    {CompositeFormName, Test::StringFits},
    {Sec7Field15, Test::AnyBitOf, {}, 0x3},
    {LoginMode, Test::InIntervals, k0to2},
    {LoginOption, Test::InIntervals, k0to1},
    {LoginUserId, Test::StringFits},
    {LoginPassword, Test::StringFits},
    {Sec8Field5, Test::InIntervals, k0to1},
    {Sec8Field6, Test::InIntervals, k0to16},
    {Sec8Field7, Test::StringFits},
    {Sec8Field8, Test::StringFits},
    {PaperSaveCheckOff, Test::InIntervals, k0to1},
    {Sec8Field10, Test::InIntervals, k0to1},
    {Sec8Field11, Test::InIntervals, k0to15},
    {ChapterPages, Test::InIntervals, kAtLeast0},
    {SubsetPages, Test::InIntervals, kAtLeast0},
    {BodyCustomWidth, Test::InIntervals, kSec8Field14},
    {BodyCustomHeight, Test::InIntervals, kSec8Field15},
    {FinishedCustomWidth, Test::InIntervals, kSec8Field16},
    {FinishedCustomHeight, Test::InIntervals, kSec8Field17},
    {CoverCustomWidth, Test::InIntervals, kSec8Field15},
    {CoverCustomHeight, Test::InIntervals, kSec8Field19},
    {Sec10Field1, Test::InIntervals, kSec10Field1},
};

// The intervals need not be sorted, since each is tried until one holds the value. An empty list
// accepts nothing.
bool InIntervals(LONG v, std::span<const Interval> allowed) {
  for (const Interval& i : allowed)
    if (v >= i.lo && v <= i.hi) return true;
  return false;
}

bool Passes(const BYTE* block, const FieldTest& t) {
  const SettingsField& f = t.field;
  // Only the three bit tests use this value; the other kinds read the field again in their own
  // way.
  const DWORD bits = static_cast<DWORD>(GetSettingsField(block, f));
  switch (t.test) {
    case Test::InIntervals:
      // An array passes only if all its elements do, so one bad element fails the field.
      for (std::size_t i = 0; i < f.count; ++i)
        if (!InIntervals(GetSettingsField(block, f, i), t.allowed)) return false;
      return true;
    // Bits outside the mask neither help nor harm. ImageFlags has mask 0xFFEF, so 0x10 alone fails
    // while 0x11 passes through its lowest bit.
    case Test::AnyBitOf: return (bits & t.mask) != 0;
    // Zero passes here, unlike in AnyBitOf. With FoldMode's mask 0x7, the value 0x5 passes and 0x8
    // fails.
    case Test::OnlyBitsOf: return (bits & ~t.mask) == 0;
    // The mask lists the forbidden bits: for Sec4Field17 it is 0xF000, so 0x0FFF passes and 0x1000
    // fails.
    case Test::BitsClear: return (bits & t.mask) == 0;
    // The capacity is f.count in 16-bit characters, not in bytes.
    case Test::StringFits: return DM_WideStringFits(SettingsFieldBytes(block, f), f.count) != 0;
    case Test::MailboxNumbers: {
      // This kind reads its two fields by name and ignores t.field for the values, so it suits
      // just the MailboxCount row.
      const LONG used = GetSettingsField(block, MailboxCount);
      // Tested before the loop because the count comes from the block itself and sets how many
      // elements are read.
      if (used < 0 || used > 100) return false;
      // Elements past the count are ignored: with a count of 2, only elements 0 and 1 must be at
      // most 99. A count of 0 passes at once.
      for (LONG i = 0; i < used; ++i)
        if (GetSettingsField(block, MailboxNumbers, static_cast<std::size_t>(i)) > 99) return false;
      return true;
    }
  }
  return false;
}

}  // namespace

// Looks for a zero character within capacity 16-bit units, character i starting at byte 2 * i.
// With capacity 4, "abc" passes on the zero at byte 6, while four letters with no zero among them
// fail. A capacity of 0 gives FALSE without touching text.
BOOL DM_WideStringFits(const BYTE* text, DWORD capacity) {
  for (DWORD i = 0; i < capacity; ++i)
    if (LoadLe16(text + 2 * i) == 0) return TRUE;
  return FALSE;
}

// The block must not be null, as nothing here tests for it. The loop goes on after a failure, but
// valid is never set back to TRUE, so one failing row settles the answer.
BOOL MDL_ValidateSettingsBlock(const BYTE* block) {
  BOOL valid = TRUE;
  for (const FieldTest& t : kFieldTests)
    if (!Passes(block, t)) valid = FALSE;
  return valid;
}

// A missing block gives the same FALSE as a failed rule, so a caller cannot tell the two apart
// from the result.
BOOL MDL_ValidateSettings(HostInterface* host, DEVMODEW* devmode) {
  const BYTE* block = static_cast<const BYTE*>(HostGetObject(host, HOSTOBJ_ModuleSettingsBlock, devmode));
  if (block == nullptr) return FALSE;
  return MDL_ValidateSettingsBlock(block);
}
