/*
 * Provides slot-table sources whose functions identify themselves. Fake is instantiated for each
 * table and index, FakeFunction picks one at run time, and FakeCodeOf calls it to learn where a
 * slot was filled from. FakeSlotSources passes the loader the raster and vector tables held here
 * and the PDL module double, and each source call is logged before it acts, so tests can check the
 * order. Both tables start empty, so a test must set or reset them before it expects pairs.
 */
#include "support/core/fake_tables.h"

#include <array>
#include <utility>

#include "contracts/function_cast.h"
#include "contracts/device/slot_table.h"
#include "support/core/pdl_module_double.h"
#include "core/device/slot_loading.h"

namespace {

// The code is the table times 1000 plus the index, so Vector with index 54 answers 3054. Indices
// stay below 96, so codes of different tables cannot meet, and the lowest is 1000, which keeps 0
// free for an empty slot.
template <LONG_PTR Table, DWORD Index>
LONG_PTR Fake() {
  return Table * 1000 + Index;
}

template <LONG_PTR Table, std::size_t... I>
constexpr std::array<PFN, sizeof...(I)> MakeFakes(std::index_sequence<I...>) {
  return {&Fake<Table, static_cast<DWORD>(I)>...};
}

template <LONG_PTR Table>
const std::array<PFN, kFakeIndexCount>& Fakes() {
  static const auto fakes = MakeFakes<Table>(std::make_index_sequence<kFakeIndexCount>{});
  return fakes;
}

FakePairTable g_raster;
FakePairTable g_vector;

void GetRaster(FunctionTableRecord* record) {
  FakeSourceLog().push_back("raster:get");
  *record = g_raster.Record();
}
void GetVector(FunctionTableRecord* record) {
  FakeSourceLog().push_back("vector:get");
  *record = g_vector.Record();
}
void InstallRaster(PDEV* pdev, const FunctionTableRecord* record) {
  FakeSourceLog().push_back("raster:install");
  // Slots that already hold a function keep it, so the order of installation decides who owns a
  // slot.
  SLOT_InstallPairsIfEmpty(pdev, record);
}
void InstallVector(PDEV* pdev, const FunctionTableRecord* record) {
  FakeSourceLog().push_back("vector:install");
  SLOT_InstallPairsIfEmpty(pdev, record);
}
BOOL QueryPdl(LPCWSTR name, DWORD kind, DWORD version, DWORD cb, FunctionTableRecord* record) {
  FakeSourceLog().push_back("pdl:" + std::to_string(kind));
  return PdlDouble_QueryInterface(name, kind, version, cb, record);
}

}  // namespace

PFN FakeFunction(FakeTable table, DWORD index) {
  if (index >= kFakeIndexCount) return nullptr;
  // The table is a template argument and must be known at compile time, hence one case for each
  // value.
  switch (table) {
    case FakeTable::Pdl:
      return Fakes<1>()[index];
    case FakeTable::Raster:
      return Fakes<2>()[index];
    case FakeTable::Vector:
      return Fakes<3>()[index];
    case FakeTable::Primitive:
      return Fakes<4>()[index];
  }
  return nullptr;
}

// The function is called without arguments and its result taken as a code, so this suits the fakes
// and not real slot functions.
LONG_PTR FakeCodeOf(PFN pfn) { return pfn != nullptr ? pfn() : 0; }

FakePairTable FakePairTable::Of(FakeTable table, const std::vector<DWORD>& indices) {
  FakePairTable result;
  for (DWORD index : indices) result.pairs.push_back({index, FakeFunction(table, index)});
  return result;
}

const std::vector<DWORD>& RasterTableIndices() {
  // The order is kept as listed, with 75 standing between 61 and 62, so the indices must not be
  // sorted.
  static const std::vector<DWORD> indices = {1,  3,  5,  7,  9,  11, 13, 15, 17, 20, 22, 24, 26, 28,
                                             55, 56, 57, 58, 59, 60, 61, 75, 62, 76, 77, 78, 79};
  return indices;
}

const std::vector<DWORD>& VectorTableIndices() {
  static const std::vector<DWORD> indices = {0,  2,  4,  6,  8,  10, 12, 14, 16, 19, 21, 23, 25, 27, 29,
                                             30, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45,
                                             46, 47, 48, 49, 50, 51, 52, 53, 54, 63, 64, 65, 66, 67};
  return indices;
}

// The pairs are copied, but a record fetched earlier points into the storage being replaced; fetch
// it again after a change.
void SetFakeRasterTable(const FakePairTable& table) { g_raster = table; }
void SetFakeVectorTable(const FakePairTable& table) { g_vector = table; }
void ResetFakeRenderingTables() {
  g_raster = FakePairTable::Of(FakeTable::Raster, RasterTableIndices());
  g_vector = FakePairTable::Of(FakeTable::Vector, VectorTableIndices());
}

const SlotTableSources* FakeSlotSources() {
  static const SlotTableSources sources = {QueryPdl, GetRaster, InstallRaster, GetVector, InstallVector};
  return &sources;
}

std::vector<std::string>& FakeSourceLog() {
  static std::vector<std::string> log;
  return log;
}
