// The settings round trip of a devmode export and import: counting pass, writing pass, parse.
#include <benchmark/benchmark.h>

#include <vector>

#include "config/options/little_endian.h"
#include "config/options/module_functions.h"
#include "support/options/fake_host.h"

namespace {

// Measures one export and import of the default settings. The first serialize call has no stream
// and only yields the sizes, the second writes both buffers, and the parse reads them back into
// the same devmode.
void BM_SettingsRoundTrip(benchmark::State& state) {
  options_test::FakeHost fake;
  MDL_SetDefaultDevmode(fake.host(), fake.devmode());
  std::vector<BYTE> descriptor(1024), value(4096);
  for (auto _ : state) {
    const DWORD counts = MDL_SerializeSettings(fake.host(), nullptr, fake.devmode());
    SettingsStreamContext write{};
    write.descriptorCursor = descriptor.data();
    write.valueCursor = value.data();
    MDL_SerializeSettings(fake.host(), &write, fake.devmode());
    SettingsStreamContext read{};
    read.descriptorCursor = descriptor.data() + 1;
    read.valueCursor = value.data();
    // The high 16 bits of counts size the descriptor and the low 16 the values. Both ends are
    // inclusive: 0x00200100 gives last offsets 31 and 255.
    read.descriptorLast = descriptor.data() + (counts >> 16) - 1;
    read.valueLast = value.data() + (counts & 0xFFFF) - 1;
    read.status = 1;
    benchmark::DoNotOptimize(MDL_ParseSettings(fake.host(), fake.devmode(), &read));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SettingsRoundTrip);

}  // namespace

BENCHMARK_MAIN();
