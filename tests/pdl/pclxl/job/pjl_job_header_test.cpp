// The PJL job header of each header style, decoded item by item with its line ends, and the
// lines built from outside values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "contracts/config/devmode_items.h"
#include "model/profiles/class_catalogue.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pjl/pjl_job_header.h"
#include "pdl/pjl/pjl_staple_line.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "tests/pdl/pclxl/job/job_test_fixture.h"
#include "pdl/pclxl/session/session_resets.h"

namespace {

using jobtest::HeaderItems;
using jobtest::HeaderStyle;
using jobtest::JobDevice;
using xlstream::JobView;

// Each marker entry writes one line naming its slot, so the order of the calls shows.
template <int N>
void Marker(PDEV* pdev) {
  // The newline inside the format string reaches the output as CR LF, which is why the expected
  // slot lines end in CRLF while lines whose end is passed as a string argument show a bare LF.
  XL_TextPrintf(pdev, "@PJL COMMENT SLOT=%d\n", N);
}
// Stands in for the model entry MOPE_MOP_SendsMailboxList. Its nonzero answer makes the mailbox
// writer send the whole list of numbers instead of a single one.
DWORD ListForm(PDEV*) { return 1; }

// A table entry is a bare function pointer and cannot carry its slot number, so each N gets its
// own instance of Marker and the fold expression stores them one after another.
template <int... N>
void InstallMarkers(ModelOpsTable* ops, std::integer_sequence<int, N...>) {
  ((ops->entry[N] = reinterpret_cast<MopProc>(&Marker<N>)), ...);
}

// The model's own entries are cleared first so that they add no lines between the markers. The
// order of the numbers below does not matter: the header writer decides when each slot is called,
// and that is what the expected lists pin down.
void InstallAllMarkers(JobDevice& d) {
  d.ClearOps();
  InstallMarkers(d.state()->profile.ops,
                 std::integer_sequence<int, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 86, 87, 89, 90,
                                       91, 92, 93, 94, 103, 104, 105>{});
}

// Returns the header as decoded items: "UEL" for a universal exit, "PJL" with the text and its
// line end, "HDR" for the stream header. The output is read only after the flush. The checks are
// EXPECT because gtest's ASSERT macros need a function that returns void.
std::vector<std::string> Header(JobDevice& d) {
  EXPECT_TRUE(PDL_AllocOutput(d.pdev()));
  PJL_WriteJobHeader(d.pdev());
  XL_FlushOutput(d.pdev());
  const JobView v(d.dev.output);
  EXPECT_TRUE(v.ok()) << v.errorText();
  return HeaderItems(v);
}

// The step-12 entries in their fixed order, 74 only when the printer takes the QTY line.
const std::vector<std::string> kTicketSlots = {
    "PJL @PJL COMMENT SLOT=74 CRLF", "PJL @PJL COMMENT SLOT=75 CRLF", "PJL @PJL COMMENT SLOT=76 CRLF",
    "PJL @PJL COMMENT SLOT=73 CRLF", "PJL @PJL COMMENT SLOT=86 CRLF", "PJL @PJL COMMENT SLOT=87 CRLF",
    "PJL @PJL COMMENT SLOT=90 CRLF", "PJL @PJL COMMENT SLOT=91 CRLF", "PJL @PJL COMMENT SLOT=92 CRLF",
    "PJL @PJL COMMENT SLOT=77 CRLF", "PJL @PJL COMMENT SLOT=83 CRLF", "PJL @PJL COMMENT SLOT=84 CRLF",
    "PJL @PJL COMMENT SLOT=79 CRLF", "PJL @PJL COMMENT SLOT=80 CRLF", "PJL @PJL COMMENT SLOT=81 CRLF",
    "PJL @PJL COMMENT SLOT=82 CRLF", "PJL @PJL COMMENT SLOT=94 CRLF", "PJL @PJL COMMENT SLOT=71 CRLF",
    "PJL @PJL COMMENT SLOT=105 CRLF"};

// Flattens the sections of an expected header into one list, so that the run of ticket slots can
// be shared between the header styles.
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(PjlJobHeader, ExtendedPjlLineByLine) {
  JobDevice d(HeaderStyle::ExtendedPjl);
  ASSERT_TRUE(d.enabled);
  InstallAllMarkers(d);
  // The plain PJL test leaves this flag alone and expects no slot 74; here the full ticket list,
  // starting with slot 74, is expected.
  d.SetJobPrivate(private_field::OptionFlags, 0x08);
  d.dev.SetSettingsField(settings_field::LoginMode, 2);
  d.state()->identity.loginUser[0] = 0;
  const std::u16string user = u"1234";
  // The copy brings no terminating zero. The value ends after "1234" only because the rest of the
  // field is already zero, and the same holds for the password below.
  std::copy(user.begin(), user.end(), d.state()->identity.loginUser);
  const std::u16string password = u"s3cret";
  std::copy(password.begin(), password.end(), d.state()->identity.loginPassword);

  // Slot 104 comes directly behind the universal exit and slot 89 is the last call ahead of ENTER
  // LANGUAGE. No duplex or binding setting is made here, so LONGEDGE and DUPLEX=OFF are the values
  // for an untouched devmode.
  EXPECT_EQ(Header(d), Join({{"UEL", "PJL @PJL COMMENT SLOT=104 CRLF", "PJL @PJL COMMENT KYREL QXWN Driver 1.0 LF",
                              "PJL @PJL COMMENT KYRPJL SET USERID=1234 LF", "PJL @PJL COMMENT KYRPJL SET USERPWD=s3cret LF",
                              "PJL @PJL COMMENT SLOT=93 CRLF", "PJL @PJL COMMENT KYRPJL SET DEVICE=PRINTER LF",
                              "PJL @PJL COMMENT SLOT=103 CRLF", "PJL @PJL COMMENT KYRPJL SET USERNAME=\"alice\" CRLF",
                              "PJL @PJL SET BINDING=LONGEDGE LF", "PJL @PJL COMMENT SLOT=78 CRLF",
                              "PJL @PJL SET DUPLEX=OFF LF", "PJL @PJL COMMENT SLOT=72 CRLF"},
                             kTicketSlots,
                             {"PJL @PJL SET RESOLUTION=600 LF", "PJL @PJL COMMENT SLOT=89 CRLF",
                              "PJL @PJL ENTER LANGUAGE=PCLXL LF", "HDR ) HP-PCL XL;2;0;Comment"}}));
}

TEST(PjlJobHeader, PlainPjlLineByLine) {
  JobDevice d(HeaderStyle::PlainPjl);
  ASSERT_TRUE(d.enabled);
  InstallAllMarkers(d);
  d.dev.SetSetting(DMPROP_SpecialPages_319, 1, 1);   // a special-pages mode: the tray switch goes off
  d.dev.SetSetting(DMPROP_QualityOption3_325, 2, 1);   // economy mode
  d.dev.SetSetting(DMPROP_PageOptionFlags_110, 1, 4);   // duplex
  // With this mode the resolution line reads 2400x600; the extended test does not set it and gets
  // the plain 600.
  d.SetJobSettings(settings_field::ResolutionMode, 0x02);
  std::vector<std::string> slots(kTicketSlots.begin() + 1, kTicketSlots.end());  // no QTY line
  // Markers for slots 78, 103 and 104 are installed here as well, so their absence from this list
  // shows that the plain header does not call them. It also has no USERNAME and no BINDING line,
  // even with duplex on.
  EXPECT_EQ(Header(d), Join({{"UEL", "PJL @PJL JOB LF", "PJL @PJL COMMENT KYREL QXWN Driver 1.0 LF",
                              "PJL @PJL COMMENT SLOT=93 CRLF", "PJL @PJL SET TRAYSWITCH=OFF LF",
                              "PJL @PJL SET DUPLEX=ON LF", "PJL @PJL COMMENT SLOT=72 CRLF"},
                             slots,
                             {"PJL @PJL SET RESOLUTION=2400x600 LF", "PJL @PJL SET PAGEPROTECT=AUTO LF",
                              "PJL @PJL SET ECONOMODE=ON LF", "PJL @PJL SET RET=ON LF",
                              "PJL @PJL SET BITSPERPIXEL=2 LF", "PJL @PJL SET TIMEOUT=90 LF",
                              "PJL @PJL COMMENT SLOT=89 CRLF", "PJL @PJL ENTER LANGUAGE=PCLXL LF",
                              "HDR ) HP-PCL XL;2;0;Comment"}}));
}

TEST(PjlJobHeader, BareStreamsAndProtocolClass11) {
  struct Case {
    HeaderStyle style;
    std::vector<std::string> items;
  };
  // A bare stream consists of the stream header alone, and the style only changes the version in
  // it, 2;0 or 3;0. Class11 has an empty list because the loop checks its two ends instead of
  // every line.
  const Case cases[] = {
      {HeaderStyle::Bare20, {"HDR ) HP-PCL XL;2;0;Comment"}},
      {HeaderStyle::Bare30, {"HDR ) HP-PCL XL;3;0;Comment"}},
      {HeaderStyle::Class11, {}},
  };
  for (const Case& c : cases) {
    JobDevice d(c.style);
    ASSERT_TRUE(d.enabled);
    d.ClearOps();
    const std::vector<std::string> items = Header(d);
    if (c.style == HeaderStyle::Class11) {
      // The universal exit and the extended header, ending in the class 1.1 stream header.
      ASSERT_GE(items.size(), 4u);
      EXPECT_EQ(items.front(), "UEL");
      EXPECT_EQ(items[items.size() - 2], "PJL @PJL ENTER LANGUAGE=PCLXL LF");
      EXPECT_EQ(items.back(), "HDR ) HP-PCL XL;1;1;Comment");
    } else {
      EXPECT_EQ(items, c.items) << jobtest::StyleName(c.style);
    }
  }
}

// The two fields are changed after the device is enabled, so the header writer must read them when
// it runs. The result is exactly three items, where the ordinary class 1.1 header above has at
// least four: the PJL lines between the exit and ENTER LANGUAGE go, the exit stays.
TEST(PjlJobHeader, ClassElevenWithABareStreamKeepsItsExit) {
  JobDevice d(HeaderStyle::Class11);
  ASSERT_TRUE(d.enabled);
  d.ClearOps();
  d.state()->device.headerFlags = 0x0001;
  d.state()->profile.general->jobFraming = 2;
  EXPECT_EQ(Header(d), (std::vector<std::string>{"UEL", "PJL @PJL ENTER LANGUAGE=PCLXL LF", "HDR ) HP-PCL XL;1;1;Comment"}));
}

TEST(PjlJobHeader, EndOfJobPerStyle) {
  for (HeaderStyle style : {HeaderStyle::ExtendedPjl, HeaderStyle::Bare20, HeaderStyle::Class11}) {
    JobDevice d(style);
    ASSERT_TRUE(d.enabled);
    PDL_AllocOutput(d.pdev());
    // The call reports success for a bare stream too, although it writes nothing. In the other
    // styles the trailer holds two universal exits, so with the one in the header a job has three;
    // two such jobs give the count of six in the page re-check test.
    EXPECT_TRUE(PJL_WriteEndOfJob(d.pdev()));
    XL_FlushOutput(d.pdev());
    const std::string bytes(d.dev.output.begin(), d.dev.output.end());
    if (style == HeaderStyle::Bare20) {
      EXPECT_EQ(bytes, "") << jobtest::StyleName(style);
    } else {
      EXPECT_EQ(bytes, "\x1B%-12345X@PJL EOJ\n\x1B%-12345X") << jobtest::StyleName(style);
    }
  }
}

// Values from outside cannot end a line early or add one of their own.
TEST(PjlJobHeader, OutsideValuesAreSanitised) {
  JobDevice d(HeaderStyle::ExtendedPjl);
  ASSERT_TRUE(d.enabled);
  d.ClearOps();
  // Besides the SECUREPASSWD line, this mode turns DEVICE=PRINTER into DEVICE=SECUREPRINT and
  // takes the USERNAME from secureUser instead of the job's owner.
  d.dev.SetSetting(DMPROP_OutputMode_102, 0x10, 2);  // secure print
  d.dev.SetSettingsField(settings_field::LoginMode, 2);
  // CR, LF, the escape byte and the quote are dropped and everything else stays, spaces and the at
  // sign included. "12", "@PJL SET" and "X" therefore close up to 12@PJL SETX on a single line.
  const std::u16string evil = u"12\r\n@PJL SET\x1B\"X";
  std::copy(evil.begin(), evil.end(), d.state()->identity.loginUser);
  std::copy(evil.begin(), evil.end(), d.state()->identity.securePassword);
  // A secure-print user name of 40 characters with quotes: no quotes, cut to 32 bytes, closed.
  const std::u16string longName = u"\"abcdefghij\"klmnopqrstuvwxyz0123456789";
  // Without its two quotes the name has 36 characters, 26 letters and 10 digits, and the cut to 32
  // keeps the digits 0 to 5. The quotes have to go before the cut: cutting first would leave only
  // 30 characters.
  std::copy(longName.begin(), longName.end(), d.state()->identity.secureUser);
  PDL_AllocOutput(d.pdev());
  const std::vector<std::string> items = Header(d);
  auto has = [&](const std::string& line) { return std::find(items.begin(), items.end(), line) != items.end(); };
  EXPECT_TRUE(has("PJL @PJL COMMENT KYRPJL SET USERID=12@PJL SETX LF"));
  EXPECT_TRUE(has("PJL @PJL COMMENT KYRPJL SET SECUREPASSWD=12@PJL SETX LF"));
  EXPECT_TRUE(has("PJL @PJL COMMENT KYRPJL SET DEVICE=SECUREPRINT LF"));
  EXPECT_TRUE(has("PJL @PJL COMMENT KYRPJL SET USERNAME=\"abcdefghijklmnopqrstuvwxyz012345\" CRLF"));
  // The header's own universal exit is decoded to the item "UEL", so an escape byte found in an
  // item can only have come through from one of the values.
  for (const std::string& line : items) EXPECT_EQ(line.find('\x1B'), std::string::npos) << line;
}

TEST(PjlJobHeader, OwnerNamesLoseTheirQuotesToo) {
  JobDevice d(HeaderStyle::ExtendedPjl);
  ASSERT_TRUE(d.enabled);
  d.ClearOps();
  d.jobs.userName = u"bob\" DEVICE=\"x";
  // The owner's name stands between quotes in its line. A quote kept inside it would close the
  // value after bob and leave DEVICE= standing as a setting of its own, so the quotes go and the
  // rest remains part of the name.
  const std::vector<std::string> items = Header(d);
  EXPECT_NE(std::find(items.begin(), items.end(), "PJL @PJL COMMENT KYRPJL SET USERNAME=\"bob DEVICE=x\" CRLF"),
            items.end());
}

TEST(PjlJobHeader, MailboxListSplitsAtFifty) {
  struct Case {
    std::vector<BYTE> boxes;
    DWORD storedCount;
    std::vector<std::string> lines;
  };
  // Numbers below 50 go to MAILBOXNUMBER, those from 50 on to MAILBOXNUMBER1, and 50 itself
  // belongs to the second group. A group without numbers gets no line at all, as the second and
  // third cases show.
  const Case cases[] = {
      {{3, 7, 49, 50, 61}, 5,
       {"PJL @PJL COMMENT KYRPJL SET MAILBOXNUMBER=3, 7, 49 CRLF",
        "PJL @PJL COMMENT KYRPJL SET MAILBOXNUMBER1=50, 61 CRLF"}},
      {{50, 61}, 2, {"PJL @PJL COMMENT KYRPJL SET MAILBOXNUMBER1=50, 61 CRLF"}},
      {{9}, 1, {"PJL @PJL COMMENT KYRPJL SET MAILBOXNUMBER=9 CRLF"}},
      // A count beyond the 100 entries of the list reads the 100 entries only.
      {std::vector<BYTE>(100, 60), 0xFFFF, {"PJL @PJL COMMENT KYRPJL SET MAILBOXNUMBER1=" + [] {
                                               // Builds the expected text of 100 entries, "60, 60,
                                               // ...", with no separator ahead of the first.
                                               std::string s;
                                               for (int i = 0; i < 100; ++i) s += i == 0 ? "60" : ", 60";
                                               return s;
                                             }() + " CRLF"}},
  };
  for (const Case& c : cases) {
    JobDevice d(HeaderStyle::ExtendedPjl);
    ASSERT_TRUE(d.enabled);
    d.ClearOps();
    d.state()->profile.ops->entry[MOPE_MOP_SendsMailboxList] = reinterpret_cast<MopProc>(&ListForm);
    for (size_t i = 0; i < c.boxes.size(); ++i) d.SetJobSettings(settings_field::MailboxNumbers, c.boxes[i], static_cast<DWORD>(i));
    d.SetJobSettings(settings_field::MailboxCount, c.storedCount);
    PDL_AllocOutput(d.pdev());
    // The writer is called directly, without the rest of the header, so its output lacks the
    // universal exit that normally opens a job.
    PJLEXT_WriteMailbox(d.pdev());
    XL_FlushOutput(d.pdev());
    static const char kUel[] = "\x1B%-12345X";
    // The exit is put in front so that the decoder reads the bytes as PJL. It is 9 bytes long, the
    // escape and eight characters; the array's terminating zero is left out.
    std::vector<BYTE> job(kUel, kUel + 9);
    job.reserve(9 + d.dev.output.size());
    for (BYTE b : d.dev.output) job.push_back(b);
    const JobView v(job);
    std::vector<std::string> items = HeaderItems(v);
    // Drops the item of the exit added above, leaving only what the writer sent.
    items.erase(items.begin());
    EXPECT_EQ(items, c.lines);
  }
}

TEST(PjlJobHeader, ImageShiftIsNegatedAndBindingFollowsTheEdge) {
  JobDevice d(HeaderStyle::ExtendedPjl);
  ASSERT_TRUE(d.enabled);
  d.ClearOps();
  // The line-by-line test of the extended header does not set this word and expects no image shift
  // lines.
  d.dev.SetPrivateField(private_field::CapabilityWord, 0x2000000);
  d.SetJobSettings(settings_field::Sec4Field21, 12);  // front X
  // The setter takes a DWORD, so -5 travels as 0xFFFFFFFB. The line shows the opposite sign: 12
  // becomes -12, -5 becomes 5, and a shift that was never set prints as 0.
  d.SetJobSettings(settings_field::Sec4Field22, static_cast<DWORD>(-5));
  d.dev.SetSetting(DMPROP_PageOptionFlags_110, 1, 4);
  d.dev.SetSetting(DMPROP_BindingEdge_301, 2, 1);
  const std::vector<std::string> items = Header(d);
  auto has = [&](const std::string& line) { return std::find(items.begin(), items.end(), line) != items.end(); };
  EXPECT_TRUE(has("PJL @PJL COMMENT KYRPJL SET FRONTSIDEXIMAGESHIFT=-12 CRLF"));
  EXPECT_TRUE(has("PJL @PJL COMMENT KYRPJL SET FRONTSIDEYIMAGESHIFT=5 CRLF"));
  EXPECT_TRUE(has("PJL @PJL COMMENT KYRPJL SET BACKSIDEYIMAGESHIFT=0 CRLF"));
  EXPECT_TRUE(has("PJL @PJL SET BINDING=SHORTEDGE LF"));
  EXPECT_TRUE(has("PJL @PJL SET DUPLEX=ON LF"));
}

TEST(PjlJobHeader, PerfectBindingLines) {
  JobDevice d(HeaderStyle::ExtendedPjl);
  ASSERT_TRUE(d.enabled);
  d.ClearOps();
  d.dev.SetPrivateField(private_field::CapabilityWord, 0x8000000);
  d.SetJobSettings(settings_field::PerfectBinding, 1);
  // The value goes through WORD on its way to the setter's DWORD, so a negative SHORT would not
  // spread its sign into the upper half.
  auto word = [&](JobBindingWord w, SHORT v) { d.SetJobSettings(PDL_BindingField(w), static_cast<WORD>(v)); };
  word(kBindCoverLaidOut, 3);
  word(kBindSpineMode, 2);
  // Paper 256 is the user size: it prints as CUSTOM and is followed by its height and width lines.
  // The medium below is paper 9, which prints by its name A4 and has no size lines.
  word(kBindCoverPaper, 256);
  word(kBindCoverWidth, 3000);
  word(kBindCoverHeight, 4200);
  word(kBindCoverSource, 264);
  word(kBindMediumPaper, 9);
  word(kBindFinishedPaper, 256);
  word(kBindFinishedWidth, 2000);
  word(kBindFinishedHeight, 2800);
  // Sizes are in tenths of a millimetre, so this entry is A4, 210 by 297 mm.
  d.jobs.papers = {{9, 2100, 2970}};
  d.dev.SetSetting(DMPROP_BookletOption_310, 1, 1);
  const std::vector<std::string> items = Header(d);
  const auto first = std::find(items.begin(), items.end(), "PJL @PJL COMMENT KYRPJL SET LAYOUTPERFECTBINDING=RIGHTFACE CRLF");
  ASSERT_NE(first, items.end());
  // Fifteen binding lines and the two closing items. Taking all 17 in one run also checks that the
  // binding block is the last thing ahead of ENTER LANGUAGE.
  const std::vector<std::string> lines(first, first + 17);
  const std::string p = "PJL @PJL COMMENT KYRPJL SET ";
  EXPECT_EQ(lines, (std::vector<std::string>{
                       p + "LAYOUTPERFECTBINDING=RIGHTFACE CRLF", p + "PERFECTBINDING=GENERICON CRLF",
                       p + "PBCOVERLAIDOUT=BOTH CRLF", p + "PBFRONTCOVER=GENERICOFF CRLF",
                       p + "PBBACKCOVER=GENERICOFF CRLF", p + "PBCOVERSPINE=IMAGE CRLF",
                       p + "PBCOVERSHEETSIZE=CUSTOM CRLF", p + "PBCOVERCUSTOMSIZEHEIGHT=4200 CRLF",
                       p + "PBCOVERCUSTOMSIZEWIDTH=3000 CRLF", p + "PBCOVERSHEETSOURCE=LOWERCASSETTE CRLF",
                       p + "PBMEDIUMSIZE=A4 CRLF", p + "PBFINISHEDSIZE=CUSTOM CRLF",
                       p + "PBFINISHEDCUSTOMSIZEHEIGHT=2800 CRLF", p + "PBFINISHEDCUSTOMSIZEWIDTH=2000 CRLF",
                       p + "PBTRIMMINGMODE=3EDGE CRLF", "PJL @PJL ENTER LANGUAGE=PCLXL LF",
                       "HDR ) HP-PCL XL;2;0;Comment"}));
}

TEST(PjlJobHeader, PerfectBindingOff) {
  JobDevice d(HeaderStyle::ExtendedPjl);
  ASSERT_TRUE(d.enabled);
  d.ClearOps();
  d.dev.SetPrivateField(private_field::CapabilityWord, 0x8000000);
  const std::vector<std::string> items = Header(d);
  ASSERT_GE(items.size(), 3u);
  // Third from the end is the place just ahead of ENTER LANGUAGE and the stream header. With the
  // capability bit set but the job setting left alone, the printer is still told that binding is
  // off.
  EXPECT_EQ(items[items.size() - 3], "PJL @PJL COMMENT KYRPJL SET PERFECTBINDING=GENERICOFF CRLF");
}

}  // namespace

namespace {

// The lines one writer puts out, decoded behind a universal exit.
std::vector<std::string> LinesOf(JobDevice& d, void (*write)(PDEV*)) {
  // Clears what the device has sent so far, so that only the bytes of this one writer are decoded.
  d.dev.output.clear();
  PDL_AllocOutput(d.pdev());
  write(d.pdev());
  XL_FlushOutput(d.pdev());
  static const char kUel[] = "\x1B%-12345X";
  std::vector<BYTE> job(kUel, kUel + 9);
  job.insert(job.end(), d.dev.output.begin(), d.dev.output.end());
  std::vector<std::string> items = HeaderItems(JobView(job));
  items.erase(items.begin());
  return items;
}

// The mailbox lines belong to printers whose description has the mailbox flag (13).
TEST(PjlJobHeader, MailboxLinesOnlyWithTheMailboxFlag) {
  for (bool flag : {false, true}) {
    JobDevice d(HeaderStyle::ExtendedPjl);
    ASSERT_TRUE(d.enabled);
    d.ClearOps();
    d.dev.SetSetting(DMPROP_OutputMode_102, 4, 2);
    d.dev.SetSetting(DMPROP_StoredJobMode_332, 12, 1);
    // The flag is set after the device is enabled, so it has to be looked up when the header is
    // written. With the operations table cleared, the single number 12 comes from the stored-job
    // setting, and its line ends in a bare LF, unlike the list writer's CRLF.
    if (flag) d.jobs.descriptionFlags[13] = 1;
    const std::vector<std::string> items = Header(d);
    const bool found =
        std::find(items.begin(), items.end(), "PJL @PJL COMMENT KYRPJL SET MAILBOXNUMBER=12 LF") != items.end();
    EXPECT_EQ(found, flag);
  }
}

TEST(PjlJobHeader, StapleLineByPositionAndRemap) {
  struct Case {
    DWORD finishing, saddle;
    BYTE position;
    DWORD remapMode, first, second, flags;
    const char* value;  // null: no line
  };
  // Without remapping, 9 is upper left, 15 lower left and 17 lower right; 3 names no staple and
  // gives GENERICOFF. Under selectors 16 and 1, 17 comes out as upper left, a half turn. Under 0
  // and 1, 9 comes out as upper right, a quarter turn.
  const Case cases[] = {
      {0, 0, 9, 0, 0, 0, 0, "STAPLE=GENERICOFF"},
      {0, 1, 9, 0, 0, 0, 0, nullptr},              // saddle stitch, no staple line
      {0x10, 0, 9, 0, 0, 0, 0, "STAPLE=ONEUPLEFT"},
      {0x10, 0, 14, 0, 0, 0, 0, "STAPLE=TWORIGHT"},
      {0x10, 0, 17, 0, 0, 0, 0, "STAPLE=ONELOWRIGHT"},
      {0x10, 0, 3, 0, 0, 0, 0, "STAPLE=GENERICOFF"},
      {0x10, 0, 15, 1, 16, 1, 0, "STAPLE=ONEUPRIGHT"},
      {0x10, 0, 17, 1, 16, 1, 0, "STAPLE=ONEUPLEFT"},
      {0x10, 0, 16, 1, 0, 1, 2, "STAPLE=TWOUP"},   // turned by the flags byte
      {0x10, 0, 9, 1, 0, 1, 0, "STAPLE=ONEUPRIGHT"},
      {0x10, 0, 12, 1, 0, 1, 0, "STAPLE=TWOUP"},
      {0x10, 0, 15, 1, 0, 3, 0, "STAPLE=ONEUPLEFT"},
      {0x10, 0, 11, 1, 0, 3, 0, "STAPLE=ONEUPLEFT"},
      {0x10, 0, 11, 1, 0, 3, 2, "STAPLE=ONEUPRIGHT"},
      {0x10, 0, 9, 1, 2, 1, 0, "STAPLE=ONEUPLEFT"}, // first selector 2: as stored
      {0x10, 0, 15, 0, 16, 1, 0, "STAPLE=ONELOWLEFT"},  // remap off: as stored
  };
  for (const Case& c : cases) {
    // Each case gets a new device, so neither settings nor the finishing summary carry over from
    // the case before.
    JobDevice d(HeaderStyle::ExtendedPjl);
    ASSERT_TRUE(d.enabled);
    d.dev.SetSetting(DMPROP_FinishingFlags_190, c.finishing, 4);
    d.dev.SetSetting(DMPROP_LayoutFlags_130, c.saddle, 4);
    d.dev.SetSetting(DMPROP_StaplePosition_315, c.position, 1);
    d.SetJobSettings(settings_field::StapleRemapMode, c.remapMode);
    d.SetJobSettings(settings_field::MixedSizeCriterion, c.first);
    d.SetJobSettings(settings_field::MixedSizeBinding, c.second);
    d.SetJobSettings(settings_field::FoldMode, c.flags);
    const std::vector<std::string> lines = LinesOf(d, &PCLCMD_WriteStaple);
    if (c.value == nullptr) {
      EXPECT_TRUE(lines.empty()) << int(c.position);
    } else {
      // The line end travels as a string argument: a bare LF.
      EXPECT_EQ(lines, std::vector<std::string>{std::string("PJL @PJL COMMENT KYRPJL SET ") + c.value + " LF"})
          << int(c.position) << " remap " << c.remapMode << " " << c.first << "/" << c.second;
    }
    // The job's summary learns of the staple from the line.
    if (c.value != nullptr && std::string(c.value) == "STAPLE=ONEUPLEFT") {
      // The summary records the position after the remap. Stored position 15 with selectors 0 and
      // 3 is a lower left staple, yet it leaves the same entry here as an unremapped 9.
      const PdlFinishingEntry& e = d.state()->output.finishing[0];
      EXPECT_EQ(e.kind, 1);
      EXPECT_EQ(e.position, 1);
      EXPECT_EQ(e.code, 5);
    }
  }
}

// The classes that name the module's staple line get it in their operations table.
TEST(PjlJobHeader, StapleLineIsInstalledWhereTheClassNamesIt) {
  // Walks the model table up to its closing entry with id 0, and stops as soon as two models of
  // each kind have been checked.
  int named = 0, others = 0;
  for (const ModelClassPair* p = ModelClassPairTable; p->modelId != 0 && (named < 2 || others < 2); ++p) {
    const ModelClassDescription* cls = PRF_FindClassDescription(p->modelClass);
    if (cls == nullptr) continue;
    bool names = false;
    for (DWORD i = 0; i < cls->opsCount; ++i) {
      // The null test must come before the comparison, because a std::string cannot be built from
      // a null pointer.
      if (cls->ops[i].entry == MOPE_PJL_WriteStaple && cls->ops[i].variant != nullptr &&
          std::string(cls->ops[i].variant) == "PCLCMD_WriteStaple") {
        names = true;
      }
    }
    // Skips a kind that already has its two models before a device is created for it.
    if ((names && named >= 2) || (!names && others >= 2)) continue;
    pdltest::FakeCoreDevice dev{p->modelId};
    // A model that cannot be enabled is passed over and not counted, so the search goes on to the
    // next one.
    if (!dev.Enable()) continue;
    const MopProc entry = dev.state()->profile.ops->entry[MOPE_PJL_WriteStaple];
    // Converts the writer to the type the table holds, so that the two pointers can be compared.
    const MopProc ours = MOP_Proc<MOPE_PJL_WriteStaple>(&PCLCMD_WriteStaple);
    if (names) {
      EXPECT_EQ(entry, ours) << p->modelId;
      ++named;
    } else {
      EXPECT_NE(entry, ours) << p->modelId;
      ++others;
    }
    dev.Disable();
  }
  // Without these counts the test would pass even if no model of a kind had been found or enabled.
  EXPECT_EQ(named, 2);
  EXPECT_EQ(others, 2);
}

}  // namespace

// The job-identity consumer's reply text becomes one comment line behind the driver's own,
// through the sanitiser; a text that does not end within its field is not taken.
TEST(PjlJobHeader, TheConsumersReplyLineIsSanitised) {
  struct Case {
    std::string reply;
    std::optional<std::string> line;
  };
  // Whether a line is written is decided after the sanitiser: the text of only CR, LF and escape
  // ends up empty and gives none. In the second case the universal exit loses its escape byte and
  // stays as harmless text inside the comment.
  const Case cases[] = {
      {"KYRELJOBEXT JOB=7", "PJL @PJL COMMENT KYRELJOBEXT JOB=7 LF"},
      {"A\r\n@PJL SET X=\"1\"\x1B%-12345X", "PJL @PJL COMMENT A@PJL SET X=1%-12345X LF"},
      {"", std::nullopt},
      {"\r\n\x1B", std::nullopt},
      {std::string(kJobIdentityReplyBytes, 'B'), std::nullopt},
  };
  for (const Case& c : cases) {
    JobDevice d(HeaderStyle::ExtendedPjl);
    ASSERT_TRUE(d.enabled);
    BYTE* reply = d.state()->job.identityReply;
    // The zeros end the shorter replies. The last case overwrites the whole field and so leaves no
    // terminator in it.
    std::memset(reply, 0, kJobIdentityReplyBytes);
    std::memcpy(reply, c.reply.data(), c.reply.size());
    const auto items = Header(d);
    auto driverLine = std::find(items.begin(), items.end(), "PJL @PJL COMMENT KYREL QXWN Driver 1.0 LF");
    ASSERT_NE(driverLine, items.end());
    ASSERT_NE(driverLine + 1, items.end());
    if (c.line) {
      EXPECT_EQ(*(driverLine + 1), *c.line);
    } else {
      EXPECT_EQ((driverLine + 1)->rfind("PJL @PJL COMMENT KYRELJOBEXT", 0), std::string::npos);
      EXPECT_NE(*(driverLine + 1), "PJL @PJL COMMENT  LF");
      // Looks through the whole header, so that a part of the unterminated text would be noticed
      // in any line and not just behind the driver's own.
      for (const auto& item : items) EXPECT_EQ(item.find("BBBB"), std::string::npos) << item;
    }
  }
}
