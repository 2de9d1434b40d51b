// The rows of the stored-job, plain media type, cover, insertion, tab insertion and secure-print
// variants compiled from the model data against the arguments the hand-written variants passed
// (copied here as they stood in the item and ticket sources), entry for entry.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/profiles/ticket_source_names.h"
#include "model/profiles/variant_rows.h"

namespace {

struct OldRow {
  const char* variant;
  int entry;
  std::vector<LONG> values;
};

constexpr LONG T(TicketSourceTable t) { return static_cast<LONG>(t); }
using TS = TicketSourceTable;

// false/true and kOneLine/kBlocksOf20 as the row's 0 and 1.
const std::vector<OldRow> kOldRows = {
    {"MOP_StoredJob_C17", MOPE_MOP_StoredJob, {0x32, 0, 0, 0, 0}},
    {"MOP_StoredJob_C35", MOPE_MOP_StoredJob, {0x33, 0, 0, 3, 1}},
    {"MOP_StoredJob_C55", MOPE_MOP_StoredJob, {0x33, 0x7FFF, 0x7FFF, 3, 1}},
    {"PJL_WriteMediaType_C8", MOPE_PJL_WriteMediaType, {0}},
    {"PJL_WriteMediaType_C15", MOPE_PJL_WriteMediaType, {1}},
    {"PJLEXT_WriteCovers_C34", MOPE_PJLEXT_WriteCovers, {T(TS::k1)}},
    {"PJLEXT_WriteCovers_C21", MOPE_PJLEXT_WriteCovers, {T(TS::k2)}},
    {"PJLEXT_WriteCovers_C56", MOPE_PJLEXT_WriteCovers, {T(TS::k4)}},
    {"PJLEXT_WriteInsertion_C34", MOPE_PJLEXT_WriteInsertion, {0, 0, 1, T(TS::k1), T(TS::k1)}},
    {"PJLEXT_WriteInsertion_C21", MOPE_PJLEXT_WriteInsertion, {0, 0, 1, T(TS::k2), T(TS::k2)}},
    {"PJLEXT_WriteInsertion_C58", MOPE_PJLEXT_WriteInsertion, {0, 1, 1, T(TS::k2), T(TS::k2)}},
    {"PJLEXT_WriteInsertion_C56", MOPE_PJLEXT_WriteInsertion, {0, 1, 0, T(TS::k4), T(TS::k5)}},
    {"PJLEXT_WriteInsertion_C64", MOPE_PJLEXT_WriteInsertion, {0, 1, 0, T(TS::k2), T(TS::k3)}},
    {"PJLEXT_WriteInsertion_C73", MOPE_PJLEXT_WriteInsertion, {1, 1, 0, T(TS::k6), T(TS::k5)}},
    // kC21: its own tab table, one line; kC56: the second tab table, blocks; kC73 as kC56 with
    // the identifier and the tab size lines.
    {"PJLEXT_WriteTabInsertion_C21", MOPE_PJLEXT_WriteTabInsertion, {T(TS::kTabC21), 0, 0, 0}},
    {"PJLEXT_WriteTabInsertion_C56", MOPE_PJLEXT_WriteTabInsertion, {T(TS::kTabC56), 0, 1, 0}},
    {"PJLEXT_WriteTabInsertion_C73", MOPE_PJLEXT_WriteTabInsertion, {T(TS::kTabC56), 1, 1, 1}},
    {"PJLEXT_WriteSecurePrint_C27", MOPE_PJLEXT_WriteSecurePrint, {0}},
    {"PJLEXT_WriteSecurePrint_C56", MOPE_PJLEXT_WriteSecurePrint, {1}},
};

TEST(TicketRowsCompare, CompiledRowsEqualTheHandWrittenArguments) {
  for (int entry : {MOPE_MOP_StoredJob, MOPE_PJL_WriteMediaType, MOPE_PJLEXT_WriteCovers, MOPE_PJLEXT_WriteInsertion,
                    MOPE_PJLEXT_WriteTabInsertion, MOPE_PJLEXT_WriteSecurePrint}) {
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
