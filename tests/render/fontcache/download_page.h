// A stand-in of the downloaded-font text path for tests and benchmarks: glyphs placed one by
// one through the download-font cache and the font download, runs printed as Text with their
// glyph ids.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "encoding/pclxl/xl_emitter.h"
#include "pdl/pclxl/fonts/xl_font_download.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/text/xl_text.h"
#include "plat/heap.h"
#include "render/fontcache/glyph_placement.h"

namespace fontcachetest {

inline uint16_t U16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

struct Font {
  std::vector<uint8_t> file;
  TtFont tt;
};

// The text path as far as this test needs it: glyphs placed one by one, runs printed as Text.
class Page {
 public:
  Page(PDEV* pdev, DWORD budget) : pdev_(pdev) { Open(budget); }
  ~Page() { Close(); }

  void Open(DWORD budget) {
    heap_ = HeapCreate(0, 0, 0);
    cache_ = DLC_AllocCache(heap_);
    const DownloadFontCacheConfig config{kDlcDefaultSlotCount, 1, &DLC_CodeMapW(), budget};
    const DownloadDescriptor values{nullptr, 0, kDlcModeOutline, 0};
    DLC_InitCache(cache_, &config, &values);
  }
  // The cache leaves with the device (a reset in the middle of the document): its fonts are
  // removed from the printer first.
  void Close() {
    if (cache_ == nullptr) return;
    GlyphPlacementOps ops = Ops();
    DLC_CloseCache(cache_, &ops);
    HeapDestroy(heap_);
    cache_ = nullptr;
    fontOfSlot_.clear();
  }

  void Print(Font* font, const std::u16string& text) {
    font_ = font;
    std::u16string run;
    FontSlot* runSlot = nullptr;
    for (char16_t c : text) {
      FontSlot* slot = nullptr;
      LONG r;
      while ((r = DLC_PlaceGlyph(cache_, &opsStore_, WORD(c), !run.empty(), &slot)) == kPlaceFlushRun) {
        Flush(runSlot, run);
      }
      if (r != kPlaceInPrinter) {
        Flush(runSlot, run);  // the image goes between the runs
        ++images;
        continue;
      }
      if (slot != runSlot && !run.empty()) Flush(runSlot, run);
      runSlot = slot;
      run.push_back(c);
    }
    Flush(runSlot, run);
  }
  const DownloadFontCache* cache() const { return cache_; }
  std::vector<LONG> evictions;
  int images = 0;      // glyphs the page would draw as images
  int failedRuns = 0;

 private:
  void Flush(FontSlot* slot, std::u16string& run) {
    if (run.empty()) return;
    std::vector<BYTE> codes, ids(run.size() * 2);
    for (char16_t c : run) {
      codes.push_back(BYTE(c >> 8));
      codes.push_back(BYTE(c));
    }
    if (!DLC_TranslateString(slot, DWORD(codes.size()), codes.data(), ids.data())) {
      ++failedRuns;
      run.clear();
      return;
    }
    XL_EndChar(pdev_);
    PDL_SelectDownloadedFont(pdev_, slot->identifier, 50);
    std::vector<WORD> glyphs(run.size());
    for (size_t i = 0; i < run.size(); ++i) glyphs[i] = WORD(U16(&ids[2 * i]));
    XlEmitter(pdev_).UInt16Array(glyphs.data(), WORD(glyphs.size())).Attr(XlAttr::TextData).Op(XlOp::Text);
    DLC_CountPrinted(slot, DWORD(run.size()));
    run.clear();
  }
  static Page& Of(void* c) { return *static_cast<Page*>(c); }
  GlyphPlacementOps Ops() {
    GlyphPlacementOps ops{};
    ops.context = this;
    ops.holdsFont = [](void* c, const FontSlot* s) -> BOOL { return Of(c).fontOfSlot_[s->identifier] == Of(c).font_; };
    ops.headerEstimate = [](void*) { return kDlcHeaderEstimateOutline; };
    ops.initSlot = [](void* c, DownloadFontCache* cache, FontSlot* s, const GlyphCodeMap* map) -> BOOL {
      const DownloadFontInfo info{};
      const SlotDescriptor d{nullptr, map->id, 0, 0, 0, kDlcModeOutline};
      Of(c).fontOfSlot_[s->identifier] = Of(c).font_;
      return DLC_InitSlot(cache, s, map, &info, &d);
    };
    ops.downloadHeader = [](void* c, FontSlot* s) -> BOOL {
      return XL_DownloadTrueTypeHeader(Of(c).pdev_, &Of(c).state_, s->identifier, &Of(c).font_->tt, FALSE);
    };
    ops.glyphSize = [](void* c, FontSlot*, WORD code) {
      const TtFont* tt = &Of(c).font_->tt;
      return XL_TrueTypeGlyphSize(tt, TT_LookupGlyph(tt, code), FALSE);
    };
    ops.downloadChar = [](void* c, FontSlot* s, WORD code, WORD id) -> BOOL {
      const TtFont* tt = &Of(c).font_->tt;
      return XL_DownloadTrueTypeGlyph(Of(c).pdev_, s->identifier, tt, id, TT_LookupGlyph(tt, code), FALSE);
    };
    ops.removeFont = [](void* c, const FontSlot* s) {
      XL_RemoveFont(Of(c).pdev_, &Of(c).state_, s->identifier);
      Of(c).evictions.push_back(s->identifier);
      Of(c).fontOfSlot_.erase(s->identifier);
    };
    return ops;
  }

  PDEV* pdev_;
  HANDLE heap_ = nullptr;
  DownloadFontCache* cache_ = nullptr;
  XlFontDownloadState state_{};
  Font* font_ = nullptr;
  std::map<LONG, Font*> fontOfSlot_;
  GlyphPlacementOps opsStore_ = Ops();
};

}  // namespace fontcachetest
