// A two-page job on a packet-framed sample model with finishing, covers and inserted sheets set
// in its devmode the way the printing dialog keeps them, printed through the driver and decoded:
// the identity, page and finishing sections ahead of the framed page stream, the closing packets
// after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "contracts/config/devmode_items.h"
#include "core/entry/driver_entry.h"
#include "config/object/config_object.h"
#include "contracts/config/driver_config_interface.h"
#include "config/options/private_block_layout.h"
#include "config/options/settings_block_layout.h"
#include "config/options/settings_validation.h"
#include "encoding/jobattr/jpk_items.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "plat/path_translation.h"
#include "support/core/test_pdev.h"
#include "support/session/session_host.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xlprint/driver_host.h"
#include "tools/xlprint/job_description.h"
#include "tools/xlprint/job_player.h"

using namespace settings_field;

namespace {

using Bytes = std::vector<uint8_t>;

// Two pages of drawing that every model prints: a fill and lines.
constexpr char kJob[] = R"(document "packet job"
page
rect 600,1000 2400,2000 fill=solid:#000000
page
line 600,1000 4200,1000 pen=6
line 600,1200 4200,1200
)";

// Settings-block fields of the dialog's cover and insertion page.
constexpr WORD kInsertFlags = 0x1FC;       // front cover, back cover, insertion group A
constexpr WORD kFrontCoverMode = 0x204;
constexpr WORD kBackCoverMode = 0x205;
constexpr WORD kFrontCoverSource = 0x206;
constexpr WORD kBackCoverSource = 0x208;
constexpr WORD kInsertTypeA = 0x20E;
constexpr WORD kInsertSourceA = 0x214;
constexpr WORD kInsertCountA = 0x219;
constexpr WORD kInsertPages = 0x21C;       // page of group A in bits 10-19
constexpr WORD kInsertPaperSize = 0x3AE;

void Put(BYTE* block, WORD offset, DWORD value, DWORD width) {
  for (DWORD i = 0; i < width; ++i) block[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

class PacketJob : public ::testing::Test {
 protected:
  void SetUp() override {
    CoreTest_EnsureDriverHeap();
    XlSetComputerName(u"PRINTHOST");
  }

  // The printer's devmode with `edit` applied through the configuration library, then the job.
  template <class Edit>
  static Bytes Print(const char* model, Edit edit) {
    DriverHostSetup setup;
    setup.driverDir = std::getenv("XL_DRIVER_DIR");
    setup.printerName = u"packet printer";
    setup.dataFile = XlUtf16FromUtf8(model);
    setup.linkedEnableDriver = SessionEnableDriver;
    setup.linkedHostExports = XlGetHostExports();
    DriverHost host;
    std::string error;
    EXPECT_TRUE(host.Open(setup, &error)) << error;
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    const std::u16string name = host.printerName();
    ConfigCreateParams params{host.printer(), name.c_str(), host.driverModule(), host.driverModule(),
                              nullptr, nullptr, nullptr, &lock};
    DriverConfigInterface* cfg = CFG_CreateConfig(&params, 1);
    EXPECT_NE(cfg, nullptr);
    Bytes devmode;
    if (cfg != nullptr) {
      const DEVMODEW* current = cfg->GetDevmode(cfg, CFGDM_Current);
      EXPECT_NE(current, nullptr);
      if (current != nullptr) {
        const BYTE* at = reinterpret_cast<const BYTE*>(current);
        devmode.assign(at, at + current->dmSize + current->dmDriverExtra);
        auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
        UINT_PTR address = 0;
        EXPECT_TRUE(cfg->GetDevmodeProperty(cfg, dm, DM_Id(DevmodeItem::SettingsBlockAddress), &address, sizeof address));
        edit(cfg, dm, reinterpret_cast<BYTE*>(address));
        // Applications hold the exported form; the driver imports it.
        Bytes exported(cfg->GetExportDevmodeSize(cfg));
        EXPECT_TRUE(cfg->ExportDevmode(cfg, dm, exported.data()));
        devmode = exported;
      }
      CFG_DestroyConfig(cfg);
    }
    DeleteCriticalSection(&lock);
    EXPECT_TRUE(host.EnableDevice(devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data()), &error))
        << error;
    JobDescription job;
    EXPECT_TRUE(ParseJobDescription(kJob, "packet job", "", &job, &error)) << error;
    PlayOptions play;
    PlayResult played;
    EXPECT_TRUE(PlayJob(host, job, play, &played, &error)) << error;
    EXPECT_EQ(host.pagesSent(), 2u);
    const std::vector<BYTE> bytes = host.JobBytes();
    return Bytes(bytes.begin(), bytes.end());
  }
};

// Attribute numbers of the packets from `from` up to the first packet with opcode `until`; a
// packet without attributes stands as 60000 + its opcode.
std::vector<uint16_t> Section(const std::vector<xldump::Packet>& packets, size_t from, uint16_t until, size_t* end) {
  std::vector<uint16_t> ids;
  size_t i = from;
  for (; i < packets.size() && (i == from || packets[i].opcode != until); ++i) {
    if (packets[i].attributes.empty()) ids.push_back(static_cast<uint16_t>(60000 + packets[i].opcode));
    for (const auto& a : packets[i].attributes) ids.push_back(a.id);
  }
  *end = i;
  return ids;
}

const xldump::PacketAttribute* In(const std::vector<xldump::Packet>& packets, size_t from, size_t to, uint16_t id) {
  for (size_t i = from; i < to && i < packets.size(); ++i) {
    for (const auto& a : packets[i].attributes) {
      if (a.id == id) return &a;
    }
  }
  return nullptr;
}

Bytes CoverSpec(uint8_t source, uint16_t size) {
  return {source, 0, 0, 0xFE, 0xFE, static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size), 0, 0, 0, 0, 0, 0, 0, 0, 3};
}
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The dialog's settings of the job: two-left staple; a front cover printed on its front from
// inserter 402 and a blank back cover from inserter 404, both A4; one blank sheet from 402
// before page 2.
// A stapling finisher and the sheet inserters in the printer's device options: the merge of a
// devmode keeps stapling and inserter sources only where the options have them.
void InstallFinisherAndInserters(DriverConfigInterface* cfg) {
  constexpr DWORD kModuleOffsetAt = 12;
  constexpr DWORD kStaplingFinisher = 0x2E;
  constexpr DWORD kInserters = 0x100;
  std::vector<BYTE> record(cfg->GetDeviceOptionsSize(cfg));
  ASSERT_GE(record.size(), kModuleOffsetAt + 2);
  ASSERT_TRUE(cfg->CopyDeviceOptions(cfg, record.data()));
  const DWORD at = record[kModuleOffsetAt] | (DWORD{record[kModuleOffsetAt + 1]} << 8);
  ASSERT_LE(at + kPrivateBlockSize, record.size());
  BYTE* block = record.data() + at;
  SetPrivateField(block, private_field::FinisherCode, kStaplingFinisher);
  SetPrivateField(block, private_field::AccessoryFlags, GetPrivateField(block, private_field::AccessoryFlags) | kInserters);
  ASSERT_TRUE(cfg->WriteDeviceOptions(cfg, record.data()));
}

void SetFinishingCoversAndInserts(DriverConfigInterface* cfg, DEVMODEW* dm, BYTE* settings) {
  DWORD finishing = 0x10;
  EXPECT_TRUE(cfg->SetDevmodeProperty(cfg, dm, DMPROP_FinishingFlags_190, &finishing, 4));
  BYTE staple = 12;
  EXPECT_TRUE(cfg->SetDevmodeProperty(cfg, dm, DMPROP_StaplePosition_315, &staple, 1));
  BYTE special = 5;  // sheet insertion
  EXPECT_TRUE(cfg->SetDevmodeProperty(cfg, dm, DMPROP_SpecialPages_319, &special, 1));
  ASSERT_NE(settings, nullptr);
  Put(settings, kInsertFlags, 0x07, 2);
  Put(settings, kFrontCoverMode, 1, 1);
  Put(settings, kBackCoverMode, 0, 1);
  Put(settings, kFrontCoverSource, 402, 2);
  Put(settings, kBackCoverSource, 404, 2);
  Put(settings, kInsertTypeA, 0, 1);
  Put(settings, kInsertSourceA, 402, 2);
  Put(settings, kInsertCountA, 1, 1);
  Put(settings, kInsertPages, 2u << 10, 4);
  Put(settings, kInsertPaperSize, 9, 2);
  EXPECT_TRUE(MDL_ValidateSettingsBlock(settings)) << "the dialog keeps every field in range";
}

// Three copies with the printer's default finishing, which has the printer repeat the pages.
void SetThreeCopies(DriverConfigInterface*, DEVMODEW* dm, BYTE*) {
  dm->dmFields |= DM_COPIES;
  dm->dmCopies = 3;
}

void SetFinisherFinishingCoversAndInserts(DriverConfigInterface* cfg, DEVMODEW* dm, BYTE* settings) {
  InstallFinisherAndInserters(cfg);
  SetFinishingCoversAndInserts(cfg, dm, settings);
}

// Three copies whose finishing word names no collation: the driver's merge gives them the
// printer's own, and this printer collates in its hardware (its description's handling
// feature), so the pages go once with the copy count in the page section.
void SetThreeCopiesWithoutFinishing(DriverConfigInterface* cfg, DEVMODEW* dm, BYTE* settings) {
  SetThreeCopies(cfg, dm, settings);
  DWORD finishing = 0;
  EXPECT_TRUE(cfg->SetDevmodeProperty(cfg, dm, DMPROP_FinishingFlags_190, &finishing, 4));
}

struct SectionCase {
  const char* name;
  void (*edit)(DriverConfigInterface*, DEVMODEW*, BYTE*);
  Bytes finishingList;
  Bytes sheets;
  Bytes frontCover;
  Bytes backCover;
  // 2007 of the page and of the finishing section: the page section sends one copy unless the
  // finishing flags have the printer repeat the pages; the finishing section then sends one.
  Bytes pageCopies;
  Bytes finishingCopies;
};

TEST_F(PacketJob, FinishingCoversAndInsertsReachTheirSections) {
  const SectionCase cases[] = {
      // The device of this test starts from an empty device-options record: no finisher and no
      // inserter is installed, so the merge drops the staple and gives the covers and the
      // inserted sheet the medium of the paper's class (the colour model's test installs both).
      {"finishing, covers and inserts", &SetFinishingCoversAndInserts,
       {0},
       // page-list kind 12, one entry: page 2, the paper's class (0x8D), blank, no shift
       {12, 1, 0, 2, 0x8D, 1, 0, 0, 0, 0},
       Cat({2, 2}, CoverSpec(0x8D, 0x02)), Cat({3, 1}, CoverSpec(0x8D, 0x02)), {0, 1}, {0, 1}},
      {"the printer's defaults", [](DriverConfigInterface*, DEVMODEW*, BYTE*) {},
       {0}, {1, 0}, Cat({1, 1}, CoverSpec(0x0C, 0xFFFE)), Cat({1, 1}, CoverSpec(0x0C, 0xFFFE)), {0, 1}, {0, 1}},
      {"three copies", &SetThreeCopies,
       {0}, {1, 0}, Cat({1, 1}, CoverSpec(0x0C, 0xFFFE)), Cat({1, 1}, CoverSpec(0x0C, 0xFFFE)), {0, 3}, {0, 1}},
      {"three copies without a collation choice", &SetThreeCopiesWithoutFinishing,
       {0}, {1, 0}, Cat({1, 1}, CoverSpec(0x0C, 0xFFFE)), Cat({1, 1}, CoverSpec(0x0C, 0xFFFE)), {0, 3}, {0, 1}},
  };
  for (const SectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const xlstream::JobView v(Print("KYQ2072.QMD", c.edit));
    ASSERT_TRUE(v.ok()) << v.errorText();
    EXPECT_EQ(v.findPjl("@PJL"), nullptr);
    const std::vector<xldump::Packet>& packets = v.packets();
    ASSERT_FALSE(packets.empty());

    // Identity: one attribute list opening with the mode entry.
    size_t pageAt = 0;
    EXPECT_EQ(Section(packets, 0, 20, &pageAt),
              (std::vector<uint16_t>{jpk_attribute::ListMode, jpk_attribute::Destinations,
                                     jpk_attribute::ShortJobName, jpk_attribute::DocumentName,
                                     jpk_attribute::OwnerName, jpk_attribute::SecureJobKind,
                                     jpk_attribute::JobIdentityRecord, jpk_attribute::OutputModeByte,
                                     jpk_attribute::SubmissionTime, jpk_attribute::Copies,
                                     jpk_attribute::IdentityValue}));
    EXPECT_EQ(packets[0].opcode, 107);

    // Page section: job kind and name, copies (the description forces them), collation, output
    // bin, sort offset, print face, the finishing list, sheet insertion, binding, the sheet size
    // of mixed-size jobs, stored job, front and back cover, the set count.
    size_t finishingAt = 0;
    ASSERT_LT(pageAt, packets.size());
    EXPECT_EQ(Section(packets, pageAt, 23, &finishingAt),
              (std::vector<uint16_t>{60020, jpk_attribute::JobKind, jpk_attribute::JobName,
                                     jpk_attribute::Copies, jpk_attribute::Collation,
                                     jpk_attribute::OutputKind, jpk_attribute::SortOffsetMode,
                                     jpk_attribute::PrintFace, jpk_attribute::FinishingList,
                                     jpk_attribute::InsertedPageList, jpk_attribute::BindingMode,
                                     jpk_attribute::MixedSizeSheet, jpk_attribute::StoredJobExtended,
                                     jpk_attribute::FrontCover, jpk_attribute::BackCover,
                                     jpk_attribute::SetCount}));
    const xldump::PacketAttribute* pageCopies = In(packets, pageAt, finishingAt, jpk_attribute::Copies);
    ASSERT_NE(pageCopies, nullptr);
    EXPECT_EQ(pageCopies->value, c.pageCopies);
    const xldump::PacketAttribute* list = In(packets, pageAt, finishingAt, jpk_attribute::FinishingList);
    const xldump::PacketAttribute* sheets = In(packets, pageAt, finishingAt, jpk_attribute::InsertedPageList);
    const xldump::PacketAttribute* front = In(packets, pageAt, finishingAt, jpk_attribute::FrontCover);
    const xldump::PacketAttribute* back = In(packets, pageAt, finishingAt, jpk_attribute::BackCover);
    ASSERT_TRUE(list != nullptr && sheets != nullptr && front != nullptr && back != nullptr);
    EXPECT_EQ(list->value, c.finishingList);
    EXPECT_EQ(sheets->value, c.sheets);
    EXPECT_EQ(front->value, c.frontCover);
    EXPECT_EQ(back->value, c.backCover);

    // Finishing section: language, layout kind, the list item, the job's medium, copies, the
    // interleave item, tab-stock pages, duplex, binding edge, gutter, resolution, preset pairs.
    size_t streamAt = 0;
    ASSERT_LT(finishingAt, packets.size());
    EXPECT_EQ(Section(packets, finishingAt, 26, &streamAt),
              (std::vector<uint16_t>{60023, jpk_attribute::LanguageName, jpk_attribute::LayoutKind,
                                     jpk_attribute::KindList, jpk_attribute::JobMediaDescriptor,
                                     jpk_attribute::Copies, jpk_attribute::PaperSource,
                                     jpk_attribute::TabPages, jpk_attribute::DuplexMode,
                                     jpk_attribute::BindingEdge, jpk_attribute::BindingShift,
                                     jpk_attribute::Resolution, jpk_attribute::PresetPairs}));
    const xldump::PacketAttribute* finishingCopies = In(packets, finishingAt, streamAt, jpk_attribute::Copies);
    ASSERT_NE(finishingCopies, nullptr);
    EXPECT_EQ(finishingCopies->value, c.finishingCopies);

    // The framed stream, then page end, sheet count and sheet end, the job totals and the close.
    std::vector<uint16_t> tail;
    for (size_t i = streamAt; i < packets.size(); ++i) {
      if (packets[i].opcode != 26 || tail.empty() || tail.back() != 26) tail.push_back(packets[i].opcode);
    }
    EXPECT_EQ(tail, (std::vector<uint16_t>{26, 25, 21, 22, 18, 18, 19}));
    const xlstream::JobView inner(v.blockStream());
    ASSERT_TRUE(inner.ok()) << inner.errorText();
    ASSERT_NE(inner.streamHeader(), nullptr);
    EXPECT_EQ(inner.count("BeginPage"), 2u);
    EXPECT_TRUE(inner.containsInOrder({"BeginSession", "BeginPage", "EndPage", "BeginPage", "EndPage", "EndSession"}));
  }
}

// A mailbox job: the boxes the dialog keeps in the devmode's mailbox section reach the identity
// list, one entry each.
void SetMailboxJob(DriverConfigInterface* cfg, DEVMODEW* dm, BYTE* settings) {
  WORD destination = 4;  // mailbox
  EXPECT_TRUE(cfg->SetDevmodeProperty(cfg, dm, DMPROP_OutputMode_102, &destination, 2));
  ASSERT_NE(settings, nullptr);
  const BYTE boxes[] = {3, 7, 49};
  for (size_t i = 0; i < sizeof boxes; ++i) SetSettingsField(settings, MailboxNumbers, boxes[i], i);
  SetSettingsField(settings, MailboxCount, static_cast<LONG>(sizeof boxes));
  EXPECT_TRUE(MDL_ValidateSettingsBlock(settings));
}

TEST_F(PacketJob, AMailboxJobNamesTheDevmodesBoxesInTheIdentityList) {
  const xlstream::JobView v(Print("KYQ2072.QMD", &SetMailboxJob));
  ASSERT_TRUE(v.ok()) << v.errorText();
  const std::vector<xldump::Packet>& packets = v.packets();
  size_t pageAt = 0;
  Section(packets, 0, 20, &pageAt);
  const xldump::PacketAttribute* boxes = In(packets, 0, pageAt, jpk_attribute::Destinations);
  ASSERT_NE(boxes, nullptr);
  // Kind 3, a 16-bit count, then three 32-bit words an entry with the box in the second.
  Bytes expected{3, 0, 3};
  for (uint8_t box : {3, 7, 49}) expected = Cat(expected, {0, 0, 0, 0, 0, 0, 0, box, 0, 0, 0, 0});
  EXPECT_EQ(boxes->value, expected);
}

// The colour model of the same family: its finishing list and inserted sheet in the page
// section, and the image shifts its feature word asks for in the finishing section.
TEST_F(PacketJob, ColourModelSendsFinishingInsertsAndImageShifts) {
  const xlstream::JobView v(Print("KYQ2065.QMD", &SetFinisherFinishingCoversAndInserts));
  ASSERT_TRUE(v.ok()) << v.errorText();
  const std::vector<xldump::Packet>& packets = v.packets();
  size_t pageAt = 0, finishingAt = 0, streamAt = 0;
  Section(packets, 0, 20, &pageAt);
  Section(packets, pageAt, 23, &finishingAt);
  Section(packets, finishingAt, 26, &streamAt);
  ASSERT_LT(streamAt, packets.size());
  const xldump::PacketAttribute* list = In(packets, pageAt, finishingAt, jpk_attribute::FinishingList);
  const xldump::PacketAttribute* sheets = In(packets, pageAt, finishingAt, jpk_attribute::InsertedPageList);
  ASSERT_TRUE(list != nullptr && sheets != nullptr);
  EXPECT_EQ(list->value, (Bytes{1, 12, 103, 0, 211}));
  EXPECT_EQ(sheets->value, (Bytes{12, 1, 0, 2, 0xB5, 1, 0, 0, 0, 0}));
  const xldump::PacketAttribute* frontX = In(packets, finishingAt, streamAt, jpk_attribute::FrontImageShiftX);
  const xldump::PacketAttribute* frontY = In(packets, finishingAt, streamAt, jpk_attribute::FrontImageShiftY);
  const xldump::PacketAttribute* backShift = In(packets, finishingAt, streamAt, jpk_attribute::BackImageShift);
  ASSERT_TRUE(frontX != nullptr && frontY != nullptr && backShift != nullptr);
  EXPECT_EQ(frontX->value, (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(backShift->value, (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0}));
  const xlstream::JobView inner(v.blockStream());
  ASSERT_TRUE(inner.ok()) << inner.errorText();
  EXPECT_EQ(inner.count("BeginPage"), 2u);
}

}  // namespace

// The later classes: inserted tab sheets (TabSheetEntries) on a class-77 printer, and
// interleaved transparencies, printed after each transparency, in the interleave item of the
// class's table: 0x44 (2112) on class 78, 0x8C (2351) on class 77.
void SetTabSheets(DriverConfigInterface* cfg, DEVMODEW* dm, BYTE* settings) {
  BYTE special = 5;  // sheet insertion
  EXPECT_TRUE(cfg->SetDevmodeProperty(cfg, dm, DMPROP_SpecialPages_319, &special, 1));
  ASSERT_NE(settings, nullptr);
  Put(settings, settings_field::InsertFlags.offset, 0x10, 2);
  Put(settings, settings_field::TabType.offset, 1, 1);
  Put(settings, settings_field::TabSource.offset, 1, 2);
  Put(settings, settings_field::TabCount.offset, 1, 1);
  Put(settings, settings_field::InsertPages.offset, 2, 4);
}

void SetTransparencyInterleave(DriverConfigInterface* cfg, DEVMODEW* dm, BYTE*) {
  BYTE special = 3;
  EXPECT_TRUE(cfg->SetDevmodeProperty(cfg, dm, DMPROP_SpecialPages_319, &special, 1));
  DWORD printed = 0x02;
  EXPECT_TRUE(cfg->SetDevmodeProperty(cfg, dm, DMPROP_SourceFlags_200, &printed, 4));
  WORD source = 1;
  EXPECT_TRUE(cfg->SetDevmodeProperty(cfg, dm, DMPROP_InterleaveSourceId_205, &source, 2));
}

TEST_F(PacketJob, LaterClassesTakeTabSheetsAndInterleavedTransparencies) {
  {
    const xlstream::JobView v(Print("KYQ2069.QMD", &SetTabSheets));
    ASSERT_TRUE(v.ok()) << v.errorText();
    const xldump::PacketAttribute* tabs = v.packetAttribute(jpk_attribute::TabSheetEntries);
    ASSERT_NE(tabs, nullptr);
    ASSERT_GE(tabs->value.size(), 2u);
    EXPECT_EQ(tabs->value[0], 1);     // one entry
    EXPECT_EQ(tabs->value[1], 0x65);  // from the upper tray's code in the class's source map
  }
  {
    const xlstream::JobView v(Print("KYQ2097.QMD", &SetTransparencyInterleave));
    ASSERT_TRUE(v.ok()) << v.errorText();
    const xldump::PacketAttribute* sheets = v.packetAttribute(jpk_attribute::PaperSource);
    ASSERT_NE(sheets, nullptr);
    ASSERT_GE(sheets->value.size(), 3u);
    EXPECT_EQ(Bytes(sheets->value.begin(), sheets->value.begin() + 2), (Bytes{3, 5}));  // printed sheets, 5
    EXPECT_EQ(v.packetAttribute(jpk_attribute::InterleaveSource), nullptr);
  }
  {
    const xlstream::JobView v(Print("KYQ2069.QMD", &SetTransparencyInterleave));
    ASSERT_TRUE(v.ok()) << v.errorText();
    const xldump::PacketAttribute* sheets = v.packetAttribute(jpk_attribute::InterleaveSource);
    ASSERT_NE(sheets, nullptr);
    ASSERT_GE(sheets->value.size(), 3u);
    EXPECT_EQ(Bytes(sheets->value.begin(), sheets->value.begin() + 2), (Bytes{3, 5}));
    EXPECT_EQ(v.packetAttribute(jpk_attribute::PaperSource), nullptr);
  }
}
