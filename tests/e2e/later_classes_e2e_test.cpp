// Jobs on the sample models of the model classes 55 and 58 to 81, printed end to end through the
// driver by the xlprint host and decoded: each class's operations table reaches the job stream,
// and finishing, covers, booklets and perfect binding reach their items.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "encoding/jobattr/jpk_items.h"
#include "plat/eventlog.h"
#include "plat/kernel_control.h"
#include "plat/path_translation.h"
#include "support/rendering/rendered_pages.h"
#include "support/xlstream/xl_job_view.h"
#include "tools/xldump/xl_decoder.h"
#include "tools/xldump/xl_listing.h"
#include "tools/xlprint/print_job.h"
#include "tools/xlprint/sample_job.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Model {
  uint32_t id;
  uint32_t modelClass;
  bool packetFramed;
};

// The sample descriptions of these classes, one a class.
constexpr Model kModels[] = {
    {2047, 55, true}, {2064, 58, false}, {2070, 59, true}, {2076, 61, true}, {2077, 62, true}, {2065, 65, true},
    {2084, 66, true}, {2086, 67, true},  {2066, 68, true}, {2073, 69, true}, {2090, 70, true}, {2087, 71, true},
    {2092, 73, false}, {2091, 74, true}, {2095, 75, true}, {2093, 76, true}, {2069, 77, true}, {2097, 78, true},
    {2098, 79, true}, {2096, 80, true}, {2099, 81, true},
};

const Model& ModelOfClass(uint32_t modelClass) {
  for (const Model& m : kModels) {
    if (m.modelClass == modelClass) return m;
  }
  ADD_FAILURE() << "no sample model of class " << modelClass;
  return kModels[0];
}

class LaterClasses : public ::testing::Test {
 protected:
  // The two-page packet job of the e2e jobs, or the host's sample, on `model` with `settings`;
  // every job is checked strictly, with the departures held to the model.
  // `renders`: the job takes no departure the interpreter refuses (the class's own size codes).
  static xlstream::JobView Print(const Model& model, const std::vector<PrintSetting>& settings, bool sample = false,
                                 bool renders = true) {
    JobDescription job;
    std::string error;
    if (sample) {
      EXPECT_TRUE(ParseJobDescription(SampleJobText(), "sample", "", &job, &error)) << error;
    } else {
      std::ifstream in(std::string(XL_E2E_JOBS) + "/packet_page.job");
      std::stringstream text;
      text << in.rdbuf();
      EXPECT_TRUE(ParseJobDescription(text.str(), "packet_page.job", XL_E2E_JOBS, &job, &error)) << error;
    }
    PrintRequest request;
    request.host.driverDir = DefaultDriverDirectory();
    request.host.printerName = u"later classes";
    request.host.dataFile = XlUtf16FromUtf8("KYQ" + std::to_string(model.id) + ".QMD");
    request.settings = settings;
    request.play.skipRefused = sample;
    PrintOutcome outcome;
    EXPECT_TRUE(PrintJobThroughDriver(request, job, &outcome, &error)) << error;
    xldump::DecodeOptions options;
    options.model = model.id;
    options.requireCompleteJob = true;
    EXPECT_EQ(xldump::FormatErrors(xldump::Decode(outcome.bytes, options)), "") << model.id;
    if (renders) rendering::ExpectRendersCleanly(outcome.bytes, std::to_string(model.id));
    return xlstream::JobView(outcome.bytes);
  }

  static Bytes Value(const xlstream::JobView& view, uint16_t id) {
    const xldump::PacketAttribute* a = view.packetAttribute(id);
    return a != nullptr ? a->value : Bytes{};
  }
};

// Every sample model prints the sample job; the PJL-framed classes wrap it in their job header
// and send no packet, the packet-framed ones frame it in packets.
TEST_F(LaterClasses, EverySampleModelPrintsTheSampleJob) {
  for (const Model& m : kModels) {
    SCOPED_TRACE(m.id);
    const xlstream::JobView view = Print(m, {}, true);
    ASSERT_TRUE(view.ok()) << view.errorText();
    EXPECT_EQ(view.count("BeginPage"), 2u);
    if (m.packetFramed) {
      EXPECT_FALSE(view.packets().empty());
      EXPECT_EQ(view.findPjl("@PJL ENTER LANGUAGE=PCLXL"), nullptr);
    } else {
      EXPECT_TRUE(view.packets().empty());
      EXPECT_NE(view.findPjl("@PJL ENTER LANGUAGE=PCLXL"), nullptr);
    }
  }
}

// The page-size descriptor (PageSizeDescriptor) goes out where the class's table holds it
// and the model's capabilities name it: the feature word that these models' classes fill at
// option level 2. The QUILLPRINT line of the classes that write it (class 73 here) follows the
// capability word those classes set.
TEST_F(LaterClasses, ThePageSizeDescriptorAndTheQuillPrintLineFollowTheWordsTheClassesSet) {
  for (uint32_t id : {2084u, 2091u, 2093u, 2069u, 2098u, 2099u, 2065u}) {
    SCOPED_TRACE(id);
    const Model* model = nullptr;
    for (const Model& m : kModels)
      if (m.id == id) model = &m;
    ASSERT_NE(model, nullptr);
    const xlstream::JobView view = Print(*model, {{"option-level", "2"}});
    ASSERT_TRUE(view.ok()) << view.errorText();
    EXPECT_EQ(Value(view, jpk_attribute::PageSizeDescriptor), (Bytes{1, 7, 9, 3}));
  }
  const xlstream::JobView quill = Print(ModelOfClass(73), {});
  ASSERT_TRUE(quill.ok()) << quill.errorText();
  EXPECT_NE(quill.findPjl("@PJL COMMENT KYRPJL SET QUILLPRINT=GENERICOFF"), nullptr);
}

// Statement paper goes to BeginPage as the class's own 16-bit size code, a departure the strict
// check allows on these models; an interpreter that knows only the published size names refuses
// it or prints no page, so this job is not rendered.
TEST_F(LaterClasses, TheClassesOwnSizeCodesPassTheStrictCheck) {
  for (const Model& m : kModels) {
    SCOPED_TRACE(m.id);
    const xlstream::JobView view = Print(m, {{"paper", "Statement"}}, false, false);
    ASSERT_TRUE(view.ok()) << view.errorText();
    const auto* page = view.first("BeginPage");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(xlstream::HasAttr(*page, "MediaSize"));
  }
}

// The PJL-framed classes 58 and 73 write their job-ticket lines from their own tables: the
// trimming and slip-sheet lines only in class 58, the shift-number line only in class 73; both
// write the booklet line of the job.
TEST_F(LaterClasses, PjlFramedClassesWriteTheLinesOfTheirTables) {
  struct Expect {
    uint32_t modelClass;
    bool trimming;
    bool shiftNumber;
  };
  for (const Expect& e : {Expect{58, true, false}, Expect{73, false, true}}) {
    const Model& m = ModelOfClass(e.modelClass);
    SCOPED_TRACE(m.id);
    const xlstream::JobView view = Print(m, {{"booklet", "on"}});
    ASSERT_TRUE(view.ok()) << view.errorText();
    const std::string ticket = "@PJL COMMENT KYRPJL SET ";
    EXPECT_NE(view.findPjl(ticket + "BOOKLET=GENERICON"), nullptr);
    EXPECT_EQ(view.findPjl(ticket + "TRIMMING=") != nullptr, e.trimming);
    EXPECT_EQ(view.findPjl(ticket + "SLIPSHEET=") != nullptr, e.trimming);
    EXPECT_EQ(view.findPjl(ticket + "SHIFTNUMBER=") != nullptr, e.shiftNumber);
  }
}

// The job's medium, the interleave item and the resolution item each come from the variant the
// class's table holds: the single-code medium (JobMediaDescriptor) and the older interleave item
// (PaperSource) in classes 59, 67, 70, 71, 78 and 80, the two-code medium (JobMediaType) and the
// media-spec interleave item (InterleaveSource) in the others; classes 65 to 81 but 67, 70, 71
// and 78 send the resolution pair.
TEST_F(LaterClasses, EachClassSendsTheMediaItemsOfItsTable) {
  struct Expect {
    uint32_t modelClass;
    bool singleCodeMedium;
    bool olderInterleave;  // PaperSource; else InterleaveSource when the class has one, see below
    bool mediaSpecInterleave;
    bool resolutionPair;
  };
  const Expect cases[] = {
      {59, true, true, false, false},  {61, false, false, true, false}, {62, false, false, true, false},
      {65, false, false, true, true},  {66, false, false, true, true},  {67, true, false, false, false},
      {68, false, false, true, true},  {69, false, false, true, true},  {70, true, false, false, false},
      {71, true, false, false, false}, {74, false, false, true, false}, {75, false, false, true, true},
      {76, false, false, true, true},  {77, false, false, true, true},  {78, true, true, false, false},
      {79, false, false, true, true},  {80, true, false, false, true},  {81, false, false, true, true},
  };
  for (const Expect& e : cases) {
    const Model& m = ModelOfClass(e.modelClass);
    SCOPED_TRACE(m.id);
    const xlstream::JobView view = Print(m, {});
    ASSERT_TRUE(view.ok()) << view.errorText();
    EXPECT_EQ(view.packetAttribute(jpk_attribute::JobMediaDescriptor) != nullptr, e.singleCodeMedium);
    EXPECT_EQ(view.packetAttribute(jpk_attribute::JobMediaType) != nullptr, !e.singleCodeMedium);
    EXPECT_EQ(view.packetAttribute(jpk_attribute::PaperSource) != nullptr, e.olderInterleave);
    EXPECT_EQ(view.packetAttribute(jpk_attribute::InterleaveSource) != nullptr, e.mediaSpecInterleave);
    const Bytes resolution = Value(view, jpk_attribute::Resolution);
    if (e.resolutionPair) {
      ASSERT_EQ(resolution.size(), 5u);
      EXPECT_EQ(resolution[0], 8);  // an explicit pair follows
    }
  }
}

// Class 55 at device level 5 and above describes the perfect binder's media in the newer records
// (BodyMedium and CoverSheet) and, above level 6, sends its trim and cover adjustments; at level 4 and
// below the older records (0x3B and 0x3A) go instead. The binder and the inserter that feeds
// its covers are installed (accessory bits 0x100 and 0x80): without them the merge of the job's
// devmode turns perfect binding off and takes the cover medium back.
TEST_F(LaterClasses, PerfectBindingOnClass55FollowsTheDeviceLevel) {
  const Model& m = ModelOfClass(55);
  const std::vector<PrintSetting> binding = {{"device-option", "AccessoryFlags=384"},
                                             {"perfect-binding", "on"},
                                             {"module-setting", "CoverSpine=2"},
                                             {"module-setting", "CoverLaidOut=3"},
                                             {"module-setting", "CoverSheetSource=404"},
                                             {"module-setting", "TrimPositionAdjust=51"},  // the most the dialog keeps
                                             {"module-setting", "TrimAngleTop=-102"}};
  auto at = [&](const char* level) {
    std::vector<PrintSetting> s = binding;
    s.push_back({"option-level", level});
    return Print(m, s);
  };
  const xlstream::JobView newer = at("7");
  ASSERT_TRUE(newer.ok()) << newer.errorText();
  EXPECT_NE(newer.packetAttribute(jpk_attribute::BodyMedium), nullptr);
  const Bytes cover = Value(newer, jpk_attribute::CoverSheet);
  ASSERT_EQ(cover.size(), 30u);
  EXPECT_EQ(Bytes(cover.begin(), cover.begin() + 4), (Bytes{1, 1, 1, 0xB8}));  // both spine flags, the inserter
  EXPECT_EQ(Bytes(cover.end() - 3, cover.end()), (Bytes{1, 4, 3}));           // laid out on both sides, image
  EXPECT_EQ(Value(newer, jpk_attribute::TrimShift), (Bytes{0, 50, 0xFF, 0xCE, 0x7F, 0xFF, 3}));    // the trim adjustment, held to 50
  EXPECT_EQ(Value(newer, jpk_attribute::TrimAngles), (Bytes{0xFF, 0x9C, 0, 0, 0, 0, 3}));          // the top angle, held to -100
  EXPECT_EQ(newer.packetAttribute(jpk_attribute::BindingBodyMedium), nullptr);

  const xlstream::JobView older = at("3");
  ASSERT_TRUE(older.ok()) << older.errorText();
  EXPECT_EQ(older.packetAttribute(jpk_attribute::BodyMedium), nullptr);
  EXPECT_EQ(older.packetAttribute(jpk_attribute::CoverSheet), nullptr);
  EXPECT_NE(older.packetAttribute(jpk_attribute::BindingBodyMedium), nullptr);
  const Bytes olderCover = Value(older, jpk_attribute::BindingCoverSheet);
  ASSERT_EQ(olderCover.size(), 19u);
  EXPECT_EQ(Bytes(olderCover.begin(), olderCover.begin() + 6), (Bytes{1, 1, 1, 0xB8, 8, 0xFE}));
  EXPECT_EQ(older.packetAttribute(jpk_attribute::CoverAdjust), nullptr) << "no adjustments at this level";
}

// A module setting outside the range the driver accepts makes it refuse the job's own settings:
// the job prints with the defaults (no perfect binding), and the event log says so; a job whose
// settings all pass writes no such event.
TEST_F(LaterClasses, RefusedModuleSettingsAreReported) {
  const Model& m = ModelOfClass(55);
  auto print = [&](const char* trim) {
    XlClearRecordedEvents();
    const xlstream::JobView view = Print(m, {{"device-option", "AccessoryFlags=384"},
                                             {"option-level", "7"},
                                             {"perfect-binding", "on"},
                                             {"module-setting", std::string("TrimPositionAdjust=") + trim}});
    size_t warnings = 0;
    for (const XlRecordedEvent& e : XlRecordedEvents())
      if (e.type == EVENTLOG_WARNING_TYPE && e.source == u"KyrelPrinterDriver3") ++warnings;
    return std::make_pair(view.packetAttribute(jpk_attribute::BodyMedium) != nullptr, warnings);
  };
  const auto kept = print("51");
  EXPECT_TRUE(kept.first);
  EXPECT_EQ(kept.second, 0u);
  const auto refused = print("80");
  EXPECT_FALSE(refused.first) << "the defaults have no perfect binding";
  EXPECT_GE(refused.second, 1u);
}

// A booklet with a gutter and both covers, and a stapled job, on a class-77 printer with its
// inserters and a stapling finisher installed (accessory bit 0x1, finisher code 0x2E): the merge
// keeps inserter sources and stapling only then.
TEST_F(LaterClasses, BookletFinishingAndCoversOnClass77) {
  const Model& m = ModelOfClass(77);
  const xlstream::JobView view = Print(m, {{"device-option", "AccessoryFlags=1"},
                                           {"booklet", "on"},
                                           {"module-setting", "GutterFlags=22"},  // wanted, on, per sheet
                                           {"module-setting", "GutterValue=12"},
                                           {"module-setting", "InsertFlags=3"},
                                           {"module-setting", "FrontCoverMode=1"},
                                           {"module-setting", "FrontCoverSource=402"},
                                           {"module-setting", "BackCoverMode=2"},
                                           {"module-setting", "BackCoverSource=403"}});
  ASSERT_TRUE(view.ok()) << view.errorText();
  EXPECT_EQ(Value(view, jpk_attribute::LayoutKind), Bytes{3}) << "booklet layout";
  EXPECT_EQ(Value(view, jpk_attribute::GutterShift), (Bytes{2, 0, 0, 0, 15, 2})) << "gutter per sheet, in steps of 5";
  EXPECT_EQ(Value(view, jpk_attribute::BookletSwitch).size(), 1u) << "the booklet switch";
  const Bytes front = Value(view, jpk_attribute::FrontCoverSource);
  const Bytes back = Value(view, jpk_attribute::BackCoverSource);
  ASSERT_GE(front.size(), 3u);
  ASSERT_GE(back.size(), 3u);
  EXPECT_EQ(Bytes(front.begin(), front.begin() + 3), (Bytes{2, 2, 0xB5}));
  EXPECT_EQ(Bytes(back.begin(), back.begin() + 3), (Bytes{3, 2, 0xB5}));  // printed on its back, first inserter

  // Two staples on the left: one finishing record.
  const xlstream::JobView stapled = Print(m, {{"device-option", "FinisherCode=46"}, {"staple", "12"}});
  EXPECT_EQ(Value(stapled, jpk_attribute::FinishingList), (Bytes{1, 12, 103, 0, 211}));

  const xlstream::JobView plain = Print(m, {});
  EXPECT_EQ(Value(plain, jpk_attribute::LayoutKind), Bytes{2});
  EXPECT_EQ(plain.packetAttribute(jpk_attribute::GutterShift), nullptr);
  EXPECT_EQ(plain.packetAttribute(jpk_attribute::BookletSwitch), nullptr);
}

// The front and back cover items of the class's own cover operation, on the class-65 sample too,
// with the inserters installed (accessory bit 0x1 beside the model's own 0x200).
TEST_F(LaterClasses, CoversReachTheirItemsOnClass65) {
  const xlstream::JobView view = Print(ModelOfClass(65), {{"device-option", "AccessoryFlags=513"},
                                                          {"module-setting", "InsertFlags=3"},
                                                          {"module-setting", "FrontCoverMode=3"},
                                                          {"module-setting", "FrontCoverSource=1"},
                                                          {"module-setting", "BackCoverMode=1"},
                                                          {"module-setting", "BackCoverSource=404"}});
  ASSERT_TRUE(view.ok()) << view.errorText();
  const Bytes front = Value(view, jpk_attribute::FrontCoverSource);
  const Bytes back = Value(view, jpk_attribute::BackCoverSource);
  ASSERT_GE(front.size(), 3u);
  ASSERT_GE(back.size(), 3u);
  // Both sides printed (position 4) from the upper tray (its tray code 101); the back printed on
  // its front side (position 3 on side 2) from the third inserter.
  EXPECT_EQ(Bytes(front.begin(), front.begin() + 3), (Bytes{2, 4, 101}));
  EXPECT_EQ(Bytes(back.begin(), back.begin() + 3), (Bytes{3, 3, 0xB6}));
}

// Class 78 sends its print-speed keywords, each in a packet of its own and once.
TEST_F(LaterClasses, SpeedLevelKeywordsOfClass78) {
  const xlstream::JobView view =
      Print(ModelOfClass(78), {{"module-setting", "PrintSpeedLevel=2"}, {"module-setting", "PrintSpeedLevel2=5"}});
  ASSERT_TRUE(view.ok()) << view.errorText();
  std::vector<std::vector<std::string>> keywords;
  for (const xldump::Packet& p : view.packets()) {
    if (p.opcode == 29) keywords.push_back(p.strings);
  }
  EXPECT_EQ(keywords, (std::vector<std::vector<std::string>>{{"PRINT-SP-LEVEL", "MODE2"}, {"PRINT-SP-LEVEL2", "OFF"}}));
}

}  // namespace
