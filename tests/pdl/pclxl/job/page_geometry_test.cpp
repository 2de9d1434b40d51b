// Page geometry from the configuration's form records, from the devmode's size with the
// printer's margin record, the landscape turn by the model's area table, and the identity byte
// transfer of the rendering layer.
#include <gtest/gtest.h>

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "pdl/pclxl/module/device_info.h"
#include "pdl/pclxl/media/page_geometry.h"
#include "tests/pdl/pclxl/job/job_test_fixture.h"

namespace {

constexpr WORD kA4 = 9;

void SetPair(pdltest::FakeCoreDevice& dev, DWORD item, LONG a, LONG b) {
  std::vector<BYTE> bytes(8);
  std::memcpy(bytes.data(), &a, 4);
  std::memcpy(bytes.data() + 4, &b, 4);
  dev.SetSettingBytes(item, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// A device whose document and output paper are A4 (paper id 9) or a user size.
struct GeometryDevice {
  explicit GeometryDevice(SHORT dpi = 600, WORD paperId = kA4, LONG width = 2100, LONG height = 2970) {
    dev.devmode.dmPrintQuality = dpi;
    for (DWORD base : {0x20020u, 0x20030u}) {
      dev.SetSetting(base + 1, paperId, 2);
      SetPair(dev, base + 3, width, height);
      // A devmode holds a printable area beside every size: here the whole sheet.
      const LONG area[4] = {0, 0, width, height};
      dev.SetSettingBytes(base + 4, area, sizeof area);
    }
    jobs.largestResolution = 600;
  }
  ~GeometryDevice() { dev.Disable(); }
  const PdlPageGeometry& block(int i) { return dev.state()->geometry[i]; }
  void SetEdge(bool wide) {
    dev.SetSettingsField(settings_field::EdgeByte, 0x04);
    if (wide) dev.SetPrivateField(private_field::EdgeOption, 0x80);
  }

  pdltest::FakeCoreDevice dev{jobtest::kModel};
  pdltest::JobServices jobs{dev};
};

void ExpectRect(const RECTL& r, LONG l, LONG t, LONG rr, LONG b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rr);
  EXPECT_EQ(r.bottom, b);
}

TEST(PageGeometry, FormRecordInDotsOfTheBaseResolution) {
  struct Case {
    SHORT dpi;
    int edge;  // 0 none, 1 fixed edges of 100 dots, 2 of 200 dots
    LONG width, height;
    RECTL area;
  };
  const Case cases[] = {
      {600, 0, 4960, 7015, {100, 100, 4860, 6915}},
      {300, 0, 2480, 3507, {50, 50, 2430, 3457}},       // half a pixel per dot
      {600, 1, 4960, 7015, {100, 100, 4860, 6915}},
      {600, 2, 4960, 7015, {200, 200, 4760, 6815}},     // the page keeps its size
  };
  for (const Case& c : cases) {
    GeometryDevice g(c.dpi);
    g.jobs.formRecords[kA4] = pdltest::FormRecord(kA4, 4760, 6815, 100, 100, 100, 100);
    if (c.edge != 0) g.SetEdge(c.edge == 2);
    ASSERT_TRUE(g.dev.Enable());
    for (int b = 0; b < 2; ++b) {
      const PdlPageGeometry& p = g.block(b);
      EXPECT_EQ(p.physicalWidth, c.width) << c.dpi << " " << c.edge;
      EXPECT_EQ(p.physicalHeight, c.height) << c.dpi << " " << c.edge;
      ExpectRect(p.printable[0], c.area.left, c.area.top, c.area.right, c.area.bottom);
      ExpectRect(p.printable[1], c.area.left, c.area.top, c.area.right, c.area.bottom);
      EXPECT_EQ(p.unturnedWidth, c.width);
      EXPECT_EQ(p.fromDevmode, 0u);
    }
  }
}

TEST(PageGeometry, FormRecordOfAnotherPageIsNotTaken) {
  // A record in other units than the description's dots would make a page of a third of A4.
  // Such a paper is still one the printer names: the largest user size does not bound it.
  GeometryDevice g;
  g.jobs.formRecords[kA4] = pdltest::FormRecord(kA4, 2016, 2886, 42, 42, 42, 42);
  g.jobs.marginRecord = pdltest::MarginRecord(42, 42, 42, 42, 2000, 2000);
  ASSERT_TRUE(g.dev.Enable());
  EXPECT_EQ(g.block(0).physicalWidth, 4960);
  EXPECT_EQ(g.block(0).physicalHeight, 7015);
  EXPECT_EQ(g.block(0).printable[0].left, 100);
  EXPECT_EQ(g.block(0).fromDevmode, 1u);
}

// Numbers of a damaged description stay within 32 bits and never wrap.
TEST(PageGeometry, DamagedRecordsSaturate) {
  GeometryDevice g;
  ASSERT_TRUE(g.dev.Enable());
  const std::vector<BYTE> huge = pdltest::FormRecord(kA4, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 5);
  g.SetEdge(false);
  ASSERT_TRUE(PDL_FormGeometry(g.dev.pdev(), 0, huge.data(), static_cast<DWORD>(huge.size())));
  EXPECT_EQ(g.block(0).physicalWidth, 0x7FFFFFFF);
  EXPECT_GT(g.block(0).printable[0].right, 0);
  EXPECT_FALSE(PDL_FormGeometry(g.dev.pdev(), 0, huge.data(), 80));  // too short
  EXPECT_FALSE(PDL_FormGeometry(g.dev.pdev(), 2, huge.data(), static_cast<DWORD>(huge.size())));
  PrintableAreaRecord areas[] = {{kA4, 0x7FFFFFFF, -0x7FFFFFFF, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF}};
  g.dev.state()->profile.printableAreaTable = areas;
  g.dev.state()->profile.printableAreaTableSize = sizeof(areas);
  PDL_RotateGeometry(g.dev.pdev(), 0, kA4);
  g.dev.state()->profile.printableAreaTable = nullptr;
  g.dev.state()->profile.printableAreaTableSize = 0;
}

TEST(PageGeometry, UserPaperTakesThePrintersMarginsAndLargestPaper) {
  GeometryDevice g(600, 256, 3000, 2970);
  g.jobs.formRecords[256] = pdltest::FormRecord(256, 4760, 6815, 100, 100, 100, 100);  // never for 256
  g.jobs.marginRecord = pdltest::MarginRecord(50, 42, 0, 100, 2159, 3556);
  ASSERT_TRUE(g.dev.Enable());
  const PdlPageGeometry& p = g.block(0);
  EXPECT_EQ(p.physicalWidth, 5100);   // 2159 tenths at 600 dots per inch
  EXPECT_EQ(p.physicalHeight, 7015);
  ExpectRect(p.printable[0], 119, 100, 5100 - 1, 7015 - 237);
  EXPECT_EQ(p.fromDevmode, 1u);
  EXPECT_EQ(p.unturnedHeight, 7015);
}

TEST(PageGeometry, LargestPaperAtFourHundredDotsPerInch) {
  GeometryDevice g(400);
  g.jobs.marginRecord = pdltest::MarginRecord(0, 0, 0, 0, 2000, 2500);
  ASSERT_TRUE(g.dev.Enable());
  LONG w = 0, h = 0;
  ASSERT_TRUE(PDL_GetMaxPaperSize(g.dev.pdev(), 400, &w, &h));
  EXPECT_EQ(w, 3149);  // 2000 tenths: 78.7 inches / 10 at 400, not at 300
  EXPECT_EQ(h, 3937);
  EXPECT_EQ(g.block(0).physicalWidth, 3149);
  EXPECT_EQ(g.block(0).physicalHeight, 3937);
}

TEST(PageGeometry, WithoutMemoryForTheMarginRecordTheBlockStaysAndTheJobIsMarked) {
  GeometryDevice g(600, 256, 2100, 2970);
  g.jobs.marginRecord = pdltest::MarginRecord(42, 42, 42, 42, 3000, 4200);
  ASSERT_TRUE(g.dev.Enable());
  const PdlPageGeometry before = g.block(0);
  g.dev.jobState() = 0;
  g.dev.heap.failAt = g.dev.heap.attempts + 1;
  const RECTL area{0, 0, 1000, 1000};
  PDL_ComputePaperGeometry(g.dev.pdev(), 0, 256, 1000, 1000, &area);
  EXPECT_EQ(g.dev.jobState() & 0x1000u, 0x1000u);
  EXPECT_EQ(std::memcmp(&before, &g.block(0), sizeof(before)), 0);
}

TEST(PageGeometry, RaisedPrintableAreaMovesOnlyTheFirstRectangle) {
  GeometryDevice g(600, 256);
  g.dev.SetSetting(DM_Id(DevmodeItem::JobFileFlags), 1, 4);
  ASSERT_TRUE(g.dev.Enable());
  EXPECT_EQ(g.block(0).printable[0].top, 1 - 72);
  EXPECT_EQ(g.block(0).printable[0].bottom, 7015 - 1 - 72);
  EXPECT_EQ(g.block(0).printable[1].top, 1);
}

TEST(PageGeometry, UnitsPerDot) {
  struct Case {
    SHORT dpi;
    DWORD largest;
    BYTE bindingRule, pjlStyle;
    LONG units;
  };
  const Case cases[] = {
      {600, 600, 0, 0, 1000}, {600, 1200, 0, 0, 500}, {1200, 600, 0, 0, 2000},
      {1200, 2400, 0, 0, 500}, {1200, 2400, 2, 2, 1000},  // counted as 1200 for that rule
      {600, 0, 0, 0, 1000},                               // no resolution: device pixels
  };
  for (const Case& c : cases) {
    GeometryDevice g(c.dpi);
    g.jobs.largestResolution = c.largest;
    ASSERT_TRUE(g.dev.Enable());
    g.dev.state()->profile.general->modelKind = c.bindingRule;
    g.dev.state()->profile.general->headerStyle = c.pjlStyle;
    EXPECT_EQ(PDL_GetUnitsPerDot(g.dev.pdev()), c.units) << c.dpi << " " << c.largest;
  }
}

// Landscape: a form-record block takes the area table's turned margins; a block from the
// devmode is turned a quarter, or by the table's margins when the profile says so.
TEST(PageGeometry, LandscapeTurns) {
  PrintableAreaRecord areas[] = {{kA4, 120, 80, 0, 0, 6700, 4700}};
  struct Case {
    bool form;
    bool turnByArea;
    bool inTable;
    RECTL area;
  };
  const Case cases[] = {
      {true, false, true, {120, 80, 6820, 4780}},
      {false, false, true, {1, 1, 7014, 4959}},
      {false, true, true, {120, 80, 7015 - 120, 4960 - 80}},
      {false, true, false, {1, 1, 4959, 7014}},   // not in the table: left upright
  };
  for (const Case& c : cases) {
    GeometryDevice g;
    if (c.form) g.jobs.formRecords[kA4] = pdltest::FormRecord(kA4, 4760, 6815, 100, 100, 100, 100);
    ASSERT_TRUE(g.dev.Enable());
    PdlModuleState* s = g.dev.state();
    s->profile.printableAreaTable = c.inTable ? areas : nullptr;
    s->profile.printableAreaTableSize = c.inTable ? sizeof(areas) : 0;
    if (c.turnByArea) s->profile.general->flags |= 0x0008;
    PDL_RotateGeometry(g.dev.pdev(), 0, kA4);
    const PdlPageGeometry& p = g.block(0);
    const bool turned = c.inTable || !c.turnByArea;
    EXPECT_EQ(p.physicalWidth, turned ? 7015 : 4960) << c.form << c.turnByArea << c.inTable;
    ExpectRect(p.printable[0], c.area.left, c.area.top, c.area.right, c.area.bottom);
    ExpectRect(p.printable[1], c.area.left, c.area.top, c.area.right, c.area.bottom);
    s->profile.printableAreaTable = nullptr;
    s->profile.printableAreaTableSize = 0;
  }
}

TEST(PageGeometry, LandscapeFormWithFixedEdgesTakesTheEdgeMargins) {
  PrintableAreaRecord areas[] = {{kA4, 120, 80, 0, 0, 6700, 4700}};
  GeometryDevice g;
  g.jobs.formRecords[kA4] = pdltest::FormRecord(kA4, 4760, 6815, 100, 100, 100, 100);
  g.SetEdge(false);
  ASSERT_TRUE(g.dev.Enable());
  g.dev.state()->profile.printableAreaTable = areas;
  g.dev.state()->profile.printableAreaTableSize = sizeof(areas);
  PDL_RotateGeometry(g.dev.pdev(), 0, kA4);
  ExpectRect(g.block(0).printable[0], 100, 100, 7015 - 100, 4960 - 100);
  g.dev.state()->profile.printableAreaTable = nullptr;
  g.dev.state()->profile.printableAreaTableSize = 0;
}

TEST(PageGeometry, ByteTransferLeavesTheDataUnchanged) {
  GeometryDevice g;
  ASSERT_TRUE(g.dev.Enable());
  const PdlLutTransforms& lut = g.dev.state()->lut;
  ASSERT_NE(lut.pixel, nullptr);
  EXPECT_EQ(lut.pixel(0x12345678u), 0x12345678u);
  BYTE data[7] = {0, 1, 127, 128, 200, 254, 255};
  BYTE copy[7];
  std::memcpy(copy, data, sizeof(data));
  lut.triples(data, 2);
  lut.bytes(data, 7);
  EXPECT_EQ(std::memcmp(data, copy, sizeof(data)), 0);
  const BYTE* table = nullptr;
  ASSERT_TRUE(PDL_QueryDeviceInfo(g.dev.pdev(), 8, &table));
  EXPECT_EQ(table, lut.table);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i);
}

}  // namespace
