// Booklet and perfect-binding page items of the second page-setup form: set count, booklet
// switch, trim shift, gutter shift, the perfect binder's body medium and cover sheet (in the
// older and the newer records) and its adjustments.
#include <utility>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "model/profiles/media_codes.h"
#include "model/profiles/paper_sizes.h"
#include "model/profiles/item_bindings.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/media_descriptor.h"
#include "model/profiles/profile_device.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "model/profiles/jpk_output.h"

namespace {

constexpr DWORD kLayoutBooklet = 2;
constexpr DWORD kLayoutFlagFold = 0x08;
constexpr DWORD kLayoutFlagBookletBinding = 0x80000;
constexpr DWORD kSettingsFlagSetCount = 0x400000;
constexpr DWORD kMediaFlagsByMediaType = 0x02;
constexpr DWORD kFeaturePerfectBinder = 0x8000000;
constexpr SHORT kAdjustmentLevel = 6;  // levels above it take the binder's trim adjustment
// The largest SHORT, sent in each trim field that has no value of its own.
constexpr SHORT kTrimUnset = 0x7FFF;
constexpr BYTE kTrimOn = 0x01;
constexpr BYTE kTrimPositionGiven = 0x02;
constexpr BYTE kGutterWanted = 0x02;
constexpr BYTE kGutterOn = 0x04;
constexpr BYTE kGutterDefault = 0x08;
constexpr BYTE kGutterPerSheet = 0x10;
constexpr BYTE kGutterTotal = 0x20;
constexpr LONG kGutterMost = 1000;
constexpr USHORT kInserterCoverSource = 404;
constexpr BYTE kInserterCoverCode = 0xB8;
constexpr BYTE kCoverMediaCode = 8;
constexpr DWORD kCoverSpineNone = 0;
constexpr DWORD kCoverSpineImage = 2;

DWORD Settings(PDEV* d, const SettingsField& field) { return PRF_SettingsField(d, field); }
// Settings come back as a DWORD; the cast to SHORT restores the sign, so 0xFFFB reads as -5.
SHORT SignedSetting(PDEV* d, const SettingsField& field) { return static_cast<SHORT>(Settings(d, field)); }
DWORD Prop(PDEV* d, DWORD number, DWORD width) { return PRF_DevmodeProperty(d, number, width); }
bool PerfectBinding(PDEV* d) { return Settings(d, settings_field::PerfectBinding) == 1; }
bool HasPerfectBinder(PDEV* d) {
  return (PRF_PrivateField(d, private_field::CapabilityWord) & kFeaturePerfectBinder) != 0;
}
SHORT Clamp(PDEV* d, const SettingsField& field, LONG limit) { return PDL_ClampOffset(SignedSetting(d, field), limit); }
// Besides the one user-defined code, the range 300 to 3999, both ends included, counts as
// user-defined.
bool IsUserDefinedPaper(USHORT paper) { return paper == kPaperUserDefined || (paper >= 300 && paper <= 3999); }

// Common exit of the item functions below: without a packet the item is dropped silently. The
// input is passed untyped, so the compiler cannot check that a value's type and field order suit
// the item; extra carries the second value of items that take two.
void SendA(PDEV* device, DWORD item, const void* input, const void* extra = nullptr) {
  JobAttributePacket* packet = JPK_Packet(device);
  if (packet == nullptr) return;
  JPK_Send(device, packet, JPK_EncodeAttributeA(packet, item, input, extra, nullptr));
}

// Sent just when the flag asks for it and the pages are not arranged as a booklet; the count is
// cut to its low 16 bits.
void SetCount(PDEV* device) {
  if (Prop(device, DMPROP_PageArrangement_304, 1) == kLayoutBooklet) return;
  if ((Settings(device, settings_field::SettingsFlags) & kSettingsFlagSetCount) == 0) return;
  const WORD count = static_cast<WORD>(Settings(device, settings_field::SetCount));
  SendA(device, jpk_item::SetCount, &count);
}

// The booklet arrangement is tested first and decides by the fold flag alone, so without that flag
// 0 is sent even if the booklet-binding flag is set. In other arrangements the binding flag sends
// 1, and its absence sends nothing.
void BookletSwitch(PDEV* device) {
  const DWORD layoutFlags = Prop(device, DMPROP_PageOptionFlags_110, 4);
  BYTE value = 0;
  if (Prop(device, DMPROP_PageArrangement_304, 1) == kLayoutBooklet) {
    value = (layoutFlags & kLayoutFlagFold) ? 1 : 0;
  } else if (layoutFlags & kLayoutFlagBookletBinding) {
    value = 1;
  } else {
    return;
  }
  SendA(device, jpk_item::BookletSwitch, &value);
}

// Shared by the trim shift and the trim angles, both of which end with 3 in the last field.
struct TrimShiftValue {
  SHORT a, b, c;
  BYTE last;
};

void TrimShift(PDEV* device) {
  TrimShiftValue value{kTrimUnset, kTrimUnset, kTrimUnset, 3};
  // Above the adjustment level, perfect binding takes its shift from the adjustment setting and
  // ignores the trim flags. All other jobs go by the flags.
  if (PerfectBinding(device) && PRF_DeviceLevel(device) > kAdjustmentLevel) {
    value.a = Clamp(device, settings_field::TrimPositionAdjust, 50);
    // The second value mirrors the first: an adjustment of 20 is sent as 20, -20 and the unset
    // mark.
    value.b = static_cast<SHORT>(-value.a);
  } else {
    const BYTE flags = static_cast<BYTE>(Settings(device, settings_field::TrimFlags));
    if ((flags & kTrimOn) == 0) return;
    // Trim switched on without a given position is still sent, with all three values unset.
    if (flags & kTrimPositionGiven) value.c = SignedSetting(device, settings_field::TrimPosition);
  }
  SendA(device, jpk_item::TrimShift, &value);
}

// The gutter in steps of 5, rounded up, at most 1000.
LONG GutterSteps(SHORT gutter) {
  // The cap comes first, so 1000 and above give 1000. Below it 12 becomes (2 + 1) * 5 = 15, 997
  // becomes 1000, and 15 stays as it is.
  if (gutter >= kGutterMost) return kGutterMost;
  if (gutter % 5 == 0) return gutter;
  return (gutter / 5 + 1) * 5;
}

void GutterShift(PDEV* device) {
  const bool booklet = Prop(device, DMPROP_PageArrangement_304, 1) == kLayoutBooklet ||
                       (Prop(device, DMPROP_PageOptionFlags_110, 4) & kLayoutFlagBookletBinding) != 0;
  const BYTE flags = static_cast<BYTE>(Settings(device, settings_field::GutterFlags));
  if (!booklet || (flags & kGutterWanted) == 0) return;
  JpkGutterShiftValue value{1, 0, 0};
  // On without a kind of its own: sent as off.
  if ((flags & kGutterOn) != 0 && (flags & (kGutterDefault | kGutterPerSheet | kGutterTotal)) != 0) {
    // If several kind bits are set, default wins over per sheet, and per sheet over total. Flags
    // 0x16 with a gutter of 12 give kind 2 and value 15; flags 0x1E give kind 4.
    value.kind = (flags & kGutterDefault) ? 4 : (flags & kGutterPerSheet) ? 2 : 3;
    value.value = static_cast<DWORD>(GutterSteps(SignedSetting(device, settings_field::GutterValue)));
    value.last = 2;
  }
  SendA(device, jpk_item::GutterShift, &value);
}

// The body paper's size code and dimensions: a user size of the settings, else the model's map
// (a user-defined paper's dimensions come length first).
void BodySize(PDEV* device, WORD* code, DWORD dims[2]) {
  const USHORT paper = static_cast<USHORT>(Settings(device, settings_field::BodyPaperSize));
  const DWORD width = Settings(device, settings_field::BodyCustomWidth);
  const DWORD height = Settings(device, settings_field::BodyCustomHeight);
  // Both custom dimensions must be set; if either is 0, the paper goes through the model's map
  // like any other size.
  if (paper == kPaperUserDefined && width != 0 && height != 0) {
    *code = kSizeCustom;
    // Length first: width 210 and height 297 are returned as 297, 210.
    dims[0] = height;
    dims[1] = width;
    return;
  }
  PaperDims size{0, 0};
  PDL_MapPaperSize(device, paper, code, &size);
  // Mapped user-defined papers are turned too, so they keep the same length-first order as the
  // custom branch above. Standard sizes stay width first.
  const bool turn = IsUserDefinedPaper(paper);
  dims[0] = static_cast<DWORD>(turn ? size.height : size.width);
  dims[1] = static_cast<DWORD>(turn ? size.width : size.height);
}

// Works like BodySize but does not turn anything: width comes first in both branches, for
// user-defined papers too.
void CoverSize(PDEV* device, WORD* code, DWORD dims[2]) {
  const USHORT paper = static_cast<USHORT>(Settings(device, settings_field::CoverSheetSize));
  const DWORD width = Settings(device, settings_field::CoverCustomWidth);
  const DWORD height = Settings(device, settings_field::CoverCustomHeight);
  if (paper == kPaperUserDefined && width != 0 && height != 0) {
    *code = kSizeCustom;
    dims[0] = width;
    dims[1] = height;
    return;
  }
  PaperDims size{0, 0};
  PDL_MapPaperSize(device, paper, code, &size);
  dims[0] = static_cast<DWORD>(size.width);
  dims[1] = static_cast<DWORD>(size.height);
}

// Body medium in the older record. Both media bytes start as none, and the first takes a type code
// just when the settings choose paper by media type.
void BodyMedium(PDEV* device) {
  JpkBindingBodyValue value{};
  value.on = 1;
  value.bytes[0] = kMediaNone;
  value.bytes[1] = kMediaNone;
  if (Settings(device, settings_field::MediaFlags) & kMediaFlagsByMediaType) {
    MediaCode code = PRF_MakeDescriptor(kMediaNone, kSizeNone);
    // The descriptor call needs somewhere to put a custom size; the record takes its size from
    // BodySize instead.
    CustomSize unused{0, 0};
    PRF_FillMediaDescriptor(device, &code, &unused, static_cast<USHORT>(Settings(device, settings_field::MediaType4)),
                            0);
    value.bytes[0] = code.typeCode;
  }
  DWORD dims[2] = {0, 0};
  // The size code goes straight into the record, while the dimensions pass through a local array
  // because the record keeps them as two separate fields.
  BodySize(device, &value.word, dims);
  value.first = dims[0];
  value.second = dims[1];
  value.last = 2;
  SendA(device, jpk_item::BindingBodyMedium, &value);
}

// Body medium in the newer record. Unlike the older one, it takes its codes from the media ids of
// the current page, not from a media type setting; without a page both ids are 0. If the job does
// not go by media type, the pair stays 0 and none.
void BodyMediumNewer(PDEV* device) {
  WORD codes[2] = {0, kMediaNone};
  if (Settings(device, settings_field::MediaFlags) & kMediaFlagsByMediaType) {
    const PdlPageFields* page = PRF_Page(device);
    PRF_MediaCodes(device, page != nullptr ? page->mediaId : 0, page != nullptr ? page->brandMediaId : 0, codes);
  }
  // The zeroed record is the one CoverSheetNewer fills too; the spine and source bytes stay 0
  // here, as they are set for covers only.
  JpkSwitchSource value{};
  value.on = 1;
  value.source.kind = 1;
  value.source.first = codes[0];
  value.source.second = codes[1];
  value.source.endByte = kMediaNone;
  DWORD dims[2] = {0, 0};
  BodySize(device, &value.source.endWord, dims);
  value.first = dims[0];
  value.second = dims[1];
  // The first tail byte is 2 for the body and 1 for the cover; the other tail bytes stay 0 here.
  value.tail[0] = 2;
  SendA(device, jpk_item::BodyMedium, &value);
}

// The spine of the cover: both flags, the layout and the mode.
struct Spine {
  BYTE flag;
  BYTE layout;
  BYTE mode;
};
// No spine gives 1, 1, 1 and an image spine gives mode 3. Any other setting gives zeros, so both
// cover flags go out as 0 while the cover item itself is still sent.
Spine CoverSpine(PDEV* device) {
  switch (Settings(device, settings_field::CoverSpine)) {
    case kCoverSpineNone: return {1, 1, 1};
    case kCoverSpineImage: {
      const DWORD laidOut = Settings(device, settings_field::CoverLaidOut);
      // Layouts 1 to 3 are sent one higher, anything else as 1: a setting of 2 gives flag 1,
      // layout 3, mode 3.
      return {1, static_cast<BYTE>(laidOut >= 1 && laidOut <= 3 ? laidOut + 1 : 1), 3};
    }
    default: return {0, 0, 0};
  }
}

// The inserter has a fixed code and does not go through the model's source lookup.
BYTE CoverSource(PDEV* device) {
  const USHORT source = static_cast<USHORT>(Settings(device, settings_field::CoverSheetSource));
  return source == kInserterCoverSource ? kInserterCoverCode : PDL_LookupSourceCode(device, source);
}

void CoverSheet(PDEV* device) {
  // The device must have the binder and the job must ask for it; otherwise no cover item is sent.
  if (!HasPerfectBinder(device) || !PerfectBinding(device)) return;
  const Spine spine = CoverSpine(device);
  JpkBindingCoverValue value{};
  value.on = 1;
  // The spine's one flag fills both of the record's flag bytes.
  value.bytes[0] = spine.flag;
  value.bytes[1] = spine.flag;
  value.bytes[2] = CoverSource(device);
  value.pair[0] = kCoverMediaCode;
  value.pair[1] = kMediaNone;
  DWORD dims[2] = {0, 0};
  CoverSize(device, &value.word, dims);
  value.first = dims[0];
  value.second = dims[1];
  value.tail[0] = 1;
  value.tail[1] = spine.layout;
  value.tail[2] = spine.mode;
  SendA(device, jpk_item::BindingCoverSheet, &value);
}

// Carries the same spine, source and size as CoverSheet in the newer record. The two must change
// together, since both are variants of one operations entry and a class gets one of them.
void CoverSheetNewer(PDEV* device) {
  if (!HasPerfectBinder(device) || !PerfectBinding(device)) return;
  const Spine spine = CoverSpine(device);
  JpkSwitchSource value{};
  value.on = 1;
  value.bytes[0] = spine.flag;
  value.bytes[1] = spine.flag;
  value.bytes[2] = CoverSource(device);
  value.source.kind = 1;
  // The cover's media code sits in the second field here, after a 0, where the older record has it
  // first.
  value.source.first = 0;
  value.source.second = kCoverMediaCode;
  value.source.endByte = kMediaNone;
  DWORD dims[2] = {0, 0};
  CoverSize(device, &value.source.endWord, dims);
  value.first = dims[0];
  value.second = dims[1];
  value.tail[0] = 1;
  value.tail[1] = spine.layout;
  value.tail[2] = spine.mode;
  SendA(device, jpk_item::CoverSheet, &value);
}

void PerfectBindingAdjust(PDEV* device) {
  // Level 6 sends nothing and level 7 sends all three items. TrimShift makes the same level test,
  // so the two switch over together.
  if (PRF_DeviceLevel(device) <= kAdjustmentLevel || !PerfectBinding(device)) return;
  const SHORT cover[2] = {Clamp(device, settings_field::CoverWidthAdjust, 50),
                          Clamp(device, settings_field::CoverHeightAdjust, 50)};
  // The two cover values travel as separate arguments, width as the input and height as the extra
  // one.
  SendA(device, jpk_item::CoverAdjust, &cover[0], &cover[1]);
  // The angles may go up to a limit of 100, while the cover, position and trim position
  // adjustments use 50.
  const TrimShiftValue angles{Clamp(device, settings_field::TrimAngleTop, 100),
                              Clamp(device, settings_field::TrimAngleBottom, 100),
                              Clamp(device, settings_field::TrimAngleSide, 100), 3};
  SendA(device, jpk_item::TrimAngles, &angles);
  // Only the first position value can be set; the second is sent as a fixed 0.
  const SHORT position[2] = {Clamp(device, settings_field::PrintPositionAdjust, 50), 0};
  SendA(device, jpk_item::PrintPosition, &position[0], &position[1]);
}

}  // namespace

// Each row ties a variant name to its entry, and the pair is what the catalogue's installs are
// matched against. Entries with two rows have an older and a newer record, and the name picks
// between them. The entry number stands twice in a row, as a value and as the template argument,
// and both must agree.
MopBindingGroup PRF_BookletItemBindings() {
  // Static because the returned group points into the vector's storage, which has to outlive the
  // call.
  static const std::vector<MopBinding> bindings = {
      {"MOP_Pkt38_C55", MOPE_MOP_Pkt38, MOP_Proc<MOPE_MOP_Pkt38>(&SetCount)},
      {"MOP_Pkt37_C55", MOPE_MOP_Pkt37, MOP_Proc<MOPE_MOP_Pkt37>(&BookletSwitch)},
      {"MOP_Pkt3D_C55", MOPE_MOP_Pkt3D, MOP_Proc<MOPE_MOP_Pkt3D>(&TrimShift)},
      {"MOP_GutterShift_C55", MOPE_MOP_GutterShift, MOP_Proc<MOPE_MOP_GutterShift>(&GutterShift)},
      {"MOP_Pkt3B_C55", MOPE_MOP_Pkt3B, MOP_Proc<MOPE_MOP_Pkt3B>(&BodyMedium)},
      {"MOP_Pkt95", MOPE_MOP_Pkt3B, MOP_Proc<MOPE_MOP_Pkt3B>(&BodyMediumNewer)},
      {"MOP_Pkt3A_C55", MOPE_MOP_Pkt3A, MOP_Proc<MOPE_MOP_Pkt3A>(&CoverSheet)},
      {"MOP_Pkt96", MOPE_MOP_Pkt3A, MOP_Proc<MOPE_MOP_Pkt3A>(&CoverSheetNewer)},
      {"MOP_PerfectBindingAdjust_C55", MOPE_MOP_PerfectBindingAdjust,
       MOP_Proc<MOPE_MOP_PerfectBindingAdjust>(&PerfectBindingAdjust)},
  };
  return {bindings.data(), bindings.size()};
}
