// A page of text in downloaded TrueType fonts through the cache, the font download and a stand-in
// of the text path's run printing; the stream is decoded and played against a model of the
// printer's font store: no font defined twice, no character or text in a font it does not hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "contracts/device/pdev.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/state/pdl_heap.h"
#include "pdl/pclxl/fonts/xl_font_download.h"
#include "pdl/pclxl/stream/xl_output.h"
#include "pdl/pclxl/text/xl_text.h"
#include "pdl/pclxl/state/xl_text_state.h"
#include "plat/heap.h"
#include "render/fontcache/glyph_placement.h"
#include "tests/render/fontcache/download_page.h"
#include "tests/pdl/pclxl/fonts/font_files.h"
#include "support/pdl/fake_core_device.h"
#include "support/xlstream/xl_job_view.h"

namespace {

using pdltest::FakeCoreDevice;
using xlstream::AttrInt;
using xlstream::AttrNumbers;
using xlstream::AttrText;
using xlstream::JobView;

using fontcachetest::Font;
using fontcachetest::Page;
using fontcachetest::U16;

class DownloadPage : public ::testing::Test {
 protected:
  void SetUp() override {
    dev.devmode.dmPrintQuality = 600;
    ASSERT_TRUE(dev.EnableForJob());
    PDL_ResetTextPageState(dev.pdev());
    PDL_InvalidateTextCaches(dev.pdev());
    const char* paths[] = {fontdltest::kDejaVuSans, fontdltest::kDejaVuSerif, fontdltest::kLiberationSans,
                           fontdltest::kLiberationMono};
    for (int i = 0; i < 4; ++i) {
      fonts[i].file = fontdltest::ReadFile(paths[i]);
      ASSERT_FALSE(fonts[i].file.empty()) << paths[i];
      ASSERT_TRUE(TT_Open(&fonts[i].tt, fonts[i].file.data(), fonts[i].file.size(), 0));
    }
  }
  void TearDown() override {
    PDL_ReleaseTextState(dev.pdev());
    dev.Disable();
  }
  JobView Decode() {
    XL_FlushOutput(dev.pdev());
    JobView view = JobView::Fragment(dev.output);
    EXPECT_TRUE(view.ok()) << view.errorText();
    return view;
  }
  // Plays the stream against the printer's font store. Answers the text runs as (font, ids).
  std::vector<std::pair<std::string, std::vector<double>>> Play(const JobView& v) {
    std::set<std::string> defined;
    std::map<std::string, std::set<int64_t>> codes;
    std::string current, open;
    std::vector<std::pair<std::string, std::vector<double>>> texts;
    for (const auto& op : v.operators()) {
      const std::string name = op.name() ? op.name() : "";
      if (name == "BeginFontHeader") {
        const std::string f = *AttrText(op, "FontName");
        EXPECT_EQ(defined.count(f), 0u) << f << " defined again while the printer holds it";
        defined.insert(f);
        codes[f].clear();
      } else if (name == "BeginChar") {
        open = *AttrText(op, "FontName");
        EXPECT_EQ(defined.count(open), 1u) << open;
      } else if (name == "ReadChar") {
        codes[open].insert(*AttrInt(op, "CharCode"));
      } else if (name == "RemoveFont") {
        const std::string f = *AttrText(op, "FontName");
        EXPECT_EQ(defined.erase(f), 1u) << f;
      } else if (name == "SetFont") {
        current = *AttrText(op, "FontName");
        EXPECT_EQ(defined.count(current), 1u) << current;
      } else if (name == "Text") {
        auto ids = *AttrNumbers(op, "TextData");
        // The space (id 0) has no outline: nothing is downloaded for it.
        for (double id : ids) {
          if (id != 0) {
            EXPECT_EQ(codes[current].count(int64_t(id)), 1u) << current << " id " << id;
          }
        }
        texts.emplace_back(current, ids);
      }
    }
    return texts;
  }
  FakeCoreDevice dev;
  Font fonts[4];
};

// Glyph ids of map W, derived by hand: printable ASCII direct from 0, others hashed from 128.
std::vector<double> IdsOf(const std::u16string& text) {
  std::vector<double> ids;
  for (char16_t c : text) ids.push_back(c >= 0x20 && c <= 0x9F ? c - 0x20 : 128 + c % 896);
  return ids;
}

TEST_F(DownloadPage, FourFontsUnderAShrunkenBudgetEvictTheLeastUsed) {
  // Two font headers and their glyphs fit; a third font forces an eviction.
  Page page(dev.pdev(), 2 * kDlcHeaderEstimateOutline + 12000);
  const std::u16string body = u"The quick brown fox";
  const std::u16string title = u"Caf\u00e9 R\u00e9sum\u00e9";
  page.Print(&fonts[0], body);
  page.Print(&fonts[1], title);
  page.Print(&fonts[0], body);  // font 1 is now the more used
  page.Print(&fonts[2], u"Third font");
  page.Print(&fonts[3], u"Fourth font");
  page.Print(&fonts[0], u"jumps");
  EXPECT_EQ(page.images, 0);
  EXPECT_EQ(page.failedRuns, 0);
  EXPECT_LE(page.cache()->memoryUsed, page.cache()->memoryLimit);
  ASSERT_GE(page.evictions.size(), 2u);
  EXPECT_EQ(page.evictions[0], -2);  // the title font, fewer characters printed than the body font

  JobView v = Decode();
  EXPECT_GE(v.count("BeginFontHeader"), 4u);
  EXPECT_EQ(v.count("BeginFontHeader"), v.count("EndFontHeader"));
  EXPECT_GE(v.count("RemoveFont"), 2u);
  auto texts = Play(v);
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0].first, "16001");
  EXPECT_EQ(texts[0].second, IdsOf(body));
  EXPECT_EQ(texts[1].first, "16002");
  EXPECT_EQ(texts[1].second, IdsOf(title));
  EXPECT_EQ(texts[3].second, IdsOf(u"Third font"));
  EXPECT_EQ(texts[4].second, IdsOf(u"Fourth font"));
  // Every character carries the TrueType glyph of its font for its character.
  const std::vector<xlstream::CharDownload> chars = v.chars();
  const auto& first = *std::find_if(chars.begin(), chars.end(), [](const auto& c) { return c.charCode == 'T' - 0x20; });
  EXPECT_EQ(first.fontName, "16001");
  EXPECT_EQ(U16(first.data.data() + 4), TT_LookupGlyph(&fonts[0].tt, 'T'));
  const auto e = std::find_if(chars.begin(), chars.end(), [](const auto& c) { return c.charCode == 128 + 0xE9; });
  ASSERT_NE(e, chars.end());
  EXPECT_EQ(e->fontName, "16002");
  EXPECT_EQ(U16(e->data.data() + 4), TT_LookupGlyph(&fonts[1].tt, 0xE9));
}

TEST_F(DownloadPage, AResetInTheDocumentDoesNotRedefineFontsThePrinterHolds) {
  auto page = std::make_unique<Page>(dev.pdev(), kDlcDefaultMemoryLimit);
  page->Print(&fonts[0], u"Before the reset");
  page->Close();  // the device is reset: the cache goes, its fonts leave the printer
  page->Open(kDlcDefaultMemoryLimit);
  page->Print(&fonts[1], u"After the reset");  // slot 0 again: the same name 16001
  JobView v = Decode();
  auto texts = Play(v);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].first, "16001");
  EXPECT_EQ(texts[1].first, "16001");
  EXPECT_TRUE(v.containsInOrder({"BeginFontHeader", "Text", "RemoveFont", "BeginFontHeader", "Text"}));
}

}  // namespace
