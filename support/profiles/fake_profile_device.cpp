/*
 * Builds a device whose output, heap and settings a test can inspect and change in memory. The
 * device's head points to its ProfileView, whose sink appends output to two strings and whose heap
 * counts allocations and can refuse one. The devmode and the device-options record are byte
 * vectors, and the settings and private-block spans are windows into them, so a setter changes the
 * very bytes a reader of the device sees. The output callbacks get from the PDEV to the device by
 * a cast, which relies on head being its first member.
 */
#include "support/profiles/fake_profile_device.h"

#include "support/options/module_blocks.h"
#include "support/options/unplaced_values.h"

#include <cstdarg>
#include <stdexcept>

#include "config/devmode/device_option_record.h"
#include "config/devmode/devmode_layout.h"
#include "config/devmode/devmode_property.h"
#include "model/profiles/profile_lookup.h"
#include "model/profiles/tab_stock_media.h"
#include "plat/errors.h"
#include "plat/heap.h"
#include "plat/registry.h"
#include "support/profiles/device_options_record.h"
#include "support/profiles/driver_devmode.h"

namespace profiles_test {
namespace {


FakeDevice* Dev(PDEV* device) { return reinterpret_cast<FakeDevice*>(device); }

PVOID HeapAlloc(HeapInterface* h, DWORD flags, SIZE_T size) {
  auto* heap = reinterpret_cast<FakeHeap*>(h);
  ++heap->attempts;
  // The refused attempt is counted too, so failAt 2 lets the first allocation through, fails the
  // second and lets the third succeed.
  if (heap->failAt == heap->attempts) return nullptr;
  void* block = ::operator new(size);
  if (flags & kProfileHeapZeroFill) std::memset(block, 0, size);
  heap->live.insert(block);
  ++heap->allocations;
  return block;
}

BOOL HeapFree(HeapInterface* h, PVOID block) {
  auto* heap = reinterpret_cast<FakeHeap*>(h);
  // A block that is not live, such as one freed twice or a null pointer, is only flagged and not
  // deleted, so the test can go on and report it.
  if (!heap->live.erase(block)) {
    heap->freedUnknown = true;
    return FALSE;
  }
  ::operator delete(block);
  return TRUE;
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
      // A carriage return in the format is dropped and the line feed supplies its own, so "\r\n"
      // comes out as one CR LF and not as CR CR LF.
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
      // A string of 256 or more characters is left out altogether rather than cut; 255 is the
      // longest that is written.
      const size_t n = strnlen(s, 256);
      if (n < 256) out.append(s, n);
    } else if (*f == 'd') {
      // Printed as a signed 16-bit number: 40000 comes out as -25536.
      out += std::to_string(static_cast<short>(va_arg(args, int)));
    } else if (*f == 'l' && f[1] == 'd') {
      ++f;
      // Narrowed to 32 bits, the width of long on Windows, so the text is the same on a platform
      // where long has 64.
      out += std::to_string(static_cast<int>(va_arg(args, long)));
    } else {
      // The type of the next argument is unknown here, so formatting stops and the text so far
      // stays. A lone % at the end also lands here, before the loop could step past the
      // terminator.
      break;
    }
  }
  va_end(args);
  return TRUE;
}

const ProfileSink kSink = {XlWriteData, PjlPrintf};

// The blocks the model option module writes by default for the reference model.
options_test::ModuleBlocks ReferenceBlocks() {
  options_test::ModuleBlocks blocks = options_test::BuildModuleBlocks(kReferenceModelId);
  // The spans of a device have fixed lengths, so shorter blocks are filled up with zeros and
  // longer ones cut.
  blocks.settings.resize(kSettingsBlockSize);
  blocks.privateBlock.resize(kPrivateBlockSize);
  return blocks;
}

}  // namespace

FakeHeap::FakeHeap() {
  iface.entries.pfnAlloc = HeapAlloc;
  iface.entries.pfnFree = HeapFree;
}

FakeDevice::FakeDevice() : FakeDevice(ReferenceBlocks()) {}

// The vectors are declared before the reference and the spans that point into them, and members
// are built in declaration order. The vectors must not be resized afterwards: a reallocation would
// leave devmode, settings and privateBlock dangling.
FakeDevice::FakeDevice(const options_test::ModuleBlocks& blocks)
    : devmodeBytes(devmode_test::DriverDevmode(kReferenceModelId, blocks.settings)),
      deviceOptions(devmode_test::DeviceOptionsRecord(blocks.privateBlock)),
      devmode(*reinterpret_cast<DEVMODEW*>(devmodeBytes.data())),
      settings(DM_SettingsBlockOfDevmode(devmodeBytes.data()), kSettingsBlockSize),
      privateBlock(DOPT_PrivateBlockOfRecord(deviceOptions.data()), kPrivateBlockSize) {
  head.pProfileView = &view;
  head.pszPrinterName = printerName.data();
  // This and the next member are references to devmode fields, so the assignments write into the
  // devmode's bytes; 1 is portrait.
  orientation = 1;
  printQuality = devmode_test::kDriverDevmodeResolution;
  head.pDevmode = &devmode;
  head.pDeviceOptions = deviceOptions.data();
}
FakeDevice::~FakeDevice() {
  // Frees what the tested code left allocated, so a leak check has to look at heap.live while the
  // device still exists.
  for (void* block : heap.live) ::operator delete(block);
  unplaced_test::Forget(settings.data());
  unplaced_test::Forget(privateBlock.data());
}

void FakeDevice::SetPropertyBytes(DWORD number, const void* bytes, DWORD size) {
  if (!DM_WriteProperty(&devmode, number, bytes, size))
    throw std::invalid_argument("devmode property " + std::to_string(number) + " not written");
}

// Takes the first width bytes of the value, so width may be at most 4; on a little-endian host,
// 0x12345 with width 2 stores 0x2345.
void FakeDevice::SetProperty(DWORD number, DWORD value, DWORD width) {
  SetPropertyBytes(number, &value, width);  // the host's own order, as the reader returns it
}

void FakeDevice::SetPropertyText(DWORD number, const std::string& text, size_t fieldBytes) {
  std::vector<BYTE> bytes(fieldBytes, 0);
  // Copies at most one byte less than the field, which keeps a terminating zero: ten characters in
  // an 8-byte field become seven. The field must have at least one byte, or the subtraction wraps
  // around.
  std::memcpy(bytes.data(), text.data(), std::min(text.size(), fieldBytes - 1));
  SetPropertyBytes(number, bytes.data(), static_cast<DWORD>(bytes.size()));
}

void FakeDevice::SetDeviceResolution(DWORD dotsPerInch) {
  SetProperty(DM_Id(DevmodeItem::Resolution), dotsPerInch, sizeof(WORD));
}

void FakeDevice::SetPrivateProperty(DWORD id, DWORD value) {
  constexpr DWORD kItemsOwnWidth = 0;
  if (!DOPT_SetItem(deviceOptions.data(), id, value, kItemsOwnWidth))
    throw std::invalid_argument("device-options item " + std::to_string(id) + " not written");
}

void FakeDevice::SetDocumentName(const std::u16string& name) {
  const SIZE_T bytes = (name.size() + 1) * sizeof(WCHAR);
  // Comes from the process heap and not the counting one, so setting a name changes neither the
  // allocation counts nor which attempt fails. The size includes the terminator.
  head.pszDocName = DeviceHeapBlock<WCHAR>::Allocate(GetProcessHeap(), bytes);
  if (head.pszDocName != nullptr) std::memcpy(head.pszDocName.get(), name.c_str(), bytes);
}

void FakeDevice::SetSettings(const SettingsField& field, DWORD value, DWORD index) {
  unplaced_test::SetSettings(settings.data(), static_cast<DWORD>(settings.size()), field, value, index);
}
void FakeDevice::SetPrivate(const PrivateField& field, DWORD value, DWORD index) {
  unplaced_test::SetPrivate(privateBlock.data(), static_cast<DWORD>(privateBlock.size()), field, value, index);
}

void FakeDevice::StoreBrandMedium(WORD brand, WORD media, WORD mediaClass) {
  const std::u16string key = u"Software\\Kyrel\\PCL6\\" + printerName + u"\\PDLBrandMedia";
  // Pointed at the string again, because a test may have assigned a new printer name since the
  // constructor and so moved its buffer.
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

const ProfileSink* FakeSink() { return &kSink; }

}  // namespace profiles_test
