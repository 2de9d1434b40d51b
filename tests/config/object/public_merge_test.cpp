/*
 * Checks how DefMergePublicFields carries the public fields of a source devmode over to a
 * destination that starts as the model's default. Each table case builds a zeroed 220-byte source,
 * stores its few values, merges, and then compares the destination's whole field mask and the
 * value at one offset. The destination is fetched anew for each case and released with
 * CFG_HeapFree, so no case sees another's result.
 */
#include <cstring>

#include "config/devmode/devmode_layout.h"
#include "config/util/config_heap.h"
#include "config/object/config_tables.h"
#include "tests/config/object/config_fixture.h"

namespace config_test {
namespace {

// A source public part: dmSize 220 and the fields a case sets.
struct Source {
  // The table fills these members by position, so their order matters: in {DM_COLOR, 0, 0, 0, 0,
  // 0, 0, 2} the eighth value is color. A new member belongs at the end, or the rows shift.
  DWORD fields = 0;
  SHORT orientation = 0, paperSize = 0, paperLength = 0, paperWidth = 0, copies = 0, quality = 0, color = 0,
        duplex = 0;
  DWORD icmMethod = 0;
};

struct MergeCase {
  const char* name;
  const char* model;
  Source source;
  // These bits must be set after the merge, whether or not they were set before. Bits named in
  // neither mask must come out unchanged.
  DWORD fieldsGained;  // bits the destination gains
  DWORD fieldsLost;
  DWORD at;            // public offset checked
  LONG expected;
};

class PublicMerge : public ConfigObjectTest, public testing::WithParamInterface<MergeCase> {};

// The source sets only the copies bit and leaves its paper size at 0. The merge still touches the
// paper: it clears the size and form name bits and writes 0 as the size.
TEST_F(ConfigObjectTest, PublicMergeWithoutPaperTakesTheDestinationsPaperAway) {
  ASSERT_NE(Create(), nullptr);
  DEVMODEW* destination = DM_GetDefaultDevmode(object(), 1);
  std::vector<BYTE> s(220, 0);
  DM_StoreU16(&s[dmpub::kSize], 220);
  DM_StoreU32(&s[dmpub::kFields], DM_COPIES);
  DM_StoreU16(&s[dmpub::kCopies], 2);
  ASSERT_TRUE(host()->DefMergePublicFields(host(), reinterpret_cast<DEVMODEW*>(s.data()), destination));
  EXPECT_EQ(DM_LoadU32(DM_Bytes(destination) + dmpub::kFields) & (DM_PAPERSIZE | DM_FORMNAME), 0u);
  EXPECT_EQ(DM_LoadI16(DM_Bytes(destination) + dmpub::kPaperSize), 0);
  CFG_HeapFree(destination);
}

TEST_P(PublicMerge, Case) {
  const MergeCase& c = GetParam();
  ASSERT_NE(Create(c.model), nullptr);
  DEVMODEW* destination = DM_GetDefaultDevmode(object(), 1);
  ASSERT_NE(destination, nullptr);
  // Taken before the merge, which changes the destination in place.
  const DWORD before = DM_LoadU32(DM_Bytes(destination) + dmpub::kFields);
  std::vector<BYTE> s(220, 0);
  DM_StoreU16(&s[dmpub::kSize], 220);
  DM_StoreU32(&s[dmpub::kFields], c.source.fields);
  DM_StoreU16(&s[dmpub::kOrientation], c.source.orientation);
  // A source without a paper of its own names the printer's default one: a paper size of 0
  // would take the destination's paper away.
  DM_StoreU16(&s[dmpub::kPaperSize], (c.source.fields & DM_PAPERSIZE) ? c.source.paperSize : 9);
  DM_StoreU16(&s[dmpub::kPaperLength], c.source.paperLength);
  DM_StoreU16(&s[dmpub::kPaperWidth], c.source.paperWidth);
  DM_StoreU16(&s[dmpub::kCopies], c.source.copies);
  DM_StoreU16(&s[dmpub::kPrintQuality], c.source.quality);
  DM_StoreU16(&s[dmpub::kColour], c.source.color);
  DM_StoreU16(&s[dmpub::kDuplex], c.source.duplex);
  DM_StoreU32(&s[dmpub::kICMMethod], c.source.icmMethod);
  ASSERT_TRUE(host()->DefMergePublicFields(host(), reinterpret_cast<DEVMODEW*>(s.data()), destination));
  const BYTE* d = DM_Bytes(destination);
  const DWORD after = DM_LoadU32(d + dmpub::kFields);
  // The form name stays only when the source names one.
  const DWORD lost = c.fieldsLost | ((c.source.fields & DM_FORMNAME) ? 0 : DM_FORMNAME);
  EXPECT_EQ(after & c.fieldsGained, c.fieldsGained);
  EXPECT_EQ(after & lost, 0u);
  // Masks out the bits that may change and compares the rest. For a copies case these are
  // DM_COPIES, gained, and DM_FORMNAME, lost because the source names no form; a change in another
  // bit fails the test.
  EXPECT_EQ(after & ~(c.fieldsGained | lost), before & ~(c.fieldsGained | lost));
  // The ICM method is a 32-bit field, while the other offsets in the table hold signed 16-bit
  // values.
  const LONG value = c.at == dmpub::kICMMethod ? static_cast<LONG>(DM_LoadU32(d + c.at)) : DM_LoadI16(d + c.at);
  EXPECT_EQ(value, c.expected);
  CFG_HeapFree(destination);
}

// A case checks one offset, so the user size takes three rows: length 1000 and width 2000 come out
// as length 2000 and width 1480, with the short side raised from 1000 to 1480 and orientation
// turned from 1 to 2. Values out of range are replaced, not clamped, for copies: 999 is kept, but
// 1000 gives 1. A duplex of 9 leaves the value at 1 although the source sets its bit. On the
// monochrome model colour is ignored without touching its bit, while the ICM method loses its bit.
const MergeCase kCases[] = {
    {"UnknownPaperGivesTheDefault", "KYQ2048.QMD", {DM_PAPERSIZE, 0, 9999}, 0, 0, dmpub::kPaperSize, 9},
    {"KnownPaperIsTaken", "KYQ2048.QMD", {DM_PAPERSIZE, 0, 1}, DM_PAPERSIZE, 0, dmpub::kPaperWidth, 2159},
    {"UserSizeClampedAndTurnedWidth", "KYQ2048.QMD", {DM_PAPERSIZE, 1, 256, 1000, 2000},
     DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 0, dmpub::kPaperWidth, 1480},
    {"UserSizeClampedAndTurnedLength", "KYQ2048.QMD", {DM_PAPERSIZE, 1, 256, 1000, 2000},
     DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 0, dmpub::kPaperLength, 2000},
    {"UserSizeFlipsOrientation", "KYQ2048.QMD", {DM_PAPERSIZE, 1, 256, 1000, 2000},
     DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH, 0, dmpub::kOrientation, 2},
    {"ZeroCopiesBecomeOne", "KYQ2048.QMD", {DM_COPIES, 0, 0, 0, 0, 0}, DM_COPIES, 0, dmpub::kCopies, 1},
    {"TooManyCopiesBecomeOne", "KYQ2048.QMD", {DM_COPIES, 0, 0, 0, 0, 1000}, DM_COPIES, 0, dmpub::kCopies, 1},
    {"CopiesWithinTheMaximum", "KYQ2048.QMD", {DM_COPIES, 0, 0, 0, 0, 999}, DM_COPIES, 0, dmpub::kCopies, 999},
    {"UnknownResolutionGivesTheDefault", "KYQ2048.QMD", {DM_PRINTQUALITY, 0, 0, 0, 0, 0, 1200}, DM_PRINTQUALITY, 0,
     dmpub::kPrintQuality, 600},
    {"KnownResolution", "KYQ2048.QMD", {DM_PRINTQUALITY, 0, 0, 0, 0, 0, 300}, DM_PRINTQUALITY, 0,
     dmpub::kPrintQuality, 300},
    {"ColourIgnoredOnMonochrome", "KYQ2048.QMD", {DM_COLOR, 0, 0, 0, 0, 0, 0, 2}, 0, 0, dmpub::kColour, 1},
    {"ColourTakenOnColour", "KYQ2081.QMD", {DM_COLOR, 0, 0, 0, 0, 0, 0, 2}, DM_COLOR, 0, dmpub::kColour, 2},
    {"DuplexTaken", "KYQ2048.QMD", {DM_DUPLEX, 0, 0, 0, 0, 0, 0, 0, 3}, DM_DUPLEX, 0, dmpub::kDuplex, 3},
    {"BadDuplexKept", "KYQ2048.QMD", {DM_DUPLEX, 0, 0, 0, 0, 0, 0, 0, 9}, DM_DUPLEX, 0, dmpub::kDuplex, 1},
    {"IcmMethodDroppedOnMonochrome", "KYQ2048.QMD", {DM_ICMMETHOD, 0, 0, 0, 0, 0, 0, 0, 0, 3}, 0, DM_ICMMETHOD,
     dmpub::kICMMethod, 1},
    {"IcmMethodTakenOnColour", "KYQ2081.QMD", {DM_ICMMETHOD, 0, 0, 0, 0, 0, 0, 0, 0, 3}, DM_ICMMETHOD, 0,
     dmpub::kICMMethod, 3},
};
INSTANTIATE_TEST_SUITE_P(Cases, PublicMerge, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace config_test
