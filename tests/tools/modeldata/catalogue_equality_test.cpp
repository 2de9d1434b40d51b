// The catalogue compiled from the data files equals the hand-written catalogue, entry for entry.
#include <gtest/gtest.h>

#include <map>

#include "model/profiles/class_catalogue.h"

namespace generated {
// The namespace keeps these apart from the hand-written tables, whose ModelClassPairTable has the
// same name in the global namespace.
extern const ModelClassDescription* const kClassCatalogue[];
extern const size_t kClassCatalogueCount;
// Declared without a length; a reader must stop at the entry whose modelId is 0.
extern const ModelClassPair ModelClassPairTable[];
}  // namespace generated

namespace {

// Field by field: the rows' padding bytes carry nothing.
bool Same(const PaperSizeEntry& a, const PaperSizeEntry& b) {
  // An overload of Same exists for each row type that ExpectSameRows is called with. A field added
  // to a row type must be added to its overload too, or differences in it go unnoticed.
  return a.PaperId == b.PaperId && a.MediaSizeCode == b.MediaSizeCode && a.DevicePaperCode == b.DevicePaperCode;
}
bool Same(const PaperSourceEntry& a, const PaperSourceEntry& b) {
  return a.BinId == b.BinId && a.MediaSourceCode == b.MediaSourceCode && a.TrayCode == b.TrayCode;
}
bool Same(const PrintableAreaRecord& a, const PrintableAreaRecord& b) {
  return a.PaperId == b.PaperId && a.TopMargin == b.TopMargin && a.LeftMargin == b.LeftMargin &&
         a.BottomMargin == b.BottomMargin && a.RightMargin == b.RightMargin && a.PrintableLength == b.PrintableLength &&
         a.PrintableWidth == b.PrintableWidth;
}
bool Same(const FormEntry& a, const FormEntry& b) {
  return a.MediaSizeCode == b.MediaSizeCode && a.DevicePaperCode == b.DevicePaperCode && a.Width == b.Width &&
         a.Length == b.Length;
}
bool Same(const MediaTypeEntry& a, const MediaTypeEntry& b) {
  return a.MediaTypeId == b.MediaTypeId && a.MediumCode == b.MediumCode;
}

// Picks the Same overload from the row type. A failed ASSERT returns from this helper alone, so
// the test goes on to the class's next table and one run can report several differing tables.
template <typename T>
void ExpectSameRows(const T* a, DWORD an, const T* b, DWORD bn, DWORD cls, const char* what) {
  // Equal counts must be settled first, since the loop indexes both arrays by the first count.
  ASSERT_EQ(an, bn) << "class " << cls << " " << what;
  // Tells an absent table from an empty one: a null pointer and a non-null pointer, both with
  // count 0, would pass the loop.
  ASSERT_EQ(a == nullptr, b == nullptr) << "class " << cls << " " << what;
  for (DWORD i = 0; i < an; ++i) EXPECT_TRUE(Same(a[i], b[i])) << "class " << cls << " " << what << " row " << i;
}

// Order matters here as in the other tables: row i is compared with row i.
void ExpectSameInstalls(const MopInstall* a, DWORD an, const MopInstall* b, DWORD bn, DWORD cls, const char* what) {
  ASSERT_EQ(an, bn) << "class " << cls << " " << what;
  for (DWORD i = 0; i < an; ++i) {
    EXPECT_EQ(a[i].entry, b[i].entry) << "class " << cls << " " << what << " row " << i;
    // Both variants must be null or both set before the strings are compared. A null variant is a
    // legal value and equals another null.
    ASSERT_EQ(a[i].variant == nullptr, b[i].variant == nullptr) << "class " << cls << " " << what << " row " << i;
    if (a[i].variant) {
      // Compared as text, because the two catalogues may hold equal names at different addresses.
      EXPECT_STREQ(a[i].variant, b[i].variant) << "class " << cls << " " << what << " row " << i;
    }
  }
}

TEST(CatalogueEquality, EveryClassEqualsTheHandWrittenOne) {
  size_t count = 0;
  const ModelClassDescription* const* old = PRF_AllClassDescriptions(&count);
  // Guards the indexing of the generated catalogue in the loop below.
  ASSERT_EQ(count, generated::kClassCatalogueCount);
  for (size_t i = 0; i < count; ++i) {
    const ModelClassDescription& a = *old[i];
    const ModelClassDescription& b = *generated::kClassCatalogue[i];
    const DWORD cls = a.modelClass;
    // Classes are paired by position, so both catalogues must list them in the same order. A
    // mismatch ends the whole test, as every later comparison would set different classes side by
    // side.
    ASSERT_EQ(cls, b.modelClass);
    // Also a guard: the loop reads b.modelIds up to the count taken from a.
    ASSERT_EQ(a.modelIdCount, b.modelIdCount) << cls;
    for (DWORD k = 0; k < a.modelIdCount; ++k) EXPECT_EQ(a.modelIds[k], b.modelIds[k]) << cls;
    EXPECT_EQ(a.tableResolution, b.tableResolution) << cls;
    const ModelGeneralBlock& ga = *a.general;
    const ModelGeneralBlock& gb = *b.general;
    EXPECT_EQ(ga.profileNumber, gb.profileNumber) << cls;
    EXPECT_EQ(ga.jobFraming, gb.jobFraming) << cls;
    EXPECT_EQ(ga.packetVersion, gb.packetVersion) << cls;
    EXPECT_EQ(ga.jobInfoDefault, gb.jobInfoDefault) << cls;
    EXPECT_EQ(ga.mediaTypeMode, gb.mediaTypeMode) << cls;
    for (int s = 0; s < kScreenIdCount; ++s) EXPECT_EQ(ga.screenId[s], gb.screenId[s]) << cls;
    EXPECT_EQ(ga.fontSet, gb.fontSet) << cls;
    EXPECT_EQ(ga.modelKind, gb.modelKind) << cls;
    EXPECT_EQ(ga.headerStyle, gb.headerStyle) << cls;
    EXPECT_EQ(ga.interleaveStyle, gb.interleaveStyle) << cls;
    EXPECT_EQ(ga.offsetKind, gb.offsetKind) << cls;
    EXPECT_EQ(ga.skipNoOpPaint, gb.skipNoOpPaint) << cls;
    EXPECT_EQ(ga.lineJoinReset, gb.lineJoinReset) << cls;
    EXPECT_EQ(ga.jobInfoKind, gb.jobInfoKind) << cls;
    EXPECT_EQ(ga.glyphMode, gb.glyphMode) << cls;
    EXPECT_EQ(ga.flags, gb.flags) << cls;
    ExpectSameRows(a.paperSizes, a.paperSizeCount, b.paperSizes, b.paperSizeCount, cls, "paper sizes");
    ExpectSameRows(a.paperSources, a.paperSourceCount, b.paperSources, b.paperSourceCount, cls, "paper sources");
    ExpectSameRows(a.printableAreas, a.printableAreaCount, b.printableAreas, b.printableAreaCount, cls, "areas");
    ExpectSameRows(a.forms, a.formCount, b.forms, b.formCount, cls, "forms");
    ExpectSameRows(a.mediaTypes, a.mediaTypeCount, b.mediaTypes, b.mediaTypeCount, cls, "media types");
    ExpectSameInstalls(a.ops, a.opsCount, b.ops, b.opsCount, cls, "ops");
    EXPECT_EQ(a.level.rule, b.level.rule) << cls;
    EXPECT_EQ(a.level.level, b.level.level) << cls;
    ExpectSameRows(a.level.mediaTypes, a.level.mediaTypeCount, b.level.mediaTypes, b.level.mediaTypeCount, cls,
                   "level media types");
    ExpectSameInstalls(a.level.patch, a.level.patchCount, b.level.patch, b.level.patchCount, cls, "level patch");
  }
}

// Compares the mapping and not the order of the pairs, since both tables are read into maps.
TEST(CatalogueEquality, ThePairsMapEveryModelToTheSameClass) {
  std::map<DWORD, DWORD> a, b;
  size_t an = 0, bn = 0;
  // A model listed twice leaves one map entry, the later one winning, while the counter still
  // moves by two. Comparing an with bn therefore shows a repeat on one side that the maps would
  // hide.
  for (const ModelClassPair* p = ModelClassPairTable; p->modelId; ++p, ++an) a[p->modelId] = p->modelClass;
  for (const ModelClassPair* p = generated::ModelClassPairTable; p->modelId; ++p, ++bn) b[p->modelId] = p->modelClass;
  EXPECT_EQ(an, bn);
  EXPECT_EQ(a, b);
}

}  // namespace
