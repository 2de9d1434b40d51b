// Block 0x20000 carries the paper selections, the output mode and the colour and resolution
// choices; its merge keeps them consistent with the public part just merged and with the
// installed device options.
#include <cstring>

#include "config/devmode/devmode_bytes.h"
#include "config/devmode/devmode_layout.h"
#include "config/devoptions/device_options.h"
#include "config/merge/devmode_merge.h"
#include "config/object/config_object.h"
#include "config/object/config_tables.h"
#include "contracts/config/paper_records.h"
#include "config/qmd/qmd_description.h"

namespace {

inline constexpr DWORD kOptionModeWord = 34;   // device option item 519
inline constexpr DWORD kOptionFlagsByte = 20;  // item 513: bit 1 is the lock button
inline constexpr BYTE kLockButton = 0x02;

// Writes kind, id, size and area but not the checksum, which step 6 stores separately.
void StoreSelection(BYTE* sel, SHORT kind, SHORT id, LONG width, LONG length, const LONG area[4]) {
  DM_StoreU16(sel + dmrec::kPaperKind, static_cast<WORD>(kind));
  DM_StoreU16(sel + dmrec::kPaperId, static_cast<WORD>(id));
  DM_StoreU32(sel + dmrec::kPaperWidth, static_cast<DWORD>(width));
  DM_StoreU32(sel + dmrec::kPaperLength, static_cast<DWORD>(length));
  for (DWORD i = 0; i < 4; ++i) DM_StoreU32(sel + dmrec::kPaperArea + 4 * i, static_cast<DWORD>(area[i]));
}

bool SameArea(const BYTE* sel, const PaperRecord& r) {
  for (DWORD i = 0; i < 4; ++i)
    if (DM_LoadI32(sel + dmrec::kPaperArea + 4 * i) != r.area[i]) return false;
  return true;
}

}  // namespace

BOOL DM_MergeBlock20000(ConfigObject* o, const BYTE* source, DEVMODEW* destination) {
  BYTE* options = DOPT_GetData(o);
  const PrinterDescription* desc = CFG_GetDescriptionCached(o);
  BYTE* d = DM_BlockInDevmode(destination, DevmodeBlock::PageSetup);
  // All inputs are checked before the first write, so FALSE leaves devmode and options unchanged.
  // The options must hold 36 bytes, which covers the mode word at 34 and the flags byte at 20. The
  // paper list is fetched here because DM_FindPaperById does not build it.
  if (options == nullptr || o->deviceOptionsSize < kOptionModeWord + 2 || desc == nullptr ||
      DM_GetPaperList(o, 0) == nullptr || source == nullptr || d == nullptr)
    return FALSE;
  BYTE* p = DM_Bytes(destination);
  const DWORD fields = DM_LoadU32(p + dmpub::kFields);
  const SHORT paperSize = DM_LoadI16(p + dmpub::kPaperSize);

  // 1. The whole block, except the scaled resolution the destination already worked out.
  const WORD scaled = DM_LoadU16(d + dmb2::kScaledResolution);
  std::memcpy(d, source, DM_BlockSize(DevmodeBlock::PageSetup));
  DM_StoreU16(d + dmb2::kScaledResolution, scaled);

  // 2. The devmode's output mode bits tell the device options which mode is in force.
  DWORD flags = DM_LoadU32(d);
  // Bits 20 and 21 as a number: 1 and 2 are stored as they are, 3 is stored as 0, and 0 leaves the
  // option alone. The store goes into the option record that DOPT_GetData returned, so the merge
  // changes more than the devmode.
  switch ((flags >> 20) & 3) {
    case 1: DM_StoreU16(options + kOptionModeWord, 1); break;
    case 2: DM_StoreU16(options + kOptionModeWord, 2); break;
    case 3: DM_StoreU16(options + kOptionModeWord, 0); break;
    default: break;
  }
  const WORD modeWord = DM_LoadU16(options + kOptionModeWord);
  WORD word4 = DM_LoadU16(d + dmb2::kOutputMode);
  // Mode 2 excludes the lock button, so output mode bit 0x20 is exchanged for bit 0: 0x20 becomes
  // 0x01, 0x24 becomes 0x05.
  if (modeWord == 2) {
    options[kOptionFlagsByte] &= ~kLockButton;
    if (word4 & 0x20) word4 = static_cast<WORD>((word4 & ~0x20) | 1);
  }
  // 3.
  if (!(flags & 1) || (flags & 3) == 3) {
    // The low two bits reach this point as 0, 2 or 3; a plain 1 is left as the source had it. Mode
    // 1 sets both bits and mode 2 clears both.
    if (modeWord == 1) flags |= 3;
    if (modeWord == 2) flags &= ~3u;
  }
  // 4.
  if (flags & 0x10000) {
    options[kOptionFlagsByte] &= ~kLockButton;
  } else if (word4 != 0x20 && modeWord != 2 && (options[kOptionFlagsByte] & kLockButton)) {
    // With the lock button on, flags 0 and output mode 1 become 3 and 0x20. Low bits of exactly 1
    // pass through with the output mode unchanged.
    if (!(flags & 1)) flags |= 3;
    if (flags & 2) word4 = 0x20;
  }
  DM_StoreU32(d, flags);
  DM_StoreU16(d + dmb2::kOutputMode, word4);

  // 5. Two-sided printing and the page arrangement go together.
  DWORD optionFlags = DM_LoadU32(d + dmb2::kOptionFlags);
  // Without DM_DUPLEX the public value says nothing, so bit 0 and the arrangement stay as copied.
  // Arrangement 5 cannot go with two-sided printing and arrangement 2 cannot go without it; each
  // falls back to 0.
  if (fields & DM_DUPLEX) {
    const SHORT duplex = DM_LoadI16(p + dmpub::kDuplex);
    if (duplex == 2 || duplex == 3) {
      optionFlags |= 1;
      if (d[dmb2::kArrangement] == 5) d[dmb2::kArrangement] = 0;
    } else {
      optionFlags &= ~1u;
      if (d[dmb2::kArrangement] == 2) d[dmb2::kArrangement] = 0;
    }
  }

  // 6. The first paper selection follows the public paper.
  BYTE* first = d + dmb2::kFirstPaper;
  BYTE* second = d + dmb2::kSecondPaper;
  const bool sizeBoth = (fields & DM_PAPERWIDTH) && (fields & DM_PAPERLENGTH);
  if ((fields & (DM_PAPERSIZE | DM_FORMNAME)) || sizeBoth) {
    const LONG width = DM_LoadI16(p + dmpub::kPaperWidth);
    const LONG length = DM_LoadI16(p + dmpub::kPaperLength);
    // A selection that already names this paper is kept whole, with its area and checksum. For a
    // user-defined paper the id is not enough, so width and length must match as well.
    const bool already =
        DM_LoadI16(first + dmrec::kPaperId) == paperSize &&
        (DM_LoadI16(first + dmrec::kPaperKind) != kUserDefinedPaperId ||
         (DM_LoadI32(first + dmrec::kPaperWidth) == width && DM_LoadI32(first + dmrec::kPaperLength) == length));
    if (!already) {
      // A size given without DM_PAPERSIZE and with paper size 0 also counts as user-defined.
      if (paperSize == kUserDefinedPaperId || (paperSize == 0 && !(fields & DM_PAPERSIZE) && sizeBoth)) {
        LONG area[4] = {};
        // The area is left, top, right and bottom edge, not margins: width 2100 with a right
        // margin of 50 gives 2050. Without a custom size entry it stays all zero.
        if (desc->device.customSizes.count > 0) {
          const QmdBox& m = desc->device.customSizes.items[0].minMargins;
          area[0] = static_cast<LONG>(m.left);
          area[1] = static_cast<LONG>(m.top);
          area[2] = width - static_cast<LONG>(m.right);
          area[3] = length - static_cast<LONG>(m.bottom);
        }
        StoreSelection(first, kUserDefinedPaperId, kUserDefinedPaperId, width, length, area);
        DM_StoreU16(first + dmrec::kPaperChecksum, DM_PaperNameCrc(o, nullptr, kUserDefinedPaperId));
      } else if (const PaperRecord* r = DM_FindPaperById(o, paperSize)) {
        StoreSelection(first, r->kind, r->paperId, r->width, r->length, r->area);
        DM_StoreU16(first + dmrec::kPaperChecksum, DM_PaperNameCrc(o, r, r->paperId));
      }
    }
    // Option flag bit 1 marks a second selection of its own; while it is clear the second follows
    // the first.
    if (!(optionFlags & 2)) std::memcpy(second, first, dmrec::kPaperSelectionSize);
  }
  // 7. The second selection must be a paper the printer can put out.
  const PaperRecord* out = DM_FindPaperById(o, DM_LoadI16(second + dmrec::kPaperId));
  if (out == nullptr || (out->flags & PAPERREC_NOT_OUTPUT)) {
    if (const PaperRecord* def = DM_FindPaperById(o, static_cast<SHORT>(desc->device.defaultPaper))) {
      StoreSelection(second, def->kind, def->paperId, def->width, def->length, def->area);
    }
    if (d[dmb2::kPagesPerSheet] == 0) d[dmb2::kPagesPerSheet] = 3;
  }
  // 8. A standard paper named by its own kind must match its record exactly.
  if (DM_LoadI16(second + dmrec::kPaperKind) == kUserDefinedPaperId &&
      DM_LoadI16(second + dmrec::kPaperId) != kUserDefinedPaperId) {
    const PaperRecord* r = DM_FindPaperById(o, DM_LoadI16(second + dmrec::kPaperId));
    if (r == nullptr || DM_LoadI32(second + dmrec::kPaperWidth) != r->width ||
        DM_LoadI32(second + dmrec::kPaperLength) != r->length || !SameArea(second, *r)) {
      // Clearing bit 1 goes with the copy: the second selection is no longer one of its own. The
      // flags are stored only after this step for that reason.
      optionFlags &= ~2u;
      std::memcpy(second, first, dmrec::kPaperSelectionSize);
    }
  }
  DM_StoreU32(d + dmb2::kOptionFlags, optionFlags);
  // 9.
  if (DM_LoadU32(p + dmpub::kICMMethod) != 1) {
    // Clears bits 2 to 4 and sets bit 1, so 0x1D becomes 0x03.
    DWORD f80 = DM_LoadU32(d + dmb2::kRenderingFlags);
    DM_StoreU32(d + dmb2::kRenderingFlags, (f80 & ~0x1Cu) | 2);
  }
  // 10. Colour mode against the public colour and the printer.
  BYTE& colourMode = d[dmb2::kColourMode];
  // Mode 2 survives only on a printer whose colour state is not 0. The other modes are replaced by
  // the public colour: 2 gives 1, anything else 0.
  if (colourMode != 2)
    colourMode = DM_LoadI16(p + dmpub::kColour) == 2 ? 1 : 0;
  else if (desc->device.colorState == 0)
    colourMode = 0;
  // 11.
  if (fields & DM_PRINTQUALITY) std::memcpy(d + dmb2::kResolution, p + dmpub::kPrintQuality, 2);
  return TRUE;
}
