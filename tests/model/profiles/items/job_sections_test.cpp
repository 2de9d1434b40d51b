// A two-page job of a packet-framed model through the section writers: the identity, page and
// finishing sections at the job start, the framed page stream, and the closing section, decoded
// and checked for the order of their packets and items.
#include <gtest/gtest.h>

#include <cstring>

#include "model/profiles/items.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/page_setup_entries.h"
#include "pdl/pclxl/jobattr/jpk_sections.h"
#include "tests/model/profiles/items/item_fixture.h"
#include "tests/support/xlstream/xl_packet_readers.h"

namespace items_test {
namespace {

struct SectionDevice : ItemDevice {
  WORD headerFlags = 0;
  bool framing = false;
  std::vector<bool> framingChanges;
  DWORD sheets = 2;
  DWORD reported = 0;
  SYSTEMTIME submitted{2009, 3, 0, 15, 13, 45, 30, 250};
};

SectionDevice* AsSection(PDEV* d) { return reinterpret_cast<SectionDevice*>(d); }

const JpkSectionServices kSections = {
    [](PDEV* d, DWORD number, void* buffer, DWORD size) {
      auto it = AsSection(d)->properties.find(number);
      if (it != AsSection(d)->properties.end()) std::memcpy(buffer, it->second.data(), std::min<size_t>(size, it->second.size()));
    },
    [](PDEV* d) -> const BYTE* { return AsSection(d)->privateBlock.data(); },
    [](PDEV* d) -> const BYTE* { return AsSection(d)->settings.data(); },
    [](PDEV* d) -> SHORT { return AsSection(d)->orientation; },
    [](const WCHAR* wide, char* out, int limit) {
      int n = 0;
      while (n < limit && wide[n] != 0) { out[n] = static_cast<char>(wide[n]); ++n; }
      out[n] = '\0';
      return n;
    },
    [](PDEV* d) -> const ModelOpsTable* { return &AsSection(d)->ops; },
    [](PDEV* d) -> const ModelGeneralBlock* { return &AsSection(d)->general; },
    [](PDEV* d) { return AsSection(d)->headerFlags; },
    [](PDEV* d, WORD flags) { AsSection(d)->headerFlags = flags; },
    [](PDEV*) -> BYTE { return 0; },
    [](PDEV*) -> BOOL { return TRUE; },
    [](PDEV*, LONG*) -> BOOL { return FALSE; },
    [](PDEV*) {},
    [](PDEV*) -> const CHAR* { return "Job"; },
    [](PDEV*) -> const CHAR* { return "owner"; },
    [](PDEV* d) -> const SYSTEMTIME* { return &AsSection(d)->submitted; },
    [](PDEV*) -> const CHAR* { return "reply"; },
    [](PDEV*) -> DWORD { return 9; },
    [](PDEV* d) { return AsSection(d)->sheets; },
    [](PDEV* d) -> DWORD { return static_cast<DWORD>(AsSection(d)->out.size()); },
    [](PDEV* d) { return &AsSection(d)->reported; },
    [](PDEV*) -> BYTE { return 0; },
    [](PDEV*) -> BYTE { return 0; },
    [](PDEV* d, BOOL on) { AsSection(d)->framingChanges.push_back(on != FALSE); },
    [](PDEV*, SIZE_T size) -> void* { return std::calloc(1, size); },
    [](PDEV*, void* block) { std::free(block); },
};

class JobSections : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    JPK_SetSectionServices(&kSections);
  }
  void TearDown() override {
    JPK_SetSectionServices(nullptr);
    ItemTest::TearDown();
  }
};

// A class-38-like table: output bin, sort offset, finishing list with records, covers off,
// line control, resolution, keywords; identity entries of the classes 31 and later.
void InstallTable(ModelOpsTable& ops) {
  auto set = [&](int n, MopProc p) { ops.entry[n] = p; };
  set(MOPE_MOP_OutputBin, MOP_Proc<MOPE_MOP_OutputBin>(&MOP_OutputBin_C38));
  set(MOPE_MOP_SortOffset, MOP_Proc<MOPE_MOP_SortOffset>(&MOP_SortOffset_C10));
  set(MOPE_MOP_PrintFace, MOP_Proc<MOPE_MOP_PrintFace>(&MOP_PrintFace_C35));
  set(MOPE_MOP_FinishingList, MOP_Proc<MOPE_MOP_FinishingList>(&MOP_FinishingList_C35));
  set(MOPE_MOP_StapleRecord, MOP_Proc<MOPE_MOP_StapleRecord>(&MOP_StapleRecord_C09));
  set(MOPE_MOP_PunchRecord, MOP_Proc<MOPE_MOP_PunchRecord>(&MOP_PunchRecord_C38));
  set(MOPE_MOP_JobNameItems, MOP_Proc<MOPE_MOP_JobNameItems>(&MOP_JobNameItems_C10));
  set(MOPE_MOP_MixedSizePage, MOP_Proc<MOPE_MOP_MixedSizePage>(&MOP_MixedSizePage_C35));
  set(MOPE_MOP_OmitLayoutItem, MOP_Proc<MOPE_MOP_OmitLayoutItem>(&MOP_True));
  set(MOPE_MOP_LineControl, MOP_Proc<MOPE_MOP_LineControl>(&MOP_LineControl_C10));
  set(MOPE_MOP_BoxStore, MOP_Proc<MOPE_MOP_BoxStore>(&MOP_BoxStore_C35));
  set(MOPE_MOP_JobDestination, MOP_Proc<MOPE_MOP_JobDestination>(&MOP_JobDestination_C09));
  set(MOPE_MOP_SecureJobKind, MOP_Proc<MOPE_MOP_SecureJobKind>(&MOP_SecureJobKind_C09));
  set(MOPE_MOP_JobIdentity, MOP_Proc<MOPE_MOP_JobIdentity>(&MOP_JobIdentity_C31));
  set(MOPE_MOP_DocumentName, MOP_Proc<MOPE_MOP_DocumentName>(&MOP_DocumentName_C35));
  set(MOPE_MOP_JobCopies, MOP_Proc<MOPE_MOP_JobCopies>(&MOP_JobCopies_C10));
}

std::vector<uint16_t> Ids(const std::vector<xldump::Packet>& packets, size_t from, size_t to) {
  std::vector<uint16_t> ids;
  for (size_t i = from; i < to && i < packets.size(); ++i) {
    const xldump::Packet& p = packets[i];
    if (p.attributes.empty()) {
      ids.push_back(static_cast<uint16_t>(60000 + p.opcode));  // a packet without attributes
    } else {
      for (const auto& a : p.attributes) ids.push_back(a.id);
    }
  }
  return ids;
}

// The page stream of one page as a block packet (what the output stream frames).
void FramePage(SectionDevice& dev, const std::vector<BYTE>& stream, bool last) {
  std::vector<BYTE> block(kJpkBlockHeaderSize + stream.size());
  std::memcpy(block.data(), dev.packet.bytes, kJpkHeaderSize);
  std::memcpy(block.data() + kJpkBlockHeaderSize, stream.data(), stream.size());
  DWORD size = JPK_EncodeBlock(block.data(), static_cast<DWORD>(stream.size()), last ? 0 : 1);
  dev.out.insert(dev.out.end(), block.begin(), block.begin() + size);
}

TEST_F(JobSections, TwoPageJobWithFinishingInTheOrderOfItsSections) {
  SectionDevice dev;
  InstallTable(dev.ops);
  dev.osMajor = 10;
  dev.documentName = "Report";
  dev.jobName = "Report";
  dev.SetSettings(kItmOutputBin, 4, 1);
  dev.SetPrivate(kItmDeviceKind, 0x13, 1);
  dev.SetPrivate(kItmDeviceFlags, 0x20, 1);
  dev.SetSettings(kItmLineControl, 1, 2);
  dev.SetProperty(kItmPropFinishing, 0x30, 4);  // staple and punch
  dev.SetProperty(116, 9, 2);
  dev.SetProperty(315, 12, 1);
  dev.SetProperty(301, 0, 1);
  dev.SetProperty(110, 1, 4);                   // two-sided
  dev.SetProperty(102, 1, 2);

  PDL_WriteJobSections(dev.pdev());
  const size_t startBytes = dev.out.size();
  // The bare stream's header, split over the two framed blocks.
  const std::string header = ") HP-PCL XL;2;0;Comment\n";
  FramePage(dev, std::vector<BYTE>(header.begin(), header.begin() + 10), false);
  FramePage(dev, std::vector<BYTE>(header.begin() + 10, header.end()), true);
  PDL_WriteEndSections(dev.pdev());

  std::vector<xldump::Packet> packets = dev.Packets();
  ASSERT_FALSE(packets.empty());
  size_t pageOpen = 0, finishingOpen = 0, firstBlock = 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    if (packets[i].opcode == 20 && pageOpen == 0) pageOpen = i;
    if (packets[i].opcode == 23 && finishingOpen == 0) finishingOpen = i;
    if (packets[i].opcode == 26 && firstBlock == 0) firstBlock = i;
  }
  ASSERT_GT(pageOpen, 0u);
  ASSERT_GT(finishingOpen, pageOpen);
  ASSERT_GT(firstBlock, finishingOpen);
  EXPECT_EQ(packets[0].opcode, 17);  // destination first

  // Identity: destination, the identity text and value, job name, owner, time, the secure kind,
  // the identity record, the document name and the copies.
  EXPECT_EQ(Ids(packets, 1, pageOpen), (std::vector<uint16_t>{8, 18, 4, 6, 9, 13, 280, 279, 2007}));
  // Page: opening packet, job kind and name, copies, collation, output bin, sort offset, print
  // face, finishing list, mixed size (the layout item is omitted by entry 43).
  EXPECT_EQ(Ids(packets, pageOpen, finishingOpen),
            (std::vector<uint16_t>{60020, 2227, 2091, 2007, 2008, 2009, 2122, 2123, 2010, 2213}));
  // Finishing: opening packet, language, copies, duplex, binding edge, gutter, line control,
  // toner mode.
  EXPECT_EQ(Ids(packets, finishingOpen, firstBlock),
            (std::vector<uint16_t>{60023, 46, 2007, 2015, 2016, 2192, 2017, 2179, 2138}));
  // The finishing list carries staple and punch.
  const xldump::Packet& list = packets[pageOpen + 8];
  EXPECT_EQ(list.attributes[0].value, (std::vector<uint8_t>{2, 12, 103, 0, 211, 5, 255, 0, 211}));
  EXPECT_EQ(packets[finishingOpen + 3].attributes[0].value, std::vector<uint8_t>{4});  // two-sided

  // Two framed pages, then the empty block, page end, sheet end, sheet count, job size, closing.
  std::vector<uint16_t> tail;
  for (size_t i = firstBlock; i < packets.size(); ++i) tail.push_back(packets[i].opcode);
  EXPECT_EQ(tail, (std::vector<uint16_t>{26, 26, 26, 25, 22, 18, 18, 19}));
  EXPECT_EQ(packets[firstBlock].blockPayloadSize, 10u);
  xldump::Decoding whole = xldump::Decode(std::span<const uint8_t>(dev.out.data(), dev.out.size()));
  ASSERT_EQ(whole.streamHeaders.size(), 1u);
  EXPECT_TRUE(whole.streamHeaders[0].framed);
  EXPECT_EQ(packets.back().opcode, 19);
  const xldump::Packet& sheets = packets[packets.size() - 3];
  EXPECT_EQ(sheets.attributes[0].id, 2004);
  EXPECT_EQ(sheets.attributes[0].value, (std::vector<uint8_t>{0, 2}));
  // The reported size is the whole job, the closing packets included.
  const xldump::Packet& size = packets[packets.size() - 2];
  xlstream::PacketValueReader r(size.attributes[0].value);
  EXPECT_EQ(r.dword(), dev.out.size());
  EXPECT_GT(startBytes, 0u);
  EXPECT_EQ(dev.framingChanges, (std::vector<bool>{true, false}));
  EXPECT_EQ(dev.headerFlags, 1);
}

TEST_F(JobSections, ListVariantOpensWithTheModeEntry) {
  SectionDevice dev;
  InstallTable(dev.ops);
  dev.general.flags = 0x0001;
  dev.documentName = "Doc";
  dev.SetProperty(102, 1, 2);
  PDL_WriteIdentityList(dev.pdev(), &dev.packet);
  std::vector<xldump::Packet> packets = dev.Packets();
  ASSERT_GE(packets.size(), 2u);
  EXPECT_EQ(packets[0].opcode, 107);
  ASSERT_FALSE(packets[0].attributes.empty());
  EXPECT_EQ(packets[0].attributes[0].id, 240);
  EXPECT_EQ(Ids(packets, 0, 1), (std::vector<uint16_t>{240, 304, 4, 279, 6, 13, 280, 9}));
  EXPECT_EQ(packets[1].attributes[0].id, 2007);  // copies after the list
}

TEST_F(JobSections, IdentityTextOfMajorVersionSix) {
  char text[41];
  PDL_BuildIdentityText("ABCDEFGH", 255, text);
  EXPECT_EQ(std::string(text), std::string("PAU     00000000ABCDEFGH        000000ff"));
  EXPECT_EQ(std::strlen(text), 40u);
}

}  // namespace
}  // namespace items_test
