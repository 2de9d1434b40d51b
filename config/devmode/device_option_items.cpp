// Items of a device-option record, at the positions of its layout: the current one and the two
// older ones (format 28 and format 256) still found in printer data.
#include "config/devmode/device_option_record.h"

#include "config/devmode/devmode_bytes.h"

namespace {

enum class Layout { Current, Format256, Format28 };

// Word 0 tells the layouts apart: format 28 keeps item 260 there, the other two the low half of
// item 257. Any value besides 28 and 256 counts as current.
Layout LayoutOf(const BYTE* record) {
  const WORD format = DM_LoadU16(record);
  if (format == dopt::kFormat28) return Layout::Format28;
  if (format == dopt::kFormat256) return Layout::Format256;
  return Layout::Current;
}

struct ItemPlace {
  LONG at;  // -1: not held by the layout
  DWORD bytes;
};

// Maps an item to its offset and width. Item 260 sits at 12, 8 or 0 depending on the layout; in
// the current one item 516 is at 24 + 2 * 2 = 28. Unknown items get -1 and width 0.
ItemPlace PlaceOf(Layout layout, DWORD item) {
  switch (item) {
    case 257: return {layout == Layout::Format28 ? -1 : 0, 4};
    case 258: return {layout == Layout::Format28 ? -1 : 4, 4};
    case 259: return {layout == Layout::Current ? 8 : -1, 4};
    case 260: return {layout == Layout::Current ? 12 : layout == Layout::Format256 ? 8 : 0, 2};
    case 261: return {layout == Layout::Current ? 14 : layout == Layout::Format256 ? 10 : 2, 2};
    case 262: return {layout == Layout::Current ? 16 : -1, 4};
    case 513: return {layout == Layout::Current ? 20 : -1, 4};
    default:
      if (item >= 514 && item <= 519)
        return {layout == Layout::Current ? static_cast<LONG>(dopt::kValuesAt + 2 * (item - 514)) : -1, 2};
      return {-1, 0};
  }
}

}  // namespace

// The record's length is not passed, so the caller must supply a complete header. For items 259
// and 262 of an older layout out is left unwritten despite TRUE, so it should hold a default
// beforehand.
BOOL DOPT_GetItem(const BYTE* record, DWORD item, void* out, DWORD width) {
  if (record == nullptr || out == nullptr || (width != 1 && width != 2 && width != 4)) return FALSE;
  const Layout layout = LayoutOf(record);
  const ItemPlace place = PlaceOf(layout, item);
  if (place.at < 0) {
    // The two words only the current layout has read as nothing, but successfully.
    return (item == 259 || item == 262) ? TRUE : FALSE;
  }
  const DWORD value = place.bytes == 4 ? DM_LoadU32(record + place.at) : DM_LoadU16(record + place.at);
  auto* o = static_cast<BYTE*>(out);
  // Low byte first: 0x00020200 at width 2 gives 00 02, and a two-byte item at width 4 is filled up
  // with zeros.
  for (DWORD i = 0; i < width; ++i) o[i] = static_cast<BYTE>(value >> (8 * i));
  return TRUE;
}

// Items 257 and 260 are refused, so the words that identify the layout and locate the private
// block cannot be changed here.
BOOL DOPT_SetItem(BYTE* record, DWORD item, DWORD value, DWORD width) {
  if (record == nullptr || LayoutOf(record) != Layout::Current) return FALSE;
  const bool shortItem = item == 261 || (item >= 514 && item <= 519);
  const bool longItem = item == 258 || item == 513;
  if (!shortItem && !longItem) return FALSE;
  const ItemPlace place = PlaceOf(Layout::Current, item);
  if (shortItem && (width == 0 || width == 2)) DM_StoreU16(record + place.at, static_cast<WORD>(value));
  if (longItem && (width == 0 || width == 4)) DM_StoreU32(record + place.at, value);
  return TRUE;
}
