// Entries 80 (covers) and 81 (inserted sheets).
#include <cstdio>

#include "contracts/config/devmode_items.h"
#include "model/profiles/ticket_fields.h"
#include "model/profiles/ticket_positions.h"
#include "model/profiles/ticket_values.h"
#include "model/profiles/ticket_source_names.h"
#include "model/profiles/tickets.h"
#include "model/profiles/variant_rows.h"

namespace {

constexpr const char* kModeWords[] = {"BLANK", "PRINTFRONT", "PRINTBACK", "PRINTBOTH"};

bool PerfectBinding(PDEV* d) { return TKT_Settings(d, settings_field::PerfectBinding) == 1; }

// The line is cut at 63 characters, key included, rather than running past the buffer.
void KeyWord(PDEV* d, const char* key, const char* word) {
  char line[64];
  std::snprintf(line, sizeof(line), "%s%s", key, word);
  TKT_Line(d, line);
}

// No line is written when TKT_SourceName returns false, so a mode line can stand without its
// source line.
void Source(PDEV* d, const char* key, const SettingsField& field, const VariantTable& table) {
  const SHORT word = static_cast<SHORT>(TKT_SettingsSigned16(d, field));
  char name[kTktSourceNameSize];
  if (TKT_SourceName(table, word, PerfectBinding(d), name)) KeyWord(d, key, name);
}

// The two flag bits are independent: 0x3 writes both covers, front first. A special job writes
// neither.
void WriteCovers(PDEV* d, const VariantTable& table) {
  if (TKT_SpecialJob(d) == 1) return;
  const DWORD flags = TKT_Settings(d, settings_field::InsertFlags);
  const auto cover = [d, table](const char* modeKey, const SettingsField& modeField, const char* sourceKey,
                                const SettingsField& sourceField) {
    const DWORD mode = TKT_Settings(d, modeField);
    // The mode indexes kModeWords, so the bound is required; a value above 3 goes out as BLANK.
    KeyWord(d, modeKey, mode <= 3 ? kModeWords[mode] : "BLANK");
    Source(d, sourceKey, sourceField, table);
  };
  if (flags & 0x1)
    cover("FRONTCOVERMODE=", settings_field::FrontCoverMode, "FRONTCOVERSOURCE=", settings_field::FrontCoverSource);
  if (flags & 0x2)
    cover("BACKCOVERMODE=", settings_field::BackCoverMode, "BACKCOVERSOURCE=", settings_field::BackCoverSource);
}

// What varies between the model rows of entry 81. PRF_WriteInsertionByRow fills it by position, so
// the member order must match the braces there.
struct InsertionVariant {
  bool insertionId;  // INSERTIONID line in place of INSERTIONTYPE
  TicketPositionForm positions;
  bool slipSheet;
  VariantTable sourceA;
  VariantTable sourceB;
};

void WriteInsertion(PDEV* d, const InsertionVariant& v) {
  if (TKT_SpecialJob(d) == 1) return;
  const DWORD flags = TKT_Settings(d, settings_field::InsertFlags);
  if (TKT_Prop(d, DMPROP_SpecialPages_319, 1) == 5 && !(flags & 0x10)) {
    const bool groupA = (flags & 0x4) != 0;
    // Group A wins when both bits are set: flags 0xC write the mode, source and positions of group
    // A alone.
    const bool groupB = !groupA && (flags & 0x8);
    if (v.insertionId) {
      char id[9];
      TKT_MediumIdentifier(d, TKT_BrandMediaId(d), static_cast<USHORT>(TKT_Settings(d, settings_field::MediaType4)),
                           id);
      char line[32];
      std::snprintf(line, sizeof(line), "INSERTIONID=%s", id);
      TKT_LineCrLf(d, line);
    }
    if (!groupA && !groupB) {
      TKT_Line(d, "INSERTIONMODE=BLANK");
    } else {
      const DWORD mode = TKT_Settings(d, groupA ? settings_field::InsertTypeA : settings_field::InsertTypeB);
      // A mode above 3 leaves this line out, where WriteCovers falls back to BLANK; the source and
      // position lines still follow.
      if (mode <= 3) KeyWord(d, "INSERTIONMODE=", kModeWords[mode]);
      Source(d, "INSERTIONSOURCE=", groupA ? settings_field::InsertSourceA : settings_field::InsertSourceB,
             groupA ? v.sourceA : v.sourceB);
      if (!v.insertionId) TKT_Line(d, "INSERTIONTYPE=AUTO");
      const DWORD count = TKT_InsertCount(d, groupA ? settings_field::InsertCountA : settings_field::InsertCountB);
      TKT_WritePositions(d, count, groupA ? 10 : 20, v.positions);
    }
  }
  // Stands outside the special-pages test, so this line can go out for a job with no insertion
  // lines. Only the early return for a special job comes before it.
  if (v.slipSheet && (TKT_Prop(d, DMPROP_SourceFlags_200, 4) & 0x1)) TKT_Line(d, "SLIPSHEET=GENERICON");
}

using PF = TicketPositionForm;

}  // namespace

void PRF_WriteCoversByRow(PDEV* device, VariantRow row) { WriteCovers(device, row.Table(0)); }

void PRF_WriteInsertionByRow(PDEV* device, VariantRow row) {
  // Cells 0 to 2 are the id, position-form and slip-sheet switches; tables 0 and 1 name the
  // sources of groups A and B.
  WriteInsertion(device, {row.At(0) != 0, row.At(1) != 0 ? PF::kBlocksOf20 : PF::kOneLine, row.At(2) != 0, row.Table(0),
                          row.Table(1)});
}
