// Media descriptors and the items built on them: the descriptor of a media type and paper
// (entry 25), the job's medium (entry 26), the interleaved sheets (entry 44), the sheet-size item
// of mixed-size jobs of the later classes (entry 22), and the paper-source predicate that lets a
// user-defined size be matched against the named sizes (entry 101).
//
// The variants of entries 22, 25, 26 and 44 that differ only in constants are one function each
// over the variant's row of the model data (operation_rows.mdl; the media-type codes of entry 25
// are tables of the class files), bound under the variant names by the compiled rows. The
// variants with logic of their own are bound here.
#include <array>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "model/profiles/media_codes.h"
#include "model/profiles/paper_sizes.h"
#include "model/profiles/item_bindings.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/media_descriptor.h"
#include "model/profiles/profile_device.h"
#include "model/profiles/profile_lookup.h"
#include "model/profiles/variant_rows.h"
#include "encoding/jobattr/jpk_attributes.h"
#include "model/profiles/job_view.h"
#include "model/profiles/jpk_output.h"

namespace {

constexpr DWORD kSpecialPagesInterleave = 3;
constexpr DWORD kSpecialFlagPrintedSheets = 0x02;
constexpr DWORD kMediaFlagsByMediaType = 0x02;
constexpr DWORD kSettingsFlagSpecialJobMedia = 0x800000;
constexpr BYTE kMediaTransparency = 4;
constexpr BYTE kSourceNothingLookedUp = 0x0B;
constexpr BYTE kSourceAbsent = 11;  // the source code of a source the model's table lacks
constexpr BYTE kClosingByte = 3;
constexpr BYTE kUnitsTenthsOfMm = 3;
constexpr BYTE kMediaTypeTwoCodes = 1;
constexpr DWORD kInterleaveCount = 5;

DWORD Settings(PDEV* d, const SettingsField& field) { return PRF_SettingsField(d, field); }
DWORD Prop(PDEV* d, DWORD number, DWORD width) { return PRF_DevmodeProperty(d, number, width); }
bool SpecialJob(PDEV* d) { return JPK_SpecialJob(d) == 1; }
bool ByMediaType(PDEV* d) { return (Settings(d, settings_field::MediaFlags) & kMediaFlagsByMediaType) != 0; }

USHORT JobPaper(PDEV* d) {
  const PdlPageFields* page = PRF_Page(d);
  return page != nullptr ? static_cast<USHORT>(page->paperSizeId) : 0;
}
USHORT JobMedia(PDEV* d) {
  const PdlPageFields* page = PRF_Page(d);
  return page != nullptr ? page->mediaId : 0;
}
USHORT JobBrandMedia(PDEV* d) {
  const PdlPageFields* page = PRF_Page(d);
  return page != nullptr ? page->brandMediaId : 0;
}
const ModelGeneralBlock* General(PDEV* d) {
  const ModelProfile* p = PRF_Profile(d);
  return p != nullptr ? p->general : nullptr;
}
bool InterleavingDevice(PDEV* d) {
  const ModelGeneralBlock* g = General(d);
  return g != nullptr && g->interleaveStyle == 1;
}

void SendA(PDEV* device, DWORD item, const void* input, const void* extra, const void* record) {
  JobAttributePacket* packet = JPK_Packet(device);
  if (packet == nullptr) return;
  JPK_Send(device, packet, JPK_EncodeAttributeA(packet, item, input, extra, record));
}
void SendB(PDEV* device, DWORD item, const void* input, const void* extra, const void* record) {
  JobAttributePacket* packet = JPK_Packet(device);
  if (packet == nullptr) return;
  JPK_Send(device, packet, JPK_EncodeAttributeB(packet, item, input, extra, record));
}

// ---- Entry 25: the media descriptor ---------------------------------------------------------

// The columns of a descriptor variant's row.
constexpr DWORD kDescriptorGated = 0;              // the codes apply only to sheets chosen by media type
constexpr DWORD kDescriptorFallback = 1;           // the code of a type the table lacks
constexpr DWORD kDescriptorSizeMissing = 2;        // size code of a paper the paper-size map lacks
constexpr DWORD kDescriptorCustomFromSetting = 3;  // a user size comes from the setting while no layout scales it
constexpr DWORD kDescriptorCodes = 0;              // table column: media type, media code

BYTE MediaTypeCodeOf(PDEV* device, VariantRow row, USHORT mediaType) {
  const BYTE fallback = static_cast<BYTE>(row.At(kDescriptorFallback));
  // A gated table is used only with sheets chosen by media type or a special job with media of
  // its own; otherwise transparencies keep their code and every other type takes the fallback.
  const bool useTable = row.At(kDescriptorGated) == 0 || ByMediaType(device) ||
                        (Settings(device, settings_field::SettingsFlags) & kSettingsFlagSpecialJobMedia) != 0;
  if (!useTable) return mediaType == kMediaTransparency ? kMediaTransparency : fallback;
  const VariantTable codes = row.Table(kDescriptorCodes);
  for (DWORD i = 0; i < codes.rows; ++i) {
    if (codes.At(i, 0) == mediaType) return static_cast<BYTE>(codes.At(i, 1));
  }
  return fallback;
}

// ---- Entry 26: the job's medium ---------------------------------------------------------------

// The columns of a job-medium variant's row.
constexpr DWORD kJobMediaTransparencyType = 0;  // 2 always, 1 with sheets by media type, 0 never
constexpr DWORD kJobMediaUntypedJobMedia = 1;   // sheets not by media type, no interleave: the job's media
constexpr DWORD kJobMediaSpecialJob = 2;        // the special job's own media or the neutral codes
constexpr DWORD kJobMediaNoneMedia = 3;
constexpr DWORD kJobMediaNoneSize = 4;
constexpr LONG kTransparencyTypeAlways = 2;
constexpr LONG kTransparencyTypeByMediaType = 1;

bool TransparencyInterleave(PDEV* device) {
  return InterleavingDevice(device) && Prop(device, DMPROP_SpecialPages_319, 1) == kSpecialPagesInterleave;
}

// The media type the job's descriptor is made for. The transparencies' type is handed on here
// only: the job's own media stays what it is for every later item and page.
USHORT JobMediaType(PDEV* device, VariantRow row) {
  const bool byType = ByMediaType(device);
  if (TransparencyInterleave(device)) {
    const LONG rule = row.At(kJobMediaTransparencyType);
    const bool typed = rule == kTransparencyTypeAlways || (rule == kTransparencyTypeByMediaType && byType);
    return typed ? static_cast<USHORT>(Settings(device, settings_field::TransparencyMediaType)) : kMediaTransparency;
  }
  return byType || row.At(kJobMediaUntypedJobMedia) != 0 ? JobMedia(device) : 0;
}

// The job's medium of the later classes (JobMediaType): two media codes in place of one.
void JobMediaSpec(PDEV* device) {
  const bool interleave = Prop(device, DMPROP_SpecialPages_319, 1) == kSpecialPagesInterleave;
  WORD codes[2] = {0, kMediaNone};
  if (ByMediaType(device)) {
    // While interleaving the transparencies' type and brand are looked up, for this item only.
    const WORD key =
        interleave ? static_cast<WORD>(Settings(device, settings_field::TransparencyMediaType)) : JobMedia(device);
    const WORD subKey =
        interleave ? static_cast<WORD>(Settings(device, settings_field::Sec6Field42)) : JobBrandMedia(device);
    PRF_MediaCodes(device, key, subKey, codes);
  } else if (interleave) {
    codes[1] = kMediaTransparency;
  }
  const USHORT paper = JobPaper(device);
  const ModelProfile* profile = PRF_Profile(device);
  WORD sizeCode = profile != nullptr ? PRF_DevicePaperCode(profile, static_cast<SHORT>(paper)) : kSizeNone;
  CustomSize size{0, 0};
  if (paper == kPaperUserDefined) {
    // A user size the model names keeps that size's code; any other is sent as its size.
    if (JPK_View(device).page.sizeMatched) {
      sizeCode = JPK_View(device).page.matchedSizeCode;
    } else {
      sizeCode = kSizeCustom;
      PRF_CustomPageSize(device, &size);
    }
  }
  if (SpecialJob(device)) {
    sizeCode = kSizeNone;
    size = CustomSize{0, 0};
    codes[0] = 0;
    codes[1] = kMediaNone;
    if (Settings(device, settings_field::SettingsFlags) & kSettingsFlagSpecialJobMedia) {
      PRF_MediaCodes(device, static_cast<WORD>(Settings(device, settings_field::MediaType0)), 0, codes);
    }
  }
  JpkSourceRecord spec{};
  spec.kind = kMediaTypeTwoCodes;
  spec.first = codes[0];
  spec.second = codes[1];
  spec.endByte = kMediaNone;
  spec.endWord = sizeCode;
  SendB(device, jpk_item::JobMediaType, &spec, &size.width, &size.height);
}

// ---- Entry 44: interleaved sheets ----------------------------------------------------------------

struct InterleaveMode {
  BYTE mode;  // 1 none, 2 blank sheets, 3 printed sheets
  BYTE count;
};

InterleaveMode Interleave(PDEV* device) {
  if (Prop(device, DMPROP_SpecialPages_319, 1) != kSpecialPagesInterleave) return {1, 0};
  const bool printed = (Prop(device, DMPROP_SourceFlags_200, 4) & kSpecialFlagPrintedSheets) != 0;
  return {static_cast<BYTE>(printed ? 3 : 2), static_cast<BYTE>(kInterleaveCount)};
}

// The interleaved sheets (PaperSource): the interleaving mode, then the sheets' source record with
// its descriptor and size.
void SendInterleave(PDEV* device, InterleaveMode mode, JpkMediaRecord* record, MediaCode code, CustomSize size) {
  record->code = code.typeCode;
  record->qualifier = code.second;
  record->size = PRF_DescriptorSize(code);
  record->width = size.width;
  record->length = size.height;
  SendB(device, jpk_item::PaperSource, &mode.mode, &mode.count, record);
}

// The column of an interleaved-sheets variant's row: the media type of sheets not chosen by
// media type on a model whose general block types its media (bits 0x01 and 0x04).
constexpr DWORD kInterleaveTypedPlainType = 0;
constexpr BYTE kMediaTypeModeTyped = 0x05;

// The interleaved sheets of classes 59 and 78: the interleaved sheets' source and descriptor.
void InterleaveSheetsC54(PDEV* device) {
  InterleaveMode mode = Interleave(device);
  JpkMediaRecord record{{0, 0, nullptr}, kMediaNone, kMediaNone, kSizeNone, 0, 0, kClosingByte};
  record.name.kind = PRF_SourceRecordKind(device, static_cast<WORD>(Prop(device, DMPROP_InterleaveSourceId_205, 2)));
  MediaCode code = PRF_MakeDescriptor(kMediaNone, kSizeNone);
  CustomSize size{0, 0};
  PRF_FillMediaDescriptor(device, &code, &size,
                          static_cast<USHORT>(Settings(device, settings_field::InterleaveMediaType)), JobPaper(device));
  SendInterleave(device, mode, &record, code, size);
}

// InterleaveSource of the later classes: the interleaved sheets' source and medium as a media spec.
void InterleaveSpec(PDEV* device) {
  InterleaveMode mode{1, kInterleaveCount};
  if (Prop(device, DMPROP_SpecialPages_319, 1) == kSpecialPagesInterleave && !SpecialJob(device)) {
    mode.mode = (Prop(device, DMPROP_SourceFlags_200, 4) & kSpecialFlagPrintedSheets) ? 3 : 2;
  }
  JpkSourceSpec spec{};
  WORD codes[2] = {0, kMediaNone};
  if (!ByMediaType(device)) {
    spec.name.kind = PRF_SourceRecordKind(device, static_cast<WORD>(Prop(device, DMPROP_InterleaveSourceId_205, 2)));
  } else {
    spec.name.kind = kSourceNothingLookedUp;
    PRF_MediaCodes(device, static_cast<WORD>(Settings(device, settings_field::InterleaveMediaType)),
                   static_cast<WORD>(Settings(device, settings_field::Sec6Field45)), codes);
  }
  WORD sizeCode = kSizeNone;
  PaperDims custom{0, 0};
  PDL_MapPaperSize(device, JobPaper(device), &sizeCode, &custom);
  spec.source.kind = kMediaTypeTwoCodes;
  spec.source.first = codes[0];
  spec.source.second = codes[1];
  spec.source.endByte = kMediaNone;
  spec.source.endWord = sizeCode;
  spec.first = static_cast<DWORD>(custom.width);
  spec.second = static_cast<DWORD>(custom.height);
  spec.closing = kUnitsTenthsOfMm;
  SendB(device, jpk_item::InterleaveSource, &mode.mode, &mode.count, &spec);
}

// ---- Entry 22: the sheet size of mixed-size jobs of the later classes -----------------------------

// The columns of a mixed-size sheet variant's row.
constexpr DWORD kMixedSizeNoneMedia = 0;
constexpr DWORD kMixedSizeNoneSize = 1;
constexpr DWORD kMixedSizeAuxiliaryPaper = 2;  // the settings' auxiliary paper rather than the page's
// Devmode paper numbers of the criterion papers.
constexpr USHORT kPaperLedger = 4, kPaperLegal = 5, kPaperA3 = 8, kPaperB4 = 12;

// The criterion of mixed-size binding is one bit of a set of criterion papers; the paper it names,
// 0 for a value that names none.
USHORT MixedSizeCriterionPaper(DWORD criterion) {
  struct CriterionPaper {
    DWORD bit;
    USHORT paper;
  };
  static constexpr CriterionPaper kPapers[] = {{1, kPaperA3}, {4, kPaperB4}, {8, kPaperLedger}, {16, kPaperLegal}};
  for (const CriterionPaper& c : kPapers)
    if (c.bit == criterion) return c.paper;
  return 0;
}

// The size class of a mixed-size job's paper: 1 the large papers, 2 the small ones, 3 any other.
BYTE MixedSizeClass(USHORT paper) {
  switch (paper) {
    case 3:
    case 4:
    case 5:
    case 8:
    case 12:
    case 17: return 1;
    case 6:
    case 11: return 2;
    default: return 3;
  }
}

}  // namespace

void PRF_WriteJobMediaByRow(PDEV* device, VariantRow row) {
  const BYTE noneMedia = static_cast<BYTE>(row.At(kJobMediaNoneMedia));
  const WORD noneSize = static_cast<WORD>(row.At(kJobMediaNoneSize));
  MediaCode code = PRF_MakeDescriptor(noneMedia, noneSize);
  CustomSize size{0, 0};
  const USHORT paper = JobPaper(device);
  PRF_FillMediaDescriptor(device, &code, &size, JobMediaType(device, row), paper);
  if (row.At(kJobMediaSpecialJob) != 0 && SpecialJob(device)) {
    if (Settings(device, settings_field::SettingsFlags) & kSettingsFlagSpecialJobMedia) {
      PRF_FillMediaDescriptor(device, &code, &size, static_cast<USHORT>(Settings(device, settings_field::MediaType0)),
                              paper);
    } else {
      code.typeCode = noneMedia;
    }
    PRF_SetDescriptorSize(&code, noneSize);
    size = CustomSize{0, 0};
  }
  const BYTE closing = kClosingByte;
  SendB(device, jpk_item::JobMediaDescriptor, &code, &size, &closing);
}

void PRF_WriteInterleaveSheetsByRow(PDEV* device, VariantRow row) {
  if (!InterleavingDevice(device)) return;
  InterleaveMode mode = Interleave(device);
  JpkMediaRecord record{{kSourceAbsent, 0, nullptr}, kMediaNone, kMediaNone, kSizeNone, 0, 0, kClosingByte};
  USHORT mediaType = 0;
  if (!ByMediaType(device)) {
    record.name.kind = PRF_SourceRecordKind(device, static_cast<WORD>(Prop(device, DMPROP_InterleaveSourceId_205, 2)));
    const ModelGeneralBlock* g = General(device);
    const bool typed = g != nullptr && (g->mediaTypeMode & kMediaTypeModeTyped) == kMediaTypeModeTyped;
    mediaType = typed ? static_cast<USHORT>(row.At(kInterleaveTypedPlainType)) : 0;
  } else {
    mediaType = static_cast<USHORT>(Settings(device, settings_field::InterleaveMediaType));
  }
  MediaCode code = PRF_MakeDescriptor(kMediaNone, kSizeNone);
  CustomSize size{0, 0};
  PRF_FillMediaDescriptor(device, &code, &size, mediaType, JobPaper(device));
  if (SpecialJob(device)) {
    mode = {1, 0};
    record.name.kind = kSourceAbsent;
    code = PRF_MakeDescriptor(kMediaNone, kSizeNone);
    size = CustomSize{0, 0};
  }
  SendInterleave(device, mode, &record, code, size);
}

void PRF_WriteMixedSizeSheetByRow(PDEV* device, VariantRow row) {
  const BYTE noneMedia = static_cast<BYTE>(row.At(kMixedSizeNoneMedia));
  MediaCode code = PRF_MakeDescriptor(noneMedia, static_cast<WORD>(row.At(kMixedSizeNoneSize)));
  CustomSize size{0, 0};
  BYTE sizeClass = 3;
  if (Settings(device, settings_field::MixedSizeMode) == 1) {
    USHORT paper = 0;
    if (row.At(kMixedSizeAuxiliaryPaper) != 0) {
      paper = MixedSizeCriterionPaper(Settings(device, settings_field::MixedSizeCriterion));
      const ModelProfile* profile = PRF_Profile(device);
      PRF_SetDescriptorSize(&code,
                            profile != nullptr ? PRF_DevicePaperCode(profile, static_cast<SHORT>(paper)) : kSizeNone);
    } else {
      // The descriptor entry gives the page's size code and dimensions; the media bytes stay
      // the unspecified sheet's.
      paper = JobPaper(device);
      const USHORT mediaType = ByMediaType(device) ? JPK_PageMediaType(device) : 0;
      if (PRF_FillMediaDescriptor(device, &code, &size, mediaType, paper)) {
        code.typeCode = noneMedia;
        code.second = kMediaNone;
      }
    }
    sizeClass = MixedSizeClass(paper);
  }
  SendA(device, jpk_item::MixedSizeSheet, &code, &size, &sizeClass);
}

void PRF_FillMediaDescriptorByRow(PDEV* device, VariantRow row, MediaCode* code, CustomSize* size, USHORT mediaType,
                                  USHORT paper) {
  if (code == nullptr || size == nullptr) return;
  WORD sizeCode = static_cast<WORD>(row.At(kDescriptorSizeMissing));
  const ModelProfile* profile = PRF_Profile(device);
  if (profile != nullptr && PRF_FindPaperSize(profile, static_cast<SHORT>(paper)) != nullptr) {
    sizeCode = PRF_DevicePaperCode(profile, static_cast<SHORT>(paper));
  }
  *size = CustomSize{0, 0};
  if (paper == kPaperUserDefined) {
    if (JPK_View(device).page.sizeMatched) {
      sizeCode = JPK_View(device).page.matchedSizeCode;
    } else {
      sizeCode = kSizeCustom;
      const PdlPageFields* page = PRF_Page(device);
      if (row.At(kDescriptorCustomFromSetting) != 0 && page != nullptr && page->sizeModeFlag == 0) {
        DWORD dims[2] = {0, 0};
        PRF_DevmodeBytes(device, DMPROP_OutputPaperSize_119, dims, sizeof dims);
        *size = CustomSize{dims[0], dims[1]};
      } else {
        PRF_CustomPageSize(device, size);
      }
    }
  }
  *code = PRF_MakeDescriptor(MediaTypeCodeOf(device, row, mediaType), sizeCode);
}

bool PRF_FillMediaDescriptor(PDEV* device, MediaCode* code, CustomSize* size, USHORT mediaType, USHORT paper) {
  const ModelProfile* profile = PRF_Profile(device);
  auto fill = profile != nullptr && profile->ops != nullptr ? MOP_Get<MOPE_MOP_MediaDescriptor>(profile->ops) : nullptr;
  if (fill == nullptr) return false;
  fill(device, code, size, mediaType, paper);
  return true;
}

bool PRF_CustomPageSize(PDEV* device, CustomSize* size) {
  const JobPageView& page = JPK_View(device).page;
  if (!page.extentKnown) return false;
  const LONG* extents = page.extentDots;
  const DWORD dpi = PRF_PageResolution(device);
  const bool portrait = PRF_Orientation(device) == 1;
  const LONG width = PRF_DotsToTenthsMm(portrait ? extents[0] : extents[1], dpi);
  const LONG height = PRF_DotsToTenthsMm(portrait ? extents[1] : extents[0], dpi);
  *size = CustomSize{static_cast<DWORD>(width), static_cast<DWORD>(height)};
  return true;
}

MopBindingGroup PRF_MediaItemBindings() {
  static const std::vector<MopBinding> bindings = [] {
    std::vector<MopBinding> made;
    made.push_back(
        {"MOP_Slot26_C61", MOPE_MOP_JobMediaDescriptor, MOP_Proc<MOPE_MOP_JobMediaDescriptor>(&JobMediaSpec)});
    made.push_back(
        {"MOP_Pkt44_C54", MOPE_MOP_InterleaveSheets, MOP_Proc<MOPE_MOP_InterleaveSheets>(&InterleaveSheetsC54)});
    made.push_back({"MOP_Pkt44_C61", MOPE_MOP_InterleaveSheets, MOP_Proc<MOPE_MOP_InterleaveSheets>(&InterleaveSpec)});
    return made;
  }();
  return {bindings.data(), bindings.size()};
}
