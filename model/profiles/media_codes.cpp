#include "model/profiles/media_codes.h"

#include "contracts/config/devmode_items.h"
#include "model/profiles/profile_device.h"
#include "model/profiles/profile_lookup.h"

namespace {

DWORD ProfileFlags(PDEV* pdev) {
  const ModelProfile* profile = PRF_Profile(pdev);
  return profile != nullptr && profile->general != nullptr ? profile->general->flags : 0;
}

// The media words of the settings block: main, cover A, cover B, insert A, insert B; the paired
// brand-media word of each follows the five.
constexpr DWORD kMediaWordCount = 5;
// The media ids a special-media sheet carries (22 is tab stock).
constexpr WORD kSpecialMedia[] = {4, 14, 15, 22};
bool IsSpecialMedium(WORD media) {
  for (WORD special : kSpecialMedia)
    if (media == special) return true;
  return false;
}

// The wide range of an adjustment, the one its limit names; every other limit means the narrow one.
constexpr LONG kWideOffsetLimit = 100;
constexpr SHORT kNarrowOffsetBound = 50;

}  // namespace

BYTE PDL_LookupSourceCode(PDEV* pdev, WORD sourceId) {
  return PRF_TrayCode(PRF_Profile(pdev), static_cast<SHORT>(sourceId));
}

BYTE PRF_SourceRecordKind(PDEV* device, WORD sourceId) {
  return PRF_BinCode(PRF_Profile(device), static_cast<SHORT>(sourceId));
}

WORD PDL_MediaCodeTableLookup(PDEV* pdev, WORD mediaId) { return PRF_MediumCode(PRF_Profile(pdev), mediaId); }

void PDL_LookupMediaCode(PDEV* pdev, WORD mediaId, DWORD given, MediaCodePair* out) {
  out->given = given;
  out->code = given != 0 ? mediaId : PDL_MediaCodeTableLookup(pdev, mediaId);
}

void PRF_MediaCodes(PDEV* device, WORD mediaId, WORD brandMediaId, WORD codes[2]) {
  MediaCodePair pair{};
  PDL_LookupMediaCode(device, mediaId, brandMediaId, &pair);
  codes[0] = static_cast<WORD>(pair.given);
  codes[1] = static_cast<WORD>(pair.code);
}

SHORT PDL_ClampOffset(SHORT value, LONG limit) {
  const SHORT bound = limit == kWideOffsetLimit ? static_cast<SHORT>(kWideOffsetLimit) : kNarrowOffsetBound;
  return value < -bound ? static_cast<SHORT>(-bound) : value > bound ? bound : value;
}

BOOL PDL_UsesSpecialMedia(PDEV* pdev) {
  static const int kMain[] = {0, -1};
  static const int kCoverInserts[] = {1, 3, 4, -1};
  static const int kAll[] = {1, 2, 3, 4, -1};
  const int* tested;
  switch (PRF_DevmodeProperty(pdev, DMPROP_SpecialPages_319, 1)) {
    case 0: tested = kMain; break;
    case 1: tested = kCoverInserts; break;
    case 2: tested = kAll; break;
    default: return FALSE;
  }
  const bool brands = (ProfileFlags(pdev) & kGeneralFlagMediumIdentifiers) != 0;
  for (; *tested >= 0; ++tested) {
    const DWORD slot = static_cast<DWORD>(*tested);
    if (!IsSpecialMedium(static_cast<WORD>(PRF_SettingsField(pdev, settings_field::MediaWords, slot)))) continue;
    if (brands && PRF_SettingsField(pdev, settings_field::MediaWords, kMediaWordCount + slot) != 0) continue;
    return TRUE;
  }
  return FALSE;
}
