// Downloaded TrueType text through the driver's DDI entry, its PDL module and slot tables into
// the spooler: glyphs per second and bytes per glyph with a warm cache, and the cost of a font
// header with the first download of a line's glyphs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/device/device_enable.h"
#include "runtime/driver_state.h"
#include "contracts/device/pdev.h"
#include "plat/engine_builders.h"
#include "plat/spooler.h"
#include "plat/spooler_control.h"
#include "render/fontcache/download_cache_lifecycle.h"
#include "support/session/session_host.h"
#include "support/text/device_font_list.h"

namespace {

using PFN_TextOut = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);

const std::u16string kLine = u"The quick brown fox jumps over the lazy dog; 0123456789 \u00c9t\u00e9 \u00c5ngstr\u00f6m!";
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A device of the driver with outline download, in a document with one page open.
class Document {
 public:
  Document() {
    setenv("XL_DRIVER_DIR", XL_BENCH_DRIVER_DIR, 0);
    host_ = new SessionHost();
    DDI_State()->hModule = texttest::DriverFileModule();
    host_->UseDriverModule();
    DEVMODEW dm{};
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = DM_TTOPTION;
    dm.dmTTOption = 4;  // DMTT_DOWNLOAD_OUTLINE
    ok_ = host_->Enable(&dm) != nullptr && host_->EnableSurface() != nullptr && host_->StartSpoolerJob() &&
          host_->StartDoc() && host_->StartPage();
    textOut_ = host_->Ddi<PFN_TextOut>(INDEX_DrvTextOut);
    font_ = EngBld_CreateFontFromFile(kFontFile, 50, nullptr, 0, 600);
    clip_ = EngBld_TrivialClip(&page_);
    black_ = EngBld_SolidBrush(0);
    run_ = font_ != nullptr ? EngBld_CreateString(font_, kLine.c_str(), ULONG(kLine.size()), {300, 400}, nullptr, FALSE)
                            : nullptr;
    ok_ = ok_ && textOut_ != nullptr && run_ != nullptr;
  }
  ~Document() {
    if (run_ != nullptr) EngBld_DeleteString(run_);
    if (font_ != nullptr) EngBld_DeleteFont(font_);
    EngDeleteClip(clip_);
    EngBld_DeleteBrush(black_);
    delete host_;
  }
  bool ok() const { return ok_; }
  BOOL Line() { return textOut_(host_->Surface(), run_, font_, clip_, nullptr, nullptr, black_, nullptr, nullptr, 0x0D0D); }
  // Ends the job; its size in bytes.
  size_t Finish() {
    host_->SendPage();
    host_->EndDoc();
    host_->EndSpoolerJob();
    host_->DisableSurface();
    host_->DisablePdev();
    return XlSpoolerLastJobBytes().size();
  }
  PDEV* pdev() const { return host_->pdev(); }

 private:
  SessionHost* host_ = nullptr;
  bool ok_ = false;
  PFN_TextOut textOut_ = nullptr;
  FONTOBJ* font_ = nullptr;
  STROBJ* run_ = nullptr;
  RECTL page_{0, 0, 4000, 6000};
  CLIPOBJ* clip_ = nullptr;
  BRUSHOBJ* black_ = nullptr;
};

// Bytes of a job that prints the line once (the font header and the first downloads).
size_t OneLineJobBytes() {
  Document d;
  if (!d.ok() || !d.Line()) return 0;
  return d.Finish();
}

// Every glyph already in the printer: placement, translation, SetFont and Text per line.
void BM_DdiWarmCacheText(benchmark::State& state) {
  const size_t baseline = OneLineJobBytes();
  Document d;
  if (baseline == 0 || !d.ok() || !d.Line()) {
    state.SkipWithError("no device or font");
    return;
  }
  long long glyphs = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.Line());
    glyphs += static_cast<long long>(kLine.size());
  }
  const size_t bytes = d.Finish();
  state.SetItemsProcessed(glyphs);
  state.counters["bytes_per_glyph"] = glyphs ? double(bytes - baseline) / double(glyphs) : 0.0;
}
BENCHMARK(BM_DdiWarmCacheText);

// A font header and the line's glyphs downloaded for the first time, then printed; the fonts
// leave the printer between iterations, out of the timing.
void BM_DdiHeaderAndFirstDownload(benchmark::State& state) {
  Document d;
  if (!d.ok()) {
    state.SkipWithError("no device or font");
    return;
  }
  long long fonts = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.Line());
    ++fonts;
    state.PauseTiming();
    Vec_CloseDownloadCache(d.pdev());
    state.ResumeTiming();
  }
  const size_t bytes = d.Finish();
  state.SetItemsProcessed(fonts);
  state.counters["bytes_per_font_and_line"] = fonts ? double(bytes) / double(fonts) : 0.0;
}
BENCHMARK(BM_DdiHeaderAndFirstDownload);

}  // namespace

BENCHMARK_MAIN();
