// The operation variants by the name the catalogue installs them under: the built ones with
// their functions, and, named one by one, those that are not built yet and those whose work is
// done elsewhere. The catalogue names no other variant: a name in none of the three lists makes
// the class's operations table unusable (see class_catalogue.cpp).
#include "model/profiles/op_bindings.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "model/profiles/item_bindings.h"
#include "model/profiles/items.h"
#include "model/profiles/job_name_lines.h"
#include "model/profiles/page_setup_entries.h"
#include "model/profiles/tickets.h"
#include "model/profiles/variant_rows.h"

namespace {

// The text and the function address come from the same token, so the name looked up cannot drift
// from the function installed. The entry is likewise used twice, as the stored number and as the
// template argument of MOP_Proc, and therefore has to be a compile-time constant.
#define BIND(name, entry) \
  { #name, entry, MOP_Proc < entry>(&name) }

// A row is identified by name and entry together, not by name alone: MOP_True stands here four
// times, once for each entry it answers. Nor can the entry be worked out from the name, as
// MOP_Slot14_C61 serves the covers entry and MOP_Pkt5F_C65 the tab insertion. A new variant needs
// its own row here or in one of the lists that AllBindings joins; with the wrong entry it would
// not be found under the right one.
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
    BIND(PJL_WriteOutBin_C15, MOPE_PJL_WriteOutBin),
    BIND(PJLEXT_WriteNupHint_C21, MOPE_PJLEXT_WriteNupHint),
    BIND(PJLEXT_WriteTrimming_C21, MOPE_PJLEXT_WriteTrimming),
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
    BIND(MOP_SortOffset_C09, MOPE_MOP_SortOffset),
    BIND(MOP_SortOffset_C10, MOPE_MOP_SortOffset),
    BIND(MOP_SortOffset_C25, MOPE_MOP_SortOffset),
    BIND(MOP_SortOffset_C30, MOPE_MOP_SortOffset),
    BIND(MOP_SortOffset_C55, MOPE_MOP_SortOffset),
    BIND(MOP_PrintFace_C35, MOPE_MOP_PrintFace),
    BIND(MOP_Pkt2D_C10, MOPE_MOP_Pkt2D),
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
    BIND(MOP_JobDestination_C09, MOPE_MOP_JobDestination),
    BIND(MOP_JobDestination_C18, MOPE_MOP_JobDestination),
    BIND(MOP_SecureJobKind_C09, MOPE_MOP_SecureJobKind),
    BIND(MOP_SecureJobKind_C18, MOPE_MOP_SecureJobKind),
    BIND(MOP_SecureJobKind_C50, MOPE_MOP_SecureJobKind),
    BIND(MOP_StrItem10, MOPE_MOP_StrItem10),
    BIND(MOP_JobCopies_C10, MOPE_MOP_JobCopies),
    BIND(MOP_StrItem1E, MOPE_MOP_StrItem1E),
    BIND(MOP_StrItem08, MOPE_MOP_StrItem08),
    BIND(MOP_StrItem11, MOPE_MOP_StrItem11),
    BIND(MOP_Covers_C45, MOPE_MOP_Covers),
    BIND(PDL_WriteCovers, MOPE_MOP_Covers),
    BIND(MOP_Slot14_C61, MOPE_MOP_Covers),
    BIND(MOP_Pkt5F_C65, MOPE_MOP_TabInsertion),
    BIND(MOP_Pkt5F_b_C65, MOPE_MOP_TabStockPage),
    BIND(MOP_BindingShift_C17, MOPE_MOP_BindingShift),
    BIND(MOP_BindingShift_C25, MOPE_MOP_BindingShift),
};

#undef BIND

// Takes no function. The name is only turned into text, so it need not be declared anywhere, and a
// misspelt one still compiles but matches nothing.
#define VARIANT(name, entry) \
  { #name, entry }

// Entry 95: the PDL module's own BeginPage writer sets the page up, and nothing calls entry 95.
// Entry 73's staple line is the PDL module's own, which it installs in the tables that name it.
const MopVariant kServedElsewhere[] = {
    VARIANT(PCLCMD_WriteStaple, MOPE_PJL_WriteStaple),  VARIANT(MOP_XLPageSetup_C07, MOPE_MOP_XLPageSetup),
    VARIANT(MOP_XLPageSetup_C09, MOPE_MOP_XLPageSetup), VARIANT(MOP_XLPageSetup_C11, MOPE_MOP_XLPageSetup),
    VARIANT(MOP_XLPageSetup_C15, MOPE_MOP_XLPageSetup), VARIANT(MOP_XLPageSetup_C20, MOPE_MOP_XLPageSetup),
    VARIANT(MOP_XLPageSetup_C26, MOPE_MOP_XLPageSetup),
};

#undef VARIANT

// Compares the entry number first, so the string comparison runs just for rows of the right entry.
// `variant` must not be null, because strcmp would read through it; PRF_IsVariantServedElsewhere
// checks that before calling. The list can be an array, whose length the range loop takes from its
// type.
template <typename List>
bool Lists(const List& list, const char* variant, int entry) {
  for (const MopVariant& v : list) {
    if (v.entry == entry && std::strcmp(v.variant, variant) == 0) return true;
  }
  return false;
}

}  // namespace

namespace {

// The bindings written here, those of the variants served by a row function of the model data,
// and those of the item files, in one list.
const std::vector<MopBinding>& AllBindings() {
  // Built once, on the first call, and not changed afterwards. C++ makes the initialisation of a
  // local static safe against two threads arriving together, and since the vector no longer grows,
  // pointers to its elements stay valid after they are handed out.
  static const std::vector<MopBinding> all = [] {
    // The order of joining decides which binding wins, because PRF_FindBinding returns the first
    // match: the rows of this table come before the row-function bindings, and those before the
    // item groups. A pair of name and entry listed again further down is never reached by a
    // lookup.
    std::vector<MopBinding> made(std::begin(kBindings), std::end(kBindings));
    made.insert(made.end(), kRowBindings, kRowBindings + kRowBindingCount);
    // The groups are taken in the order written here, which is also their precedence among
    // themselves. Copying a binding copies its name pointer, not the characters, so the names in
    // each group have to live as long as the joined list.
    for (const MopBindingGroup& g : {PRF_MediaItemBindings(), PRF_LayoutItemBindings(), PRF_BookletItemBindings(),
                                     PRF_LaterClassItemBindings(), PRF_KeywordItemBindings()}) {
      made.insert(made.end(), g.bindings, g.bindings + g.count);
    }
    return made;
  }();
  return all;
}

}  // namespace

// A linear search in which both entry and name must match exactly, upper and lower case included.
// "MOP_OutputBin_C09" with the output-bin entry gives its row, while the same name with the
// sort-offset entry does not match that row. A null name gives null, as does a pair that is not
// listed, so the caller has to test the result before using its function.
const MopBinding* PRF_FindBinding(const char* variant, int entry) {
  if (!variant) return nullptr;
  for (const MopBinding& b : AllBindings()) {
    if (b.entry == entry && std::strcmp(b.variant, variant) == 0) return &b;
  }
  return nullptr;
}

// Returns the joined list as one contiguous array, in lookup order. The list keeps ownership, so
// the caller must not free it, and `count` may be null when the number is not wanted. Rows can
// share a name or an entry, so the count is not a number of distinct functions.
const MopBinding* PRF_AllBindings(size_t* count) {
  if (count) *count = AllBindings().size();
  return AllBindings().data();
}

// The null test has to stay in front of Lists. As with the bindings, the entry counts too:
// "MOP_XLPageSetup_C09" gives true for the XL page set-up entry and false for the staple entry.
// True means that a missing binding is expected; it does not supply a function.
bool PRF_IsVariantServedElsewhere(const char* variant, int entry) {
  return variant != nullptr && Lists(kServedElsewhere, variant, entry);
}

// Points at the static table itself, so the result is not to be freed; `count` may be null. The
// number comes from the array's type and follows when a row is added.
const MopVariant* PRF_VariantsServedElsewhere(size_t* count) {
  if (count) *count = std::size(kServedElsewhere);
  return kServedElsewhere;
}
