// The booklet variants' rows compiled from the model data against the words the hand-written
// variants sent for a booklet (copied here as they stood in the ticket sources), entry for entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/profiles/variant_rows.h"

namespace {

struct OldWord {
  const char* variant;
  const char16_t* word;
};

const OldWord kOldWords[] = {
    {"PJLEXT_WriteBooklet_C20", u"BOOKLET=GENERICON"},
    {"PJLEXT_WriteBooklet_C26", u"BOOKLET=FIRSTLEFT"},
};

TEST(BookletRowsCompare, CompiledRowsEqualTheHandWrittenWords) {
  size_t compiled = 0;
  for (size_t i = 0; i < kVariantRowCount; ++i) compiled += kVariantRows[i].entry == MOPE_PJLEXT_WriteBooklet;
  EXPECT_EQ(compiled, std::size(kOldWords));
  for (const OldWord& old : kOldWords) {
    SCOPED_TRACE(old.variant);
    const VariantRow* row = nullptr;
    for (size_t i = 0; i < kVariantRowCount; ++i)
      if (kVariantRows[i].entry == MOPE_PJLEXT_WriteBooklet && std::strcmp(kVariantRows[i].variant, old.variant) == 0)
        row = kVariantRows[i].row;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->count, 0u);
    ASSERT_EQ(row->textCount, 1u);
    EXPECT_EQ(std::u16string(row->Text(0)), std::u16string(old.word));
  }
}

}  // namespace
