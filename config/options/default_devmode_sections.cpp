// Per-model defaults of settings sections 1, 4 and 6 and of the quality items.
#include <cstring>
#include <string>

#include "config/options/default_devmode.h"
#include "config/options/devmode_fields.h"
#include "config/options/devmode_property.h"
#include "config/options/host_calls.h"
#include "config/options/model_id_sets.h"
#include "contracts/config/devmode_items.h"
#include "model_data/model_id_set_data.h"
#include "config/options/settings_block_layout.h"
#include "config/options/colour_matching_record.h"

using namespace settings_field;

namespace {

DWORD Prop(const DefaultsContext& c, DWORD id, DWORD size) { return MDL_GetDevPropWord(c.host, c.devmode, id, size); }
void SetProp(const DefaultsContext& c, DWORD id, DWORD value, DWORD size) {
  MDL_SetDevPropWord(c.host, c.devmode, id, value, size);
}
LONG Get(const DefaultsContext& c, const SettingsField& f) { return GetSettingsField(c.block, f); }
void Set(const DefaultsContext& c, const SettingsField& f, LONG v) { SetSettingsField(c.block, f, v); }
// The field is read, changed and stored again, so bits outside the mask survive. ClearBits works
// the same way.
void SetBits(const DefaultsContext& c, const SettingsField& f, DWORD bits) {
  Set(c, f, static_cast<LONG>(static_cast<DWORD>(Get(c, f)) | bits));
}
void ClearBits(const DefaultsContext& c, const SettingsField& f, DWORD bits) {
  Set(c, f, static_cast<LONG>(static_cast<DWORD>(Get(c, f)) & ~bits));
}

bool IsColour(const DefaultsContext& c) { return c.facts.colourCapability != 0; }
bool IsUsEnglish(const DefaultsContext& c) { return c.facts.localeWord == kLocaleEnglishUs; }

// Device option 0x207 of the loaded device options; -1 when it cannot be read.
LONG DeviceSetting207(const DefaultsContext& c) {
  void* options = HostGetObject(c.host, HOSTOBJ_DeviceOptions, nullptr);
  WORD v = 0;
  // A failed read gives -1, which no WORD from 0 to 65535 can equal, so callers that compare with
  // 2 treat it like any other setting.
  if (options == nullptr || !HostGetDeviceOptionProperty(c.host, options, 0x207, &v, 2)) return -1;
  return v;
}

// Bit 0x1 marks the choice as made: when it is present the word stays untouched, otherwise both
// low bits go in. So 0x0 and 0x2 both become 0x3, while 0x1 stays 0x1.
void AddDuplexFlagsUnlessSet(const DefaultsContext& c) {
  const DWORD flags = Prop(c, DM_Id(DevmodeItem::DeviceFlags), 4);
  if (!(flags & 0x1)) SetProp(c, DM_Id(DevmodeItem::DeviceFlags), flags | 0x3, 4);
}

// Fills the profile name and the enable byte of each colour object in the caller's buffer. Nothing
// reaches the devmode until the caller stores the record. A model in both groups gets the Rv
// profile, because that group is tested first.
void SetColourProfiles(const DefaultsContext& c, BYTE* record) {
  const LONG m = c.model;
  const bool groupRv = ModelIn(m, model_sets::kColourProfileRv);
  const bool groupVq = ModelIn(m, model_sets::kColourProfileVq);
  const char* profile = groupRv ? "\\KYRVSRGB.ICC" : groupVq ? "\\KYVQSRGB.ICC" : "\\SRGBCO~1.ICM";
  // The fallback profile is always written with enable 0; only a model of the two groups that is
  // not in kColourProfileOff gets 1.
  const BYTE enable = ((groupRv || groupVq) && !ModelIn(m, model_sets::kColourProfileOff)) ? 1 : 0;
  for (DWORD at : kColourObjects) {
    // Each of the three names is 13 characters long, so clearing 14 bytes first leaves one
    // terminating zero and no remains of an older name.
    std::memset(record + at + kColourObjectProfile, 0, 14);
    std::memcpy(record + at + kColourObjectProfile, profile, std::strlen(profile));
    record[at + kColourObjectEnable] = enable;
  }
}

}  // namespace

// Works partly on devmode items, partly on the settings block and partly on public devmode fields.
// The order matters around ColourMode: the colour record is prepared from the value found on
// entry, then colourDefault may replace it, and the kColourSettingQuality step works on the
// result.
void MDL_InitSection1Defaults(DefaultsContext& c) {
  const LONG m = c.model;
  ClearBits(c, ImageFlags, 0x8000);
  // Sets 0x80020C40 and clears 0x1A000, keeping the other bits; a word of 0 becomes 0x80020C40.
  // Bit 0x4000 is in neither mask and may be added further down.
  SetProp(c, DM_Id(DevmodeItem::RenderingFlags),
          (Prop(c, DM_Id(DevmodeItem::RenderingFlags), 4) | 0x80000C40u | 0x20000u) & ~0x1A000u, 4);

  SetProp(c, DM_Id(DevmodeItem::DeviceHalftoning), 1, 1);
  for (const SettingsField* f : {&Sec1Field28, &Sec1Field29, &Sec1Field33, &Sec1Field39}) Set(c, *f, 0);
  Set(c, Sec1Field32, 4);

  SetProp(c, DM_Id(DevmodeItem::ColourSelection), ModelIn(m, model_sets::kColourMode87) ? 0x87 : 0x81, 2);
  SetProp(c, DM_Id(DevmodeItem::ImageProcessingLevel), 0, 1);

  // For these two languages an output depth of 1 is raised to 24 and another depth is kept. The
  // render depth is set only on colour models.
  if (c.facts.pdlKind == kPdlKindPcl5e || c.facts.pdlKind == kPdlKindPclXl) {
    if (Prop(c, DM_Id(DevmodeItem::OutputBitsPerPixel), 1) == 1)
      SetProp(c, DM_Id(DevmodeItem::OutputBitsPerPixel), 24, 1);
    if (IsColour(c)) SetProp(c, DM_Id(DevmodeItem::RenderBitsPerPixel), 24, 1);
  }

  Set(c, Sec1Field19, IsColour(c) ? 24 : 1);
  // All five low bits go first, so exactly one of them is set afterwards: 0x8 for a resolution of
  // 400, 0x4 for everything else.
  ClearBits(c, ResolutionMode, 0x1F);
  SetBits(c, ResolutionMode, static_cast<SHORT>(Prop(c, DM_Id(DevmodeItem::Resolution), 2)) == 400 ? 0x8 : 0x4);

  // The whole record is read, edited in this buffer and stored once after SetColourProfiles, so an
  // edit placed after that store would be lost.
  BYTE record[kColourRecordSize] = {};
  MDL_GetDevProp(c.host, c.devmode, DM_Id(DevmodeItem::ColourMatchingSettings), record, sizeof record);
  const bool groupA = ModelIn(m, model_sets::kColourRecordDefaults);
  if (groupA) {
    const bool colourMode = Prop(c, DM_Id(DevmodeItem::ColourMode), 1) != 0;
    if (colourMode) record[kColourRecordSwitch] = 0;
    const bool matchingOn = ModelIn(m, model_sets::kColourRecordMatchingOn);
    // The mode byte is 1 when the devmode had a non-zero ColourMode on entry or the model is in
    // kColourRecordMatchingOn. Only the latter affects the third intent: 0 for such a model, 4
    // otherwise.
    const BYTE a = (colourMode || matchingOn) ? 1 : 0;
    SetDevmodeU32(c.devmode, devmode_offset::kICMMethod, kIcmMethodNone);
    SetDevmodeU32(c.devmode, devmode_offset::kICMIntent, 2);
    const BYTE intents[3] = {2, 0, static_cast<BYTE>(matchingOn ? 0 : 4)};
    for (int i = 0; i < 3; ++i) {
      record[kColourObjects[i] + kColourObjectMode] = a;
      record[kColourObjects[i] + kColourObjectIntent] = intents[i];
    }
  }

  const DWORD d = c.facts.colourDefault;
  const DWORD fields = DevmodeU32(c.devmode, devmode_offset::kFields);
  // With colourDefault 0 the capability decides, and the ColourMode item is left alone. A
  // capability of 1 gives monochrome but still marks the colour field as present; a higher one
  // gives colour.
  if (d == 0) {
    if (!IsColour(c)) {
      SetDevmodeU16(c.devmode, devmode_offset::kColour, kDmColourMonochrome);
    } else {
      SetDevmodeU32(c.devmode, devmode_offset::kFields, fields | kDmFieldColour);
      SetDevmodeU16(c.devmode, devmode_offset::kColour,
                    c.facts.colourCapability == 1 ? kDmColourMonochrome : kDmColourColour);
    }
  } else if (d == 1) {
    SetDevmodeU16(c.devmode, devmode_offset::kColour, kDmColourMonochrome);
    SetProp(c, DM_Id(DevmodeItem::ColourMode), 0, 1);
  } else {
    SetDevmodeU32(c.devmode, devmode_offset::kFields, fields | kDmFieldColour);
    SetDevmodeU16(c.devmode, devmode_offset::kColour, kDmColourColour);
    // A colourDefault of 2 becomes ColourMode 1, and any larger value becomes 2.
    SetProp(c, DM_Id(DevmodeItem::ColourMode), d == 2 ? 1 : 2, 1);
  }

  if (ModelIn(m, model_sets::kColourSettingQuality)) {
    const LONG setting = DeviceSetting207(c);
    // Read again because the step above may have changed it. A mode of 0 skips everything here.
    // With option 0x207 at 2, a mode of 2 drops to 1; with any other setting, or an unreadable
    // one, the mode stays and the rendering and duplex flags are added.
    DWORD mode = Prop(c, DM_Id(DevmodeItem::ColourMode), 1);
    if (mode != 0) {
      if (setting == 2) {
        mode = 1;
      } else {
        SetProp(c, DM_Id(DevmodeItem::RenderingFlags), Prop(c, DM_Id(DevmodeItem::RenderingFlags), 4) | 0x4000, 4);
        AddDuplexFlagsUnlessSet(c);
      }
      SetProp(c, DM_Id(DevmodeItem::ColourMode), mode, 1);
    }
  }

  SetColourProfiles(c, record);
  // Stored only now, so that the modes, intents, profile names and enable bytes all go out
  // together.
  MDL_SetDevProp(c.host, c.devmode, DM_Id(DevmodeItem::ColourMatchingSettings), 0, record, sizeof record);

  SetBits(c, ImageFlags, 0x1);
  ClearBits(c, ImageFlags, 0x200);
  // The longer mask also drops 0x8 and 0x4. Both can come back below, through kImageFlags88 and
  // the model name list, so the clearing has to come first.
  if (ModelIn(m, model_sets::kImageFlagsClear102c)) {
    ClearBits(c, ImageFlags, 0x102C);
  } else {
    ClearBits(c, ImageFlags, 0x1020);
  }
  SetBits(c, ImageFlags, 0x80);
  if (ModelIn(m, model_sets::kImageFlags88)) SetBits(c, ImageFlags, 0x88);

  // A listed name with its terminating zero fits the model name's field, so the whole-name
  // comparison stays inside it.
  static_assert(model_sets::kPcl5cColourFlagModelsFieldSize <=
                sizeof(c.facts.modelName) / sizeof(c.facts.modelName[0]));
  for (const char16_t* name : model_sets::kPcl5cColourFlagModels) {
    // Comparing one character beyond the listed name's length takes in its terminating zero. A
    // listed "AB" therefore matches a model called "AB" but not one called "ABC".
    if (std::char_traits<char16_t>::compare(c.facts.modelName, name, std::char_traits<char16_t>::length(name) + 1) == 0)
      SetBits(c, ImageFlags, 0x4);
  }

  // A model in neither set keeps the bit it had; one in both ends with it set, since the On step
  // runs last.
  if (ModelIn(m, model_sets::kImageFlag800Off)) ClearBits(c, ImageFlags, 0x800);
  if (ModelIn(m, model_sets::kImageFlag800On)) SetBits(c, ImageFlags, 0x800);

  Set(c, ImageSetting, 7);
  Set(c, Sec1Field17, 0);
  Set(c, Sec1Field18, 1);
  Set(c, Sec1Field20, 0);
  Set(c, Sec1Field21, 0);
  Set(c, Sec1Field22, 0);
  Set(c, Sec1Field23, 2);
  Set(c, PresetCode, ModelIn(m, model_sets::kPresetCode12) ? 12 : 0);

  // Item QualityOption3 through its older number.
  if (ModelIn(m, model_sets::kItem145One)) SetProp(c, 0x145, 1, 2);
  // Runs after the kItem145One step, so 0 wins for a model in both sets.
  if (ModelIn(m, model_sets::kImageFlag800On)) SetProp(c, 0x145, 0, 2);

  ClearBits(c, ImageFlags, 0x2000);
}

// The quality level starts at 50, becomes 100 on a colour model outside kColourQualityHalf, and is
// forced to 0 by kQualityValueZero whatever was chosen before. Only the colour models that get 100
// at first also receive the 0x10 layout flag.
void MDL_InitQualityDefaults(DefaultsContext& c) {
  const LONG m = c.model;
  LONG v = 50;
  if (IsColour(c)) {
    const bool half = ModelIn(m, model_sets::kColourQualityHalf);
    if (!half) SetProp(c, DM_Id(DevmodeItem::LayoutFlags), Prop(c, DM_Id(DevmodeItem::LayoutFlags), 4) | 0x10, 4);
    v = half ? 50 : 100;
  }
  if (ModelIn(m, model_sets::kQualityValueZero)) v = 0;
  SetProp(c, DM_Id(DevmodeItem::QualityLevel), static_cast<DWORD>(v), 2);
  // Without a kind 2 record the item falls back to 15.
  SetProp(c, DM_Id(DevmodeItem::LayoutOption16),
          c.facts.hasKind2Record ? static_cast<DWORD>(c.facts.kind2RecordValue) : 15, 1);

  // The page option flags are collected in this copy and stored once at the end.
  // AddDuplexFlagsUnlessSet may be called in between because it writes a different item,
  // DeviceFlags.
  DWORD f = Prop(c, DM_Id(DevmodeItem::PageOptionFlags), 4);
  if (ModelIn(m, model_sets::kDuplexFlag80)) {
    f |= 0x80;
    AddDuplexFlagsUnlessSet(c);
  }
  if (ModelIn(m, model_sets::kDuplexFlag20)) {
    f |= 0x20;
    AddDuplexFlagsUnlessSet(c);
  }
  if (ModelIn(m, model_sets::kDeviceSettingFlag4000)) {
    // An unreadable option arrives as -1 and so sets the bit, just like a setting other than 2.
    f = DeviceSetting207(c) == 2 ? (f & ~0x4000u) : (f | 0x4000u);
  }
  SetProp(c, DM_Id(DevmodeItem::PageOptionFlags), f, 4);
}

// The three finishing items are held in w, b and h while the model rules are applied and are
// stored last. The public collate field is derived from the finished w, so a rule that touches the
// collation bits must stay above that derivation.
void MDL_InitSection4Defaults(DefaultsContext& c) {
  const LONG m = c.model;
  DWORD w = Prop(c, DM_Id(DevmodeItem::FinishingFlags), 4);
  DWORD b = Prop(c, DM_Id(DevmodeItem::BinsInUse), 1);
  DWORD h = Prop(c, DM_Id(DevmodeItem::FinishingOption8), 2);

  // Neither branch clears the other's bit. A word that already held 0x100 can thus become 0x101,
  // which the derivation below reads as collated.
  if (c.facts.collationDefault == 2 || ModelIn(m, model_sets::kCollateDefault)) {
    w |= 0x1;
  } else {
    w |= 0x100;
  }
  w = c.facts.finishingWord8 == 2 ? (w | 0x8) : (w & ~0x8u);
  Set(c, OffsetOn, (c.facts.offsetOnWord == 1 || c.facts.offsetOnWord == 2) ? 1 : 0);

  if (ModelIn(m, model_sets::kDuplexFlag80)) w |= 0x4;
  if (ModelIn(m, model_sets::kSortGroup)) {
    // The cleared mask includes 0x800, one of the bits that turn collation on below, so for these
    // models an old 0x800 no longer counts.
    w = (w & ~0x3800u) | 0x400;
    b = 1;
    h = 1;
  }
  // Other models keep what the block held, as this field is not in the list of zeroed fields.
  if (ModelIn(m, model_sets::kFinishingField17)) Set(c, Sec4Field17, 1);

  // SettingsFlags is among the fields zeroed here, so this loop must run before the
  // kFinishingField18 step that may store 0x400000 in it.
  for (const SettingsField* f : {&Sec4Field15,       &Sec4Field25,        &Sec4Field26,        &LineControl,
                                 &MixedSizeMode,     &MixedSizeCriterion, &MixedSizeBinding,   &Refine,
                                 &Sec4Field21,       &Sec4Field22,        &Sec4Field23,        &Sec4Field24,
                                 &PerfectBinding,    &CoverLaidOut,       &Sec4Field30,        &CoverSpine,
                                 &TrimAngleSide,     &TrimAngleTop,       &TrimAngleBottom,    &PrintPositionAdjust,
                                 &CoverHeightAdjust, &CoverWidthAdjust,   &TrimPositionAdjust, &FoldKind,
                                 &PrintSpLevel,      &PrintSpeedLevel,    &Sec4Field11,        &OutputBin,
                                 &Sec4Field49,       &SettingsFlags})
    Set(c, *f, 0);
  Set(c, MediaType0, 2);
  Set(c, Sec4Field6, 7);
  Set(c, CoverSheetSource, 404);
  Set(c, PrintSpeedLevel2, 5);
  Set(c, SecureNumber, 1);
  Set(c, SetCount, 1);

  if (IsUsEnglish(c)) {
    ClearBits(c, Sec4Field36, 0x4);
    Set(c, CoverSheetSize, 17);
    Set(c, FinishedPaperSize, 1);
    Set(c, BodyPaperSize, 1);
    Set(c, TrimFlags, 0);
    Set(c, Sec4Field8, 1);
  } else {
    SetBits(c, Sec4Field36, 0x4);
    Set(c, CoverSheetSize, 8);
    Set(c, FinishedPaperSize, 9);
    Set(c, BodyPaperSize, 9);
    Set(c, TrimFlags, 4);
    Set(c, Sec4Field8, 0);
  }
  // Together with the locale step above this fixes the low four bits: 0x8 for US English, 0xC for
  // other locales. Higher bits are kept.
  ClearBits(c, Sec4Field36, 0x3);
  SetBits(c, Sec4Field36, 0x8);

  Set(c, TrimPosition, ModelIn(m, model_sets::kTrimPosition20) ? 20 : 0);
  ClearBits(c, FoldMode, 0x5);

  if (ModelIn(m, model_sets::kFinishingField18)) {
    Set(c, Sec4Field18, 1);
  } else {
    Set(c, Sec4Field18, 0);
    Set(c, SettingsFlags, 0x400000);
  }

  // Neither 9 nor 0x49 contains 0x80, the bit MDL_FixupDevmode tests in this field, so these
  // defaults do not trigger its forced handling.
  if (ModelIn(m, model_sets::kGutterFlags)) Set(c, GutterFlags, IsUsEnglish(c) ? 9 : 0x49);

  const DWORD fields = DevmodeU32(c.devmode, devmode_offset::kFields);
  int collate = -1;
  // The tests are ranked: 0x1 or 0x800 beats 0x100, so 0x900 collates while 0x108 does not.
  if (w & (0x1 | 0x800)) {
    collate = 1;
  } else if (w & 0x100) {
    collate = 0;
  } else if (w & 0x10) {
    collate = 1;
  }
  if (collate >= 0) {
    SetDevmodeU16(c.devmode, devmode_offset::kCollate, static_cast<DWORD>(collate));
    // The bit in the fields word tells readers of the devmode that the collate value is valid, so
    // the two are written together.
    SetDevmodeU32(c.devmode, devmode_offset::kFields, fields | kDmFieldCollate);
  }

  SetProp(c, DM_Id(DevmodeItem::FinishingFlags), w, 4);
  SetProp(c, DM_Id(DevmodeItem::BinsInUse), b, 1);
  SetProp(c, DM_Id(DevmodeItem::FinishingOption8), h, 2);
}

// Most values here are fixed; the model sets and the locale choose only a few. The first three
// steps may overlap for a model, but they write the same values, so their order does not matter.
void MDL_InitSection6Defaults(DefaultsContext& c) {
  const LONG m = c.model;
  if (ModelIn(m, model_sets::kMediaSource270AndItem90006)) {
    SetProp(c, DM_Id(DevmodeItem::MediaType), 270, 2);
    SetProp(c, DM_Id(DevmodeItem::InterleaveSourceId), 1, 2);
  }
  if (ModelIn(m, model_sets::kItem90006)) SetProp(c, DM_Id(DevmodeItem::InterleaveSourceId), 1, 2);
  if (ModelIn(m, model_sets::kMediaSource270)) SetProp(c, DM_Id(DevmodeItem::MediaType), 270, 2);
  if (c.facts.sourceModeWord != 0) SetProp(c, DM_Id(DevmodeItem::SourceMode), 2, 1);

  for (const SettingsField* f : {&MediaType1, &MediaType2, &MediaType3, &InterleaveMediaType, &MediaType4, &Sec6Field9})
    Set(c, *f, 2);
  Set(c, TransparencyMediaType, 4);
  Set(c, InsertFlags, 4);
  Set(c, Sec6Field11, IsUsEnglish(c) ? 1 : 0);
  Set(c, Sec6Field12, IsUsEnglish(c) ? 1 : 0);
  Set(c, TabShift, 0x7F);
  Set(c, TabInsertShift, 0x7F);
  Set(c, FrontCoverMode, 0);
  Set(c, BackCoverMode, 0);
  Set(c, FrontCoverSource, 1);
  Set(c, BackCoverSource, 1);
  Set(c, Sec6Field19, 2);
  Set(c, Sec6Field20, 2);
  Set(c, InsertTypeA, 0);
  Set(c, InsertTypeB, 1);
  Set(c, TabType, 1);

  // kTabSource4 is tested first and wins over kTabSource1; a model in neither set gets 2.
  LONG f24 = 2;
  if (ModelIn(m, model_sets::kTabSource4))
    f24 = 4;
  else if (ModelIn(m, model_sets::kTabSource1))
    f24 = 1;
  Set(c, TabSource, f24);

  Set(c, InsertSourceA, 1);
  Set(c, InsertSourceB, 1);
  Set(c, TabCount, 0);
  Set(c, InsertCountA, 0);
  Set(c, InsertCountB, 0);
  Set(c, Sec6Field31, 5);
  Set(c, TabMediaKind, ModelIn(m, model_sets::kTabMedia22) ? 22 : 1);

  for (const SettingsField* f : {&MediaBrand1, &MediaBrand2, &MediaBrand3, &BrandMediaId, &TabBrandId, &MediaBrand4,
                                 &InterleaveMediaBrand, &Sec6Field42, &Sec6Field45, &InsertPaperSize})
    Set(c, *f, 0);
  // Cleared as raw bytes over the field's full size instead of through Set, which stores a single
  // value.
  std::memset(SettingsFieldBytes(c.block, InsertPages), 0, SettingsFieldSize(InsertPages));
  // The whole field is replaced, giving 0x3C0 for the models of the set and 0xC0 for the others.
  Set(c, MediaFlags, 0xC0 | (ModelIn(m, model_sets::kMediaFlags300) ? 0x300 : 0));
  Set(c, TabPaperSize, IsUsEnglish(c) ? 1 : 9);
  Set(c, TabMediumPaper, IsUsEnglish(c) ? 1 : 9);
}
