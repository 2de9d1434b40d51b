// Page set-up entries: page origin with the binding-margin shift, orientation value, and the
// yes/no questions the PDL module asks while it starts pages and matches paper sizes.
#include "model/profiles/page_setup_entries.h"

#include <initializer_list>

#include "contracts/config/devmode_items.h"
#include "model/profiles/profile_device.h"
#include "model/profiles/variant_rows.h"
#include "encoding/pclxl/xl_emitter.h"

namespace {

// These numbers are the values of property 301 and also the index into the table that turns an
// edge for the back side, so they cannot be renumbered.
constexpr BYTE kEdgeLeft = 0;
constexpr BYTE kEdgeRight = 1;
constexpr BYTE kEdgeTop = 2;
constexpr BYTE kEdgeBottom = 3;
constexpr USHORT kMediaTabStock = 0x16;

// Anything but 2 becomes 1, so the tests for 1 and 2 further down cover every case.
USHORT Orientation(PDEV* device) {
  const SHORT o = PRF_Orientation(device);
  return o == 2 ? 2 : 1;
}

bool Rotated180(PDEV* device) { return PRF_SettingsField(device, settings_field::Rotate180) == 1; }

// These selectors are the layouts of 2, 6 and 8 pages in PagesPerSheet; the 4, 9 and 16 page
// layouts keep their edge.
bool SelectorFoldsEdge(DWORD selector) { return selector == 0 || selector == 2 || selector == 3; }

// An unknown selector gives 1, never 0, because the result is used as a divisor.
DWORD PagesPerSheet(DWORD selector) {
  switch (selector) {
    case 0: return 2;
    case 1: return 4;
    case 2: return 6;
    case 3: return 8;
    case 4: return 9;
    case 5: return 16;
    default: return 1;
  }
}

// PRF_WritePageOriginByRow fills this by position, so the members must stay in the order of
// OriginColumn.
struct OriginRules {
  bool shift;      // binding-margin shift at all (the class-9 variant has none)
  bool mixedEdge;  // edge through MOP_MixedBindingEdge, else property 301 as read
  bool gates;      // tab-stock, insertion and entry-85 gates
  bool fullMask;   // class-7 shift suppression rules, else the 0x48 mask
  bool rotate;     // Rotate180 subtracts the shift
  bool trim;       // class-18 trim of the shifted coordinate
};

// True leaves the page without a binding shift. The model's own entry is asked with both
// selectors, and either answer is enough: with MOP_SkipsBindingShift_C34, a two-sided job or the
// mixed-size mode skips the shift. A table without the entry adds no gate.
bool Gated(PDEV* device, DWORD special) {
  const PdlPageFields* page = PRF_Page(device);
  if ((PRF_SettingsField(device, settings_field::MediaFlags) & 0x2) && special == 0 && page->mediaId == kMediaTabStock)
    return true;
  if (special == 5 && (PRF_SettingsField(device, settings_field::InsertFlags) & 0x10)) return true;
  const ModelProfile* profile = PRF_Profile(device);
  if (auto skips = profile && profile->ops ? MOP_Get<MOPE_MOP_SkipsBindingShift>(profile->ops) : nullptr) {
    if (skips(device, 1) || skips(device, 0)) return true;
  }
  return false;
}

// Works out the shift as dx and dy, adds it to the page's origin, stores the result in the page
// fields and then sends SetPageOrigin. When the shift is switched off, gated or suppressed, dx and
// dy stay 0 and the origin is still written.
void WritePageOrigin(PDEV* device, const OriginRules& rules) {
  PdlPageFields* page = PRF_Page(device);
  const USHORT o = Orientation(device);
  LONG dx = 0;
  LONG dy = 0;

  if (rules.shift) {
    BYTE edge = 0;
    if (rules.mixedEdge) {
      MOP_MixedBindingEdge(device, o, &edge);
    } else {
      edge = static_cast<BYTE>(PRF_DevmodeProperty(device, DMPROP_BindingEdge_301, 1));
    }
    const DWORD margin = PRF_DevmodeProperty(device, DMPROP_BindingMargin_302, 1);
    const DWORD resolution = PRF_DeviceResolution(device);
    const DWORD special = PRF_DevmodeProperty(device, DMPROP_SpecialPages_319, 1);

    if (!(rules.gates && Gated(device, special))) {
      const DWORD layout = PRF_DevmodeProperty(device, DMPROP_PageOptionFlags_110, 4);
      const DWORD selector = PRF_DevmodeProperty(device, DMPROP_NupSelector_305, 1);
      const bool nup = page->nupLayout != 0 && page->sizeModeFlag == 0;
      if (o == 2 && edge == kEdgeTop) edge = kEdgeBottom;
      if (SelectorFoldsEdge(selector) && edge == kEdgeBottom && o == 1) edge = kEdgeTop;

      const bool twoSided = (layout & 0x1) != 0;
      DWORD sheet = 0;
      if (twoSided) {
        // An odd value marks a back side. With several pages to a sheet the page number is divided
        // first: at 4 pages, page number 3 gives 0, a front, and 5 gives 1, a back.
        sheet = page->pageNumber;
        if (nup) {
          sheet /= PagesPerSheet(selector);
          if (SelectorFoldsEdge(selector)) {
            if (edge == kEdgeBottom && o == 1) {
              edge = kEdgeTop;
            } else if (edge == kEdgeTop && o == 2) {
              edge = kEdgeBottom;
            }
          }
        }
        // The binding edge lies opposite on the back, so left and right change places, as do top
        // and bottom. A value above 3 is left alone, as it would index past the table.
        if (sheet & 1) {
          static constexpr BYTE kTurned[4] = {kEdgeRight, kEdgeLeft, kEdgeBottom, kEdgeTop};
          if (edge < 4) edge = kTurned[edge];
        } else {
          page->lastFrontOrientation = o;
        }
      } else if (nup && SelectorFoldsEdge(selector) && edge == kEdgeBottom && o == 1) {
        edge = kEdgeTop;
      }

      if (margin > 0) {
        const DWORD pageLayout = PRF_DevmodeProperty(device, DMPROP_PageArrangement_304, 1);
        const DWORD layout2 = PRF_DevmodeProperty(device, DMPROP_PageOptionFlags_110, 4);
        bool suppressed = pageLayout == 2;
        // The two rule sets differ in bit 0x40: the full rules let the shift stand when the
        // mixed-size mode is 1, the plain mask drops it regardless. Bit 0x8 suppresses in both.
        if (rules.fullMask) {
          suppressed = suppressed || (layout2 & 0x8) ||
                       ((layout2 & 0x40) && PRF_SettingsField(device, settings_field::MixedSizeMode) != 1);
        } else {
          suppressed = suppressed || (layout2 & 0x48);
        }
        // Resolution 600 and margin 10 give 600 * 10 * 10 / 254 = 236. The 64-bit product keeps
        // large values from overflowing before the division.
        if (!suppressed) {
          // V = R * M / 25.4, truncated, as a signed 16-bit number.
          const LONG v = static_cast<SHORT>(static_cast<LONGLONG>(resolution) * margin * 10 / 254);
          switch (edge) {
            case kEdgeLeft: dx = v; break;
            case kEdgeRight: dx = -v; break;
            case kEdgeTop: dy = o == 1 ? v : -v; break;
            case kEdgeBottom: dy = o == 1 ? -v : v; break;
            default: break;
          }
          // On a back side whose orientation differs from the last front, a negative shift is made
          // positive: -236 becomes 236. The orientation is then remembered, so a following back of
          // the same orientation is not turned again.
          if ((edge == kEdgeTop || edge == kEdgeBottom) && dy < 0 && twoSided && (sheet & 1) &&
              page->lastFrontOrientation != o) {
            dy = -dy;
            page->lastFrontOrientation = o;
          }
        }
      }
    }
  }

  page->nupCellOffsetX = 0;
  page->nupCellOffsetY = 0;
  const LONG sign = rules.rotate && Rotated180(device) ? -1 : 1;
  LONG x;
  LONG y;
  // In landscape the axes change places: with top 100, left 50 and dx 236, y becomes 336 and x
  // stays 50.
  if (o == 2) {
    y = page->originTop + sign * dx;
    x = page->originLeft + sign * dy;
  } else {
    y = page->originTop + sign * dy;
    x = page->originLeft + sign * dx;
  }
  // Stored before the trim, the axis swap and the placement offsets, which affect just the values
  // sent.
  page->pageOriginY = y;
  page->pageOriginX = x;
  if (rules.trim && page->shiftTrimFlag) {
    LONG& shifted = o == 2 ? y : x;
    // 236 becomes 189, while 47 or less stays as it is, so the trim cannot make the coordinate
    // zero or negative.
    if (shifted > 47) shifted -= 47;
  }

  const DWORD selector = PRF_DevmodeProperty(device, DMPROP_NupSelector_305, 1);
  LONG first = x;
  LONG second = y;
  if (page->nupLayout != 0 && SelectorFoldsEdge(selector)) {
    first = y;
    second = x;
  }
  // The placement offsets are added after the swap, so they follow the order sent, not the page's
  // x and y.
  first += page->placementOffsetX;
  second += page->placementOffsetY;
  XlEmitter(device, PRF_Output(device).writeData)
      .SInt16XY(static_cast<SHORT>(first), static_cast<SHORT>(second))
      .Attr(XlAttr::PageOrigin)
      .Op(XlOp::SetPageOrigin);
}

}  // namespace

DWORD MOP_True(PDEV* /*device*/) { return 1; }

DWORD MOP_SkipsBindingShift_C34(PDEV* device, DWORD which) {
  if (which != 0) return PRF_SettingsField(device, settings_field::MixedSizeMode) == 1 ? 1 : 0;
  return (PRF_DevmodeProperty(device, DMPROP_PageOptionFlags_110, 4) & 0x1) ? 1 : 0;
}

DWORD MOP_SkipsBindingShift_C20(PDEV* device, DWORD which) {
  const SHORT level = PRF_DeviceLevel(device);
  // Levels 0 and 1 never skip the shift; other levels follow the C34 rule.
  if (level == 0 || level == 1) return 0;
  return MOP_SkipsBindingShift_C34(device, which);
}

DWORD MOP_SendsMediaSource_C18(PDEV* device) {
  (void)PRF_DevmodeProperty(device, DMPROP_SpecialPages_319, 1);
  return 1;
}

// The results are the PCL XL orientation values: 0 portrait, 1 landscape, 2 and 3 their reversed
// forms. An input other than 1 or 2 passes through unchanged.
USHORT MOP_XLOrientation_C10(PDEV* device, USHORT orientation) {
  const bool rotated = Rotated180(device);
  if (orientation == 1) return rotated ? 2 : 0;
  if (orientation == 2) return rotated ? 3 : 1;
  return orientation;
}

// Rotate180 plays no part here; in landscape the paper size alone chooses between 1 and 3.
USHORT MOP_XLOrientation_C15(PDEV* device, USHORT orientation) {
  if (orientation == 1) return 0;
  switch (PRF_Page(device)->paperSizeId) {
    case 5:
    case 8:
    case 12:
    case 17: return 3;
    default: return 1;
  }
}

// The edge of property 301 is written first, so each early return and each unlisted paper leaves a
// valid result. For A4 with criterion 2 and binding 1, portrait gives the top edge and landscape
// the bottom; binding 2 gives left in both.
void MOP_MixedBindingEdge(PDEV* device, USHORT orientation, BYTE* edge) {
  *edge = static_cast<BYTE>(PRF_DevmodeProperty(device, DMPROP_BindingEdge_301, 1));
  if (PRF_SettingsField(device, settings_field::MixedSizeMode) != 1) return;
  const DWORD binding = PRF_SettingsField(device, settings_field::MixedSizeBinding);
  if (binding != 1 && binding != 2) return;
  const DWORD criterion = PRF_SettingsField(device, settings_field::MixedSizeCriterion);
  const BYTE side = orientation == 1 ? kEdgeTop : kEdgeBottom;
  const BYTE left = kEdgeLeft;
  const bool first = binding == 1;
  switch (PRF_Page(device)->paperSizeId) {
    case 1:  // Letter
      if (criterion == 8) *edge = first ? left : side;
      if (criterion == 16) *edge = first ? side : left;
      break;
    case 3:
    case 5:
    case 8:
    case 12:
    case 17: *edge = first ? side : left; break;
    case 9:  // A4
      if (criterion == 1) *edge = first ? left : side;
      if (criterion == 2) *edge = first ? side : left;
      break;
    case 11:
    case 13: *edge = first ? left : side; break;
    default: break;
  }
}

// The row's columns, in the order the data names them.
enum OriginColumn : DWORD { kOriginShift, kOriginMixedEdge, kOriginGates, kOriginFullMask, kOriginRotate, kOriginTrim };

void PRF_WritePageOriginByRow(PDEV* device, VariantRow row) {
  WritePageOrigin(device, {row.At(kOriginShift) != 0, row.At(kOriginMixedEdge) != 0, row.At(kOriginGates) != 0,
                           row.At(kOriginFullMask) != 0, row.At(kOriginRotate) != 0, row.At(kOriginTrim) != 0});
}

USHORT PRF_PageOrientationValue(PDEV* device, USHORT orientation) {
  const ModelProfile* profile = PRF_Profile(device);
  if (auto entry = profile && profile->ops ? MOP_Get<MOPE_MOP_XLOrientation>(profile->ops) : nullptr)
    return entry(device, orientation);
  return orientation == 1 ? 0 : 1;
}

// FALSE means nothing was written. On TRUE the array head, its 3 bytes without a terminator and
// the attribute have gone out in that order, as PCL XL expects a value before its attribute.
BOOL PRF_WriteMediaTypeAny(PDEV* device) {
  const ModelProfile* profile = PRF_Profile(device);
  auto entry = profile && profile->ops ? MOP_Get<MOPE_MOP_SendsMediaTypeAny>(profile->ops) : nullptr;
  if (!entry || !entry(device)) return FALSE;
  const XlByteSink sink = PRF_Output(device).writeData;
  XlEmitter(device, sink).ArrayHead(XlTag::ubyte_array, 3);
  XlEmitter(device, sink).Data("Any", 3);
  XlEmitter(device, sink).Attr(XlAttr::MediaType);
  return TRUE;
}

DWORD MOP_HasDeviceOption_C15(PDEV* device) {
  return (PRF_PrivateField(device, private_field::OptionFlags) & 0x8) ? 1 : 0;
}

// Private property value 1 counts as no option. The option also needs a memory value of at least
// 0xFA0000, but finishing flag 0x100 is enough without either.
DWORD MOP_HasDeviceOption_C18(PDEV* device) {
  const bool optionPresent = PRF_PrivateBlockProperty(device, kPrivatePropDeviceOption, 4) != 1;
  const bool memory = PRF_PrivateField(device, private_field::MemorySize) >= 0xFA0000;
  return ((optionPresent && memory) || (PRF_DevmodeProperty(device, DMPROP_FinishingFlags_190, 4) & 0x100)) ? 1 : 0;
}

DWORD MOP_HasDeviceOption_C30(PDEV* device) {
  const bool optionPresent = PRF_PrivateBlockProperty(device, kPrivatePropDeviceOption, 4) != 1;
  return (optionPresent || (PRF_DevmodeProperty(device, DMPROP_FinishingFlags_190, 4) & 0x100)) ? 1 : 0;
}

// The row is a plain list of source ids, and an empty row gives 0.
DWORD PRF_IsFormMatchSourceByRow(PDEV* device, VariantRow row) {
  const LONG source = PRF_Page(device)->paperSourceId;
  for (DWORD i = 0; i < row.count; ++i)
    if (row.values[i] == source) return 1;
  return 0;
}

DWORD MOP_HasSpineImage_C55(PDEV* device) {
  return (PRF_PrivateField(device, private_field::FeatureWord) & 0x200) &&
                 PRF_SettingsField(device, settings_field::PerfectBinding) == 1 &&
                 PRF_SettingsField(device, settings_field::CoverSpine) == 2
             ? 1
             : 0;
}
