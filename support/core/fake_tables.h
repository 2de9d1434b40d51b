// Fake function tables for the core's tests: every fake function answers a code that names the
// table it came from and its index, so a test can tell who filled a slot.
#pragma once

#include <string>
#include <vector>

#include "contracts/device/pdl_interface.h"

enum class FakeTable : LONG_PTR {
  Pdl = 1,        // the PDL module's drawing slots (kind 1)
  Raster = 2,     // table A
  Vector = 3,     // table B
  Primitive = 4,  // the PDL module's primitives (kind 2)
};

inline constexpr DWORD kFakeIndexCount = 96;

// A distinct function for (table, index); calling it returns FakeCode(table, index).
PFN FakeFunction(FakeTable table, DWORD index);
constexpr LONG_PTR FakeCode(FakeTable table, DWORD index) {
  return static_cast<LONG_PTR>(table) * 1000 + static_cast<LONG_PTR>(index);
}
// The code of a slot's function, 0 for an empty slot.
LONG_PTR FakeCodeOf(PFN pfn);

// A table of pairs kept alive by the object, handed out as {1, count, pairs}.
struct FakePairTable {
  std::vector<FunctionPair> pairs;
  FunctionTableRecord Record() const {
    return {FUNCTION_TABLE_VERSION, static_cast<DWORD>(pairs.size()), pairs.empty() ? nullptr : pairs.data()};
  }
  // Adds (index, FakeFunction(table, index)) for each index.
  static FakePairTable Of(FakeTable table, const std::vector<DWORD>& indices);
};

// The rendering layer's two tables as the drawing Parts list them: table A (raster path and
// colour sessions, 27 pairs) and table B (vector path, 44 pairs), in their order.
const std::vector<DWORD>& RasterTableIndices();
const std::vector<DWORD>& VectorTableIndices();

// Sources for SVC_LoadSlotTablesFrom over the fake raster and vector tables (their installers
// write only empty slots) and the PDL module double.
struct SlotTableSources;
const SlotTableSources* FakeSlotSources();
// Replace the fake rendering tables (empty vectors: no table).
void SetFakeRasterTable(const FakePairTable& table);
void SetFakeVectorTable(const FakePairTable& table);
void ResetFakeRenderingTables();

// What the fake sources were asked, in order: "pdl:<kind>", "raster:get", "raster:install",
// "vector:get", "vector:install".
std::vector<std::string>& FakeSourceLog();
