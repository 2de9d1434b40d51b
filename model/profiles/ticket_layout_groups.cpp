// Entries 71 and 72: each group is a fixed sequence of family writers, and the model class picks
// which variant of each family takes part.
#include <cstdio>

#include "contracts/config/devmode_items.h"
#include "model/profiles/ticket_fields.h"
#include "model/profiles/ticket_values.h"
#include "model/profiles/tickets.h"

namespace {

bool MixedSizes(PDEV* d) { return TKT_Settings(d, settings_field::MixedSizeMode) == 1; }
DWORD MediaFlags(PDEV* d) { return TKT_Settings(d, settings_field::MediaFlags); }
DWORD Finishing(PDEV* d) { return TKT_Prop(d, DMPROP_FinishingFlags_190, 4); }
DWORD SpecialPagesMode(PDEV* d) { return TKT_Prop(d, DMPROP_SpecialPages_319, 1); }
DWORD LayoutFlags(PDEV* d) { return TKT_Prop(d, DMPROP_PageOptionFlags_110, 4); }
DWORD BindingEdge(PDEV* d) { return TKT_Prop(d, DMPROP_BindingEdge_301, 1); }
// The page pointer may be null and then gives media 0, which does not match the tab stock code.
// PRF_Page itself still needs a view in the device.
USHORT SheetMedia(PDEV* d) {
  const PdlPageFields* page = PRF_Page(d);
  return page ? page->mediaId : 0;
}

// N is deduced from the braced list at the call, so a list of any length can be written in place.
template <size_t N>
bool OneOf(DWORD v, const DWORD (&list)[N]) {
  for (DWORD x : list)
    if (x == v) return true;
  return false;
}

// ---- Copies, line control, refine, toner reduction ----

void Copies(PDEV* d) {
  // COPIES carries its own full @PJL SET text and goes to the output directly instead of through
  // TKT_Line. The cast makes the argument match %ld, which a variadic call does not convert.
  PRF_Output(d).printText(d, "%s%ld%s", "@PJL SET COPIES=", static_cast<long>(TKT_Copies(d)), "\n");
}

// Zero writes nothing, 1 switches on and every other value switches off. Refine differs: a value
// other than 1 and 2 writes no line there.
void LineControl(PDEV* d) {
  const DWORD v = TKT_Settings(d, settings_field::LineControl);
  if (v == 0) return;
  TKT_Line(d, v == 1 ? "LINECONTROL=GENERICON" : "LINECONTROL=GENERICOFF");
}

void Refine(PDEV* d) {
  const LONG v = TKT_SettingsSigned16(d, settings_field::Refine);
  if (v == 1)
    TKT_Line(d, "REFINE=GENERICON");
  else if (v == 2)
    TKT_Line(d, "REFINE=GENERICOFF");
}

// Writes a line for every value: 2 is on, the rest are off.
void TonerReduction_C20(PDEV* d) {
  TKT_Line(d,
           TKT_Prop(d, DMPROP_QualityOption3_325, 1) == 2 ? "TONERREDUCTION=GENERICON" : "TONERREDUCTION=GENERICOFF");
}

// Unlike TonerReduction_C20, a value such as 0 or 3 writes no line at all.
void TonerReduction_C56(PDEV* d) {
  const DWORD v = TKT_Prop(d, DMPROP_QualityOption3_325, 1);
  if (v == 1)
    TKT_Line(d, "TONERREDUCTION=GENERICOFF");
  else if (v == 2)
    TKT_Line(d, "TONERREDUCTION=GENERICON");
}

// ---- Mixed sizes, slip sheets, folding, punching, saddle stitch, sorting ----

void MixedSize(PDEV* d) {
  // The criterion and the binding are judged separately, so one line can go out without the other.
  // Criterion 4 with binding 2 gives CRITERION=JISB4, then MIXBINDING=LEFTTOP. The criterion is
  // compared as a whole value, so 5 matches neither 1 nor 4.
  if (!MixedSizes(d)) return;
  switch (TKT_Settings(d, settings_field::MixedSizeCriterion)) {
    case 1: TKT_Line(d, "CRITERION=A3"); break;
    case 4: TKT_Line(d, "CRITERION=JISB4"); break;
    case 8: TKT_Line(d, "CRITERION=LEDGER"); break;
    case 16: TKT_Line(d, "CRITERION=LEGAL"); break;
    default: break;
  }
  const DWORD binding = TKT_Settings(d, settings_field::MixedSizeBinding);
  if (binding == 1)
    TKT_Line(d, "MIXBINDING=TOPLEFT");
  else if (binding == 2)
    TKT_Line(d, "MIXBINDING=LEFTTOP");
}

// States the off case too, where the insertion writer sends its SLIPSHEET line only when the bit
// is set.
void SeparatorSheet(PDEV* d) {
  TKT_Line(d, (TKT_Prop(d, DMPROP_SourceFlags_200, 4) & 0x1) ? "SLIPSHEET=GENERICON" : "SLIPSHEET=GENERICOFF");
}

void ZFold(PDEV* d) {
  if (!(Finishing(d) & 0x40)) return;
  bool write;
  // A mixed job is judged by its criterion and not by the output paper: 1, 4 and 8 write the line,
  // 16 does not, although MixedSize accepts it.
  if (MixedSizes(d)) {
    write = OneOf(TKT_Settings(d, settings_field::MixedSizeCriterion), {1, 4, 8});
  } else {
    write = OneOf(TKT_Prop(d, DMPROP_OutputPaperKind_116, 2), {3, 4, 8, 12, 17});
  }
  if (write) TKT_Line(d, "ZFOLD=GENERICON");
}

// ZFOLD comes first: with finishing bit 0x40 set, the paper is not checked and the CFOLD settings
// are not read. At most one fold line goes out.
void Fold_C56(PDEV* d) {
  if (Finishing(d) & 0x40) {
    TKT_Line(d, "ZFOLD=GENERICON");
    return;
  }
  if (TKT_Settings(d, settings_field::FoldMode) != 1) return;
  // The fold kind counts only with feature bit 0x1000; without it the generic word is sent
  // whatever kind is set.
  if (!(TKT_Private(d, private_field::FeatureWord) & 0x1000)) {
    TKT_Line(d, "CFOLD=GENERICON");
    return;
  }
  switch (TKT_Settings(d, settings_field::FoldKind)) {
    case 2: TKT_Line(d, "CFOLD=REVERSEIN"); break;
    case 4: TKT_Line(d, "CFOLD=OBVERSEIN"); break;
    case 8: TKT_Line(d, "CFOLD=OBVERSEOUT"); break;
    // Every kind other than 2, 4 and 8 ends here, zero included.
    default: TKT_Line(d, "CFOLD=REVERSEOUT"); break;
  }
}

// Each path writes exactly one PUNCH line, so a combination that does not qualify is sent as
// GENERICOFF rather than left out.
void Punch(PDEV* d, bool paperSizeTest) {
  if (!(Finishing(d) & 0x20)) {
    TKT_Line(d, "PUNCH=GENERICOFF");
    return;
  }
  const DWORD edge = BindingEdge(d);
  if (MixedSizes(d)) {
    // A mixed job gets TOP or nothing. The edge only has to lie in 0 to 3 and does not pick the
    // side: binding 1, criterion 8 and edge 0 still give PUNCH=TOP.
    const bool top = TKT_Settings(d, settings_field::MixedSizeBinding) == 1 &&
                     OneOf(TKT_Settings(d, settings_field::MixedSizeCriterion), {1, 4, 8, 16}) && edge <= 3;
    TKT_Line(d, top ? "PUNCH=TOP" : "PUNCH=GENERICOFF");
    return;
  }
  // Reached by unmixed jobs only. Punch_C56 skips the size test, so there the edge alone decides.
  if (paperSizeTest && !OneOf(TKT_PaperSizeAsLetter(d), {1, 3, 4, 5, 8, 9, 12, 13, 17})) {
    TKT_Line(d, "PUNCH=GENERICOFF");
    return;
  }
  // Indexed by the binding edge, so the order is fixed: 0 left, 1 right, 2 top, 3 bottom.
  static constexpr const char* kByEdge[] = {"PUNCH=LEFT", "PUNCH=RIGHT", "PUNCH=TOP", "PUNCH=BOTTOM"};
  TKT_Line(d, edge <= 3 ? kByEdge[edge] : "PUNCH=GENERICOFF");
}

void Punch_C20(PDEV* d) { Punch(d, true); }
void Punch_C56(PDEV* d) { Punch(d, false); }

void SaddleStitch(PDEV* d, bool legalWithFeature) {
  if (!(TKT_Prop(d, DMPROP_LayoutFlags_130, 4) & 0x1)) return;
  const DWORD size = TKT_PaperSizeAsLetter(d);
  bool write;
  // The layout bits choose which sizes qualify. Size 9 passes in both lists, 8 only with one of
  // the bits set, 11 only with both clear. Size 5 needs a layout bit, the C21 form and capability
  // bit 0x400 together.
  if (LayoutFlags(d) & (0x8 | 0x80000)) {
    write = OneOf(size, {1, 3, 4, 8, 9, 12, 17}) ||
            (legalWithFeature && size == 5 && (TKT_Private(d, private_field::CapabilityWord) & 0x400));
  } else {
    write = OneOf(size, {1, 6, 9, 11, 13});
  }
  if (write) TKT_Line(d, "STAPLE=SADDLESTITCH");
}

void SaddleStitch_C20(PDEV* d) { SaddleStitch(d, false); }
void SaddleStitch_C21(PDEV* d) { SaddleStitch(d, true); }

// The order of the tests is the precedence: bit 0x1 before 0x100 before 0x10, and the crossed form
// before the plain one. Finishing 0x181 therefore gives CROSSSORT, not CROSSGROUP, and 0x80 alone
// gives no line.
void SorterMode(PDEV* d, bool c40) {
  const DWORD f = Finishing(d);
  const DWORD s = TKT_Settings(d, settings_field::SettingsFlags);
  // Matters to the C40 form only: finishing 0x1 with this bit clear gives SORTWOSHIFT there and
  // GENERICON in the C20 form. Settings bit 0x4000 turns plain grouping off in both forms, but a
  // crossed group has already been chosen by then.
  const bool shift = (s & 0x400000) != 0;
  const char* line = nullptr;
  if ((f & 0x1) && (f & 0x80))
    line = "SORTERMODE=CROSSSORT";
  else if (f & 0x1)
    line = !c40 || shift ? "SORTERMODE=GENERICON" : "SORTERMODE=SORTWOSHIFT";
  else if ((f & 0x100) && (f & 0x80))
    line = "SORTERMODE=CROSSGROUP";
  else if ((f & 0x100) && (s & 0x4000))
    line = "SORTERMODE=GENERICOFF";
  else if (f & 0x100)
    line = !c40 || shift ? "SORTERMODE=GROUP" : "SORTERMODE=GROUPWOSHIFT";
  else if (f & 0x10)
    line = c40 ? "SORTERMODE=SORTWOSHIFT" : "SORTERMODE=GENERICON";
  if (line) TKT_Line(d, line);
}

void SorterMode_C20(PDEV* d) { SorterMode(d, false); }
void SorterMode_C40(PDEV* d) { SorterMode(d, true); }

// ---- Image shift and tab shift ----

enum class ShiftVariant { kC20, kC21, kC40 };

// Works in three steps: tab stock forces 0, the layout conditions keep or clear the margin, and
// the edge gives an unmixed job its sign. A line is written on every path, zero included.
void ImageShift(PDEV* d, ShiftVariant variant) {
  LONG margin = static_cast<LONG>(TKT_Prop(d, DMPROP_BindingMargin_302, 1));
  const bool mixed = MixedSizes(d);
  const DWORD layoutFlags = LayoutFlags(d);
  const DWORD special = SpecialPagesMode(d);
  const auto write = [d](LONG v) { TKT_Number(d, "IMAGESHIFT=", v); };

  // C20 has no tab stock exit. For the others, either the current sheet is tab stock with media
  // flag 0x2 and no special-pages mode, or mode 5 runs with insert flag 0x10.
  if (variant != ShiftVariant::kC20) {
    const bool tabSheets = (MediaFlags(d) & 0x2) && special == 0 && SheetMedia(d) == kTktTabStockMedia;
    const bool tabInsertion = special == 5 && (TKT_Settings(d, settings_field::InsertFlags) & 0x10);
    if (tabSheets || tabInsertion) {
      write(0);
      return;
    }
  }
  const DWORD pageLayout = TKT_Prop(d, DMPROP_PageArrangement_304, 1);
  // The margin survives in a mixed job whose arrangement is not 2, or when layout bit 0x800 is
  // set. For an unmixed job that bit is the only way.
  if (!((pageLayout != 2 && margin != 0 && mixed) || (layoutFlags & 0x800))) margin = 0;
  // A further condition while layout bit 0x1 is clear: C21 wants a mixed job and a device level
  // other than 0 and 1, C40 just a mixed job, C20 nothing more. An unmixed C21 or C40 job thus
  // needs 0x1 and 0x800 together for a shift other than 0.
  if (!(layoutFlags & 0x1)) {
    if (variant == ShiftVariant::kC21) {
      const SHORT level = PRF_DeviceLevel(d);
      if (!(mixed && level != 0 && level != 1)) margin = 0;
    } else if (variant == ShiftVariant::kC40) {
      if (!mixed) margin = 0;
    }
  }
  LONG v = 10 * margin;
  // A mixed job keeps the sign it has; the edge, orientation and N-up are not looked at.
  if (!mixed) {
    const DWORD edge = BindingEdge(d);
    // Edges 2 and 3 are the ones Punch words as TOP and BOTTOM.
    const bool sideEdge = edge == 2 || edge == 3;
    // With an unmixed margin of 5, v is 50; edge 1 makes it -50 in either orientation, edges 2 and
    // 3 only in orientation 2.
    if (edge == 1 || (sideEdge && TKT_Orientation(d) == 2)) v = -v;
    const PdlPageFields* page = PRF_Page(d);
    const DWORD selector = TKT_Prop(d, DMPROP_NupSelector_305, 1);
    // A second flip, which can undo the first: at edge 2 and orientation 2, -50 becomes 50 again,
    // while orientation 1 goes from 50 to -50. It needs an N-up layout with a zero size-mode word.
    if (page && page->nupLayout != 0 && page->sizeModeFlag == 0 && OneOf(selector, {0, 2, 3}) && sideEdge) v = -v;
  }
  write(v);
}

void ImageShift_C20(PDEV* d) { ImageShift(d, ShiftVariant::kC20); }
void ImageShift_C21(PDEV* d) { ImageShift(d, ShiftVariant::kC21); }
void ImageShift_C40(PDEV* d) { ImageShift(d, ShiftVariant::kC40); }

// The type and brand settings of one selection. They are field descriptors, not values, so a
// setting is read only when JobUsesTabStock reaches its pair.
struct MediaPair {
  const SettingsField* type;
  const SettingsField* brand;
};

// The media selections that decide whether the job uses tab stock, by special-pages mode.
bool JobUsesTabStock(PDEV* d, bool withBrands) {
  // Mode 1 leaves out selection 2, which mode 2 includes. The counts set below must follow the
  // lengths of these two tables.
  static constexpr MediaPair kMode1[] = {{&settings_field::MediaType1, &settings_field::MediaBrand1},
                                         {&settings_field::MediaType4, &settings_field::MediaBrand4},
                                         {&settings_field::MediaType3, &settings_field::MediaBrand3}};
  static constexpr MediaPair kMode2[] = {{&settings_field::MediaType1, &settings_field::MediaBrand1},
                                         {&settings_field::MediaType2, &settings_field::MediaBrand2},
                                         {&settings_field::MediaType4, &settings_field::MediaBrand4},
                                         {&settings_field::MediaType3, &settings_field::MediaBrand3}};
  const auto isTab = [d, withBrands](USHORT type, USHORT brand) {
    // Without brands the media code 0x16 alone decides and the brand read by the caller is
    // ignored; with brands the pair goes to the tab stock test.
    return withBrands ? TKT_IsTabStock(d, type, brand) != FALSE : type == kTktTabStockMedia;
  };
  const DWORD mode = SpecialPagesMode(d);
  const MediaPair* pairs = mode == 1 ? kMode1 : mode == 2 ? kMode2 : nullptr;
  const size_t count = mode == 1 ? 3 : mode == 2 ? 4 : 0;
  // In every other mode the current sheet stands for the job.
  if (!pairs) return isTab(SheetMedia(d), TKT_BrandMediaId(d));
  for (size_t i = 0; i < count; ++i) {
    // One tab stock selection is enough, even when the current sheet is plain.
    if (isTab(static_cast<USHORT>(TKT_Settings(d, *pairs[i].type)),
              static_cast<USHORT>(TKT_Settings(d, *pairs[i].brand))))
      return true;
  }
  return false;
}

void TabShift_C21(PDEV* d) {
  // Media flag 0x2, which Interleave also takes as choice by type, is tested first, so the
  // selections are not read without it.
  if (!(MediaFlags(d) & 0x2) || !JobUsesTabStock(d, false)) return;
  TKT_Number(d, "TABSHIFT=", static_cast<LONG>(TKT_Settings(d, settings_field::TabShift)));
}

void TabShift_C63(PDEV* d) {
  const DWORD mediaFlags = MediaFlags(d);
  if (!(mediaFlags & 0x2) || !JobUsesTabStock(d, true)) return;
  // The plain shift is sent when media flag 0x200 is set or feature bit 0x400 is clear. Otherwise
  // the size of the tab medium is described and the shift goes out as 0.
  if ((mediaFlags & 0x200) || !(TKT_Private(d, private_field::FeatureWord) & 0x400)) {
    TKT_Number(d, "TABSHIFT=", static_cast<LONG>(TKT_Settings(d, settings_field::TabShift)));
    return;
  }
  // Paper 9 is A4; every other paper number is described as LETTER.
  const bool a4 = TKT_Settings(d, settings_field::TabMediumPaper) == 9;
  const bool portrait = TKT_Orientation(d) == 1;
  TKT_LineCrLf(d, a4 ? "TABMEDIUMSIZE=A4" : "TABMEDIUMSIZE=LETTER");
  // The figures fit tenths of a millimetre. A4 is 297 mm long, and 2230 is its 210 mm width plus
  // 13 mm; for letter, 2794 is 11 inches and 2286 is 9, half an inch over its width. An
  // orientation other than 1 swaps width and height.
  if (a4) {
    TKT_LineCrLf(d, portrait ? "TABCUSTOMWIDTH=2230" : "TABCUSTOMWIDTH=2970");
    TKT_LineCrLf(d, portrait ? "TABCUSTOMHEIGHT=2970" : "TABCUSTOMHEIGHT=2230");
  } else {
    TKT_LineCrLf(d, portrait ? "TABCUSTOMWIDTH=2286" : "TABCUSTOMWIDTH=2794");
    TKT_LineCrLf(d, portrait ? "TABCUSTOMHEIGHT=2794" : "TABCUSTOMHEIGHT=2286");
  }
  TKT_Number(d, "TABSHIFT=", 0);
}

// ---- Interleaved sheets ----

const char* InterleaveMediaWord(USHORT type, bool letterhead1) {
  // A type with no word of its own, such as 5, goes out as PAPER. The flag affects type 10 alone.
  switch (type) {
    case 3: return "HEAVY";
    case 4: return "TRANSPARENCY";
    case 9: return "RECYCLED";
    case 10: return letterhead1 ? "LETTERHEAD1" : "LETTERHEAD";
    case 12: return "LABELS";
    case 13: return "CARDSTOCK";
    case 14: return "TRANSLUCENT";
    case 17: return "COLOR";
    case 18: return "BOND";
    case 21: return "PREPUNCHED";
    case 22: return "TABSTOCK";
    default: return "PAPER";
  }
}

enum class TrayTable { kA, kB, kC };

// One source number can mean a different tray in each table: 4 is TRAY1 in a and b but AUTO in c,
// and 266 is AUTO in a but TRAY6 in b and c. An unlisted source gives AUTO.
const char* InterleaveTray(DWORD source, TrayTable table) {
  struct Row {
    DWORD source;
    const char* a;
    const char* b;
    const char* c;
  };
  static constexpr Row kRows[] = {
      {1, "TRAY2", "TRAY2", "TRAY1"},  {2, "TRAY4", "TRAY4", "TRAY3"},   {3, "TRAY3", "TRAY3", "TRAY2"},
      {4, "TRAY1", "TRAY1", "AUTO"},   {264, "TRAY5", "TRAY5", "TRAY4"}, {265, "TRAY6", "TRAY6", "TRAY5"},
      {266, "AUTO", "TRAY6", "TRAY6"}, {267, "AUTO", "AUTO", "TRAY7"},
  };
  for (const Row& r : kRows) {
    if (r.source == source) return table == TrayTable::kA ? r.a : table == TrayTable::kB ? r.b : r.c;
  }
  return "AUTO";
}

void InterleaveSource(PDEV* d, TrayTable table) {
  char line[64];
  std::snprintf(line, sizeof(line), "INTERLEAVESOURCE=%s",
                InterleaveTray(TKT_Prop(d, DMPROP_InterleaveSourceId_205, 2), table));
  TKT_Line(d, line);
}

enum class InterleaveVariant { kC20, kC26, kC27, kC63, kC64 };

void Interleave(PDEV* d, InterleaveVariant variant) {
  const ModelProfile* profile = PRF_Profile(d);
  // With no profile, or a style other than 1, not even the GENERICOFF line is written.
  if (!profile || !profile->general || profile->general->interleaveStyle != 1) return;
  if (SpecialPagesMode(d) != 3) {
    TKT_Line(d, "INTERLEAVE=GENERICOFF");
    return;
  }
  TKT_Line(d, (TKT_Prop(d, DMPROP_SourceFlags_200, 4) & 0x2) ? "INTERLEAVE=PRINT" : "INTERLEAVE=BLANK");
  // Chosen by type, the sheet leaves its tray to AUTO and the medium is named where the variant
  // can do so; otherwise the tray is named and the medium is not.
  const bool byType = (MediaFlags(d) & 0x2) != 0;
  const USHORT type = static_cast<USHORT>(TKT_Settings(d, settings_field::InterleaveMediaType));
  switch (variant) {
    // C26 has no line for the medium, so the type that was read does not reach its output.
    case InterleaveVariant::kC26:
      if (byType)
        TKT_Line(d, "INTERLEAVESOURCE=AUTO");
      else
        InterleaveSource(d, TrayTable::kC);
      return;
    case InterleaveVariant::kC63:
      // C63 sends an identifier made from brand and type in place of the media word, and sends it
      // before the source line.
      if (byType) {
        char id[9];
        TKT_MediumIdentifier(d, static_cast<USHORT>(TKT_Settings(d, settings_field::InterleaveMediaBrand)), type, id);
        PRF_Output(d).printText(d, "%s%s%s\n", kTicketPrefix, "INTERLEAVEID=", id);
        TKT_Line(d, "INTERLEAVESOURCE=AUTO");
      } else {
        InterleaveSource(d, TrayTable::kB);
      }
      return;
    default:
      // C20, C27 and C64 meet here. C64 differs in the word for type 10, and C20 in using tray
      // table a where the others use b.
      if (byType) {
        char line[64];
        std::snprintf(line, sizeof(line), "INTERLEAVEMEDIA=%s",
                      InterleaveMediaWord(type, variant == InterleaveVariant::kC64));
        TKT_Line(d, line);
        TKT_Line(d, "INTERLEAVESOURCE=AUTO");
      } else {
        InterleaveSource(d, variant == InterleaveVariant::kC20 ? TrayTable::kA : TrayTable::kB);
      }
      return;
  }
}

void Interleave_C20(PDEV* d) { Interleave(d, InterleaveVariant::kC20); }
void Interleave_C26(PDEV* d) { Interleave(d, InterleaveVariant::kC26); }
void Interleave_C27(PDEV* d) { Interleave(d, InterleaveVariant::kC27); }
void Interleave_C63(PDEV* d) { Interleave(d, InterleaveVariant::kC63); }
void Interleave_C64(PDEV* d) { Interleave(d, InterleaveVariant::kC64); }

// ---- Output bin ----

void OutputBinLine(PDEV* d, const char* word) {
  char line[48];
  std::snprintf(line, sizeof(line), "OUTPUTBIN=%s", word);
  TKT_Line(d, line);
}

DWORD OutputBin(PDEV* d) { return TKT_Settings(d, settings_field::OutputBin); }

// Has its own bin numbers: bin 4 is AUTO here but FINISHER1 in FinisherBinsC46, and bin 1 the
// other way round.
void OutputBin_C40(PDEV* d) {
  const DWORD bin = OutputBin(d);
  OutputBinLine(d, bin == 1 ? "FINISHER1" : bin == 2 ? "FINISHER2" : "AUTO");
}

const char* FinisherBinsC46(DWORD bin) {
  return bin == 4 ? "FINISHER1" : bin == 10 ? "FINISHER2" : bin == 11 ? "FINISHER3" : "AUTO";
}

// The chosen bin counts only with finisher code 0x12 or 0x13; under another code even bin 4 gives
// AUTO. OutputBin_C64 uses the same mapping without this test.
void OutputBin_C46(PDEV* d) {
  const DWORD kind = TKT_Private(d, private_field::FinisherCode);
  OutputBinLine(d, kind == 0x12 || kind == 0x13 ? FinisherBinsC46(OutputBin(d)) : "AUTO");
}

void OutputBin_C64(PDEV* d) { OutputBinLine(d, FinisherBinsC46(OutputBin(d))); }

void OutputBin_C56(PDEV* d) {
  const char* word = nullptr;
  switch (OutputBin(d)) {
    // Bin 4 depends on accessory bit 0x80: set gives SAMPLETRAY1, clear gives FINISHER1.
    case 4: word = ((TKT_Private(d, private_field::AccessoryFlags) & 0xFF) & 0x80) ? "SAMPLETRAY1" : "FINISHER1"; break;
    case 7:
    case 18: word = "SAMPLETRAY1"; break;
    case 9:
    case 17: word = "FINISHER2"; break;
    case 13: word = "FINISHER3"; break;
    case 16: word = "FINISHER1"; break;
    case 19: word = "STACKERTRAY1"; break;
    default: {
      // An unlisted bin becomes FINISHER1 only when device variant 5, insert flag 0x10 and
      // finishing bit 0x20, the one Punch tests, all hold.
      const bool tabFinisher = TKT_Private(d, private_field::DeviceVariant) == 5 &&
                               (TKT_Settings(d, settings_field::InsertFlags) & 0x10) && (Finishing(d) & 0x20);
      word = tabFinisher ? "FINISHER1" : "AUTO";
      break;
    }
  }
  OutputBinLine(d, word);
}

using Family = void (*)(PDEV*);

// The families run in array order, so the order in a table is the order of the lines sent. Each
// gets just the device and decides for itself whether to write.
template <size_t N>
void RunGroup(PDEV* d, const Family (&families)[N]) {
  for (Family f : families) f(d);
}

// A suffix on a family names a variant, not the group's class: C34 takes Interleave_C20 with
// ImageShift_C21. A change to one variant therefore reaches every group that lists it.
constexpr Family kLayoutC20[] = {MixedSize, Interleave_C20, ImageShift_C20, Refine, LineControl, TonerReduction_C20};
constexpr Family kLayoutC34[] = {MixedSize, Interleave_C20, ImageShift_C21, Refine, LineControl, TonerReduction_C20};
constexpr Family kLayoutC21[] = {MixedSize,    Interleave_C20, ImageShift_C21,    Refine,
                                 TabShift_C21, LineControl,    TonerReduction_C20};
// The shortest layout list: no mixed-size, shift or line-control family.
constexpr Family kLayoutC26[] = {Interleave_C26, Refine, TonerReduction_C20};
constexpr Family kLayoutC27[] = {MixedSize,    Interleave_C27, ImageShift_C21,    Refine,
                                 TabShift_C21, LineControl,    TonerReduction_C20};
// From this list on, the output bin line belongs to the layout group. The C21 and C34 finishing
// groups write it themselves, so running one of those with this group would send OUTPUTBIN twice.
constexpr Family kLayoutC40[] = {MixedSize,    Interleave_C27, ImageShift_C40,     Refine,
                                 TabShift_C21, LineControl,    TonerReduction_C20, OutputBin_C40};
constexpr Family kLayoutC46[] = {MixedSize,    Interleave_C27, ImageShift_C40,     Refine,
                                 TabShift_C21, LineControl,    TonerReduction_C20, OutputBin_C46};
constexpr Family kLayoutC56[] = {MixedSize,    Interleave_C27, ImageShift_C40,     Refine,
                                 TabShift_C21, LineControl,    TonerReduction_C56, OutputBin_C56};
constexpr Family kLayoutC63[] = {MixedSize,    Interleave_C63, ImageShift_C40,     Refine,
                                 TabShift_C63, LineControl,    TonerReduction_C56, OutputBin_C56};
constexpr Family kLayoutC64[] = {MixedSize,    Interleave_C64, ImageShift_C40,     Refine,
                                 TabShift_C21, LineControl,    TonerReduction_C56, OutputBin_C64};
// Same as C63 except for the output bin. These two lists pair Interleave_C63 with TabShift_C63,
// the variants that take brands into account.
constexpr Family kLayoutC73[] = {MixedSize,    Interleave_C63, ImageShift_C40,     Refine,
                                 TabShift_C63, LineControl,    TonerReduction_C56, OutputBin_C64};

constexpr Family kFinishingC20[] = {Copies, SorterMode_C20, Punch_C20, SaddleStitch_C20};
constexpr Family kFinishingC34[] = {Copies, SorterMode_C20, Punch_C20, SaddleStitch_C20, OutputBin_C40};
constexpr Family kFinishingC21[] = {Copies,         SorterMode_C20,   Punch_C20,    ZFold,
                                    SeparatorSheet, SaddleStitch_C21, OutputBin_C40};
// The one finishing list without Copies and without a punch line.
constexpr Family kFinishingC26[] = {SorterMode_C20, SaddleStitch_C20};
constexpr Family kFinishingC40[] = {Copies, SorterMode_C40, Punch_C20, ZFold, SeparatorSheet, SaddleStitch_C21};
// Fold_C56 stands in for ZFold, and there is no separator-sheet line.
constexpr Family kFinishingC56[] = {Copies, SorterMode_C40, Punch_C56, Fold_C56, SaddleStitch_C21};

}  // namespace

// Class 15 writes its job-offset line in place of a layout group.
void PJLEXT_WriteLayoutGroup_C15(PDEV* device) { PJL_WriteJobOffset(device); }
// An entry only binds its table to RunGroup, so a change to what a class writes belongs in the
// table.
void PJLEXT_WriteLayoutGroup_C20(PDEV* device) { RunGroup(device, kLayoutC20); }
void PJLEXT_WriteLayoutGroup_C21(PDEV* device) { RunGroup(device, kLayoutC21); }
void PJLEXT_WriteLayoutGroup_C26(PDEV* device) { RunGroup(device, kLayoutC26); }
void PJLEXT_WriteLayoutGroup_C27(PDEV* device) { RunGroup(device, kLayoutC27); }
void PJLEXT_WriteLayoutGroup_C34(PDEV* device) { RunGroup(device, kLayoutC34); }
void PJLEXT_WriteLayoutGroup_C40(PDEV* device) { RunGroup(device, kLayoutC40); }
void PJLEXT_WriteLayoutGroup_C46(PDEV* device) { RunGroup(device, kLayoutC46); }
void PJLEXT_WriteLayoutGroup_C56(PDEV* device) { RunGroup(device, kLayoutC56); }
void PJLEXT_WriteLayoutGroup_C63(PDEV* device) { RunGroup(device, kLayoutC63); }
void PJLEXT_WriteLayoutGroup_C64(PDEV* device) { RunGroup(device, kLayoutC64); }
void PJLEXT_WriteLayoutGroup_C73(PDEV* device) { RunGroup(device, kLayoutC73); }

void PJLEXT_WriteFinishingGroup_C20(PDEV* device) { RunGroup(device, kFinishingC20); }
void PJLEXT_WriteFinishingGroup_C21(PDEV* device) { RunGroup(device, kFinishingC21); }
void PJLEXT_WriteFinishingGroup_C26(PDEV* device) { RunGroup(device, kFinishingC26); }
void PJLEXT_WriteFinishingGroup_C34(PDEV* device) { RunGroup(device, kFinishingC34); }
void PJLEXT_WriteFinishingGroup_C40(PDEV* device) { RunGroup(device, kFinishingC40); }
void PJLEXT_WriteFinishingGroup_C56(PDEV* device) { RunGroup(device, kFinishingC56); }
