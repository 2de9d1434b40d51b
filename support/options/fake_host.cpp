/*
 * Implements the host interface over plain memory that a test can set up and inspect. The
 * constructor fills the function table; each function that needs state gets from the interface
 * pointer back to its FakeHost through From. Item reads and writes look the id up in kItems, find
 * its block through the offset table inside the devmode, and convert or copy by the item's kind.
 * Services with no state behind them give a fixed answer, mostly a refusal or an empty result.
 * ResetDevmode copies ids out of the description, so call it again after changing those.
 */
#include "support/options/fake_host.h"

#include <cstddef>
#include <cstring>

#include "config/options/little_endian.h"
#include "contracts/config/devmode_items.h"

namespace options_test {
namespace {

// Distances from the start of the devmode, indexed by (block id >> 16) - 2, so 0x20000 is the
// first and 0xC0000 the last. ResetDevmode writes them into each fresh devmode.
constexpr WORD kBlockOffsets[11] = {348, 444, 556, 568, 748, 760, 1028, 1256, 1312, 1316, 1380};

// The kind decides how sizes are treated: a Scalar may be read at another width, a Record is
// copied whole, and a Text is kept zero-terminated within its capacity.
enum class Kind { Scalar, Record, Text };
struct Item {
  DWORD id;
  DWORD offset;  // inside the block
  Kind kind;
  DWORD width;   // scalar bytes, record bytes, or text capacity in characters
  bool isSigned;
};

// The devmode items the module reads through the host, at their places in the item list; the
// width is the one the module uses.
constexpr Item Row(DevmodeItem item, Kind kind, DWORD width, bool isSigned) {
  return {DM_Id(item), DM_ItemOffset(item), kind, width, isSigned};
}

// An id without a row here fails both to read and to write. The two-byte scalars are exactly the
// signed ones, which the sign extension in GetDevmodeProperty relies on.
constexpr Item kItems[] = {
    Row(DevmodeItem::DeviceFlags, Kind::Scalar, 4, false),
    Row(DevmodeItem::OutputMode, Kind::Scalar, 2, true),
    Row(DevmodeItem::PageOptionFlags, Kind::Scalar, 4, false),
    Row(DevmodeItem::PagesPerSheet, Kind::Scalar, 1, false),
    Row(DevmodeItem::PageArrangement, Kind::Scalar, 1, false),
    Row(DevmodeItem::RenderingFlags, Kind::Scalar, 4, false),
    Row(DevmodeItem::Resolution, Kind::Scalar, 2, true),
    Row(DevmodeItem::ColourMode, Kind::Scalar, 1, false),
    Row(DevmodeItem::RenderPath, Kind::Scalar, 1, false),
    Row(DevmodeItem::RenderBitsPerPixel, Kind::Scalar, 1, false),
    Row(DevmodeItem::OutputBitsPerPixel, Kind::Scalar, 1, false),
    Row(DevmodeItem::LayoutFlags, Kind::Scalar, 4, false),
    Row(DevmodeItem::LayoutOption16, Kind::Scalar, 1, false),
    Row(DevmodeItem::QualityLevel, Kind::Scalar, 2, true),
    Row(DevmodeItem::LayoutOption20, Kind::Scalar, 1, false),
    Row(DevmodeItem::LayoutOption22, Kind::Scalar, 2, true),
    Row(DevmodeItem::LayoutOption24, Kind::Scalar, 2, true),
    Row(DevmodeItem::LayoutOption26, Kind::Scalar, 2, true),
    Row(DevmodeItem::TextFont, Kind::Record, 80, false),
    Row(DevmodeItem::ColourSelection, Kind::Scalar, 2, true),
    Row(DevmodeItem::QualityOption3, Kind::Scalar, 1, false),
    Row(DevmodeItem::DeviceHalftoning, Kind::Scalar, 1, false),
    Row(DevmodeItem::ImageProcessingLevel, Kind::Scalar, 1, false),
    Row(DevmodeItem::ColourMatchingSettings, Kind::Record, 180, false),
    Row(DevmodeItem::FinishingFlags, Kind::Scalar, 4, false),
    Row(DevmodeItem::StaplePosition, Kind::Scalar, 1, false),
    Row(DevmodeItem::BinsInUse, Kind::Scalar, 1, false),
    Row(DevmodeItem::FinishingOption8, Kind::Scalar, 2, true),
    Row(DevmodeItem::WatermarkFlags, Kind::Scalar, 4, false),
    Row(DevmodeItem::WatermarkName, Kind::Text, 32, false),
    Row(DevmodeItem::WatermarkText, Kind::Text, 32, false),
    Row(DevmodeItem::WatermarkFont, Kind::Record, 80, false),
    Row(DevmodeItem::WatermarkColour, Kind::Scalar, 4, false),
    Row(DevmodeItem::WatermarkPosition, Kind::Record, 8, false),
    Row(DevmodeItem::WatermarkTurn, Kind::Scalar, 2, true),
    Row(DevmodeItem::SpecialPages, Kind::Scalar, 1, false),
    Row(DevmodeItem::InterleaveSourceId, Kind::Scalar, 2, true),
    Row(DevmodeItem::SourceMode, Kind::Scalar, 1, false),
    Row(DevmodeItem::MediaType, Kind::Scalar, 2, true),
    Row(DevmodeItem::SettingsName, Kind::Text, 32, false),
};

const Item* FindItem(DWORD id) {
  if (id == 0x145) id = DM_Id(DevmodeItem::QualityOption3);  // older number of the same item
  for (const Item& item : kItems)
    if (item.id == id) return &item;
  return nullptr;
}

FakeHost* Self(HostInterface* h) { return FakeHost::From(h); }

// A null devmode stands for the fake's own.
DEVMODEW* Pick(FakeHost* f, DEVMODEW* dm) { return dm != nullptr ? dm : f->devmode(); }

// The offset comes from the devmode passed in, not from kBlockOffsets, so a devmode that places
// its blocks elsewhere is followed. For id 0x50000 the index is 3, the entry lies at 326 + 6 =
// 332, and a fresh devmode holds 568 there. An offset of 0 means that the block is absent, and the
// callers then fail.
BYTE* ItemAddress(DEVMODEW* dm, const Item& item) {
  BYTE* bytes = reinterpret_cast<BYTE*>(dm);
  const DWORD blockIndex = (item.id >> 16) - 2;
  const WORD blockOffset = LoadLe16(bytes + 326 + 2 * blockIndex);
  if (blockOffset == 0) return nullptr;
  return bytes + blockOffset + item.offset;
}

DWORD GetModelId(HostInterface* h) { return Self(h)->description.modelId; }
void ReadUserLocale(HostInterface*) {}
PCWSTR GetPrinterName(HostInterface*) { return u"Fake Printer"; }

DWORD_PTR GetDescProperty(HostInterface*, DWORD) { return 0; }

HANDLE GetHandle(HostInterface*, DWORD) { return nullptr; }

void* GetObject(HostInterface* h, DWORD kind, void* object) {
  FakeHost* f = Self(h);
  switch (kind) {
    // Kind 2 gives back the caller's object when there is one; kind 3 ignores it and answers with
    // the fake's devmode.
    case 2: case 3: return kind == 2 && object != nullptr ? object : f->devmode();
    case 4: return f->hasOptions ? f->options.data() : nullptr;
    case 6: return f->hasDescription ? const_cast<PrinterDescription*>(f->ParsedDescription()) : nullptr;
    case 10: {
      if (!f->hasSettingsBlock) return nullptr;
      BYTE* dm = reinterpret_cast<BYTE*>(object != nullptr ? object : f->devmode());
      // The devmode itself says where its settings block starts, as a signed 16-bit distance at
      // 248. ResetDevmode stores 1416 there, the place settingsBlock() points to.
      return dm + static_cast<SHORT>(LoadLe16(dm + 248));
    }
    case 12: {
      BYTE* data = static_cast<BYTE*>(object != nullptr ? object : (f->hasOptions ? f->options.data() : nullptr));
      if (data == nullptr) return nullptr;
      // The same scheme for the options record: the distance at 12 is the 36 that the constructor
      // stored, where the module part begins.
      return data + static_cast<SHORT>(LoadLe16(data + 12));
    }
    default: return nullptr;
  }
}

DWORD GetPaperKey(HostInterface*, DWORD) { return 0; }

BOOL GetDevmodeProperty(HostInterface* h, DEVMODEW* dm, DWORD id, void* value, DWORD size) {
  FakeHost* f = Self(h);
  const Item* item = FindItem(id);
  if (item == nullptr || value == nullptr) return FALSE;
  const BYTE* p = ItemAddress(Pick(f, dm), *item);
  if (p == nullptr) return FALSE;
  if (item->kind == Kind::Scalar) {
    // The caller's size may differ from the item's width; the value is widened or cut to fit, but
    // only to these three sizes.
    if (size != 1 && size != 2 && size != 4) return FALSE;
    DWORD v = item->width == 1 ? p[0] : item->width == 2 ? LoadLe16(p) : LoadLe32(p);
    // Without this step a stored 0xFFFF would read as 65535 in four bytes; extended to 0xFFFFFFFF
    // it reads as -1.
    if (item->isSigned && item->width == 2) v = static_cast<DWORD>(static_cast<LONG>(static_cast<SHORT>(v)));
    StoreLe(static_cast<BYTE*>(value), v, size);
    return TRUE;
  }
  // Text width counts characters, so 32 of them need 64 bytes. A smaller buffer fails and receives
  // nothing; a larger one is filled only up to the item's size.
  const DWORD bytes = item->kind == Kind::Text ? item->width * 2 : item->width;
  if (size < bytes) return FALSE;
  std::memcpy(value, p, bytes);
  return TRUE;
}

BOOL SetDevmodeProperty(HostInterface* h, DEVMODEW* dm, DWORD id, void* value, DWORD size) {
  FakeHost* f = Self(h);
  // Noted before any check, so writes that are refused or change nothing are listed too.
  f->writes.push_back({id, size});
  const Item* item = FindItem(id);
  if (item == nullptr || value == nullptr) return FALSE;
  BYTE* p = ItemAddress(Pick(f, dm), *item);
  if (p == nullptr) return FALSE;
  const BYTE* src = static_cast<const BYTE*>(value);
  switch (item->kind) {
    case Kind::Scalar:
      // A one-byte item takes the first byte whatever size is given: a four-byte 0x00000103 stores
      // 3. Wider scalars are written only at their exact width; any other size leaves the item
      // alone and still answers TRUE, so TRUE does not prove a change.
      if (item->width == 1) {
        p[0] = src[0];
      } else if (size == item->width) {
        std::memcpy(p, src, size);
      }
      return TRUE;
    case Kind::Record:
      // Too large a record is an error, while a smaller one is accepted without being stored.
      if (size > item->width) return FALSE;
      if (size == item->width) std::memcpy(p, src, size);
      return TRUE;
    case Kind::Text: {
      // The text's length within the given size; without a terminator there it counts as 0.
      const DWORD chars = size / 2;
      DWORD length = 0;
      bool terminated = false;
      for (DWORD i = 0; i < chars; ++i) {
        if (LoadLe16(src + 2 * i) == 0) {
          terminated = true;
          length = i;
          break;
        }
      }
      if (!terminated) length = 0;
      // The limit is checked against the full capacity, so a text of exactly 32 characters passes
      // and is then cut to 31, while 33 fail and leave the old text in place.
      if (length > item->width) return FALSE;
      const DWORD copied = length < item->width ? length : item->width - 1;
      // Clearing the whole field supplies the terminator and removes the tail of a longer earlier
      // text. A text of length 0, which includes an unterminated one, therefore empties the item.
      std::memset(p, 0, item->width * 2);
      std::memcpy(p, src, copied * 2);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL GetDeviceOptionProperty(HostInterface* h, void* data, DWORD item, void* value, DWORD width) {
  FakeHost* f = Self(h);
  BYTE* record = static_cast<BYTE*>(data != nullptr ? data : (f->hasOptions ? f->options.data() : nullptr));
  // This comes before the item is chosen, so even 0x207, which is not read from the record, fails
  // when there is no record.
  if (record == nullptr || value == nullptr) return FALSE;
  DWORD v = 0;
  switch (item) {
    case 0x102: v = LoadLe32(record + 4); break;
    case 0x105: v = LoadLe16(record + 14); break;
    case 0x207:
      if (!f->deviceSetting207Readable) return FALSE;
      v = f->deviceSetting207;
      break;
    default: return FALSE;
  }
  // The value has only four bytes to give, so a wider request fills just the first four.
  StoreLe(static_cast<BYTE*>(value), v, width > 4 ? 4 : width);
  return TRUE;
}

BOOL SetDeviceOptionItem(HostInterface*, void*, DWORD, DWORD, DWORD) { return FALSE; }
BOOL TestHostFeature(HostInterface*, DWORD) { return FALSE; }

INT LoadString(HostInterface* h, UINT id, WCHAR* buffer, INT capacity) {
  FakeHost* f = Self(h);
  // A bad buffer or an unknown id gives 0 with the buffer untouched.
  if (buffer == nullptr || capacity <= 0) return 0;
  auto it = f->strings.find(id);
  if (it == f->strings.end()) return 0;
  // One place is kept for the terminator: with capacity 4, "Arial" becomes "Ari" and the result is
  // 3, the terminator not counted.
  const std::size_t n = it->second.size() < static_cast<std::size_t>(capacity - 1) ? it->second.size()
                                                                                   : static_cast<std::size_t>(capacity - 1);
  it->second.copy(buffer, n);
  buffer[n] = 0;
  return static_cast<INT>(n);
}

// The size is zeroed along with the null result, so a caller that looks only at the size also
// finds nothing. The list functions below do the same.
void* LoadResource(HostInterface*, DWORD, DWORD, DWORD* size) {
  if (size) *size = 0;
  return nullptr;
}
void Trace(HostInterface*, PCSTR) {}
DWORD GetLastErrorSlot(HostInterface*) { return 0; }
void SetLastErrorSlot(HostInterface*, DWORD) {}
PaperRecord* BuildPaperList(HostInterface*, DWORD* size) {
  if (size) *size = 0;
  return nullptr;
}
PaperSourceRecord* NewSourceList(HostInterface*, DWORD* size) {
  if (size) *size = 0;
  return nullptr;
}
BOOL BuildFontFaceName(HostInterface*, BYTE* buffer, DWORD* size, DWORD* count, DWORD) {
  if (buffer) buffer[0] = 0;
  if (size) *size = 64;
  if (count) *count = 0;
  return TRUE;
}
BOOL CopyBlock(HostInterface*, CountedBlockRecord*, CountedBlockRecord*) { return FALSE; }
BOOL DevmodeHook(HostInterface*, DEVMODEW*) { return TRUE; }
// Merges nothing: it counts the call and gives the answer the test has set, so a test can follow
// both outcomes.
BOOL MergePublicFields(HostInterface* h, DEVMODEW*, DEVMODEW*) {
  FakeHost* f = Self(h);
  ++f->mergePublicCalls;
  return f->mergePublicResult;
}
// As a signed number this is -1, the failure result of the Windows call DeviceCapabilities.
DWORD DeviceCapabilities(HostInterface*, HANDLE, PCWSTR, PCWSTR, DWORD, PVOID, DEVMODEW*) { return 0xFFFFFFFF; }
FORM_INFO_1W* GetForms(HostInterface*, DWORD* size, DWORD* count) {
  if (size) *size = 0;
  if (count) *count = 0;
  return nullptr;
}
BOOL OpenPrinterSlot(HostInterface*, PWSTR, HANDLE*, PRINTER_DEFAULTSW*) { return FALSE; }
BOOL ClosePrinterSlot(HostInterface*, HANDLE) { return FALSE; }
BOOL SetPrinterSlot(HostInterface*, HANDLE, DWORD, BYTE*, DWORD) { return FALSE; }
BOOL GetPrinterSlot(HostInterface*, HANDLE, DWORD, BYTE*, DWORD, DWORD*) { return FALSE; }
BOOL GetPrinterDriverSlot(HostInterface*, HANDLE, PWSTR, DWORD, BYTE*, DWORD, DWORD*) { return FALSE; }
// The printer data calls of Windows return an error code with 0 for success, so the nonzero
// results of these three are refusals, unlike the BOOL functions around them.
DWORD SetPrinterDataSlot(HostInterface*, HANDLE, PCWSTR, DWORD, const BYTE*, DWORD) { return 1; }
DWORD GetPrinterDataSlot(HostInterface*, HANDLE, PCWSTR, DWORD*, BYTE*, DWORD, DWORD*) { return 2; }
DWORD DeletePrinterDataSlot(HostInterface*, HANDLE, PCWSTR) { return 2; }
BOOL WritePrinterDataExSlot(HostInterface* host, HANDLE, DWORD, PCWSTR name, const BYTE* data, DWORD size, DWORD) {
  // Null data is accepted with size 0 and stores an empty value. Writing a name again replaces its
  // earlier value.
  if (name == nullptr || (data == nullptr && size != 0)) return FALSE;
  FakeHost::From(host)->printerData[name].assign(data, data + size);
  return TRUE;
}
BOOL ReadPrinterDataExSlot(HostInterface*, HANDLE, DWORD, PCWSTR, BYTE*, DWORD*, DWORD) { return FALSE; }
BOOL GetOsVersionKind(HostInterface*, void*) { return FALSE; }

}  // namespace

FakeHost::FakeHost() {
  // From needs this pointer to get back to the FakeHost. It would still name the old host in a
  // copy, so the class cannot be copied.
  object_.owner = this;
  HostInterface& t = object_.iface;
  // From subtracts this distance from the interface pointer. It is not zero, since the tag lies in
  // front of the interface.
  t.offset = offsetof(Object, iface);
  t.GetModelId = GetModelId;
  t.ReadUserLocale = ReadUserLocale;
  t.GetPrinterName = GetPrinterName;
  t.GetDescProperty = GetDescProperty;
  t.GetHandle = GetHandle;
  t.GetObject = GetObject;
  t.GetPaperKey = GetPaperKey;
  t.GetDevmodeProperty = GetDevmodeProperty;
  t.SetDevmodeProperty = SetDevmodeProperty;
  t.GetDeviceOptionProperty = GetDeviceOptionProperty;
  t.SetDeviceOptionItem = SetDeviceOptionItem;
  t.TestHostFeature = TestHostFeature;
  t.LoadString = LoadString;
  t.LoadResource = LoadResource;
  t.Trace = Trace;
  t.GetLastError = GetLastErrorSlot;
  t.SetLastError = SetLastErrorSlot;
  t.DefBuildPaperList = BuildPaperList;
  t.DefNewSourceList = NewSourceList;
  t.DefBuildFontFaceName = BuildFontFaceName;
  t.DefCopyBlock = CopyBlock;
  // One hook serves three defaults; it accepts the devmode and changes nothing.
  t.DefFixupAfterConvert = DevmodeHook;
  t.DefMonoFixup = DevmodeHook;
  t.DefSetPublicDefaults = DevmodeHook;
  t.DefMergePublicFields = MergePublicFields;
  t.DefDeviceCapabilities = DeviceCapabilities;
  t.GetForms = GetForms;
  t.OpenPrinter = OpenPrinterSlot;
  t.ClosePrinter = ClosePrinterSlot;
  t.SetPrinter = SetPrinterSlot;
  t.GetPrinter = GetPrinterSlot;
  t.GetPrinterDriver = GetPrinterDriverSlot;
  t.SetPrinterData = SetPrinterDataSlot;
  t.GetPrinterData = GetPrinterDataSlot;
  t.DeletePrinterData = DeletePrinterDataSlot;
  t.WritePrinterDataEx = WritePrinterDataExSlot;
  t.ReadPrinterDataEx = ReadPrinterDataExSlot;
  t.GetOsVersionKind = GetOsVersionKind;
  options.assign(kOptionsRecordSize, 0);
  // GetObject reads this for kind 12, so it has to match the 36-byte header in kOptionsRecordSize.
  StoreLe16(options.data() + 12, 36);
  strings = {{10726, u"Kyrel Default Settings"}, {8710, u"Arial"}, {8776, u"Confidential"},
             {8777, u"CONFIDENTIAL"}, {8779, u"Courier New"}};
  ResetDevmode();
}

// Works only for an interface inside an Object, such as the one host() returns, because it steps
// back to the start of that Object to read its owner.
FakeHost* FakeHost::From(HostInterface* host) {
  BYTE* object = reinterpret_cast<BYTE*>(host) - host->offset;
  return reinterpret_cast<Object*>(object)->owner;
}

void FakeHost::ResetDevmode() {
  devmode_.assign(kDevmodeSize, 0);
  BYTE* d = devmode_.data();
  StoreLe16(d + 68, 220);                      // dmSize
  // The public part and this extra add up to the whole buffer: 220 + 2764 = 2984.
  StoreLe16(d + 70, kDevmodeSize - 220);       // dmDriverExtra
  std::memcpy(d + 220, "Kyrel", 5);
  StoreLe16(d + 248, kDevmodeFixedSize);
  StoreLe16(d + 250, 0x620);
  StoreLe16(d + 252, description.pdlKind);
  StoreLe16(d + 254, static_cast<WORD>(description.languageId));
  StoreLe16(d + 256, description.modelId);
  // Eleven two-byte entries from 326 end at 348, exactly where the first block starts.
  for (int i = 0; i < 11; ++i) StoreLe16(d + 326 + 2 * i, kBlockOffsets[i]);
  // The write log starts afresh with the devmode, so writes made before a reset are lost.
  writes.clear();
}

const PrinterDescription* FakeHost::ParsedDescription() {
  // The result is rebuilt only when the description has changed since the last request. It is the
  // same object each time, so a pointer obtained earlier shows the new contents after a rebuild.
  if (parsedValid_ && parsedFrom_ == description) return &parsed_;
  parsedFrom_ = description;
  parsedValid_ = true;
  parsed_ = PrinterDescription{};
  parsed_.size = sizeof parsed_;
  parsed_.general.printerModelId = description.modelId;
  parsed_.general.languageId = description.languageId;
  parsed_.general.languages[0].kind = description.pdlKind;
  // copy adds no terminator, so the end of the name has to come from the freshly cleared struct.
  description.modelName.copy(parsed_.general.modelName, 63);
  parsed_.device.colorState = description.colourState;
  parsed_.device.defaultColourMode = description.defaultColourMode;
  for (int i = 0; i < QMD_FIN_COUNT; ++i) parsed_.device.finishing.states[i] = description.finishing[i];
  parsed_.device.module.fontSetLetter = description.fontSetLetter;
  parsed_.device.module.boxNameState = description.boxNameState;
  parsed_.device.module.extraSourceState = description.extraSourceState;
  parsed_.device.module.collationState = description.collationState;
  parsed_.device.module.secondBinGroupState = description.secondBinGroupState;
  parsed_.device.module.offsetStackingState = description.offsetStackingState;
  parsed_.device.module.sourceOptionState = description.sourceOptionState;
  // The parsed description only points to these records, so they are kept in a member. Their
  // address is taken after the last push_back, since growing the vector may move them.
  parsedRecords_.clear();
  for (const auto& [kind, value] : description.valueRecords) parsedRecords_.push_back(ValueRecordEntry{kind, value});
  parsed_.device.module.valueRecords = {0, static_cast<WORD>(parsedRecords_.size()),
                                        parsedRecords_.empty() ? nullptr : parsedRecords_.data()};
  return &parsed_;
}

// Uses the fixed table, not the offsets in the devmode, and does not check the id, which must be a
// block id from 0x20000 to 0xC0000.
BYTE* FakeHost::block(DWORD blockId) { return devmode_.data() + kBlockOffsets[(blockId >> 16) - 2]; }

LONG FakeHost::Property(DWORD id, DWORD size) {
  LONG v = 0;
  if (!GetDevmodeProperty(host(), devmode(), id, &v, size)) return 0;
  // One byte reads as unsigned and two as signed, matching the item table: a stored 0xFFFF gives
  // -1, a stored 0xFF gives 255.
  if (size == 1) return static_cast<BYTE>(v);
  if (size == 2) return static_cast<SHORT>(v);
  return v;
}

std::vector<BYTE> FakeHost::PropertyBytes(DWORD id, DWORD size) {
  std::vector<BYTE> out(size, 0);
  // An empty result marks failure, which the 0 from Property cannot do, as 0 may also be a stored
  // value.
  if (!GetDevmodeProperty(host(), devmode(), id, out.data(), size)) out.clear();
  return out;
}

}  // namespace options_test
