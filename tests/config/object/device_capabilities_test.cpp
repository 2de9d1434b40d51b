// Device capabilities of the sample printers, checked against the sample descriptions and the
// paper and source lists the object builds from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "config/devmode/devmode_layout.h"
#include "contracts/config/device_capabilities.h"
#include "contracts/config/paper_records.h"
#include "config/qmd/qmd_description.h"
#include "config/options/private_block_layout.h"
#include "tests/config/object/config_fixture.h"

namespace config_test {
namespace {

// The DWORD form of -1, which DeviceCapabilities gives for a capability it does not answer. It
// differs from 0, which is a real answer such as an empty list.
inline constexpr DWORD kNone = 0xFFFFFFFF;
// Every parameterised test below runs once for each of these descriptions, so expected values are
// read from the description and not written as constants where models may differ.
const char* const kModels[] = {"KYQ2048.QMD", "KYQ2065.QMD", "KYQ2072.QMD", "KYQ2081.QMD"};

// Compares each answer with the object's own description and lists. The helpers read those lists
// directly, so the expectation does not pass through the code under test.
class DeviceCapabilitiesTest : public ConfigObjectTest, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    // The linked module has to be chosen before Create(), as the object is built around it. A
    // failed assertion in SetUp keeps the test body from running with null pointers.
    UseLinkedModule();
    ASSERT_NE(Create(GetParam()), nullptr);
    d = iface->GetDescription(iface);
    ASSERT_NE(d, nullptr);
  }
  // With no output buffer the call only reports how many entries there are, so tests ask once for
  // the count and again with a buffer of that size.
  DWORD Ask(DWORD capability, void* out = nullptr) {
    return iface->DeviceCapabilities(iface, u"Office Printer", capability, out, nullptr);
  }
  std::vector<PaperRecord> Papers() {
    std::vector<PaperRecord> run;
    const PaperRecord* list = iface->GetPaperList(iface, 0);
    const DWORD count = iface->GetPaperListSize(iface, 0) / sizeof(PaperRecord);
    // The run ends at the first paper id below 1 or at the reported size, whichever comes first.
    // The end record is therefore not part of the result.
    for (DWORD i = 0; list != nullptr && i < count && list[i].paperId >= 1; ++i) run.push_back(list[i]);
    return run;
  }
  std::vector<PaperSourceRecord> Sources() {
    std::vector<PaperSourceRecord> run;
    const PaperSourceRecord* list = iface->GetSourceList(iface, 0);
    const DWORD count = iface->GetSourceListSize(iface, 0) / sizeof(PaperSourceRecord);
    // Sources end at the first empty name, unlike papers, which end by their id.
    for (DWORD i = 0; list != nullptr && i < count && list[i].name[0] != 0; ++i) run.push_back(list[i]);
    return run;
  }
  // Answers are arrays of fixed-width slots, so with 64 characters each, entry 2 starts at element
  // 128. The length is found by the terminator, which must lie within the slot or the text would
  // run on into the next one.
  static std::u16string Slot(const std::vector<char16_t>& all, size_t index, size_t chars) {
    const char16_t* p = all.data() + index * chars;
    return std::u16string(p, std::char_traits<char16_t>::length(p));
  }
  // Belongs to the object. A test that writes into it has to put the old contents back.
  PrinterDescription* d = nullptr;
};

TEST_P(DeviceCapabilitiesTest, IndexesOutsideTheTableAreNotAnswered) {
  for (DWORD c : {0u, 19u, 20u, 21u, 23u, 24u, 34u, 0x10000u + 34u}) EXPECT_EQ(Ask(c), kNone) << c;
  EXPECT_EQ(Ask(DC_ORIENTATION), 90u);
  EXPECT_EQ(Ask(DC_PRINTRATEUNIT), 1u);
  // An answered capability may well be 0: no dependent files is a count, not a refusal.
  EXPECT_EQ(Ask(DC_FILEDEPENDENCIES), 0u);
}

TEST_P(DeviceCapabilitiesTest, PaperListsFollowThePaperRecords) {
  const std::vector<PaperRecord> papers = Papers();
  ASSERT_FALSE(papers.empty());
  ASSERT_EQ(Ask(DC_PAPERS), papers.size());
  // One entry more than needed, filled with a marker, so that a write past the last id is noticed.
  std::vector<WORD> ids(papers.size() + 1, 0xEEEE);
  EXPECT_EQ(Ask(DC_PAPERS, ids.data()), papers.size());
  std::vector<LONG> sizes(2 * papers.size());
  EXPECT_EQ(Ask(DC_PAPERSIZE, sizes.data()), papers.size());
  // Filled with a visible character instead of zeros, so a name written without its terminator
  // does not look correct by accident.
  std::vector<char16_t> names(64 * papers.size(), u'?');
  EXPECT_EQ(Ask(DC_PAPERNAMES, names.data()), papers.size());
  // The minimum starts at its upper limit and the maximum at 0, the same values that an empty list
  // answers.
  DWORD minW = 32767, minL = 32767, maxW = 0, maxL = 0;
  for (size_t i = 0; i < papers.size(); ++i) {
    EXPECT_EQ(static_cast<SHORT>(ids[i]), papers[i].paperId);
    EXPECT_EQ(sizes[2 * i], papers[i].width);
    EXPECT_EQ(sizes[2 * i + 1], papers[i].length);
    std::u16string name(papers[i].name, std::char_traits<char16_t>::length(papers[i].name));
    // A paper name may use 32 characters, and the 64-character slot still leaves room for its
    // terminator.
    EXPECT_EQ(Slot(names, i, 64), name.substr(0, 32));
    // Extents are packed as two 16-bit halves, so each is held to 32767, the largest value a
    // signed half can carry.
    const DWORD w = std::min<DWORD>(static_cast<DWORD>(papers[i].width), 32767);
    const DWORD l = std::min<DWORD>(static_cast<DWORD>(papers[i].length), 32767);
    minW = std::min(minW, w), minL = std::min(minL, l), maxW = std::max(maxW, w), maxL = std::max(maxL, l);
  }
  EXPECT_EQ(ids[papers.size()], 0xEEEE);  // nothing written behind the answer
  // Width goes in the low half and length in the high half. The two are found separately and may
  // come from different papers.
  EXPECT_EQ(Ask(DC_MINEXTENT), minW | (minL << 16));
  EXPECT_EQ(Ask(DC_MAXEXTENT), maxW | (maxL << 16));
}

TEST_P(DeviceCapabilitiesTest, SourcesGiveIdsAndNamesCutToTheirSlot) {
  const std::vector<PaperSourceRecord> sources = Sources();
  ASSERT_FALSE(sources.empty());
  const DWORD n = Ask(DC_BINS);
  // There may be more bins than records in the source list. The list's own sources come first, and
  // only those are compared.
  ASSERT_GE(n, sources.size());
  std::vector<WORD> ids(n);
  std::vector<char16_t> names(24 * n, u'?');
  EXPECT_EQ(Ask(DC_BINS, ids.data()), n);
  EXPECT_EQ(Ask(DC_BINNAMES, names.data()), n);
  for (size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(static_cast<SHORT>(ids[i]), sources[i].sourceId);
    std::u16string name(sources[i].name, std::char_traits<char16_t>::length(sources[i].name));
    // The slot has 24 characters, so a longer source name is cut to 23 and the last place goes to
    // the terminator.
    EXPECT_EQ(Slot(names, i, 24), name.substr(0, 23));
  }
}

TEST_P(DeviceCapabilitiesTest, MediaReadyNamesEachHeldPaperOnce) {
  const std::vector<PaperSourceRecord> sources = Sources();
  const std::vector<PaperRecord> papers = Papers();
  std::vector<std::u16string> expected;
  std::vector<SHORT> seen;
  for (const PaperSourceRecord& s : sources) {
    // These three sources are left out whatever paper they name.
    if (s.sourceId == 7 || s.sourceId == 270 || s.sourceId == 500) continue;
    auto paper = std::find_if(papers.begin(), papers.end(), [&](const PaperRecord& p) { return p.paperId == s.value2; });
    // A source whose paper is not in the list adds nothing, and a paper held by two sources is
    // named once, in the order of its first source.
    if (paper == papers.end() || std::find(seen.begin(), seen.end(), s.value2) != seen.end()) continue;
    seen.push_back(s.value2);
    std::u16string name(paper->name, std::char_traits<char16_t>::length(paper->name));
    // A name that would fill 32 characters without a terminator becomes an empty entry, but it
    // still counts.
    expected.push_back(name.size() >= 32 ? u"" : name);
  }
  ASSERT_EQ(Ask(DC_MEDIAREADY), expected.size());
  // The additional slot keeps the buffer pointer non-null even when no paper is expected; a null
  // pointer would turn the call into a count query.
  std::vector<char16_t> names(64 * (expected.size() + 1));
  EXPECT_EQ(Ask(DC_MEDIAREADY, names.data()), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Slot(names, i, 64), expected[i]);
}

TEST_P(DeviceCapabilitiesTest, DescriptionValuesAndDevmodeFields) {
  std::vector<LONG> resolutions(2 * (d->device.resolutions.count + 1));
  ASSERT_EQ(Ask(DC_ENUMRESOLUTIONS, resolutions.data()), d->device.resolutions.count);
  for (WORD i = 0; i < d->device.resolutions.count; ++i) {
    // Each resolution is written as a horizontal and vertical pair, and both halves hold the same
    // value.
    EXPECT_EQ(resolutions[2 * i], static_cast<SHORT>(d->device.resolutions.items[i].dotsPerInch));
    EXPECT_EQ(resolutions[2 * i + 1], resolutions[2 * i]);
  }
  EXPECT_EQ(Ask(DC_COPIES), d->device.misc182[0]);
  EXPECT_EQ(Ask(DC_TRUETYPE), d->supplement.number1A4 != 0 ? d->supplement.number1A4 : 5u);
  EXPECT_EQ(Ask(DC_PRINTRATE), static_cast<DWORD>(d->device.classNumber));
  EXPECT_EQ(Ask(DC_PRINTRATEPPM), static_cast<DWORD>(d->device.classNumber));
  EXPECT_EQ(Ask(DC_PRINTERMEM), d->device.pair120[0]);
  EXPECT_EQ(Ask(DC_COLORDEVICE), d->device.colorState != 0 ? 1u : 0u);
  // Duplex and stapling are the model module's answers: they follow the installed options of the
  // device options (the default record installs no finisher, so nothing staples).
  const BYTE* options = iface->GetDeviceOptions(iface);
  ASSERT_NE(options, nullptr);
  // The word at 12 of the device options is the offset of the module's own block, which holds the
  // installed options.
  const BYTE* block = options + DM_LoadU16(options + 12);
  const DWORD duplexWord = d->device.finishing.states[QMD_FIN_DUPLEX];
  // State 0 means no duplex and state 1 leaves it to the lowest bit of the option word; with other
  // states duplex is always reported.
  EXPECT_EQ(Ask(DC_DUPLEX), duplexWord == 0 ? 0u : duplexWord == 1 ? (GetPrivateField(block, private_field::OptionWordB) & 1) : 1u);
  EXPECT_EQ(Ask(DC_COLLATE), d->device.finishing.states[QMD_FIN_HANDLING] != 0 ? 1u : 0u);
  // Checked first, because the expected 0 for stapling holds only while no finisher is installed.
  ASSERT_EQ(GetPrivateField(block, private_field::FinisherCode), 0u);
  EXPECT_EQ(Ask(DC_STAPLE), 0u);

  const DEVMODEW* current = iface->GetDevmode(iface, CFGDM_Current);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(Ask(DC_FIELDS), current->dmFields);
  EXPECT_EQ(Ask(DC_SIZE), current->dmSize);
  EXPECT_EQ(Ask(DC_VERSION), current->dmSpecVersion);
  EXPECT_EQ(Ask(DC_DRIVER), current->dmDriverVersion);
  // The extra size is taken from the exported form, whose public part is 220 bytes, and not from
  // the internal devmode.
  EXPECT_EQ(Ask(DC_EXTRA), iface->GetExportDevmodeSize(iface) - 220);

  // Seven values are written. The eighth entry stays 0 and shows that the call stopped there.
  DWORD nup[8] = {};
  EXPECT_EQ(Ask(DC_NUP), 7u);
  EXPECT_EQ(Ask(DC_NUP, nup), 7u);
  const DWORD expected[] = {1, 2, 4, 6, 8, 9, 16, 0};
  EXPECT_EQ(0, std::memcmp(nup, expected, sizeof nup));
}

TEST_P(DeviceCapabilitiesTest, PersonalityFitsItsSlotWhateverTheDescriptionHolds) {
  // The test overwrites the object's own description, so the original text is kept and restored at
  // the end.
  char saved[sizeof d->supplement.ansiText];
  std::memcpy(saved, d->supplement.ansiText, sizeof saved);
  std::memset(d->supplement.ansiText, 'P', sizeof d->supplement.ansiText);  // 64 bytes, no terminator
  char16_t slot[33];
  std::fill(std::begin(slot), std::end(slot), u'#');
  EXPECT_EQ(Ask(DC_PERSONALITY, slot), 1u);
  // With no terminator in the source, the copy must stop by itself: 31 characters and a terminator
  // fill the 32-character slot.
  EXPECT_EQ(std::u16string(slot), std::u16string(31, u'P'));
  EXPECT_EQ(slot[32], u'#');  // the 32-character slot is not overrun
  // Six bytes include the terminator, so the letters P left behind it must not show up in the
  // answer.
  std::memcpy(d->supplement.ansiText, "PCLXL", 6);
  EXPECT_EQ(Ask(DC_PERSONALITY, slot), 1u);
  EXPECT_EQ(std::u16string(slot), u"PCLXL");
  std::memcpy(d->supplement.ansiText, saved, sizeof saved);
}

INSTANTIATE_TEST_SUITE_P(SampleModels, DeviceCapabilitiesTest, testing::ValuesIn(kModels));

// Paper records the test sets itself: extents, name cuts and media-ready names.
class DeviceCapabilitiesListTest : public ConfigObjectTest {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    UseLinkedModule();
    ASSERT_NE(Create(), nullptr);
    list = iface->GetPaperList(iface, 0);
    count = iface->GetPaperListSize(iface, 0) / sizeof(PaperRecord);
    ASSERT_GE(count, 3u);
    // The object's list is emptied in place. A zeroed record has paper id 0 and so ends the list,
    // which means tests must fill it from index 0 without gaps.
    for (DWORD i = 0; i < count; ++i) list[i] = PaperRecord{};
  }
  // The name is copied without its terminator and relies on the zeroed record for it, so it must
  // be shorter than the record's name array. The index must be below count.
  void SetPaper(DWORD i, SHORT id, LONG w, LONG l, const char16_t* name) {
    list[i].kind = 1;
    list[i].paperId = id;
    list[i].width = w;
    list[i].length = l;
    std::char_traits<char16_t>::copy(list[i].name, name, std::char_traits<char16_t>::length(name));
  }
  DWORD Ask(DWORD capability, void* out = nullptr) {
    return iface->DeviceCapabilities(iface, nullptr, capability, out, nullptr);
  }
  PaperRecord* list = nullptr;
  DWORD count = 0;
};

TEST_F(DeviceCapabilitiesListTest, ExtentsArePackedAndLimited) {
  SetPaper(0, 9, 2100, 2970, u"A4");
  SetPaper(1, 11, 1480, 2100, u"A5");
  // A5 is smaller in both directions, so both halves come from it: width 1480 low, length 2100
  // high.
  EXPECT_EQ(Ask(DC_MINEXTENT), 1480u | (2100u << 16));
  // The width of 40000 is reported as 32767, while the length of 3000 fits and simply replaces
  // 2970 as the maximum.
  SetPaper(2, 20, 40000, 3000, u"Banner");
  EXPECT_EQ(Ask(DC_MAXEXTENT), 32767u | (3000u << 16));
  EXPECT_EQ(Ask(DC_PAPERS), 3u);
  list[0].paperId = 0;  // the list ends at its first record
  EXPECT_EQ(Ask(DC_PAPERS), 0u);
  EXPECT_EQ(Ask(DC_PAPERSIZE), 0u);
  EXPECT_EQ(Ask(DC_PAPERNAMES), 0u);
  EXPECT_EQ(Ask(DC_MINEXTENT), 32767u | (32767u << 16));
  EXPECT_EQ(Ask(DC_MAXEXTENT), 0u);
}

// Two queries treat the same 40-character name differently: the paper names cut it to 32
// characters, the media-ready names leave it empty.
TEST_F(DeviceCapabilitiesListTest, LongPaperNamesAreCutOrLeftEmpty) {
  const std::u16string forty(40, u'N');
  SetPaper(0, 9, 2100, 2970, forty.c_str());
  char16_t names[64 * 2];
  ASSERT_EQ(Ask(DC_PAPERNAMES, names), 1u);
  EXPECT_EQ(std::u16string(names), forty.substr(0, 32));

  PaperSourceRecord* sources = iface->GetSourceList(iface, 0);
  const DWORD sourceCount = iface->GetSourceListSize(iface, 0) / sizeof(PaperSourceRecord);
  ASSERT_GE(sourceCount, 3u);
  // The source list is cleared as well, so only the two trays set below can contribute a name.
  for (DWORD i = 0; i < sourceCount; ++i) sources[i] = PaperSourceRecord{};
  for (DWORD i = 0; i < 2; ++i) {
    std::char_traits<char16_t>::copy(sources[i].name, u"Tray", 4);
    sources[i].sourceId = static_cast<SHORT>(260 + i);
    sources[i].value2 = 9;
  }
  char16_t ready[64 * 3];
  std::fill(std::begin(ready), std::end(ready), u'#');
  ASSERT_EQ(Ask(DC_MEDIAREADY, ready), 1u);  // two sources holding the same paper: one name
  EXPECT_EQ(ready[0], 0);                     // a name of 32 or more characters is written empty
}

}  // namespace
}  // namespace config_test
