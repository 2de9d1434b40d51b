// Downloaded TrueType text through the download-font cache and the font download into a
// counting output.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/state/xl_text_state.h"
#include "tests/render/fontcache/download_page.h"
#include "support/pdl/fake_core_device.h"

namespace {

const std::u16string kLine = u"The quick brown fox jumps over the lazy dog; 0123456789 \u00c9t\u00e9 \u00c5ngstr\u00f6m!";

// A file that can't be opened leaves the buffer empty, and the test for that returns false before
// TT_Open is called. The stream-buffer iterators read raw bytes without skipping white space.
bool LoadFont(fontcachetest::Font* font, const char* path) {
  std::ifstream in(path, std::ios::binary);
  font->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !font->file.empty() && TT_Open(&font->tt, font->file.data(), font->file.size(), 0);
}

// Output is counted but not kept, and the resolution is set before the device is enabled. Text
// state is reset after enabling and released before disabling, so it lives within the enabled
// period.
struct Device {
  Device() {
    dev.keepOutput = false;
    dev.devmode.dmPrintQuality = 600;
    dev.EnableForJob();
    PDL_ResetTextPageState(dev.pdev());
  }
  ~Device() {
    PDL_ReleaseTextState(dev.pdev());
    dev.Disable();
  }
  pdltest::FakeCoreDevice dev;
};

// Every glyph already in the printer: placement, translation and the Text operator.
void BM_WarmCacheText(benchmark::State& state) {
  Device d;
  fontcachetest::Font font;
  if (!LoadFont(&font, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
    state.SkipWithError("no font");
    return;
  }
  fontcachetest::Page page(d.dev.pdev(), kDlcDefaultMemoryLimit);
  // This untimed print brings the font header and the line's glyphs into the printer, so the loop
  // measures text that is already cached.
  page.Print(&font, kLine);
  // Flushing before the count is read keeps buffered warm-up bytes out of bytes_per_glyph; the
  // flush after the loop brings in the last lines' bytes.
  XL_FlushOutput(d.dev.pdev());
  const unsigned long long before = d.dev.bytesWritten;
  long long glyphs = 0;
  for (auto _ : state) {
    page.Print(&font, kLine);
    glyphs += static_cast<long long>(kLine.size());
  }
  XL_FlushOutput(d.dev.pdev());
  state.SetItemsProcessed(glyphs);
  state.counters["bytes_per_glyph"] = glyphs ? double(d.dev.bytesWritten - before) / double(glyphs) : 0.0;
}
BENCHMARK(BM_WarmCacheText);

// A new font each time: its header, then every glyph of the line downloaded once.
void BM_HeaderAndFirstDownload(benchmark::State& state) {
  Device d;
  fontcachetest::Font font;
  if (!LoadFont(&font, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
    state.SkipWithError("no font");
    return;
  }
  unsigned long long bytes = 0;
  long long fonts = 0;
  for (auto _ : state) {
    XL_FlushOutput(d.dev.pdev());
    const unsigned long long before = d.dev.bytesWritten;
    {
      // A new Page per iteration starts with nothing downloaded. The inner scope destroys it
      // before the flush, so anything written on its way out is still counted for this font.
      fontcachetest::Page page(d.dev.pdev(), kDlcDefaultMemoryLimit);
      page.Print(&font, kLine);
    }
    XL_FlushOutput(d.dev.pdev());
    bytes += d.dev.bytesWritten - before;
    ++fonts;
  }
  state.SetItemsProcessed(fonts);
  state.counters["bytes_per_font"] = fonts ? double(bytes) / double(fonts) : 0.0;
}
BENCHMARK(BM_HeaderAndFirstDownload);

// Character data alone: bytes per downloaded glyph and glyphs per second.
void BM_GlyphDownload(benchmark::State& state) {
  Device d;
  fontcachetest::Font font;
  if (!LoadFont(&font, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) {
    state.SkipWithError("no font");
    return;
  }
  PDEV* p = d.dev.pdev();
  XL_FlushOutput(p);
  const unsigned long long before = d.dev.bytesWritten;
  long long glyphs = 0;
  WORD code = 0;
  for (auto _ : state) {
    // Character and glyph code cycle separately: the line has 69 characters, so code 69 sends its
    // first letter again under a new number, while the mask brings the numbers back to 0 after
    // 1023.
    const char16_t c = kLine[code % kLine.size()];
    XL_DownloadTrueTypeGlyph(p, -1, &font.tt, WORD(code & 0x3FF), TT_LookupGlyph(&font.tt, c), FALSE);
    ++code;
    ++glyphs;
  }
  // Called once after the run rather than per glyph, and ahead of the flush so that any bytes it
  // writes are counted.
  XL_EndChar(p);
  XL_FlushOutput(p);
  state.SetItemsProcessed(glyphs);
  state.counters["bytes_per_glyph"] = glyphs ? double(d.dev.bytesWritten - before) / double(glyphs) : 0.0;
}
BENCHMARK(BM_GlyphDownload);

}  // namespace

BENCHMARK_MAIN();
