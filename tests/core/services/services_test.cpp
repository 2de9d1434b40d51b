/*
 * Checks the table of driver services held in each PDEV, first that the expected function sits in
 * every slot and then what a call through a slot does. Most tests build a fresh TestPdev, set a
 * few of its fields and go through CallSlot, so the slot number, the signature and the answer are
 * tested together. Services that forward to a renderer or a configuration interface run against
 * doubles that record which entry was reached and with which arguments. Those tests compare the
 * answer without the object to the answer with it, so the object has to be attached between the
 * two calls. Slot numbers are written as plain literals and follow the order of the table in the
 * first test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "contracts/config/devmode_items.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "plat/kernel.h"
#include "support/core/test_pdev.h"
#include "core/services/service_functions.h"
#include "render/image/translate_palette.h"
#include "core/callrecord/call_recording.h"

namespace {

// Calls service `slot` of the PDEV's block with the signature the caller names.
template <typename R, typename... A>
R CallSlot(PDEV* pdev, DWORD slot, A... args) {
  // The slot holds an untyped function pointer, so the compiler cannot check this cast. R and the
  // deduced types in A become the signature used for the call, which is why callers write
  // ULONG{0x10} or static_cast<LPWSTR>(text) instead of a bare literal or array: a plain 1 would
  // be deduced as int.
  return EntryAs<R (*)(PDEV*, A...)>(SVC_SlotAt(&pdev->services.svc, slot))(pdev, args...);
}

// Reduces functions of different signatures to the one pointer type the slots use, so that they
// fit in a single array and can be compared for identity.
template <typename F>
PFN E(F fn) {
  return AsEntry(fn);
}

TEST(DriverServicesTest, EveryServiceSitsInItsSlot) {
  // The position in this list is the slot number, counted from 0. With two entries to a row, row n
  // holds slots 2n and 2n+1: SVC_SetCopies opens row 27 and is slot 54. Inserting an entry in the
  // middle shifts the later slots and breaks the literal numbers used in the other tests. Too many
  // entries do not compile, and too few leave null pointers at the end.
  const PFN expected[SVC_SERVICE_COUNT] = {
      E(SVC_GetDevmodeProperty),   E(SVC_True),
      E(SVC_GetMonoPalette),       E(SVC_RendererCall30),
      E(SVC_GetBitsPerPixel),      E(SVC_GetCallBounds),
      E(SVC_GetCallOpaqueBounds),  E(SVC_GetCallMeasure),
      E(SVC_GetCallClass),         E(SVC_GetCopies),
      E(SVC_GetModuleHandle),      E(SVC_GetModelNameCrc),
      E(SVC_GetCallIndex),         E(SVC_GetCallRecord),
      E(SVC_GetStateFlags),        E(SVC_GetDevmode),
      E(SVC_GetDocumentName),      E(SVC_GetDriverPath),
      E(SVC_GetFillMode),          E(SVC_GetPrinterName),
      E(SVC_GetRenderPath),        E(SVC_GetDevmodeProperty40005),
      E(SVC_GetJobInfo),           E(SVC_GetJobId),
      E(SVC_GetLineAttrs),         E(SVC_GetModelName),
      E(SVC_GetTopCallIndex),      E(SVC_GetPageCount),
      E(SVC_GetPathPass),          E(SVC_GetModuleHandle2),
      E(SVC_GetPrinterInfo),       E(SVC_GetDataFilePath),
      E(SVC_GetDriverInfo),        E(SVC_GetDriverDirectory),
      E(SVC_GetPrinterHandle),     E(SVC_GetModelId),
      E(SVC_GetDevmodeResolution), E(SVC_GetPrivateSettings),
      E(SVC_GetRealizedBrush),     E(SVC_GetOutputBitsPerPixel),
      E(SVC_RendererCall33),       E(SVC_RendererCall34),
      E(SVC_GetUserName),          E(SVC_IsColourJob),
      E(SVC_GetColourState),       E(SVC_RendererCall31),
      E(SVC_LoadDriverLibrary),    E(SVC_LoadDriverLibraryEx),
      E(SVC_ResourceCall6),        E(SVC_LoadResourceString),
      E(SVC_QueryInterface),       E(SVC_ClearStateFlags),
      E(DdiRec_Pop),               E(DdiRec_Push),
      E(SVC_SetCopies),            E(SVC_SetStateFlags),
      E(SVC_SetModeWords),         E(SVC_GetTranslatePalette),
      E(SVC_Nop),                  E(SVC_QueryDescriptionList),
      E(SVC_GetDescriptionValue),  E(SVC_GetDescriptionFlag),
      E(SVC_GetFontSlotValue),     E(SVC_GetFontCacheValue),
      E(SVC_GetFontValue),         E(SVC_SetFontValue),
      E(SVC_DlcGetSlot),           E(SVC_DlcFits),
      E(SVC_DlcAddCacheMemory),    E(SVC_GetDeviceOptionProperty),
      E(SVC_GetDeviceOptionBlock), E(SVC_GetFontSubstitute),
      E(OUT_FlushDocBuffer),       E(OUT_Write),
      E(OUT_WriteByte),            E(OUT_WriteString),
      E(SVC_RendererCall25),       E(SVC_RendererCall27),
      E(SVC_RendererCall32),       E(SVC_RendererCall29),
      E(OUT_GetBytesWritten),      E(SVC_OpenUiFocalDot),
      E(SVC_SetOutputFlags),       E(SVC_SetResolution),
      E(OUT_SetOutputFile),        E(OUT_GetOutputFile),
      E(SVC_RefreshPaperList),     E(SVC_Nop),
      E(SVC_SetCapsPoint),         E(SVC_IsSameClip),
      E(SVC_RendererCall37),       E(SVC_RendererCall36),
      E(SVC_GetJobFlags),          E(SVC_GetLastError),
      E(SVC_SetLastError),         E(SVC_RestoreLastError),
      E(SVC_ClearLastError),       E(SVC_CopyLastError),
  };
  TestPdev pdev;
  for (DWORD slot = 0; slot < SVC_SERVICE_COUNT; ++slot) {
    EXPECT_EQ(SVC_SlotAt(&pdev->services.svc, slot), expected[slot]) << "slot " << slot;
  }
  // One past the last service is the first invalid index, and the lookup has to answer null there
  // instead of reading on into the words behind the table.
  EXPECT_EQ(SVC_SlotAt(&pdev->services.svc, SVC_SERVICE_COUNT), nullptr);
  for (DWORD i = 0; i < SVC_RESERVED_WORDS; ++i) EXPECT_EQ(pdev->services.reserved[i], 0u);
}

// Without a device nothing is written: an existing device's block stays as it was, byte for byte.
TEST(DriverServicesTest, InitialisingNothingIsHarmless) {
  TestPdev pdev;
  // The copy covers the whole block, including the signature and the reserved words, so a stray
  // write to any part of it shows up in the comparison.
  std::vector<BYTE> before(sizeof(DriverServices));
  std::memcpy(before.data(), &pdev->services, before.size());
  SVC_InitServices(nullptr);
  EXPECT_EQ(std::memcmp(before.data(), &pdev->services, before.size()), 0);
  // Shows that the block had really been initialised, so the comparison above did not merely match
  // two blank blocks.
  EXPECT_EQ(pdev->services.dwSignature, PDEV_SIGNATURE);
}

// Services that answer from a PDEV field or the call record: set the field, read it back.
struct FieldCase {
  DWORD slot;
  // Runs before the call and may do nothing when the service answers with an address inside the
  // PDEV.
  std::function<void(PDEV*)> set;
  std::function<ULONG_PTR(PDEV*)> call;
  // Takes the PDEV because some answers exist only once it has been built and set up, such as the
  // address of its call record or of a heap block allocated by the setter. It is therefore
  // evaluated after set and on the same PDEV.
  std::function<ULONG_PTR(PDEV*)> expected;
};

// Used for the identity of its address as much as for its text: the cases expect the very pointer
// that was stored, so a service that answered with a copy of the string would fail.
WCHAR kName[] = u"name";
WCHAR kDigits[] = u"123456789";

std::vector<FieldCase> FieldCases() {
  // Builds an expectation that ignores the PDEV. The value is captured by copy, since the returned
  // function outlives this call.
  auto is = [](ULONG_PTR v) { return [v](PDEV*) { return v; }; };
  auto ptr = [](const void* v) { return reinterpret_cast<ULONG_PTR>(v); };
  // Answers are widened to ULONG_PTR so that flags, counts, handles and pointers share one table.
  // The type given to CallSlot still has to be the service's own return type, because the widening
  // happens after the call.
  return {
      {1, [](PDEV*) {}, [](PDEV* d) { return ULONG_PTR(CallSlot<BOOL>(d, 1)); }, is(1)},
      {8, [](PDEV* d) { d->CallRecord.objectClass = 2; }, [](PDEV* d) { return ULONG_PTR(CallSlot<ULONG>(d, 8)); }, is(2)},
      {9, [](PDEV* d) { d->cCopies = 7; }, [](PDEV* d) { return ULONG_PTR(CallSlot<LONG>(d, 9)); }, is(7)},
      {10, [](PDEV* d) { d->hModule = reinterpret_cast<HMODULE>(0x10); },
       [](PDEV* d) { return ULONG_PTR(CallSlot<HMODULE>(d, 10)); }, is(0x10)},
      // The checksum of "123456789" under the driver's name checksum is 0x593C.
      {11, [](PDEV* d) { d->pszDeviceName = kDigits; }, [](PDEV* d) { return ULONG_PTR(CallSlot<ULONG>(d, 11)); },
       is(0x593C)},
      {12, [](PDEV* d) { d->CallRecord.callIndex = 19; }, [](PDEV* d) { return ULONG_PTR(CallSlot<ULONG>(d, 12)); }, is(19)},
      {13, [](PDEV*) {}, [](PDEV* d) { return ULONG_PTR(CallSlot<DdiCallRecord*>(d, 13)); }, [](PDEV* d) { return reinterpret_cast<ULONG_PTR>(&d->CallRecord); }},
      {14, [](PDEV* d) { d->dwState = 0x31; }, [](PDEV* d) { return ULONG_PTR(CallSlot<ULONG>(d, 14)); }, is(0x31)},
      {15, [](PDEV* d) { d->pDevmode = kName; }, [](PDEV* d) { return ULONG_PTR(CallSlot<PVOID>(d, 15)); }, is(ptr(kName))},
      {16, [](PDEV* d) { d->pszDocName = DeviceHeapBlock<WCHAR>::Allocate(d->hHeap, sizeof(kName)); },
       [](PDEV* d) { return ULONG_PTR(CallSlot<LPCWSTR>(d, 16)); },
       [](PDEV* d) { return reinterpret_cast<ULONG_PTR>(d->pszDocName.get()); }},
      {17, [](PDEV*) {}, [](PDEV* d) { return ULONG_PTR(CallSlot<LPCWSTR>(d, 17)); }, [](PDEV* d) { return reinterpret_cast<ULONG_PTR>(d->szDriverPath); }},
      {19, [](PDEV* d) { d->pszPrinterName = kName; }, [](PDEV* d) { return ULONG_PTR(CallSlot<LPCWSTR>(d, 19)); },
       is(ptr(kName))},
      {20, [](PDEV* d) { d->wRenderPath = 1; }, [](PDEV* d) { return ULONG_PTR(CallSlot<ULONG>(d, 20)); }, is(1)},
      {23, [](PDEV* d) { d->dwJobId = 42; }, [](PDEV* d) { return ULONG_PTR(CallSlot<DWORD>(d, 23)); }, is(42)},
      {25, [](PDEV* d) { d->pszDeviceName = kName; }, [](PDEV* d) { return ULONG_PTR(CallSlot<LPCWSTR>(d, 25)); },
       is(ptr(kName))},
      {26, [](PDEV* d) { d->CallRecord.entryIndex = 18; }, [](PDEV* d) { return ULONG_PTR(CallSlot<ULONG>(d, 26)); }, is(18)},
      {27, [](PDEV* d) { d->cPages = 3; }, [](PDEV* d) { return ULONG_PTR(CallSlot<ULONG>(d, 27)); }, is(3)},
      {28, [](PDEV* d) { d->dwPathPass = 2; }, [](PDEV* d) { return ULONG_PTR(CallSlot<ULONG>(d, 28)); }, is(2)},
      {29, [](PDEV* d) { d->hModule2 = reinterpret_cast<HMODULE>(0x20); },
       [](PDEV* d) { return ULONG_PTR(CallSlot<HMODULE>(d, 29)); }, is(0x20)},
      {31, [](PDEV*) {}, [](PDEV* d) { return ULONG_PTR(CallSlot<LPCWSTR>(d, 31)); }, [](PDEV* d) { return reinterpret_cast<ULONG_PTR>(d->szDataFile); }},
      {33, [](PDEV* d) { d->pszDriverDir = kName; }, [](PDEV* d) { return ULONG_PTR(CallSlot<LPCWSTR>(d, 33)); },
       is(ptr(kName))},
      {34, [](PDEV* d) { d->hPrinter = reinterpret_cast<HANDLE>(0x30); },
       [](PDEV* d) { return ULONG_PTR(CallSlot<HANDLE>(d, 34)); }, is(0x30)},
      {35, [](PDEV* d) { d->dwDescProp1 = 0x1234; }, [](PDEV* d) { return ULONG_PTR(CallSlot<DWORD>(d, 35)); }, is(0x1234)},
      {39, [](PDEV* d) { d->wOutputBpp = 24; }, [](PDEV* d) { return ULONG_PTR(CallSlot<ULONG>(d, 39)); }, is(24)},
      {43, [](PDEV* d) { d->bColor = 1; }, [](PDEV* d) { return ULONG_PTR(CallSlot<BOOL>(d, 43)); }, is(1)},
      {80, [](PDEV* d) { d->cbOutput = 4096; }, [](PDEV* d) { return ULONG_PTR(CallSlot<DWORD>(d, 80)); }, is(4096)},
      {92, [](PDEV* d) { d->dwJobFlags = 1; }, [](PDEV* d) { return ULONG_PTR(CallSlot<ULONG>(d, 92)); }, is(1)},
  };
}

TEST(DriverServicesTest, FieldServicesAnswerFromThePdev) {
  for (const FieldCase& c : FieldCases()) {
    // A PDEV for each case keeps a field set by one from supplying the answer of another.
    TestPdev pdev;
    c.set(pdev.get());
    EXPECT_EQ(c.call(pdev.get()), c.expected(pdev.get())) << "slot " << c.slot;
  }
}

TEST(DriverServicesTest, MonoPaletteIsBlackThenWhite) {
  TestPdev pdev;
  // The pointer's contents are compared, not its address, so the palette may live anywhere as long
  // as entry 0 is black and entry 1 is white.
  const DWORD* palette = CallSlot<const DWORD*>(pdev.get(), 2);
  EXPECT_EQ(palette[0], 0x000000u);
  EXPECT_EQ(palette[1], 0xFFFFFFu);
}

// Slots 7, 18 and 24 have no field of their own to read: they look at which call was recorded and
// pick the matching value from the record.
TEST(DriverServicesTest, CallRecordServicesChooseByTheRecordedCall) {
  TestPdev pdev;
  DdiCallRecord& record = pdev->CallRecord;
  LINEATTRS la{};
  struct Case {
    DWORD entry;
    DWORD call;
    // 0xFFFFFFFF is the answer for a call that has neither a pen width nor a text size, such as a
    // fill or a bit blit.
    ULONG measure;
    FLONG fillMode;
    bool lineAttrs;
  };
  const Case cases[] = {
      {INDEX_DrvStrokePath, INDEX_DrvStrokePath, 5, 0, true},
      {INDEX_DrvStrokeAndFillPath, INDEX_DrvStrokeAndFillPath, 5, FP_WINDINGMODE, true},
      {INDEX_DrvTextOut, INDEX_DrvTextOut, 12, 0, false},
      {INDEX_DrvFillPath, INDEX_DrvFillPath, 0xFFFFFFFF, FP_WINDINGMODE, false},
      {INDEX_DrvBitBlt, INDEX_DrvBitBlt, 0xFFFFFFFF, 0, false},
  };
  for (const Case& c : cases) {
    // The record is reused, so arguments of the previous case have to go. Otherwise the line
    // attributes stored for a stroke could still be found when the next call is examined.
    std::memset(record.args, 0, sizeof(record.args));
    record.entryIndex = c.entry;
    record.callIndex = c.call;
    // Both measures are present in every case, which makes the choice visible: the strokes must
    // answer 5 and the text call 12, while the other two must use neither.
    record.penWidth = 5;
    record.textPoints = 12;
    // The line attributes and the fill mode sit at different argument positions for each call,
    // counted from 0: attributes at 6 for a stroke but at 5 for stroke and fill, and the mode at 9
    // there but at 6 for a plain fill. Index 6 thus means a pointer in one call and a flag word in
    // another, so the service must check the call before it reads.
    if (c.call == INDEX_DrvStrokePath) record.args[6] = reinterpret_cast<ULONG_PTR>(&la);
    if (c.call == INDEX_DrvStrokeAndFillPath) {
      record.args[5] = reinterpret_cast<ULONG_PTR>(&la);
      record.args[9] = FP_WINDINGMODE;
    }
    if (c.call == INDEX_DrvFillPath) record.args[6] = FP_WINDINGMODE;
    EXPECT_EQ(CallSlot<ULONG>(pdev.get(), 7), c.measure) << "entry " << c.entry;
    EXPECT_EQ(CallSlot<FLONG>(pdev.get(), 18), c.fillMode) << "entry " << c.entry;
    EXPECT_EQ(CallSlot<LINEATTRS*>(pdev.get(), 24), c.lineAttrs ? &la : nullptr) << "entry " << c.entry;
  }
}

TEST(DriverServicesTest, StateFlagServicesSetAndClearAndAnswerTheNewFlags) {
  TestPdev pdev;
  // The steps build on each other from a state of 0: setting 0x1010 and then 0x2 gives 0x1012, and
  // clearing 0x1000 leaves 0x12. Each service answers the flags after the change, not before it.
  EXPECT_EQ(CallSlot<ULONG>(pdev.get(), 55, ULONG{0x1010}), 0x1010u);
  EXPECT_EQ(CallSlot<ULONG>(pdev.get(), 55, ULONG{0x2}), 0x1012u);
  EXPECT_EQ(CallSlot<ULONG>(pdev.get(), 51, ULONG{0x1000}), 0x12u);
  EXPECT_EQ(pdev->dwState, 0x12u);
  EXPECT_EQ(CallSlot<BOOL>(pdev.get(), 54, LONG{9}), TRUE);
  EXPECT_EQ(pdev->cCopies, 9);
  EXPECT_EQ(CallSlot<BOOL>(pdev.get(), 56, ULONG{5}, ULONG{6}), TRUE);
  EXPECT_EQ(pdev->dwModeValue, 5u);
  EXPECT_EQ(pdev->dwModeFlags, 6u);
  // Slots 58 and 87 both hold the do-nothing service, so the only thing to show is that the call
  // returns.
  CallSlot<void>(pdev.get(), 58);
  CallSlot<void>(pdev.get(), 87);
}

TEST(DriverServicesTest, OutputFlagAndResolutionOperations) {
  struct Case {
    DWORD slot;
    DWORD operation;
    DWORD value;
    BOOL result;
    FLONG flOutput;
    DWORD dwOutputValue;
    DWORD dwWorkResolution;
  };
  // Each case starts with flOutput at 0x3. For slot 82, operation 0 succeeds and changes nothing,
  // 1 adds bits (0x3 with 0x10 gives 0x13), 2 removes them (0x3 without 0x1 gives 0x2) and 3
  // stores the value separately. For slot 83, operations 1 and 2 ignore the value passed and take
  // 600 from the devmode, while 3 uses the value itself. Operation 4 is unknown to both and must
  // fail without touching a field.
  const Case cases[] = {
      {82, 0, 0x10, TRUE, 0x3, 0, 0},  {82, 1, 0x10, TRUE, 0x13, 0, 0}, {82, 2, 0x1, TRUE, 0x2, 0, 0},
      {82, 3, 77, TRUE, 0x3, 77, 0},   {82, 4, 0x10, FALSE, 0x3, 0, 0}, {83, 1, 0, TRUE, 0x3, 0, 600},
      {83, 2, 0, TRUE, 0x3, 0, 600},   {83, 3, 1200, TRUE, 0x3, 0, 1200}, {83, 4, 1200, FALSE, 0x3, 0, 0},
  };
  BYTE devmode[400] = {};
  SHORT quality = 600;
  // Byte 90 is where the service finds the resolution as a 16-bit number. Copying the bytes avoids
  // writing a SHORT through a pointer into a byte array.
  std::memcpy(devmode + 90, &quality, sizeof(quality));
  for (const Case& c : cases) {
    TestPdev pdev;
    pdev->pDevmode = devmode;
    pdev->Drawing.flOutput = 0x3;
    EXPECT_EQ(CallSlot<BOOL>(pdev.get(), c.slot, c.operation, c.value), c.result) << c.slot << "/" << c.operation;
    EXPECT_EQ(pdev->Drawing.flOutput, c.flOutput) << c.slot << "/" << c.operation;
    EXPECT_EQ(pdev->Drawing.dwOutputValue, c.dwOutputValue) << c.slot << "/" << c.operation;
    EXPECT_EQ(pdev->Drawing.dwWorkResolution, c.dwWorkResolution) << c.slot << "/" << c.operation;
  }
}

TEST(DriverServicesTest, CapsPointSameClipAndDevmodeBlocks) {
  TestPdev pdev;
  POINTL pt = {-5, 9};
  EXPECT_EQ(CallSlot<BOOL>(pdev.get(), 88, static_cast<const POINTL*>(&pt)), TRUE);
  // The caps words are read back as signed numbers, so the negative coordinate shows that the sign
  // survives being stored.
  EXPECT_EQ(static_cast<LONG>(pdev->Caps[8]), -5);
  EXPECT_EQ(static_cast<LONG>(pdev->Caps[9]), 9);
  EXPECT_EQ(CallSlot<BOOL>(pdev.get(), 88, static_cast<const POINTL*>(nullptr)), FALSE);

  pdev->Clip.bSameClip = 1;
  EXPECT_EQ(CallSlot<BOOL>(pdev.get(), 89), FALSE) << "the same-clip flag only counts with the switch on";
  pdev->bXformMode = 1;
  EXPECT_EQ(CallSlot<BOOL>(pdev.get(), 89), TRUE);

  BYTE devmode[1500] = {};
  SHORT fixedSize = 1416;
  // The 16-bit word at byte 248 gives the distance from the start of the devmode to the block that
  // slot 37 answers, here 1416. The buffer of 1500 bytes is large enough for that address to lie
  // inside it.
  std::memcpy(devmode + 248, &fixedSize, sizeof(fixedSize));
  EXPECT_EQ(CallSlot<PVOID>(pdev.get(), 37), nullptr) << "no devmode";
  pdev->pDevmode = devmode;
  EXPECT_EQ(CallSlot<PVOID>(pdev.get(), 37), devmode + 1416);

  BYTE options[64] = {};
  SHORT offset = 36;
  // The same scheme as for the devmode, with other numbers: the word at byte 12 holds 36, so slot
  // 70 answers the options address plus 36.
  std::memcpy(options + 12, &offset, sizeof(offset));
  EXPECT_EQ(CallSlot<PVOID>(pdev.get(), 70), nullptr) << "no device options";
  pdev->pDeviceOptions = options;
  EXPECT_EQ(CallSlot<PVOID>(pdev.get(), 70), options + 36);
}

// Renderer forwarders: what each answers with and without a renderer object, and which entry it
// reaches with which value.
constexpr DWORD kTemporaryRendererRecord[10] = {};

// One call tried twice, with the answer expected before and after a renderer is attached.
struct RendererCase {
  DWORD slot;
  std::function<ULONG_PTR(PDEV*)> call;
  ULONG_PTR without;
  ULONG_PTR with;
  DWORD entry;  // 0: no entry is called
};

TEST(DriverServicesTest, RendererForwardersAnswerWithAndWithoutARenderer) {
  // Most answers with a renderer are 1000 plus the entry number, as the double returns them: entry
  // 34 gives 1034. Slot 3 turns its result into 1, and slot 4 gives 8 from entry 26. Slots 3 and
  // 78 appear twice because an argument of 0 must be answered with 0 without reaching the
  // renderer.
  const std::vector<RendererCase> cases = {
      {3, [](PDEV* d) { return CallSlot<ULONG_PTR>(d, 3, ULONG_PTR{7}); }, 0, 1, 30},
      {3, [](PDEV* d) { return CallSlot<ULONG_PTR>(d, 3, ULONG_PTR{0}); }, 0, 0, 0},
      {4, [](PDEV* d) { return ULONG_PTR(CallSlot<ULONG>(d, 4)); }, 24, 8, 26},
      {41, [](PDEV* d) { return CallSlot<ULONG_PTR>(d, 41, ULONG_PTR{7}); }, 0, 1034, 34},
      {44, [](PDEV* d) { return ULONG_PTR(CallSlot<ULONG>(d, 44)); }, 1, 1035, 35},
      {45, [](PDEV* d) { return ULONG_PTR(CallSlot<ULONG>(d, 45)); }, 1, 1031, 31},
      {76, [](PDEV* d) { return ULONG_PTR(CallSlot<ULONG>(d, 76)); }, 1, 1025, 25},
      {77, [](PDEV* d) { return CallSlot<ULONG_PTR>(d, 77, ULONG_PTR{7}, ULONG_PTR{8}, ULONG_PTR{9}); }, 0, 1027, 27},
      {78, [](PDEV* d) { return CallSlot<ULONG_PTR>(d, 78, ULONG_PTR{7}); }, 0, 1032, 32},
      {78, [](PDEV* d) { return CallSlot<ULONG_PTR>(d, 78, ULONG_PTR{0}); }, 0, 0, 0},
      {79, [](PDEV* d) { return CallSlot<ULONG_PTR>(d, 79, ULONG_PTR{7}, ULONG_PTR{8}); }, 0, 1029, 29},
      {90, [](PDEV* d) { return CallSlot<ULONG_PTR>(d, 90, ULONG_PTR{7}); }, 0, 1037, 37},
      {91, [](PDEV* d) { return CallSlot<ULONG_PTR>(d, 91, ULONG_PTR{7}); }, 0, 1036, 36},
      // Slot 40's argument is a record whose tenth word holds the mode flags of a temporary renderer.
      {40, [](PDEV* d) { return CallSlot<ULONG_PTR>(d, 40, reinterpret_cast<ULONG_PTR>(kTemporaryRendererRecord)); }, 0,
       1033, 33},
  };
  for (const RendererCase& c : cases) {
    TestPdev pdev;
    // Slot 4 falls back to this depth when there is no renderer, hence the 24 in its row.
    pdev->wRenderBpp = 24;
    pdev->bColor = 1;
    // Slot 40 forwards only on this render path; with 0 it answers 0 even when a renderer is
    // attached.
    pdev->wRenderPath = 1;
    // Has to come before the renderer is attached, as both calls use the same PDEV.
    EXPECT_EQ(c.call(pdev.get()), c.without) << "slot " << c.slot << " without a renderer";

    RendererDouble renderer;
    pdev->pRenderer = &renderer;
    EXPECT_EQ(c.call(pdev.get()), c.with) << "slot " << c.slot << " with a renderer";
    if (c.entry == 0) {
      EXPECT_TRUE(renderer.calls.empty()) << "slot " << c.slot;
      continue;
    }
    // Stops the test here if nothing was recorded, since the checks below index the first call.
    ASSERT_EQ(renderer.calls.size(), 1u) << "slot " << c.slot;
    EXPECT_EQ(renderer.calls[0].entry, c.entry) << "slot " << c.slot;
    // These four slots take no argument beyond the PDEV, so there is no value to follow. For the
    // others the first argument must arrive unchanged, which is 7 except for slot 40, where it is
    // the address of the record.
    if (c.slot != 4 && c.slot != 44 && c.slot != 45 && c.slot != 76) {
      const ULONG_PTR value = c.slot == 40 ? reinterpret_cast<ULONG_PTR>(kTemporaryRendererRecord) : 7u;
      EXPECT_EQ(renderer.calls[0].args[0], value) << "slot " << c.slot << " passes its value on";
    }
  }
}

TEST(DriverServicesTest, RendererCall33IsForTheRasterPathOnly) {
  TestPdev pdev;
  RendererDouble renderer;
  pdev->pRenderer = &renderer;
  pdev->wRenderPath = 0;
  // 7 is not the address of a record, so the render path has to be tested before the argument is
  // looked at.
  EXPECT_EQ(CallSlot<ULONG_PTR>(pdev.get(), 40, ULONG_PTR{7}), 0u);
  EXPECT_TRUE(renderer.calls.empty());
}

// Configuration forwarders: which interface slot each reaches, and the answer without one.
TEST(DriverServicesTest, ConfigurationForwardersReachTheirInterfaceSlots) {
  struct Case {
    DWORD service;
    std::function<ULONG_PTR(PDEV*)> call;
    DWORD interfaceSlot;
    ULONG_PTR without;
  };
  DWORD out = 0;
  DWORD needed = 0;
  BYTE buffer[8];
  // Several services share an interface slot: 0, 21 and 36 all arrive at 39, the devmode property
  // reader, and differ in the item they ask for. The answer without an interface is 0 in every
  // row.
  const std::vector<Case> cases = {
      {0, [&](PDEV* d) { return ULONG_PTR(CallSlot<BOOL>(d, 0, DWORD{DM_Id(DevmodeItem::RenderPath)}, static_cast<PVOID>(buffer), DWORD{2})); },
       39, 0},
      {21, [](PDEV* d) { return ULONG_PTR(CallSlot<ULONG>(d, 21)); }, 39, 0},
      {36, [](PDEV* d) { return ULONG_PTR(CallSlot<ULONG>(d, 36)); }, 39, 0},
      {60,
       [&](PDEV* d) {
         return ULONG_PTR(CallSlot<BOOL>(d, 60, DWORD{1}, static_cast<PVOID>(buffer), DWORD{2}, &needed));
       },
       25, 0},
      {61, [&](PDEV* d) { return ULONG_PTR(CallSlot<BOOL>(d, 61, DWORD{3}, &out)); }, 26, 0},
      {69,
       [&](PDEV* d) {
         return ULONG_PTR(
             CallSlot<BOOL>(d, 69, ULONG_PTR{5}, static_cast<PVOID>(&out), ULONG_PTR{4}));
       },
       41, 0},
      {86, [](PDEV* d) { return ULONG_PTR(CallSlot<PVOID>(d, 86)); }, 12, 0},
  };
  for (const Case& c : cases) {
    TestPdev pdev;
    // The first call runs with no interface attached, and the same PDEV then gets one, so the
    // recorded slots belong to the second call alone.
    EXPECT_EQ(c.call(pdev.get()), c.without) << "service " << c.service << " without an interface";
    ConfigInterfaceDouble config;
    config.devmodeValue = 0x258;
    pdev->pConfig = config.Interface();
    c.call(pdev.get());
    // Comparing the whole list also catches a service that reaches the right slot but calls others
    // besides.
    ASSERT_EQ(config.Slots(), std::vector<DWORD>{c.interfaceSlot}) << "service " << c.service;
  }

  // The property services pass the current devmode and answer the 4-byte value read.
  TestPdev pdev;
  ConfigInterfaceDouble config;
  config.devmodeValue = 600;
  BYTE devmode[16] = {};
  pdev->pDevmode = devmode;
  pdev->pConfig = config.Interface();
  EXPECT_EQ(CallSlot<ULONG>(pdev.get(), 36), 600u);
  // Argument 0 is the devmode and argument 1 the item number. The item is what tells slot 36 from
  // slot 21, because the double gives 600 to both.
  EXPECT_EQ(config.calls[0].args[0], reinterpret_cast<ULONG_PTR>(devmode));
  EXPECT_EQ(config.calls[0].args[1], DM_Id(DevmodeItem::Resolution));
  EXPECT_EQ(CallSlot<ULONG>(pdev.get(), 21), 600u);
  EXPECT_EQ(config.calls[1].args[1], DM_Id(DevmodeItem::RenderOption));

  // Slot 61: a NULL out pointer fails before the interface is asked; an unknown kind fails.
  EXPECT_EQ(CallSlot<BOOL>(pdev.get(), 61, DWORD{3}, static_cast<DWORD*>(nullptr)), FALSE);
  // Still the two property reads from above, so the null pointer was refused before any call went
  // out.
  EXPECT_EQ(config.calls.size(), 2u);
  EXPECT_EQ(CallSlot<BOOL>(pdev.get(), 61, DWORD{40}, &out), FALSE);
  EXPECT_EQ(CallSlot<BOOL>(pdev.get(), 61, DWORD{3}, &out), TRUE);
  EXPECT_EQ(out, 1u);
}

TEST(DriverServicesTest, ThreadErrorServicesFallBackToTheThreadWithoutAnInterface) {
  TestPdev pdev;
  // Clears the thread's error first, so that the 87 read below can only come from the service.
  SetLastError(0);
  CallSlot<void>(pdev.get(), 94, DWORD{87});
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_EQ(CallSlot<DWORD>(pdev.get(), 93), 87u);
  // Without a PDEV the code also goes to the thread's own error, just as it does for a PDEV
  // without an interface.
  SVC_SetLastError(nullptr, 63);
  EXPECT_EQ(GetLastError(), 63u);
  CallSlot<void>(pdev.get(), 95);
  CallSlot<void>(pdev.get(), 96);
  CallSlot<void>(pdev.get(), 97, static_cast<PDEV*>(nullptr));

  ConfigInterfaceDouble config;
  pdev->pConfig = config.Interface();
  SetLastError(0);
  CallSlot<void>(pdev.get(), 94, DWORD{8});
  // With an interface attached the code is kept in the interface's word, and slot 93 reads it back
  // from there.
  EXPECT_EQ(config.lastErrorWord, 8u);
  EXPECT_EQ(CallSlot<DWORD>(pdev.get(), 93), 8u);
  CallSlot<void>(pdev.get(), 95);
  CallSlot<void>(pdev.get(), 96);
  EXPECT_EQ(config.lastErrorWord, 0u);

  TestPdev other;
  ConfigInterfaceDouble otherConfig;
  other->pConfig = otherConfig.Interface();
  config.lastErrorWord = 122;
  // The PDEV called is the source and the argument is the destination: 122 moves from the first
  // interface to the second.
  CallSlot<void>(pdev.get(), 97, other.get());
  EXPECT_EQ(otherConfig.lastErrorWord, 122u);
  // The order follows the five calls made since the interface was attached: services 94, 93, 95,
  // 96 and 97 reach interface slots 49, 48, 51, 52 and 53.
  EXPECT_EQ(config.Slots(), (std::vector<DWORD>{49, 48, 51, 52, 53}));
}

// A resource accessor whose sixth word is a module handle, as the configuration object builds it.
struct ResourceAccessorDouble {
  PFN entries[4];
  PVOID owner;
  ULONG_PTR zero;
  ULONG_PTR moduleHandle;  // word 6
  ULONG_PTR resourceDll;
  int loads = 0;
};

// Stands in for entry 1. It needs room for two characters and the terminator and returns the
// length without the terminator. The first letter depends on the id, so id 1 gives "B!" and shows
// that the id was passed on.
INT LoadStringDouble(PVOID self, UINT id, LPWSTR buffer, INT cch) {
  ++static_cast<ResourceAccessorDouble*>(self)->loads;
  if (buffer == nullptr || cch < 3) return 0;
  buffer[0] = u'A' + static_cast<WCHAR>(id % 26);
  buffer[1] = u'!';
  buffer[2] = 0;
  return 2;
}

TEST(DriverServicesTest, ResourceSlotsUseTheAccessorOnceAndNeverCallAModuleHandle) {
  TestPdev pdev;
  WCHAR text[8] = {};
  EXPECT_EQ(CallSlot<INT>(pdev.get(), 49, UINT{1}, static_cast<LPWSTR>(text), INT{8}), 0) << "no interface";

  ResourceAccessorDouble accessor{};
  accessor.entries[1] = AsEntry(LoadStringDouble);
  accessor.moduleHandle = 0x7F000000;  // not code: calling it would crash
  ConfigInterfaceDouble config;
  config.resourceAccessor = &accessor;
  pdev->pConfig = config.Interface();

  // Slot 48 must answer 0 even though word 6 is not null, because that word is a handle and not an
  // entry.
  EXPECT_EQ(CallSlot<ULONG_PTR>(pdev.get(), 48, ULONG_PTR{1}, ULONG_PTR{2}, ULONG_PTR{3}), 0u);
  EXPECT_EQ(CallSlot<INT>(pdev.get(), 49, UINT{1}, static_cast<LPWSTR>(text), INT{8}), 2);
  EXPECT_EQ(std::u16string(text), u"B!");
  EXPECT_EQ(CallSlot<INT>(pdev.get(), 49, UINT{2}, static_cast<LPWSTR>(text), INT{8}), 2);
  EXPECT_EQ(accessor.loads, 2);
  // Three service calls were made with the interface attached, yet it was asked for the accessor
  // once. The later calls use the pointer kept in pConfigHelper.
  EXPECT_EQ(config.Slots(), std::vector<DWORD>{1}) << "the accessor is obtained once and kept";
  EXPECT_EQ(pdev->pConfigHelper, &accessor);
}

// With no cache set up, a lookup finds nothing and nothing fits. Adding memory through slot 68 has
// no result to check and only has to return.
TEST(DriverServicesTest, DownloadFontCacheServicesWithoutACache) {
  TestPdev pdev;
  EXPECT_EQ(CallSlot<PVOID>(pdev.get(), 66, ULONG{0}), nullptr);
  EXPECT_EQ(CallSlot<BOOL>(pdev.get(), 67, ULONG{100}), FALSE);
  CallSlot<void>(pdev.get(), 68, ULONG{100});
}

}  // namespace
