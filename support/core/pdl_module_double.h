// A PDL module double for the core's tests: its lifecycle table is configurable entry by entry
// (including the optional entries the real module lacks), its drawing-slot and primitive tables
// are fake tables, and it records every lifecycle call with its index.
#pragma once

#include <map>
#include <vector>

#include "contracts/device/pdl_interface.h"
#include "support/core/fake_tables.h"

struct PdlModuleDouble {
  // Lifecycle entries by index; an absent index is not in the table.
  std::map<DWORD, PFN> lifecycle;
  FakePairTable drawHooks;
  FakePairTable primitives;

  ULONG stateSize = 10032;
  // Results of the recording entries (BOOL entries answer this).
  BOOL result = TRUE;
  // Index of the one entry that fails instead (none: kNoFailure).
  DWORD failingEntry = kNoFailure;
  static constexpr DWORD kNoFailure = 0xFFFFFFFF;
  // When set, a failing entry sets state flag 0x1000 through the services before it fails.
  bool failsForMemory = false;

  std::vector<DWORD> calls;  // lifecycle indices in call order
  std::vector<DWORD> queriedKinds;

  // The entries the system's own module lists: 0..6, 9..14, 21, 27.
  void UseStandardLifecycle();
  // Adds the optional entries 7, 8, 15..20, 22..26 and 28.
  void AddOptionalEntries();
  // The table as {index, function} pairs in index order.
  std::vector<FunctionPair> LifecyclePairs() const;

  // Makes this double the one PdlDouble_QueryInterface answers for (nullptr: none).
  void Install();
  static void Uninstall();
  static PdlModuleDouble* Current();

  ~PdlModuleDouble();

 private:
  std::vector<FunctionPair> lifecyclePairs_;
  friend BOOL PdlDouble_QueryInterface(LPCWSTR, DWORD, DWORD, DWORD, FunctionTableRecord*);
};

// The query function of the installed double: kinds 0, 1 and 2 from its tables, {1, 0, none}
// for other kinds, FALSE and nothing written for a result size below 12 bytes or no double.
BOOL PdlDouble_QueryInterface(LPCWSTR pszPrinterName, DWORD dwKind, DWORD dwVersion, DWORD cbResult,
                              FunctionTableRecord* pResult);

// The recording entry of a lifecycle index (its signature is that index's), for tests that
// assemble a table by hand.
PFN PdlDouble_Entry(DWORD index);
