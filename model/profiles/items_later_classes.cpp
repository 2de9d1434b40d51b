// Device-control items of the model classes 58 to 81 that carry one value or a short list: the
// output kind, the resolution, the stored-job descriptor and the finisher and image items of
// the second device-control form. A settings value the model gives no wire value for sends no
// item, so no undefined byte goes out.
#include <iterator>
#include <utility>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "model/profiles/media_codes.h"
#include "model/profiles/item_bindings.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/profile_device.h"
#include "model/profiles/variant_rows.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "model/profiles/job_view.h"
#include "model/profiles/jpk_output.h"

namespace {

// Maps settings, devmode properties and the model code to wire values for the device-control
// items. Each writer chooses its value and hands it to SendA, SendB or PRF_SendPairList; the first
// two fetch the device's current packet on each call and do nothing without one. The two ByRow
// functions take their choices from a variant row, while the other item writers are reached
// through the table that PRF_LaterClassItemBindings returns. No state is kept here between calls.
constexpr DWORD kOutputAny = 7;
// This bit and the next one are both tested on the SettingsFlags setting, not on the image or
// insert flags.
constexpr DWORD kSettingsFlagSecurePrint = 0x2000000;
constexpr DWORD kSettingsFlagPageSizeKind = 0x1000000;
constexpr DWORD kFeaturePageDescriptor = 0x40000;  // the classes that send the descriptor set it
constexpr DWORD kInsertFlagTabStock = 0x10;
constexpr DWORD kSpecialPagesInterleave = 3;
constexpr DWORD kResolutionFine = 0x01;
// The four image bits share the ImageFlags setting. 0x08 works the other way round from 0x2000 and
// 0x1000: when set, it suppresses its item.
constexpr DWORD kImageFlagValue = 0x2000;
constexpr DWORD kImageFlagLowByte = 0x1000;
constexpr DWORD kImageFlagNoImagePairs = 0x08;
constexpr DWORD kImageFlagSecondPair = 0x04;

DWORD Settings(PDEV* d, const SettingsField& field) { return PRF_SettingsField(d, field); }
DWORD Prop(PDEV* d, DWORD number, DWORD width) { return PRF_DevmodeProperty(d, number, width); }
BYTE ModelCode(PDEV* d) { return static_cast<BYTE>(PRF_PrivateField(d, private_field::FinisherCode)); }
BYTE ModelFlags(PDEV* d) { return static_cast<BYTE>(PRF_PrivateField(d, private_field::AccessoryFlags) & 0xFF); }
bool SpecialJob(PDEV* d) { return JPK_SpecialJob(d) == 1; }

// The pointers are untyped, so the compiler cannot check that a value has the width the encoder
// reads. Changing a variable's type in a caller changes what is encoded.
void SendA(PDEV* device, DWORD item, const void* input, const void* extra = nullptr, const void* record = nullptr) {
  JobAttributePacket* packet = JPK_Packet(device);
  if (packet == nullptr) return;
  JPK_Send(device, packet, JPK_EncodeAttributeA(packet, item, input, extra, record));
}
void SendB(PDEV* device, DWORD item, const void* input, const void* extra = nullptr, const void* record = nullptr) {
  JobAttributePacket* packet = JPK_Packet(device);
  if (packet == nullptr) return;
  JPK_Send(device, packet, JPK_EncodeAttributeB(packet, item, input, extra, record));
}
void SendByte(PDEV* device, DWORD item, BYTE value) { SendB(device, item, &value); }

// ---- Entry 0: the output kind by the settings' output bin -------------------------------------------

void SendOutputKind(PDEV* device, DWORD kind) { SendA(device, jpk_item::OutputKind, &kind); }
DWORD Bin(PDEV* d) { return Settings(d, settings_field::OutputBin); }

// Model code 0x15 changes two bins: bin 5 gives 20 instead of 22, and bin 7 gives 21 instead of
// 23. A bin without a case sends kOutputAny, so the item always goes out.
void OutputKindC61(PDEV* device) {
  const bool code15 = ModelCode(device) == 0x15;
  DWORD kind = kOutputAny;
  switch (Bin(device)) {
    case 4: kind = 11; break;
    case 5: kind = code15 ? 20 : 22; break;
    case 6: kind = 21; break;
    case 7: kind = code15 ? 21 : 23; break;
    case 8:
    case 12: kind = 8; break;
    case 9: kind = 12; break;
    case 15: kind = 21; break;
    default: break;
  }
  SendOutputKind(device, kind);
}

void OutputKindC65(PDEV* device) {
  DWORD kind = kOutputAny;
  switch (Bin(device)) {
    case 0: {
      // For bin 0 any one of tab stock, interleaved special pages or special media is enough to
      // move the job from kOutputAny to kind 8.
      const bool special = (Settings(device, settings_field::InsertFlags) & kInsertFlagTabStock) != 0 ||
                           Prop(device, DMPROP_SpecialPages_319, 1) == kSpecialPagesInterleave ||
                           PDL_UsesSpecialMedia(device);
      kind = special ? 8 : kOutputAny;
      break;
    }
    case 6:
    case 14:
    case 15: kind = 8; break;
    case 9: kind = 9; break;
    case 13: kind = 11; break;
    case 16: kind = 12; break;
    case 17: kind = 13; break;
    // Bin 18 is the only one here whose kind depends on the model code.
    case 18: kind = (ModelCode(device) == 0x2A || ModelCode(device) == 0x2B) ? 11 : 10; break;
    default: break;
  }
  SendOutputKind(device, kind);
}

// The model code selects the bin table first, so the same bin can mean different kinds: bin 5 is
// 20 for code 0x15 but kOutputAny for 0x17. An unlisted code gives kOutputAny for every bin.
void OutputKindC75(PDEV* device) {
  const DWORD bin = Bin(device);
  const BYTE code = ModelCode(device);
  DWORD kind = kOutputAny;
  if (code == 0x15) {
    kind = bin == 5 ? 20 : bin == 7 ? 21 : bin == 12 ? 8 : kOutputAny;
  } else if (code == 0x17) {
    kind = bin == 6 ? 22 : bin == 8 ? 8 : kOutputAny;
  } else if (code == 0x12 || code == 0x13) {
    switch (bin) {
      // Accessory bit 0x20 matters only for bin 4 of these two codes, where it gives 40 in place
      // of 11.
      case 4: kind = (ModelFlags(device) & 0x20) ? 40 : 11; break;
      case 9: kind = 12; break;
      case 10: kind = 11; break;
      case 11: kind = 12; break;
      default: break;
    }
  } else if (code == 0x33 || code == 0x34) {
    kind = bin == 4 ? 40 : bin == 10 ? 11 : bin == 11 ? 12 : kOutputAny;
  }
  SendOutputKind(device, kind);
}

void OutputKindC76(PDEV* device) {
  const DWORD bin = Bin(device);
  const BYTE code = ModelCode(device);
  DWORD kind = kOutputAny;
  // Codes 0x18 and 0x19 use their own table only while accessory bit 0x20 is clear; with the bit
  // set they share the table of all other codes. Bin 9 then gives kOutputAny, and bins 10 and 11
  // gain a kind.
  if ((code == 0x18 || code == 0x19) && (ModelFlags(device) & 0x20) == 0) {
    kind = bin == 4 ? 11 : bin == 9 ? 12 : kOutputAny;
  } else {
    kind = bin == 4 ? 40 : bin == 10 ? 11 : bin == 11 ? 12 : kOutputAny;
  }
  SendOutputKind(device, kind);
}

// ---- Entry 17: resolution; entry 39: stored job ------------------------------------------------------

void Resolution(PDEV* device) {
  const WORD dpi = (Settings(device, settings_field::ResolutionMode) & kResolutionFine) ? 1200 : 600;
  // The one value fills all three encoder arguments, so they cannot differ.
  SendB(device, jpk_item::Resolution, &dpi, &dpi, &dpi);
}

void StoredJob(PDEV* device) {
  JpkStoredJobValue value{};
  value.mode = 1;
  value.one = 1;
  value.first = 0x7FFF;
  value.second = 0x7FFF;
  value.fifth = 3;
  value.seventh = 0x0E;
  value.eighth = 0x14;
  BYTE count = 0;
  // The entry is passed to the encoder in either case; count stays 0 unless a secure number is
  // filled in below.
  JpkNumberedEntry entry{3, 0};
  // The secure number is not sent while the device is reset: the mode stays 1.
  if ((Settings(device, settings_field::SettingsFlags) & kSettingsFlagSecurePrint) && !SpecialJob(device)) {
    // Mode, count and number change together. Setting only some of them would describe a secure
    // job without its number, or the reverse.
    value.mode = 2;
    count = 1;
    entry.number = static_cast<LONG>(Settings(device, settings_field::SecureNumber));
  }
  SendA(device, jpk_item::StoredJobExtended, &value, &count, &entry);
  entry.number = 0;
}

// ---- Entries 53 to 63 and 68 to 70 ---------------------------------------------------------------------

void FourWayCode(PDEV* device) {
  // Settings 1, 2 and 3 give 5, 6 and 7. Any other value sends 10, so this item is never left out.
  BYTE code = 10;
  switch (Settings(device, settings_field::Sec1Field29)) {
    case 1: code = 5; break;
    case 2: code = 6; break;
    case 3: code = 7; break;
    default: break;
  }
  SendByte(device, jpk_item::FourWayCode, code);
}

void KeyedCodePairs(PDEV* device, JobAttributePacket*) {
  const DWORD v = Settings(device, settings_field::Sec1Field18);
  if (v == 1) return;
  // Only the pair with key 2 varies: setting 3 gives 3, setting 4 gives 5, and the rest, 0 and 2
  // among them, give 1. Setting 1 has already returned without an item.
  const BYTE b = v == 3 ? 3 : v == 4 ? 5 : 1;
  const BYTE pairs[3][2] = {{1, 1}, {2, b}, {3, 1}};
  PRF_SendPairList(device, jpk_item::KeyedCodePairs, pairs, 3);
}

struct Triple {
  BYTE code;
  BYTE a, b, c;
};
// Looked up by code, not by index, because the codes have gaps: 3 to 8 and 10 have no row and send
// nothing.
constexpr Triple kSixPresetTriples[] = {{1, 1, 1, 1},  {2, 2, 2, 2},  {9, 5, 5, 5},  {11, 5, 5, 1}, {12, 5, 5, 2},
                                        {13, 5, 1, 1}, {14, 5, 2, 2}, {15, 1, 1, 2}, {16, 1, 2, 2}, {17, 5, 1, 2}};

void SixPresetPairs(PDEV* device) {
  const DWORD v = Settings(device, settings_field::Sec1Field17);
  if (v == 0) return;
  for (const Triple& t : kSixPresetTriples) {
    if (t.code != v) continue;
    // Each of the three values goes out twice, under keys 0x0B to 0x0D and again under 1 to 3.
    // Setting 12 sends 5, 5, 2 in both halves.
    const BYTE pairs[6][2] = {{0x0B, t.a}, {0x0C, t.b}, {0x0D, t.c}, {1, t.a}, {2, t.b}, {3, t.c}};
    PRF_SendPairList(device, jpk_item::PresetPairs, pairs, 6);
    return;
  }
}

void CodePairs(PDEV* device) {
  const DWORD v = Settings(device, settings_field::Sec1Field28);
  // This range check is what lets the last arm below stand for 3 alone; without it 0 or 4 would
  // also be sent as 3.
  if (v < 1 || v > 3) return;
  const BYTE value = v == 1 ? 1 : v == 2 ? 5 : 3;
  const BYTE pairs[3][2] = {{1, value}, {2, value}, {3, 1}};
  PRF_SendPairList(device, jpk_item::CodePairs, pairs, 3);
}

void ColourMatchingMethod(PDEV* device, JobAttributePacket*) {
  const DWORD method = JPK_View(device).page.icmMethod;
  // Methods 1 and 3 share the code 6, and other methods send nothing.
  if (method != 1 && method != 3) return;
  SendByte(device, jpk_item::ColourMatchingMethod, 6);
}

void ImageFlagValue(PDEV* device, JobAttributePacket*) {
  if ((Settings(device, settings_field::ImageFlags) & kImageFlagValue) == 0) return;
  // The sum is unsigned 32-bit and then cut to a byte: 2 gives 5, and 0xFFFFFFFD wraps round to 0.
  SendByte(device, jpk_item::ImageFlagValue, static_cast<BYTE>(Settings(device, settings_field::Sec1Field33) + 3));
}

void ImagePairs(PDEV* device, JobAttributePacket*) {
  const DWORD flags = Settings(device, settings_field::ImageFlags);
  if (flags & kImageFlagNoImagePairs) return;
  // Only the middle pair depends on a flag; the first and third are constant.
  const BYTE pairs[3][2] = {{1, 1}, {2, static_cast<BYTE>((flags & kImageFlagSecondPair) ? 1 : 0)}, {3, 0}};
  PRF_SendPairList(device, jpk_item::ImagePairs, pairs, 3);
}

void PageSizeDescriptor(PDEV* device) {
  if ((PRF_PrivateField(device, private_field::FeatureWord) & kFeaturePageDescriptor) == 0) return;
  // Only the first byte depends on the job, 2 or 1 by the page-size bit.
  const BYTE bytes[4] = {
      static_cast<BYTE>((Settings(device, settings_field::SettingsFlags) & kSettingsFlagPageSizeKind) ? 2 : 1), 7, 9,
      3};
  SendA(device, jpk_item::PageSizeDescriptor, bytes);
}

void ModeCode(PDEV* device) {
  switch (Settings(device, settings_field::Sec4Field49)) {
    case 0: return SendByte(device, jpk_item::ModeCode, 1);
    case 1: return SendByte(device, jpk_item::ModeCode, 2);
    default: return;
  }
}

void ChoiceCode(PDEV* device, JobAttributePacket*) {
  const DWORD v = Settings(device, settings_field::Sec1Field39);
  // Settings 1 and 2 go out one higher, and all others, 0 included, as 1, so the item is always
  // sent.
  SendByte(device, jpk_item::ChoiceCode, v == 1 ? 2 : v == 2 ? 3 : 1);
}

void RepeatedLowByte(PDEV* device) {
  if ((Settings(device, settings_field::ImageFlags) & kImageFlagLowByte) == 0) return;
  const BYTE low = static_cast<BYTE>(Settings(device, settings_field::Sec1Field32));
  // Only the low byte of the setting is used: 0x0105 sends 5 twice.
  const BYTE bytes[2] = {low, low};
  SendB(device, jpk_item::RepeatedLowByte, bytes);
}

void ThreeWayCode(PDEV* device) {
  // The codes are rotated, not offset: 1, 2 and 3 become 2, 3 and 1. KeyedCodePairs reads the same
  // setting with another mapping, so a new value there has to be considered in both.
  switch (Settings(device, settings_field::Sec1Field18)) {
    case 1: return SendByte(device, jpk_item::ThreeWayCode, 2);
    case 2: return SendByte(device, jpk_item::ThreeWayCode, 3);
    case 3: return SendByte(device, jpk_item::ThreeWayCode, 1);
    default: return;  // 0 sends nothing; above 3 the item has no value
  }
}

void ByteGroup(PDEV* device) {
  const DWORD v = Settings(device, settings_field::Sec4Field46);
  if (v == 0) return;
  const BYTE first = 1;
  // A WORD between two bytes. All three go to the encoder as untyped pointers, so these widths
  // must stay as they are.
  WORD flag = 0;
  BYTE last = 0;
  // Settings 1, 2 and 3 send the groups 1, 0, 1 then 1, 1, 1 then 1, 1, 100.
  switch (v) {
    case 1:
      flag = 0;
      last = 1;
      break;
    case 2:
      flag = 1;
      last = 1;
      break;
    case 3:
      flag = 1;
      last = 100;
      break;
    default: break;
  }
  SendB(device, jpk_item::ByteGroup, &first, &flag, &last);
}

}  // namespace

// ImageFlagCode: 1 while the row's ImageFlags bit is set, else 3.
void PRF_WriteImageFlagCodeByRow(PDEV* device, VariantRow row, JobAttributePacket*) {
  const DWORD bit = static_cast<DWORD>(row.At(0));
  // A row value of 0 names no bit and gives 3 whatever the flags are.
  SendByte(device, jpk_item::ImageFlagCode, (bit != 0 && (Settings(device, settings_field::ImageFlags) & bit)) ? 1 : 3);
}

void PRF_WriteOutputKindByRow(PDEV* device, VariantRow row) {
  const LONG bin = static_cast<LONG>(Bin(device));
  // The row holds pairs of bin and kind. The i + 1 test keeps an odd trailing value from being
  // read as half a pair, and the first matching bin wins. An empty row falls through to
  // kOutputAny.
  for (DWORD i = 0; i + 1 < row.count; i += 2) {
    if (row.At(i) == bin) return SendOutputKind(device, static_cast<DWORD>(row.At(i + 1)));
  }
  SendOutputKind(device, kOutputAny);
}

MopBindingGroup PRF_LaterClassItemBindings() {
  // Static because the returned group points at this array after the function has returned. In
  // each row the entry constant appears twice, as the slot and as the template argument of
  // MOP_Proc, and the two must agree. A writer added above is not reachable through the group
  // until it has a row here.
  static const MopBinding bindings[] = {
      {"MOP_OutputBin_C61", MOPE_MOP_OutputBin, MOP_Proc<MOPE_MOP_OutputBin>(&OutputKindC61)},
      {"MOP_OutputBin_C65", MOPE_MOP_OutputBin, MOP_Proc<MOPE_MOP_OutputBin>(&OutputKindC65)},
      {"MOP_OutputBin_C75", MOPE_MOP_OutputBin, MOP_Proc<MOPE_MOP_OutputBin>(&OutputKindC75)},
      {"MOP_OutputBin_C76", MOPE_MOP_OutputBin, MOP_Proc<MOPE_MOP_OutputBin>(&OutputKindC76)},
      {"MOP_Resolution_C65", MOPE_MOP_Resolution, MOP_Proc<MOPE_MOP_Resolution>(&Resolution)},
      {"MOP_StoredJob_C65", MOPE_MOP_StoredJob, MOP_Proc<MOPE_MOP_StoredJob>(&StoredJob)},
      {"MOP_Pkt81_C65", MOPE_MOP_Pkt81, MOP_Proc<MOPE_MOP_Pkt81>(&FourWayCode)},
      {"MOP_Pkt6F_C65", MOPE_MOP_Pkt6F, MOP_Proc<MOPE_MOP_Pkt6F>(&KeyedCodePairs)},
      {"MOP_Pkt6B_b_C65", MOPE_MOP_Pkt6B_b, MOP_Proc<MOPE_MOP_Pkt6B_b>(&SixPresetPairs)},
      {"MOP_Pkt83_C65", MOPE_MOP_Pkt83, MOP_Proc<MOPE_MOP_Pkt83>(&CodePairs)},
      {"MOP_Pkt65_C65", MOPE_MOP_Pkt65, MOP_Proc<MOPE_MOP_Pkt65>(&ColourMatchingMethod)},
      {"MOP_Pkt8D_C65", MOPE_MOP_Pkt8D, MOP_Proc<MOPE_MOP_Pkt8D>(&ImageFlagValue)},
      {"MOP_Pkt6D_C65", MOPE_MOP_Pkt6D, MOP_Proc<MOPE_MOP_Pkt6D>(&ImagePairs)},
      {"MOP_Pkt36_C65", MOPE_MOP_Pkt36, MOP_Proc<MOPE_MOP_Pkt36>(&PageSizeDescriptor)},
      {"MOP_Pkt78_C69", MOPE_MOP_Pkt78, MOP_Proc<MOPE_MOP_Pkt78>(&ModeCode)},
      {"MOP_Pkt90_C65", MOPE_MOP_Pkt90, MOP_Proc<MOPE_MOP_Pkt90>(&ChoiceCode)},
      {"MOP_Pkt85_C77", MOPE_MOP_Pkt85, MOP_Proc<MOPE_MOP_Pkt85>(&RepeatedLowByte)},
      {"MOP_Pkt4F_C80", MOPE_MOP_Pkt4F, MOP_Proc<MOPE_MOP_Pkt4F>(&ThreeWayCode)},
      {"MOP_Pkt7A_C80", MOPE_MOP_Pkt7A, MOP_Proc<MOPE_MOP_Pkt7A>(&ByteGroup)},
  };
  return {bindings, std::size(bindings)};
}
