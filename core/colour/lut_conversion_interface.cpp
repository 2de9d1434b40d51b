/*
 * Hands out an object whose entry table fronts one LUT colour engine. QIF_CreateLutConversion
 * fills it with device facts such as colour output, paper kind, orientation and model name, but
 * makes no engine. CM_CreateEngine does that later, from a caller's setup record or from those
 * facts, so it has to run before conversions can use an engine. The setters only store class,
 * format and channel mode in the object, and the conversion entries pass these along with the
 * engine. CM_Release ends both engine and object.
 */
#include "core/colour/lut_conversion_interface.h"

#include <cstring>

#include "contracts/config/devmode_items.h"
#include "contracts/device/call_record.h"
#include "contracts/device/driver_services.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "plat/codepage.h"
#include "plat/heap.h"
#include "plat/spooler.h"
#include "core/services/service_functions.h"
#include "core/services/service_providers.h"

namespace {

constexpr DWORD kPrivatePdlKind = 252;
// Byte offsets of dmSize and dmDriverExtra in a DEVMODEW. Their sum is the length of the whole
// devmode, public and private part together.
constexpr DWORD kPublicSizeField = 68;
constexpr DWORD kDriverExtraField = 70;
constexpr DWORD kPartTablesFlag = 0;
constexpr DWORD kPartTableFlag = 100;
constexpr DWORD kPartLateTablesFlag = 16428;
constexpr DWORD kTableBytes = 24;
// The groups lie back to back, each a 4-byte flag followed by its data. Group A's flag at 33172 is
// followed by four 24-byte tables from 33176, which end at 33272, where the next flag sits. That
// one has four single bytes up to 33280, where group B begins.
constexpr DWORD kGroupA = 33172, kGroupBytes = 33272, kGroupB = 33280, kGroupC = 33380, kGroupD = 66032;
constexpr DWORD kNoChange = static_cast<DWORD>(-1);
const DWORD kZeroCallerWords[3] = {0, 0, 0};

WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
// Assembled byte by byte, so the offset need not be aligned. The top byte is widened before the
// shift because 0x80 or more would otherwise move into the sign bit of an int.
DWORD ReadDword(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
void WriteWord(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
bool Flag(const BYTE* setup, DWORD at) { return ReadDword(setup + at) != 0; }

WORD EngineLevel(const PDEV* pdev) {
  const auto* dm = static_cast<const BYTE*>(pdev->pDevmode);
  if (dm == nullptr) return 0;
  const DWORD size = static_cast<DWORD>(ReadWord(dm + kPublicSizeField)) + ReadWord(dm + kDriverExtraField);
  // The word at 252 takes two bytes, so the devmode must be at least 254 long. A shorter one gives
  // level 0 instead of a read past its end.
  return size >= kPrivatePdlKind + 2 ? ReadWord(dm + kPrivatePdlKind) : 0;
}

WORD Orientation(const PDEV* pdev) {
  const auto* dm = static_cast<const DEVMODEW*>(pdev->pDevmode);
  // Only a devmode that says 1 (portrait) gives 1; a missing devmode counts as 2, like landscape.
  return dm != nullptr && dm->dmOrientation == 1 ? 1 : 2;
}

void ReadModelName(PDEV* pdev, CHAR* name) {
  name[0] = '\0';
  auto modelName = pdev->services.svc.pfnGetModelName;
  LPCWSTR wide = modelName != nullptr ? modelName(pdev) : nullptr;
  if (wide == nullptr) return;
  // The length -1 converts the terminator too. A name too long for the buffer makes the call fail
  // and return 0, so the name ends up empty, not cut short.
  if (WideCharToMultiByte(CP_ACP, 0, wide, -1, name, LUT_MODEL_NAME_BYTES, nullptr, nullptr) <= 0) name[0] = '\0';
  name[LUT_MODEL_NAME_BYTES - 1] = '\0';
}

// Where the record's parts land in the parameter block.
void FillFromSetup(ColourEngineParams& p, const BYTE* s) {
  // The words are copied, but the tables go in as pointers into the record. The record must
  // therefore stay in place and unchanged at least while CM_Create works on the block. A part
  // whose flag is 0 leaves its pointers as they were.
  p.Flags = ReadWord(s + LUT_SETUP_COLOUR_OUTPUT);
  p.ScreenSelector = ReadWord(s + LUT_SETUP_RESOLUTION_CLASS);
  p.ModuleWord = ReadWord(s + LUT_SETUP_PAPER_KIND);
  p.ModuleWord2 = ReadWord(s + LUT_SETUP_ORIENTATION);
  for (DWORD i = 0; i < 3; ++i) p.ObjectTypeSelectors[i] = ReadWord(s + LUT_SETUP_OPTIONS + 2 * i);
  if (Flag(s, LUT_SETUP_CHANNEL_FLAG))
    for (DWORD i = 0; i < 4; ++i) p.ChannelSetup[i] = s + 8 + kTableBytes * i;
  for (DWORD k = 0; k < 2; ++k) {
    const BYTE* part = s + LUT_SETUP_PARTS + LUT_SETUP_PART_BYTES * k;
    // Both parts have the same inner layout and differ only in their base and in the array they
    // fill. Slots 0 to 3 take the early tables, slot 4 the single one and slots 5 to 8 the late
    // ones.
    const void** out = k == 0 ? p.SetupBlockA : p.SetupBlockB;
    if (Flag(part, kPartTablesFlag))
      for (DWORD i = 0; i < 4; ++i) out[i] = part + 4 + kTableBytes * i;
    if (Flag(part, kPartTableFlag)) out[4] = part + 104;
    if (Flag(part, kPartLateTablesFlag))
      for (DWORD i = 0; i < 4; ++i) out[5 + i] = part + 16432 + kTableBytes * i;
  }
  if (Flag(s, kGroupA))
    for (DWORD i = 0; i < 4; ++i) p.SetupGroups[i] = s + kGroupA + 4 + kTableBytes * i;
  // Unlike its neighbours this group holds one byte per channel, so the pointers step by 1 and not
  // by the table size.
  if (Flag(s, kGroupBytes))
    for (DWORD i = 0; i < 4; ++i) p.SetupGroups[4 + i] = s + kGroupBytes + 4 + i;
  if (Flag(s, kGroupB))
    for (DWORD i = 0; i < 4; ++i) p.SetupGroups[8 + i] = s + kGroupB + 4 + kTableBytes * i;
  if (Flag(s, kGroupC)) p.SetupGroups[12] = s + kGroupC + 4;
  if (Flag(s, kGroupD)) p.SetupGroups[13] = s + kGroupD + 4;
  for (DWORD i = 0; i < 4; ++i) p.InkLimitPercent[i] = ReadDword(s + LUT_SETUP_ENGINE_VALUES + 4 * i);
  std::memcpy(p.SetupBytes, s + LUT_SETUP_ENGINE_BYTES, 4);
}

// Any option other than 1 and 2, including the initial 0, means RGB.
DWORD FormatCode(DWORD option) { return option == 1 ? CM_FORMAT_BGR : option == 2 ? CM_FORMAT_BGRX : CM_FORMAT_RGB; }

void CM_Release(LutConversionInterface* self) {
  if (self == nullptr) return;
  CM_Delete(self->pEngine);
  HeapFree(QIF_DriverHeap(), 0, self);
}

void CM_GetDefaults(LutConversionInterface* self, BYTE* setup) {
  if (self == nullptr || setup == nullptr) return;
  // Clearing the whole record also clears the part flags, so a record handed back unchanged
  // selects no tables.
  std::memset(setup, 0, LUT_SETUP_RECORD_BYTES);
  WriteWord(setup + LUT_SETUP_COLOUR_OUTPUT, self->wColourOutput);
  WriteWord(setup + LUT_SETUP_PAPER_KIND, self->wPaperKind);
  WriteWord(setup + LUT_SETUP_ORIENTATION, self->wOrientation);
}

BOOL CM_CreateEngine(LutConversionInterface* self, const BYTE* setup, const DWORD* callerWords) {
  if (self == nullptr) return FALSE;
  // The first engine stays for the object's lifetime; a later call succeeds without looking at its
  // setup or caller words.
  if (self->pEngine != nullptr) return TRUE;
  ColourEngineParams params{};
  if (setup != nullptr) {
    FillFromSetup(params, setup);
  } else {
    params.Flags = self->wColourOutput;
    params.ModuleWord = self->wPaperKind;
    params.ModuleWord2 = self->wOrientation;
  }
  // The engine is given a pointer here, so the fallback is a static array and not a local one.
  params.CallerBlock = callerWords != nullptr ? callerWords : kZeroCallerWords;
  self->pEngine = CM_Create(&params, self->szModelName, self->wEngineLevel);
  return self->pEngine != nullptr ? TRUE : FALSE;
}

LutConversionInterface* CM_SetOptions(LutConversionInterface* self, LONG objectClass, LONG formatOption,
                                      DWORD formatFlags) {
  if (self == nullptr) return nullptr;
  // -1 keeps the stored class or format. The format flags have no such value and are replaced on
  // each call.
  if (static_cast<DWORD>(objectClass) != kNoChange) self->dwObjectClass = static_cast<DWORD>(objectClass);
  if (static_cast<DWORD>(formatOption) != kNoChange) self->dwFormatOption = static_cast<DWORD>(formatOption);
  self->dwFormatFlags = formatFlags;
  return self;
}

BOOL CM_SetChannelMode(LutConversionInterface* self, DWORD mode) {
  if (self == nullptr) return FALSE;
  self->dwChannelMode = mode;
  // The mode is stored even without an engine; the result only tells whether one exists yet.
  return self->pEngine != nullptr ? TRUE : FALSE;
}

LONG CM_ConvertLine(LutConversionInterface* self, const BYTE* source, BYTE* destination) {
  if (self == nullptr) return -1;
  return CM_ConvertScanline(self->pEngine, source, destination, 0, self->dwChannelMode, 0,
                            FormatCode(self->dwFormatOption), self->dwFormatFlags, self->dwObjectClass);
}

BOOL CM_ConvertChannelLine(LutConversionInterface* self, const BYTE* source, void* destination) {
  if (self == nullptr) return FALSE;
  return CM_ConvertChannelScanline(self->pEngine, source, destination, 0, self->dwChannelMode, 0, self->dwObjectClass);
}

DWORD CM_ConvertOne(LutConversionInterface* self, DWORD colour, DWORD variant) {
  if (self == nullptr) return static_cast<DWORD>(-1);
  // The top byte is dropped, so 0xFF123456 is converted as 0x123456.
  return CM_ConvertColor(self->pEngine, colour & 0xFFFFFF, variant, self->dwObjectClass);
}

LutConversionInterface* CM_ResetChannelMode(LutConversionInterface* self) {
  if (self != nullptr) self->dwChannelMode = 0;
  return self;
}

BOOL CM_ConvertOneCMYK(LutConversionInterface* self, BYTE red, BYTE green, BYTE blue, DWORD* cyan, DWORD* magenta,
                       DWORD* yellow, DWORD* black, DWORD variant) {
  if (self == nullptr) return FALSE;
  // The engine takes its outputs as black, yellow, magenta, cyan, the reverse of this entry's
  // order. All four have the same type, so the compiler would not notice a swap.
  return CM_ConvertColorCMYK(self->pEngine, red, green, blue, black, yellow, magenta, cyan, variant,
                             self->dwObjectClass);
}

BOOL CM_GetValue(LutConversionInterface* self, DWORD objectId, DWORD resolution, WORD* value) {
  return CM_GetObjectValue(self != nullptr ? self->pEngine : nullptr, objectId, resolution, value);
}

BOOL CM_TestProperty(LutConversionInterface* self, DWORD objectId, DWORD test, DWORD* passes) {
  return CM_TestObjectProperty(self != nullptr ? self->pEngine : nullptr, objectId, test, passes);
}

// Filled by position: the order must match the members of LutConversionEntries.
constexpr LutConversionEntries kTemplate = {
    CM_Release,          CM_GetDefaults,    CM_CreateEngine,       CM_SetOptions,
    CM_SetChannelMode,   CM_ConvertLine,    CM_ConvertChannelLine, CM_ConvertOne,
    CM_ResetChannelMode, CM_ConvertOneCMYK, CM_GetValue,           CM_TestProperty,
};

}  // namespace

BOOL QIF_CreateLutConversion(PDEV* pdev, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  // The zeroed memory matters: a null pEngine is what tells CM_CreateEngine that there is still an
  // engine to make.
  auto* self = static_cast<LutConversionInterface*>(
      HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(LutConversionInterface)));
  if (self == nullptr) return FALSE;
  self->entries = kTemplate;
  if (pdev != nullptr) {
    self->wColourOutput = pdev->bColor != 0 ? 1 : 0;
    // A paper kind that cannot be read counts as 0. The object is handed out either way, and the
    // registry drops an object whose provider answers FALSE, so the answer is TRUE.
    WORD paperKind = 0;
    if (!SVC_GetDevmodeProperty(pdev, DM_Id(DevmodeItem::DocumentPaperKind), &paperKind, sizeof(paperKind)))
      paperKind = 0;
    self->wPaperKind = paperKind;
    self->wOrientation = Orientation(pdev);
    ReadModelName(pdev, self->szModelName);
    self->wEngineLevel = EngineLevel(pdev);
    // Without a render path the class is that of the call being served at creation; CM_SetOptions
    // can change it later.
    self->dwObjectClass = pdev->wRenderPath != 0 ? DDIREC_CLASS_IMAGE : pdev->CallRecord.objectClass;
  }
  *ppObject = self;
  return TRUE;
}
