// Entries 83 (secure print and the booklet flag), 90 (page order), 91 (sets between job
// offsets), 92 (gutter shift), 94 (QUILLPRINT) and 105 (perfect-binding adjustments).
#include "contracts/config/devmode_items.h"
#include "model/profiles/media_codes.h"
#include "model/profiles/profile_device.h"
#include "model/profiles/ticket_fields.h"
#include "model/profiles/ticket_values.h"
#include "model/profiles/tickets.h"
#include "model/profiles/variant_rows.h"

namespace {

// Writes ticket lines for secure printing, page order, job offset sets, gutter shift, QUILLPRINT
// and perfect binding. Each writer reads its settings afresh and shares no state with the others.
// Page order and the set count are written on each call, whereas gutter, QUILLPRINT and binding
// lines appear only when a setting or a device capability asks for them. Where one line qualifies
// another, as with a secret type and its number, the qualifying line goes first.
constexpr DWORD kCapabilityQuillPrint = 0x40000;  // set by the classes that write the line

void WriteSecurePrint(PDEV* d, bool bookletFlag) {
  // Both the settings flag and a job that is not special are needed. Otherwise the type is NONE
  // and no number line follows.
  if ((TKT_Settings(d, settings_field::SettingsFlags) & 0x2000000) && TKT_SpecialJob(d) != 1) {
    TKT_Line(d, "SECRETTYPE=AUTO");
    // The number goes straight to the formatter: no copy of it is kept here.
    TKT_NumberCrLf(d, "SECRETNUMBER=", TKT_SettingsSigned16(d, settings_field::SecureNumber));
  } else {
    TKT_Line(d, "SECRETTYPE=NONE");
  }
  // The flag line belongs to arrangement 2 and to models whose row asks for it; otherwise the
  // function ends after the secure print lines.
  if (!bookletFlag || TKT_Prop(d, DMPROP_PageArrangement_304, 1) != 2) return;
  const PdlPageFields* page = PRF_Page(d);
  const DWORD mode = page ? page->sizeModeFlag : 0;
  // Mode 0, also used when there are no page fields, gives FALSE. Mode 1 depends on page option
  // bit 0x8, and any other mode gives TRUE.
  const bool booklet = (mode != 0 && mode != 1) || (mode == 1 && (TKT_Prop(d, DMPROP_PageOptionFlags_110, 4) & 0x8));
  TKT_Line(d, booklet ? "BOOKLETFLAG=TRUE" : "BOOKLETFLAG=FALSE");
}

}  // namespace

void PRF_WriteSecurePrintByRow(PDEV* device, VariantRow row) { WriteSecurePrint(device, row.At(0) != 0); }

void PJLEXT_WritePageOrder_C56(PDEV* device) {
  const DWORD order = TKT_Settings(device, settings_field::PageOrder);
  TKT_Line(device, order == 1 ? "PAGEORDER=REVERSE" : order == 3 ? "PAGEORDER=FORWARD" : "PAGEORDER=GENERICOFF");
}

void PJLEXT_WriteShiftNumber_C56(PDEV* device) {
  TKT_NumberCrLf(device, "SHIFTNUMBER=", static_cast<LONG>(TKT_Settings(device, settings_field::SetCount)));
}

void PJLEXT_WriteGutterShift_C56(PDEV* device) {
  // The shift applies to arrangement 2 or to page option bit 0x80000, and needs gutter bit 0x4
  // besides. If either part is missing, nothing is written.
  const bool bound = TKT_Prop(device, DMPROP_PageArrangement_304, 1) == 2 ||
                     (TKT_Prop(device, DMPROP_PageOptionFlags_110, 4) & 0x80000);
  const DWORD flags = TKT_Settings(device, settings_field::GutterFlags);
  if (!bound || !(flags & 0x4)) return;
  // The bits are tested in order, so 0x8 beats 0x10 and 0x10 beats 0x20. With 0x4 alone no line
  // comes out, and only TOTAL is followed by a value.
  if (flags & 0x8) {
    TKT_LineCrLf(device, "GUTTERSHIFT=DEFAULT");
  } else if (flags & 0x10) {
    TKT_LineCrLf(device, "GUTTERSHIFT=PERSHEET");
  } else if (flags & 0x20) {
    TKT_LineCrLf(device, "GUTTERSHIFT=TOTAL");
    LONG v = TKT_SettingsSigned16(device, settings_field::GutterValue);
    // Worked values: 12 becomes (2 + 1) * 5 = 15, 15 stays, and 998 becomes 1000. Testing the cap
    // first keeps larger values from being rounded beyond it.
    if (v >= 1000)
      v = 1000;
    else if (v % 5 != 0)
      v = (v / 5 + 1) * 5;  // up to the printer's 5-unit steps
    TKT_NumberCrLf(device, "GUTTERSHIFTVALUE=", v);
  }
}

void PJLEXT_WriteQuillPrint_C63(PDEV* device) {
  // A device without the capability bit gets no line at all, which differs from the GENERICOFF
  // sent when only the setting is clear.
  if (!(TKT_Private(device, private_field::CapabilityWord) & kCapabilityQuillPrint)) return;
  TKT_LineCrLf(device, (TKT_Settings(device, settings_field::SettingsFlags) & 0x1000000) ? "QUILLPRINT=GENERICON"
                                                                                         : "QUILLPRINT=GENERICOFF");
}

void PJLEXT_WritePBAdjust_C63(PDEV* device) {
  if (!(TKT_Private(device, private_field::FeatureWord) & 0x40) ||
      TKT_Settings(device, settings_field::PerfectBinding) != 1)
    return;
  // One adjustment: the key, the setting it is read from, and the limit handed to PDL_ClampOffset.
  // The lines are sent in table order.
  struct Line {
    const char* key;
    const SettingsField* field;
    LONG limit;
  };
  static constexpr Line kLines[] = {
      {"PBCOVERADJUSTMENTWIDTH=", &settings_field::CoverWidthAdjust, 50},
      {"PBCOVERADJUSTMENTHEIGHT=", &settings_field::CoverHeightAdjust, 50},
      {"PBTRIMANGLEADJUSTMENTTOP=", &settings_field::TrimAngleTop, 100},
      {"PBTRIMANGLEADJUSTMENTBOTTOM=", &settings_field::TrimAngleBottom, 100},
      {"PBTRIMANGLEADJUSTMENTSIDE=", &settings_field::TrimAngleSide, 100},
      {"PBPRINTPOSITIONADJUSTMENT=", &settings_field::PrintPositionAdjust, 50},
      {"PBTRIMPOSITIONADJUSTMENT=", &settings_field::TrimPositionAdjust, 50},
  };
  for (const Line& l : kLines) {
    // The setting is narrowed to a signed 16-bit value before the clamp, so negative adjustments
    // keep their sign.
    TKT_NumberCrLf(device, l.key, PDL_ClampOffset(static_cast<SHORT>(TKT_SettingsSigned16(device, *l.field)), l.limit));
  }
}
