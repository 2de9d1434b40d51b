// Every PJL-framed model class, through its own operations table: a few settings fixtures run the
// job-ticket entries in the job header's order, and the decoded lines must be exactly the
// hand-derived lines of each installed variant, in that order.
#include <gtest/gtest.h>

#include <map>

#include "contracts/config/devmode_items.h"
#include "model/profiles/class_catalogue.h"
#include "model/profiles/op_bindings.h"
#include "model/profiles/profile_lookup.h"
#include "model/profiles/ticket_fields.h"
#include "tests/model/profiles/tickets/ticket_fixture.h"

namespace tickets_test {
namespace {

using Lines = std::vector<std::string>;
using Fragments = std::map<std::string, Lines>;

// ExpectHeader joins the expected lines in this order, so it must match the order in which
// RunHeaderTickets calls the entries; a change to one alone makes lines compare at the wrong
// places.
constexpr int kHeaderOrder[] = {93, 78, 72, 74, 75, 76, 73, 86, 87, 90,  91, 92,
                                77, 83, 84, 79, 80, 81, 82, 94, 71, 105, 89};

struct ClassCase {
  DWORD modelClass;
  SHORT level;
};

// Classes 63 and 64 come twice because the device level also takes part in choosing the installed
// variants.
const ClassCase kClasses[] = {{8, 1},  {11, 1}, {15, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {26, 1},
                              {27, 1}, {28, 1}, {29, 1}, {34, 1}, {40, 1}, {41, 1}, {42, 1}, {46, 1},
                              {56, 1}, {57, 1}, {58, 1}, {63, 1}, {63, 7}, {64, 1}, {64, 2}, {73, 1}};

// The value between the quotes is 32 zeros, two eight-digit numbers and two names padded to 16, 80
// characters in all; PC1 gets 13 blanks. A name must not be longer than 16, or the unsigned
// subtraction wraps around.
std::string ClientId(const std::string& identity, const std::string& job, const std::string& machine,
                     const std::string& computer) {
  auto pad = [](std::string s) { return s + std::string(16 - s.size(), ' '); };
  return CrLf("CLIENTID=\"" + std::string(32, '0') + identity + job + pad(machine) + pad(computer) + "\"");
}

// These fixtures set no barcode, so the numbers stay zero and each text is 32 blanks.
Lines Barcode() {
  const std::string spaces = "\"" + std::string(32, ' ') + "\"";
  return {Lf("BC1ID=\"00000000\""), Lf("BC2ID=\"00000000\""), Lf("BC3ID=\"00000000\""),  Lf("BC1STR=" + spaces),
          Lf("BC2STR=" + spaces),   Lf("BC3STR=" + spaces),   Lf("BC_STR_CODE=\"0000\"")};
}

// An empty part adds nothing, so optional lines can be passed without a test at the call.
Lines Join(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The lines of one layout group: the interleave line (when the class interleaves), then the rest.
Fragments LayoutGroups(const Lines& interleave, const Lines& c20, const Lines& c26, const Lines& c56Tail,
                       const std::string& bin40, const std::string& bin46, const std::string& bin56,
                       const std::string& bin64, const Lines& c63Tab = {}) {
  const Lines shared = c20;  // IMAGESHIFT, REFINE, (TABSHIFT), LINECONTROL, TONERREDUCTION of the C20 form
  // Keyed by variant rather than by class, so classes sharing a variant share one expectation.
  // OUTPUTBIN comes last where the variant writes it; bin56 also serves C63 and bin64 also serves
  // C73, the two that put the extra tab lines before it.
  return {
      {"PJLEXT_WriteLayoutGroup_C20", Join({interleave, shared})},
      {"PJLEXT_WriteLayoutGroup_C34", Join({interleave, shared})},
      {"PJLEXT_WriteLayoutGroup_C21", Join({interleave, shared})},
      {"PJLEXT_WriteLayoutGroup_C27", Join({interleave, shared})},
      {"PJLEXT_WriteLayoutGroup_C26", Join({interleave, c26})},
      {"PJLEXT_WriteLayoutGroup_C40", Join({interleave, shared, {Lf("OUTPUTBIN=" + bin40)}})},
      {"PJLEXT_WriteLayoutGroup_C46", Join({interleave, shared, {Lf("OUTPUTBIN=" + bin46)}})},
      {"PJLEXT_WriteLayoutGroup_C56", Join({interleave, c56Tail, {Lf("OUTPUTBIN=" + bin56)}})},
      {"PJLEXT_WriteLayoutGroup_C63", Join({interleave, c56Tail, c63Tab, {Lf("OUTPUTBIN=" + bin56)}})},
      {"PJLEXT_WriteLayoutGroup_C64", Join({interleave, c56Tail, {Lf("OUTPUTBIN=" + bin64)}})},
      {"PJLEXT_WriteLayoutGroup_C73", Join({interleave, c56Tail, c63Tab, {Lf("OUTPUTBIN=" + bin64)}})},
  };
}

class HeaderTickets : public ::testing::TestWithParam<ClassCase> {
 protected:
  void SetUp() override {
    InstallTicketFakes();
    // The first model identifier stands for the whole class. Identifier and level must be set
    // before the profile is set up, as they select the operations table the tests run.
    dev.view.modelId = PRF_FindClassDescription(GetParam().modelClass)->modelIds[0];
    dev.SetDeviceLevel(GetParam().level);
    ASSERT_EQ(PRF_InitModelProfile(dev.pdev()), 1u);
    ASSERT_EQ(dev.profile.general->jobFraming, kJobFramingPjl);
    dev.SetDeviceLevel(1);  // the level chose the variants; the writers see an ordinary level
  }
  void TearDown() override { PRF_FreeModelProfile(dev.pdev()); }

  // Only style 1 is expected to write an interleave line, and LayoutGroups puts it first. The
  // loaded profile is read here, so this may be called only after SetUp.
  Lines Interleave() const {
    return dev.profile.general->interleaveStyle == 1 ? Lines{Lf("INTERLEAVE=GENERICOFF")} : Lines{};
  }

  // The variant installed in an entry of the device's table, by the name it is bound under.
  std::string VariantOf(int entry) const {
    // An empty slot gives an empty name, which ExpectHeader skips just as the run skips a null
    // entry.
    const MopProc proc = dev.profile.ops->entry[entry];
    if (!proc) return {};
    size_t count = 0;
    const MopBinding* all = PRF_AllBindings(&count);
    for (size_t i = 0; i < count; ++i) {
      // Both the entry and the function must match, since the table stores only the function. An
      // unlisted function yields a question mark, which has no fragment and so fails in
      // ExpectHeader.
      if (all[i].entry == entry && all[i].proc == proc) return all[i].variant;
    }
    return "?";
  }

  // Builds the expected header from the variants really installed for this class, so one set of
  // fragments covers all the classes. Fragments of variants the class does not use are ignored,
  // but an installed variant without a fragment fails the test; one that should stay silent needs
  // an empty entry.
  void ExpectHeader(const Fragments& fragments) {
    Lines want;
    for (int entry : kHeaderOrder) {
      const std::string variant = VariantOf(entry);
      if (variant.empty()) continue;
      auto it = fragments.find(variant);
      ASSERT_NE(it, fragments.end()) << "no expectation for " << variant;
      want.insert(want.end(), it->second.begin(), it->second.end());
    }
    const Lines got = RunHeaderTickets(dev, true);
    // The counts are compared first because the loop indexes both lists with the same i; the
    // captured lines are printed to show which one is extra or absent.
    ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i;
  }

  TicketDevice dev;
};

// Common lines of the entries whose output these fixtures do not vary.
Fragments Common(Fragments f) {
  // Inserting into a map keeps a key that is already there, so a test that brings its own fragment
  // for one of these variants overrides the common one.
  f.insert({"PJLEXT_WriteBarcode_C46", Barcode()});
  f.insert({"PJLEXT_WriteComposite_C21", {Lf("COMPOSITEMODE=GENERICOFF")}});
  f.insert({"PJLEXT_WritePBAdjust_C63", {}});
  f.insert({"PJL_WriteStaple_C15", {}});
  return f;
}

TEST_P(HeaderTickets, JobWithoutOptions) {
  const Lines c20 = {Lf("IMAGESHIFT=0"), Lf("TONERREDUCTION=GENERICOFF")};
  // With nothing set, the C56 form has only the image shift line, while the C20 form also writes
  // toner reduction and the C26 form writes that alone.
  Fragments f = LayoutGroups(Interleave(), c20, {Lf("TONERREDUCTION=GENERICOFF")}, {Lf("IMAGESHIFT=0")}, "AUTO", "AUTO",
                             "AUTO", "AUTO");
  const std::string copies = "@PJL SET COPIES=1\n";
  // An empty list is an expectation too: if the variant is installed, it must write nothing.
  // Quantity, for example, has no line for a single copy.
  f.insert({
      {"PJLEXT_WriteClientId_C40", {ClientId("00000000", "00000000", "", "")}},
      {"PJLEXT_WriteBooklet_C20", {Lf("BOOKLET=GENERICOFF")}},
      {"PJLEXT_WriteBooklet_C26", {Lf("BOOKLET=GENERICOFF")}},
      {"PJLEXT_WriteFinishingGroup_C20", {copies, Lf("PUNCH=GENERICOFF")}},
      {"PJLEXT_WriteFinishingGroup_C34", {copies, Lf("PUNCH=GENERICOFF"), Lf("OUTPUTBIN=AUTO")}},
      {"PJLEXT_WriteFinishingGroup_C21",
       {copies, Lf("PUNCH=GENERICOFF"), Lf("SLIPSHEET=GENERICOFF"), Lf("OUTPUTBIN=AUTO")}},
      {"PJLEXT_WriteFinishingGroup_C26", {}},
      {"PJLEXT_WriteFinishingGroup_C40", {copies, Lf("PUNCH=GENERICOFF"), Lf("SLIPSHEET=GENERICOFF")}},
      {"PJLEXT_WriteFinishingGroup_C56", {copies, Lf("PUNCH=GENERICOFF")}},
      {"PJL_WriteQty_C15", {}},
      {"PJL_WriteMediaType_C8", {"@PJL SET MEDIATYPE=PAPER\n"}},
      {"PJL_WriteMediaType_C15", {"@PJL SET MEDIATYPE=PLAIN\n"}},
      {"PJL_WriteOutBin_C15", {"@PJL SET OUTBIN=UPPER\n"}},
      {"PJLEXT_WriteLayoutGroup_C15", {"@PJL SET JOBOFFSET=OFF\n"}},
      {"PJLEXT_WriteChapter_C40", {Lf("CHAPTERSTART=GENERICOFF"), Lf("SUBSETSTAPLING=GENERICOFF")}},
      {"PJLEXT_WritePrintFace_C40", {Lf("PRINTFACE=GENERICOFF")}},
      {"PJLEXT_WritePageOrder_C56", {Lf("PAGEORDER=GENERICOFF")}},
      {"PJLEXT_WriteShiftNumber_C56", {CrLf("SHIFTNUMBER=1")}},  // the default set count
      {"PJLEXT_WriteGutterShift_C56", {}},
      {"PJLEXT_WriteNupHint_C21", {Lf("NUPHINT=1")}},
      {"PJLEXT_WriteSecurePrint_C27", {Lf("SECRETTYPE=NONE")}},
      {"PJLEXT_WriteSecurePrint_C56", {Lf("SECRETTYPE=NONE")}},
      {"PJLEXT_WriteTrimming_C21", {Lf("TRIMMING=GENERICOFF")}},
      {"PJLEXT_WriteCovers_C21", {}},
      {"PJLEXT_WriteCovers_C34", {}},
      {"PJLEXT_WriteCovers_C56", {}},
      {"PJLEXT_WriteInsertion_C21", {}},
      {"PJLEXT_WriteInsertion_C34", {}},
      {"PJLEXT_WriteInsertion_C56", {}},
      {"PJLEXT_WriteInsertion_C58", {}},
      {"PJLEXT_WriteInsertion_C64", {}},
      {"PJLEXT_WriteInsertion_C73", {}},
      {"PJLEXT_WriteTabInsertion_C21", {}},
      {"PJLEXT_WriteTabInsertion_C56", {}},
      {"PJLEXT_WriteTabInsertion_C73", {}},
      {"PJLEXT_WriteQuillPrint_C63", {CrLf("QUILLPRINT=GENERICOFF")}},  // the classes' capability
  });
  ExpectHeader(Common(f));
}

TEST_P(HeaderTickets, BookletJobWithFinishingCoverAndSecurePrint) {
  dev.copies = 2;
  dev.jobIdentity = 0x10;
  dev.jobId = 5;
  dev.hasMachineName = true;
  // The leading backslashes do not reach the output: the identifier is expected to hold HOST,
  // padded with 12 blanks.
  dev.machineName = u"\\\\HOST";
  dev.hasComputerName = true;
  dev.computerName = u"PC1";
  dev.Prop(DMPROP_FinishingFlags_190, 0x1 | 0x20, 4);
  dev.Prop(DMPROP_LayoutFlags_130, 1, 4);
  dev.Prop(DMPROP_PageOptionFlags_110, 0x1, 4);
  dev.Prop(DMPROP_PageArrangement_304, 2, 1);
  dev.Prop(DMPROP_OutputPaperKind_116, 9, 2);
  // The expected GUTTERSHIFTVALUE of 15 is this margin of 3 added to the gutter value 12 set
  // below.
  dev.Prop(DMPROP_BindingMargin_302, 3, 1);
  dev.Prop(DMPROP_QualityOption3_325, 2, 1);
  dev.page.paperSizeId = 9;
  dev.page.sizeModeFlag = 1;
  dev.Settings32(settings_field::SettingsFlags, 0x2000000 | 0x400000);
  dev.Settings16(settings_field::SecureNumber, 1234);
  dev.Settings16(settings_field::InsertFlags, 0x1);
  dev.Settings8(settings_field::FrontCoverMode, 1);
  dev.Settings16(settings_field::FrontCoverSource, 4);
  // Bin 4 is named FINISHER1 by the C56 and C64 forms, while the C40 and C46 forms fall back to
  // AUTO.
  dev.Settings8(settings_field::OutputBin, 4);
  dev.Settings16(settings_field::PageOrder, 3);
  dev.Settings16(settings_field::SetCount, 5);
  dev.Settings8(settings_field::GutterFlags, 0x4 | 0x20);
  dev.Settings16(settings_field::GutterValue, 12);
  dev.Settings16(settings_field::LineControl, 1);
  dev.Settings16(settings_field::Refine, 1);
  dev.Settings8(settings_field::PrintFace, 2);
  dev.Settings8(settings_field::TrimFlags, 1);
  dev.Settings16(settings_field::ChapterPages, 1);
  // The field is an array: the line above filled index 0 and this one fills index 1, which
  // together give CHAPTERSTART=1, 3 with a blank after the comma.
  dev.SetSettings(settings_field::ChapterPages, 3, 1);

  const Lines c20 = {Lf("IMAGESHIFT=0"), Lf("REFINE=GENERICON"), Lf("LINECONTROL=GENERICON"),
                     Lf("TONERREDUCTION=GENERICON")};
  // c20 is passed for the C56 tail as well, since with these options both forms write the same
  // four lines. The C26 form has no image shift or line control line.
  Fragments f = LayoutGroups(Interleave(), c20, {Lf("REFINE=GENERICON"), Lf("TONERREDUCTION=GENERICON")}, c20, "AUTO",
                             "AUTO", "FINISHER1", "FINISHER1");
  const std::string copies = "@PJL SET COPIES=2\n";
  // The C26 finishing variant writes neither copies nor punch, so its expectation below is built
  // without this list.
  const Lines finishing = {copies, Lf("SORTERMODE=GENERICON"), Lf("PUNCH=LEFT")};
  const Lines saddle = {Lf("STAPLE=SADDLESTITCH")};
  // Source word 4 is TRAY1 in each of the six source tables, so the three cover variants can share
  // this fragment.
  const Lines cover = {Lf("FRONTCOVERMODE=PRINTFRONT"), Lf("FRONTCOVERSOURCE=TRAY1")};
  const Lines secret = {Lf("SECRETTYPE=AUTO"), CrLf("SECRETNUMBER=1234")};
  f.insert({
      {"PJLEXT_WriteClientId_C40", {ClientId("00000010", "00000005", "HOST", "PC1")}},
      {"PJLEXT_WriteBooklet_C20", {Lf("BOOKLET=GENERICON")}},
      {"PJLEXT_WriteBooklet_C26", {Lf("BOOKLET=FIRSTLEFT")}},
      {"PJLEXT_WriteFinishingGroup_C20", Join({finishing, saddle})},
      {"PJLEXT_WriteFinishingGroup_C34", Join({finishing, saddle, {Lf("OUTPUTBIN=AUTO")}})},
      {"PJLEXT_WriteFinishingGroup_C21",
       Join({finishing, {Lf("SLIPSHEET=GENERICOFF")}, saddle, {Lf("OUTPUTBIN=AUTO")}})},
      {"PJLEXT_WriteFinishingGroup_C26", Join({{Lf("SORTERMODE=GENERICON")}, saddle})},
      {"PJLEXT_WriteFinishingGroup_C40", Join({finishing, {Lf("SLIPSHEET=GENERICOFF")}, saddle})},
      {"PJLEXT_WriteFinishingGroup_C56", Join({finishing, saddle})},
      {"PJL_WriteQty_C15", {"@PJL SET QTY=2\n"}},
      {"PJL_WriteMediaType_C8", {"@PJL SET MEDIATYPE=PAPER\n"}},
      {"PJL_WriteMediaType_C15", {"@PJL SET MEDIATYPE=PLAIN\n"}},
      {"PJL_WriteOutBin_C15", {"@PJL SET OUTBIN=UPPER\n"}},
      {"PJLEXT_WriteLayoutGroup_C15", {"@PJL SET JOBOFFSET=OFF\n"}},
      {"PJLEXT_WriteChapter_C40", {CrLf("CHAPTERSTART=1, 3"), Lf("SUBSETSTAPLING=GENERICOFF")}},
      {"PJLEXT_WritePrintFace_C40", {Lf("PRINTFACE=FACEUP")}},
      {"PJLEXT_WritePageOrder_C56", {Lf("PAGEORDER=FORWARD")}},
      {"PJLEXT_WriteShiftNumber_C56", {CrLf("SHIFTNUMBER=5")}},
      {"PJLEXT_WriteGutterShift_C56", {CrLf("GUTTERSHIFT=TOTAL"), CrLf("GUTTERSHIFTVALUE=15")}},
      {"PJLEXT_WriteNupHint_C21", {Lf("NUPHINT=2")}},
      {"PJLEXT_WriteSecurePrint_C27", secret},
      {"PJLEXT_WriteSecurePrint_C56", Join({secret, {Lf("BOOKLETFLAG=FALSE")}})},
      {"PJLEXT_WriteTrimming_C21", {Lf("TRIMMING=GENERICON")}},
      {"PJLEXT_WriteCovers_C21", cover},
      {"PJLEXT_WriteCovers_C34", cover},
      {"PJLEXT_WriteCovers_C56", cover},
      {"PJLEXT_WriteInsertion_C21", {}},
      {"PJLEXT_WriteInsertion_C34", {}},
      {"PJLEXT_WriteInsertion_C56", {}},
      {"PJLEXT_WriteInsertion_C58", {}},
      {"PJLEXT_WriteInsertion_C64", {}},
      {"PJLEXT_WriteInsertion_C73", {}},
      {"PJLEXT_WriteTabInsertion_C21", {}},
      {"PJLEXT_WriteTabInsertion_C56", {}},
      {"PJLEXT_WriteTabInsertion_C73", {}},
      {"PJLEXT_WriteQuillPrint_C63", {CrLf("QUILLPRINT=GENERICOFF")}},
  });
  ExpectHeader(Common(f));
}

TEST_P(HeaderTickets, FourUpJobWithTabStockAndSlipSheets) {
  dev.orientation = 2;
  // Arrangement value 3 with selector 1 gives NUPHINT=4, so the value is not itself the number of
  // pages per sheet.
  dev.Prop(DMPROP_PageArrangement_304, 3, 1);
  dev.Prop(DMPROP_NupSelector_305, 1, 1);
  dev.Prop(DMPROP_SpecialPages_319, 5, 1);
  dev.Prop(DMPROP_SourceFlags_200, 1, 4);
  // Bit 0x10 hands the insertion to the tab writers although group A is chosen: the ordinary
  // insertion variants then write at most the slip-sheet line, and only C21, C34 and C58 write
  // that.
  dev.Settings16(settings_field::InsertFlags, 0x10 | 0x4);
  dev.Settings32(settings_field::MediaFlags, 0x2);
  dev.Settings8(settings_field::TabType, 1);
  dev.Settings16(settings_field::TabSource, 264);
  dev.Settings8(settings_field::TabCount, 2);
  dev.Settings8(settings_field::TabInsertShift, 8);
  dev.Settings16(settings_field::TabMediaKind, kTktTabStockMedia);
  dev.Settings16(settings_field::TabPaperSize, 1);
  // Only the lowest ten bits of each entry, 3 and 7, may show up in the positions; a group value
  // of 1 there would mean that the wrong part was read.
  dev.InsertPage(0, 3, 1, 1);
  dev.InsertPage(1, 7, 1, 1);
  dev.SetPrivate(private_field::FeatureWord, 0x400);

  char id[32];
  // The code is asked from the loaded profile, since the test runs on many classes; the four
  // leading zeros are the brand half, as no brand is set.
  std::snprintf(id, sizeof(id), "INSERTIONID=0000%04X", PRF_MediumCode(&dev.profile, kTktTabStockMedia));
  const Lines tabHead = {Lf("INSERTIONMODE=PRINTFRONT"), Lf("INSERTIONSOURCE=TRAY5")};
  const Lines positions = {CrLf("INSERTIONPOSITIONS=3,7")};
  const Lines c20 = {Lf("IMAGESHIFT=0"), Lf("TONERREDUCTION=GENERICOFF")};
  Fragments f = LayoutGroups(Interleave(), c20, {Lf("TONERREDUCTION=GENERICOFF")}, {Lf("IMAGESHIFT=0")}, "AUTO", "AUTO",
                             "AUTO", "AUTO");
  const std::string copies = "@PJL SET COPIES=1\n";
  const Lines slip = {Lf("SLIPSHEET=GENERICON")};
  f.insert({
      {"PJLEXT_WriteClientId_C40", {ClientId("00000000", "00000000", "", "")}},
      {"PJLEXT_WriteBooklet_C20", {Lf("BOOKLET=GENERICOFF")}},
      {"PJLEXT_WriteBooklet_C26", {Lf("BOOKLET=GENERICOFF")}},
      {"PJLEXT_WriteFinishingGroup_C20", {copies, Lf("PUNCH=GENERICOFF")}},
      {"PJLEXT_WriteFinishingGroup_C34", {copies, Lf("PUNCH=GENERICOFF"), Lf("OUTPUTBIN=AUTO")}},
      {"PJLEXT_WriteFinishingGroup_C21",
       {copies, Lf("PUNCH=GENERICOFF"), Lf("SLIPSHEET=GENERICON"), Lf("OUTPUTBIN=AUTO")}},
      {"PJLEXT_WriteFinishingGroup_C26", {}},
      {"PJLEXT_WriteFinishingGroup_C40", {copies, Lf("PUNCH=GENERICOFF"), Lf("SLIPSHEET=GENERICON")}},
      {"PJLEXT_WriteFinishingGroup_C56", {copies, Lf("PUNCH=GENERICOFF")}},
      {"PJL_WriteQty_C15", {}},
      {"PJL_WriteMediaType_C8", {}},
      {"PJL_WriteMediaType_C15", {}},
      {"PJL_WriteOutBin_C15", {"@PJL SET OUTBIN=UPPER\n"}},
      {"PJLEXT_WriteLayoutGroup_C15", {"@PJL SET JOBOFFSET=OFF\n"}},
      {"PJLEXT_WriteChapter_C40", {Lf("CHAPTERSTART=GENERICOFF"), Lf("SUBSETSTAPLING=GENERICOFF")}},
      {"PJLEXT_WritePrintFace_C40", {Lf("PRINTFACE=GENERICOFF")}},
      {"PJLEXT_WritePageOrder_C56", {Lf("PAGEORDER=GENERICOFF")}},
      {"PJLEXT_WriteShiftNumber_C56", {CrLf("SHIFTNUMBER=1")}},  // the default set count
      {"PJLEXT_WriteGutterShift_C56", {}},
      {"PJLEXT_WriteNupHint_C21", {Lf("NUPHINT=4")}},
      {"PJLEXT_WriteSecurePrint_C27", {Lf("SECRETTYPE=NONE")}},
      {"PJLEXT_WriteSecurePrint_C56", {Lf("SECRETTYPE=NONE")}},
      {"PJLEXT_WriteTrimming_C21", {Lf("TRIMMING=GENERICOFF")}},
      {"PJLEXT_WriteCovers_C21", {}},
      {"PJLEXT_WriteCovers_C34", {}},
      {"PJLEXT_WriteCovers_C56", {}},
      {"PJLEXT_WriteInsertion_C21", slip},
      {"PJLEXT_WriteInsertion_C34", slip},
      {"PJLEXT_WriteInsertion_C58", slip},
      {"PJLEXT_WriteInsertion_C56", {}},
      {"PJLEXT_WriteInsertion_C64", {}},
      {"PJLEXT_WriteInsertion_C73", {}},
      {"PJLEXT_WriteTabInsertion_C21",
       Join({tabHead, {Lf("INSERTIONTYPE=TABSTOCK")}, positions, {CrLf("TABSHIFT=8")}})},
      {"PJLEXT_WriteTabInsertion_C56",
       Join({tabHead, {Lf("INSERTIONTYPE=TABSTOCK")}, positions, {CrLf("TABSHIFT=8")}})},
      {"PJLEXT_WriteTabInsertion_C73",
       Join({tabHead,
             {CrLf(id)},
             positions,
             {CrLf("TABMEDIUMSIZE=LETTER"), CrLf("TABCUSTOMWIDTH=2794"), CrLf("TABCUSTOMHEIGHT=2286"),
              CrLf("DOCUMENTMEDIUMTYPE=DEFAULT"), CrLf("TABSHIFT=0")}})},
      {"PJLEXT_WriteQuillPrint_C63", {CrLf("QUILLPRINT=GENERICOFF")}},  // the classes' capability
  });
  ExpectHeader(Common(f));
  // The C73 tab variant writes TABSHIFT=0 although the devmode holds 8. The stored byte must still
  // be 8 after the run, so a writer may not get that zero by changing the settings.
  EXPECT_EQ(dev.settings[settings_field::TabInsertShift.offset], 8);
}

TEST_P(HeaderTickets, SpecialJobLeavesOutCoversInsertionsAndSecurePrint) {
  dev.specialJob = 1;
  dev.Prop(DMPROP_SpecialPages_319, 5, 1);
  dev.Prop(DMPROP_SourceFlags_200, 1, 4);
  dev.Settings16(settings_field::InsertFlags, 0x1 | 0x4 | 0x10);
  dev.Settings32(settings_field::SettingsFlags, 0x2000000);
  const Lines got = RunHeaderTickets(dev, true);
  for (const std::string& line : got) {
    // Only the absence of keys is checked, which needs no fragments per variant. SECRETNUMBER is
    // searched rather than the shorter SECRET, so a SECRETTYPE line is still allowed.
    for (const char* key : {"FRONTCOVER", "INSERTION", "SECRETNUMBER", "TABSHIFT"}) {
      EXPECT_EQ(line.find(key), std::string::npos) << line;
    }
  }
}

// Googletest needs unique names without punctuation; the level is part of the name because
// Class63Level1 and Class63Level7 would otherwise collide.
std::string Name(const ::testing::TestParamInfo<ClassCase>& info) {
  return "Class" + std::to_string(info.param.modelClass) + "Level" + std::to_string(info.param.level);
}

INSTANTIATE_TEST_SUITE_P(PjlFramedClasses, HeaderTickets, ::testing::ValuesIn(kClasses), Name);

// Walks every class description, not just the classes listed above, and looks up each ticket
// variant by name and entry. A misspelt name, or one bound under another entry, finds no binding
// and is reported with its class.
TEST(HeaderTicketBindings, EveryInstalledTicketVariantIsBuilt) {
  size_t count = 0;
  const ModelClassDescription* const* all = PRF_AllClassDescriptions(&count);
  for (size_t i = 0; i < count; ++i) {
    const ModelClassDescription* d = all[i];
    auto check = [d](const MopInstall* ops, DWORD n) {
      for (DWORD k = 0; k < n; ++k) {
        const int e = ops[k].entry;
        // The range 71 to 94 and 105 covers the ticket entries; a row without a variant name has
        // nothing to look up.
        if (!ops[k].variant || !((e >= 71 && e <= 94) || e == 105)) continue;
        if (e == 85 || e == 88) continue;                                   // answers, not lines
        if (std::string(ops[k].variant) == "PCLCMD_WriteStaple") continue;  // the PDL module's own
        EXPECT_NE(PRF_FindBinding(ops[k].variant, e), nullptr) << "class " << d->modelClass << " " << ops[k].variant;
      }
    };
    check(d->ops, d->opsCount);
    // Level patches carry variant names of their own, so checking the base list alone would leave
    // them out.
    check(d->level.patch, d->level.patchCount);
  }
}

}  // namespace
}  // namespace tickets_test
