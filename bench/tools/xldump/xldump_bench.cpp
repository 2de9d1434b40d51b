// Decoder throughput on a synthetic job: many small drawing operators, and large image blocks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/xldump/xl_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

// Builds a whole job in memory: PJL header, session, pages of brush and rectangle pairs each
// followed by one image, then the trailer. With imageBytesPerPage below 1024 the image is still
// written, with zero rows and no data.
Bytes MakeJob(int pages, int rectanglesPerPage, size_t imageBytesPerPage) {
  const std::string head = "\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=PCLXL\n) HP-PCL XL;2;0;Comment\n";
  Bytes job(head.begin(), head.end());
  Append(job, {0xC0, 0x00, 0xF8, 0x86, 0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89, 0x41});
  for (int p = 0; p < pages; ++p) {
    Append(job, {0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43});
    for (int r = 0; r < rectanglesPerPage; ++r) {
      // The cast keeps the low byte, so the value repeats every 256 rectangles: r = 256 gives 0
      // again.
      Append(job, {0xC0, static_cast<uint8_t>(r), 0xF8, 0x09, 0x63});                        // SetBrushSource
      Append(job, {0xE1, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00, 0xF8, 0x42, 0xA0});  // Rectangle
    }
    // One 8-bit gray image of 1024-byte rows sent uncompressed.
    const uint16_t rows = static_cast<uint16_t>(imageBytesPerPage / 1024);
    Append(job, {0xC0, 0x00, 0xF8, 0x64, 0xC0, 0x02, 0xF8, 0x62, 0xC1, 0x00, 0x04, 0xF8, 0x6C, 0xC1,
                 static_cast<uint8_t>(rows), static_cast<uint8_t>(rows >> 8), 0xF8, 0x6B, 0xD1, 0x00, 0x04,
                 static_cast<uint8_t>(rows), static_cast<uint8_t>(rows >> 8), 0xF8, 0x67, 0xB0});
    // Worked out from rows rather than from the argument, so header and data agree when the size
    // is no multiple of 1024: 1500 bytes make 1 row and a length of 1024. Rows are held in 16
    // bits, so a page can have at most 65535.
    const uint32_t length = uint32_t{rows} * 1024;
    // Multi-byte values go out low byte first: 4096 rows become 0x00, 0x10.
    Append(job, {0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xC1, static_cast<uint8_t>(rows), static_cast<uint8_t>(rows >> 8), 0xF8,
                 0x63, 0xC0, 0x00, 0xF8, 0x65, 0xB1, 0xFA, static_cast<uint8_t>(length),
                 static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length >> 16),
                 static_cast<uint8_t>(length >> 24)});
    // The payload must follow its length directly and have exactly that size.
    job.resize(job.size() + length, 0x5A);
    Append(job, {0xB2, 0x44});
  }
  Append(job, {0x42});
  const std::string tail = "\x1B%-12345X@PJL EOJ\n\x1B%-12345X";
  job.insert(job.end(), tail.begin(), tail.end());
  return job;
}

void BM_DecodeSmallOperators(benchmark::State& state) {
  const Bytes job = MakeJob(4, 20000, 0);
  for (auto _ : state) {
    xldump::Decoding d = xldump::Decode(job);
    benchmark::DoNotOptimize(d.operators.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.size()));
  // Covers the 160,000 brush and rectangle operators only, and must be kept in step with MakeJob's
  // arguments by hand.
  state.counters["operators"] = 4 * 2 * 20000;
}
BENCHMARK(BM_DecodeSmallOperators)->Unit(benchmark::kMillisecond);

void BM_DecodeImageData(benchmark::State& state) {
  // Four images of 4 MiB make up nearly the whole job; 10 rectangles a page add little.
  const Bytes job = MakeJob(4, 10, 4 * 1024 * 1024);
  for (auto _ : state) {
    xldump::Decoding d = xldump::Decode(job);
    benchmark::DoNotOptimize(d.operators.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * job.size()));
}
BENCHMARK(BM_DecodeImageData)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
