/*
 * Writes the PCL XL operators that open and close a session and its pages, with the attributes
 * each needs. Attributes go out ahead of the operator that consumes them, so the order of calls is
 * the order of the stream. XL_StartPageGraphics settles the colour mode and begins a page through
 * XL_BeginPageFull and XL_BeginPage, which reset the page state, record paper and source in
 * pageFields and write the media attributes from those records. page.duplexPending carries the
 * duplex decision to XL_SetDuplexMode, which then writes BeginPage itself. page.pageIndex,
 * restarted by XL_InitISOCommand, tells a new page from a later set-up on the same one.
 */
#include "pdl/pclxl/session/xl_session.h"
#include "contracts/config/devmode_items.h"
#include "pdl/overlay/overlay.h"

#include <cstdio>
#include <cstring>

#include "pdl/pclxl/media/media_code_map.h"
#include "model/profiles/media_codes.h"
#include "pdl/pclxl/media/page_geometry.h"
#include "pdl/pclxl/state/module_blocks.h"
#include "pdl/pclxl/state/pdl_core.h"
#include "pdl/pclxl/state/pdl_general.h"
#include "pdl/pclxl/state/pdl_state.h"
#include "encoding/pclxl/xl_emitter.h"
#include "pdl/pclxl/vector/xl_graphics.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/stream/xl_writer.h"
#include "plat/spooler.h"

namespace {

// The job language whose pages start with an opaque source, and the source transfer mode's selector.
constexpr DWORD kJobLanguageOpaqueSource = 11;
constexpr DWORD kSourceTxSelector = 0x8000;
constexpr DWORD kAutomaticPaperSource = 7;
constexpr DWORD kExtraPaperSource = 500;

constexpr DWORD kMediaNameLimit = 30;
// The exact length of the medium comment: 22 characters up to and including the equals signs, plus
// two words of four hex digits. Changing the text in XL_CommentMediumId means changing this count
// too.
constexpr WORD kMediumCommentChars = 30;

struct MediaTypeName {
  WORD type;
  const char* name;
};
constexpr MediaTypeName kMediaTypeNames[] = {
    {2, "Plain"},      {3, "Heavy"},        {4, "Transparency"}, {9, "Recycled"}, {10, "Letterhead"}, {12, "Labels"},
    {13, "CardStock"}, {14, "Translucent"}, {17, "Color"},       {18, "Bond"},    {21, "Prepunched"}, {22, "TabStock"},
};

// Letterhead is settled before the table is searched, because two models spell it differently. For
// the rest the first match wins: 9 gives Recycled, while 5 is not listed and gives Plain.
const char* MediaTypeNameOf(PDEV* pdev, WORD type) {
  if (type == 10) {
    const DWORD model = PDL_State(pdev)->device.printerModelId;
    return (model == 0x81F || model == 0x822) ? "Letterhead1" : "Letterhead";
  }
  for (const MediaTypeName& m : kMediaTypeNames) {
    if (m.type == type) return m.name;
  }
  // Codes outside the table are sent as the printer's own default.
  return "Plain";
}

// The count is kept to one byte, so the map has to stay below 256 entries for the searches to
// reach all of it.
DWORD PaperSizeEntries(const PdlModuleState* s) {
  return (s->profile.paperSizeMapSize / sizeof(PaperSizeEntry)) & 0xFF;
}

DWORD PaperSourceEntries(const PdlModuleState* s) {
  return (s->profile.paperSourceMapSize / sizeof(PaperSourceEntry)) & 0xFF;
}

// The custom-size value of the paper-size table (its entry for the user-defined paper).
bool CustomSizeValue(const PdlModuleState* s, WORD* value) {
  // The first user-defined entry wins. Without one, the caller's value is left as it was, so it
  // may be read only after a TRUE result.
  for (DWORD i = 0; i < PaperSizeEntries(s); ++i) {
    if (s->profile.paperSizeMap[i].PaperId == kPdlUserDefinedPaper) {
      *value = static_cast<WORD>(s->profile.paperSizeMap[i].MediaSizeCode);
      return true;
    }
  }
  return false;
}

// Each list entry packs two 10-bit page numbers, the first in bits 0 to 9 and the second in bits
// 10 to 19. An entry of 0x0C05 holds 5 as its first number and 3 as its second. The stored count
// is held to list.count so that a larger setting cannot run past the field.
bool HasSecondPage(PDEV* pdev, const SettingsField& list, const SettingsField& countField, DWORD page, bool second) {
  const DWORD count = PDL_SettingsValue(pdev, countField);
  for (DWORD i = 0; i < count && i < list.count; ++i) {
    const DWORD entry = PDL_SettingsValue(pdev, list, i);
    const DWORD value = second ? (entry >> 10) & 0x3FF : entry & 0x3FF;
    if (value == page) return true;
  }
  return false;
}

// Only ever raises duplexPending and never clears it, so a request already pending on entry stays.
// XL_BeginPage calls this after the page-state reset and before its own attributes, since one
// branch writes an attribute straight into the page's list.
void DecideDuplex(PDEV* pdev, PdlModuleState* s) {
  if ((PDL_PrivateValue(pdev, private_field::CapabilityWord) & 0x40000) == 0) return;
  DWORD page = s->counters.pagesInJob;
  // With this flag the page number is one behind the counter: a counter of 3 is treated as page 2.
  // Page 0 stays 0, as the unsigned value would otherwise wrap.
  if ((PDL_SettingsValue(pdev, settings_field::SettingsFlags) & 0x100000) != 0 && page > 0) --page;
  const DWORD sw = PDL_SettingsValue(pdev, settings_field::DuplexSwitch);
  const bool on = (sw & 0x1) != 0;
  const DWORD range = PDL_SettingsValue(pdev, settings_field::DuplexRangeMode);
  const DWORD second = PDL_SettingsValue(pdev, settings_field::DuplexSecondMode);
  const DWORD layout = PDL_GetSettingDword(pdev, DMPROP_PageOptionFlags_110);
  // The attribute waits in the stream for the BeginPage operator that follows. Unlike the branches
  // after it, this one does not return, so the list tests below still run for page 0.
  if (page == 0 && on && (range == 1 || range == 2) && (layout & 0x1) != 0) {
    XlEmitter(pdev).Enum(XlSimplexPageMode::eSimplexFrontSide).Attr(XlAttr::SimplexPageMode);
  } else if (page == 0 && on && range == 0) {
    s->page.duplexPending = 1;
    return;
  } else if (page == 1 && on && (range == 1 || range == 2)) {
    // The range switches duplex on at page 1 only if neither bit 2 nor bit 3 is set. Either way
    // the lists are not consulted for this page.
    if ((sw & 0xC) == 0) s->page.duplexPending = 1;
    return;
  } else if (page == 2 && on && range == 3) {
    s->page.duplexPending = 1;
    return;
  }
  // Bit 2 selects the second numbers of list A, compared with the page itself or, for range 0 or
  // 3, with the page after it: at page 4 an entry whose second number is 5 matches. List B and its
  // first numbers count only when neither of those cases applies.
  if ((sw & 0x4) != 0 && (second == 1 || second == 2)) {
    if (HasSecondPage(pdev, settings_field::DuplexListA, settings_field::DuplexListACount, page, true))
      s->page.duplexPending = 1;
  } else if ((sw & 0x4) != 0 && (range == 0 || range == 3)) {
    if (HasSecondPage(pdev, settings_field::DuplexListA, settings_field::DuplexListACount, page + 1, true))
      s->page.duplexPending = 1;
  } else if ((sw & 0x10) != 0) {
    if (HasSecondPage(pdev, settings_field::DuplexListB, settings_field::DuplexListBCount, page, false))
      s->page.duplexPending = 1;
  }
}

// The paper the page is printed on, in the platform's numbering.
WORD PagePaperCode(const PdlModuleState* s, const DEVMODEW* dm) {
  // Both the page record and the MediaSize attribute take their paper from here, so the two name
  // the same paper.
  return s->modes.formMode == 1 ? static_cast<WORD>(dm != nullptr ? dm->dmPaperSize : 0) : s->modes.paperSourceB;
}

void WriteMediaSize(PDEV* pdev, PdlModuleState* s, const DEVMODEW* dm) {
  const DWORD paper = PagePaperCode(s, dm);
  WORD custom = 0;
  const WORD value = PDL_LookupPaperSizeValue(pdev, paper);
  // Custom paper is recognised by its mapped value, not by its paper code. Any paper that maps to
  // the same value as the user-defined entry is therefore sent with explicit dimensions.
  if (CustomSizeValue(s, &custom) && value == custom) {
    LONG w = 0, h = 0;
    PDL_CustomPaperTenths(pdev, &w, &h);
    XL_WriteXY(pdev, w, h);
    XlEmitter(pdev)
        .Attr(XlAttr::CustomMediaSize)
        .Enum(XlMeasure::eTenthsOfAMillimeter)
        .Attr(XlAttr::CustomMediaSizeUnits);
  } else if (value < 256) {
    // A byte holds values up to 255. A larger one needs the 16-bit form, or 300 would go out as
    // 44.
    XlEmitter(pdev).UByte(static_cast<BYTE>(value)).Attr(XlAttr::MediaSize);
  } else {
    XlEmitter(pdev).UInt16(value).Attr(XlAttr::MediaSize);
  }
}

WORD FormSource(PDEV* pdev) {
  if ((PDL_SettingsValue(pdev, settings_field::SettingsFlags) & 0x800000) != 0) return 7;
  return static_cast<WORD>(PDL_SettingsValue(pdev, settings_field::SheetSource));
}

// Where the page's sheet comes from: the job's tray setting, the form's source, the job's
// default source or the automatic source, as the job's settings and the profile decide.
enum class PageSourceRule { kTraySetting, kDefaultSource, kAutomatic };

// PageSourceCode and WriteMediaSourceAndType each evaluate this rule for the same page, so the
// settings and flags it reads must not change between the two. The automatic source needs both the
// media flag and kGeneralMediaTypeUsed; if either is absent, the default source applies.
PageSourceRule PageSourceRuleOf(PDEV* pdev, const PdlModuleState* s) {
  if (PDL_GetSettingByte(pdev, DMPROP_SpecialPages_319) == 3 && PDL_PageSetupByte(s) == 1)
    return PageSourceRule::kTraySetting;
  const bool fromBlock = (PDL_SettingsValue(pdev, settings_field::MediaFlags) & 0x02) != 0;
  if (!fromBlock || (PDL_GeneralFlags(s) & kGeneralMediaTypeUsed) == 0) return PageSourceRule::kDefaultSource;
  return PageSourceRule::kAutomatic;
}

bool AlternatesMediaType(PDEV* pdev, const PdlModuleState* s) {
  return (PDL_ProfileFlags(s) & kProfileAlternatingMediaType) != 0 &&
         PDL_GetSettingByte(pdev, DMPROP_SpecialPages_319) == 3 && s->modes.formMode != 1;
}

// Gives a source code in the job's numbering, which still has to pass through
// PDL_LookupPaperSourceValue before it is sent. With the automatic rule the result is 4 on a
// profile that alternates media types and 7 otherwise.
WORD PageSourceCode(PDEV* pdev, const PdlModuleState* s) {
  switch (PageSourceRuleOf(pdev, s)) {
    case PageSourceRule::kTraySetting:
      if (s->modes.formMode == 1) return FormSource(pdev);
      return (PDL_SettingsValue(pdev, settings_field::MediaFlags) & 0x02) != 0
                 ? 4
                 : PDL_GetSettingWord(pdev, DMPROP_MediaType_208);
    case PageSourceRule::kDefaultSource: return s->modes.formMode == 1 ? FormSource(pdev) : s->modes.defaultSource;
    case PageSourceRule::kAutomatic: break;
  }
  return AlternatesMediaType(pdev, s) ? 4 : 7;
}

void WriteMediaSourceAndType(PDEV* pdev, PdlModuleState* s) {
  const DWORD flags = PDL_ProfileFlags(s);
  const BYTE general = PDL_GeneralFlags(s);
  const bool alternating = AlternatesMediaType(pdev, s);
  const PageSourceRule rule = PageSourceRuleOf(pdev, s);
  // Reads the source recorded by PDL_SetPagePaperAndSource, which must have run for this page
  // first. The field is signed, and the cast back to WORD restores the original 16 bits before the
  // look-up widens them.
  const WORD code = static_cast<WORD>(s->pageFields.paperSourceId);
  if (rule == PageSourceRule::kTraySetting) {
    XL_SetMediaSource(pdev, PDL_LookupPaperSourceValue(pdev, code));
    // A profile with kProfileMediumComment gets its medium from the comment XL_BeginPageFull
    // writes, so the MediaType attribute is left out.
    if ((general & kGeneralMediaTypeUsed) != 0 && (flags & kProfileMediumComment) == 0) XL_SetMediaType(pdev, 4);
  } else if (rule == PageSourceRule::kDefaultSource) {
    XL_SetMediaSource(pdev, PDL_LookupPaperSourceValue(pdev, code));
    if (alternating) {
      // The toggle flips once for each page begun: from 0 the pages go out as Transparency, Plain,
      // Transparency and so on. The special-page setting is 3 whenever this runs, so
      // XL_SetMediaType does not hold the attribute back.
      XL_SetMediaType(pdev, s->modes.mediaTypeToggle == 0 ? 4 : 2);
      s->modes.mediaTypeToggle = s->modes.mediaTypeToggle == 0 ? 1 : 0;
    }
    if (const ModelOpsTable* ops = PDL_Ops(s)) {
      auto any = MOP_Get<MOPE_MOP_SendsMediaTypeAny>(ops);
      if (any != nullptr && any(pdev) != 0) XL_WriteMediaTypeName(pdev, "Any", 3);
    }
  } else {
    XL_SetMediaSource(pdev, PDL_LookupPaperSourceValue(pdev, code));
    if ((flags & kProfileMediumComment) == 0) XL_SetMediaType(pdev, s->modes.tickets16A);
  }
}

}  // namespace

void XL_WriteMediaTypeName(PDEV* pdev, const char* name, WORD length) {
  // The length precedes the bytes in the stream, so the name needs no terminator but must hold at
  // least that many bytes.
  XlEmitter(pdev).ArrayHead(XlTag::ubyte_array, length);
  XlEmitter(pdev).Data(name, length);
  XlEmitter(pdev).Attr(XlAttr::MediaType);
}

void XL_BeginSession(PDEV* pdev) {
  const WORD q = static_cast<WORD>(PDL_PrintQuality(pdev));
  XlEmitter(pdev).UInt16XY(q, q).Attr(XlAttr::UnitsPerMeasure);
  // The two branches differ only in the ErrorReport attribute, which has to be left out entirely
  // for profiles with this flag. Both end the attribute list with BeginSession.
  if ((PDL_ProfileFlags(PDL_State(pdev)) & kProfileNoErrorReport) == 0) {
    XlEmitter(pdev)
        .Enum(XlMeasure::eInch)
        .Attr(XlAttr::Measure)
        .Enum(XlErrorReport::eBackChAndErrPage)
        .Attr(XlAttr::ErrorReport)
        .Op(XlOp::BeginSession);
  } else {
    XlEmitter(pdev).Enum(XlMeasure::eInch).Attr(XlAttr::Measure).Op(XlOp::BeginSession);
  }
  XlEmitter(pdev)
      .Enum(XlDataSource::eDefault)
      .Attr(XlAttr::SourceType)
      .Enum(XlDataOrg::eBinaryLowByteFirst)
      .Attr(XlAttr::DataOrg)
      .Op(XlOp::OpenDataSource);
}

// Closes in the reverse order of XL_BeginSession: the data source belongs to the session and has
// to be closed before it.
void XL_EndSession(PDEV* pdev) { XlEmitter(pdev).Op(XlOp::CloseDataSource).Op(XlOp::EndSession); }

void XL_CommentMediumId(PDEV* pdev, WORD a, WORD b) {
  // Only a medium without a brand code is translated through the table; otherwise the first code
  // goes out unchanged. The second code is printed first, so 0x12 with 0x1 gives 00010012.
  if (b == 0) a = PDL_MediaCodeTableLookup(pdev, a);
  char text[32];
  std::snprintf(text, sizeof(text), "KYRELSTRING MEDIUMID==%04X%04X", b, a);
  XL_Comment(pdev, text, kMediumCommentChars);
}

void XL_BeginPageFull(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  if ((PDL_ProfileFlags(s) & kProfileMediumComment) != 0 && (PDL_GeneralFlags(s) & kGeneralMediaTypeUsed) != 0) {
    if (PDL_GetSettingByte(pdev, DMPROP_SpecialPages_319) == 3 && PDL_PageSetupByte(s) == 1) {
      // The codes are stored before XL_BeginPage runs because PDL_SetPagePaperAndSource copies
      // them from here into the page record. Taking them later would record the previous page's
      // medium.
      s->modes.tickets16A = static_cast<WORD>(PDL_SettingsValue(pdev, settings_field::TicketMediaType));
      s->modes.tickets16B = static_cast<WORD>(PDL_SettingsValue(pdev, settings_field::TicketBrandMedia));
      XL_CommentMediumId(pdev, s->modes.tickets16A, s->modes.tickets16B);
    } else if ((PDL_SettingsValue(pdev, settings_field::MediaFlags) & 0x02) != 0) {
      XL_CommentMediumId(pdev, s->modes.tickets16A, s->modes.tickets16B);
    }
  }
  XL_BeginPage(pdev);
}

void XL_BeginPage(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  const DWORD colorOutput = PDL_QueryPdevFlag(pdev, kPdevFlagColourOutput);
  const DEVMODEW* dm = PDL_GetPublicDevmode(pdev);
  const SHORT o = dm != nullptr ? dm->dmOrientation : 1;
  // Comes first because it wipes the page state, keeping only the page index and a pending duplex
  // request. Run after DecideDuplex's writes or the page fields' use, it would reset caches in the
  // middle of a page start.
  PDL_ResetPageState(pdev);
  // The sheet's medium, paper and source as the page records and the model's page items name
  // them, before the size is matched: the model's source query decides from the source whether
  // the page may take one of its named sizes.
  PDL_SetPagePaperAndSource(pdev);

  DecideDuplex(pdev, s);

  USHORT orientation = o == 1 ? 0 : 1;
  if (const ModelOpsTable* ops = PDL_Ops(s)) {
    // Portrait is sent as 0 and any other orientation as 1, unless the model has its own mapping.
    // That mapping is given the devmode value, not the 0 or 1 computed above.
    if (auto turn = MOP_Get<MOPE_MOP_XLOrientation>(ops)) orientation = turn(pdev, static_cast<USHORT>(o));
  }
  XlEmitter(pdev).UByte(static_cast<BYTE>(orientation & 0xFF)).Attr(XlAttr::Orientation);

  WriteMediaSize(pdev, s, dm);
  WriteMediaSourceAndType(pdev, s);

  if (colorOutput != 0) {
    XlEmitter(pdev).Enum(s->modes.colorMode == 0 ? XlColorSpace::eGray : XlColorSpace::eRGB).Attr(XlAttr::ColorSpace);
  }
  // The BeginPage operator must end the attribute list exactly once. XL_SetDuplexMode writes it
  // along with the page mode, so it is written here only when nothing is pending.
  if (s->page.duplexPending == 0) {
    XlEmitter(pdev).Op(XlOp::BeginPage);
  } else {
    XL_SetDuplexMode(pdev);
    s->page.duplexPending = 0;
  }
}

void PDL_SetPagePaperAndSource(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  s->pageFields.paperSizeId = static_cast<SHORT>(PagePaperCode(s, PDL_GetPublicDevmode(pdev)));
  s->pageFields.paperSourceId = static_cast<SHORT>(PageSourceCode(pdev, s));
  s->pageFields.mediaId = s->modes.tickets16A;
  s->pageFields.brandMediaId = s->modes.tickets16B;
}

void XL_SetMediaSource(PDEV* pdev, WORD source) {
  if (const ModelOpsTable* ops = PDL_Ops(PDL_State(pdev))) {
    // A model without this operation gets the attribute; one that has it must answer 1.
    auto allowed = MOP_Get<MOPE_MOP_SendsMediaSource>(ops);
    if (allowed != nullptr && allowed(pdev) != 1) return;
  }
  XlEmitter(pdev).UByte(static_cast<BYTE>(source & 0xFF)).Attr(XlAttr::MediaSource);
}

void XL_SetMediaType(PDEV* pdev, WORD type) {
  PdlModuleState* s = PDL_State(pdev);
  // On profiles with this flag the medium is named only while the special-page setting is 3. A
  // return here writes nothing, so the attribute list stays intact.
  if (PDL_GetSettingByte(pdev, DMPROP_SpecialPages_319) != 3 &&
      (PDL_ProfileFlags(s) & kProfileMediaTypeTrayMode3) != 0) {
    return;
  }
  const char* name = MediaTypeNameOf(pdev, type);
  const DWORD n = static_cast<DWORD>(strnlen(name, kMediaNameLimit));
  XL_WriteMediaTypeName(pdev, name, static_cast<WORD>(n));
}

void XL_SetDuplexMode(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  // A bare stream with no request pending states no page mode. In any other case the mode is
  // written out, simplex included.
  if (s->page.duplexPending == 0 && (s->device.headerFlags & kPdlHeaderBareStream) != 0) {
    XlEmitter(pdev).Op(XlOp::BeginPage);
    return;
  }
  s->page.duplexPending = 0;
  const DWORD d = PDL_GetSettingDword(pdev, DMPROP_PageOptionFlags_110);
  const DWORD e = PDL_GetSettingByte(pdev, DMPROP_BindingEdge_301);
  const DWORD f = PDL_GetSettingByte(pdev, DMPROP_PageArrangement_304);
  const BYTE g = PDL_BindingRuleByte(s);
  const SHORT o = PDL_Orientation(pdev);
  // Long and short are handled alike at the end: the mode only separates simplex from duplex, and
  // the binding value carries the edge.
  enum { kSimplex, kDuplexLong, kDuplexShort } mode;
  // Long-edge binding of an upright page is along its vertical edge.
  constexpr XlDuplexPageMode kVertical = XlDuplexPageMode::eDuplexVerticalBinding;
  constexpr XlDuplexPageMode kHorizontal = XlDuplexPageMode::eDuplexHorizontalBinding;
  XlDuplexPageMode binding = kHorizontal;
  if (s->modes.formMode == 1) {
    mode = kSimplex;
  } else if ((d & 0x1) != 0 && f != 2) {
    // Edges 0 and 1 bind long, 2 and 3 short, and anything higher prints simplex. The orientation
    // matters only when the binding rule is 1: edge 0 on a landscape page then gives horizontal
    // binding, and under any other rule vertical.
    if (e <= 1) {
      mode = kDuplexLong;
      binding = g == 1 ? (o == 1 ? kVertical : kHorizontal) : kVertical;
    } else if (e <= 3) {
      mode = kDuplexShort;
      binding = g == 1 ? (o == 1 ? kHorizontal : kVertical) : kHorizontal;
    } else {
      mode = kSimplex;
    }
  } else if ((d & 0x9) != 0) {
    mode = kDuplexShort;
    binding = g == 1 ? (o == 1 ? kHorizontal : kVertical) : kHorizontal;
  } else {
    mode = kSimplex;
  }
  if (mode == kSimplex) {
    XlEmitter(pdev).Enum(XlSimplexPageMode::eSimplexFrontSide).Attr(XlAttr::SimplexPageMode).Op(XlOp::BeginPage);
  } else {
    XlEmitter(pdev).Enum(binding).Attr(XlAttr::DuplexPageMode).Op(XlOp::BeginPage);
  }
}

void XL_StartPageGraphics(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  // The colour mode must be settled before the page begins, since XL_BeginPage picks the
  // ColorSpace attribute from it. Choice 2 follows dmColor; with no devmode, or any other value,
  // the mode stays as it was.
  const BYTE choice = PDL_GetSettingByte(pdev, DMPROP_ColourMode_321);
  if (choice == 0) {
    s->modes.colorMode = 0;
  } else if (choice == 1) {
    s->modes.colorMode = 1;
  } else if (choice == 2) {
    const DEVMODEW* dm = PDL_GetPublicDevmode(pdev);
    if (dm != nullptr && dm->dmColor == 2) s->modes.colorMode = 1;
    if (dm != nullptr && dm->dmColor == 1) s->modes.colorMode = 0;
  }
  // Only index 1 begins a page or an overlay stream, so the caller has to advance the index from
  // the 0 that XL_InitISOCommand leaves at a new job.
  if (s->page.pageIndex == 1) {
    if (s->modes.overlayActive == 0) {
      XL_BeginPageFull(pdev);
    } else {
      PDL_WriteOverlayStreamHeader(pdev);
    }
  } else {
    // Returns to the page's default coordinates, so that the set-up below does not build on
    // transforms already in force.
    XlEmitter(pdev).Op(XlOp::SetPageDefaultCTM);
  }
  // An overlay stream ends its set-up with its header: no origin, scale, colour space or pen is
  // sent for it here.
  if (s->modes.overlayActive != 0) return;
  // GDI was told that the device's (0, 0) lies at the printable area's corner of the sheet; the
  // printer's origin is the sheet's corner until the page origin moves it there.
  s->pageFields.originLeft = s->geometry[0].printable[0].left;
  s->pageFields.originTop = s->geometry[0].printable[0].top;
  if (const ModelOpsTable* ops = PDL_Ops(s)) {
    // The model can adjust the origin only after the geometry's values are stored; called earlier,
    // its changes would be overwritten.
    if (auto origin = MOP_Get<MOPE_MOP_XLPageOrigin>(ops)) origin(pdev);
  }
  XL_SetPageScale(pdev);
  XL_SetColorSpace(pdev);
  if (s->device.jobLanguageKind == kJobLanguageOpaqueSource)
    XL_SetSourceTxMode(pdev, XlTxMode::eOpaque, kSourceTxSelector);
  // A black pen in the page's colour space.
  PDL_SendPenColor(pdev, 0, 0, 0);
}

void XL_EndPage(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  if ((s->device.headerFlags & kPdlHeaderBareStream) != 0) {
    XlEmitter(pdev).Op(XlOp::EndPage);
    return;
  }
  const DWORD finishing = PDL_GetSettingDword(pdev, DMPROP_FinishingFlags_190);
  // Bit 0 makes each page go out once unless the device forces copies; bit 4 does so only if the
  // model reports its option. With bit 0 set and 5 copies asked for, PageCopies is 1.
  bool one = (finishing & 0x1) != 0 && PDL_QueryPdevFlag(pdev, kPdevFlagCopiesForced) == 0;
  if (!one && (finishing & 0x10) != 0) {
    if (const ModelOpsTable* ops = PDL_Ops(s)) {
      auto option = MOP_Get<MOPE_MOP_HasDeviceOption>(ops);
      one = option != nullptr && option(pdev) == 1;
    }
  }
  LONG copies = one ? 1 : PDL_GetCopyCount(pdev);
  // PageCopies is 16-bit: more copies than it holds are capped, not wrapped.
  if (copies > 0xFFFF) copies = 0xFFFF;
  XlEmitter(pdev).UInt16(static_cast<WORD>(copies)).Attr(XlAttr::PageCopies).Op(XlOp::EndPage);
}

BOOL XL_InitISOCommand(PDEV* pdev, BOOL newJob) {
  PdlModuleState* s = PDL_State(pdev);
  if (s->modes.overlayActive != 0) s->modes.ttDownloadMode = 2;
  // The overlays' streams go with the session that opens, except for a job whose pages are
  // flushed one by one (DMPROP_FinishingFlags_190 bit 2) while DMPROP_PageOptionFlags_110 bit 7
  // is clear. Within a job already opened only a form mode of 2 sends them, once.
  if ((PDL_GetSettingDword(pdev, DMPROP_FinishingFlags_190) & 0x4) == 0 ||
      (PDL_GetSettingDword(pdev, DMPROP_PageOptionFlags_110) & 0x80) != 0) {
    const bool opened = (PDL_GetJobStateFlags(pdev) & kJobOpened) != 0;
    const bool bareWithOwnSetup = (s->device.headerFlags & kPdlHeaderBareStream) != 0 && PDL_PjlStyle(s) == 3;
    // The overlays are sent in full at a page boundary, for a job not yet opened, or for a bare
    // stream of PJL style 3. Form mode 1 holds them back.
    if (!newJob || !opened || bareWithOwnSetup) {
      if (s->modes.formMode != 1) PDL_OverlayDefineStreams(pdev);
    } else if (s->modes.formMode == 2 && s->overlay.object != nullptr && s->modes.overlayActive == 0) {
      PDL_OverlayDefineStreams(pdev);
      // Clearing the mode is what limits this to one sending within the opened job.
      s->modes.formMode = 0;
    }
  }
  if (newJob) s->page.pageIndex = 0;
  if (s->device.jobLanguageKind == kJobLanguageOpaqueSource) {
    // This job language starts its pages with an opaque source. A transfer mode is page state and
    // this may run between pages, so forget the cached mode and let the next page state it.
    s->page.transferModes[0] = -1;
    // Must follow the overlay decision above, which still needs to see form mode 2.
    if (s->modes.formMode == 2) s->modes.formMode = 0;
  }
  return TRUE;
}

WORD PDL_LookupPaperSourceValue(PDEV* pdev, DWORD code) {
  const PdlModuleState* s = PDL_State(pdev);
  for (DWORD i = 0; i < PaperSourceEntries(s); ++i) {
    if (s->profile.paperSourceMap[i].BinId == code)
      return static_cast<WORD>(s->profile.paperSourceMap[i].MediaSourceCode);
  }
  // The extra source a printer description may offer is in no model's map. Like the automatic
  // source it leaves the tray to the printer (the job-attribute packets send it with the code of
  // a source nothing was looked up for); as the default source, the default tray would feed
  // whatever it holds.
  if (code == kExtraPaperSource) return PDL_LookupPaperSourceValue(pdev, kAutomaticPaperSource);
  // Reached by codes the map lacks. The look-up for the extra source ends here as well when the
  // map has no automatic source, so it nests only once.
  return 0;
}

// The custom paper is the output paper as it was before a landscape turn.
void PDL_CustomPaperTenths(PDEV* pdev, LONG* width, LONG* height) {
  const PdlPageGeometry& g = PDL_State(pdev)->geometry[1];
  *width = PDL_GeometryPixelsToTenths(pdev, g, g.unturnedWidth);
  *height = PDL_GeometryPixelsToTenths(pdev, g, g.unturnedHeight);
}

void PDL_ResetPageState(PDEV* pdev) {
  PdlModuleState* s = PDL_State(pdev);
  PdlPageState& p = s->page;
  const DWORD pageIndex = p.pageIndex;
  const DWORD duplexPending = p.duplexPending;
  // Everything not saved above is wiped to zero, so the defaults that are not zero have to be set
  // after this line. Losing the page index would stop XL_StartPageGraphics from recognising where
  // a page begins.
  std::memset(&p, 0, sizeof(p));
  p.pageIndex = pageIndex;
  p.duplexPending = duplexPending;
  for (LONG& c : p.cursor) c = -1;
  p.textScale[0] = p.textScale[1] = 1.0f;
  p.textScale[2] = 5.0f;
  p.modeWords[0] = p.modeWords[1] = 2;
  p.fillKind = -1;
  // As in XL_InitISOCommand, -1 stands for no known transfer mode, so the page has to state it
  // again.
  p.transferModes[0] = p.transferModes[1] = -1;
  p.spareWords[0] = p.spareWords[1] = -1;
  for (DWORD& f : p.pageFlags) f = 1;
  // Pen, brush, pattern and raster-operation caches live outside the page state wiped above and
  // need their own reset. Other members of this cache, such as the font and the clip, are left
  // alone here.
  PdlGraphicsCache& g = s->gfx;
  std::memset(g.pen.rgb, 0, sizeof(g.pen.rgb));
  std::memset(g.brush.rgb, 0, sizeof(g.brush.rgb));
  g.pen.kind = g.pen.value = g.pen.patternId = -1;
  g.brush.kind = g.brush.value = g.brush.patternId = -1;
  g.currentPatternId = -1;
  g.ropCache = -1;
}

BOOL PDL_IsNotOne(DWORD value) { return value != 1; }
