/*
 * Builds the text that wraps a PCL XL print job: the universal exit, the PJL job and ticket lines
 * and the binary stream header in front, and the end-of-job lines behind. PJL_WriteJobHeader runs
 * the opening sequence; the helpers write to the output of the given PDEV as they are called, so
 * call order is line order. Values come from the job's settings and the module state,
 * model-specific lines from an ops table whose absent entries write nothing. WritesUel serves both
 * ends, so a stream opened without the universal exit gets no PJL behind it either.
 */
#include "pdl/pjl/pjl_job_header.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "contracts/config/devmode_items.h"
#include "contracts/model/model_ops_table.h"
#include "pdl/pclxl/job/job_packets.h"
#include "pdl/pclxl/job/job_text.h"
#include "pdl/pclxl/media/media_code_map.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "pdl/pjl/pjl_sibling_lines.h"
#include "encoding/pclxl/xl_emitter.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "plat/kernel.h"

namespace {

// Written with XL_WriteString, because in a printf format the percent sign would start a
// conversion.
constexpr char kUel[] = "\x1B%-12345X";

// Destination bits are tested one by one and may be set together; PJLEXT_WriteDevice decides which
// of them wins.
constexpr WORD kDestPrint = 0x1;
constexpr WORD kDestMailbox = 0x4;
constexpr WORD kDestSecure = 0x10;

// An index passed to PDL_QueryPdevFlag, unlike the feature constants below, which are bit masks.
constexpr DWORD kPdevFlagMailbox = 13;
constexpr DWORD kFeatureImageShift = 0x2000000;
constexpr DWORD kFeaturePerfectBinding = 0x8000000;
constexpr DWORD kProfileXl30 = 0x4000;
constexpr DWORD kLanguageKindXl11 = 11;

// Values taken into a line: a login id or password is at most 33 characters, in ANSI at most
// twice as many bytes.
constexpr size_t kValueBytes = 67;
// Limit in bytes after conversion; the buffer in PJLEXT_WriteUserName adds two more for the
// closing quote and the terminator.
constexpr size_t kUserNameBytes = 32;

// Runs entry N of the model's table. A null table or an empty entry writes nothing, so callers
// need no test of their own.
template <int N>
void Call(PDEV* pdev, const ModelOpsTable* ops) {
  if (ops == nullptr) return;
  if (auto fn = MOP_Get<N>(ops)) fn(pdev);
}

// True for language kind 11 whatever the stream style, and for other kinds unless the style is 2.
// It must agree with the branches at the end of PJL_WriteJobHeader: the streams without the exit
// are the ones that get no ENTER LANGUAGE line.
bool WritesUel(const PdlModuleState* s) {
  return !(s->device.jobLanguageKind != kLanguageKindXl11 && PDL_StreamStyle(s) == 2);
}

// The converted text is passed as an argument, so a percent sign in a password is printed and not
// read as a format. The narrow copy is wiped before the stack frame is released; the wide source
// stays as it is.
void TicketValueLine(PDEV* pdev, const char* key, const WCHAR* secret) {
  char value[kValueBytes + 1];
  PDL_PjlValueFromWide(secret, value, sizeof(value), kValueBytes);
  XL_TextPrintf(pdev, "%s%s%s%s", kPjlTicketPrefix, key, value, "\n");
  PDL_WipeSecret(value, sizeof(value));
}

// The box list of the mailbox lines: the job's own or the settings block's, never more than
// the 100 entries the list holds, whatever its count says.
DWORD MailboxList(PDEV* pdev, BYTE* boxes) {
  // The caller's buffer must hold kPdlMailboxEntries bytes. Both branches clamp the count before
  // the first byte is stored, so a stored count of 250 fills 100 entries and returns 100.
  PdlModuleState* s = PDL_State(pdev);
  DWORD count;
  if (PDL_PrivateValue(pdev, private_field::JobInfoSource) == 1) {
    count = s->identity.mailboxCount;
    if (count > kPdlMailboxEntries) count = kPdlMailboxEntries;
    std::memcpy(boxes, s->identity.mailboxList, count);
  } else {
    count = PDL_SettingsValue(pdev, settings_field::MailboxCount);
    if (count > kPdlMailboxEntries) count = kPdlMailboxEntries;
    // Values are narrowed to a byte here: a setting of 300 would be stored as 44.
    for (DWORD i = 0; i < count; ++i)
      boxes[i] = static_cast<BYTE>(PDL_SettingsValue(pdev, settings_field::MailboxNumbers, i));
  }
  return count;
}

// The printed shift has the opposite sign of the setting. The cast to SHORT first restores the
// sign of a value kept in a DWORD: 0xFFF1 becomes -15 and prints as 15. Negation is done in int,
// so -32768 gives 32768 without overflow. The keys must stay in the order of kImageShiftFields, as
// one index serves both.
void WriteImageShift(PDEV* pdev) {
  static const char* const kKeys[4] = {
      "FRONTSIDEXIMAGESHIFT=", "FRONTSIDEYIMAGESHIFT=", "BACKSIDEXIMAGESHIFT=", "BACKSIDEYIMAGESHIFT="};
  for (DWORD i = 0; i < 4; ++i) {
    const SHORT shift = static_cast<SHORT>(PDL_SettingsValue(pdev, *settings_field::kImageShiftFields[i]));
    XL_TextPrintf(pdev, "%s%s%d\n", kPjlTicketPrefix, kKeys[i], static_cast<int>(-shift));
  }
}

// Links a code returned by PDL_MatchNamedSize to the keyword SheetSize appends to its head.
struct NamedSizeKeyword {
  WORD code;
  const char* name;  // the part after "PBCOVERSHEETSIZE=" or "PBMEDIUMSIZE="
};

// Codes of the named-size match that have a keyword (606 to 609 have none).
const NamedSizeKeyword kNamedSizeKeywords[] = {
    {604, "FOLIO"},   {605, "FOOLSCAP"}, {610, "GLETTER"},   {611, "GLEGAL"}, {612, "KLEGAL"},
    {613, "ALETTER"}, {614, "ALEGAL"},   {615, "AFOOLSCAP"}, {616, "OFICIO"}, {617, "EOFICIO"},
    {618, "AOFICIO"}, {619, "BOFICIO"},  {620, "MOFICIO"},
};

// The cast brings back negative values: a stored 0xFFFF reads as -1.
SHORT BindingWord(PDEV* pdev, JobBindingWord word) {
  return static_cast<SHORT>(PDL_SettingsValue(pdev, PDL_BindingField(word)));
}

// Takes the finished KEY=VALUE text; the ticket prefix and the line feed are added here.
void Keyword(PDEV* pdev, const char* keyword) { XL_TextPrintf(pdev, "%s%s\n", kPjlTicketPrefix, keyword); }

void Number(PDEV* pdev, const char* key, LONG value) {
  XL_TextPrintf(pdev, "%s%s%d\n", kPjlTicketPrefix, key, static_cast<int>(value));
}

// A longer text would be cut at 63 characters without notice. The longest pair in use,
// PBCOVERSHEETSIZE= with AFOOLSCAP, takes 26.
void KeywordWithName(PDEV* pdev, const char* head, const char* name) {
  char keyword[64];
  std::snprintf(keyword, sizeof(keyword), "%s%s", head, name);
  Keyword(pdev, keyword);
}

// The size of the cover sheet or the medium: a named paper, a custom size, the model's named
// size, or the paper list's size as a custom one.
void SheetSize(PDEV* pdev, SHORT paper, SHORT width, SHORT height, const char* head, const char* heightKey,
               const char* widthKey, const std::pair<SHORT, const char*>* named, size_t namedCount) {
  // The caller's own names come first, so a paper listed there never reaches the model's match or
  // the paper list.
  for (size_t i = 0; i < namedCount; ++i) {
    if (named[i].first == paper) {
      KeywordWithName(pdev, head, named[i].second);
      return;
    }
  }
  // Paper 256 with a zero width or height is not taken as custom here and goes on to the lookups
  // below.
  if (paper == 256 && width != 0 && height != 0) {
    KeywordWithName(pdev, head, "CUSTOM");
    Number(pdev, heightKey, height);
    Number(pdev, widthKey, width);
    return;
  }
  WORD code = 0;
  // A match ends the search even when its code has no keyword: code 607 writes no size line and
  // does not fall back to the custom form.
  if (PDL_MatchNamedSize(pdev, static_cast<WORD>(paper), &code)) {
    for (const NamedSizeKeyword& k : kNamedSizeKeywords) {
      if (k.code == code) KeywordWithName(pdev, head, k.name);
    }
    return;
  }
  PaperDims size{};
  // A paper unknown to this list too leaves the size lines out altogether.
  if (PDL_GetPaperSize(pdev, static_cast<WORD>(paper), &size)) {
    KeywordWithName(pdev, head, "CUSTOM");
    Number(pdev, heightKey, size.height);
    Number(pdev, widthKey, size.width);
  }
}

// Width and height of a finished book or of its medium: the custom size for paper 256 when
// both are set, else the paper list's size (0 when not listed).
PaperDims BookSize(PDEV* pdev, SHORT paper, SHORT width, SHORT height) {
  // PaperDims takes the width first, while the size lines print the height first.
  if (paper == 256 && width != 0 && height != 0) return PaperDims{width, height};
  PaperDims size{};
  PDL_GetPaperDims(pdev, static_cast<WORD>(paper), &size);
  return size;
}

// With binding off, one GENERICOFF line is all that is written. With it on, the cover, medium,
// finished size and trimming lines follow in a fixed order.
void WritePerfectBinding(PDEV* pdev) {
  if (PDL_SettingsValue(pdev, settings_field::PerfectBinding) != 1) {
    Keyword(pdev, "PERFECTBINDING=GENERICOFF");
    return;
  }
  Keyword(pdev, PDL_GetSettingByte(pdev, DMPROP_BookletOption_310) == 1 ? "LAYOUTPERFECTBINDING=RIGHTFACE"
                                                                        : "LAYOUTPERFECTBINDING=LEFTFACE");
  Keyword(pdev, "PERFECTBINDING=GENERICON");
  // Values other than 1 to 3 still produce a line, GENERICOFF, unlike the cover source below,
  // where an unlisted value writes nothing.
  switch (BindingWord(pdev, kBindCoverLaidOut)) {
    case 1: Keyword(pdev, "PBCOVERLAIDOUT=OUTSIDE"); break;
    case 2: Keyword(pdev, "PBCOVERLAIDOUT=INSIDE"); break;
    case 3: Keyword(pdev, "PBCOVERLAIDOUT=BOTH"); break;
    default: Keyword(pdev, "PBCOVERLAIDOUT=GENERICOFF"); break;
  }
  Keyword(pdev, "PBFRONTCOVER=GENERICOFF");
  Keyword(pdev, "PBBACKCOVER=GENERICOFF");
  Keyword(pdev, BindingWord(pdev, kBindSpineMode) == 2 ? "PBCOVERSPINE=IMAGE" : "PBCOVERSPINE=GENERICOFF");

  // The entry count is passed by hand to SheetSize, here 3 and for the medium 4, so it must change
  // with the table.
  static const std::pair<SHORT, const char*> kCoverNamed[] = {{8, "A3"}, {12, "B4"}, {17, "LEDGER"}};
  SheetSize(pdev, BindingWord(pdev, kBindCoverPaper), BindingWord(pdev, kBindCoverWidth),
            BindingWord(pdev, kBindCoverHeight),
            "PBCOVERSHEETSIZE=", "PBCOVERCUSTOMSIZEHEIGHT=", "PBCOVERCUSTOMSIZEWIDTH=", kCoverNamed, 3);
  switch (BindingWord(pdev, kBindCoverSource)) {
    case 2: Keyword(pdev, "PBCOVERSHEETSOURCE=UPPERCASSETTE"); break;
    case 4: Keyword(pdev, "PBCOVERSHEETSOURCE=MANUALFEEDER"); break;
    case 264: Keyword(pdev, "PBCOVERSHEETSOURCE=LOWERCASSETTE"); break;
    case 265:
    case 266: Keyword(pdev, "PBCOVERSHEETSOURCE=OPTIONALDECK"); break;
    case 404: Keyword(pdev, "PBCOVERSHEETSOURCE=INSERTER2"); break;
    default: break;
  }
  static const std::pair<SHORT, const char*> kMediumNamed[] = {{1, "LETTER"}, {7, "EXECUTIVE"}, {9, "A4"}, {13, "B5"}};
  // Read once, because the medium serves both its own size lines and the trimming comparison at
  // the end.
  const SHORT mediumPaper = BindingWord(pdev, kBindMediumPaper);
  const SHORT mediumW = BindingWord(pdev, kBindMediumWidth);
  const SHORT mediumH = BindingWord(pdev, kBindMediumHeight);
  SheetSize(pdev, mediumPaper, mediumW, mediumH,
            "PBMEDIUMSIZE=", "PBMEDIUMCUSTOMSIZEHEIGHT=", "PBMEDIUMCUSTOMSIZEWIDTH=", kMediumNamed, 4);

  // The finished size is given in numbers even for a named paper; a paper that is not listed gives
  // 0 for both.
  Keyword(pdev, "PBFINISHEDSIZE=CUSTOM");
  const PaperDims finished = BookSize(pdev, BindingWord(pdev, kBindFinishedPaper),
                                      BindingWord(pdev, kBindFinishedWidth), BindingWord(pdev, kBindFinishedHeight));
  Number(pdev, "PBFINISHEDCUSTOMSIZEHEIGHT=", finished.height);
  Number(pdev, "PBFINISHEDCUSTOMSIZEWIDTH=", finished.width);
  const PaperDims medium = BookSize(pdev, mediumPaper, mediumW, mediumH);
  // Height is compared first, so a difference there means 3EDGE whatever the widths are. For
  // example, a medium 2100 wide and 2970 high with a finished book of 2000 by 2970 gives 1EDGE; at
  // 2000 by 2900 it gives 3EDGE. Two unlisted papers both count as 0 by 0 and give GENERICOFF.
  if (medium.height != finished.height) {
    Keyword(pdev, "PBTRIMMINGMODE=3EDGE");
  } else if (medium.width != finished.width) {
    Keyword(pdev, "PBTRIMMINGMODE=1EDGE");
  } else {
    Keyword(pdev, "PBTRIMMINGMODE=GENERICOFF");
  }
}

// The switch to PCL XL when PJL frames the job, then the stream header: the binding tag of the
// little-endian binary stream, the header's text and its line feed. Both leave in one append.
void WriteStreamHeader(PDEV* pdev, bool enterLanguage, const char* headerText) {
  // An array, not a pointer, so that sizeof gives the text length; the 1 subtracted below keeps
  // the terminator out of the stream.
  static const char kEnterLanguage[] = "@PJL ENTER LANGUAGE=PCLXL\n";
  XlEmitter e(pdev);
  if (enterLanguage) e.Data(kEnterLanguage, sizeof(kEnterLanguage) - 1);
  // The header text goes out byte for byte after the binding tag, so the leading space in the
  // callers' strings is part of the header.
  e.Tag(XlTag::beginBinaryLSB).Data(headerText, static_cast<DWORD>(std::strlen(headerText))).Tag(XlTag::LF);
}

}  // namespace

void PJL_WriteJobHeader(PDEV* pdev) {
  // The ticket writers read the job's values from the view of the header's run.
  const PdlJobHeaderRun run(pdev);
  PdlModuleState* s = PDL_State(pdev);
  const ModelOpsTable* ops = PDL_Ops(s);
  const WORD destination = PDL_GetSettingWord(pdev, DMPROP_OutputMode_102);
  const bool plainPjl = PDL_PjlStyle(s) == 2;

  // 1-2: the universal exit; a bare stream has nothing more of PJL.
  if (WritesUel(s)) XL_WriteString(pdev, kUel);
  if ((s->device.headerFlags & kPdlHeaderBareStream) == 0) {
    // 3-4: job line and banner.
    if (plainPjl) {
      XL_WriteString(pdev, "@PJL JOB\n");
    } else {
      Call<MOPE_PJL_WriteJobName>(pdev, ops);
    }
    XL_WriteString(pdev, "@PJL COMMENT KYREL QXWN Driver 1.0\n");
    PJL_WriteJobExtensionLine(pdev);
    PJL_WriteFaxHeader(pdev);

    // 5-8: mailbox, login, client id, secure-print password.
    if (PDL_QueryPdevFlag(pdev, kPdevFlagMailbox) != 0 && (destination & kDestMailbox) != 0) PJLEXT_WriteMailbox(pdev);
    if (PDL_LoginInForce(pdev)) {
      TicketValueLine(pdev, "USERID=", s->identity.loginUser);
      TicketValueLine(pdev, "USERPWD=", s->identity.loginPassword);
    }
    Call<MOPE_PJLEXT_WriteClientId>(pdev, ops);
    if ((destination & kDestSecure) != 0) TicketValueLine(pdev, "SECUREPASSWD=", s->identity.securePassword);

    // 9: tray switch, or device, document name, user name, binding and booklet.
    if (plainPjl) {
      // Values 1 to 4 turn tray switching off; 0 and values above 4 write no line.
      const BYTE special = PDL_GetSettingByte(pdev, DMPROP_SpecialPages_319);
      if (special >= 1 && special <= 4) XL_WriteString(pdev, "@PJL SET TRAYSWITCH=OFF\n");
    } else {
      PJLEXT_WriteDevice(pdev);
      Call<MOPE_PJLEXT_WriteDocName>(pdev, ops);
      PJLEXT_WriteUserName(pdev);
      PJL_WriteBinding(pdev);
      PJL_CallBooklet(pdev);
    }

    // 10-12: duplex, finishing group and the job-ticket lines in their fixed order.
    PJL_WriteDuplex(pdev);
    Call<MOPE_PJLEXT_WriteFinishingGroup>(pdev, ops);
    if ((PDL_PrivateValue(pdev, private_field::OptionFlags) & 0x08) != 0) Call<MOPE_PJL_WriteQty>(pdev, ops);
    Call<MOPE_PJL_WriteMediaType>(pdev, ops);
    Call<MOPE_PJL_WriteOutBin>(pdev, ops);
    Call<MOPE_PJL_WriteStaple>(pdev, ops);
    Call<MOPE_PJLEXT_WriteChapter>(pdev, ops);
    Call<MOPE_PJLEXT_WritePrintFace>(pdev, ops);
    Call<MOPE_PJLEXT_WritePageOrder>(pdev, ops);
    Call<MOPE_PJLEXT_WriteShiftNumber>(pdev, ops);
    Call<MOPE_PJLEXT_WriteGutterShift>(pdev, ops);
    Call<MOPE_PJLEXT_WriteNupHint>(pdev, ops);
    Call<MOPE_PJLEXT_WriteSecurePrint>(pdev, ops);
    Call<MOPE_PJLEXT_WriteComposite>(pdev, ops);
    Call<MOPE_PJLEXT_WriteTrimming>(pdev, ops);
    Call<MOPE_PJLEXT_WriteCovers>(pdev, ops);
    Call<MOPE_PJLEXT_WriteInsertion>(pdev, ops);
    Call<MOPE_PJLEXT_WriteTabInsertion>(pdev, ops);
    Call<MOPE_PJLEXT_WriteQuillPrint>(pdev, ops);
    Call<MOPE_PJLEXT_WriteLayoutGroup>(pdev, ops);
    Call<MOPE_PJLEXT_WritePBAdjust>(pdev, ops);

    // 13-16: resolution, the plain-PJL settings, image shift and perfect binding.
    PJL_WriteResolution(pdev);
    // These settings belong to the plain style, as did the bare job line and TRAYSWITCH above;
    // other styles go straight on to the feature lines.
    if (plainPjl) {
      PJL_WritePageProtect(pdev, 2);
      if (PDL_GetSettingByte(pdev, DMPROP_QualityOption3_325) == 2) XL_WriteString(pdev, "@PJL SET ECONOMODE=ON\n");
      XL_WriteString(pdev, "@PJL SET RET=ON\n");
      XL_WriteString(pdev, (PDL_SettingsValue(pdev, settings_field::ResolutionMode) & 0x02) != 0
                               ? "@PJL SET BITSPERPIXEL=2\n"
                               : "@PJL SET BITSPERPIXEL=1\n");
      XL_WriteString(pdev, "@PJL SET TIMEOUT=90\n");
    }
    const DWORD features = PDL_PrivateValue(pdev, private_field::CapabilityWord);
    // The capability bit alone decides whether a group is written. Shifts of zero still give four
    // lines, and a job without perfect binding still gets its GENERICOFF line.
    if ((features & kFeatureImageShift) != 0) WriteImageShift(pdev);
    if ((features & kFeaturePerfectBinding) != 0) WritePerfectBinding(pdev);
  }

  // 17-18: the barcode entry (also for a bare stream), the switch to PCL XL and the stream header.
  Call<MOPE_PJLEXT_WriteBarcode>(pdev, ops);
  // Kind 11 is tested before the style, as in WritesUel. Kind 11 with style 2 therefore gets the
  // switch line and version 1;1, while another kind with style 2 gets no switch and version 3;0 or
  // 2;0 by the profile flag.
  if (s->device.jobLanguageKind == kLanguageKindXl11) {
    WriteStreamHeader(pdev, true, " HP-PCL XL;1;1;Comment");
  } else if (PDL_StreamStyle(s) == 2) {
    WriteStreamHeader(pdev, false,
                      (PDL_ProfileFlags(s) & kProfileXl30) != 0 ? " HP-PCL XL;3;0;Comment" : " HP-PCL XL;2;0;Comment");
  } else {
    WriteStreamHeader(pdev, true, " HP-PCL XL;2;0;Comment");
  }
}

// The first exit takes the printer out of PCL XL so that it reads the EOJ line as PJL; the second
// closes the PJL part. Where WritesUel is false nothing is written, and the result is TRUE in both
// cases.
BOOL PJL_WriteEndOfJob(PDEV* pdev) {
  if (!WritesUel(PDL_State(pdev))) return TRUE;
  XL_WriteString(pdev, kUel);
  XL_WriteString(pdev, "@PJL EOJ\n");
  XL_WriteString(pdev, kUel);
  return TRUE;
}

// Mode 0 is OFF and 1 is ON; other values, such as the 2 passed by the job header, give AUTO.
void PJL_WritePageProtect(PDEV* pdev, DWORD mode) {
  XL_WriteString(pdev, mode == 0   ? "@PJL SET PAGEPROTECT=OFF\n"
                       : mode == 1 ? "@PJL SET PAGEPROTECT=ON\n"
                                   : "@PJL SET PAGEPROTECT=AUTO\n");
}

// The returned value is the print quality even when the line says 2400x600, so it need not match
// the text. The mode bit tested here is also the one that selects BITSPERPIXEL=2 in the plain-PJL
// settings.
SHORT PJL_WriteResolution(PDEV* pdev) {
  const SHORT quality = PDL_PrintQuality(pdev);
  if ((PDL_SettingsValue(pdev, settings_field::ResolutionMode) & 0x02) != 0) {
    XL_TextPrintf(pdev, "%s%s%s", "@PJL SET RESOLUTION=", "2400x600", "\n");
  } else {
    // The cast is needed because %ld expects a long, while a SHORT would be passed as an int.
    XL_TextPrintf(pdev, "%s%ld%s", "@PJL SET RESOLUTION=", static_cast<long>(quality), "\n");
  }
  return quality;
}

void PJL_WriteDuplex(PDEV* pdev) {
  XL_WriteString(pdev, (PDL_GetSettingDword(pdev, DMPROP_PageOptionFlags_110) & 1) != 0 ? "@PJL SET DUPLEX=ON\n"
                                                                                        : "@PJL SET DUPLEX=OFF\n");
}

void PJL_WriteBinding(PDEV* pdev) {
  // With this remap mode no BINDING line is written, whatever the duplex and edge settings are.
  if (PDL_SettingsValue(pdev, settings_field::StapleRemapMode) == 1) return;
  const DWORD duplex = PDL_GetSettingDword(pdev, DMPROP_PageOptionFlags_110);
  const BYTE edge = PDL_GetSettingByte(pdev, DMPROP_BindingEdge_301);
  const char* value = nullptr;
  // With duplex on and an arrangement other than 2, the edge decides: 0 and 1 are long, 2 and 3
  // short, and a higher value leaves the line out. Flags 0x9 with arrangement 0 and edge 0 thus
  // give LONGEDGE, although bit 0x8 is set.
  if ((duplex & 1) != 0 && PDL_GetSettingByte(pdev, DMPROP_PageArrangement_304) != 2) {
    value = edge <= 1 ? "BINDING=LONGEDGE" : edge <= 3 ? "BINDING=SHORTEDGE" : nullptr;
  } else if ((duplex & 0x9) != 0) {
    value = "BINDING=SHORTEDGE";
  } else {
    value = edge <= 1 ? "BINDING=LONGEDGE" : edge <= 3 ? "BINDING=SHORTEDGE" : nullptr;
  }
  if (value != nullptr) XL_TextPrintf(pdev, "%s%s%s", "@PJL SET ", value, "\n");
}

// One device is named even when several destination bits are set. The form case comes before them,
// then print, mailbox and secure print: 0x14 gives MAILBOX, and no known bit leaves PRINTER.
void PJLEXT_WriteDevice(PDEV* pdev) {
  const WORD destination = PDL_GetSettingWord(pdev, DMPROP_OutputMode_102);
  const char* value = "DEVICE=PRINTER";
  if (PDL_GetSettingByte(pdev, DMPROP_JobFileMode_312) == 1 &&
      PDL_SettingsValue(pdev, settings_field::DocNameMode) == 1) {
    value = "DEVICE=FORM";
  } else if ((destination & kDestPrint) != 0) {
    value = "DEVICE=PRINTER";
  } else if ((destination & kDestMailbox) != 0) {
    value = "DEVICE=MAILBOX";
  } else if ((destination & kDestSecure) != 0) {
    value = "DEVICE=SECUREPRINT";
  }
  XL_TextPrintf(pdev, "%s%s%s", kPjlTicketPrefix, value, "\n");
}

// The model's entry chooses the form. Without an entry one box number is written, from the job or
// from the settings; an entry that returns nonzero selects the list; one that returns zero leaves
// box at 0, and the line says MAILBOXNUMBER=0.
void PJLEXT_WriteMailbox(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  const ModelOpsTable* ops = PDL_Ops(s);
  auto listForm = ops != nullptr ? MOP_Get<MOPE_MOP_SendsMailboxList>(ops) : nullptr;
  long box = 0;
  if (listForm == nullptr) {
    box = PDL_PrivateValue(pdev, private_field::JobInfoSource) == 1
              ? s->job.jobMailboxNumber
              : PDL_GetSettingByte(pdev, DMPROP_StoredJobMode_332);
  } else if (listForm(pdev) != 0) {
    BYTE boxes[kPdlMailboxEntries];
    const DWORD count = MailboxList(pdev, boxes);
    XL_WriteString(pdev, kPjlTicketPrefix);
    bool splitPending = false;
    // Boxes below 50 go under MAILBOXNUMBER, those from 50 up under MAILBOXNUMBER1. The list 3, 7,
    // 52, 60 gives "MAILBOXNUMBER=3, 7" and then "MAILBOXNUMBER1=52, 60". An empty list takes the
    // second key with no number after it.
    if (count > 0 && boxes[0] < 50) {
      XL_WriteString(pdev, "MAILBOXNUMBER=");
      splitPending = true;
    } else {
      XL_WriteString(pdev, "MAILBOXNUMBER1=");
    }
    for (DWORD i = 0; i < count; ++i) {
      XL_TextPrintf(pdev, "%ld", static_cast<long>(boxes[i]));
      // Has to come before the look at the next entry, which for a full list of 100 would lie past
      // the end of the array.
      if (i + 1 == count) break;
      // The split happens once, at the first box of 50 or more, so the list is expected with the
      // low numbers first: in 3, 52, 7 the 7 would land on the second line.
      if (splitPending && boxes[i + 1] >= 50) {
        XL_WriteString(pdev, "\r\n");
        XL_WriteString(pdev, kPjlTicketPrefix);
        XL_WriteString(pdev, "MAILBOXNUMBER1=");
        splitPending = false;
      } else {
        XL_WriteString(pdev, ", ");
      }
    }
    XL_WriteString(pdev, "\r\n");
    return;
  }
  XL_TextPrintf(pdev, "%s%s%ld%s", kPjlTicketPrefix, "MAILBOXNUMBER=", box, "\n");
}

void PJLEXT_WriteUserName(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  // The name is quoted on the printer's side: whatever its source, it goes through the
  // sanitiser, so no quote, line end or escape of a user name can end the value early.
  char name[kUserNameBytes + 2];
  if ((PDL_GetSettingWord(pdev, DMPROP_OutputMode_102) & kDestSecure) != 0) {
    PDL_PjlValueFromWide(s->identity.secureUser, name, sizeof(name), kUserNameBytes);
  } else {
    const DWORD source = PDL_PrivateValue(pdev, private_field::UserNameSource);
    // Zero-filled, so a source that supplies nothing ends as an empty name and the line reads
    // USERNAME="".
    WCHAR wide[kPdlIdentityChars + 1] = {};
    if (source == 2) {
      PDL_PrivateText(pdev, private_field::StoredUserName, wide, 32 + 1);
    } else if (source == 1) {
      DWORD size = kPdlIdentityChars;
      // After a failed call the buffer's content cannot be relied on, so the name is made empty.
      if (!GetComputerNameW(wide, &size)) wide[0] = 0;
      wide[kPdlIdentityChars] = 0;
    } else if (auto get = PDL_Svc(pdev).pfnGetUserName) {
      if (const WCHAR* owner = get(pdev)) {
        DWORD n = 0;
        // Names longer than kPdlIdentityChars are cut; the buffer has one more element for the
        // terminator.
        for (; n < kPdlIdentityChars && owner[n] != 0; ++n) wide[n] = owner[n];
        wide[n] = 0;
      }
    }
    PDL_PjlValueFromWide(wide, name, sizeof(name), kUserNameBytes);
  }
  // The closing quote is added after conversion, or the sanitiser would treat it as part of the
  // name. The 32-byte limit leaves room for it: at full length the quote goes to index 32 and the
  // terminator to 33, the last of 34 bytes.
  const size_t n = std::strlen(name);
  name[n] = '"';
  name[n + 1] = 0;
  XL_WriteString(pdev, kPjlTicketPrefix);
  XL_WriteString(pdev, "USERNAME=\"");
  XL_WriteString(pdev, name);
  XL_WriteString(pdev, "\r\n");
}

// Looks up the ops table itself, so a caller needs just the PDEV; a model without the booklet
// entry gets no line.
void PJL_CallBooklet(PDEV* pdev) { Call<MOPE_PJLEXT_WriteBooklet>(pdev, PDL_Ops(PDL_State(pdev))); }
