#include "support/profiles/fake_profile_device.h"

#include "support/options/module_blocks.h"
#include "support/options/unplaced_values.h"

#include <cstdarg>

#include "model/profiles/profile_lookup.h"
#include "model/profiles/tab_stock_media.h"
#include "plat/errors.h"
#include "plat/registry.h"
#include "encoding/pjl_sanitizer/pjl_sanitizer.h"
#include "plat/security.h"

namespace profiles_test {
namespace {

UINT g_codePage = 1252;
DWORD g_lastError = 0;

FakeDevice* Dev(PDEV* device) { return reinterpret_cast<FakeDevice*>(device); }
FakeDevice* Dev(PdlModuleState* state) { return reinterpret_cast<FakeDevice*>(state); }

void* HeapAlloc(ProfileHeap* h, DWORD flags, SIZE_T size) {
  auto* heap = static_cast<FakeHeap*>(h);
  ++heap->attempts;
  if (heap->failAt == heap->attempts) return nullptr;
  void* block = ::operator new(size);
  if (flags & kProfileHeapZeroFill) std::memset(block, 0, size);
  heap->live.insert(block);
  ++heap->allocations;
  return block;
}

void HeapFree(ProfileHeap* h, void* block) {
  auto* heap = static_cast<FakeHeap*>(h);
  if (!heap->live.erase(block)) {
    heap->freedUnknown = true;
    return;
  }
  ::operator delete(block);
}

void GetDevmodeProperty(PDEV* device, DWORD number, void* buffer, DWORD size) {
  auto& props = Dev(device)->properties;
  auto it = props.find(number);
  if (it == props.end()) return;
  if (it->second.size() > size) return;  // a text is not copied into a smaller buffer
  std::memcpy(buffer, it->second.data(), it->second.size());
}

void GetPrivateBlockProperty(PDEV* device, DWORD id, void* buffer, DWORD size) {
  auto& props = Dev(device)->privateProperties;
  auto it = props.find(id);
  if (it == props.end()) return;
  std::memcpy(buffer, it->second.data(), std::min<size_t>(size, it->second.size()));
}

const BYTE* GetSettingsBlock(PDEV* device) { return Dev(device)->settings.data(); }
const BYTE* GetPrivateBlock(PDEV* device) {
  return Dev(device)->hasPrivateBlock ? Dev(device)->privateBlock.data() : nullptr;
}
SHORT GetOrientation(PDEV* device) { return Dev(device)->orientation; }
SHORT GetPrintQuality(PDEV* device) { return Dev(device)->printQuality; }
DWORD GetModelId(PDEV* device) { return Dev(device)->modelId; }
DWORD GetDeviceResolution(PDEV* device) { return Dev(device)->deviceResolution; }
const WCHAR* GetDocumentName(PDEV* device) {
  return Dev(device)->hasDocumentName ? Dev(device)->documentName.c_str() : nullptr;
}

PdlModuleState* GetPdlState(PDEV* device) { return reinterpret_cast<PdlModuleState*>(device); }
ModelProfile* GetModelProfile(PdlModuleState* s) { return &Dev(s)->profile; }
ProfileHeap* GetHeap(PdlModuleState* s) { return Dev(s)->heapInUse ? Dev(s)->heapInUse : &Dev(s)->heap; }
DWORD GetStateModelId(PdlModuleState* s) { return Dev(s)->modelId; }
PdlPageFields* GetPageFields(PdlModuleState* s) { return &Dev(s)->page; }
PdlJobNameFields* GetJobNameFields(PdlModuleState* s) { return &Dev(s)->names; }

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
      if (*f == '\n') out += "\r\n";
      else if (*f != '\r') out += *f;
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

void NupPlacement(PDEV* device, LONG* x, LONG* y) {
  FakeDevice* d = Dev(device);
  ++d->nupPlacements;
  *x += d->nupAddX;
  *y += d->nupAddY;
}

void ReportError(PDEV* device, const WCHAR* text) { Dev(device)->events.emplace_back(text); }
void SetLastErrorFake(DWORD e) { g_lastError = e; }
UINT GetAcpFake() { return g_codePage; }
BOOL IsLeadFake(UINT cp, BYTE b) { return PJL_IsBuiltinLeadByte(cp, b); }


// The computer and the current device for the workstation query; one fake device at a time.
FakeDevice* g_workstationDevice = nullptr;

BOOL GetComputerNameFake(LPWSTR buffer, DWORD* chars) {
  const FakeDevice* d = g_workstationDevice;
  if (d == nullptr || !d->computerNameAnswers || buffer == nullptr || chars == nullptr) return FALSE;
  if (d->workstationComputer.size() + 1 > *chars) return FALSE;
  std::memcpy(buffer, d->workstationComputer.c_str(), (d->workstationComputer.size() + 1) * sizeof(WCHAR));
  *chars = static_cast<DWORD>(d->workstationComputer.size());
  return TRUE;
}

struct FakeWorkstationInfo {
  WKSTA_USER_INFO_1 info;
  std::u16string domain;
};

DWORD NetWkstaUserGetInfoFake(LPWSTR, DWORD level, LPBYTE* buffer) {
  FakeDevice* d = g_workstationDevice;
  if (buffer != nullptr) *buffer = nullptr;
  if (d == nullptr || level != 1 || buffer == nullptr || d->workstationStatus != 0) return d ? d->workstationStatus : 1;
  if (!d->workstationReturnsBuffer) return 0;
  auto* block = new FakeWorkstationInfo{};
  block->domain = d->logonDomain;
  block->info.wkui1_logon_domain = block->domain.data();
  ++d->workstationBuffers;
  *buffer = reinterpret_cast<LPBYTE>(block);
  return 0;
}

DWORD NetApiBufferFreeFake(LPVOID buffer) {
  if (buffer == nullptr) return 0;
  if (g_workstationDevice != nullptr) --g_workstationDevice->workstationBuffers;
  delete static_cast<FakeWorkstationInfo*>(buffer);
  return 0;
}

const ProfileServices kServices = {
    GetDevmodeProperty, GetSettingsBlock, GetPrivateBlock, GetPrivateBlockProperty, GetOrientation,
    GetPrintQuality, GetModelId, GetDeviceResolution, GetDocumentName,
    GetPdlState, GetModelProfile, GetHeap, GetStateModelId, GetPageFields, GetJobNameFields,
    XlWriteData, PjlPrintf, NupPlacement, ReportError,
    SetLastErrorFake, GetAcpFake, IsLeadFake, FakeWideCharToMultiByte,
    GetComputerNameFake, NetWkstaUserGetInfoFake, NetApiBufferFreeFake,
};
const ProfileServices* g_newDeviceServices = &kServices;


}  // namespace

FakeHeap::FakeHeap() {
  Alloc = HeapAlloc;
  Free = HeapFree;
}

FakeDevice::FakeDevice() {
  PRF_SetServices(pdev(), g_newDeviceServices);
  head.pszPrinterName = printerName.data();
  // A device starts with the blocks the model option module writes for its reference model, as
  // a printed job gets them; a test changes single fields through the module's writer.
  options_test::ModuleBlocks blocks = options_test::BuildModuleBlocks(kReferenceModelId);
  if (blocks.settings.size() == settings.size()) settings = blocks.settings;
  if (blocks.privateBlock.size() == privateBlock.size()) privateBlock = blocks.privateBlock;
  g_workstationDevice = this;
}
FakeDevice::~FakeDevice() {
  if (g_workstationDevice == this) g_workstationDevice = nullptr;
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

void FakeDevice::StoreBrandMedium(WORD brand, WORD media, WORD mediaClass) {
  const std::u16string key = u"Software\\Kyrel\\PCL6\\" + printerName + u"\\PDLBrandMedia";
  head.pszPrinterName = printerName.data();
  std::vector<BYTE> record(kBrandMediaRecordBytes);
  std::memcpy(&record[0], &brand, 2);
  std::memcpy(&record[2], &media, 2);
  std::memcpy(&record[8], &mediaClass, 2);
  // The printer's data holds no counter here, so a user counter of 1 makes the user's copy current.
  const DWORD counter = 1;
  const DWORD count = 1;
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExW(handle, u"MediaGetCnt", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&counter), 4);
  RegSetValueExW(handle, u"MediaCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4);
  RegSetValueExW(handle, u"MediaParameter", 0, REG_BINARY, record.data(), static_cast<DWORD>(record.size()));
  RegCloseKey(handle);
}

void FakeDevice::SetSettingsWide(const SettingsField& field, const std::u16string& text) {
  unplaced_test::SetSettingsText(settings.data(), static_cast<DWORD>(settings.size()), field, text.c_str());
}

const ProfileServices* FakeServices() { return &kServices; }
void InstallFakeServices() { g_newDeviceServices = &kServices; }
void SetServicesForNewDevices(const ProfileServices* services) { g_newDeviceServices = services; }
void SetFakeCodePage(UINT codePage) { g_codePage = codePage; }
DWORD FakeLastError() { return g_lastError; }
void ResetFakeLastError() { g_lastError = 0; }

// 1252: characters up to U+00FF as themselves, others as '?'. 932: characters up to U+007F as
// themselves, others as a lead byte 0x88 and a trail byte 0x40 + (c & 0x3F). 65001: UTF-8.
// Like the platform's conversion, it fails (0) when the output does not fit.
int FakeWideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int wideCount, LPSTR bytes, int byteCount, LPCSTR,
                            BOOL*) {
  std::string out;
  for (int i = 0; i < wideCount; ++i) {
    const char32_t c = wide[i];
    if (codePage == 932) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else {
        out += static_cast<char>(0x88);
        out += static_cast<char>(0x40 + (c & 0x3F));
      }
    } else if (codePage == 65001) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    } else {
      out += c <= 0xFF ? static_cast<char>(c) : '?';
    }
  }
  if (byteCount == 0) return static_cast<int>(out.size());
  if (static_cast<int>(out.size()) > byteCount) return 0;
  std::memcpy(bytes, out.data(), out.size());
  return static_cast<int>(out.size());
}

}  // namespace profiles_test
