// Standard "@PJL SET" lines of the older models: each line is formatted into a bounded local
// buffer and written unchanged, so it ends in a single LF.
#include <cstdio>
#include <cstring>

#include "contracts/config/devmode_items.h"
#include "model/profiles/ticket_fields.h"
#include "model/profiles/ticket_values.h"
#include "model/profiles/tickets.h"
#include "model/profiles/variant_rows.h"

namespace {

// Builds the PJL lines for job offset, stapling, quantity, media type and output bin from the
// job's settings and the attached finishing device. The device code steers most of the choices: 8
// opens the finisher's bins, offset and staples, and 9 the mailbox modes. Settings are mapped to a
// PJL word, which is formatted into a small local buffer and passed to TKT_WriteString. Some
// writers stay silent when their option does not apply, while job offset and output bin write a
// line on each call.
constexpr DWORD kFinisherKind = 8;
constexpr DWORD kMailboxKind = 9;

template <size_t N>
bool OneOf(DWORD v, const DWORD (&list)[N]) {
  for (DWORD x : list)
    if (x == v) return true;
  return false;
}

bool StapleSizes(DWORD size) { return OneOf(size, {1, 5, 8, 9, 12, 17}); }

// Without page fields the size is 0, which StapleSizes refuses, so offset and stapling then fall
// back to OFF and NONE.
DWORD PagePaperSize(PDEV* d) {
  const PdlPageFields* page = PRF_Page(d);
  return page ? static_cast<USHORT>(page->paperSizeId) : 0;
}

// N is the whole buffer, terminator included, and a longer line would be cut and lose its LF. The
// longest output bin line takes 35 characters, which fits the 40 given; check this when adding a
// word.
template <size_t N>
void WriteSet(PDEV* d, const char* format, const char* word) {
  char line[N];
  std::snprintf(line, sizeof(line), format, word);
  TKT_WriteString(d, line);
}

DWORD DeviceKind(PDEV* d) { return TKT_Private(d, private_field::FinisherCode); }
DWORD Finishing(PDEV* d) { return TKT_Prop(d, DMPROP_FinishingFlags_190, 4); }
DWORD OutputBin(PDEV* d) { return TKT_Settings(d, settings_field::OutputBin); }

// The media type's word from the row's table, else the row's word for any other type. The words
// are ASCII; a unit outside it would not be a PJL word, so it ends the word.
void WriteMediaType(PDEV* d, VariantRow row) {
  // A nonzero special pages setting suppresses the line altogether instead of writing a default.
  if (TKT_Prop(d, DMPROP_SpecialPages_319, 1) != 0) return;
  const PdlPageFields* page = PRF_Page(d);
  const USHORT media = page ? page->mediaId : 0;
  const VariantTable words = row.Table(0);
  const char16_t* text = row.Text(0);
  // The first matching table row wins. Without a match, text still points at the row's own word
  // set above.
  for (DWORD r = 0; r < words.rows; ++r)
    if (words.At(r, 0) == media) {
      text = words.Text(r);
      break;
    }
  char word[16] = {};
  for (size_t i = 0; i + 1 < sizeof(word) && text[i] > 0x20 && text[i] < 0x7F; ++i)
    word[i] = static_cast<char>(text[i]);
  WriteSet<40>(d, "@PJL SET MEDIATYPE=%s\n", word);
}

}  // namespace

void PJL_WriteJobOffset(PDEV* device) {
  const DWORD finishing = Finishing(device);
  // ON needs the finisher, bin 4, 8 or 16, a size from the staple list, and finishing bits 0x4 and
  // 0x10 both clear. A stapled job, with 0x10 set, therefore gets OFF.
  const bool on = DeviceKind(device) == kFinisherKind && OneOf(OutputBin(device), {4, 8, 16}) &&
                  !(finishing & (0x4 | 0x10)) && StapleSizes(PagePaperSize(device));
  WriteSet<25>(device, "@PJL SET JOBOFFSET=%s\n", on ? "ON" : "OFF");
}

void PJL_WriteStaple_C15(PDEV* device) {
  // Without the finisher or the staple bit no line is written. Once past this test, a position or
  // size that cannot be stapled yields an explicit NONE.
  if (DeviceKind(device) != kFinisherKind || !(Finishing(device) & 0x10)) return;
  const DWORD size = PagePaperSize(device);
  const DWORD position = TKT_Prop(device, DMPROP_StaplePosition_315, 1);
  const char* word = "NONE";
  if (StapleSizes(size)) {
    // The orientation is taken after the N-up adjustment, since it decides which positions are
    // valid. Position 16 means TWO for orientation 2 but NONE for orientation 1.
    const SHORT o = TKT_NupOrientation(device, TKT_Orientation(device));
    if (o == 1) {
      word = position == 9 || position == 15 ? "ONEPORT" : position == 10 || position == 12 ? "TWO" : "NONE";
    } else if (o == 2) {
      word = position == 9 || position == 15 ? "ONELAND" : OneOf(position, {10, 12, 16}) ? "TWO" : "NONE";
    }
    // Two staples do not fit along the edge of Legal paper.
    if (size == 5 && std::strcmp(word, "TWO") == 0) word = "NONE";
  }
  WriteSet<40>(device, "@PJL SET STAPLE=%s\n", word);
}

void PJL_WriteQty_C15(PDEV* device) {
  const SHORT copies = static_cast<SHORT>(TKT_Copies(device));
  // The quantity is sent only for two or more copies with finishing bit 0x1 or 0x10 set. Other
  // jobs get no QTY line from here.
  if (!(Finishing(device) & (0x1 | 0x10)) || copies < 2) return;
  char line[25];
  std::snprintf(line, sizeof(line), "@PJL SET QTY=%d\n", static_cast<int>(copies));
  TKT_WriteString(device, line);
}

void PRF_WritePlainMediaTypeByRow(PDEV* device, VariantRow row) { WriteMediaType(device, row); }

void PJL_WriteOutBin_C15(PDEV* device) {
  const DWORD kind = DeviceKind(device);
  const DWORD bin = OutputBin(device);
  const char* outBin = "UPPER";
  if (kind == kMailboxKind) {
    const DWORD flags = TKT_Settings(device, settings_field::SettingsFlags);
    // Bit 0x8000 takes precedence over the three mode bits below. Only in this branch does the bin
    // number pick a mailbox: 32 gives MAILBOX4, and an unlisted bin stays at UPPER.
    if (flags & 0x8000) {
      WriteSet<40>(device, "@PJL SET SEVENBIN=%s\n", "MAILBOX");
      switch (bin) {
        case 4: outBin = "MAILBOX1"; break;
        case 8: outBin = "MAILBOX2"; break;
        case 16: outBin = "MAILBOX3"; break;
        case 32: outBin = "MAILBOX4"; break;
        case 64: outBin = "MAILBOX5"; break;
        case 128: outBin = "MAILBOX6"; break;
        default: break;
      }
    } else {
      // The first set bit wins, in this order. If none is set, the SEVENBIN line is left out but
      // the output bin is still SORTER.
      const char* mode = (flags & 0x10000)   ? "JOBSEPARATION"
                         : (flags & 0x20000) ? "STACKING"
                         : (flags & 0x40000) ? "SORTING"
                                             : nullptr;
      if (mode) WriteSet<40>(device, "@PJL SET SEVENBIN=%s\n", mode);
      outBin = "SORTER";
    }
  } else if (kind == kFinisherKind) {
    // Finishing bit 0x4 moves the same three bins to a second group of names. Bin 8 gives
    // OPTIONALOUTPUTBIN2 without it and OPTIONALOUTPUTBIN5 with it.
    const bool secondSet = (Finishing(device) & 0x4) != 0;
    if (bin == 4)
      outBin = secondSet ? "OPTIONALOUTPUTBIN4" : "OPTIONALOUTPUTBIN1";
    else if (bin == 8)
      outBin = secondSet ? "OPTIONALOUTPUTBIN5" : "OPTIONALOUTPUTBIN2";
    else if (bin == 16)
      outBin = secondSet ? "OPTIONALOUTPUTBIN6" : "OPTIONALOUTPUTBIN3";
  } else if (bin == 2) {
    outBin = "LOWER";
  }
  WriteSet<40>(device, "@PJL SET OUTBIN=%s\n", outBin);
}
