// The fields of the settings block and of the private block that have a name of their own
// (scalars; the account texts are left out), looked up by that name: for tools and diagnostics
// that take a field from a user (a host's command line, a dump). The tables refer to the
// layout's descriptors; they hold no layout of their own.
#pragma once

#include <cstddef>
#include <string_view>

#include "config/options/private_block_layout.h"
#include "config/options/settings_block_layout.h"

// One row of the settings table: the text a user gives and the descriptor it stands for. Settings
// and private fields need separate row types because their descriptors differ: a SettingsField
// yields its width through typeCode and SettingsTypeWidth, while a PrivateField holds the width
// itself.
struct NamedSettingsField {
  // Must be a zero-terminated string, since the lookup compares against the bare pointer; a null
  // here would break any search that reaches the row.
  const char* name;
  // Points at a descriptor with static storage that the row does not own, so it stays valid while
  // the program runs and must not be freed.
  const SettingsField* field;
};

// Each name repeats its descriptor's identifier. The compiler rejects a row whose descriptor does
// not exist, but nothing checks the text, so a misspelt name compiles and is simply not found.
// Names must be unique, because the search stops at the first match and a second row of the same
// name would never be reached. A row covers a whole field: where a field has several elements, the
// element is picked later by the index given to ReadSettingsValue or WriteSettingsValue.
inline constexpr NamedSettingsField kNamedSettingsFields[] = {
    {"ResolutionMode", &settings_field::ResolutionMode},
    {"ImageFlags", &settings_field::ImageFlags},
    {"ImageSetting", &settings_field::ImageSetting},
    {"PresetCode", &settings_field::PresetCode},
    {"MailboxNumbers", &settings_field::MailboxNumbers},
    {"MailboxCount", &settings_field::MailboxCount},
    {"DestinationNumber", &settings_field::DestinationNumber},
    {"DestinationName", &settings_field::DestinationName},
    {"SettingsFlags", &settings_field::SettingsFlags},
    {"LineControl", &settings_field::LineControl},
    {"MixedSizeMode", &settings_field::MixedSizeMode},
    {"MixedSizeCriterion", &settings_field::MixedSizeCriterion},
    {"MixedSizeBinding", &settings_field::MixedSizeBinding},
    {"MediaType0", &settings_field::MediaType0},
    {"TrimFlags", &settings_field::TrimFlags},
    {"TrimPosition", &settings_field::TrimPosition},
    {"OutputBin", &settings_field::OutputBin},
    {"SecureNumber", &settings_field::SecureNumber},
    {"PrintFace", &settings_field::PrintFace},
    {"Refine", &settings_field::Refine},
    {"SetCount", &settings_field::SetCount},
    {"PerfectBinding", &settings_field::PerfectBinding},
    {"CoverLaidOut", &settings_field::CoverLaidOut},
    {"CoverSheetSource", &settings_field::CoverSheetSource},
    {"CoverSpine", &settings_field::CoverSpine},
    {"CoverSheetSize", &settings_field::CoverSheetSize},
    {"FinishedPaperSize", &settings_field::FinishedPaperSize},
    {"BodyPaperSize", &settings_field::BodyPaperSize},
    {"TrimAngleSide", &settings_field::TrimAngleSide},
    {"TrimAngleTop", &settings_field::TrimAngleTop},
    {"TrimAngleBottom", &settings_field::TrimAngleBottom},
    {"GutterFlags", &settings_field::GutterFlags},
    {"GutterValue", &settings_field::GutterValue},
    {"OffsetOn", &settings_field::OffsetOn},
    {"PageOrder", &settings_field::PageOrder},
    {"PlainPaperMode", &settings_field::PlainPaperMode},
    {"CoatedPaperMode", &settings_field::CoatedPaperMode},
    {"PrintSpLevel", &settings_field::PrintSpLevel},
    {"PrintSpeedLevel", &settings_field::PrintSpeedLevel},
    {"PrintSpeedLevel2", &settings_field::PrintSpeedLevel2},
    {"FoldMode", &settings_field::FoldMode},
    {"PrintPositionAdjust", &settings_field::PrintPositionAdjust},
    {"CoverHeightAdjust", &settings_field::CoverHeightAdjust},
    {"CoverWidthAdjust", &settings_field::CoverWidthAdjust},
    {"TrimPositionAdjust", &settings_field::TrimPositionAdjust},
    {"FoldKind", &settings_field::FoldKind},
    {"FormRegistration", &settings_field::FormRegistration},
    {"MediaFlags", &settings_field::MediaFlags},
    {"MediaType1", &settings_field::MediaType1},
    {"MediaType2", &settings_field::MediaType2},
    {"MediaType3", &settings_field::MediaType3},
    {"TransparencyMediaType", &settings_field::TransparencyMediaType},
    {"InterleaveMediaType", &settings_field::InterleaveMediaType},
    {"MediaType4", &settings_field::MediaType4},
    {"MediaType5", &settings_field::MediaType5},
    {"InsertFlags", &settings_field::InsertFlags},
    {"TabShift", &settings_field::TabShift},
    {"TabInsertShift", &settings_field::TabInsertShift},
    {"FrontCoverMode", &settings_field::FrontCoverMode},
    {"BackCoverMode", &settings_field::BackCoverMode},
    {"FrontCoverSource", &settings_field::FrontCoverSource},
    {"BackCoverSource", &settings_field::BackCoverSource},
    {"InsertTypeA", &settings_field::InsertTypeA},
    {"InsertTypeB", &settings_field::InsertTypeB},
    {"TabType", &settings_field::TabType},
    {"TabSource", &settings_field::TabSource},
    {"InsertSourceA", &settings_field::InsertSourceA},
    {"InsertSourceB", &settings_field::InsertSourceB},
    {"TabCount", &settings_field::TabCount},
    {"InsertCountA", &settings_field::InsertCountA},
    {"InsertCountB", &settings_field::InsertCountB},
    {"InsertPages", &settings_field::InsertPages},
    {"InsertPaperSize", &settings_field::InsertPaperSize},
    {"TabMediaKind", &settings_field::TabMediaKind},
    {"MediaBrand1", &settings_field::MediaBrand1},
    {"MediaBrand2", &settings_field::MediaBrand2},
    {"MediaBrand3", &settings_field::MediaBrand3},
    {"BrandMediaId", &settings_field::BrandMediaId},
    {"TabBrandId", &settings_field::TabBrandId},
    {"MediaBrand4", &settings_field::MediaBrand4},
    {"InterleaveMediaBrand", &settings_field::InterleaveMediaBrand},
    {"TabPaperSize", &settings_field::TabPaperSize},
    {"TabMediumPaper", &settings_field::TabMediumPaper},
    {"FormUseKind", &settings_field::FormUseKind},
    {"DocNameMode", &settings_field::DocNameMode},
    {"BoxStoreMode", &settings_field::BoxStoreMode},
    {"BoxNumber", &settings_field::BoxNumber},
    {"DocNameText", &settings_field::DocNameText},
    {"CompositeFormName", &settings_field::CompositeFormName},
    {"LoginMode", &settings_field::LoginMode},
    {"LoginOption", &settings_field::LoginOption},
    {"LoginUserId", &settings_field::LoginUserId},
    {"LoginPassword", &settings_field::LoginPassword},
    {"PaperSaveCheckOff", &settings_field::PaperSaveCheckOff},
    {"ChapterPages", &settings_field::ChapterPages},
    {"SubsetPages", &settings_field::SubsetPages},
    {"BodyCustomWidth", &settings_field::BodyCustomWidth},
    {"BodyCustomHeight", &settings_field::BodyCustomHeight},
    {"FinishedCustomWidth", &settings_field::FinishedCustomWidth},
    {"FinishedCustomHeight", &settings_field::FinishedCustomHeight},
    {"CoverCustomWidth", &settings_field::CoverCustomWidth},
    {"CoverCustomHeight", &settings_field::CoverCustomHeight},
};

// The field of that name, or null.
inline const SettingsField* FindNamedSettingsField(std::string_view name) {
  // Length and case both count: "MediaType1" finds its row, while "MediaType", "mediatype1" and an
  // empty name match none. The view need not be zero-terminated, so a caller can pass a slice of a
  // command line without copying it.
  for (const NamedSettingsField& f : kNamedSettingsFields)
    if (name == f.name) return f.field;
  // A caller has to test for null before going on, as the block readers and writers take the
  // descriptor by reference. A name that is found does not promise a usable value either: a write
  // still gives FALSE for a field on the unplaced list or outside the block.
  return nullptr;
}

// Counterpart for the private block. Its descriptors go to ReadPrivateValue and WritePrivateValue,
// and the separate type lets the compiler stop a private offset from being applied through the
// settings functions.
struct NamedPrivateField {
  const char* name;
  const PrivateField* field;
};

// Independent of the settings table: "FinisherCode" is known only here and "LoginOption" only
// there, while "LoginOptionByte" here is a different field from the latter. A private field
// becomes reachable by name only through a row here, with the same need for a unique, correctly
// spelt name.
inline constexpr NamedPrivateField kNamedPrivateFields[] = {
    {"FinisherCode", &private_field::FinisherCode},
    {"AccessoryFlags", &private_field::AccessoryFlags},
    {"OptionWordA", &private_field::OptionWordA},
    {"OptionWordB", &private_field::OptionWordB},
    {"DeviceClassWord", &private_field::DeviceClassWord},
    {"OptionFlags", &private_field::OptionFlags},
    {"LoginOptionByte", &private_field::LoginOptionByte},
    {"LoginSource", &private_field::LoginSource},
    {"OptionWordC", &private_field::OptionWordC},
    {"MemorySize", &private_field::MemorySize},
    {"JobRecordValue", &private_field::JobRecordValue},
    {"IdentityRequest", &private_field::IdentityRequest},
    {"OptionCount", &private_field::OptionCount},
    {"CapabilityWord", &private_field::CapabilityWord},
    {"FeatureWord", &private_field::FeatureWord},
    {"MailboxDialog", &private_field::MailboxDialog},
    {"ExtraWord", &private_field::ExtraWord},
    {"DeviceVariant", &private_field::DeviceVariant},
    {"AccountSwitch", &private_field::AccountSwitch},
    {"JobInfoSource", &private_field::JobInfoSource},
    {"UserNameSource", &private_field::UserNameSource},
    {"EdgeOption", &private_field::EdgeOption},
};

// Searches the private table alone, so a caller that does not know which block a name belongs to
// has to try both functions. The result is the table's own pointer, not a copy, and the same
// matching rules apply as for settings names.
inline const PrivateField* FindNamedPrivateField(std::string_view name) {
  for (const NamedPrivateField& f : kNamedPrivateFields)
    if (name == f.name) return f.field;
  // Null is also the answer for a settings name such as "ResolutionMode", which this table does
  // not hold.
  return nullptr;
}
