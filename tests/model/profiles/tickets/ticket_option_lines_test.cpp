// Single job-ticket options: N-up hint, booklet, trimming, composite, chapter lists, print face,
// barcode fields and the client identifier, with hostile names that must stay inside their quotes.
#include <gtest/gtest.h>

#include "contracts/config/devmode_items.h"
#include "plat/kernel_control.h"
#include "model/profiles/ticket_fields.h"
#include "model/profiles/tickets.h"
#include "tests/model/profiles/tickets/ticket_fixture.h"
#include "support/profiles/bound_variants.h"

// The booklet variants are served by one function reading their row.
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteBooklet, PJLEXT_WriteBooklet_C20)
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteBooklet, PJLEXT_WriteBooklet_C26)

namespace tickets_test {
namespace {

using Lines = std::vector<std::string>;

// Tests set properties and settings on the fake device, run one writer through RunEntry and
// compare the returned lines, in most places as a whole list, so that a missing, extra or
// reordered line fails. Values stay in dev from one step of a test to the next, so later
// expectations depend on the calls before them.
class Options : public ::testing::Test {
 protected:
  void SetUp() override { InstallTicketFakes(); }
  // The code page is not part of dev, and two tests switch it to 932. Without this reset it would
  // still be in force for the tests that follow them.
  void TearDown() override { XlSetAnsiCodePage(0); }
  // Stores the values from index 0 upward and touches nothing behind the last one. A shorter list
  // therefore leaves older entries standing and must bring its own 0 when it should end early.
  void Pages(const SettingsField& list, const std::vector<int>& pages) {
    for (size_t i = 0; i < pages.size(); ++i) dev.SetSettings(list, static_cast<WORD>(pages[i]), static_cast<DWORD>(i));
  }
  // Sets the three values the composite lines depend on in one go, so a test can then vary a
  // single one. Kind selects the source of the name or number, pages the side it applies to.
  void Composite(DWORD kind, DWORD pages) {
    dev.Prop(DMPROP_JobFileMode_312, 2, 1);
    dev.Settings16(settings_field::FormUseKind, kind);
    dev.Settings16(settings_field::BoxStoreMode, pages);
  }
  TicketDevice dev;
};

TEST_F(Options, NupHint) {
  struct Case {
    DWORD layout;
    DWORD selector;
    BYTE special;
    const char* line;
  };
  // Layout 2 gives two-up. With layout 3 the selector decides: 0 to 5 give 2, 4, 6, 8, 9 and 16,
  // and 6 lies past the last choice and falls back to 1. The last two rows repeat the nine-up
  // choice: special job 1 forces it to 1, special job 2 leaves it at 9.
  const Case cases[] = {{0, 0, 0, "NUPHINT=1"}, {2, 0, 0, "NUPHINT=2"}, {3, 0, 0, "NUPHINT=2"}, {3, 1, 0, "NUPHINT=4"},
                        {3, 2, 0, "NUPHINT=6"}, {3, 3, 0, "NUPHINT=8"}, {3, 4, 0, "NUPHINT=9"}, {3, 5, 0, "NUPHINT=16"},
                        {3, 6, 0, "NUPHINT=1"}, {3, 4, 1, "NUPHINT=1"}, {3, 4, 2, "NUPHINT=9"}};
  for (const Case& c : cases) {
    dev.Prop(DMPROP_PageArrangement_304, c.layout, 1);
    dev.Prop(DMPROP_NupSelector_305, c.selector, 1);
    dev.specialJob = c.special;
    EXPECT_EQ(RunEntry(dev, PJLEXT_WriteNupHint_C21), Lines{Lf(c.line)}) << c.layout << " " << c.selector;
  }
}

TEST_F(Options, Booklet) {
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteBooklet_C20), Lines{Lf("BOOKLET=GENERICOFF")});
  dev.Prop(DMPROP_PageArrangement_304, 2, 1);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteBooklet_C20), Lines{Lf("BOOKLET=GENERICON")});
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteBooklet_C26), Lines{Lf("BOOKLET=FIRSTLEFT")});
  // The arrangement is still 2, so the option alone turns the booklet off here.
  dev.Prop(DMPROP_BookletOption_310, 1, 1);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteBooklet_C26), Lines{Lf("BOOKLET=GENERICOFF")});
  // Cleared again so that the next expectation rests on flag 0x8 alone, which also overrules
  // arrangement 2.
  dev.Prop(DMPROP_BookletOption_310, 0, 1);
  dev.Prop(DMPROP_PageOptionFlags_110, 0x8, 4);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteBooklet_C20), Lines{Lf("BOOKLET=GENERICOFF")});
}

TEST_F(Options, Trimming) {
  dev.Settings8(settings_field::TrimFlags, 0x3);
  // Stored as the 16-bit pattern 0xFFF4. The writer has to read it back as signed, or the line
  // would say 65524 in place of -12.
  dev.Settings16(settings_field::TrimPosition, static_cast<WORD>(-12));
  // Both trim bits are set, yet paper kind 13 switches trimming off. Kind 9 below lets the same
  // settings through.
  dev.Prop(DMPROP_OutputPaperKind_116, 13, 2);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteTrimming_C21), Lines{Lf("TRIMMING=GENERICOFF")});
  dev.Prop(DMPROP_OutputPaperKind_116, 9, 2);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteTrimming_C21), (Lines{Lf("TRIMMING=GENERICON"), Lf("TRIMMINGPOSITION=-12")}));
  // Bit 0x1 turns trimming on and bit 0x2 adds the position line. The position of -12 is still
  // stored but no longer written.
  dev.Settings8(settings_field::TrimFlags, 0x1);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteTrimming_C21), Lines{Lf("TRIMMING=GENERICON")});
}

TEST_F(Options, CompositeModes) {
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteComposite_C21), Lines{Lf("COMPOSITEMODE=GENERICOFF")});
  Composite(1, 1);
  // Larger than a signed 32-bit number can hold: formatted as signed it would come out as
  // -294967296.
  dev.Settings32(settings_field::BoxNumber, 4000000000u);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteComposite_C21),
            (Lines{Lf("COMPOSITEID=4000000000"), Lf("COMPOSITEMODE=ANYPAGE")}));
  // One page gave ANYPAGE before. With flag 0x1 the side matters, so 1 becomes FRONTPAGE and,
  // below, 2 becomes BACKPAGE. Index 1 is used because the line with the number or name comes
  // first.
  dev.Prop(DMPROP_PageOptionFlags_110, 0x1, 4);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteComposite_C21)[1], Lf("COMPOSITEMODE=FRONTPAGE"));
  dev.Settings16(settings_field::BoxStoreMode, 2);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteComposite_C21)[1], Lf("COMPOSITEMODE=BACKPAGE"));
  // Flag 0x1 and the page value 2 are unchanged, but kind 2 gives ANYPAGE where kind 1 gave
  // BACKPAGE.
  Composite(2, 2);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteComposite_C21)[1], Lf("COMPOSITEMODE=ANYPAGE"));
  dev.specialJob = 1;
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteComposite_C21), Lines{Lf("COMPOSITEMODE=GENERICOFF")});
  // Lifted again so that the last expectation shows kind 3 itself being treated as no composite.
  dev.specialJob = 0;
  Composite(3, 0);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteComposite_C21), Lines{Lf("COMPOSITEMODE=GENERICOFF")});
}

TEST_F(Options, CompositeNamesStayInsideTheirQuotes) {
  // With a page value of 0, kind 1 is identified by the document name, where the test above got a
  // COMPOSITEID from the box number.
  Composite(1, 0);
  // Exactly the 64-byte limit, so the whole name must come through uncut.
  const std::u16string name64(64, u'n');
  dev.SetSettingsWide(settings_field::DocNameText, name64);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteComposite_C21),
            (Lines{Lf("COMPOSITENAME=\"" + std::string(64, 'n') + "\""), Lf("COMPOSITEMODE=ANYPAGE")}));
  Composite(2, 0);
  // The quote, CR, LF and escape character are dropped and the rest is kept. The text can then
  // neither close its quotes nor begin a line of its own, and the command inside stays part of the
  // name.
  dev.SetSettingsWide(settings_field::CompositeFormName, u"Form\"\r\n@PJL SET X=1\x1B");
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteComposite_C21)[0], Lf("COMPOSITENAME=\"Form@PJL SET X=1\""));
  // Double-byte code page: the 64-byte limit never splits a character.
  XlSetAnsiCodePage(932);
  // One byte plus 40 two-byte characters is 81 bytes. After the "a" 63 bytes of the limit remain,
  // room for 31 whole characters, so 63 bytes are written and the last one stays unused.
  dev.SetSettingsWide(settings_field::CompositeFormName, u"a" + std::u16string(40, u'\x3042'));
  const Lines lines = RunEntry(dev, PJLEXT_WriteComposite_C21);
  const std::string want = "COMPOSITENAME=\"a" + [] {
    std::string s;
    for (int i = 0; i < 31; ++i) s += "\x82\xA0";  // U+3042 in code page 932
    return s;
  }() + "\"";
  EXPECT_EQ(lines[0], Lf(want));
}

TEST_F(Options, ChapterAndSubsetLists) {
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteChapter_C40),
            (Lines{Lf("CHAPTERSTART=GENERICOFF"), Lf("SUBSETSTAPLING=GENERICOFF")}));
  // Subset pages alone have no effect: without chapter pages both lines stay off.
  Pages(settings_field::SubsetPages, {4, 8});
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteChapter_C40),
            (Lines{Lf("CHAPTERSTART=GENERICOFF"), Lf("SUBSETSTAPLING=GENERICOFF")}));
  Pages(settings_field::ChapterPages, {1, 5, 9, 0});
  // A 0 in first place ends the list at once, so the 8 behind it is not read. The chapter list set
  // above ends at its trailing 0. Line ends differ too: a list closes with CR LF, GENERICOFF with
  // LF.
  Pages(settings_field::SubsetPages, {0, 8});
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteChapter_C40),
            (Lines{CrLf("CHAPTERSTART=1, 5, 9"), Lf("SUBSETSTAPLING=GENERICOFF")}));
  Pages(settings_field::ChapterPages, {1, 5, 0, 9});
  // Builds thirty entries, 100 to 3000, none of them 0. No terminator ends this list, so the
  // reader has to stop by count, and a 7 at the end of the line would show that it ran on.
  std::vector<int> thirty;
  std::string list;
  for (int i = 1; i <= 30; ++i) {
    thirty.push_back(i * 100);
    list += (i > 1 ? ", " : "") + std::to_string(i * 100);
  }
  Pages(settings_field::SubsetPages, thirty);
  dev.Settings16(settings_field::BodyCustomWidth, 7);  // the field after the list is not looked at
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteChapter_C40), (Lines{CrLf("CHAPTERSTART=1, 5"), CrLf("SUBSETSTAPLING=" + list)}));
}

TEST_F(Options, PrintFaceAndBarcode) {
  // Value 3 is past the known faces and is written like 0.
  const std::pair<DWORD, const char*> faces[] = {
      {0, "PRINTFACE=GENERICOFF"}, {1, "PRINTFACE=FACEDOWN"}, {2, "PRINTFACE=FACEUP"}, {3, "PRINTFACE=GENERICOFF"}};
  for (const auto& [face, line] : faces) {
    dev.Settings8(settings_field::PrintFace, face);
    EXPECT_EQ(RunEntry(dev, PJLEXT_WritePrintFace_C40), Lines{Lf(line)});
  }
  // With no barcode set the fields keep their full width, filled with zeros for the identifiers
  // and with spaces for the strings.
  const std::string spaces = "\"" + std::string(32, ' ') + "\"";
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteBarcode_C46),
            (Lines{Lf("BC1ID=\"00000000\""), Lf("BC2ID=\"00000000\""), Lf("BC3ID=\"00000000\""), Lf("BC1STR=" + spaces),
                   Lf("BC2STR=" + spaces), Lf("BC3STR=" + spaces), Lf("BC_STR_CODE=\"0000\"")}));
}

TEST_F(Options, ClientIdentifierFields) {
  InstallTicketFakes("0123456789ABCDEF0123456789abcdef");
  dev.jobIdentity = 0x1A2B;
  dev.jobId = 77;
  dev.hasMachineName = true;
  dev.machineName = u"\\\\WORKSTATION-NUMBER-0042";
  dev.hasComputerName = true;
  dev.computerName = u"PRINTSRV";
  // The value is 32 + 8 + 8 + 16 + 16 characters. 0x1A2B and 77 become eight lower-case
  // hexadecimal digits each, the machine name loses its leading backslashes and is cut to 16
  // characters, and the computer name is padded from 8 to 16.
  const std::string value = std::string("0123456789ABCDEF0123456789abcdef") + "00001a2b" + "0000004d" +
                            "WORKSTATION-NUMB" + "PRINTSRV        ";
  // Checks the expected text itself, so that a miscounted pad is not mistaken for an error in the
  // writer.
  ASSERT_EQ(value.size(), 80u);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteClientId_C40), Lines{CrLf("CLIENTID=\"" + value + "\"")});

  // Missing names are spaces; quotes and control characters never reach the line; a setting
  // that is not 32 hexadecimal digits gives way to the default.
  InstallTicketFakes("not-hex");
  // Backslashes, quote and CR are removed before padding, which leaves "ABC" and thirteen spaces.
  dev.machineName = u"\\\\A\"B\rC";
  dev.hasComputerName = false;
  const std::string fallback =
      std::string(32, '0') + "00001a2b" + "0000004d" + "ABC             " + std::string(16, ' ');
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteClientId_C40), Lines{CrLf("CLIENTID=\"" + fallback + "\"")});
  dev.hasMachineName = false;
  // A computer name of 21 characters is replaced by spaces as a whole, while the long machine name
  // above was cut to fit.
  dev.computerName = u"THIS-NAME-IS-TOO-LONG";
  dev.hasComputerName = true;
  const std::string blank = std::string(32, '0') + "00001a2b" + "0000004d" + std::string(32, ' ');
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteClientId_C40), Lines{CrLf("CLIENTID=\"" + blank + "\"")});
}

// Two devices in one process each read their own run's values: the second device's identifier
// never shows in the first device's line, before or after the second one writes.
TEST_F(Options, DevicesKeepTheirOwnValues) {
  const char* const kOtherIdentifier = "FEDCBA9876543210FEDCBA9876543210";
  TicketDevice other;
  other.clientIdentifier = kOtherIdentifier;
  // The two adjacent literals join before the +, giving sixteen zeros for the two unset numbers,
  // followed by 32 spaces for the two missing names.
  const std::string tail = "00000000" "00000000" + std::string(32, ' ');
  const Lines own{CrLf("CLIENTID=\"" + std::string(32, '0') + tail + "\"")};
  const Lines others{CrLf("CLIENTID=\"" + std::string(kOtherIdentifier) + tail + "\"")};
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteClientId_C40), own);
  EXPECT_EQ(RunEntry(other, PJLEXT_WriteClientId_C40), others);
  EXPECT_EQ(RunEntry(dev, PJLEXT_WriteClientId_C40), own);
}

TEST_F(Options, ClientIdentifierInADoubleByteCodePage) {
  XlSetAnsiCodePage(932);
  dev.hasMachineName = true;
  dev.machineName = u"PC" + std::u16string(10, u'\x3042');  // 2 + 20 bytes
  const std::vector<std::string> lines = RunEntry(dev, PJLEXT_WriteClientId_C40);
  ASSERT_EQ(lines.size(), 1u);
  std::string field = "PC";
  // "PC" and seven two-byte characters fill the 16 bytes exactly. The spaces added next are
  // therefore the start of the computer name field, which is blank here.
  for (int i = 0; i < 7; ++i) field += "\x82\xA0";
  field += "  ";  // 16 bytes: the eighth character would not fit whole
  // The sixteen zeros are the unset job identity and job id. Searching with them in front pins the
  // name to its place in the value.
  EXPECT_NE(lines[0].find("0000000000000000" + field), std::string::npos);
}

}  // namespace
}  // namespace tickets_test
