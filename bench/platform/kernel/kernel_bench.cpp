// Costs of the kernel stand-in calls the driver makes most: heap blocks, code-page conversion,
// wide formatting and registry reads.
#include <benchmark/benchmark.h>

#include <vector>

#include "plat/kernel.h"
#include "plat/kernel_control.h"

namespace {

// The heap outlives the loop, so the time is that of one allocation and one free. HEAP_ZERO_MEMORY
// puts clearing the block into the figure, which weighs more at 4096 bytes than at 32.
void BM_HeapAllocFree(benchmark::State& state) {
  HANDLE heap = HeapCreate(0, 8192, 0);
  const SIZE_T size = static_cast<SIZE_T>(state.range(0));
  for (auto _ : state) {
    void* p = HeapAlloc(heap, HEAP_ZERO_MEMORY, size);
    benchmark::DoNotOptimize(p);
    HeapFree(heap, 0, p);
  }
  HeapDestroy(heap);
}
BENCHMARK(BM_HeapAllocFree)->Arg(32)->Arg(4096);

void BM_HeapDestroyWithBlocks(benchmark::State& state) {
  for (auto _ : state) {
    HANDLE heap = HeapCreate(0, 8192, 0);
    // The blocks are deliberately not freed one by one: HeapDestroy has to release all 1000, and
    // the item rate spreads heap creation and destruction over them.
    for (int i = 0; i < 1000; ++i) HeapAlloc(heap, 0, 64);
    HeapDestroy(heap);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_HeapDestroyWithBlocks);

void BM_WideToMultiByte(benchmark::State& state) {
  const UINT cp = static_cast<UINT>(state.range(0));
  std::u16string text;
  // Code page 1252 gets the letters A to Z in turn, one byte each. 932 gets a kanji that takes two
  // bytes, so 256 characters fill 512 of the 1024 output bytes.
  for (int i = 0; i < 256; ++i) text += cp == 1252 ? static_cast<char16_t>(u'A' + i % 26) : u'\u65e5';
  char out[1024];
  WideCharToMultiByte(cp, 0, text.data(), 1, out, sizeof out, nullptr, nullptr);  // builds the tables once
  for (auto _ : state) {
    int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out, sizeof out, nullptr, nullptr);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(BM_WideToMultiByte)->Arg(1252)->Arg(932);

void BM_FormatWide(benchmark::State& state) {
  WCHAR out[128];
  for (auto _ : state) {
    int n = _snwprintf(out, 128, u"%s_D%04X.%s %d %p", u"Printer Name", 0x1A2B, u"QMD", 12345, out);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_FormatWide);

// The key and value are written once beforehand; the loop times a full open, query and close.
void BM_RegistryQuery(benchmark::State& state) {
  HKEY key;
  RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Kyrel\\Bench", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  DWORD v = 1;
  RegSetValueExW(key, u"Value", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  RegCloseKey(key);
  for (auto _ : state) {
    HKEY k;
    RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Kyrel\\Bench", 0, KEY_READ, &k);
    // RegQueryValueExW writes the size back through this variable, so it is set again for each
    // query.
    DWORD got, size = 4;
    RegQueryValueExW(k, u"Value", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size);
    RegCloseKey(k);
    benchmark::DoNotOptimize(got);
  }
}
BENCHMARK(BM_RegistryQuery);

}  // namespace

BENCHMARK_MAIN();
