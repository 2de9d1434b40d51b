/*
 * Checks how a run of devmode bytes is sorted into a kind from its sizes, signature, version and
 * counts. Exported builds bytes that classify as DMKIND_Exported, the table cases edit them in
 * place, and Classify hands the result to DM_ClassifyDevmodeBytes with PDL id 0x300. The later
 * tests cover the ANSI layout, the optional charset and convert flag outputs, and the size that
 * DM_DeclaredDevmodeSize derives from the kind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_classify.h"
#include "config/devmode/devmode_layout.h"

namespace {

// An exported devmode of the wide layout, with its counts chosen to be valid.
std::vector<BYTE> Exported(DWORD version = 0x602, WORD pdlId = 0x300, DWORD driverExtra = 600) {
  // The sizes stored below declare exactly this buffer: 220 public bytes plus the driver extra,
  // 820 with the default 600. One more byte of driver extra already points past the end.
  std::vector<BYTE> b(220 + driverExtra, 0);
  DM_StoreU16(&b[68], 220);
  DM_StoreU16(&b[70], driverExtra);
  std::memcpy(&b[220], "Kyrel", 6);
  DM_StoreU16(&b[240], 1);
  DM_StoreU32(&b[244], version);
  DM_StoreU16(&b[248], 200);  // section value bytes
  DM_StoreU16(&b[250], 100);  // module value bytes
  DM_StoreU16(&b[252], pdlId);
  DM_StoreU16(&b[322], 0);
  DM_StoreU16(&b[332], 50);  // tags
  DM_StoreU16(&b[334], 10);
  DM_StoreU16(&b[336], 0);
  return b;
}

// A bufferSize of 0 stands for the vector's own size. The two outputs are optional, but passing
// flag can also change the verdict for ANSI bytes.
WORD Classify(const std::vector<BYTE>& b, WORD* charset = nullptr, DWORD* flag = nullptr,
              SIZE_T bufferSize = 0) {
  DevmodeClassifyInput in{b.data(), bufferSize ? bufferSize : b.size(), 0x300, 2};
  return DM_ClassifyDevmodeBytes(in, charset, flag);
}

struct ClassifyCase {
  const char* name;
  // A plain function pointer, so the lambdas of the table cannot capture anything.
  void (*edit)(std::vector<BYTE>&);
  WORD kind;
};
class Classification : public testing::TestWithParam<ClassifyCase> {};
TEST_P(Classification, Kind) {
  std::vector<BYTE> b = Exported();
  GetParam().edit(b);
  EXPECT_EQ(Classify(b), GetParam().kind);
}
// The counts at 248, 250 and 332 must add up to less than the driver extra: 449 + 100 + 50 = 599
// passes against 600, while 450 makes 600 and leaves just the public part. Damage to the private
// data falls back to DMKIND_PublicOnly; a public size of 200 or a total of 821 against 820 bytes
// makes the whole devmode unusable.
const ClassifyCase kCases[] = {
    {"Exported", [](std::vector<BYTE>&) {}, DMKIND_Exported},
    {"OtherPdl", [](std::vector<BYTE>& b) { DM_StoreU16(&b[252], 0x200); }, DMKIND_ExportedOtherPdl},
    {"Earlier", [](std::vector<BYTE>& b) { DM_StoreU32(&b[244], 0x601); }, DMKIND_ExportedEarlier},
    {"Older500", [](std::vector<BYTE>& b) { DM_StoreU32(&b[244], 0x500); }, DMKIND_Older500},
    {"Older300", [](std::vector<BYTE>& b) { DM_StoreU32(&b[244], 0x300); }, DMKIND_OlderEarly},
    {"UnknownOldVersion", [](std::vector<BYTE>& b) { DM_StoreU32(&b[244], 0x450); }, DMKIND_PublicOnly},
    {"VersionTooNew", [](std::vector<BYTE>& b) { DM_StoreU32(&b[244], 0x603); }, DMKIND_PublicOnly},
    {"NoTags", [](std::vector<BYTE>& b) { DM_StoreU16(&b[332], 0); DM_StoreU16(&b[334], 0); }, DMKIND_PublicOnly},
    {"CountsFillDriverExtra", [](std::vector<BYTE>& b) { DM_StoreU16(&b[248], 450); }, DMKIND_PublicOnly},
    {"CountsJustBelow", [](std::vector<BYTE>& b) { DM_StoreU16(&b[248], 449); }, DMKIND_Exported},
    {"ModuleTagsNotBelowCount", [](std::vector<BYTE>& b) { DM_StoreU16(&b[334], 50); }, DMKIND_PublicOnly},
    {"BadSignature", [](std::vector<BYTE>& b) { b[224] = 'X'; }, DMKIND_PublicOnly},
    {"NotExportedForm", [](std::vector<BYTE>& b) { DM_StoreU16(&b[240], 0); }, DMKIND_PublicOnly},
    {"NegativeModuleBytes", [](std::vector<BYTE>& b) { DM_StoreU16(&b[250], 0xFFFF); }, DMKIND_PublicOnly},
    {"ZeroSectionBytes", [](std::vector<BYTE>& b) { DM_StoreU16(&b[248], 0); }, DMKIND_PublicOnly},
    {"Total339", [](std::vector<BYTE>& b) { DM_StoreU16(&b[70], 119); }, DMKIND_PublicOnly},
    {"PublicOnly212", [](std::vector<BYTE>& b) { DM_StoreU16(&b[68], 212); }, DMKIND_PublicOnly},
    {"UnknownSize", [](std::vector<BYTE>& b) { DM_StoreU16(&b[68], 200); }, DMKIND_Unusable},
    {"DriverExtraBeyondBuffer", [](std::vector<BYTE>& b) { DM_StoreU16(&b[70], 601); }, DMKIND_Unusable},
};
INSTANTIATE_TEST_SUITE_P(Cases, Classification, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Classification, AnsiExportedNeedsTheConversionBit) {
  // The ANSI public part has 148 bytes and its private fields are packed: the version lies 22
  // bytes behind the private start, at 170, and not 24 as in the wide layout.
  std::vector<BYTE> b(148 + 300, 0);
  DM_StoreU16(&b[36], 148);
  DM_StoreU16(&b[38], 300);
  std::memcpy(&b[148], "Kyrel", 6);
  DM_StoreU16(&b[168], 1);
  DM_StoreU32(&b[170], 0x602);
  DM_StoreU16(&b[174], 100);
  DM_StoreU16(&b[176], 20);
  DM_StoreU16(&b[178], 0x300);
  DM_StoreU16(&b[224], 30);
  DM_StoreU16(&b[226], 5);
  WORD charset = 0;
  EXPECT_EQ(Classify(b, &charset), DMKIND_Exported);
  EXPECT_EQ(charset, kCharsetAnsi);
  DWORD flag = 0;
  // With a flag to fill, the same bytes are refused until bit 0x10 at 218 is set; without one they
  // were accepted above.
  EXPECT_EQ(Classify(b, &charset, &flag), DMKIND_Unusable);
  b[218] |= 0x10;
  EXPECT_EQ(Classify(b, &charset, &flag), DMKIND_Exported);
  EXPECT_EQ(flag, 1u);
  DM_StoreU32(&b[170], 0x500);  // older layouts only in the object's character set
  EXPECT_EQ(Classify(b), DMKIND_PublicOnly);
}

TEST(Classification, ConvertFlagClearedForWideAndSizesReported) {
  std::vector<BYTE> b = Exported();
  // Starts at 1 so that the expected 0 proves the call wrote it.
  DWORD flag = 1;
  WORD charset = 0;
  EXPECT_EQ(Classify(b, &charset, &flag), DMKIND_Exported);
  EXPECT_EQ(flag, 0u);
  EXPECT_EQ(DM_DeclaredDevmodeSize(b.data(), DMKIND_Exported, charset), 820u);
  EXPECT_EQ(DM_DeclaredDevmodeSize(b.data(), DMKIND_PublicOnly, charset), 220u);
  // Twenty bytes end before either public size field, at 36 for ANSI and at 68 for wide.
  std::vector<BYTE> tiny(20, 0);
  EXPECT_EQ(Classify(tiny), DMKIND_Unusable);
}

}  // namespace
