#include "support/profiles/fake_profile_device.h"

#include "support/options/module_blocks.h"
#include "support/options/unplaced_values.h"

#include <cstdarg>

#include "model/profiles/profile_lookup.h"

namespace profiles_test {
namespace {

FakeDevice* Dev(PDEV* device) { return reinterpret_cast<FakeDevice*>(device); }

PVOID HeapAlloc(HeapInterface* h, DWORD flags, SIZE_T size) {
  auto* heap = reinterpret_cast<FakeHeap*>(h);
  ++heap->attempts;
  if (heap->failAt == heap->attempts) return nullptr;
  void* block = ::operator new(size);
  if (flags & kProfileHeapZeroFill) std::memset(block, 0, size);
  heap->live.insert(block);
  ++heap->allocations;
  return block;
}

BOOL HeapFree(HeapInterface* h, PVOID block) {
  auto* heap = reinterpret_cast<FakeHeap*>(h);
  if (!heap->live.erase(block)) {
    heap->freedUnknown = true;
    return FALSE;
  }
  ::operator delete(block);
  return TRUE;
}

// The core's driver services the profile code reads, over the fake's values.
BOOL GetDevmodeProperty(PDEV* device, DWORD number, PVOID buffer, DWORD size) {
  auto& props = Dev(device)->properties;
  auto it = props.find(number);
  if (it == props.end()) return FALSE;
  if (it->second.size() > size) return FALSE;  // a text is not copied into a smaller buffer
  std::memcpy(buffer, it->second.data(), it->second.size());
  return TRUE;
}

BOOL GetDeviceOptionProperty(PDEV* device, ULONG_PTR id, PVOID buffer, ULONG_PTR size) {
  auto& props = Dev(device)->privateProperties;
  auto it = props.find(static_cast<DWORD>(id));
  if (it == props.end()) return FALSE;
  std::memcpy(buffer, it->second.data(), std::min<size_t>(size, it->second.size()));
  return TRUE;
}

PVOID GetPrivateSettings(PDEV* device) { return Dev(device)->settings.data(); }
PVOID GetDeviceOptionBlock(PDEV* device) {
  return Dev(device)->hasPrivateBlock ? Dev(device)->privateBlock.data() : nullptr;
}
PVOID GetDevmode(PDEV* device) {
  FakeDevice* d = Dev(device);
  d->devmode.dmOrientation = d->orientation;
  d->devmode.dmPrintQuality = d->printQuality;
  return &d->devmode;
}
ULONG GetDevmodeResolution(PDEV* device) { return Dev(device)->deviceResolution; }
LPCWSTR GetDocumentName(PDEV* device) {
  return Dev(device)->hasDocumentName ? Dev(device)->documentName.c_str() : nullptr;
}

// Binary output: the bytes as they come.
BOOL XlWriteData(PDEV* device, const void* data, DWORD length) {
  Dev(device)->xl.append(static_cast<const char*>(data), length);
  return TRUE;
}

// Text formatter: %s unchanged (a line feed inside stays bare), %d and %ld decimal, newline in
// the format as CR LF.
BOOL PjlPrintf(PDEV* device, const char* format, ...) {
  std::string& out = Dev(device)->pjl;
  va_list args;
  va_start(args, format);
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      if (*f == '\n')
        out += "\r\n";
      else if (*f != '\r')
        out += *f;
      continue;
    }
    ++f;
    if (*f == '%') {
      out += '%';
    } else if (*f == 's') {
      const char* s = va_arg(args, const char*);
      const size_t n = strnlen(s, 256);
      if (n < 256) out.append(s, n);
    } else if (*f == 'd') {
      out += std::to_string(static_cast<short>(va_arg(args, int)));
    } else if (*f == 'l' && f[1] == 'd') {
      ++f;
      out += std::to_string(static_cast<int>(va_arg(args, long)));
    } else {
      break;
    }
  }
  va_end(args);
  return TRUE;
}

const ProfileSink kSink = {XlWriteData, PjlPrintf};

// The PDL module's lookups over the device's profile tables, with the module's defaults.
void MapPaperSizeFake(PDEV* device, WORD paperId, WORD* code, LONG size[2]) {
  *code = PRF_DevicePaperCode(&Dev(device)->profile, static_cast<SHORT>(paperId));
  size[0] = size[1] = 0;
}
BOOL MatchPageSizeCodeFake(PDEV*, WORD*) { return FALSE; }
BYTE LookupSourceCodeFake(PDEV* device, WORD sourceId) {
  return PRF_TrayCode(&Dev(device)->profile, static_cast<SHORT>(sourceId));
}
BYTE LookupBinCodeFake(PDEV* device, WORD sourceId) {
  return PRF_BinCode(&Dev(device)->profile, static_cast<SHORT>(sourceId));
}
void LookupMediaCodeFake(PDEV* device, WORD mediaId, WORD brandMediaId, WORD codes[2]) {
  codes[0] = brandMediaId;
  codes[1] = brandMediaId != 0 ? mediaId : PRF_MediumCode(&Dev(device)->profile, mediaId);
}
SHORT ClampOffsetFake(SHORT value, LONG limit) {
  const SHORT bound = limit == 100 ? 100 : 50;
  return value < -bound ? static_cast<SHORT>(-bound) : value > bound ? bound : value;
}
BOOL UsesSpecialMediaFake(PDEV*) { return FALSE; }
BOOL IsTabStockFake(PDEV* device, WORD mediaCode, WORD brandMediaId) {
  const FakeDevice* d = Dev(device);
  if (brandMediaId != 0 && d->tabStockBrands.count(brandMediaId) != 0) return TRUE;
  return brandMediaId == 0 && (mediaCode == 0x16 || mediaCode == 0x2B);
}

BOOL GetPageExtentDotsFake(PDEV* device, LONG extents[2]) {
  const FakeDevice* d = Dev(device);
  if (!d->pageExtentKnown) return FALSE;
  extents[0] = d->pageExtentDots[0];
  extents[1] = d->pageExtentDots[1];
  return TRUE;
}

void GetPageKindFake(PDEV* device, DWORD* count, BYTE* kind) {
  *count = Dev(device)->pageKindCount;
  *kind = Dev(device)->pageKind;
}

DWORD GetIcmMethodFake(PDEV* device) { return Dev(device)->icmMethod; }
SHORT GetDuplexFake(PDEV* device) { return Dev(device)->duplex; }

const ProfileServices kServices = {
    MapPaperSizeFake,      MatchPageSizeCodeFake, LookupSourceCodeFake, LookupBinCodeFake,
    LookupMediaCodeFake,   ClampOffsetFake,       UsesSpecialMediaFake, IsTabStockFake,
    GetPageExtentDotsFake, GetPageKindFake,       GetIcmMethodFake,     GetDuplexFake,
};
const ProfileServices* g_newDeviceServices = &kServices;

}  // namespace

FakeHeap::FakeHeap() {
  iface.entries.pfnAlloc = HeapAlloc;
  iface.entries.pfnFree = HeapFree;
}

FakeDevice::FakeDevice() {
  PRF_SetServices(pdev(), g_newDeviceServices);
  head.pProfileView = &view;
  DriverServiceTable& core = head.services.svc;
  core.pfnGetDevmodeProperty = GetDevmodeProperty;
  core.pfnGetDeviceOptionProperty = GetDeviceOptionProperty;
  core.pfnGetPrivateSettings = GetPrivateSettings;
  core.pfnGetDeviceOptionBlock = GetDeviceOptionBlock;
  core.pfnGetDevmode = GetDevmode;
  core.pfnGetDevmodeResolution = GetDevmodeResolution;
  core.pfnGetDocumentName = GetDocumentName;
  // A device starts with the blocks the model option module writes for its reference model, as
  // a printed job gets them; a test changes single fields through the module's writer.
  options_test::ModuleBlocks blocks = options_test::BuildModuleBlocks(kReferenceModelId);
  if (blocks.settings.size() == settings.size()) settings = blocks.settings;
  if (blocks.privateBlock.size() == privateBlock.size()) privateBlock = blocks.privateBlock;
}
FakeDevice::~FakeDevice() {
  for (void* block : heap.live) ::operator delete(block);
  unplaced_test::Forget(settings.data());
  unplaced_test::Forget(privateBlock.data());
}

void FakeDevice::SetProperty(DWORD number, DWORD value, DWORD width) {
  std::vector<BYTE> bytes(width);
  std::memcpy(bytes.data(), &value, width);
  properties[number] = bytes;
}

void FakeDevice::SetPropertyText(DWORD number, const std::string& text, size_t fieldBytes) {
  std::vector<BYTE> bytes(fieldBytes, 0);
  std::memcpy(bytes.data(), text.data(), std::min(text.size(), fieldBytes - 1));
  properties[number] = bytes;
}

void FakeDevice::SetPrivateProperty(DWORD id, DWORD value) {
  std::vector<BYTE> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  privateProperties[id] = bytes;
}

void FakeDevice::SetSettings(const SettingsField& field, DWORD value, DWORD index) {
  unplaced_test::SetSettings(settings.data(), static_cast<DWORD>(settings.size()), field, value, index);
}
void FakeDevice::SetPrivate(const PrivateField& field, DWORD value, DWORD index) {
  unplaced_test::SetPrivate(privateBlock.data(), static_cast<DWORD>(privateBlock.size()), field, value, index);
}

void FakeDevice::SetSettingsWide(const SettingsField& field, const std::u16string& text) {
  unplaced_test::SetSettingsText(settings.data(), static_cast<DWORD>(settings.size()), field, text.c_str());
}

const ProfileServices* FakeServices() { return &kServices; }
const ProfileSink* FakeSink() { return &kSink; }
void InstallFakeServices() { g_newDeviceServices = &kServices; }
void SetServicesForNewDevices(const ProfileServices* services) { g_newDeviceServices = services; }

}  // namespace profiles_test
