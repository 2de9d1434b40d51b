// A two-page job of a packet-framed model through the section writers: the identity, page and
// finishing sections at the job start, the framed page stream, and the closing section, decoded
// and checked for the order of their packets and items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "config/devmode/devmode_property.h"
#include "config/options/block_field_read.h"
#include "contracts/config/devmode_items.h"
#include "model/profiles/class_catalogue.h"
#include "model/profiles/items.h"
#include "model/profiles/items_fields.h"
#include "model/profiles/op_bindings.h"
#include "model/profiles/page_setup_entries.h"
#include "pdl/pclxl/job/job_sections.h"
#include "tests/model/profiles/items/item_fixture.h"
#include "support/xlstream/xl_packet_readers.h"

namespace items_test {
namespace {

// Runs the job section writers on a fake device and checks the bytes they emit. A test sets
// properties, settings and fields on the device, then WriteWith takes a fresh view and sink from
// it and calls one writer. The sink's callbacks receive the device as their context and append to
// its output, which the tests decode and search with Ids, Find or OnlyValue. Inputs must be set
// before WriteWith, since the view copies many of them. Output, counters and header flags stay on
// the device between calls, so the start and end sections of one job must share a device.
struct SectionDevice : ItemDevice {
  WORD headerFlags = 0;
  std::vector<bool> framingChanges;
  DWORD sheets = 2;
  DWORD reported = 0;
  DWORD sectionPages = 5;
  // The third member of SYSTEMTIME is the day of the week and the fourth the day of the month, so
  // the 0 is a weekday.
  SYSTEMTIME submitted{2009, 3, 0, 15, 13, 45, 30, 250};
  // Hides the reference of the same name in ItemDevice. Assigning resetMode on a SectionDevice
  // therefore leaves the base's view alone, and View() hands this value to the writers.
  BYTE resetMode = 0;  // the sections' own; the items' reset mode stays off
  BYTE remapMode = 0;
  std::vector<BYTE> mailboxes;
  bool pageCounter = false;
  BYTE loginOption = 0;
  SHORT shifts[4] = {};
  WORD word2093 = 0;
  bool layoutScales = false;
  bool layoutFixedScale = false;
  int heapCalls = 0;
  int refuseHeapFrom = 0;  // 0: the heap never refuses; n: the nth allocation and later fail

  // Reads a device mode property of `width` bytes. The variable starts at 0, so whatever the call
  // leaves unwritten, such as the upper bytes for a narrower property, reads as 0.
  DWORD Setting(DWORD number, DWORD width) const {
    DWORD v = 0;
    DM_GetProperty(&devmode, number, &v, width);
    return v;
  }

  // The sections' view of this device's job, as the module would read it.
  JobView View() {
    // This local hides the member of the same name. A value set through the base's references
    // reaches this view only where it is copied below, as osMajor, langId, jobId and copies are;
    // the short job name, for one, is the literal "Job".
    JobView view{};
    view.device = pdev();
    // The initialisers are positional, so their order must follow the members of JobSettings. The
    // second argument of Setting is the property's width in bytes and has to match the one the
    // tests pass to SetProperty.
    view.settings = JobSettings{Setting(DMPROP_DeviceFlags_100, 4), Setting(DMPROP_OutputMode_102, 2), Setting(DMPROP_PageOptionFlags_110, 4), Setting(DMPROP_OutputPaperKind_116, 2), Setting(DMPROP_FinishingFlags_190, 4),
                                Setting(DMPROP_SourceFlags_200, 4), Setting(DMPROP_InterleaveSourceId_205, 2), Setting(DMPROP_BindingEdge_301, 1), Setting(DMPROP_BindingMargin_302, 1), Setting(DMPROP_PageArrangement_304, 1),
                                Setting(DMPROP_NupSelector_305, 1), Setting(DMPROP_BookletOption_310, 1), Setting(DMPROP_JobFileMode_312, 1), Setting(DMPROP_SpecialPages_319, 1), Setting(DMPROP_ColourMode_321, 1),
                                Setting(DMPROP_QualityOption3_325, 1)};
    view.settingsBlock = settings.data();
    view.privateBlock = privateBlock.data();
    view.orientation = orientation;
    view.ops = &ops;
    view.general = &general;
    view.packet = &packet;
    // The device is the heap's context, so Alloc can count the calls and refuse them for this
    // device alone.
    view.heap = JobHeap{this, &Alloc, &Free};
    view.osMajorVersion = osMajor;
    view.systemLanguage = langId;
    view.spoolerJobId = jobId;
    view.shortJobName = "Job";
    view.ownerName = "owner";
    view.submitted = submitted;
    view.identityReplyText = "reply";
    view.identityReplyValue = 9;
    view.hasPageCounter = pageCounter;
    view.loginOptionByte = loginOption;
    view.sendsCopies = TRUE;
    view.copies = copies;
    view.resetMode = resetMode;
    view.stapleRemapMode = remapMode;
    view.refinementWord = word2093;
    std::copy_n(shifts, 4, view.imageShifts);
    view.pageLayoutScales = layoutScales;
    view.pageLayoutFixedScale = layoutFixedScale;
    view.pagePaperSizeId = static_cast<USHORT>(page.paperSizeId);
    // Paper 9 gives 2100 by 2970, width first, and any other code gives 2970 by 4200. The custom
    // size in the perfect-binding test is 1800 by 2500, so it cannot be confused with either pair.
    const DWORD paper = ReadSettingsValue(settings.data(), kSettingsBlockSize, settings_field::FinishedPaperSize);
    view.finishedPaperDims[0] = paper == 9 ? 2100 : 2970;
    view.finishedPaperDims[1] = paper == 9 ? 2970 : 4200;
    view.paperSources = kSources;
    view.paperSourceCount = 2;
    // The count is cut to the capacity of the view's array before the copy that uses it, so a
    // longer list in a test cannot overrun the array.
    view.mailboxCount = static_cast<DWORD>(std::min<size_t>(mailboxes.size(), kJobViewMailboxes));
    std::copy_n(mailboxes.begin(), view.mailboxCount, view.mailboxes);
    view.sheetCount = sheets;
    return view;
  }

  // The sink over this device's captured output.
  JobSink Sink() {
    // Positional as well. The first member comes back as the first argument of the callbacks,
    // which turn it into the device again with Of. The size callback reports the bytes captured up
    // to the moment it is called. The sink points into this device and must not outlive it.
    return JobSink{this,           &Write, [](void* d, BOOL on) { Of(d)->framingChanges.push_back(on != FALSE); },
                   &Flush,         [](void* d) { return static_cast<DWORD>(Of(d)->out.size()); },
                   &headerFlags,   &reported,
                   &sectionPages, nullptr,
                   nullptr,       nullptr};
  }

  // The first number of an entry is the source id the writers look for, and the last is the kind
  // byte they send. Source 2 thus ends up as 0x79 in the paper source record, while an id absent
  // from the table is sent as 11.
  static constexpr PaperSourceEntry kSources[2] = {{5, 1, 0x70}, {2, 4, 0x79}};
  static SectionDevice* Of(void* d) { return static_cast<SectionDevice*>(d); }
  static void Write(void* d, const BYTE* bytes, DWORD size) { Of(d)->out.insert(Of(d)->out.end(), bytes, bytes + size); }
  static void Flush(void* d) { ++Of(d)->flushes; }
  static void* Alloc(void* d, SIZE_T size) {
    SectionDevice* dev = Of(d);
    ++dev->heapCalls;
    // The call is counted before the comparison, so refuseHeapFrom = 2 lets the first allocation
    // through and refuses the second and later ones. Granted blocks are zero-filled by calloc.
    return dev->refuseHeapFrom != 0 && dev->heapCalls >= dev->refuseHeapFrom ? nullptr : std::calloc(1, size);
  }
  static void Free(void*, void* block) { std::free(block); }
};

// Runs a section writer over the device's view and sink.
template <typename... Args>
void WriteWith(SectionDevice& dev, void (*writer)(const JobView&, JobSink&, Args...), Args... args) {
  // Both are built on entry, so a change to the device after this point shows only where the view
  // or sink holds a pointer. Args is deduced from the writer and from the call, and the two must
  // agree exactly: a JobAttributePacket* parameter needs &dev.packet.
  const JobView view = dev.View();
  JobSink sink = dev.Sink();
  writer(view, sink, args...);
}

class JobSections : public ItemTest {};

// A class-38-like table: output bin, sort offset, finishing list with records, covers off,
// line control, resolution, keywords; identity entries of the classes 31 and later.
void InstallTable(ModelOpsTable& ops) {
  // Stores through the generic pointer type. Most calls below convert with MOP_Proc for the same
  // entry number, so the index and the template argument have to be changed together.
  auto set = [&](int n, MopProc p) { ops.entry[n] = p; };
  set(MOPE_MOP_OutputBin, MOP_Proc<MOPE_MOP_OutputBin>(&MOP_OutputBin_C38));
  set(MOPE_MOP_SortOffset, MOP_Proc<MOPE_MOP_SortOffset>(&MOP_SortOffset_C10));
  set(MOPE_MOP_PrintFace, MOP_Proc<MOPE_MOP_PrintFace>(&MOP_PrintFace_C35));
  set(MOPE_MOP_FinishingList, MOP_Proc<MOPE_MOP_FinishingList>(&MOP_FinishingList_C35));
  set(MOPE_MOP_StapleRecord, MOP_Proc<MOPE_MOP_StapleRecord>(&MOP_StapleRecord_C09));
  set(MOPE_MOP_PunchRecord, MOP_Proc<MOPE_MOP_PunchRecord>(&MOP_PunchRecord_C38));
  set(MOPE_MOP_JobNameItems, MOP_Proc<MOPE_MOP_JobNameItems>(&MOP_JobNameItems_C10));
  set(MOPE_MOP_MixedSizePage, PRF_FindBinding("MOP_MixedSizePage_C35", MOPE_MOP_MixedSizePage)->proc);
  set(MOPE_MOP_OmitLayoutItem, MOP_Proc<MOPE_MOP_OmitLayoutItem>(&MOP_True));
  set(MOPE_MOP_LineControl, MOP_Proc<MOPE_MOP_LineControl>(&MOP_LineControl_C10));
  set(MOPE_MOP_BoxStore, MOP_Proc<MOPE_MOP_BoxStore>(&MOP_BoxStore_C35));
  set(MOPE_MOP_JobDestination, MOP_Proc<MOPE_MOP_JobDestination>(&MOP_JobDestination_C09));
  set(MOPE_MOP_SecureJobKind, MOP_Proc<MOPE_MOP_SecureJobKind>(&MOP_SecureJobKind_C09));
  set(MOPE_MOP_JobIdentity, PRF_FindBinding("MOP_JobIdentity_C31", MOPE_MOP_JobIdentity)->proc);
  set(MOPE_MOP_DocumentName, PRF_FindBinding("MOP_DocumentName_C35", MOPE_MOP_DocumentName)->proc);
  set(MOPE_MOP_JobCopies, MOP_Proc<MOPE_MOP_JobCopies>(&MOP_JobCopies_C10));
}

// Flattens the packets in [from, to) to a list of attribute ids, in sending order. The end is also
// limited by the number of packets, so a caller may pass a large `to`. A packet without attributes
// still leaves a mark: opcode 20 appears as 60020.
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
  // Leaves room for the block header in front of the stream bytes; the encoder completes that
  // header in place.
  std::vector<BYTE> block(kJpkBlockHeaderSize + stream.size());
  // The block starts with the device's own packet header, so it matches the packets the section
  // writers send.
  std::memcpy(block.data(), dev.packet.bytes, kJpkHeaderSize);
  std::memcpy(block.data() + kJpkBlockHeaderSize, stream.data(), stream.size());
  // The last argument is 0 for the final block and 1 while more follow. The returned size, not the
  // size of the buffer, decides how much is appended to the output.
  DWORD size = JPK_EncodeBlock(block.data(), static_cast<DWORD>(stream.size()), last ? 0 : 1);
  dev.out.insert(dev.out.end(), block.begin(), block.begin() + size);
}

// Runs the start sections, two framed blocks and the end sections on one device, then cuts the
// decoded packets at the first opcodes 20, 23 and 26 and compares the attribute ids of each
// stretch.
TEST_F(JobSections, TwoPageJobWithFinishingInTheOrderOfItsSections) {
  SectionDevice dev;
  InstallTable(dev.ops);
  dev.osMajor = 10;
  dev.documentName = "Report";
  dev.jobName = "Report";
  dev.SetSettings(settings_field::OutputBin, 4);
  dev.SetPrivate(private_field::FinisherCode, 0x13);
  dev.SetPrivate(private_field::AccessoryFlags, 0x20);
  dev.SetSettings(settings_field::LineControl, 1);
  dev.SetProperty(DMPROP_FinishingFlags_190, 0x30, 4);  // staple and punch
  dev.SetProperty(DMPROP_OutputPaperKind_116, 9, 2);
  dev.SetProperty(DMPROP_StaplePosition_315, 12, 1);
  dev.SetProperty(DMPROP_BindingEdge_301, 0, 1);
  dev.SetProperty(DMPROP_PageOptionFlags_110, 1, 4);                   // two-sided
  dev.SetProperty(DMPROP_OutputMode_102, 1, 2);

  WriteWith(dev, &PDL_WriteJobSections);
  const size_t startBytes = dev.out.size();
  // The bare stream's header, split over the two framed blocks.
  const std::string header = ") HP-PCL XL;2;0;Comment\n";
  // The first block takes 10 bytes and ends inside "XL"; the second takes the other 14. The
  // decoder can recognise the header only if it joins the payloads of both blocks.
  FramePage(dev, std::vector<BYTE>(header.begin(), header.begin() + 10), false);
  FramePage(dev, std::vector<BYTE>(header.begin() + 10, header.end()), true);
  WriteWith(dev, &PDL_WriteEndSections);

  std::vector<xldump::Packet> packets = dev.Packets();
  ASSERT_FALSE(packets.empty());
  // Index 0 doubles as "not found". That works because packet 0 is the destination, opcode 17, so
  // none of the three openings can be there; the assertions after the loop reject a remaining 0.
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
  EXPECT_EQ(Ids(packets, 1, pageOpen), (std::vector<uint16_t>{jpk_attribute::IdentityText,
                                                              jpk_attribute::IdentityValue,
                                                              jpk_attribute::ShortJobName,
                                                              jpk_attribute::OwnerName,
                                                              jpk_attribute::SubmissionTime,
                                                              jpk_attribute::SecureJobKind,
                                                              jpk_attribute::JobIdentityRecord,
                                                              jpk_attribute::DocumentName,
                                                              jpk_attribute::Copies}));
  // Page: opening packet, job kind and name, copies, collation, output bin, sort offset, print
  // face, finishing list, mixed size (the layout item is omitted by entry 43).
  EXPECT_EQ(Ids(packets, pageOpen, finishingOpen),
            (std::vector<uint16_t>{60020, jpk_attribute::JobKind, jpk_attribute::JobName,
                                   jpk_attribute::Copies, jpk_attribute::Collation,
                                   jpk_attribute::OutputKind, jpk_attribute::SortOffsetMode,
                                   jpk_attribute::PrintFace, jpk_attribute::FinishingList,
                                   jpk_attribute::MixedSizeSheet}));
  // Finishing: opening packet, language, copies, duplex, binding edge, gutter, line control,
  // toner mode.
  EXPECT_EQ(Ids(packets, finishingOpen, firstBlock),
            (std::vector<uint16_t>{60023, jpk_attribute::LanguageName, jpk_attribute::Copies,
                                   jpk_attribute::DuplexMode, jpk_attribute::BindingEdge,
                                   jpk_attribute::GutterForm, jpk_attribute::BindingShift,
                                   jpk_attribute::LineControl, jpk_attribute::TonerSaving}));
  // The finishing list carries staple and punch.
  const xldump::Packet& list = packets[pageOpen + 8];
  // A count of 2, then two records of four bytes each. The 12 that opens the first record is the
  // staple position set above.
  EXPECT_EQ(list.attributes[0].value, (std::vector<uint8_t>{2, 12, 103, 0, 211, 5, 255, 0, 211}));
  // The finishing stretch has one id per packet, so the offset can be read from the list above:
  // opening packet, language, copies, then duplex at 3.
  EXPECT_EQ(packets[finishingOpen + 3].attributes[0].value, std::vector<uint8_t>{4});  // two-sided

  // Two framed pages, then the empty block, page end, sheet end, sheet count, job size, closing.
  std::vector<uint16_t> tail;
  for (size_t i = firstBlock; i < packets.size(); ++i) tail.push_back(packets[i].opcode);
  EXPECT_EQ(tail, (std::vector<uint16_t>{26, 26, 26, 25, 22, 18, 18, 19}));
  EXPECT_EQ(packets[firstBlock].blockPayloadSize, 10u);
  // Decoded again in full because Packets() returns the packets alone, without the stream headers.
  // One header, marked as framed, shows that the split text was put together again.
  xldump::Decoding whole = xldump::Decode(std::span<const uint8_t>(dev.out.data(), dev.out.size()));
  ASSERT_EQ(whole.streamHeaders.size(), 1u);
  EXPECT_TRUE(whole.streamHeaders[0].framed);
  EXPECT_EQ(packets.back().opcode, 19);
  // The tail ends in 18, 18, 19, which puts the sheet count third from the end and the job size
  // second from the end.
  const xldump::Packet& sheets = packets[packets.size() - 3];
  EXPECT_EQ(sheets.attributes[0].id, jpk_attribute::SheetCount);
  EXPECT_EQ(sheets.attributes[0].value, (std::vector<uint8_t>{0, 2}));
  // The reported size is the whole job, the closing packets included.
  const xldump::Packet& size = packets[packets.size() - 2];
  xlstream::PacketValueReader r(size.attributes[0].value);
  // The size packet is followed by the closing packet, so the writer has to count bytes that are
  // not yet in the output when it fills in the value.
  EXPECT_EQ(r.dword(), dev.out.size());
  EXPECT_GT(startBytes, 0u);
  // Framing is switched on once and off once over the whole job; a repeated or missing switch
  // changes this list.
  EXPECT_EQ(dev.framingChanges, (std::vector<bool>{true, false}));
  EXPECT_EQ(dev.headerFlags, 1);
}

TEST_F(JobSections, ListVariantOpensWithTheModeEntry) {
  SectionDevice dev;
  InstallTable(dev.ops);
  dev.general.flags = 0x0001;
  dev.documentName = "Doc";
  dev.SetProperty(DMPROP_OutputMode_102, 1, 2);
  // The list writer fills the packet passed to it and sends many attributes together, unlike the
  // section writer above, which uses a packet for each.
  WriteWith(dev, &PDL_WriteIdentityList, &dev.packet);
  std::vector<xldump::Packet> packets = dev.Packets();
  ASSERT_GE(packets.size(), 2u);
  EXPECT_EQ(packets[0].opcode, 107);
  ASSERT_FALSE(packets[0].attributes.empty());
  EXPECT_EQ(packets[0].attributes[0].id, jpk_attribute::ListMode);
  // The range covers packet 0 alone, so the eight attributes must all be in that one packet, in
  // this order.
  EXPECT_EQ(Ids(packets, 0, 1), (std::vector<uint16_t>{jpk_attribute::ListMode, jpk_attribute::Destinations,
                                                       jpk_attribute::ShortJobName,
                                                       jpk_attribute::DocumentName,
                                                       jpk_attribute::OwnerName,
                                                       jpk_attribute::SecureJobKind,
                                                       jpk_attribute::JobIdentityRecord,
                                                       jpk_attribute::SubmissionTime}));
  EXPECT_EQ(packets[1].attributes[0].id, jpk_attribute::Copies);  // copies after the list
}

// The small writers need nothing but their view: a literal one, with neither device nor model.
TEST_F(JobSections, WritersTakeTheirInputsFromALiteralView) {
  static JobAttributePacket packet{};
  // The writers start their packets from this header, so it must be initialised before the first
  // of them runs.
  JPK_InitHeader(packet.bytes, 0, 0, 0, 0);
  // Members not named here are zero or null, among them the operations table and the general
  // block. Designated initialisers must keep the order in which the members are declared.
  const JobView view{
      .device = nullptr,
      .settings = {.layoutFlags = 0x1, .finishingFlags = 0x100, .bindingEdge = 1, .pageLayout = 2, .bookletOption = 1,
                   .specialPages = 4},
      .packet = &packet,
  };
  std::vector<BYTE> out;
  WORD flags = 0;
  // The context is the bare vector and only the write callback is set. The callbacks after it are
  // null, so a writer that called one without checking would crash here instead of quietly
  // depending on it.
  JobSink sink{&out, [](void* o, const BYTE* b, DWORD n) { static_cast<std::vector<BYTE>*>(o)->insert(static_cast<std::vector<BYTE>*>(o)->end(), b, b + n); },
               nullptr, nullptr, nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr};
  PDL_WriteCollation(view, sink);
  PDL_WriteBindingMode(view, sink);
  PDL_WriteDuplexMode(view, sink);
  PDL_WriteBindingEdge(view, sink);
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> got;
  // The loop binds to a member of the temporary Decode result, which keeps the whole result alive
  // until the loop ends.
  for (const xldump::Packet& p : xldump::Decode(std::span<const uint8_t>(out.data(), out.size())).packets) {
    for (const auto& a : p.attributes) got.emplace_back(a.id, a.value);
  }
  // Collated (bit 8 of 190, sent as 15), a booklet of option 1 with special pages 4 (304 = 2,
  // 310 = 1, 319 = 4), two-sided (bit 0 of 110), a booklet without its fold (bit 3 of 110 clear).
  using Values = std::vector<std::pair<uint16_t, std::vector<uint8_t>>>;
  // Pairs are compared in the order of the four calls above, so a writer that sent nothing or sent
  // twice would shift the rest and fail.
  EXPECT_EQ(got, (Values{{jpk_attribute::Collation, {15}},
                         {jpk_attribute::BindingMode, {3, 1}},
                         {jpk_attribute::DuplexMode, {4}},
                         {jpk_attribute::BindingEdge, {4}}}));
}

TEST_F(JobSections, IdentityTextOfMajorVersionSix) {
  // Room for exactly 40 characters and the terminator. The text has fixed columns of 8, 8, 16 and
  // 8 characters: the name is padded with blanks to 16, and 255 becomes 000000ff in lower-case
  // hexadecimal.
  char text[41];
  PDL_BuildIdentityText("ABCDEFGH", 255, text);
  EXPECT_EQ(std::string(text), std::string("PAU     00000000ABCDEFGH        000000ff"));
  EXPECT_EQ(std::strlen(text), 40u);
}

// The value of the first attribute `id` anywhere in the output; nullopt when none was sent.
std::optional<std::vector<uint8_t>> Find(const SectionDevice& dev, uint16_t id) {
  // Returns a copy, because the packets come from a temporary that is gone when the function
  // returns. Each call decodes the whole output again.
  for (const xldump::Packet& p : dev.Packets()) {
    for (const auto& a : p.attributes) {
      if (a.id == id) return a.value;
    }
  }
  return std::nullopt;
}

std::vector<uint8_t> Long(int32_t v) {
  // Gives the four bytes most significant first, as the packets carry them. Going through unsigned
  // keeps the two's complement pattern for negative values: -50 becomes FF FF FF CE.
  uint32_t u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
          static_cast<uint8_t>(u)};
}

// The flips are independent and cancel in pairs. Edge 2 in landscape turns 50 into -50, and a
// scaled layout on top of that brings back 50. Remap mode 1 leaves the sign alone whatever else is
// set, and reset mode sends 0.
TEST_F(JobSections, GutterSignFollowsEdgeOrientationScalingAndCover) {
  struct Case {
    const char* name;
    BYTE edge;          // 301
    SHORT orientation;
    DWORD scaling;      // layout scaling bits
    BYTE s305;
    BYTE s304;
    bool frontCover;    // insert flag bit 0 with a cover mode
    BYTE remap;
    BYTE reset;
    int32_t expected;
  };
  // Bits of this table only. They are split into the two layout fields of the device below and
  // never reach a writer as a number.
  constexpr DWORD kScales = 1, kFixedScale = 2;
  const Case cases[] = {
      {"edge 0 keeps the sign", 0, 1, 0, 0, 0, false, 0, 0, 50},
      {"edge 1 negates", 1, 1, 0, 0, 0, false, 0, 0, -50},
      {"edge 2 landscape negates", 2, 2, 0, 0, 0, false, 0, 0, -50},
      {"edge 2 portrait keeps", 2, 1, 0, 0, 0, false, 0, 0, 50},
      {"scaled layout flips again", 2, 2, kScales, 0, 0, false, 0, 0, 50},
      {"scaled layout flips portrait", 3, 1, kScales, 2, 0, false, 0, 0, -50},
      {"a fixed scale does not flip", 3, 1, kScales | kFixedScale, 0, 0, false, 0, 0, 50},
      {"scaling 1 does not flip", 3, 1, kScales, 1, 0, false, 0, 0, 50},
      {"front cover in layout 3 flips", 3, 1, 0, 0, 3, true, 0, 0, -50},
      {"front cover in landscape keeps the edge flip", 3, 2, 0, 0, 3, true, 0, 0, -50},
      {"all three flips", 3, 1, kScales, 3, 3, true, 0, 0, 50},
      {"remap mode 1 keeps the sign", 1, 2, kScales, 0, 3, true, 1, 0, 50},
      {"reset mode sends 0", 1, 1, 0, 0, 0, false, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectionDevice dev;
    dev.general.flags = 0x0001;  // no GutterForm
    // The margin is sent as ten times its value, so 5 becomes the 50 seen in the table.
    dev.SetProperty(DMPROP_BindingMargin_302, 5, 1);
    // 0x800 is bit 11 of property 110, which asks for the gutter. Without it, and with remap mode
    // 0, the shift is 0 and no sign could be checked.
    dev.SetProperty(DMPROP_PageOptionFlags_110, 0x800, 4);
    dev.SetProperty(DMPROP_BindingEdge_301, c.edge, 1);
    dev.SetProperty(DMPROP_NupSelector_305, c.s305, 1);
    dev.SetProperty(DMPROP_PageArrangement_304, c.s304, 1);
    dev.orientation = c.orientation;
    dev.layoutScales = (c.scaling & kScales) != 0;
    dev.layoutFixedScale = (c.scaling & kFixedScale) != 0;
    dev.remapMode = c.remap;
    dev.resetMode = c.reset;
    // The insert flag and the cover mode are set together, since a front cover needs both.
    if (c.frontCover) {
      dev.SetSettings(settings_field::InsertFlags, 0x01);
      dev.SetSettings(settings_field::FrontCoverMode, 1);
    }
    WriteWith(dev, &PDL_WriteGutter);
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::BindingShift), Long(c.expected));
  }
}

TEST_F(JobSections, GutterIsZeroUnlessAskedFor) {
  SectionDevice dev;
  dev.general.flags = 0x0001;
  dev.SetProperty(DMPROP_BindingMargin_302, 5, 1);  // bit 11 of 110 clear, remap mode 0
  WriteWith(dev, &PDL_WriteGutter);
  EXPECT_EQ(OnlyValue(dev, jpk_attribute::BindingShift), Long(0));
  SectionDevice remapped;
  remapped.general.flags = 0x0001;
  // Remap mode 1 is enough to ask for the gutter even though bit 11 stays clear. It also keeps the
  // sign: margin 7 with edge 1 is sent as 70, not -70.
  remapped.remapMode = 1;
  remapped.SetProperty(DMPROP_BindingMargin_302, 7, 1);
  remapped.SetProperty(DMPROP_BindingEdge_301, 1, 1);
  WriteWith(remapped, &PDL_WriteGutter);
  EXPECT_EQ(OnlyValue(remapped, jpk_attribute::BindingShift), Long(70));
}

// The binding-shift step hands the shift to the class's own entry 35, taken from the class's
// operations table: classes 25, 30 and 33 never shift, the others not on tab sheets or inserted
// tab stock.
TEST_F(JobSections, GutterGoesThroughTheClasssBindingShift) {
  struct Case {
    const char* name;
    DWORD modelClass;
    DWORD mediaFlags;
    BYTE s319;
    WORD insertFlags;
    USHORT sheetMedia;
    int32_t expected;
  };
  constexpr USHORT kTabStock = 22;
  // The class 17 rows change one condition at a time. The shift drops to 0 only when media flag
  // 0x02, special pages 0 and tab stock 22 come together; medium 1 or special pages 3 bring back
  // 50. For class 60 it is special pages 5 with insert flag 0x10.
  const Case cases[] = {
      {"class 25 never shifts", 25, 0, 0, 0, 0, 0},
      {"class 30 never shifts", 30, 0, 0, 0, 0, 0},
      {"class 33 never shifts", 33, 0, 0, 0, 0, 0},
      {"class 17 shifts plain sheets", 17, 0, 0, 0, 0, 50},
      {"class 17 keeps tab sheets in place", 17, 0x02, 0, 0, kTabStock, 0},
      {"tab sheets need tab stock", 17, 0x02, 0, 0, 1, 50},
      {"tab sheets need no special pages", 17, 0x02, 3, 0, kTabStock, 50},
      {"class 60 keeps inserted tab stock in place", 60, 0, 5, 0x10, 0, 0},
      {"other insertions shift", 60, 0, 5, 0, 0, 50},
      {"class 74 keeps tab sheets in place", 74, 0x02, 0, 0, kTabStock, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ModelClassDescription* d = PRF_FindClassDescription(c.modelClass);
    ASSERT_NE(d, nullptr);
    SectionDevice dev;
    // Copies the class's base table over the device's own, so the entry under test is the one that
    // class really uses.
    dev.ops = PRF_OpsTemplates(d)->base;
    // With the entry missing, a result of 50 would say nothing about the class's rule, so the case
    // stops here.
    ASSERT_NE(MOP_Get<MOPE_MOP_BindingShift>(&dev.ops), nullptr);
    dev.general.flags = 0x0001;
    dev.SetProperty(DMPROP_BindingMargin_302, 5, 1);
    dev.SetProperty(DMPROP_PageOptionFlags_110, 0x800, 4);
    dev.SetProperty(DMPROP_SpecialPages_319, c.s319, 1);
    dev.SetSettings(settings_field::MediaFlags, c.mediaFlags);
    dev.SetSettings(settings_field::InsertFlags, c.insertFlags);
    dev.page.mediaId = c.sheetMedia;
    WriteWith(dev, &PDL_WriteGutter);
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::BindingShift), Long(c.expected));
  }
}

TEST_F(JobSections, PaperSourcePairFromTheInterleaveModeAndTheSource) {
  struct Case {
    const char* name;
    BYTE interleave;
    BYTE s319;
    DWORD s200;
    WORD s205;
    WORD insertFlags;
    BYTE reset;
    std::vector<uint8_t> expected;  // first, second, then the 16-byte media record
  };
  // Builds the 16-byte record with the kind in byte 0, the size code in bytes 5 and 6, high byte
  // first, and the closing byte last. The rest is zero because these devices supply no media
  // descriptor.
  auto record = [](uint8_t kind, uint16_t size, uint8_t closing) {
    return std::vector<uint8_t>{kind, 0, 0, 0, 0, static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size), 0, 0, 0,
                                0, 0,    0, 0, 0, closing};
  };
  auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Special pages 3 turns the leading pair from 1, 0 into 2, 5, or into 3, 5 when bit 1 of
  // property 200 is set as well. Reset mode overrides both, returning to 1, 0 with source kind 11,
  // size code 0xFFFF and closing byte 0.
  const Case cases[] = {
      {"plain job, source in the table", 1, 0, 0, 2, 0, 0, join({1, 0}, record(0x79, 0, 3))},
      {"source not in the table", 1, 0, 0, 7, 0, 0, join({1, 0}, record(11, 0, 3))},
      {"interleave, bit 1 of 200 clear", 1, 3, 0, 2, 0, 0, join({2, 5}, record(0x79, 0, 3))},
      {"interleave, bit 1 of 200 set", 1, 3, 0x2, 2, 0, 0, join({3, 5}, record(0x79, 0, 3))},
      {"back cover on: source not named", 1, 0, 0, 2, 0x02, 0, join({1, 0}, record(11, 0, 3))},
      {"reset mode", 1, 3, 0x2, 2, 0, 1, join({1, 0}, record(11, 0xFFFF, 0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectionDevice dev;
    dev.general.interleaveStyle = c.interleave;
    dev.SetProperty(DMPROP_SpecialPages_319, c.s319, 1);
    dev.SetProperty(DMPROP_SourceFlags_200, c.s200, 4);
    dev.SetProperty(DMPROP_InterleaveSourceId_205, c.s205, 2);
    dev.SetSettings(settings_field::InsertFlags, c.insertFlags);
    dev.resetMode = c.reset;
    WriteWith(dev, &PDL_WritePaperSource);
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::PaperSource), c.expected);
  }
  // Interleave style 0 must leave the output completely empty, so the bytes are checked rather
  // than a decoded value.
  SectionDevice none;
  none.general.interleaveStyle = 0;
  WriteWith(none, &PDL_WritePaperSource);
  EXPECT_TRUE(none.out.empty()) << "only models that take interleaved sheets";
}

// A model with a media descriptor of its own fills the record's media code, size code and
// dimensions for the page's paper; the reset form stays as it is.
USHORT g_describedPaper = 0;
// Stands in for a model's descriptor entry and records the paper it is asked about. It fills the
// code byte by byte and the dimensions as two DWORDs, so it depends on the memory layout of both
// types.
void DescribeMedia(PDEV*, MediaCode* descriptor, CustomSize* dims, USHORT, USHORT paper) {
  g_describedPaper = paper;
  BYTE* d = reinterpret_cast<BYTE*>(descriptor);
  d[0] = 3;     // plain paper
  d[1] = 1;
  d[2] = 0x13;  // a size code, low byte first
  d[3] = 0;
  DWORD* extents = reinterpret_cast<DWORD*>(dims);
  extents[0] = 2100;
  extents[1] = 2970;
}

TEST_F(JobSections, PaperSourceRecordTakesTheModelsMediaDescriptor) {
  SectionDevice dev;
  dev.general.interleaveStyle = 1;
  dev.SetProperty(DMPROP_InterleaveSourceId_205, 2, 2);
  dev.page.paperSizeId = 9;
  dev.ops.entry[MOPE_MOP_MediaDescriptor] = MOP_Proc<MOPE_MOP_MediaDescriptor>(&DescribeMedia);
  // The variable is global, so it is cleared first; a value left by an earlier run could otherwise
  // hide that the entry was not called.
  g_describedPaper = 0;
  WriteWith(dev, &PDL_WritePaperSource);
  EXPECT_EQ(g_describedPaper, 9);
  // first, second; kind, value, a zero byte, media code, second byte, size code (big-endian), the
  // two dimensions (big-endian), the closing byte.
  const std::vector<uint8_t> expected = {1, 0, 0x79, 0, 0, 3, 1, 0, 0x13, 0, 0, 0x08, 0x34, 0, 0, 0x0B, 0x9A, 3};
  // The size code stored as 13 00 is sent as 00 13. The dimensions 2100 and 2970 appear as 00 00
  // 08 34 and 00 00 0B 9A, and with the leading pair the value has 18 bytes.
  EXPECT_EQ(OnlyValue(dev, jpk_attribute::PaperSource), expected);
}

// The single-packet finishing section: the paper source first, the refinement after slot 28.
TEST_F(JobSections, SingleFinishingSectionSendsPaperSourceAnd2093) {
  struct Case {
    WORD word;
    BYTE reset;
    std::optional<std::vector<uint8_t>> expected;
  };
  // Words 1 and 2 are sent swapped, as 2 and 1, while 0 and 3 send nothing. Reset mode suppresses
  // the item even for word 1.
  const Case cases[] = {{0, 0, std::nullopt}, {1, 0, std::vector<uint8_t>{2}}, {2, 0, std::vector<uint8_t>{1}},
                        {3, 0, std::nullopt}, {1, 1, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    SectionDevice dev;
    // Style 1 is needed for the paper source to be sent at all, and the position checks below rely
    // on it being there.
    dev.general.interleaveStyle = 1;
    dev.word2093 = c.word;
    dev.resetMode = c.reset;
    WriteWith(dev, &PDL_WriteFinishingSection, &dev.packet);
    EXPECT_EQ(Find(dev, jpk_attribute::Refinement), c.expected);
    std::vector<uint16_t> ids = Ids(dev.Packets(), 0, 100);
    // Guards the index below; the 100 passed above is only an upper bound.
    ASSERT_GE(ids.size(), 5u);
    EXPECT_EQ(ids[3], jpk_attribute::PaperSource) << "after the opening packet, the language and the copies";
    auto atRefinement = std::find(ids.begin(), ids.end(), jpk_attribute::Refinement);
    auto atTonerSaving = std::find(ids.begin(), ids.end(), jpk_attribute::TonerSaving);
    EXPECT_NE(atTonerSaving, ids.end());
    if (c.expected) {
      // Refinement must come directly before toner saving. The position is checked only when the
      // item is expected, since otherwise the search returns the end of the list.
      EXPECT_EQ(atRefinement + 1, atTonerSaving);
    }
  }
}

TEST_F(JobSections, ImageShiftsAreSentNegatedWithTheirFeatureBit) {
  SectionDevice dev;
  dev.general.flags = 0x0001;
  dev.SetPrivate(private_field::CapabilityWord, 1u << 25);
  dev.shifts[0] = 10;
  dev.shifts[1] = -20;
  dev.shifts[2] = 30;
  dev.shifts[3] = 0;
  WriteWith(dev, &PDL_WriteFinishingSectionList, &dev.packet);
  EXPECT_EQ(Find(dev, jpk_attribute::FrontImageShiftX), Long(-10));
  EXPECT_EQ(Find(dev, jpk_attribute::FrontImageShiftY), Long(20));
  // The back side uses one attribute for both directions: a byte 1, then the negated X and Y
  // shifts as longs. The front side sends two separate attributes.
  std::vector<uint8_t> back = {1};
  for (uint8_t b : Long(-30)) back.push_back(b);
  for (uint8_t b : Long(0)) back.push_back(b);
  EXPECT_EQ(Find(dev, jpk_attribute::BackImageShift), back);

  SectionDevice reset;
  reset.general.flags = 0x0001;
  reset.SetPrivate(private_field::CapabilityWord, 1u << 25);
  reset.shifts[0] = 10;
  reset.shifts[2] = 30;
  // Reset mode does not leave the items out. They are sent with zero shifts, and the back item
  // keeps its leading 1.
  reset.resetMode = 1;
  WriteWith(reset, &PDL_WriteFinishingSectionList, &reset.packet);
  EXPECT_EQ(Find(reset, jpk_attribute::FrontImageShiftX), Long(0));
  EXPECT_EQ(Find(reset, jpk_attribute::BackImageShift), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0}));

  SectionDevice without;
  without.general.flags = 0x0001;
  // Clears bit 25 alone and writes the other capability bits back as they were, so the missing
  // items can be put down to that one bit.
  without.SetPrivate(private_field::CapabilityWord,
                     ReadPrivateValue(without.privateBlock.data(), kPrivateBlockSize, private_field::CapabilityWord) &
                         ~(1u << 25));
  without.shifts[0] = 10;
  WriteWith(without, &PDL_WriteFinishingSectionList, &without.packet);
  EXPECT_FALSE(Find(without, jpk_attribute::FrontImageShiftX).has_value());
  EXPECT_FALSE(Find(without, jpk_attribute::BackImageShift).has_value());
}

TEST_F(JobSections, PerfectBindingSendsTheFinishedSize) {
  struct Case {
    const char* name;
    DWORD feature;
    WORD perfect;
    WORD paper;
    std::optional<std::vector<uint8_t>> expected;
  };
  // word 19, height, width, byte 2
  auto value = [](uint32_t height, uint32_t width) {
    // The value has 11 bytes: the word 19, the height, the width and a closing 2. Height comes
    // first here, although the view stores the width first.
    std::vector<uint8_t> v = {0, 19};
    for (uint8_t b : Long(static_cast<int32_t>(height))) v.push_back(b);
    for (uint8_t b : Long(static_cast<int32_t>(width))) v.push_back(b);
    v.push_back(2);
    return v;
  };
  // Paper 256 takes the custom width and height from the settings, and paper 9 takes the
  // dimensions from the view. Both the capability bit and the setting are needed, and lacking
  // either one leaves the attribute out.
  const Case cases[] = {
      {"custom finished size", 1u << 27, 1, 256, value(2500, 1800)},
      {"listed finished size", 1u << 27, 1, 9, value(2970, 2100)},
      {"perfect binding off", 1u << 27, 0, 9, std::nullopt},
      {"no perfect binder", 0, 1, 9, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectionDevice dev;
    dev.general.flags = 0x0001;
    dev.SetPrivate(private_field::CapabilityWord, c.feature);
    dev.SetSettings(settings_field::PerfectBinding, c.perfect);
    dev.SetSettings(settings_field::FinishedPaperSize, c.paper);
    // The custom size is set in all the cases, so the row for paper 9 also shows that it is
    // ignored for a listed size.
    dev.SetSettings(settings_field::FinishedCustomWidth, 1800);
    dev.SetSettings(settings_field::FinishedCustomHeight, 2500);
    WriteWith(dev, &PDL_WritePageSectionList, &dev.packet);
    EXPECT_EQ(Find(dev, jpk_attribute::FinishedBookSize), c.expected);
  }
}

TEST_F(JobSections, MailboxJobListsItsBoxes) {
  SectionDevice dev;
  dev.general.flags = 0x0001;
  dev.SetProperty(DMPROP_OutputMode_102, 4, 2);
  dev.mailboxes = {3, 7};
  WriteWith(dev, &PDL_WriteIdentityList, &dev.packet);
  // kind 3, the count word, then per box three longs with the box in word 2
  EXPECT_EQ(Find(dev, jpk_attribute::Destinations), (std::vector<uint8_t>{3, 0, 2,                               //
                                                  0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0,     //
                                                  0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0}));

  // Output mode 1 with a box still in the view: the attribute is sent with kind 3 and a count of
  // 0, not left out.
  SectionDevice print;
  print.general.flags = 0x0001;
  print.SetProperty(DMPROP_OutputMode_102, 1, 2);
  print.mailboxes = {3};
  WriteWith(print, &PDL_WriteIdentityList, &print.packet);
  EXPECT_EQ(Find(print, jpk_attribute::Destinations), (std::vector<uint8_t>{3, 0, 0})) << "boxes only for a mailbox job";

  // Output mode 0x100 needs no boxes. It sends kind 2 and a single entry whose first long is
  // 0x0FC9, the other two being 0.
  SectionDevice fixed;
  fixed.general.flags = 0x0001;
  fixed.SetProperty(DMPROP_OutputMode_102, 0x100, 2);
  WriteWith(fixed, &PDL_WriteIdentityList, &fixed.packet);
  EXPECT_EQ(Find(fixed, jpk_attribute::Destinations), (std::vector<uint8_t>{2, 0, 1, 0, 0, 0x0F, 0xC9, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(JobSections, MailboxEntriesLeftOutWhenTheHeapRefusesThem) {
  SectionDevice dev;
  dev.general.flags = 0x0001;
  dev.SetProperty(DMPROP_OutputMode_102, 4, 2);
  dev.mailboxes = {3};
  // The list itself comes from the first allocation; the entries' block is refused.
  dev.refuseHeapFrom = 2;
  WriteWith(dev, &PDL_WriteIdentityList, &dev.packet);
  // Two calls in all: the list was granted, the entries were refused, and the writer did not try
  // again.
  EXPECT_EQ(dev.heapCalls, 2);
  // The count must drop to 0 together with the missing entries; a count of 1 would announce 12
  // bytes that do not follow.
  EXPECT_EQ(Find(dev, jpk_attribute::Destinations), (std::vector<uint8_t>{3, 0, 0}));
}

TEST_F(JobSections, LoginItemWithThePageCounter) {
  struct Case {
    const char* name;
    DWORD flags;
    bool counter;
    BYTE option;
    BYTE s321;
    std::optional<std::vector<uint8_t>> expected;
  };
  // The page counter and flag 0x0400 decide whether the item is sent at all. Its value is 1 only
  // when both bits of 0x50 are set and setting 321 is 0; otherwise the item is still sent, with 0.
  const Case cases[] = {
      {"login option on", 0x0401, true, 0x50, 0, std::vector<uint8_t>{1}},
      {"one bit of the two", 0x0401, true, 0x10, 0, std::vector<uint8_t>{0}},
      {"setting 321 set", 0x0401, true, 0x50, 1, std::vector<uint8_t>{0}},
      {"no page counter", 0x0401, false, 0x50, 0, std::nullopt},
      {"no profile flag", 0x0001, true, 0x50, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectionDevice dev;
    dev.general.flags = c.flags;
    dev.pageCounter = c.counter;
    dev.loginOption = c.option;
    dev.SetProperty(DMPROP_ColourMode_321, c.s321, 1);
    WriteWith(dev, &PDL_WriteIdentityList, &dev.packet);
    EXPECT_EQ(Find(dev, jpk_attribute::LoginOption), c.expected);
    if (c.expected) {
      // Looks at the first packet alone, so the login option has to be the last attribute of the
      // list itself and not in a packet after it.
      std::vector<uint16_t> ids = Ids(dev.Packets(), 0, 1);
      ASSERT_GE(ids.size(), 2u);
      EXPECT_EQ(ids[ids.size() - 2], 9) << "after the submission time";
      EXPECT_EQ(ids.back(), jpk_attribute::LoginOption);
    }
  }
}

}  // namespace
}  // namespace items_test
