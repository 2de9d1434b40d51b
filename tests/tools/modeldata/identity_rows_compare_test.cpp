// The rows of the trimming, job identity and document name variants compiled from the model
// data against the constants the hand-written variants used (copied here as they stood in the
// item sources), entry for entry.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "model/profiles/variant_rows.h"

namespace {

struct OldRow {
  const char* variant;
  int entry;
  std::vector<LONG> values;
};

// MOP_Trimming_C35 returned during the special job before doing what C17 does; the identity
// and name variants of class 10 tested capability bits 0x8000 and 0x10000; class 35's name
// took the language's code, the others 3.
const std::vector<OldRow> kOldRows = {
    {"MOP_Trimming_C17", MOPE_MOP_Trimming, {0}},
    {"MOP_Trimming_C35", MOPE_MOP_Trimming, {1}},
    {"MOP_JobIdentity_C10", MOPE_MOP_JobIdentity, {0x8000}},
    {"MOP_JobIdentity_C31", MOPE_MOP_JobIdentity, {0}},
    {"MOP_DocumentName_C10", MOPE_MOP_DocumentName, {0x10000, 0}},
    {"MOP_DocumentName_C31", MOPE_MOP_DocumentName, {0, 0}},
    {"MOP_DocumentName_C35", MOPE_MOP_DocumentName, {0, 1}},
};

TEST(IdentityRowsCompare, CompiledRowsEqualTheHandWrittenConstants) {
  for (int entry : {MOPE_MOP_Trimming, MOPE_MOP_JobIdentity, MOPE_MOP_DocumentName}) {
    size_t compiled = 0, old = 0;
    for (size_t i = 0; i < kVariantRowCount; ++i) compiled += kVariantRows[i].entry == entry;
    for (const OldRow& r : kOldRows) old += r.entry == entry;
    EXPECT_EQ(compiled, old) << "entry " << entry;
  }
  for (const OldRow& old : kOldRows) {
    SCOPED_TRACE(old.variant);
    const VariantRow* row = nullptr;
    for (size_t i = 0; i < kVariantRowCount; ++i)
      if (kVariantRows[i].entry == old.entry && std::strcmp(kVariantRows[i].variant, old.variant) == 0) row = kVariantRows[i].row;
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->count, old.values.size());
    for (DWORD c = 0; c < row->count; ++c) EXPECT_EQ(row->At(c), old.values[c]) << "column " << c;
  }
}

}  // namespace
