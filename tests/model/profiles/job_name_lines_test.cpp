// Job and document name lines: the choice of the name, the length limit of each variant, and
// hostile names that must not break out of the quoted value.
#include <gtest/gtest.h>

#include <string>

#include "contracts/config/devmode_items.h"
#include "model/profiles/job_name_lines.h"
#include "plat/kernel_control.h"
#include "support/profiles/bound_variants.h"
#include "support/profiles/fake_profile_device.h"

namespace {

// Checks the PJL job and document name lines as whole strings. A test puts candidate names into
// the fake device, picks the naming case through properties and settings, and calls a variant
// through Run, which returns the text that call wrote. The macros make each variant callable under
// its own name as a plain function of the device. The ANSI code page is shared by the process, so
// the fixture resets it after each test.
XL_BOUND_VARIANT(void, MOPE_PJL_WriteJobName, PJL_WriteJobName_C7)
XL_BOUND_VARIANT(void, MOPE_PJL_WriteJobName, PJL_WriteJobName_C27)
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteDocName, PJLEXT_WriteDocName_C7)
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteDocName, PJLEXT_WriteDocName_C27)
XL_BOUND_VARIANT(void, MOPE_PJLEXT_WriteDocName, PJLEXT_WriteDocName_C56)

using profiles_test::FakeDevice;

std::string JobLine(const std::string& name) { return "@PJL JOB NAME=\"" + name + "\"\n"; }
std::string DocLine(const std::string& name) { return "@PJL COMMENT KYRPJL SET DOCNAME=\"" + name + "\"\n"; }

// Widens byte by byte, which is right for ASCII only; names with other characters are written as
// wide literals instead.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class NameLines : public ::testing::Test {
 protected:
  // Every test starts with a stored name, so a fallback shows up as "Stored" and cannot be
  // mistaken for an empty name.
  void SetUp() override {
    dev.SetPropertyText(DMPROP_StoredJobName_262, "Stored", 34);
  }
  void TearDown() override { XlSetAnsiCodePage(0); }
  void Document(const std::u16string& name) { dev.SetDocumentName(name); }
  // Clears the output first, so the result is the text of this one call and tests can call it
  // repeatedly.
  std::string Run(void (*line)(PDEV*)) {
    dev.pjl.clear();
    line(dev.pdev());
    return dev.pjl;
  }
  FakeDevice dev;
};

TEST_F(NameLines, LimitsOfTheVariantsInCase3) {
  const std::string name(150, 'n');
  Document(Wide(name));
  struct Case {
    void (*line)(PDEV*);
    bool job;
    size_t limit;
  };
  // The name has 150 characters, so the 150 of PJLEXT_WriteDocName_C27 means it is written whole,
  // not that its limit is reached. The other rows cut it, for example to 32 for both C7 variants.
  const Case cases[] = {{PJL_WriteJobName_C7, true, 32},
                        {PJL_WriteJobName_C27, true, 80},
                        {PJLEXT_WriteDocName_C7, false, 32},
                        {PJLEXT_WriteDocName_C27, false, 150},
                        {PJLEXT_WriteDocName_C56, false, 128}};
  for (const Case& c : cases) {
    const std::string cut = name.substr(0, c.limit);
    EXPECT_EQ(Run(c.line), c.job ? JobLine(cut) : DocLine(cut)) << c.limit;
  }
}

TEST_F(NameLines, Case3FallsBackToTheStoredName) {
  EXPECT_EQ(Run(PJL_WriteJobName_C27), JobLine("Stored"));
  EXPECT_EQ(Run(PJLEXT_WriteDocName_C7), DocLine("Stored"));
}

TEST_F(NameLines, Case3EscapeJobName) {
  Document(u"Document");
  dev.SetProperty(DMPROP_OutputMode_102, 0x10, 2);
  const std::u16string escape = u"Escape";
  // Copies no terminator; the name ends properly because the buffer behind it is still zero in
  // this fresh device.
  std::copy(escape.begin(), escape.end(), dev.names.escapeJobName);
  EXPECT_EQ(Run(PJL_WriteJobName_C7), JobLine("Escape"));
  // An empty escape name leads to the stored name, although a document name is set too.
  dev.names.escapeJobName[0] = 0;
  EXPECT_EQ(Run(PJL_WriteJobName_C7), JobLine("Stored")) << "no escape name: the stored name";
}

TEST_F(NameLines, Case1TypedName) {
  dev.SetProperty(DMPROP_JobFileMode_312, 1, 1);
  dev.SetSettings(settings_field::DocNameMode, 1);
  // Both C7 variants cut at 32 in case 3, yet here they must write all 64 typed characters.
  const std::string typed(64, 't');
  dev.SetSettingsWide(settings_field::DocNameText, Wide(typed));
  Document(u"Document");
  for (auto line : {PJL_WriteJobName_C7, PJL_WriteJobName_C27}) EXPECT_EQ(Run(line), JobLine(typed));
  for (auto line : {PJLEXT_WriteDocName_C7, PJLEXT_WriteDocName_C27, PJLEXT_WriteDocName_C56})
    EXPECT_EQ(Run(line), DocLine(typed));

  dev.SetSettingsWide(settings_field::DocNameText, u"");
  const std::string copy(100, 'c');
  // The device keeps only a pointer into this string, so the string must stay alive and unchanged
  // during the calls below.
  dev.names.documentNameCopy = copy.c_str();
  EXPECT_EQ(Run(PJL_WriteJobName_C7), JobLine(copy.substr(0, 64))) << "empty typed name: the document name";
  // Only the job name line falls back to the document name; the document line is written with an
  // empty value.
  EXPECT_EQ(Run(PJLEXT_WriteDocName_C27), DocLine(""));
  // A null pointer must give an empty name, not the stored one or a failure.
  dev.names.documentNameCopy = nullptr;
  EXPECT_EQ(Run(PJL_WriteJobName_C27), JobLine(""));
}

TEST_F(NameLines, Case2ConfiguredSource) {
  dev.SetProperty(DMPROP_OutputMode_102, 0x4, 2);
  Document(u"Document");
  EXPECT_EQ(Run(PJL_WriteJobName_C27), JobLine("Stored"));
  // This flag switches the source from the stored name to the document name, except in
  // PJLEXT_WriteDocName_C7, which stays with the stored name.
  dev.SetProperty(DMPROP_DeviceFlags_100, 0x20000000, 4);
  EXPECT_EQ(Run(PJL_WriteJobName_C27), JobLine("Document"));
  EXPECT_EQ(Run(PJLEXT_WriteDocName_C27), DocLine("Document"));
  EXPECT_EQ(Run(PJLEXT_WriteDocName_C7), DocLine("Stored")) << "the document name is not selectable";

  dev.SetPrivate(private_field::JobInfoSource, 1);
  std::strcpy(dev.names.escapeName, "Record");
  EXPECT_EQ(Run(PJL_WriteJobName_C7), JobLine("Record"));
  // The record can ask for the document name instead of its own text. The job line follows that
  // request, while the document line of C7 keeps the record's text.
  dev.names.escapeNameWantsDocument = 1;
  EXPECT_EQ(Run(PJL_WriteJobName_C7), JobLine("Document"));
  EXPECT_EQ(Run(PJLEXT_WriteDocName_C7), DocLine("Record"));
}

TEST_F(NameLines, HostileNamesStayInsideTheirQuotes) {
  struct Case {
    std::u16string document;
    std::string written;
  };
  // Quotes and control characters are dropped without a substitute, so the text on both sides
  // closes up: "report", CR, LF, "@PJL" becomes "report@PJL". What remains is harmless as text
  // within the quotes. The literal with \x01 is split because the "e" of "end" would otherwise be
  // read as a further hex digit.
  const Case cases[] = {
      {u"a\"b\"c", "abc"},
      {u"report\r\n@PJL SET COPIES=999", "report@PJL SET COPIES=999"},
      {u"\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL", "%-12345X@PJL ENTER LANGUAGE=PCLXL"},
      {u"tab\there\x7f\x01"
       u"end",
       "tabhereend"},
      {u"\"\"\"", ""},
  };
  for (const Case& c : cases) {
    Document(c.document);
    EXPECT_EQ(Run(PJL_WriteJobName_C27), JobLine(c.written));
    EXPECT_EQ(Run(PJLEXT_WriteDocName_C27), DocLine(c.written));
  }
  // The configured source keeps nothing that would end the value either.
  dev.SetProperty(DMPROP_OutputMode_102, 0x4, 2);
  dev.SetProperty(DMPROP_DeviceFlags_100, 0x20000000, 4);
  Document(u"x\"\nNAME=\"y");
  EXPECT_EQ(Run(PJL_WriteJobName_C27), JobLine("xNAME=y"));
  // Without the flag the source is the stored name again, which must go through the same filter.
  dev.SetProperty(DMPROP_DeviceFlags_100, 0, 4);
  dev.SetPropertyText(DMPROP_StoredJobName_262, "s\"t\r\n", 34);
  EXPECT_EQ(Run(PJL_WriteJobName_C27), JobLine("st"));
}

// The limit of 32 counts converted bytes. The leading one-byte letter puts the limit in the middle
// of a character, so a plain byte cut would leave half a character before the closing quote.
TEST_F(NameLines, DoubleByteNamesAreCutOnCharacterBoundaries) {
  XlSetAnsiCodePage(932);
  // 'A' then 40 double-byte characters: 81 bytes in the ANSI code page.
  Document(u"A" + std::u16string(40, u'\x3042'));
  const std::string line = Run(PJL_WriteJobName_C7);
  const std::string dbcs = "\x82\xA0";  // U+3042 in code page 932
  std::string want = "A";
  for (int i = 0; i < 15; ++i) want += dbcs;  // 31 bytes: the 16th character would end at 33
  EXPECT_EQ(line, JobLine(want));
}

TEST_F(NameLines, LongWideNamesConvertWithinTheDestination) {
  XlSetAnsiCodePage(932);
  Document(std::u16string(400, u'\x3042'));  // 800 bytes converted if taken whole
  std::string want;
  for (int i = 0; i < 127; ++i) want += "\x82\xA0";  // 254 bytes: at most 255 without splitting
  EXPECT_EQ(Run(PJLEXT_WriteDocName_C27), DocLine(want));
  XlSetAnsiCodePage(65001);
  Document(std::u16string(300, u'\x20AC'));  // three bytes each in UTF-8
  std::string euro;
  // 255 divides evenly by three, so this case fills the limit exactly, where the double-byte case
  // had to stop one byte short.
  for (int i = 0; i < 85; ++i) euro += "\xE2\x82\xAC";  // 255 bytes
  EXPECT_EQ(Run(PJLEXT_WriteDocName_C27), DocLine(euro));
}

TEST_F(NameLines, PlatformCodePageConversion) {
  XlSetAnsiCodePage(932);
  Document(u"A\x3042\x3042\x3042\"\r");
  // The bytes of the converted characters lie above 0x7F and must survive the filter that removes
  // the quote and the CR.
  EXPECT_EQ(Run(PJLEXT_WriteDocName_C27), DocLine("A\x82\xa0\x82\xa0\x82\xa0"));
  Document(u"A" + std::u16string(40, u'\x3042'));
  std::string want = "A";
  for (int i = 0; i < 15; ++i) want += "\x82\xa0";
  EXPECT_EQ(Run(PJL_WriteJobName_C7), JobLine(want));
}

}  // namespace
