// Finishing records, the finishing list and the job-name items.
#include <gtest/gtest.h>

#include <utility>

#include "contracts/config/devmode_items.h"
#include "encoding/jobattr/jpk_items.h"
#include "model/profiles/items.h"
#include "model/profiles/items_fields.h"
#include "tests/model/profiles/items/item_fixture.h"
#include "support/profiles/bound_variants.h"

namespace items_test {
namespace {

// Runs the finishing, job-name, sheet-count and stored-job functions against a simulated
// ItemDevice and compares what they produce. Each test sets properties, settings and private
// fields first, then calls one class variant. Record functions fill a FinishingRecord of kind,
// count and value, which is compared directly. List and item functions write packets to the
// device, which are decoded back to attribute bytes. The list tests also need the record functions
// in the device's ops table before the list function runs.
XL_BOUND_VARIANT(void, MOPE_MOP_StoredJob, MOP_StoredJob_C17)
XL_BOUND_VARIANT(void, MOPE_MOP_StoredJob, MOP_StoredJob_C35)
XL_BOUND_VARIANT(void, MOPE_MOP_StoredJob, MOP_StoredJob_C55)

using Bytes = std::vector<uint8_t>;
class Finishing : public ItemTest {};


// Compares the three fields one by one. The tests use it inside EXPECT_TRUE and stream kind, count
// and value by hand, so that a failure still shows which field differs.
bool operator==(const FinishingRecord& a, const FinishingRecord& b) {
  return a.kind == b.kind && a.count == b.count && a.value == b.value;
}

// The class 9 record depends on paper and position together. Position 12 gives {1, 2, 1} on paper
// 9 (A4) but {1, 1, 0} on paper 8 (A3), while position 10 gives {1, 2, 3} on A3. A pair without a
// match still returns 1 with count 1 and value 0, which is not the "off" count 0xFFFF.
TEST_F(Finishing, StapleRecordsByPaperGroup) {
  struct Case {
    USHORT paper;
    BYTE position;
    FinishingRecord expected;
  } cases[] = {{5, 10, {1, 1, 0}}, {8, 10, {1, 2, 3}}, {2, 9, {1, 1, 0}},  {9, 12, {1, 2, 1}},
               {8, 12, {1, 1, 0}}, {9, 17, {1, 1, 8}}, {17, 16, {1, 2, 4}}, {9, 13, {1, 1, 0}}};
  for (const Case& c : cases) {
    ItemDevice dev;
    // The last argument follows the width of the value: 1 for a BYTE as here, 2 for the WORD
    // output mode and 4 for DWORD flags in other tests.
    dev.SetProperty(DMPROP_StaplePosition_315, c.position, 1);
    FinishingRecord r{};
    EXPECT_EQ(MOP_StapleRecord_C09(dev.pdev(), c.paper, &r), 1u);
    // The cast to int makes the stream print the position as a number; a BYTE would come out as a
    // character.
    EXPECT_TRUE(r == c.expected) << c.paper << "/" << int(c.position) << ": " << r.kind << "," << r.count << ","
                                 << r.value;
  }
}

// The common staple record: positions 9 to 17 without paper groups, and the turn of the
// position in mixed-size jobs.
TEST_F(Finishing, CommonStapleRecordWithTheMixedSizeTurn) {
  // A turned position is recognised by the value of the position it becomes. Position 15 alone
  // gives value 6. In a mixed job with criterion 4 and binding 1 it is treated as 9 and gives 5,
  // and with criterion 16 it is treated as 11 and gives 7. A new mixed row therefore takes its
  // expected record from the plain row of the target position.
  struct Case {
    const char* name;
    BYTE position;
    WORD mixed;
    DWORD criterion;
    DWORD binding;
    DWORD fold;
    FinishingRecord expected;
  } cases[] = {
      {"9", 9, 0, 0, 0, 0, {1, 1, 5}},
      {"10", 10, 0, 0, 0, 0, {1, 2, 3}},
      {"11", 11, 0, 0, 0, 0, {1, 1, 7}},
      {"12", 12, 0, 0, 0, 0, {1, 2, 1}},
      {"13 is off", 13, 0, 0, 0, 0, {1, 0xFFFF, 0}},
      {"14", 14, 0, 0, 0, 0, {1, 2, 2}},
      {"15", 15, 0, 0, 0, 0, {1, 1, 6}},
      {"16", 16, 0, 0, 0, 0, {1, 2, 4}},
      {"17", 17, 0, 0, 0, 0, {1, 1, 8}},
      {"0 is off", 0, 0, 0, 0, 0, {1, 0xFFFF, 0}},
      {"18 is off", 18, 0, 0, 0, 0, {1, 0xFFFF, 0}},
      {"mixed top-left: 9 to 11", 9, 1, 4, 1, 0, {1, 1, 7}},
      {"mixed top-left: 12 to 10", 12, 1, 4, 1, 0, {1, 2, 3}},
      {"mixed top-left: 15 to 9", 15, 1, 4, 1, 0, {1, 1, 5}},
      {"mixed top-left, Legal: 15 to 11", 15, 1, 16, 1, 0, {1, 1, 7}},
      {"mixed top-left, fold bit: 17 to 9", 17, 1, 4, 1, 0x2, {1, 1, 5}},
      {"mixed top-left, fold bit: 16 to 10", 16, 1, 4, 1, 0x2, {1, 2, 3}},
      {"mixed left-top: 11 to 9", 11, 1, 4, 2, 0, {1, 1, 5}},
      {"mixed left-top, Legal keeps 11", 11, 1, 16, 2, 0, {1, 1, 7}},
      {"criterion 2 keeps the position", 9, 1, 2, 1, 0, {1, 1, 5}},
      {"not mixed keeps the position", 15, 0, 4, 1, 0, {1, 1, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemDevice dev;
    dev.SetProperty(DMPROP_StaplePosition_315, c.position, 1);
    dev.SetSettings(settings_field::MixedSizeMode, c.mixed);
    dev.SetSettings(settings_field::MixedSizeCriterion, c.criterion);
    dev.SetSettings(settings_field::MixedSizeBinding, c.binding);
    dev.SetSettings(settings_field::FoldMode, c.fold);
    FinishingRecord r{};
    // Paper 99 is in none of the paper cases above, so a result here rests on position and
    // mixed-size settings alone. The return value is 1 even for the "off" rows; only count 0xFFFF
    // tells that there is no staple.
    EXPECT_EQ(PDL_BuildStapleRecord(dev.pdev(), 99, &r), 1u);
    EXPECT_TRUE(r == c.expected) << r.kind << "," << r.count << "," << r.value;
  }
}

TEST_F(Finishing, FixedStapleRecordsAndDefaults) {
  // The functions under test differ in signature, as the defaults take no paper. Each captureless
  // lambda hides that and converts to the one function pointer type that the table can hold.
  struct Case {
    const char* name;
    FinishingRecord (*make)(ItemDevice&);
    FinishingRecord expected;
  } cases[] = {
      {"C25 always staples without a position",
       [](ItemDevice& d) { FinishingRecord r{}; MOP_StapleRecord_C25(d.pdev(), 9, &r); return r; }, {1, 1, 10}},
      {"C25 default", [](ItemDevice& d) { FinishingRecord r{}; MOP_StapleRecordDefault_C25(d.pdev(), &r); return r; },
       {1, 1, 0}},
      {"C09 default", [](ItemDevice& d) { FinishingRecord r{}; MOP_StapleRecordDefault_C09(d.pdev(), &r); return r; },
       {1, 0xFFFF, 0}},
      {"C17 trim default", [](ItemDevice& d) { FinishingRecord r{}; MOP_TrimRecordDefault_C17(d.pdev(), &r); return r; },
       {5, 0xFFFF, 0}},
  };
  for (const auto& c : cases) {
    ItemDevice dev;
    // Position 12 is set for every row so that a function which read it would show. On A4 the
    // class 9 staple record turns 12 into {1, 2, 1}; none of the fixed records here may do that.
    dev.SetProperty(DMPROP_StaplePosition_315, 12, 1);
    FinishingRecord r = c.make(dev);
    EXPECT_TRUE(r == c.expected) << c.name << ": " << r.kind << "," << r.count << "," << r.value;
  }
}

// Class 16 takes the mixed-size punch position only with the device flag 0x08 of its finisher;
// without it the page's own paper decides (A4, position 0: value 1).
TEST_F(Finishing, MixedSizePunchOfClass16NeedsItsDeviceFlag) {
  // The mixed-size settings are the same in both runs, so the flag alone moves the value from 1 to
  // 3. The 3 agrees with the "C10 mixed top-left" row of the next test, which uses the same
  // criterion and binding. Only the first pair spells out its type; the second takes it from
  // there.
  for (auto [flags, expected] : {std::pair<DWORD, USHORT>{0x08, 3}, {0x00, 1}}) {
    ItemDevice dev;
    dev.SetSettings(settings_field::MixedSizeMode, 1);
    dev.SetSettings(settings_field::MixedSizeCriterion, 4);
    dev.SetSettings(settings_field::MixedSizeBinding, 1);
    dev.SetPrivate(private_field::AccessoryFlags, flags);
    dev.SetProperty(DMPROP_BindingEdge_301, 0, 1);
    FinishingRecord r{};
    EXPECT_EQ(MOP_PunchRecord_C16(dev.pdev(), 9, &r), 1u);
    EXPECT_EQ(r.value, expected) << flags;
  }
}

TEST_F(Finishing, PunchSaddleZFoldAndTrimRecords) {
  using Compute = DWORD (*)(PDEV*, USHORT, FinishingRecord*);
  // For a punched paper outside mixed-size jobs the value is the binding edge plus one: edge 1
  // gives 2, edge 2 gives 3 and edge 3 gives 4. Value 0 means that the paper is not punched, as
  // for executive in class 10, where class 38 gives 3. The count stays 0xFFFF for punch and
  // Z-fold, so only kind and value carry information.
  struct Case {
    const char* name;
    Compute op;
    USHORT paper;
    BYTE position;
    DWORD paper256;
    WORD mixedMode;
    DWORD criterion;
    DWORD binding;
    FinishingRecord expected;
  } cases[] = {
      {"C10 executive", MOP_PunchRecord_C10, 7, 2, 0, 0, 0, 0, {3, 0xFFFF, 0}},
      {"C38 executive", MOP_PunchRecord_C38, 7, 2, 0, 0, 0, 0, {3, 0xFFFF, 3}},
      {"C10 user paper as letter", MOP_PunchRecord_C10, 256, 1, 1, 0, 0, 0, {3, 0xFFFF, 2}},
      {"C10 user paper", MOP_PunchRecord_C10, 256, 1, 0, 0, 0, 0, {3, 0xFFFF, 0}},
      {"C10 mixed top-left", MOP_PunchRecord_C10, 9, 0, 0, 1, 4, 1, {3, 0xFFFF, 3}},
      {"C10 mixed left-top", MOP_PunchRecord_C10, 9, 0, 0, 1, 4, 2, {3, 0xFFFF, 1}},
      {"C60 any paper", MOP_PunchRecord_C60, 99, 3, 0, 0, 0, 0, {3, 0xFFFF, 4}},
      {"Z-fold A3", MOP_ZFoldRecord_C10, 8, 0, 0, 0, 0, 0, {4, 0xFFFF, 11}},
      {"Z-fold A4", MOP_ZFoldRecord_C10, 9, 0, 0, 0, 0, 0, {4, 0xFFFF, 0}},
      {"Z-fold mixed", MOP_ZFoldRecord_C10, 9, 0, 0, 1, 8, 0, {4, 0xFFFF, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemDevice dev;
    dev.SetProperty(DMPROP_BindingEdge_301, c.position, 1);
    // Matters to the two rows with paper 256. With 1 the user paper is punched like letter and
    // edge 1 gives value 2; with 0 the value is 0.
    dev.paper256 = c.paper256;
    dev.SetSettings(settings_field::MixedSizeMode, c.mixedMode);
    dev.SetSettings(settings_field::MixedSizeCriterion, c.criterion);
    dev.SetSettings(settings_field::MixedSizeBinding, c.binding);
    FinishingRecord r{};
    EXPECT_EQ(c.op(dev.pdev(), c.paper, &r), 1u);
    EXPECT_TRUE(r == c.expected) << r.kind << "," << r.count << "," << r.value;
  }
  ItemDevice dev;
  // This record is shared by the calls below and is not cleared between them, so each comparison
  // also shows that the function wrote all three fields over the earlier result.
  FinishingRecord r{};
  MOP_SaddleRecord_C10(dev.pdev(), 11, 0, &r);
  EXPECT_TRUE(r == (FinishingRecord{2, 0xFFFF, 10}));
  MOP_SaddleRecord_C10(dev.pdev(), 11, 0x08, &r);
  EXPECT_TRUE(r == (FinishingRecord{2, 0xFFFF, 0}));
  // Both classes then get the same paper 5 and flags 0x80000 on this device: class 17 answers with
  // value 10, class 10 with value 0. The word stays set for the trim calls that follow.
  dev.SetPrivate(private_field::CapabilityWord, 0x400);
  MOP_SaddleRecord_C17(dev.pdev(), 5, 0x80000, &r);
  EXPECT_TRUE(r == (FinishingRecord{2, 0xFFFF, 10}));
  MOP_SaddleRecord_C10(dev.pdev(), 5, 0x80000, &r);
  EXPECT_TRUE(r == (FinishingRecord{2, 0xFFFF, 0}));
  // A return of 0 means that class 35 has no trim record, so r is not looked at here. Class 17
  // returns 1 and must replace the saddle record still held in r, changing kind 2 to 5.
  EXPECT_EQ(MOP_TrimRecord_C35(dev.pdev(), 9, &r), 0u);
  EXPECT_EQ(MOP_TrimRecord_C17(dev.pdev(), 9, &r), 1u);
  EXPECT_TRUE(r == (FinishingRecord{5, 0xFFFF, 0}));
}

// Fills the slots that the finishing list reads its records from, and so has to run before any
// MOP_FinishingList call on the device. Each process has two entries: the record for when it is
// on, and the default for when it is off. The staple pair comes from class 9, the others from
// class 10. The template argument of MOP_Proc must name the same slot as the index.
void InstallClass10Records(ItemDevice& dev) {
  dev.ops.entry[MOPE_MOP_StapleRecord] = MOP_Proc<MOPE_MOP_StapleRecord>(&MOP_StapleRecord_C09);
  dev.ops.entry[MOPE_MOP_StapleRecordDefault] = MOP_Proc<MOPE_MOP_StapleRecordDefault>(&MOP_StapleRecordDefault_C09);
  dev.ops.entry[MOPE_MOP_PunchRecord] = MOP_Proc<MOPE_MOP_PunchRecord>(&MOP_PunchRecord_C10);
  dev.ops.entry[MOPE_MOP_PunchRecordDefault] = MOP_Proc<MOPE_MOP_PunchRecordDefault>(&MOP_PunchRecordDefault_C10);
  dev.ops.entry[MOPE_MOP_SaddleRecord] = MOP_Proc<MOPE_MOP_SaddleRecord>(&MOP_SaddleRecord_C10);
  dev.ops.entry[MOPE_MOP_SaddleRecordDefault] = MOP_Proc<MOPE_MOP_SaddleRecordDefault>(&MOP_SaddleRecordDefault_C10);
  dev.ops.entry[MOPE_MOP_ZFoldRecord] = MOP_Proc<MOPE_MOP_ZFoldRecord>(&MOP_ZFoldRecord_C10);
  dev.ops.entry[MOPE_MOP_ZFoldRecordDefault] = MOP_Proc<MOPE_MOP_ZFoldRecordDefault>(&MOP_ZFoldRecordDefault_C10);
}

// The attribute starts with the number of records, followed by four bytes for each: kind, count
// and a two-byte value, high byte first. The record kinds 1, 3, 2 and 4 are sent as 12, 5, 14 and
// 10, and count 0xFFFF as 255. With the same settings class 35 leaves out processes that are off,
// so only the number 0 remains.
TEST_F(Finishing, ListWithEveryProcessOff) {
  ItemDevice dev;
  InstallClass10Records(dev);
  MOP_FinishingList_C09(dev.pdev());
  // staple, punch, saddle and Z-fold defaults: kinds 12, 5, 14, 10 with no count and no value
  EXPECT_EQ(OnlyValue(dev, jpk_attribute::FinishingList), (Bytes{4, 12, 255, 0, 0, 5, 255, 0, 0, 14, 255, 0, 0, 10, 255, 0, 0}));
  ItemDevice c35;
  InstallClass10Records(c35);
  MOP_FinishingList_C35(c35.pdev());
  EXPECT_EQ(OnlyValue(c35, jpk_attribute::FinishingList), Bytes{0});
}

TEST_F(Finishing, ListWithStapleAndPunchOnAndSpecialJob) {
  ItemDevice dev;
  InstallClass10Records(dev);
  // 0x30 turns on staple and punch together. Position 12 on A4 then gives the staple record {1, 2,
  // 1}, and binding edge 0 gives punch value 1.
  dev.SetProperty(DMPROP_FinishingFlags_190, 0x30, 4);
  dev.SetProperty(DMPROP_OutputPaperKind_116, 9, 2);
  dev.SetProperty(DMPROP_StaplePosition_315, 12, 1);
  dev.SetProperty(DMPROP_BindingEdge_301, 0, 1);
  MOP_FinishingList_C35(dev.pdev());
  // staple {1, 2, 1} -> 12, 103, 211; punch {3, -, 1} -> 5, 255, 211
  EXPECT_EQ(OnlyValue(dev, jpk_attribute::FinishingList), (Bytes{2, 12, 103, 0, 211, 5, 255, 0, 211}));
  // The module keeps the records sent; the rest of its list is cleared.
  const std::vector<BYTE> kept(dev.finishingStored, dev.finishingStored + sizeof dev.finishingStored);
  // A kept record takes four bytes: kind, count in one byte, and the value low byte first, unlike
  // the wire. Punch {3, 0xFFFF, 1} is kept as 3, 0xFF, 1, 0. The resize fills up with zeros, so
  // the comparison also covers the cleared tail.
  std::vector<BYTE> expected{1, 2, 1, 0, 3, 0xFF, 1, 0};
  expected.resize(kJobFinishingListBytes);
  EXPECT_EQ(kept, expected);

  ItemDevice special;
  InstallClass10Records(special);
  // The flags still ask for staple and punch, but a special job overrides them. The attribute is
  // sent all the same, with 0 records.
  special.specialJob = 1;
  special.SetProperty(DMPROP_FinishingFlags_190, 0x30, 4);
  special.SetProperty(DMPROP_OutputPaperKind_116, 9, 2);
  MOP_FinishingList_C35(special.pdev());
  EXPECT_EQ(OnlyValue(special, jpk_attribute::FinishingList), Bytes{0});
}

TEST_F(Finishing, ClassFoldAndPerfectBindingRecords) {
  ItemDevice dev;
  InstallClass10Records(dev);
  // Two records of the same kind 4 can stand in one list. Only the value tells them apart: 11 goes
  // out as 215 and 15 as 227.
  dev.SetProperty(DMPROP_FinishingFlags_190, 0x40, 4);
  dev.SetSettings(settings_field::FoldMode, 1);
  dev.SetSettings(settings_field::FoldKind, 3);
  dev.SetPrivate(private_field::FeatureWord, 0x1000);
  MOP_FinishingList_C60(dev.pdev());
  // {4, -, 11} -> 10, 255, 215; {4, -, 15} -> 10, 255, 227
  EXPECT_EQ(OnlyValue(dev, jpk_attribute::FinishingList), (Bytes{2, 10, 255, 0, 215, 10, 255, 0, 227}));

  ItemDevice pb;
  InstallClass10Records(pb);
  pb.SetSettings(settings_field::PerfectBinding, 1);
  pb.SetSettings(settings_field::FinishedPaperSize, 9);   // finished A4
  pb.SetSettings(settings_field::BodyPaperSize, 8);   // body A3
  // The view holds the dimensions apart from the paper numbers, in tenths of a millimetre: A4 is
  // 2100 by 2970. The two must agree, so a change of paper above needs a change here as well.
  pb.view.finishedPaperDims[0] = 2100;
  pb.view.finishedPaperDims[1] = 2970;
  pb.view.bodyPaperDims[0] = 2970;
  pb.view.bodyPaperDims[1] = 4200;
  MOP_FinishingList_C55(pb.pdev());
  // {7, -, 10} -> 9, 255, 65535; {5, 3, 10} -> 3, 104, 65535
  EXPECT_EQ(OnlyValue(pb, jpk_attribute::FinishingList), (Bytes{2, 9, 255, 0xFF, 0xFF, 3, 104, 0xFF, 0xFF}));
}

TEST_F(Finishing, JobNameItems) {
  ItemDevice dev;
  // The 40 characters are more than the item carries. The name is cut to 32, and the length byte
  // before the text gives the cut length, not 40.
  const std::string longName(40, 'j');
  dev.jobName = longName.c_str();
  dev.general.jobInfoKind = 3;
  MOP_JobNameItems_C10(dev.pdev());
  auto packets = dev.Packets();
  // ASSERT ends the test here on a wrong number, because the lines below index both packets.
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].attributes[0].id, jpk_attribute::JobKind);
  EXPECT_EQ(packets[0].attributes[0].value, Bytes{2});
  EXPECT_EQ(packets[1].attributes[0].id, jpk_attribute::JobName);
  Bytes name = {0, 3, 32};
  name.insert(name.end(), 32, 'j');
  EXPECT_EQ(packets[1].attributes[0].value, name);

  ItemDevice special;
  // A special job sends job kind 1 and no name; OnlyValue would fail on a second packet.
  special.specialJob = 1;
  MOP_JobNameItems_C10(special.pdev());
  EXPECT_EQ(OnlyValue(special, jpk_attribute::JobKind), Bytes{1});
}

TEST_F(Finishing, SheetCountOfThePageEnd) {
  // The plain count is pages times copies, 5 * 2 = 10. At 4-up, five pages need two sheets.
  // Property value 5 is the code for 4-up, not a number of pages. With 0x20000 the copies are left
  // out, so 5 pages and 3 copies stay 5. After a special job the count is 1 whatever the pages and
  // copies.
  struct Case {
    const char* name;
    DWORD pages;
    LONG copies;
    BYTE special;
    BYTE nup;        // DMPROP_PagesPerSheet_303
    BYTE layout;     // DMPROP_PageArrangement_304
    DWORD jobFlags;  // DMPROP_DeviceFlags_100
    DWORD expected;
  } cases[] = {
      {"plain", 5, 2, 0, 0, 0, 0, 10},
      {"pass after a special job", 5, 2, 2, 0, 0, 0, 1},
      {"4-up", 5, 1, 0, 5, 0, 0, 2},
      {"booklet", 5, 1, 0, 0, 2, 0, 4},
      {"booklet of one page", 1, 3, 0, 0, 2, 0, 3},
      {"copies per job", 5, 3, 0, 0, 0, 0x20000, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemDevice dev;
    dev.pagesSinceSetup = c.pages;
    dev.copies = c.copies;
    dev.specialJob = c.special;
    dev.SetProperty(DMPROP_PagesPerSheet_303, c.nup, 1);
    dev.SetProperty(DMPROP_PageArrangement_304, c.layout, 1);
    dev.SetProperty(DMPROP_DeviceFlags_100, c.jobFlags, 4);
    MOP_SheetCount_C35(dev.pdev());
    Bytes v = OnlyValue(dev, jpk_attribute::SheetCountLong);
    // The field has four bytes, high byte first. Only the low two are built from the expected
    // count, so a row must stay below 65536.
    EXPECT_EQ(v, (Bytes{0, 0, static_cast<uint8_t>(c.expected >> 8), static_cast<uint8_t>(c.expected)}));
  }
  ItemDevice c10;
  // 70000 does not fit in 16 bits. Plain truncation would send 70000 - 65536 = 4464, whereas the
  // item must send 65535. The first call sends nothing, so OnlyValue later sees just the packet of
  // the second.
  c10.pagesSinceSetup = 70000;
  MOP_SheetCount_C10(c10.pdev());
  EXPECT_TRUE(c10.out.empty());  // only with feature bit 0x40
  c10.SetPrivate(private_field::CapabilityWord, 0x40);
  MOP_SheetCount_C10(c10.pdev());
  EXPECT_EQ(OnlyValue(c10, jpk_attribute::SheetCount), (Bytes{0xFF, 0xFF}));  // held to the 16-bit field
}

TEST_F(Finishing, StoredJobDescriptor) {
  {
    ItemDevice dev;
    dev.SetSettings(settings_field::SettingsFlags, 0x2000000);
    // 1234 is 0x04D2 and appears in the entry as the four bytes 0, 0, 0x04, 0xD2.
    dev.SetSettings(settings_field::SecureNumber, 1234);
    MOP_StoredJob_C55(dev.pdev());
    // mode 2, one numbered entry {3, 1234}, then the fixed fields
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::StoredJobExtended), (Bytes{2, 1, 3, 0, 0, 0x04, 0xD2, 1, 0, 0x7F, 0xFF, 0x7F, 0xFF, 0, 0, 0, 3, 0, 0, 0,
                                           0x0E, 1, 0, 0, 0}));
  }
  {
    SCOPED_TRACE("special job: mode 1 and the default entry");
    ItemDevice dev;
    dev.specialJob = 1;
    // The flag and the number are the same as in the block above, yet a special job ignores them:
    // the entry becomes type 1 with number 0.
    dev.SetSettings(settings_field::SettingsFlags, 0x2000000);
    dev.SetSettings(settings_field::SecureNumber, 1234);
    MOP_StoredJob_C17(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::StoredJob), (Bytes{1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0E, 0, 0, 0}));
  }
  {
    SCOPED_TRACE("class 35: fields 4 and 5 are 0");
    ItemDevice dev;
    dev.SetSettings(settings_field::SettingsFlags, 0x2000000);
    dev.SetSettings(settings_field::SecureNumber, 1234);
    MOP_StoredJob_C35(dev.pdev());
    EXPECT_EQ(OnlyValue(dev, jpk_attribute::StoredJobExtended), (Bytes{2, 1, 3, 0, 0, 0x04, 0xD2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0,
                                           0x0E, 1, 0, 0, 0}));
  }
}

}  // namespace
}  // namespace items_test
