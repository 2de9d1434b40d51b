/*
 * Takes the driver through load, enable, disable and unload, and checks its function table, its
 * registry setting and its exception guard. The fixture attaches the module before each test and
 * detaches it afterwards, then compares the live heaps and critical sections with counts taken
 * before the attach, so whatever a test leaves open must be released by the detach. Enabling is
 * left to the tests, because several need their own engine version or registry content first. A
 * separate death test reads a forbidden page inside a guarded entry, which must be logged before
 * the process dies.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <stdexcept>

#include "core/gate/ddi_guard.h"
#include "runtime/driver_state.h"
#include "plat/ddi.h"
#include "plat/kernel.h"
#include "plat/kernel_control.h"
#include "core/entry/driver_entry.h"

namespace {

class DriverEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XlKernelResetForTest();
    XlRegistryClear();
    // The baseline is taken after the kernel reset but before the attach, so the driver's own heap
    // and locks are not part of it.
    heaps_ = XlHeapLiveHeaps();
    sections_ = XlLiveCriticalSections();
    ASSERT_TRUE(DllMain(GetModuleHandleW(nullptr), DLL_PROCESS_ATTACH, nullptr));
  }
  void TearDown() override {
    // The detach has to come before the comparisons, since it releases the driver heap and any
    // locks a test left behind.
    DllMain(GetModuleHandleW(nullptr), DLL_PROCESS_DETACH, nullptr);
    EXPECT_EQ(XlHeapLiveHeaps(), heaps_);
    EXPECT_EQ(XlLiveCriticalSections(), sections_);
    EXPECT_EQ(XlCriticalSectionMisuseCount(), 0u);
    XlRegistryClear();
  }
  // The result is handed back unchecked: an accepted engine still yields FALSE when there is no
  // default glyph set, so callers look at the filled record instead.
  BOOL Enable(ULONG engineVersion, DRVENABLEDATA* data) { return DrvEnableDriver(engineVersion, sizeof *data, data); }
  // Creates the key when it is absent and stores the value with the given type and size, which
  // lets a test write data that does not fit a DWORD.
  void SetFixedPitchValue(DWORD type, const void* data, DWORD size) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\GRE_Initialize", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"Jpn98FixPitch", 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
  SIZE_T heaps_ = 0, sections_ = 0;
};

TEST_F(DriverEntryTest, EngineVersionsAndTheDriverVersionReported) {
  // The cases sit on the edges: 0x1FFFF is refused, 0x20000 and 0x300FF get driver version
  // 0x30000, and 0x30100 and 0x50000 get 0x30100.
  struct Case {
    ULONG engine;
    BOOL accepted;
    ULONG driver;
  } cases[] = {{0x1FFFF, FALSE, 0},       {0x20000, TRUE, 0x30000}, {0x300FF, TRUE, 0x30000},
               {0x30100, TRUE, 0x30100}, {0x50000, TRUE, 0x30100}};
  for (const auto& c : cases) {
    // The 0xCCCC filler shows whether a refused call has written to the record.
    DRVENABLEDATA data{0xCCCC, 0xCCCC, nullptr};
    SetLastError(0);
    BOOL result = Enable(c.engine, &data);
    if (!c.accepted) {
      EXPECT_FALSE(result);
      EXPECT_EQ(GetLastError(), 119u);
      EXPECT_EQ(data.iDriverVersion, 0xCCCCu);
      continue;
    }
    EXPECT_EQ(data.iDriverVersion, c.driver) << std::hex << c.engine;
    EXPECT_EQ(data.c, 41u);
    EXPECT_EQ(data.pdrvfn, DDI_Table());
    // TRUE exactly when the engine gave the default glyph set.
    EXPECT_EQ(result, DDI_DefaultGlyphSet() != nullptr ? TRUE : FALSE);
    // Disabling here lets the next case start from an uninitialised driver.
    DrvDisableDriver();
  }
}

TEST_F(DriverEntryTest, TheEnableRecordMustHoldATablePointer) {
  DRVENABLEDATA data{0xCCCC, 0xCCCC, nullptr};
  SetLastError(0);
  // One byte less than the record is refused with the record untouched; the full size with a null
  // record fails as well.
  EXPECT_FALSE(DrvEnableDriver(0x30100, sizeof data - 1, &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(data.c, 0xCCCCu);
  EXPECT_FALSE(DrvEnableDriver(0x30100, sizeof data, nullptr));
  // The result depends on the glyph set, so success is read from the entry count in the record.
  DrvEnableDriver(0x30100, sizeof data, &data);
  EXPECT_EQ(data.c, 41u);
  DrvDisableDriver();
}

TEST_F(DriverEntryTest, TheTableHoldsTheFortyOneEntriesInTheirOrder) {
  // The order counts as well as the content: entry 1 is index 8, which the last check of this test
  // ties to DrvDisableDriver.
  const ULONG expected[41] = {8,  76, 68, 71, 74, 69, 70, 64, 65, 66, 0,  1,  2,  3,  4,  7,  12, 13, 14, 15, 16,
                              17, 31, 18, 19, 20, 23, 24, 25, 26, 27, 28, 32, 33, 34, 35, 37, 47, 53, 57, 58};
  const DRVFN* table = DDI_Table();
  for (int i = 0; i < 41; ++i) {
    EXPECT_EQ(table[i].iFunc, expected[i]) << "entry " << i + 1;
    EXPECT_NE(table[i].pfn, nullptr);
  }
  EXPECT_EQ(reinterpret_cast<void (*)()>(table[0].pfn), &DrvDisableDriver);
}

// Finds an entry by its index with a linear search and casts it to the caller's function type,
// which must match the real signature. An index absent from the table gives nullptr.
template <class F>
F EntryOf(ULONG index) {
  for (ULONG i = 0; i < DDI_TABLE_ENTRIES; ++i)
    if (DDI_Table()[i].iFunc == index) return reinterpret_cast<F>(reinterpret_cast<void (*)()>(DDI_Table()[i].pfn));
  return nullptr;
}

// Deduces the parameter types from the function pointer and passes a value-initialised argument
// for each, so pointers arrive null and numbers zero.
template <class R, class... A>
R CallWithNothing(R (*f)(A...)) {
  return f(A{}...);
}

// Every entry of the table is built: given no device, each fails by its own rule (error 87 or
// the saved error), never as an entry that refuses the call.
TEST_F(DriverEntryTest, NoEntryRefusesAsNotImplemented) {
  const struct {
    ULONG index;
    const char* name;
  } kCases[] = {{INDEX_DrvQueryDeviceSupport, "DrvQueryDeviceSupport"},
                {INDEX_DrvIcmCreateColorTransform, "DrvIcmCreateColorTransform"},
                {INDEX_DrvIcmDeleteColorTransform, "DrvIcmDeleteColorTransform"},
                {INDEX_DrvIcmCheckBitmapBits, "DrvIcmCheckBitmapBits"},
                {INDEX_DrvStartBanding, "DrvStartBanding"},
                {INDEX_DrvNextBand, "DrvNextBand"}};
  for (const auto& c : kCases) {
    // Clearing the error first keeps a code left by the previous entry from being taken for this
    // one's.
    SetLastError(0);
    bool failed = false;
    // The entries differ in signature, so each needs its own case to name its type; the create
    // call fails with a null handle, the others with FALSE.
    switch (c.index) {
      case INDEX_DrvQueryDeviceSupport: failed = !CallWithNothing(EntryOf<decltype(&DrvQueryDeviceSupport)>(c.index)); break;
      case INDEX_DrvIcmCreateColorTransform: failed = CallWithNothing(EntryOf<decltype(&DrvIcmCreateColorTransform)>(c.index)) == nullptr; break;
      case INDEX_DrvIcmDeleteColorTransform: failed = !CallWithNothing(EntryOf<decltype(&DrvIcmDeleteColorTransform)>(c.index)); break;
      case INDEX_DrvIcmCheckBitmapBits: failed = !CallWithNothing(EntryOf<decltype(&DrvIcmCheckBitmapBits)>(c.index)); break;
      case INDEX_DrvStartBanding: failed = !CallWithNothing(EntryOf<decltype(&DrvStartBanding)>(c.index)); break;
      case INDEX_DrvNextBand: failed = !CallWithNothing(EntryOf<decltype(&DrvNextBand)>(c.index)); break;
    }
    EXPECT_TRUE(failed) << c.name;
    EXPECT_NE(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED) << c.name;
  }
  EXPECT_TRUE(DDI_HasIcmEntries());
}

TEST_F(DriverEntryTest, QueryDriverInfoAnswersTheUserModeQueryOnly) {
  DWORD buffer = 0, needed = 0;
  EXPECT_TRUE(DrvQueryDriverInfo(DRVQUERY_USERMODE, &buffer, sizeof buffer, &needed));
  EXPECT_EQ(buffer, 1u);
  EXPECT_EQ(needed, 4u);
  // A null buffer of size 0 succeeds for the supported query, so a caller can ask for the size
  // alone.
  EXPECT_TRUE(DrvQueryDriverInfo(DRVQUERY_USERMODE, nullptr, 0, &needed));
  EXPECT_FALSE(DrvQueryDriverInfo(2, &buffer, sizeof buffer, &needed));
  BYTE small[2] = {0x55, 0x55};
  // Two bytes cannot hold the four-byte answer, and the buffer must stay as it was.
  EXPECT_FALSE(DrvQueryDriverInfo(DRVQUERY_USERMODE, small, sizeof small, &needed));
  EXPECT_EQ(small[0], 0x55);
}

TEST_F(DriverEntryTest, LoadRecordsHeapModuleAndHostName) {
  // The attach adds exactly one heap to the baseline.
  EXPECT_EQ(XlHeapLiveHeaps(), heaps_ + 1);
  EXPECT_NE(DDI_DriverHeap(), nullptr);
  EXPECT_EQ(DDI_ModuleHandle(), GetModuleHandleW(nullptr));
  // The host name is that of the running test program, so renaming its executable breaks this
  // check.
  EXPECT_EQ(std::u16string(DDI_HostExeName()), u"core_entry_test");
  // Blocks left on the driver heap go with it at detach (checked in TearDown through the count).
  EXPECT_NE(HeapAlloc(DDI_DriverHeap(), 0, 100), nullptr);
}

TEST_F(DriverEntryTest, EnableMakesThreeLocksAndCleanupRunsOnce) {
  DRVENABLEDATA data;
  Enable(0x30100, &data);
  EXPECT_TRUE(DDI_IsInitialised());
  // The state block outlives the disable: the same pointer is read again below to see that a lock
  // is gone.
  DriverState* s = DDI_State();
  EXPECT_NE(s->csFilterModule.Impl, nullptr);
  EXPECT_NE(s->csGlyphSet.Impl, nullptr);
  EXPECT_NE(s->csDriverDir.Impl, nullptr);
  // The printer-description cache, when linked, adds its own lock.
  EXPECT_GE(XlLiveCriticalSections(), sections_ + 3);
  DrvDisableDriver();
  EXPECT_FALSE(DDI_IsInitialised());
  EXPECT_EQ(s->csGlyphSet.Impl, nullptr);
  EXPECT_EQ(XlLiveCriticalSections(), sections_);
  // The count is taken before the second disable, so a repeated free of driver memory would show
  // as a rise.
  SIZE_T bad = XlHeapBadPointerCount();
  DrvDisableDriver();  // nothing left to do: the deleted locks are not touched
  EXPECT_EQ(XlHeapBadPointerCount(), bad);
  // A second enable, then detach without DrvDisableDriver, cleans up as well (TearDown).
  Enable(0x30100, &data);
  EXPECT_TRUE(DDI_IsInitialised());
}

TEST_F(DriverEntryTest, TheFixedPitchSettingFollowsTheRegistry) {
  DRVENABLEDATA data;
  DWORD one = 1, zero = 0;
  BYTE eight[8] = {1};
  // The flag is the reverse of the setting: a stored 1 gives 0, while a stored 0, a missing key or
  // value, or unreadable data gives 1. An older engine version does not change this.
  struct Case {
    const char* what;
    int kind;  // 0 none, 1 value 1, 2 value 0, 3 key without value, 4 too long to read
    ULONG engine;
    DWORD flag;
  } cases[] = {{"no key", 0, 0x30100, 1}, {"set", 1, 0x30100, 0},  {"zero", 2, 0x30100, 1},
               {"no value", 3, 0x30100, 1}, {"unreadable", 4, 0x30100, 1}, {"old engine", 1, 0x300FF, 0}};
  for (const auto& c : cases) {
    XlRegistryClear();
    if (c.kind == 1) SetFixedPitchValue(REG_DWORD, &one, 4);
    if (c.kind == 2) SetFixedPitchValue(REG_DWORD, &zero, 4);
    if (c.kind == 3) SetFixedPitchValue(REG_DWORD, nullptr, 0);
    // The first byte is 1, so reading the start of these eight bytes as a DWORD would give flag 0;
    // the expected 1 shows that oversized data is ignored.
    if (c.kind == 4) SetFixedPitchValue(REG_BINARY, eight, sizeof eight);
    // Writing an empty value above created the key; deleting the value leaves a key with nothing
    // in it.
    if (c.kind == 3) {
      HKEY key;
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\GRE_Initialize", 0,
                    KEY_ALL_ACCESS, &key);
      RegDeleteValueW(key, u"Jpn98FixPitch");
      RegCloseKey(key);
    }
    Enable(c.engine, &data);
    EXPECT_EQ(DDI_FixedPitchFlag(), c.flag) << c.what;
    DrvDisableDriver();
  }
}

TEST_F(DriverEntryTest, AnExceptionInAGuardedEntryIsReportedAndBecomesItsFailure) {
  // Earlier events are dropped so that the two expected below are at positions 0 and 1.
  XlClearRecordedEvents();
  SetLastError(1234);
  BOOL result = DDI_Guarded(u"DrvStartDoc", FALSE, []() -> BOOL { throw std::runtime_error("boom"); });
  EXPECT_FALSE(result);
  EXPECT_EQ(GetLastError(), 1234u);  // no error code of the guard's own
  // The guard's second argument is the value returned on an exception, here all ones instead of
  // FALSE.
  ULONG value = DDI_Guarded(u"DrvEscape", 0xFFFFFFFFu, []() -> ULONG { RaiseException(0xC0000094u, 0, 0, nullptr); });
  EXPECT_EQ(value, 0xFFFFFFFFu);
  int ran = 0;
  // A body that does not throw runs normally and adds no event, which is why two are expected
  // after three guarded calls.
  DDI_GuardedVoid(u"DrvDisableDriver", [&] { ran = 1; });
  EXPECT_EQ(ran, 1);
  auto events = XlRecordedEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].strings[0], u"DrvStartDoc");
  // A C++ exception is reported by the code the Microsoft runtime raises for it, while 0xC0000094
  // below appears by name.
  EXPECT_EQ(events[0].strings[3], u"E06D7363");
  EXPECT_EQ(events[1].strings[0], u"DrvEscape");
  EXPECT_EQ(events[1].strings[3], u"INT_DIVIDE_BY_ZERO");
}

}  // namespace

namespace {

// A processor fault inside a guarded entry: the event is reported (the echo puts it on stderr),
// then the fault ends the process.
void FaultInsideAnEntry() {
  XlSetEventEcho(true);
  // A page mapped with PROT_NONE faults on a read, and volatile keeps the compiler from dropping
  // that read.
  auto* page = static_cast<volatile int*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  DDI_Guarded(u"DrvTextOut", FALSE, [&]() -> BOOL { return *page; });
}

TEST(DriverEntryDeathTest, AFaultInAnEntryIsReportedThenEndsTheProcess) {
  // The threadsafe style starts the test program afresh for the child, so the child does not
  // inherit the state of a process that may hold threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in the child process, and the pattern is matched against what the child
  // wrote to stderr.
  EXPECT_DEATH(FaultInsideAnEntry(), "KyrelPrinterDriver3 type 1 id 0xC0000001 .*\\| DrvTextOut \\| [0-9A-F]{16} \\| "
                                     "[0-9A-F]{16} \\| ACCESS_VIOLATION");
}

}  // namespace
