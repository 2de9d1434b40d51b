// The operation variants by the name the catalogue installs them under: the built ones with
// their functions, and, named one by one, those that are not built yet and those whose work is
// done elsewhere. The catalogue names no other variant: a name in none of the three lists makes
// the class's operations table unusable (see class_catalogue.cpp).
#include "model/profiles/op_bindings.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "model/profiles/items.h"
#include "model/profiles/job_name_lines.h"
#include "model/profiles/page_setup_entries.h"
#include "model/profiles/tickets.h"
#include "model/profiles/variant_rows.h"

namespace {

#define BIND(name, entry) {#name, entry, MOP_Proc<entry>(&name)}

const MopBinding kBindings[] = {
    BIND(MOP_True, MOPE_MOP_OmitLayoutItem),
    BIND(MOP_True, MOPE_MOP_SendsMailboxList),
    BIND(MOP_True, MOPE_MOP_SendsMediaTypeAny),
    BIND(MOP_True, MOPE_MOP_SendsMediaSource),
    BIND(MOP_SkipsBindingShift_C20, MOPE_MOP_SkipsBindingShift),
    BIND(MOP_SkipsBindingShift_C34, MOPE_MOP_SkipsBindingShift),
    BIND(MOP_SendsMediaSource_C18, MOPE_MOP_SendsMediaSource),
    BIND(MOP_XLOrientation_C10, MOPE_MOP_XLOrientation),
    BIND(MOP_XLOrientation_C15, MOPE_MOP_XLOrientation),
    BIND(MOP_HasDeviceOption_C15, MOPE_MOP_HasDeviceOption),
    BIND(MOP_HasDeviceOption_C18, MOPE_MOP_HasDeviceOption),
    BIND(MOP_HasDeviceOption_C30, MOPE_MOP_HasDeviceOption),
    BIND(MOP_HasSpineImage_C55, MOPE_MOP_HasSpineImage),
    BIND(PJLEXT_WriteDocName_C7, MOPE_PJLEXT_WriteDocName),
    BIND(PJLEXT_WriteDocName_C27, MOPE_PJLEXT_WriteDocName),
    BIND(PJLEXT_WriteDocName_C56, MOPE_PJLEXT_WriteDocName),
    BIND(PJL_WriteJobName_C7, MOPE_PJL_WriteJobName),
    BIND(PJL_WriteJobName_C27, MOPE_PJL_WriteJobName),
    // Job-ticket lines of the PJL job header.
    BIND(PJLEXT_WriteLayoutGroup_C15, MOPE_PJLEXT_WriteLayoutGroup),
    BIND(PJLEXT_WriteLayoutGroup_C20, MOPE_PJLEXT_WriteLayoutGroup),
    BIND(PJLEXT_WriteLayoutGroup_C21, MOPE_PJLEXT_WriteLayoutGroup),
    BIND(PJLEXT_WriteLayoutGroup_C26, MOPE_PJLEXT_WriteLayoutGroup),
    BIND(PJLEXT_WriteLayoutGroup_C27, MOPE_PJLEXT_WriteLayoutGroup),
    BIND(PJLEXT_WriteLayoutGroup_C34, MOPE_PJLEXT_WriteLayoutGroup),
    BIND(PJLEXT_WriteLayoutGroup_C40, MOPE_PJLEXT_WriteLayoutGroup),
    BIND(PJLEXT_WriteLayoutGroup_C46, MOPE_PJLEXT_WriteLayoutGroup),
    BIND(PJLEXT_WriteLayoutGroup_C56, MOPE_PJLEXT_WriteLayoutGroup),
    BIND(PJLEXT_WriteLayoutGroup_C63, MOPE_PJLEXT_WriteLayoutGroup),
    BIND(PJLEXT_WriteLayoutGroup_C64, MOPE_PJLEXT_WriteLayoutGroup),
    BIND(PJLEXT_WriteLayoutGroup_C73, MOPE_PJLEXT_WriteLayoutGroup),
    BIND(PJLEXT_WriteFinishingGroup_C20, MOPE_PJLEXT_WriteFinishingGroup),
    BIND(PJLEXT_WriteFinishingGroup_C21, MOPE_PJLEXT_WriteFinishingGroup),
    BIND(PJLEXT_WriteFinishingGroup_C26, MOPE_PJLEXT_WriteFinishingGroup),
    BIND(PJLEXT_WriteFinishingGroup_C34, MOPE_PJLEXT_WriteFinishingGroup),
    BIND(PJLEXT_WriteFinishingGroup_C40, MOPE_PJLEXT_WriteFinishingGroup),
    BIND(PJLEXT_WriteFinishingGroup_C56, MOPE_PJLEXT_WriteFinishingGroup),
    BIND(PJL_WriteStaple_C15, MOPE_PJL_WriteStaple),
    BIND(PJL_WriteQty_C15, MOPE_PJL_WriteQty),
    BIND(PJL_WriteMediaType_C8, MOPE_PJL_WriteMediaType),
    BIND(PJL_WriteMediaType_C15, MOPE_PJL_WriteMediaType),
    BIND(PJL_WriteOutBin_C15, MOPE_PJL_WriteOutBin),
    BIND(PJLEXT_WriteNupHint_C21, MOPE_PJLEXT_WriteNupHint),
    BIND(PJLEXT_WriteBooklet_C20, MOPE_PJLEXT_WriteBooklet),
    BIND(PJLEXT_WriteBooklet_C26, MOPE_PJLEXT_WriteBooklet),
    BIND(PJLEXT_WriteTrimming_C21, MOPE_PJLEXT_WriteTrimming),
    BIND(PJLEXT_WriteCovers_C21, MOPE_PJLEXT_WriteCovers),
    BIND(PJLEXT_WriteCovers_C34, MOPE_PJLEXT_WriteCovers),
    BIND(PJLEXT_WriteCovers_C56, MOPE_PJLEXT_WriteCovers),
    BIND(PJLEXT_WriteInsertion_C21, MOPE_PJLEXT_WriteInsertion),
    BIND(PJLEXT_WriteInsertion_C34, MOPE_PJLEXT_WriteInsertion),
    BIND(PJLEXT_WriteInsertion_C56, MOPE_PJLEXT_WriteInsertion),
    BIND(PJLEXT_WriteInsertion_C58, MOPE_PJLEXT_WriteInsertion),
    BIND(PJLEXT_WriteInsertion_C64, MOPE_PJLEXT_WriteInsertion),
    BIND(PJLEXT_WriteInsertion_C73, MOPE_PJLEXT_WriteInsertion),
    BIND(PJLEXT_WriteTabInsertion_C21, MOPE_PJLEXT_WriteTabInsertion),
    BIND(PJLEXT_WriteTabInsertion_C56, MOPE_PJLEXT_WriteTabInsertion),
    BIND(PJLEXT_WriteTabInsertion_C73, MOPE_PJLEXT_WriteTabInsertion),
    BIND(PJLEXT_WriteSecurePrint_C27, MOPE_PJLEXT_WriteSecurePrint),
    BIND(PJLEXT_WriteSecurePrint_C56, MOPE_PJLEXT_WriteSecurePrint),
    BIND(PJLEXT_WriteComposite_C21, MOPE_PJLEXT_WriteComposite),
    BIND(PJLEXT_WriteChapter_C40, MOPE_PJLEXT_WriteChapter),
    BIND(PJLEXT_WritePrintFace_C40, MOPE_PJLEXT_WritePrintFace),
    BIND(PJLEXT_WriteBarcode_C46, MOPE_PJLEXT_WriteBarcode),
    BIND(PJLEXT_WritePageOrder_C56, MOPE_PJLEXT_WritePageOrder),
    BIND(PJLEXT_WriteShiftNumber_C56, MOPE_PJLEXT_WriteShiftNumber),
    BIND(PJLEXT_WriteGutterShift_C56, MOPE_PJLEXT_WriteGutterShift),
    BIND(PJLEXT_WriteClientId_C40, MOPE_PJLEXT_WriteClientId),
    BIND(PJLEXT_WriteQuillPrint_C63, MOPE_PJLEXT_WriteQuillPrint),
    BIND(PJLEXT_WritePBAdjust_C63, MOPE_PJLEXT_WritePBAdjust),
    // Job-attribute items: output handling, device control, finishing, covers and inserts,
    // identity and accounting.
    BIND(MOP_OutputBin_C09, MOPE_MOP_OutputBin),
    BIND(MOP_OutputBin_C10, MOPE_MOP_OutputBin),
    BIND(MOP_OutputBin_C16, MOPE_MOP_OutputBin),
    BIND(MOP_OutputBin_C17, MOPE_MOP_OutputBin),
    BIND(MOP_OutputBin_C35, MOPE_MOP_OutputBin),
    BIND(MOP_OutputBin_C38, MOPE_MOP_OutputBin),
    BIND(MOP_OutputBin_C45, MOPE_MOP_OutputBin),
    BIND(MOP_OutputBin_C55, MOPE_MOP_OutputBin),
    BIND(MOP_OutputBin_C60, MOPE_MOP_OutputBin),
    BIND(MOP_Trimming_C17, MOPE_MOP_Trimming),
    BIND(MOP_Trimming_C35, MOPE_MOP_Trimming),
    BIND(MOP_SortOffset_C09, MOPE_MOP_SortOffset),
    BIND(MOP_SortOffset_C10, MOPE_MOP_SortOffset),
    BIND(MOP_SortOffset_C25, MOPE_MOP_SortOffset),
    BIND(MOP_SortOffset_C30, MOPE_MOP_SortOffset),
    BIND(MOP_SortOffset_C55, MOPE_MOP_SortOffset),
    BIND(MOP_PrintFace_C35, MOPE_MOP_PrintFace),
    BIND(MOP_Pkt2D_C10, MOPE_MOP_Pkt2D),
    BIND(MOP_MixedSizePage_C10, MOPE_MOP_MixedSizePage),
    BIND(MOP_MixedSizePage_C35, MOPE_MOP_MixedSizePage),
    BIND(MOP_LineControl_C10, MOPE_MOP_LineControl),
    BIND(MOP_BoxStore_C10, MOPE_MOP_BoxStore),
    BIND(MOP_BoxStore_C35, MOPE_MOP_BoxStore),
    BIND(MOP_Resolution_C18, MOPE_MOP_Resolution),
    BIND(MOP_Resolution_C55, MOPE_MOP_Resolution),
    BIND(MOP_DeviceKeywords_C18, MOPE_MOP_DeviceKeywords),
    BIND(MOP_DeviceKeywords_C25, MOPE_MOP_DeviceKeywords),
    BIND(MOP_DeviceKeywords_C54, MOPE_MOP_DeviceKeywords),
    BIND(MOP_StapleRecord_C09, MOPE_MOP_StapleRecord),
    BIND(MOP_StapleRecord_C25, MOPE_MOP_StapleRecord),
    BIND(PDL_BuildStapleRecord, MOPE_MOP_StapleRecord),
    BIND(MOP_StapleRecordDefault_C09, MOPE_MOP_StapleRecordDefault),
    BIND(MOP_StapleRecordDefault_C25, MOPE_MOP_StapleRecordDefault),
    BIND(MOP_PunchRecord_C10, MOPE_MOP_PunchRecord),
    BIND(MOP_PunchRecord_C16, MOPE_MOP_PunchRecord),
    BIND(MOP_PunchRecord_C38, MOPE_MOP_PunchRecord),
    BIND(MOP_PunchRecord_C60, MOPE_MOP_PunchRecord),
    BIND(MOP_PunchRecordDefault_C10, MOPE_MOP_PunchRecordDefault),
    BIND(MOP_SaddleRecord_C10, MOPE_MOP_SaddleRecord),
    BIND(MOP_SaddleRecord_C17, MOPE_MOP_SaddleRecord),
    BIND(MOP_SaddleRecordDefault_C10, MOPE_MOP_SaddleRecordDefault),
    BIND(MOP_ZFoldRecord_C10, MOPE_MOP_ZFoldRecord),
    BIND(MOP_ZFoldRecordDefault_C10, MOPE_MOP_ZFoldRecordDefault),
    BIND(MOP_TrimRecord_C17, MOPE_MOP_TrimRecord),
    BIND(MOP_TrimRecord_C35, MOPE_MOP_TrimRecord),
    BIND(MOP_TrimRecordDefault_C17, MOPE_MOP_TrimRecordDefault),
    BIND(MOP_FinishingList_C09, MOPE_MOP_FinishingList),
    BIND(MOP_FinishingList_C35, MOPE_MOP_FinishingList),
    BIND(MOP_FinishingList_C55, MOPE_MOP_FinishingList),
    BIND(MOP_FinishingList_C60, MOPE_MOP_FinishingList),
    BIND(MOP_JobNameItems_C10, MOPE_MOP_JobNameItems),
    BIND(MOP_SheetCount_C10, MOPE_MOP_SheetCount),
    BIND(MOP_SheetCount_C35, MOPE_MOP_SheetCount),
    BIND(MOP_StoredJob_C17, MOPE_MOP_StoredJob),
    BIND(MOP_StoredJob_C35, MOPE_MOP_StoredJob),
    BIND(MOP_StoredJob_C55, MOPE_MOP_StoredJob),
    BIND(MOP_JobDestination_C09, MOPE_MOP_JobDestination),
    BIND(MOP_JobDestination_C18, MOPE_MOP_JobDestination),
    BIND(MOP_SecureJobKind_C09, MOPE_MOP_SecureJobKind),
    BIND(MOP_SecureJobKind_C18, MOPE_MOP_SecureJobKind),
    BIND(MOP_SecureJobKind_C50, MOPE_MOP_SecureJobKind),
    BIND(MOP_StrItem10, MOPE_MOP_StrItem10),
    BIND(MOP_JobCopies_C10, MOPE_MOP_JobCopies),
    BIND(MOP_JobIdentity_C10, MOPE_MOP_JobIdentity),
    BIND(MOP_JobIdentity_C31, MOPE_MOP_JobIdentity),
    BIND(MOP_DocumentName_C10, MOPE_MOP_DocumentName),
    BIND(MOP_DocumentName_C31, MOPE_MOP_DocumentName),
    BIND(MOP_DocumentName_C35, MOPE_MOP_DocumentName),
    BIND(MOP_StrItem1E, MOPE_MOP_StrItem1E),
    BIND(MOP_StrItem08, MOPE_MOP_StrItem08),
    BIND(MOP_StrItem11, MOPE_MOP_StrItem11),
    BIND(MOP_SheetInsertion_C10, MOPE_MOP_SheetInsertion),
    BIND(MOP_SheetInsertion_C16, MOPE_MOP_SheetInsertion),
    BIND(MOP_SheetInsertion_C17, MOPE_MOP_SheetInsertion),
    BIND(MOP_SheetInsertion_C35, MOPE_MOP_SheetInsertion),
    BIND(MOP_SheetInsertion_C38, MOPE_MOP_SheetInsertion),
    BIND(MOP_SheetInsertion_C45, MOPE_MOP_SheetInsertion),
    BIND(MOP_SheetInsertion_C55, MOPE_MOP_SheetInsertion),
    BIND(MOP_SheetInsertion_C60, MOPE_MOP_SheetInsertion),
    BIND(MOP_Covers_C45, MOPE_MOP_Covers),
    BIND(PDL_WriteCovers, MOPE_MOP_Covers),
    BIND(MOP_TabInsertion_C17, MOPE_MOP_TabInsertion),
    BIND(MOP_TabInsertion_C35, MOPE_MOP_TabInsertion),
    BIND(MOP_TabInsertion_C45, MOPE_MOP_TabInsertion),
    BIND(MOP_TabInsertion_C55, MOPE_MOP_TabInsertion),
    BIND(MOP_TabStockPage_C17, MOPE_MOP_TabStockPage),
    BIND(MOP_TabStockPage_C35, MOPE_MOP_TabStockPage),
    BIND(MOP_Slot14_C61, MOPE_MOP_Covers),
    BIND(MOP_Pkt5F_C65, MOPE_MOP_TabInsertion),
    BIND(MOP_Pkt5F_b_C65, MOPE_MOP_TabStockPage),
    BIND(MOP_BindingShift_C17, MOPE_MOP_BindingShift),
    BIND(MOP_BindingShift_C25, MOPE_MOP_BindingShift),
};

#undef BIND

#define VARIANT(name, entry) {#name, entry}

// Operations still to be built; until then the entries that install them stay empty and the
// callers take their fallbacks. Most belong to the model classes 58 to 81.
const MopVariant kUnbuilt[] = {
    VARIANT(MOP_OutputBin_C61, MOPE_MOP_OutputBin),
    VARIANT(MOP_OutputBin_C65, MOPE_MOP_OutputBin),
    VARIANT(MOP_OutputBin_C69, MOPE_MOP_OutputBin),
    VARIANT(MOP_OutputBin_C75, MOPE_MOP_OutputBin),
    VARIANT(MOP_OutputBin_C76, MOPE_MOP_OutputBin),
    VARIANT(MOP_OutputBin_C77, MOPE_MOP_OutputBin),
    VARIANT(MOP_Resolution_C65, MOPE_MOP_Resolution),
    VARIANT(MOP_DeviceKeywords_C55, MOPE_MOP_DeviceKeywords),
    VARIANT(MOP_DeviceKeywords_C78, MOPE_MOP_DeviceKeywords),
    VARIANT(MOP_MixedSizePage_C65, MOPE_MOP_MixedSizePage),
    VARIANT(MOP_Slot22_C61, MOPE_MOP_MixedSizePage),
    VARIANT(MOP_MediaDescriptor_C09, MOPE_MOP_MediaDescriptor),
    VARIANT(MOP_MediaDescriptor_C18, MOPE_MOP_MediaDescriptor),
    VARIANT(MOP_MediaDescriptor_C25, MOPE_MOP_MediaDescriptor),
    VARIANT(MOP_MediaDescriptor_C30, MOPE_MOP_MediaDescriptor),
    VARIANT(MOP_MediaDescriptor_C35, MOPE_MOP_MediaDescriptor),
    VARIANT(MOP_MediaDescriptor_C50, MOPE_MOP_MediaDescriptor),
    VARIANT(MOP_MediaDescriptor_C54, MOPE_MOP_MediaDescriptor),
    VARIANT(MOP_MediaDescriptor_C59, MOPE_MOP_MediaDescriptor),
    VARIANT(MOP_MediaDescriptor_C60, MOPE_MOP_MediaDescriptor),
    VARIANT(MOP_MediaDescriptor_C67, MOPE_MOP_MediaDescriptor),
    VARIANT(MOP_MediaDescriptor_C71, MOPE_MOP_MediaDescriptor),
    VARIANT(MOP_MediaDescriptor_C80, MOPE_MOP_MediaDescriptor),
    VARIANT(MOP_JobMediaDescriptor_C09, MOPE_MOP_JobMediaDescriptor),
    VARIANT(MOP_JobMediaDescriptor_C18, MOPE_MOP_JobMediaDescriptor),
    VARIANT(MOP_JobMediaDescriptor_C35, MOPE_MOP_JobMediaDescriptor),
    VARIANT(MOP_JobMediaDescriptor_C54, MOPE_MOP_JobMediaDescriptor),
    VARIANT(MOP_Slot26_C61, MOPE_MOP_JobMediaDescriptor),
    VARIANT(MOP_Pkt41_C09, MOPE_MOP_Pkt41),
    VARIANT(MOP_Pkt41_C66, MOPE_MOP_Pkt41),
    VARIANT(MOP_Pkt4A_C18, MOPE_MOP_Pkt4A),
    VARIANT(MOP_LayoutKind_C10, MOPE_MOP_LayoutKind),
    VARIANT(MOP_StoredJob_C65, MOPE_MOP_StoredJob),
    VARIANT(MOP_Pkt4B_C35, MOPE_MOP_Pkt4B),
    VARIANT(MOP_Pkt4C_C35, MOPE_MOP_Pkt4C),
    VARIANT(MOP_Pkt4C_C54, MOPE_MOP_Pkt4C),
    VARIANT(MOP_InterleaveSheets_C35, MOPE_MOP_InterleaveSheets),
    VARIANT(MOP_InterleaveSheets_C55, MOPE_MOP_InterleaveSheets),
    VARIANT(MOP_Pkt44_C54, MOPE_MOP_InterleaveSheets),
    VARIANT(MOP_Pkt44_C61, MOPE_MOP_InterleaveSheets),
    VARIANT(MOP_Pkt38_C55, MOPE_MOP_Pkt38),
    VARIANT(MOP_Pkt37_C55, MOPE_MOP_Pkt37),
    VARIANT(MOP_Pkt3D_C55, MOPE_MOP_Pkt3D),
    VARIANT(MOP_GutterShift_C55, MOPE_MOP_GutterShift),
    VARIANT(MOP_Pkt6B_C54, MOPE_MOP_Pkt6B),
    VARIANT(MOP_Slot51_C67, MOPE_MOP_Pkt6B),
    VARIANT(MOP_StrItem82_C59, MOPE_MOP_StrItem82),
    VARIANT(MOP_Pkt50_C65, MOPE_MOP_Pkt50),
    VARIANT(MOP_Pkt50_C68, MOPE_MOP_Pkt50),
    VARIANT(MOP_Pkt81_C65, MOPE_MOP_Pkt81),
    VARIANT(MOP_Pkt6F_C65, MOPE_MOP_Pkt6F),
    VARIANT(MOP_Pkt6B_b_C65, MOPE_MOP_Pkt6B_b),
    VARIANT(MOP_Pkt83_C65, MOPE_MOP_Pkt83),
    VARIANT(MOP_Pkt65_C65, MOPE_MOP_Pkt65),
    VARIANT(MOP_Pkt8D_C65, MOPE_MOP_Pkt8D),
    VARIANT(MOP_Pkt6D_C65, MOPE_MOP_Pkt6D),
    VARIANT(MOP_Pkt36_C65, MOPE_MOP_Pkt36),
    VARIANT(MOP_Pkt78_C69, MOPE_MOP_Pkt78),
    VARIANT(MOP_Pkt90_C65, MOPE_MOP_Pkt90),
    VARIANT(MOP_Pkt3E_C55, MOPE_MOP_Pkt3E),
    VARIANT(MOP_Pkt3B_C55, MOPE_MOP_Pkt3B),
    VARIANT(MOP_Pkt95, MOPE_MOP_Pkt3B),
    VARIANT(MOP_Pkt3A_C55, MOPE_MOP_Pkt3A),
    VARIANT(MOP_Pkt96, MOPE_MOP_Pkt3A),
    VARIANT(MOP_PerfectBindingAdjust_C55, MOPE_MOP_PerfectBindingAdjust),
    VARIANT(MOP_Pkt85_C77, MOPE_MOP_Pkt85),
    VARIANT(MOP_Pkt4F_C80, MOPE_MOP_Pkt4F),
    VARIANT(MOP_Pkt7A_C80, MOPE_MOP_Pkt7A),
    VARIANT(PCLCMD_WriteStaple, MOPE_PJL_WriteStaple),
    VARIANT(MOP_IsFormMatchSource_C59, MOPE_MOP_IsFormMatchSource),
    VARIANT(MOP_IsFormMatchSource_C80, MOPE_MOP_IsFormMatchSource),
};

// Entry 95: the PDL module's own BeginPage writer sets the page up, and nothing calls entry 95.
const MopVariant kServedElsewhere[] = {
    VARIANT(MOP_XLPageSetup_C07, MOPE_MOP_XLPageSetup),
    VARIANT(MOP_XLPageSetup_C09, MOPE_MOP_XLPageSetup),
    VARIANT(MOP_XLPageSetup_C11, MOPE_MOP_XLPageSetup),
    VARIANT(MOP_XLPageSetup_C15, MOPE_MOP_XLPageSetup),
    VARIANT(MOP_XLPageSetup_C20, MOPE_MOP_XLPageSetup),
    VARIANT(MOP_XLPageSetup_C26, MOPE_MOP_XLPageSetup),
};

#undef VARIANT

template <size_t N>
bool Lists(const MopVariant (&list)[N], const char* variant, int entry) {
  for (const MopVariant& v : list) {
    if (v.entry == entry && std::strcmp(v.variant, variant) == 0) return true;
  }
  return false;
}

}  // namespace

const MopBinding* PRF_FindBinding(const char* variant, int entry) {
  if (!variant) return nullptr;
  size_t count = 0;
  const MopBinding* all = PRF_AllBindings(&count);
  for (size_t i = 0; i < count; ++i) {
    if (all[i].entry == entry && std::strcmp(all[i].variant, variant) == 0) return &all[i];
  }
  return nullptr;
}

const MopBinding* PRF_AllBindings(size_t* count) {
  // The bindings written here, then those of the variants served by a row function.
  static const std::vector<MopBinding> all = [] {
    std::vector<MopBinding> made(std::begin(kBindings), std::end(kBindings));
    made.insert(made.end(), kRowBindings, kRowBindings + kRowBindingCount);
    return made;
  }();
  if (count) *count = all.size();
  return all.data();
}

bool PRF_IsUnbuiltVariant(const char* variant, int entry) {
  return variant != nullptr && Lists(kUnbuilt, variant, entry);
}

bool PRF_IsVariantServedElsewhere(const char* variant, int entry) {
  return variant != nullptr && Lists(kServedElsewhere, variant, entry);
}

const MopVariant* PRF_UnbuiltVariants(size_t* count) {
  if (count) *count = sizeof(kUnbuilt) / sizeof(kUnbuilt[0]);
  return kUnbuilt;
}
