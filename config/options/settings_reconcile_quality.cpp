// Print quality, colour matching and page layout of a merged devmode, brought in line with the
// printer: what the source asked for survives where this printer can do it, and the values the
// job writer derives from (resolution bits, bits per pixel, zoom, binding codes) are recomputed.
#include <cstdint>

#include "config/options/colour_matching_record.h"
#include "config/options/default_devmode.h"
#include "config/options/devmode_property.h"
#include "config/options/model_id_sets.h"
#include "contracts/config/devmode_items.h"
#include "model_data/model_id_set_data.h"
#include "config/options/printer_facts.h"
#include "config/options/settings_block_layout.h"
#include "config/options/settings_merge_access.h"

using namespace settings_field;
using namespace private_field;

namespace {

// Four little-endian 32-bit values; FitZoom takes the width from offsets 0 and 8 and the height
// from offsets 4 and 12.
inline constexpr DWORD kPrintableBytes = 16;

// Same number as DMICMMETHOD_DEVICE in the Windows devmode, so it compares directly with the
// public ICM method.
inline constexpr DWORD kIcmMethodDeviceProfile = 4;
inline constexpr DWORD kIcmIntentDefault = 2;
inline constexpr BYTE kMatchingModeSelected = 3;
inline constexpr DWORD kZoomIdentity = 100;
// A fit outside 25 to 400 is not clamped to the nearer limit; FitZoom gives it up and returns 100.
inline constexpr LONG kZoomMin = 25;
inline constexpr LONG kZoomMax = 400;

// Models whose colour setting ColourMode picks the quality and layout bits.
constexpr ModelIdSet kGroupA = model_sets::kColourSettingQuality;
// Models whose image flag 0x8 stands on its own.
constexpr ModelIdSet kGroupB = model_sets::kImageFlag8Alone;
// Models that keep the source's matching mode of a device profile.
constexpr ModelIdSet kKeepsDeviceMatching = model_sets::kKeepsDeviceMatching;
constexpr ModelIdSet kLayoutFlagModels = model_sets::kLayoutFlag4;

// The result is a full DWORD whatever the item's size, so callers mask one-byte items with 0xFF
// before comparing them.
DWORD Get(SettingsMergeContext* c, DEVMODEW* dm, DWORD id, DWORD size) {
  return MDL_GetDevPropWord(c->host, dm, id, size);
}
void Put(SettingsMergeContext* c, DEVMODEW* dm, DWORD id, DWORD value, DWORD size) {
  MDL_SetDevPropWord(c->host, dm, id, value, size);
}
// Src, Dst and SetDst work on the private settings blocks, while Get and Put work on items stored
// in a devmode. Several values below live in both places and have to be written together.
LONG Src(SettingsMergeContext* c, const SettingsField& f) { return GetSettingsField(c->sourceSettings, f); }
LONG Dst(SettingsMergeContext* c, const SettingsField& f) { return GetSettingsField(c->destinationSettings, f); }
void SetDst(SettingsMergeContext* c, const SettingsField& f, LONG v) { SetSettingsField(c->destinationSettings, f, v); }

// The first language entry alone decides the kind. Without a printer description the result is 0.
WORD PdlKind(const SettingsMergeContext* c) {
  const PrinterDescription* d = MergeDescription(c);
  return d != nullptr ? static_cast<WORD>(d->general.languages[0].kind) : 0;
}

// The resolution list in list order, ending at its end entry.
struct ResolutionList {
  const ResolutionEntry* items = nullptr;
  WORD count = 0;
  // Does no range check of its own, so Ended(i) has to be asked first.
  WORD At(WORD i) const { return items[i].dotsPerInch; }
  // The list ends at its count or at the first zero, whichever comes first: with count 4 and 600,
  // 300, 0, 1200 the last entry is never reached. Testing the count first also keeps the empty
  // list, whose items pointer is null, from being dereferenced.
  bool Ended(WORD i) const { return i >= count || At(i) == 0; }
};

ResolutionList Resolutions(const SettingsMergeContext* c) {
  const PrinterDescription* d = MergeDescription(c);
  if (d == nullptr || d->device.resolutions.items == nullptr) return {};
  return {d->device.resolutions.items, d->device.resolutions.count};
}

// On a miss *found is left as it was. A wanted value of 0 can't match, because a zero entry ends
// the walk.
bool FindResolution(const ResolutionList& list, WORD wanted, WORD* found) {
  for (WORD i = 0; !list.Ended(i); ++i) {
    if (list.At(i) == wanted) {
      *found = list.At(i);
      return true;
    }
  }
  return false;
}

// Keeps three things in agreement: the public print quality, the private resolution item and the
// low five bits of ResolutionMode. Where neither the wanted nor the printer's default resolution
// is in the list, the first two stay untouched and the five bits end up clear.
void ReconcileResolution(SettingsMergeContext* c) {
  DEVMODEW* d = c->destination;
  const DWORD sourceBits = static_cast<DWORD>(Src(c, ResolutionMode));
  // The five low bits are alternatives, one per resolution choice, so the old choice is cleared
  // before `use` sets the new one. Higher bits keep the destination's value.
  DWORD bits = static_cast<DWORD>(Dst(c, ResolutionMode)) & ~0x1Fu;
  // The library's merge has already placed the source's choice, public part included, in the
  // destination; the source's own item may predate an application's change of the public part.
  const WORD wanted = static_cast<WORD>(Get(c, d, DM_Id(DevmodeItem::Resolution), 2));
  const ResolutionList list = Resolutions(c);
  const PrinterDescription* desc = MergeDescription(c);
  // `quality` goes to the public part and `sent` to the private item; they differ for 2400, where
  // applications see 2400 and the item holds 600.
  auto use = [&](WORD quality, WORD sent, DWORD bit) {
    SetDevmodeU16(d, devmode_offset::kPrintQuality, quality);
    Put(c, d, DM_Id(DevmodeItem::Resolution), sent, 2);
    bits |= bit;
  };
  // A printer with one resolution gets it whatever was wanted, and always with bit 0x4, even when
  // that resolution is 300 or 400.
  if (desc != nullptr && desc->device.resolutions.count == 1) {
    if (!list.Ended(0)) use(list.At(0), list.At(0), 0x4);
  } else if (list.items != nullptr) {
    WORD r = 0;
    if (FindResolution(list, wanted, &r)) {
      switch (r) {
        case 300: use(r, r, 0x10); break;
        case 400: use(r, r, 0x8); break;
        // 600 dpi has two forms that the number can't tell apart, so the source's bit 0x4 decides:
        // set, it stays 0x4; clear, it becomes 0x2, which MDL_ReconcileQuality later reads as two
        // bits per pixel.
        case 600: use(r, r, (sourceBits & 0x4) ? 0x4 : 0x2); break;
        case 1200: use(r, r, 0x1); break;
        case 2400: use(r, 600, 0x2); break;  // sent as 600 dpi with two bits per pixel
        default: use(r, r, 0x4); break;
      }
    } else if (desc != nullptr && FindResolution(list, desc->device.baseResolution.defaultResolution, &r)) {
      // The fallback to the printer's default does not look at the source's bits: a default of 600
      // gets 0x4 even where the source had 0x2.
      use(r, r, r == 400 ? 0x8 : 0x4);
    }
  }
  SetDst(c, ResolutionMode, static_cast<LONG>(bits));
}

// Starts from the destination's flags and replaces chosen bits; a bit not named here keeps the
// destination's value.
void ReconcileImageFlags(SettingsMergeContext* c, LONG model) {
  const DWORD s = static_cast<DWORD>(Src(c, ImageFlags));
  DWORD v = static_cast<DWORD>(Dst(c, ImageFlags));
  // Copies one bit from the source, set or clear, and leaves the rest: v 0x120 and s 0x20 with bit
  // 0x100 give 0x20.
  auto follow = [&](DWORD bit) { v = (v & ~bit) | (s & bit); };
  // PCL XL forces bit 0x1 on; with another language the source decides.
  if (PdlKind(c) == kPdlKindPclXl || (s & 0x1))
    v |= 0x1;
  else
    v &= ~0x1u;
  for (DWORD bit : {0x100u, 0x1000u, 0x20u, 0x80u, 0x2u, 0x200u, 0x2000u, 0x4000u, 0x8000u}) follow(bit);
  // For these models 0x8 outranks 0x4. A source with 0x8 sets it and leaves the destination's 0x4
  // as it was; a source with 0x4 alone sets 0x4 and clears 0x8; a source with neither clears both.
  // Other models just copy 0x4 and keep the destination's 0x8.
  if (ModelIn(model, kGroupB)) {
    if (s & 0x8)
      v |= 0x8;
    else if (s & 0x4)
      v = (v | 0x4) & ~0x8u;
    else
      v &= ~0xCu;
  } else {
    follow(0x4);
  }
  // Bit 0x800 either follows the source or follows it only while the printer's feature bit is
  // present, and is cleared otherwise. The first set that holds the model wins; a model in none of
  // them keeps the destination's bit.
  const DWORD features = MergePrivateWord(c, FeatureWord);
  if (ModelIn(model, model_sets::kImageFlag800Follows))
    follow(0x800);
  else if (ModelIn(model, model_sets::kImageFlag800ByFeature8000))
    v = (features & 0x8000) ? ((v & ~0x800u) | (s & 0x800)) : (v & ~0x800u);
  else if (ModelIn(model, model_sets::kImageFlag800ByFeature80))
    v = (features & 0x80) ? ((v & ~0x800u) | (s & 0x800)) : (v & ~0x800u);
  SetDst(c, ImageFlags, static_cast<LONG>(v));
}

// Zoom that fits the document's printable area into the output's; 100 where no fit is sensible.
DWORD FitZoom(SettingsMergeContext* c) {
  DEVMODEW* d = c->destination;
  // Zeroed buffers make an area that was not filled in come out with zero sides, which leads to
  // 100 below.
  BYTE doc[kPrintableBytes] = {};
  BYTE out[kPrintableBytes] = {};
  MDL_GetDevProp(c->host, d, DM_Id(DevmodeItem::DocumentPrintableArea), doc, kPrintableBytes);
  MDL_GetDevProp(c->host, d, DM_Id(DevmodeItem::OutputPrintableArea), out, kPrintableBytes);
  auto side = [](const BYTE* r, DWORD from, DWORD to) {
    // Widening to 64 bits before the subtraction keeps extreme 32-bit coordinates from
    // overflowing.
    return static_cast<int64_t>(static_cast<LONG>(LoadLe32(r + to))) - static_cast<LONG>(LoadLe32(r + from));
  };
  const int64_t docWidth = side(doc, 0, 8), docHeight = side(doc, 4, 12);
  const int64_t outWidth = side(out, 0, 8), outHeight = side(out, 4, 12);
  // Also guards the two divisions below against a zero divisor.
  if (docWidth == 0 || docHeight == 0) return kZoomIdentity;
  if (Get(c, d, DM_Id(DevmodeItem::DocumentPaperKind), 2) == Get(c, d, DM_Id(DevmodeItem::OutputPaperKind), 2))
    return kZoomIdentity;
  // The smaller ratio wins so that both sides fit, and the division rounds down. A document of
  // 4960 by 7016 on an output of 3508 by 4960 gives 70 and 70, so the zoom is 70.
  const int64_t zx = outWidth * 100 / docWidth;
  const int64_t zy = outHeight * 100 / docHeight;
  const int64_t z = zx < zy ? zx : zy;
  // Negative ratios from reversed coordinates fall under the minimum and end here as well.
  if (z < kZoomMin || z > kZoomMax) return kZoomIdentity;
  return static_cast<DWORD>(z);
}

// The binding edge A, edge code B and staple position G for the orientation, paper and finisher.
void ReconcileBinding(SettingsMergeContext* c) {
  DEVMODEW* d = c->destination;
  DWORD a = Get(c, d, DM_Id(DevmodeItem::BindingEdge), 1) & 0xFF;
  DWORD b = Get(c, d, DM_Id(DevmodeItem::BindingCode), 1) & 0xFF;
  DWORD g = Get(c, d, DM_Id(DevmodeItem::StaplePosition), 1) & 0xFF;
  const DWORD n = Get(c, d, DM_Id(DevmodeItem::OutputPaperKind), 2) & 0xFFFF;
  const DWORD l2 = Get(c, d, DM_Id(DevmodeItem::PageArrangement), 1) & 0xFF;
  const DWORD t = Get(c, d, DM_Id(DevmodeItem::NupSelector), 1) & 0xFF;
  const DWORD f = MergePrivateWord(c, FinisherCode);
  const SHORT orientation = DevmodeI16(d, devmode_offset::kOrientation);
  SHORT o = orientation;
  // With this arrangement the page is turned, so `o` becomes the opposite orientation and the edge
  // stays as read. Otherwise edges 2 and 3 are swapped to suit the orientation: edge 2 with
  // orientation 2 becomes 3, and edge 3 with any other orientation becomes 2.
  if (l2 == 3 && (t == 0 || t == 2 || t == 3)) {
    o = orientation == 1 ? 2 : 1;
  } else {
    if (a == 2 && o == 2)
      a = 3;
    else if (a == 3 && o != 2)
      a = 2;
  }
  auto in = [&](std::initializer_list<DWORD> set) {
    for (DWORD v : set)
      if (g == v) return true;
    return false;
  };
  // Each edge accepts a few staple positions and replaces others with its default. An edge above 3
  // leaves the position alone.
  switch (a) {
    case 0:
      // Finisher 0x1B may also keep position 11 on this edge.
      if (!in({9, 12, 15}) && !(g == 11 && f == 0x1B)) g = 9;
      break;
    case 1:
      if (!in({11, 14, 17})) g = (f == 0x23 && n == 13) ? 17 : 11;
      // Finisher 0x23 with paper 13 defaults to 17 here, and on edge 3 as well.
      break;
    case 2:
      if (!in({9, 10, 11})) g = 9;
      break;
    case 3:
      if (!in({15, 16, 17})) {
        if (f == 0x23 && n == 13)
          g = 17;
        else if (!(f == 0x1B && g == 9))
          g = 15;
      }
      break;
    default: break;
  }
  // These finishers correct the position the switch has just settled, so this block has to stay
  // after it. Papers fall into three rows; a paper in no row needs no correction.
  if (f == 0x16 || f == 0x0F) {
    int row = 0;
    if (n == 1 || n == 9)
      row = 1;
    else if (n == 5 || n == 8 || n == 12 || n == 17)
      row = 2;
    else if (n == 13 || (f == 0x0F && n == 7))
      row = 3;
    if (row == 1) {
      if ((a == 0 || (o == 1 && a == 2)) && g == 12) g = 9;
      if (o != 1 && a == 3 && g == 16) g = 15;
    } else if (row == 2) {
      // Edge 0, paper 8 and an unsupported position 5: the switch turns 5 into 9, and this line
      // turns 9 into 15.
      if (a == 0 && g == 9) g = 15;
      if (o == 1 && a == 2 && (g == 9 || g == 10)) g = 11;
      if (o != 1 && a == 3 && (g == 16 || g == 17)) g = 15;
    } else if (row == 3) {
      if (a == 0 && g == 12) g = 9;
    }
  }
  // Has to come last, because it discards everything worked out above in favour of the source
  // devmode's own values.
  if (Src(c, MixedSizeMode) == 1) {
    a = Get(c, c->source, DM_Id(DevmodeItem::BindingEdge), 1) & 0xFF;
    b = Get(c, c->source, DM_Id(DevmodeItem::BindingCode), 1) & 0xFF;
    g = Get(c, c->source, DM_Id(DevmodeItem::StaplePosition), 1) & 0xFF;
  }
  // The edge code is changed by the mixed-size branch alone; in other cases it is written back as
  // read.
  Put(c, d, DM_Id(DevmodeItem::BindingEdge), a, 1);
  Put(c, d, DM_Id(DevmodeItem::BindingCode), b, 1);
  Put(c, d, DM_Id(DevmodeItem::StaplePosition), g, 1);
}

DWORD OutputBinCount(SettingsMergeContext* c) {
  DEVMODEW* d = c->destination;
  const DWORD w = Get(c, d, DM_Id(DevmodeItem::FinishingFlags), 4);
  const DWORD used = Get(c, d, DM_Id(DevmodeItem::BinsInUse), 1) & 0xFF;
  // Finisher codes not listed below count as a single bin.
  DWORD base = 1;
  switch (MergePrivateWord(c, FinisherCode)) {
    case 2:
    case 3: base = 10; break;
    case 4:
    case 5: base = 20; break;
    case 6: base = 5; break;
    default: break;
  }
  // With both flags set, the count runs from the bins in use to the last one, both included:
  // finisher 4 with 3 in use gives 20 + 1 - 3 = 18.
  if ((w & 0x1000) && (w & 0x800)) return static_cast<WORD>(base + 1 - used);
  // Either of the two bits, 0x2000 or 0x400, is enough to limit the job to one bin.
  if (w & 0x2400) return 1;
  return base;
}

}  // namespace

// Reads the destination's whole record, changes only intent bytes and writes it back. It depends
// on the destination's ImageFlags and RenderingFlags, so MDL_ReconcileQuality has to update both
// before calling it.
BOOL MDL_ReconcileColourMatching(SettingsMergeContext* c) {
  DEVMODEW* d = c->destination;
  const DWORD p = Get(c, d, DM_Id(DevmodeItem::RenderingFlags), 4);
  BYTE s[kColourRecordSize] = {};
  BYTE dst[kColourRecordSize] = {};
  MDL_GetDevProp(c->host, c->source, DM_Id(DevmodeItem::ColourMatchingSettings), s, kColourRecordSize);
  MDL_GetDevProp(c->host, d, DM_Id(DevmodeItem::ColourMatchingSettings), dst, kColourRecordSize);
  // The intent byte of each object record is what the matching settings select.
  if ((static_cast<DWORD>(Dst(c, ImageFlags)) & 0x20) && (p & 0x2)) {
    // The order is that of kColourObjects: the first object gets 2, the second 0 and the third 4.
    const BYTE intents[] = {2, 0, 4};
    for (DWORD i = 0; i < 3; ++i) dst[kColourObjects[i] + kColourObjectIntent] = intents[i];
  }
  // Comes second so that it overrides the intents set above. Only the source's first object is
  // tested, but all three objects of the destination are set.
  if (ModelIn(MergeModelOf(d), kKeepsDeviceMatching) &&
      DevmodeU32(c->source, devmode_offset::kICMMethod) == kIcmMethodDeviceProfile &&
      s[kColourObjects[0] + kColourObjectIntent] == kMatchingModeSelected) {
    for (DWORD object : kColourObjects) dst[object + kColourObjectIntent] = kMatchingModeSelected;
  }
  MDL_SetDevProp(c->host, d, DM_Id(DevmodeItem::ColourMatchingSettings), 0, dst, kColourRecordSize);
  return TRUE;
}

// The order of the steps matters: the resolution comes before the halftoning that depends on it,
// and the image and rendering flags come before colour matching. Without both settings blocks it
// changes nothing and still reports success.
BOOL MDL_ReconcileQuality(SettingsMergeContext* c) {
  if (c->sourceSettings == nullptr || c->destinationSettings == nullptr) return TRUE;
  DEVMODEW* d = c->destination;
  DEVMODEW* s = c->source;
  const LONG model = MergeModelOf(d);
  for (const SettingsField& f : {Sec1Field28, Sec1Field29, Sec1Field32, Sec1Field33, Sec1Field18, Sec1Field39,
                                 Sec1Field17, Sec1Field22, PresetCode, Sec1Field23})
    SetDst(c, f, Src(c, f));

  const WORD kind = PdlKind(c);
  const DWORD sourceBpp = Get(c, s, DM_Id(DevmodeItem::OutputBitsPerPixel), 1) & 0xFF;
  const bool colour = MergeDescriptionFeature(c, 2) != 0;
  // PCL XL, and PCL 5e with render path 0, turn a one-bit source into 24 bits; other depths stay
  // as merged. PCL 5e with another render path takes its depth from the source's image flag 0x4000
  // instead.
  if (kind == kPdlKindPclXl || (kind == kPdlKindPcl5e && (Get(c, d, DM_Id(DevmodeItem::RenderPath), 1) & 0xFF) == 0)) {
    if (sourceBpp == 1) Put(c, d, DM_Id(DevmodeItem::OutputBitsPerPixel), 24, 1);
  } else if (kind == kPdlKindPcl5e) {
    Put(c, d, DM_Id(DevmodeItem::OutputBitsPerPixel), (static_cast<DWORD>(Src(c, ImageFlags)) & 0x4000) ? 1 : 24, 1);
  }
  if (colour) {
    Put(c, d, DM_Id(DevmodeItem::RenderBitsPerPixel), Get(c, s, DM_Id(DevmodeItem::RenderBitsPerPixel), 1) & 0xFF, 1);
    // Follows the language branches so that it can override them: on a colour printer a source
    // depth other than 24 ends as 24, even where the branch above has just written 1.
    if (sourceBpp != 24) Put(c, d, DM_Id(DevmodeItem::OutputBitsPerPixel), 24, 1);
  }

  DWORD p = Get(c, d, DM_Id(DevmodeItem::RenderingFlags), 4) | 0x20000;
  // Outline download is the public part's choice where it names download or outline; the flag
  // that the option is rebuilt from follows it.
  const SHORT ttOption = DevmodeI16(d, devmode_offset::kTTOption);
  if (ttOption == kDmTTDownloadOutline)
    p |= 0x400;
  else if (ttOption == kDmTTDownload)
    p &= ~0x400u;
  // `q` is what gets stored, always without 0x2000. For the models of this group 0x4000 is set by
  // colour mode 2 and cleared by other modes; elsewhere it keeps its value.
  DWORD q = p & ~0x2000u;
  if (ModelIn(model, kGroupA)) {
    if ((Get(c, d, DM_Id(DevmodeItem::ColourMode), 1) & 0xFF) == 2)
      q |= 0x4000;
    else
      q = p & ~0x6000u;
  }
  Put(c, d, DM_Id(DevmodeItem::RenderingFlags), q, 4);
  Put(c, d, DM_Id(DevmodeItem::ImageProcessingLevel), 0, 1);

  ReconcileResolution(c);
  // Reads the bit that ReconcileResolution has just rebuilt, so the call has to come first. It is
  // set for 2400 dpi and for 600 dpi without the source's 0x4.
  const bool twoBits = (static_cast<DWORD>(Dst(c, ResolutionMode)) & 0x2) != 0;
  Put(c, d, DM_Id(DevmodeItem::DeviceHalftoning), (kind == kPdlKindPclXl && twoBits) ? 0 : 1, 1);
  ReconcileImageFlags(c, model);
  SetDst(c, ImageSetting, Src(c, ImageSetting));
  // Any other TrueType option, such as bitmap, ends as one of these two here, according to the
  // flag already stored in the item.
  SetDevmodeU16(d, devmode_offset::kTTOption, (p & 0x400) ? kDmTTDownloadOutline : kDmTTDownload);
  // This changes the source devmode, not the destination. It has to happen before the method is
  // read below, so that system matching never reaches the destination from there.
  if (DevmodeU32(s, devmode_offset::kICMMethod) == kIcmMethodSystem)
    SetDevmodeU32(s, devmode_offset::kICMMethod, kIcmMethodNone);
  if (colour) {
    MDL_ReconcileColourMatching(c);
    // Method and intent are taken as a pair: if either is 0, both are replaced, giving no matching
    // with intent 2. A printer without the colour feature keeps the destination's values.
    const DWORD method = DevmodeU32(s, devmode_offset::kICMMethod);
    const DWORD intent = DevmodeU32(s, devmode_offset::kICMIntent);
    SetDevmodeU32(d, devmode_offset::kICMMethod, method != 0 && intent != 0 ? method : kIcmMethodNone);
    SetDevmodeU32(d, devmode_offset::kICMIntent, method != 0 && intent != 0 ? intent : kIcmIntentDefault);
    SetDst(c, Sec1Field20, Src(c, Sec1Field20));
    SetDst(c, Sec1Field21, Src(c, Sec1Field21));
  }
  return TRUE;
}

// FALSE means that the output paper could not be read; zoom, binding and bin count are then
// untouched, though the defaults step may already have run.
BOOL MDL_ReconcileLayout(SettingsMergeContext* c) {
  DEVMODEW* d = c->destination;
  const DWORD k = Get(c, d, DM_Id(DevmodeItem::PagesPerSheet), 1) & 0xFF;
  const DWORD l = Get(c, d, DM_Id(DevmodeItem::PageArrangement), 1) & 0xFF;
  BOOL result = TRUE;
  // When the merge crosses from a model outside the sort group into one inside it, the destination
  // first gets quality defaults for its own model. The steps below read the destination, so this
  // has to come before them.
  if (!ModelIn(MergeModelOf(c->source), model_sets::kSortGroup) && ModelIn(MergeModelOf(d), model_sets::kSortGroup)) {
    DefaultsContext defaults{c->host, d, c->destinationSettings, MergeModelOf(d), {}};
    MDL_GetPrinterFacts(c->host, &defaults.facts);
    MDL_InitQualityDefaults(defaults);
  }
  bool readable = false;
  const bool outputPaperTwo = MergeOutputPaperIsTwo(c, nullptr, &readable);
  if (!readable) return FALSE;
  // The zoom is recomputed only for arrangement 0 or a pages-per-sheet value of 3; in other cases
  // the merged scale stays. Where a fit is tried but not possible, 100 replaces the old scale.
  if ((l == 0 || k == 3) && !outputPaperTwo) Put(c, d, DM_Id(DevmodeItem::ScalePercent), FitZoom(c), 2);
  ReconcileBinding(c);
  const LONG model = MergeModelOf(d);
  if (ModelIn(model, kLayoutFlagModels))
    Put(c, d, DM_Id(DevmodeItem::LayoutFlags), Get(c, d, DM_Id(DevmodeItem::LayoutFlags), 4) | 0x4, 4);
  // Same colour mode test as for bit 0x4000 of RenderingFlags in MDL_ReconcileQuality; change both
  // together, or the two items disagree.
  if (ModelIn(model, kGroupA)) {
    const DWORD flags = Get(c, d, DM_Id(DevmodeItem::PageOptionFlags), 4);
    const bool two = (Get(c, d, DM_Id(DevmodeItem::ColourMode), 1) & 0xFF) == 2;
    Put(c, d, DM_Id(DevmodeItem::PageOptionFlags), two ? (flags | 0x4000) : (flags & ~0x4000u), 4);
  }
  Put(c, d, DM_Id(DevmodeItem::OutputBins), OutputBinCount(c) & 0xFF, 1);
  return result;
}
