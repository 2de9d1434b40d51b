// Duplex, n-up and booklet on the main models: the driver does not place the pages itself there,
// it tells the printer (a PJL ticket line or a job-attribute packet item). The decoded hint says
// what was asked, and every page prints whole, as it prints without the layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/jobattr/jpk_items.h"
#include "tests/e2e/rendered/printed_pages.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xlprint/sample_job.h"

namespace {

struct Layout {
  const char* setting;
  const char* value;
  const char* pjlKey;      // the ticket line of the PJL-framed models
  const char* pjlValue;
  uint16_t packetItem;     // the job attribute of the packet-framed models
};
constexpr Layout kLayouts[] = {
    {"nup", "2", "NUPHINT", "2", jpk_attribute::LayoutKind},
    {"nup", "4", "NUPHINT", "4", jpk_attribute::LayoutKind},
    {"booklet", "on", "BOOKLET", "GENERICON", jpk_attribute::BindingMode},
    {"duplex", "long", nullptr, nullptr, jpk_attribute::DuplexMode},
    {"duplex", "short", nullptr, nullptr, jpk_attribute::DuplexMode},
};

bool PacketFramed(const printed::Model& model) { return std::string(model.id) == "2072" || std::string(model.id) == "2065"; }

std::vector<uint8_t> PacketItem(const xlstream::JobView& view, uint16_t id) {
  const xldump::PacketAttribute* a = view.packetAttribute(id);
  return a != nullptr ? a->value : std::vector<uint8_t>{};
}

TEST(PageLayout, TheHintSaysWhatWasAskedAndEveryPageStaysWhole) {
  XL_REQUIRE_RENDERER();
  for (const printed::Model& model : printed::kMainModels) {
    printed::PrintOptions plainOptions;
    plainOptions.skipRefused = true;
    std::string error;
    const std::vector<unsigned char> plainBytes = printed::Print(model, SampleJobText(), plainOptions, &error);
    ASSERT_FALSE(plainBytes.empty()) << error;
    const xlstream::JobView plain(plainBytes);
    const rendering::RenderedJob plainPages = rendering::Render(plainBytes, {.resolution = 50});
    std::vector<uint8_t> nupItems[2];
    for (const Layout& layout : kLayouts) {
      const std::string what = std::string(model.id) + " --" + layout.setting + " " + layout.value;
      SCOPED_TRACE(what);
      printed::PrintOptions options = plainOptions;
      options.settings.push_back({layout.setting, layout.value});
      const std::vector<unsigned char> bytes = printed::Print(model, SampleJobText(), options, &error);
      ASSERT_FALSE(bytes.empty()) << error;
      const xlstream::JobView view(bytes);
      ASSERT_TRUE(view.ok()) << view.errorText();
      EXPECT_EQ(view.count("BeginPage"), plain.count("BeginPage")) << "the printer, not the driver, lays the pages out";
      if (std::string(layout.setting) == "nup") {
        nupItems[std::string(layout.value) == "2" ? 0 : 1] =
            PacketFramed(model) ? PacketItem(view, layout.packetItem)
                                : std::vector<uint8_t>{static_cast<uint8_t>(view.ticket("NUPHINT").value_or("?")[0])};
      }
      if (PacketFramed(model)) {
        EXPECT_FALSE(PacketItem(view, layout.packetItem).empty());
        EXPECT_NE(PacketItem(view, layout.packetItem), PacketItem(plain, layout.packetItem));
      } else if (layout.pjlKey != nullptr) {
        EXPECT_EQ(view.ticket(layout.pjlKey), layout.pjlValue);
      } else {
        EXPECT_EQ(view.pjlSet("DUPLEX"), "ON");
        EXPECT_EQ(view.pjlSet("BINDING"), std::string(layout.value) == "long" ? "LONGEDGE" : "SHORTEDGE");
      }
      printed::ExpectSamePages(rendering::Render(bytes, {.resolution = 50}), plainPages, what);
    }
    // Two and four pages a sheet are told apart.
    EXPECT_NE(nupItems[0], nupItems[1]);
  }
}

}  // namespace
