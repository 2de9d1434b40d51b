// Entry 82: tab-stock sheets inserted at given pages.
#include <cstdio>

#include "contracts/config/devmode_items.h"
#include "model/profiles/ticket_fields.h"
#include "model/profiles/ticket_positions.h"
#include "model/profiles/ticket_values.h"
#include "model/profiles/ticket_source_names.h"
#include "model/profiles/tickets.h"
#include "model/profiles/variant_rows.h"

namespace {

void WriteTabSizeLines(PDEV* d) {
  const bool a4 = TKT_Settings(d, settings_field::TabPaperSize) == 9;
  const bool portrait = TKT_Orientation(d) == 1;
  TKT_LineCrLf(d, a4 ? "TABMEDIUMSIZE=A4" : "TABMEDIUMSIZE=LETTER");
  if (a4) {
    TKT_LineCrLf(d, portrait ? "TABCUSTOMWIDTH=2230" : "TABCUSTOMWIDTH=2970");
    TKT_LineCrLf(d, portrait ? "TABCUSTOMHEIGHT=2970" : "TABCUSTOMHEIGHT=2230");
  } else {
    TKT_LineCrLf(d, portrait ? "TABCUSTOMWIDTH=2286" : "TABCUSTOMWIDTH=2794");
    TKT_LineCrLf(d, portrait ? "TABCUSTOMHEIGHT=2794" : "TABCUSTOMHEIGHT=2286");
  }
  TKT_LineCrLf(d, "DOCUMENTMEDIUMTYPE=DEFAULT");
}

// The columns of a tab-insertion variant's row.
constexpr DWORD kTabSourceTable = 0;     // its one table column
constexpr DWORD kTabInsertionId = 0;     // an INSERTIONID line in place of INSERTIONTYPE
constexpr DWORD kTabPositionBlocks = 1;  // the positions in blocks of 20 rather than one line
constexpr DWORD kTabSizeLines = 2;       // the tab size lines when the printer places the image

}  // namespace

void PRF_WriteTabInsertionLinesByRow(PDEV* d, VariantRow row) {
  if (TKT_SpecialJob(d) == 1 || TKT_Prop(d, DMPROP_SpecialPages_319, 1) != 5 ||
      !(TKT_Settings(d, settings_field::InsertFlags) & 0x10)) {
    return;
  }
  const DWORD type = TKT_Settings(d, settings_field::TabType);
  if (type == 0)
    TKT_Line(d, "INSERTIONMODE=BLANK");
  else if (type == 1)
    TKT_Line(d, "INSERTIONMODE=PRINTFRONT");

  const SHORT source = static_cast<SHORT>(TKT_SettingsSigned16(d, settings_field::TabSource));
  char name[kTktSourceNameSize];
  if (TKT_SourceName(row.Table(kTabSourceTable), source, false, name)) {
    char line[48];
    std::snprintf(line, sizeof(line), "INSERTIONSOURCE=%s", name);
    TKT_Line(d, line);
  }

  if (row.At(kTabInsertionId) != 0) {
    char id[9];
    TKT_MediumIdentifier(d, static_cast<USHORT>(TKT_Settings(d, settings_field::TabBrandId)),
                         static_cast<USHORT>(TKT_Settings(d, settings_field::TabMediaKind)), id);
    char line[32];
    std::snprintf(line, sizeof(line), "INSERTIONID=%s", id);
    TKT_LineCrLf(d, line);
  } else {
    TKT_Line(d, "INSERTIONTYPE=TABSTOCK");
  }

  // The shift written here is a local value: the user's setting in the devmode stays as chosen.
  LONG shift = static_cast<LONG>(TKT_Settings(d, settings_field::TabInsertShift));
  const DWORD count = TKT_InsertCount(d, settings_field::TabCount);
  if (count != 0) {
    TKT_WritePositions(
        d, count, 0, row.At(kTabPositionBlocks) != 0 ? TicketPositionForm::kBlocksOf20 : TicketPositionForm::kOneLine);
    if (row.At(kTabSizeLines) != 0 && !(TKT_Settings(d, settings_field::MediaFlags) & 0x100) &&
        (TKT_Private(d, private_field::FeatureWord) & 0x400)) {
      WriteTabSizeLines(d);
      shift = 0;  // the printer places the image on the tab itself
    }
  }
  if (type == 1) TKT_NumberCrLf(d, "TABSHIFT=", shift);
}
