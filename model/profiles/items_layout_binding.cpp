// Layout, binding and finisher items of the device-control section: the kind list, the
// image setting, the layout kind, refinement, the property-325 switch, the preset pairs and the
// page kind. Variants that differ in a row of values are one function over their rows.
#include <iterator>
#include <utility>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "model/profiles/item_bindings.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/profile_device.h"
#include "model/profiles/variant_rows.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "model/profiles/job_view.h"
#include "model/profiles/jpk_output.h"

namespace {

constexpr DWORD kLayoutBooklet = 2;
constexpr DWORD kLayoutNup = 3;
constexpr DWORD kImageFlagImageSetting = 0x100;
constexpr DWORD kMediaFlagsByMediaType = 0x02;
constexpr DWORD kSpecialPagesInterleave = 3;

DWORD Settings(PDEV* d, const SettingsField& field) { return PRF_SettingsField(d, field); }
DWORD Prop(PDEV* d, DWORD number, DWORD width) { return PRF_DevmodeProperty(d, number, width); }

void SendB(PDEV* device, DWORD item, const void* input, const void* extra = nullptr, const void* record = nullptr) {
  JobAttributePacket* packet = JPK_Packet(device);
  if (packet == nullptr) return;
  JPK_Send(device, packet, JPK_EncodeAttributeB(packet, item, input, extra, record));
}

void ImageSetting(PDEV* device) {
  if ((Settings(device, settings_field::ImageFlags) & kImageFlagImageSetting) == 0) return;
  const BYTE value = static_cast<BYTE>(Settings(device, settings_field::ImageSetting));
  SendB(device, jpk_item::ImageSetting, &value);
}

// The layout kind of the job: 3 for a booklet, by pages per sheet for N-up, else 2.
BYTE LayoutKindValue(PDEV* device) {
  if (JPK_SpecialJob(device) == 1) return 2;
  switch (Prop(device, DMPROP_PageArrangement_304, 1)) {
    case kLayoutBooklet: return 3;
    case kLayoutNup:
      switch (Prop(device, DMPROP_NupSelector_305, 1)) {
        case 0: return 3;
        case 1: return 4;
        case 2: return 9;
        case 3: return 5;
        case 4: return 6;
        case 5: return 7;
        default: return 2;
      }
    default: return 2;
  }
}

void LayoutKind(PDEV* device) {
  const BYTE value = LayoutKindValue(device);
  SendB(device, jpk_item::LayoutKind, &value);
}

void Refine(PDEV* device, JobAttributePacket*) {
  BYTE value = 0;
  switch (Settings(device, settings_field::Refine)) {
    case 1: value = 2; break;
    case 2: value = 1; break;
    default: return;
  }
  SendB(device, jpk_item::Refinement, &value);
}

// A pair list item: each pair as the 16-bit value key | value << 8, in memory order.
void SendPairs(PDEV* device, DWORD item, const BYTE (*pairs)[2], BYTE count) {
  WORD words[8] = {};
  if (count > std::size(words)) return;
  for (BYTE i = 0; i < count; ++i) words[i] = static_cast<WORD>(pairs[i][0] | (pairs[i][1] << 8));
  SendB(device, item, words, &count);
}

void PageKind(PDEV* device) {
  const JobPageView& page = JPK_View(device).page;
  if (page.headerCount == 0) return;
  const BYTE value = page.headerKind == 1 ? 7 : 4;
  SendB(device, jpk_item::PageKind, &value);
}

}  // namespace

void PRF_WriteListKindByRow(PDEV* device, VariantRow row) {
  const bool byType = (Settings(device, settings_field::MediaFlags) & kMediaFlagsByMediaType) != 0 &&
                      Prop(device, DMPROP_SpecialPages_319, 1) == kSpecialPagesInterleave;
  const JpkKindEntry entry{static_cast<BYTE>(byType ? row.At(1) : row.At(0)), 0, nullptr};
  const BYTE count = 1;
  SendB(device, jpk_item::KindList, &entry, &count);
}

void PRF_WritePresetPairsByRow(PDEV* device, VariantRow row) {
  const LONG code = static_cast<LONG>(Settings(device, settings_field::PresetCode));
  for (DWORD i = 0; i + 3 < row.count; i += 4) {
    if (row.At(i) != code) continue;
    const BYTE pairs[3][2] = {{0x0B, static_cast<BYTE>(row.At(i + 1))},
                              {0x0C, static_cast<BYTE>(row.At(i + 2))},
                              {0x0D, static_cast<BYTE>(row.At(i + 3))}};
    SendPairs(device, jpk_item::PresetPairs, pairs, 3);
    return;
  }
}

// Entry 41: 1 when property 325 is 2, else 0 (the encoder sends 2 or 1); the row says whether
// the item goes out while the property is 0.
void PRF_WriteTonerSavingByRow(PDEV* device, VariantRow row, JobAttributePacket*) {
  const DWORD value = Prop(device, DMPROP_QualityOption3_325, 1);
  if (value == 0 && row.At(0) == 0) return;
  const BYTE on = value == 2 ? 1 : 0;
  SendB(device, jpk_item::TonerSaving, &on);
}

void PRF_SendPairList(PDEV* device, DWORD item, const BYTE (*pairs)[2], BYTE count) {
  SendPairs(device, item, pairs, count);
}

MopBindingGroup PRF_LayoutItemBindings() {
  static const std::vector<MopBinding> bindings = [] {
    std::vector<MopBinding> made;
    made.push_back({"MOP_Pkt4A_C18", MOPE_MOP_Pkt4A, MOP_Proc<MOPE_MOP_Pkt4A>(&ImageSetting)});
    made.push_back({"MOP_LayoutKind_C10", MOPE_MOP_LayoutKind, MOP_Proc<MOPE_MOP_LayoutKind>(&LayoutKind)});
    made.push_back({"MOP_Pkt4B_C35", MOPE_MOP_Pkt4B, MOP_Proc<MOPE_MOP_Pkt4B>(&Refine)});
    made.push_back({"MOP_Pkt3E_C55", MOPE_MOP_Pkt3E, MOP_Proc<MOPE_MOP_Pkt3E>(&PageKind)});
    return made;
  }();
  return {bindings.data(), bindings.size()};
}
