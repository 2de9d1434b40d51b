// Output-handling page items: output bin, trimming, sort offset, print face, the fixed item
// 0x2D and the sheet-size item of mixed-size jobs.
#include "contracts/config/devmode_items.h"
#include "model/profiles/items.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/profile_device.h"
#include "model/profiles/variant_rows.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "model/profiles/jpk_output.h"

namespace {

// Output kinds (the wire byte comes from the encoder's media-size map).
constexpr DWORD kKindBin = 0;
// Sent whenever a variant finds no kind for the selected bin, so the item still goes out instead
// of being left off.
constexpr DWORD kKindAny = 7;

DWORD Settings(PDEV* d, const SettingsField& field) { return PRF_SettingsField(d, field); }
DWORD Private(PDEV* d, const PrivateField& field) { return PRF_PrivateField(d, field); }
DWORD Prop(PDEV* d, DWORD number, DWORD width) { return PRF_DevmodeProperty(d, number, width); }

// Without a packet nothing is encoded or sent, and callers get no sign of it.
void SendA(PDEV* device, DWORD item, const void* input, const void* extra, const void* record) {
  JobAttributePacket* packet = JPK_Packet(device);
  if (packet == nullptr) return;
  JPK_Send(device, packet, JPK_EncodeAttributeA(packet, item, input, extra, record));
}

// The bin number is handed to the encoder only with kind 0. For every other kind the extra pointer
// is null and the bin argument is ignored, which is why callers pass 0 there.
void SendOutputKind(PDEV* device, DWORD kind, BYTE bin) {
  SendA(device, jpk_item::OutputKind, &kind, kind == kKindBin ? &bin : nullptr, nullptr);
}

// Test A is an exclusion list and test B an inclusion list, so a media type in neither list passes
// A and fails B: type 0 gives true for A and false for B.
bool Matches(USHORT mediaType, bool testA) {
  if (testA) return mediaType != 2 && mediaType != 9 && mediaType != 17 && mediaType != 21;
  return mediaType == 4 || mediaType == 14 || mediaType == 12;
}

// The special-page media tests of the C16 (test A) and C17 (test B) families.
bool SpecialMediaTest(PDEV* device, bool testA) {
  BYTE kind = static_cast<BYTE>(Private(device, private_field::FinisherCode));
  BYTE flags = static_cast<BYTE>((Private(device, private_field::AccessoryFlags) & 0xFF));
  DWORD settingsFlags = Settings(device, settings_field::SettingsFlags);
  if (testA) {
    // Test A needs finisher code 0x15 or 0x16, or accessory bit 0x08; test B needs a finisher code
    // from 10 to 13. Without that, no media type is looked at.
    if (!(kind == 0x15 || kind == 0x16 || (flags & 0x08))) return false;
    // This flag settles test A before the special-page property or any media type is read.
    if (settingsFlags & 0x4000) return true;
  } else if (!(kind >= 10 && kind <= 13)) {
    return false;
  }
  DWORD special = Prop(device, DMPROP_SpecialPages_319, 1);
  if (special == 3) return true;
  if (JPK_PageMediaFlag(device) != 0 || (Settings(device, settings_field::MediaFlags) & 0x02)) {
    // Stays empty for a special-page value not handled below, in which case the loop runs zero
    // times and only the closing check can still succeed.
    const SettingsField* fields[4] = {};
    int n = 0;
    switch (special) {
      case 1:
        fields[0] = &settings_field::MediaType1;
        fields[1] = &settings_field::MediaType4;
        fields[2] = &settings_field::MediaType3;
        n = 3;
        break;
      case 2:
        fields[0] = &settings_field::MediaType1;
        fields[1] = &settings_field::MediaType2;
        fields[2] = &settings_field::MediaType4;
        fields[3] = &settings_field::MediaType3;
        n = 4;
        break;
      case 0:
        fields[0] = &settings_field::MediaType5;
        n = 1;
        break;
      case 4:
        // Value 4 contributes media types only for test A, with page arrangement 2 and option bit
        // 0x08 set; otherwise n stays 0.
        if (testA && Prop(device, DMPROP_PageArrangement_304, 1) == 2 &&
            (Prop(device, DMPROP_PageOptionFlags_110, 4) & 0x08)) {
          fields[0] = &settings_field::MediaType1;
          fields[1] = &settings_field::MediaType4;
          n = 2;
        }
        break;
      default: break;
    }
    // One matching media type among those collected is enough.
    for (int i = 0; i < n; ++i) {
      if (Matches(static_cast<USHORT>(Settings(device, *fields[i])), testA)) return true;
    }
  }
  // Reached also when the media-type block above was skipped or found no match. Both flag bits
  // must be set before MediaType0 counts.
  return (settingsFlags & 0x100000) && (settingsFlags & 0x800000) &&
         Matches(static_cast<USHORT>(Settings(device, settings_field::MediaType0)), testA);
}

BYTE OutputBin(PDEV* d) { return static_cast<BYTE>(Settings(d, settings_field::OutputBin)); }

// Maps the selected bin to an output kind, depending on finisher code and accessory bits. A bin
// whose finisher condition fails leaves the switch and ends as kKindAny. With code 0x12 and bit
// 0x20 set, bins 4, 10 and 11 give 13, 11 and 12; with the bit clear, bin 4 gives 11 and bins 10
// and 11 give 7.
DWORD KindC38(PDEV* device) {
  BYTE bin = OutputBin(device);
  BYTE kind = static_cast<BYTE>(Private(device, private_field::FinisherCode));
  BYTE flags = static_cast<BYTE>((Private(device, private_field::AccessoryFlags) & 0xFF));
  bool k1213 = kind == 0x12 || kind == 0x13;
  bool k27wide = kind == 0x1A || (kind == 0x27 && (flags & 0x20));
  switch (bin) {
    case 4:
      if (k1213) return (flags & 0x20) ? 13 : 11;
      break;
    case 5:
      if (kind == 0x15) return 20;
      if (k27wide) return 22;
      break;
    case 6:
      // Tested before the accessory bit, so code 0x1A gives 22 even when bit 0x10 is set too.
      if (kind == 0x1A) return 22;
      if (flags & 0x10) return 20;
      break;
    case 7:
      if (kind == 0x15) return 21;
      if (k27wide) return 23;
      break;
    case 8:
      if ((flags & 0x10) || kind == 0x1A) return 8;
      break;
    case 9:
      if (k1213) return 12;
      break;
    case 10:
      if (k1213 && (flags & 0x20)) return 11;
      break;
    case 11:
      if (k1213 && (flags & 0x20)) return 12;
      break;
    case 12:
      if (kind == 0x15 || kind == 0x1A) return 8;
      break;
    case 15:
      if (k1213) return 21;
      break;
    default: break;
  }
  return kKindAny;
}

DWORD FinisherBinKind(BYTE bin) {
  switch (bin) {
    case 4: return 11;
    case 10: return 12;
    case 11: return 13;
    default: return kKindAny;
  }
}

void SendSortOffset(PDEV* device, DWORD mode) { SendA(device, jpk_item::SortOffsetMode, &mode, nullptr, nullptr); }

DWORD OffsetOn(PDEV* d) { return Settings(d, settings_field::OffsetOn); }
DWORD Finishing(PDEV* d) { return Prop(d, DMPROP_FinishingFlags_190, 4); }
bool SaddleStitch(PDEV* d) { return Prop(d, DMPROP_LayoutFlags_130, 4) & 0x01; }

}  // namespace

// Sends no item at all unless the special-page property is 3, unlike the other variants, which
// fall back to kKindAny.
void MOP_OutputBin_C09(PDEV* device) {
  if (Prop(device, DMPROP_SpecialPages_319, 1) == 3) SendOutputKind(device, 8, 0);
}

void MOP_OutputBin_C10(PDEV* device) {
  BYTE bin = OutputBin(device);
  if (bin == 1 || bin == 2) {
    SendOutputKind(device, kKindBin, bin);
  } else {
    SendOutputKind(device, kKindAny, 0);
  }
}

void MOP_OutputBin_C16(PDEV* device) {
  if (SpecialMediaTest(device, true)) {
    SendOutputKind(device, kKindBin, 1);
  } else {
    SendOutputKind(device, kKindAny, 0);
  }
}

void MOP_OutputBin_C17(PDEV* device) {
  BYTE bin = OutputBin(device);
  // A passing media test forces a numbered bin, but a selected bin 2 is kept: bin 0 with a passing
  // test sends 1, bin 2 sends 2.
  if (SpecialMediaTest(device, false) || bin == 1 || bin == 2) {
    SendOutputKind(device, kKindBin, bin == 2 ? 2 : 1);
  } else {
    SendOutputKind(device, kKindAny, 0);
  }
}

void MOP_OutputBin_C35(PDEV* device) {
  BYTE bin = OutputBin(device);
  SendOutputKind(device, bin == 1 ? 11 : bin == 2 ? 12 : kKindAny, 0);
}

void MOP_OutputBin_C38(PDEV* device) { SendOutputKind(device, KindC38(device), 0); }

// The selected bin counts only with finisher code 0x12 or 0x13; any other code sends kKindAny.
void MOP_OutputBin_C45(PDEV* device) {
  BYTE kind = static_cast<BYTE>(Private(device, private_field::FinisherCode));
  SendOutputKind(device, (kind == 0x12 || kind == 0x13) ? FinisherBinKind(OutputBin(device)) : kKindAny, 0);
}

void MOP_OutputBin_C55(PDEV* device) {
  BYTE bin = OutputBin(device);
  DWORD kind;
  switch (bin) {
    case 4: kind = ((Private(device, private_field::AccessoryFlags) & 0xFF) & 0x80) ? 40 : 11; break;
    case 7:
    case 18: kind = 40; break;
    case 9:
    case 17: kind = 12; break;
    case 13: kind = 13; break;
    case 16: kind = 11; break;
    case 19: kind = 31; break;
    default:
      // A bin not listed above still gets kind 11 when the device variant is 5 and both the insert
      // flag 0x10 and finishing flag 0x20 are set.
      kind = (Private(device, private_field::DeviceVariant) == 5 &&
              (Settings(device, settings_field::InsertFlags) & 0x10) && (Finishing(device) & 0x20))
                 ? 11
                 : kKindAny;
      break;
  }
  SendOutputKind(device, kind, 0);
}

void MOP_OutputBin_C60(PDEV* device) { SendOutputKind(device, FinisherBinKind(OutputBin(device)), 0); }

void PRF_WriteTrimmingByRow(PDEV* device, VariantRow row, USHORT paperSize) {
  // A nonzero first column in the row suppresses the item for special jobs.
  if (row.At(0) != 0 && JPK_SpecialJob(device) == 1) return;
  BYTE flags = static_cast<BYTE>(Settings(device, settings_field::TrimFlags));
  // Both low bits must be set; one alone sends nothing.
  if ((flags & 0x03) != 0x03) return;
  switch (paperSize) {
    case 1:
    case 5:
    case 8:
    case 9:
    case 12:
    case 17: break;
    default: return;
  }
  WORD position = static_cast<WORD>(Settings(device, settings_field::TrimPosition));
  SendA(device, jpk_item::TrimmingPosition, &position, nullptr, nullptr);
}

void MOP_SortOffset_C09(PDEV* device) {
  DWORD mode = 0;
  if (OffsetOn(device) != 0) {
    BYTE method = PRF_Profile(device) != nullptr && PRF_Profile(device)->general != nullptr
                      ? PRF_Profile(device)->general->offsetKind
                      : 0;
    if (method == 1) mode = 1;
    if (method == 2) mode = 2;
  }
  // The order decides here: flag 0x10 clears the offset mode, then 0x80 sets 3 regardless. With
  // both set the result is 3, even when the offset setting is off.
  if (Finishing(device) & 0x10) mode = 0;
  if (Finishing(device) & 0x80) mode = 3;
  SendSortOffset(device, mode);
}

void MOP_SortOffset_C10(PDEV* device) {
  DWORD mode = 0;
  if (OffsetOn(device) != 0) {
    ModelProfile* profile = PRF_Profile(device);
    BYTE method = profile != nullptr && profile->general != nullptr ? profile->general->offsetKind : 0;
    if (method == 1) mode = 1;
    // Offset kind 2 also needs settings flag 0x400000; without it the mode stays 0.
    if (method == 2) mode = (Settings(device, settings_field::SettingsFlags) & 0x400000) ? 2 : 0;
  }
  if (Finishing(device) & 0x80) mode = 3;
  // These two checks come last so that saddle stitch or a special job overrides the 3 set by flag
  // 0x80.
  if (SaddleStitch(device)) mode = 0;
  if (JPK_SpecialJob(device) == 1) mode = 0;
  SendSortOffset(device, mode);
}

void MOP_SortOffset_C25(PDEV* device) {
  DWORD mode = 0;
  // Only finisher code 0x1B gives a nonzero mode, and finishing flag 0x10 takes it back to 0.
  if (Private(device, private_field::FinisherCode) == 0x1B) mode = (Finishing(device) & 0x10) ? 0 : 2;
  SendSortOffset(device, mode);
}

void MOP_SortOffset_C30(PDEV* device) { SendSortOffset(device, 0); }

void MOP_SortOffset_C55(PDEV* device) {
  DWORD mode = 0;
  bool shift = Settings(device, settings_field::SettingsFlags) & 0x400000;
  if (OffsetOn(device) != 0) {
    ModelProfile* profile = PRF_Profile(device);
    // Only the presence of the operation in the model's table matters; it is not called here.
    bool hasEntry46 = profile != nullptr && profile->ops != nullptr && MOP_Get<MOPE_MOP_Pkt38>(profile->ops) != nullptr;
    if (!shift) {
      // Mode 4 needs that operation, finishing flag 0x01 and a set count of at least 2. With a
      // count of 1 the mode is 2.
      mode = 0;
    } else if (hasEntry46 && (Finishing(device) & 0x01) && Settings(device, settings_field::SetCount) >= 2) {
      mode = 4;
    } else {
      mode = 2;
    }
  }
  if (Finishing(device) & 0x80) mode = 3;
  if (SaddleStitch(device)) mode = 0;
  // A special job keeps its mode only when the offset setting and the shift flag are both on. With
  // flag 0x80 set and no saddle stitch, it then sends 3; with the offset off it sends 0.
  if (JPK_SpecialJob(device) == 1 && (OffsetOn(device) == 0 || !shift)) mode = 0;
  SendSortOffset(device, mode);
}

void MOP_PrintFace_C35(PDEV* device) {
  BYTE face = static_cast<BYTE>(Settings(device, settings_field::PrintFace));
  // The setting's 1 and 2 are swapped for the encoder, and any other value becomes 0.
  DWORD value = face == 1 ? 2 : face == 2 ? 1 : 0;
  SendA(device, jpk_item::PrintFace, &value, nullptr, nullptr);
}

void MOP_Pkt2D_C10(PDEV* device) {
  BYTE one = 1;
  DWORD zero = 0;
  SendA(device, jpk_item::FixedSwitch, &one, &zero, nullptr);
}
