/*
 * Checks what a configuration object offers without an installed printer: its two method tables,
 * the values taken from the module, its last-error word, description queries and sub-objects. A
 * test sets up the module double first, then calls Create, and looks at the result through the
 * public interface, through the host table or directly in the ConfigObject behind them. The
 * fixture destroys whatever iface holds at the end, so a test that makes a second object has to
 * destroy the first one itself.
 */
#include <cstring>

#include "config/devmode/devmode_layout.h"
#include "config/devmode/devmode_property.h"
#include "config/object/config_methods.h"
#include "config/object/config_tables.h"
#include "contracts/config/paper_records.h"
#include "plat/sync.h"
#include "tests/config/object/config_fixture.h"

namespace config_test {
namespace {

// The offset stored in a table is its byte distance from the start of the object. The config table
// lies at the start and holds 0, while the host table lies further in, and CFG_FromHost has to get
// back to the same object from there.
TEST_F(ConfigObjectTest, BothTablesFindTheirObject) {
  ASSERT_NE(Create(), nullptr);
  ConfigObject* o = object();
  EXPECT_EQ(iface->offset, 0u);
  EXPECT_EQ(o->host.offset, static_cast<DWORD_PTR>(reinterpret_cast<BYTE*>(&o->host) - reinterpret_cast<BYTE*>(o)));
  EXPECT_EQ(CFG_FromHost(&o->host), o);
  EXPECT_EQ(o->privateAreaOffset, 0u);
  EXPECT_EQ(HOST_GetObject(host(), HOSTGET_PrivateArea, nullptr), nullptr);
  // Every slot of both tables is filled.
  const auto* words = reinterpret_cast<void* const*>(iface);
  // The count starts at 1 because the word ahead of the methods is the offset, which is 0 in this
  // table and would fail the null check.
  for (DWORD i = 1; i <= kDriverConfigMethodCount; ++i) EXPECT_NE(words[i], nullptr) << "config slot " << i;
  const auto* hostWords = reinterpret_cast<void* const*>(&o->host);
  for (DWORD i = 1; i <= kHostInterfaceMethodCount; ++i) EXPECT_NE(hostWords[i], nullptr) << "host slot " << i;
}

// The module's form range is not taken over as it stands: 0 to 500 goes in, and the object ends up
// with paper ids 300 to 4000.
TEST_F(ConfigObjectTest, ModuleInformationIsStored) {
  module->formFirst = 0;
  module->formLast = 500;
  module->infoString = u"built for tests";
  ASSERT_NE(Create(), nullptr);
  ConfigObject* o = object();
  EXPECT_EQ(o->formPaperIdFirst, 300);
  EXPECT_EQ(o->formPaperIdLast, 4000);
  EXPECT_EQ(o->sectionMask, 0x0FFFFFFFu);
  // The devmode size is a sum: 1416 bytes of the driver's own blocks and 0x620 (1568) bytes of
  // module settings give 2984.
  EXPECT_EQ(iface->GetDevmodeSize(iface), 1416u + 0x620);
  EXPECT_EQ(o->deviceOptionsSize, 0x638u + 36);
  EXPECT_EQ(std::u16string(iface->GetDefaultSettingsName(iface)), u"Factory Settings");
  EXPECT_EQ(std::u16string(iface->GetInfoBlock(iface)), u"PCL6");
  EXPECT_EQ(std::u16string(iface->GetInfoString(iface)), u"built for tests");
  EXPECT_EQ(std::u16string(HOST_GetPrinterName(host())), u"Office Printer");
}

TEST_F(ConfigObjectTest, CreationFailures) {
  module->provideInfo = false;
  EXPECT_EQ(Create(), nullptr);
  // Calling UseModuleDouble again also undoes earlier settings. Without that, the refusal set for
  // one case would carry over and the last creation below could not succeed.
  UseModuleDouble().infoResult = false;
  EXPECT_EQ(Create(), nullptr);
  UseModuleDouble();
  ConfigCreateParams params{};
  params.printerName = u"";
  params.descriptionPath = u"";
  EXPECT_EQ(CFG_CreateConfigWith(&params, 1, config_test::CurrentModuleEntry()), nullptr);  // an empty description path
  params.descriptionPath = nullptr;
  // A null description path is accepted where an empty one is refused, so the two must not be
  // treated alike.
  DriverConfigInterface* unnamed = CFG_CreateConfigWith(&params, 1, config_test::CurrentModuleEntry());
  ASSERT_NE(unnamed, nullptr);  // an empty printer name is ignored
  EXPECT_EQ(CFG_FromConfig(unnamed)->printerName, nullptr);
  // The assignment inside the check is deliberate: it hands the object to the fixture, whose
  // TearDown then destroys it.
  EXPECT_EQ(iface = unnamed, unnamed);
}

TEST_F(ConfigObjectTest, PrivateAreaOnlyWhenTheModuleAsksForOne) {
  // Here the double offers slots 33 and 34 without asking for an area. Both slots must then read
  // as null, and destroying the object must not call the module's area cleanup.
  module->provideSlot33And34WithoutArea = true;
  ASSERT_NE(Create(), nullptr);
  EXPECT_EQ(CFG_ModuleSlot<ModuleProc>(object(), 33), nullptr);
  EXPECT_EQ(CFG_ModuleSlot<ModuleProc>(object(), 34), nullptr);
  CFG_DestroyConfig(iface);
  // Clearing iface keeps TearDown from destroying the same object twice should the next creation
  // stop the test early.
  iface = nullptr;
  EXPECT_EQ(module->termAreaCalls, 0);

  module->providePrivateArea = true;
  ASSERT_NE(Create(), nullptr);
  EXPECT_EQ(module->initAreaCalls, 1);
  // The area begins directly behind the object, so its offset equals the object's size. An offset
  // of 0 means there is no area, as the first test shows.
  EXPECT_EQ(object()->privateAreaOffset, sizeof(ConfigObject));
  EXPECT_EQ(HOST_GetObject(host(), HOSTGET_PrivateArea, nullptr), reinterpret_cast<BYTE*>(object()) + sizeof(ConfigObject));
  CFG_DestroyConfig(iface);
  iface = nullptr;
  EXPECT_EQ(module->termAreaCalls, 1);
}

TEST_F(ConfigObjectTest, LibraryDefaultsFillEveryModuleSlotTheModuleLeaves) {
  ASSERT_NE(Create(), nullptr);
  ConfigObject* o = object();
  EXPECT_EQ(CFG_ModuleSlot<void*>(o, 51), reinterpret_cast<void*>(o->host.DefBuildPaperList));
  EXPECT_EQ(CFG_ModuleSlot<void*>(o, 52), reinterpret_cast<void*>(o->host.DefNewSourceList));
  EXPECT_EQ(CFG_ModuleSlot<void*>(o, 56), reinterpret_cast<void*>(o->host.DefMonoFixup));
  EXPECT_EQ(CFG_ModuleSlot<void*>(o, 58), reinterpret_cast<void*>(o->host.DefMergePublicFields));
  // Slot 3 has no library default and stays null, so code that calls a module slot cannot assume
  // that it is filled.
  EXPECT_EQ(CFG_ModuleSlot<void*>(o, 3), nullptr);
  // The paper-source list of the default slot is the end record alone.
  EXPECT_EQ(iface->GetSourceListSize(iface, 0), 100u);
  ASSERT_NE(iface->GetSourceList(iface, 0), nullptr);
  EXPECT_EQ(iface->GetSourceList(iface, 0)->sourceId, 0);
  EXPECT_EQ(iface->CallModuleSlot30(iface, u"Arial"), 0u);
}

// The last-error methods, as one sequence of (method, thread error before, word before) cases.
struct LastErrorCase {
  // The name becomes the suffix of the generated test name, so it must be unique and made of
  // letters, digits or underscores.
  const char* name;
  void (*call)(DriverConfigInterface*);
  DWORD threadBefore;
  DWORD wordBefore;
  DWORD threadAfter;
  DWORD wordAfter;
};
class LastError : public ConfigObjectTest, public testing::WithParamInterface<LastErrorCase> {};
TEST_P(LastError, Effect) {
  const LastErrorCase& c = GetParam();
  ASSERT_NE(Create(), nullptr);
  object()->lastError = c.wordBefore;
  // Both errors are planted after creation, the thread's last, so that nothing done while creating
  // the object can change them before the call.
  SetLastError(c.threadBefore);
  c.call(iface);
  // The thread error is read first after the call, because other calls in between could overwrite
  // it.
  EXPECT_EQ(GetLastError(), c.threadAfter);
  EXPECT_EQ(object()->lastError, c.wordAfter);
}
// Storing takes the thread's code only while the object's word is 0: with thread 5, a word of 0
// becomes 5 but a word of 8 stays. Restoring hands the word to the thread only while the thread's
// code is 0, yet clears the word either way, so 122 is dropped when the thread already holds 6.
const LastErrorCase kLastError[] = {
    {"SetStoresAndSets", [](DriverConfigInterface* i) { i->SetLastError(i, 87); }, 0, 0, 87, 87},
    {"StoreKeepsThreadCode", [](DriverConfigInterface* i) { i->StoreLastError(i); }, 5, 0, 5, 5},
    {"StoreKeepsOwnWord", [](DriverConfigInterface* i) { i->StoreLastError(i); }, 5, 8, 5, 8},
    {"RestoreHandsBack", [](DriverConfigInterface* i) { i->RestoreLastError(i); }, 0, 122, 122, 0},
    {"RestoreKeepsThreadCode", [](DriverConfigInterface* i) { i->RestoreLastError(i); }, 6, 122, 6, 0},
    {"Clear", [](DriverConfigInterface* i) { i->ClearLastError(i); }, 3, 9, 3, 0},
    {"HostSet", [](DriverConfigInterface* i) { HostInterface* h = &CFG_FromConfig(i)->host; h->SetLastError(h, 13); },
     0, 0, 13, 13},
};
INSTANTIATE_TEST_SUITE_P(Cases, LastError, testing::ValuesIn(kLastError),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigObjectTest, GetLastErrorPrefersTheObjectsWordAndCopies) {
  ASSERT_NE(Create(), nullptr);
  SetLastError(5);
  EXPECT_EQ(iface->GetLastError(iface), 5u);
  object()->lastError = 63;
  EXPECT_EQ(iface->GetLastError(iface), 63u);
  EXPECT_EQ(host()->GetLastError(host()), 63u);
  // The first object is kept in a local because Create overwrites iface. From here on object()
  // means the second one.
  DriverConfigInterface* first = iface;
  iface = nullptr;
  ASSERT_NE(Create("KYQ2081.QMD"), nullptr);
  first->CopyLastError(first, iface);
  EXPECT_EQ(object()->lastError, 63u);
  CFG_DestroyConfig(first);
}

TEST_F(ConfigObjectTest, DescriptionQueriesFollowTheSizeProtocol) {
  ASSERT_NE(Create(), nullptr);
  EXPECT_EQ(iface->GetDescProperty(iface, 0x1000001), 2048u);
  EXPECT_EQ(HOST_GetModelId(host()), 2048u);
  DWORD needed = 0;
  EXPECT_TRUE(iface->GetDescInfo(iface, 1, nullptr, 0, &needed));
  EXPECT_EQ(needed, 2u);
  WORD paper = 0;
  ASSERT_TRUE(iface->GetDescInfo(iface, 1, &paper, 2, &needed));
  EXPECT_EQ(paper, 9);
  DWORD count = 0;
  needed = 0;
  // Asking for the size succeeds for GetDescInfo but returns FALSE for GetDescList, which still
  // fills in both outputs: 14 records of 156 bytes make 2184.
  EXPECT_FALSE(iface->GetDescList(iface, 1, 0, nullptr, 0, &needed, &count));
  EXPECT_EQ(needed, count * 156);
  EXPECT_EQ(count, 14u);
  DWORD feature = 7;
  EXPECT_FALSE(iface->GetDescFeature(iface, 2, nullptr));
  EXPECT_TRUE(iface->GetDescFeature(iface, 2, &feature));
  EXPECT_EQ(feature, 0u);
}

// A description file that cannot be found does not stop creation. The queries fail later instead,
// and GetDescInfo leaves the caller's 77 untouched.
TEST_F(ConfigObjectTest, NoDescriptionLeavesQueriesEmpty) {
  path = DriverFile("MISSING.QMD");
  ConfigCreateParams params{};
  params.descriptionPath = path.c_str();
  iface = CFG_CreateConfigWith(&params, 1, config_test::CurrentModuleEntry());
  ASSERT_NE(iface, nullptr);
  DWORD needed = 77;
  EXPECT_FALSE(iface->GetDescInfo(iface, 1, nullptr, 0, &needed));
  EXPECT_EQ(needed, 77u);
  EXPECT_EQ(iface->GetDescProperty(iface, 0x1000001), 0u);
  EXPECT_EQ(iface->GetPaperList(iface, 0), nullptr);
  EXPECT_EQ(iface->GetDevmode(iface, CFGDM_BuiltDefault), nullptr);
  EXPECT_EQ(HOST_GetModelId(host()), 0u);
}

TEST_F(ConfigObjectTest, SubObjects) {
  ASSERT_NE(Create(), nullptr);
  // A non-null start value proves that a refused kind clears the output rather than leaving it
  // alone.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_FALSE(iface->CreateSubObject(iface, 3, &out));
  EXPECT_EQ(out, nullptr);
  ASSERT_TRUE(iface->CreateSubObject(iface, CFGSUB_ResourceAccessor, &out));
  // The accessor is read as a plain array of pointers, so the test relies on its methods lying at
  // the very start, ahead of its data.
  auto** entries = static_cast<void**>(out);
  for (int i = 0; i < 4; ++i) EXPECT_NE(entries[i], nullptr);
  reinterpret_cast<BOOL (*)(void*)>(entries[0])(out);
}

}  // namespace
}  // namespace config_test
