/*
 * Builds a PDEV whose driver services are answered by the FakeCoreDevice that owns it. The
 * constructor lays out the blocks and the PDEV storage, stores its own address in a reserved
 * services word and fills the service table. Each double that needs the device gets back to it
 * through Of, which reads that word, then answers from its fields or records the call there.
 * Setters change the answers by writing into the same devmode and option blocks the services read.
 * Objects handed out by QueryInterface stay owned by the device until its destructor.
 */
#include "support/pdl/fake_core_device.h"

#include <cstdlib>
#include <stdexcept>

#include "config/devmode/device_option_record.h"
#include "config/devmode/devmode_layout.h"
#include "config/devmode/devmode_property.h"

#include "contracts/function_cast.h"
#include "pdl/pclxl/module/pdl_module.h"
#include "pdl/pclxl/session/session_resets.h"
#include "render/fontcache/cache_values.h"
#include "support/options/module_blocks.h"
#include "support/options/unplaced_values.h"
#include "support/profiles/device_options_record.h"
#include "support/profiles/driver_devmode.h"

namespace pdltest {

namespace {

// The last reserved word carries the owner's address. Of works only while nothing else writes to
// it.
constexpr int kOwnerWord = SVC_RESERVED_WORDS - 1;


// Stores the value low byte first and stops at the block's end, so an overlong write is cut rather
// than running past it. The width may be at most 4, the bytes a DWORD has.
void PutLe(std::vector<BYTE>& block, DWORD at, DWORD value, DWORD width) {
  for (DWORD i = 0; i < width && at + i < block.size(); ++i) block[at + i] = static_cast<BYTE>(value >> (8 * i));
}

// ---- service doubles ----

// The core's reader of the current devmode, as its configuration object answers it.
BOOL GetDevmodeProperty(PDEV* pdev, DWORD id, PVOID buffer, DWORD size) {
  return DM_GetProperty(static_cast<const DEVMODEW*>(pdev->pDevmode), id, buffer, size);
}

// Answers with the device's own devmode, while the property and settings readers follow
// pdev->pDevmode. The two agree as long as that pointer is left as the constructor set it.
PVOID GetDevmode(PDEV* pdev) { return &FakeCoreDevice::Of(pdev)->devmode; }
PVOID GetSettingsBlock(PDEV* pdev) { return DM_SettingsBlockOfDevmode(pdev->pDevmode); }
PVOID GetPrivateBlock(PDEV* pdev) { return DOPT_PrivateBlockOfRecord(pdev->pDeviceOptions); }
DWORD GetModelId(PDEV* pdev) { return FakeCoreDevice::Of(pdev)->modelId; }
BOOL IsColourJob(PDEV* pdev) { return FakeCoreDevice::Of(pdev)->colorJob; }
LONG GetCopies(PDEV* pdev) { return FakeCoreDevice::Of(pdev)->copies; }
ULONG GetPageCount(PDEV* pdev) { return FakeCoreDevice::Of(pdev)->pageCount; }
ULONG GetDevmodeResolution(PDEV* pdev) { return static_cast<ULONG>(FakeCoreDevice::Of(pdev)->devmode.dmPrintQuality); }
LPCWSTR GetDocumentName(PDEV*) { return nullptr; }
ULONG GetStateFlags(PDEV* pdev) { return pdev->dwState; }
// Both this and the clearing double return the whole state word after the change, not the bits
// passed in.
ULONG SetStateFlags(PDEV* pdev, ULONG bits) { return pdev->dwState |= bits; }
ULONG ClearStateFlags(PDEV* pdev, ULONG bits) { return pdev->dwState &= ~bits; }
BOOL SetModeWords(PDEV* pdev, ULONG value, ULONG flags) {
  pdev->dwModeValue = value;
  pdev->dwModeFlags = flags;
  return TRUE;
}
void SetLastError_(PDEV* pdev, DWORD code) { FakeCoreDevice::Of(pdev)->lastError = code; }
BOOL GetDeviceOptionProperty(PDEV* pdev, ULONG_PTR item, PVOID buffer, ULONG_PTR width) {
  return DOPT_GetItem(static_cast<const BYTE*>(pdev->pDeviceOptions), static_cast<DWORD>(item), buffer,
                      static_cast<DWORD>(width));
}

// A font slot's fields, by the cache's own keys, as the core's services answer them.
BOOL GetFontSlotValue(PDEV*, DWORD key, PVOID slot, ULONG_PTR* value) {
  return DLC_GetSlotField(static_cast<const FontSlot*>(slot), key, value);
}
BOOL GetFontValue(PDEV*, DWORD key, PVOID slot, ULONG_PTR* value) {
  return DLC_GetSlotDescriptorValue(static_cast<const FontSlot*>(slot), key, value);
}
BOOL SetFontValue(PDEV*, DWORD key, PVOID slot, ULONG_PTR value) {
  return DLC_SetSlotDescriptorValue(static_cast<FontSlot*>(slot), key, value);
}

// The needed size is reported before any check, so a caller can ask for it with a null buffer even
// when the kind has no entry. A larger buffer gets only its first four bytes written.
BOOL GetDescriptionValue(PDEV* pdev, DWORD kind, PVOID buffer, DWORD size, DWORD* needed) {
  FakeCoreDevice* d = FakeCoreDevice::Of(pdev);
  auto it = d->descriptionItems.find(kind);
  if (needed != nullptr) *needed = sizeof(DWORD);
  if (it == d->descriptionItems.end() || buffer == nullptr || size < sizeof(DWORD)) return FALSE;
  std::memcpy(buffer, &it->second, sizeof(DWORD));
  return TRUE;
}

BOOL Write(PDEV* pdev, const void* bytes, DWORD size) {
  FakeCoreDevice* d = FakeCoreDevice::Of(pdev);
  // Once output is aborted, further writes report success but are neither counted nor kept, so
  // writeCount stays at the write that failed.
  if ((pdev->dwState & PDEV_STATE_OUTPUT_ABORTED) != 0) return TRUE;
  ++d->writeCount;
  if (d->keepOutput) d->writeSizes.push_back(size);
  // The failing write is already counted and its size recorded, but its bytes are not. With
  // failWriteAt 3, writes 1 and 2 are captured, the third returns FALSE and sets the abort bit,
  // and a fourth returns TRUE unseen.
  if (d->failWriteAt != 0 && d->writeCount == static_cast<unsigned long long>(d->failWriteAt)) {
    pdev->dwState |= PDEV_STATE_OUTPUT_ABORTED;
    return FALSE;
  }
  d->bytesWritten += size;
  if (!d->keepOutput) return TRUE;
  const BYTE* b = static_cast<const BYTE*>(bytes);
  d->output.insert(d->output.end(), b, b + size);
  return TRUE;
}

// A failed flush sets the same abort bit as a failed write, so later writes are swallowed too. The
// call is counted either way.
BOOL FlushDocBuffer(PDEV* pdev) {
  FakeCoreDevice* d = FakeCoreDevice::Of(pdev);
  ++d->flushCalls;
  if (d->failFlush) {
    pdev->dwState |= PDEV_STATE_OUTPUT_ABORTED;
    return FALSE;
  }
  return TRUE;
}

// ---- heap and colour objects ----

void HeapRelease(HeapInterface* self) { reinterpret_cast<FakeHeapObject*>(self)->released = true; }

// Attempts include the failing one, allocations only the successes: with failAt 2, the second call
// returns null and the third succeeds again. Blocks are zero-filled, and a request for 0 bytes
// takes 1 so that success still gives a non-null address.
PVOID HeapAllocate(HeapInterface* self, DWORD, SIZE_T size) {
  FakeHeapObject* h = reinterpret_cast<FakeHeapObject*>(self);
  ++h->attempts;
  if (h->failAt != 0 && h->attempts == h->failAt) return nullptr;
  void* block = std::calloc(1, size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  ++h->allocations;
  h->live.insert(block);
  return block;
}

// Only a block still in the live set is freed. Null, a foreign pointer or a second free of the
// same block returns FALSE without touching memory.
BOOL HeapFreeBlock(HeapInterface* self, PVOID block) {
  FakeHeapObject* h = reinterpret_cast<FakeHeapObject*>(self);
  if (h->live.erase(block) == 0) return FALSE;
  std::free(block);
  return TRUE;
}

// Only counts the release. The object itself must survive, since the device's list still points at
// it and the destructor deletes it.
void ColourRelease(PVOID object) {
  FakeColourObject* c = static_cast<FakeColourObject*>(object);
  if (c->releases != nullptr) ++*c->releases;
}

BOOL ColourPrepare(PVOID object, PVOID, PVOID) {
  ++static_cast<FakeColourObject*>(object)->prepared;
  return TRUE;
}

// Marks the transform released but keeps it, so a test can still read the brushes and translations
// it was handed.
void TransformRelease(PVOID object) { static_cast<FakeColourTransform*>(object)->released = true; }
BOOL TransformSelectBrush(PVOID object, BRUSHOBJ* pbo) {
  static_cast<FakeColourTransform*>(object)->brushes.push_back(pbo);
  return TRUE;
}
BOOL TransformSelectTranslation(PVOID object, XLATEOBJ* pxlo) {
  static_cast<FakeColourTransform*>(object)->translations.push_back(pxlo);
  return TRUE;
}

BOOL QueryInterface(PDEV* pdev, ULONG number, PVOID* object) {
  FakeCoreDevice* d = FakeCoreDevice::Of(pdev);
  *object = nullptr;
  // The heap is part of the device, so every request gives the same object, unlike the colour
  // interfaces below, which create a new one each time.
  if (number == QIF_HEAP) {
    *object = &d->heap.iface;
    return TRUE;
  }
  if (number == QIF_APP_COLOR_MANAGEMENT && d->colorTransformAvailable) {
    auto* t = new FakeColourTransform{};
    // Brace initialization leaves the other entries null, so only these three slots can be called.
    t->entries[0] = AsEntry(&TransformRelease);
    t->entries[5] = AsEntry(&TransformSelectBrush);
    t->entries[6] = AsEntry(&TransformSelectTranslation);
    d->colorTransforms.push_back(t);
    *object = t;
    return TRUE;
  }
  // Printer matching needs both flags: this one here and colorObjectsAvailable in the next test.
  // The colour pipeline depends on the latter alone.
  if (number == QIF_PRINTER_COLOR_MATCHING && !d->printerMatchingAvailable) return FALSE;
  if ((number == QIF_COLOR_PIPELINE || number == QIF_PRINTER_COLOR_MATCHING) && d->colorObjectsAvailable) {
    auto* c = new FakeColourObject{};
    c->entries[0] = AsEntry(&ColourRelease);
    c->entries[6] = AsEntry(&ColourPrepare);
    c->releases = &d->colorReleases;
    d->colorObjects.push_back(c);
    *object = c;
    return TRUE;
  }
  return FALSE;
}

// The blocks as the model option module builds them for the model, each of the module's size
// (zero-filled where the module refuses the model).
options_test::ModuleBlocks ModelBlocks(DWORD id) {
  options_test::ModuleBlocks blocks = options_test::BuildModuleBlocks(static_cast<WORD>(id));
  blocks.settings.resize(kSettingsBlockSize);
  blocks.privateBlock.resize(kPrivateBlockSize);
  return blocks;
}

}  // namespace

// Delegating lets one set of built blocks feed both the devmode and the device-options record. The
// temporary lives until the delegated constructor has finished.
FakeCoreDevice::FakeCoreDevice(DWORD id) : FakeCoreDevice(id, ModelBlocks(id)) {}

// Members are initialized in declaration order, so both byte vectors exist before the devmode
// reference and the spans that point into them. Resizing either vector later would leave those
// views, and the PDEV's pointers, dangling.
FakeCoreDevice::FakeCoreDevice(DWORD id, const options_test::ModuleBlocks& blocks)
    : devmodeBytes(devmode_test::DriverDevmode(static_cast<WORD>(id), blocks.settings)),
      deviceOptions(devmode_test::DeviceOptionsRecord(blocks.privateBlock)),
      devmode(*reinterpret_cast<DEVMODEW*>(devmodeBytes.data())),
      settingsBlock(DM_SettingsBlockOfDevmode(devmodeBytes.data()), kSettingsBlockSize),
      privateBlock(DOPT_PrivateBlockOfRecord(deviceOptions.data()), kPrivateBlockSize),
      modelId(id) {
  // The module state lies behind the fixed part in one allocation. aligned_alloc wants a size that
  // is a multiple of the alignment, hence the rounding: 1000 bytes become 1015 / 16 * 16 = 1008.
  const size_t size = PDEV_FIXED_SIZE + PDL_GetStateSize();
  const size_t rounded = (size + 15) / 16 * 16;
  storage_ = std::aligned_alloc(16, rounded);
  std::memset(storage_, 0, rounded);
  pdev_ = static_cast<PDEV*>(storage_);
  state_ = static_cast<PdlModuleState*>(PDEV_PdlStateAddress(pdev_));
  pdev_->services.pPdlState = state_;
  // Must be in place before any service is called, because the doubles find their device through
  // it.
  pdev_->services.reserved[kOwnerWord] = reinterpret_cast<ULONG_PTR>(this);
  heap.iface.entries.pfnRelease = &HeapRelease;
  heap.iface.entries.pfnAlloc = &HeapAllocate;
  heap.iface.entries.pfnFree = &HeapFreeBlock;
  // Set after the devmode is built, so these values replace whatever the builder put in the same
  // fields.
  devmode.dmOrientation = 1;
  devmode.dmPaperSize = 9;
  devmode.dmDefaultSource = 7;
  devmode.dmPrintQuality = 600;
  devmode.dmColor = 1;
  devmode.dmCopies = 1;
  pdev_->pDevmode = &devmode;  // the current devmode, as the service hands it out
  pdev_->pDeviceOptions = deviceOptions.data();
  InstallServices();
}

// Frees what the module left allocated, so a leak shown by heap.live does not outlast the test's
// device. The unplaced values are keyed by block address and must be forgotten here, or a later
// device whose blocks land at the same address would inherit them. The spans are still valid, as
// the vectors are destroyed after this body.
FakeCoreDevice::~FakeCoreDevice() {
  for (void* block : heap.live) std::free(block);
  for (FakeColourObject* c : colorObjects) delete c;
  for (FakeColourTransform* t : colorTransforms) delete t;
  std::free(storage_);
  unplaced_test::Forget(settingsBlock.data());
  unplaced_test::Forget(privateBlock.data());
}

FakeCoreDevice* FakeCoreDevice::Of(PDEV* pdev) {
  return reinterpret_cast<FakeCoreDevice*>(pdev->services.reserved[kOwnerWord]);
}

// Services not assigned here stay null from the zero-filled storage.
void FakeCoreDevice::InstallServices() {
  DriverServiceTable& t = pdev_->services.svc;
  t.pfnGetDevmodeProperty = &GetDevmodeProperty;
  t.pfnGetDevmode = &GetDevmode;
  t.pfnGetPrivateSettings = &GetSettingsBlock;
  t.pfnGetDeviceOptionBlock = &GetPrivateBlock;
  t.pfnGetModelId = &GetModelId;
  t.pfnIsColourJob = &IsColourJob;
  t.pfnGetCopies = &GetCopies;
  t.pfnGetPageCount = &GetPageCount;
  t.pfnGetDevmodeResolution = &GetDevmodeResolution;
  t.pfnGetDocumentName = &GetDocumentName;
  t.pfnGetStateFlags = &GetStateFlags;
  t.pfnSetStateFlags = &SetStateFlags;
  t.pfnClearStateFlags = &ClearStateFlags;
  t.pfnSetModeWords = &SetModeWords;
  t.pfnSetLastError = &SetLastError_;
  t.pfnGetDeviceOptionProperty = &GetDeviceOptionProperty;
  t.pfnGetFontSlotValue = &GetFontSlotValue;
  t.pfnGetFontValue = &GetFontValue;
  t.pfnSetFontValue = &SetFontValue;
  t.pfnGetDescriptionValue = &GetDescriptionValue;
  t.pfnQueryInterface = &QueryInterface;
  t.pfnWrite = &Write;
  t.pfnFlushDocBuffer = &FlushDocBuffer;
}

bool FakeCoreDevice::Enable() { return PDL_EnablePDEV(pdev_, state_) != FALSE; }

void FakeCoreDevice::Disable() { PDL_DisablePDEV(pdev_, state_); }

// The document reset runs only if enabling succeeded. A false result can therefore mean a failure
// with the PDEV already enabled.
bool FakeCoreDevice::EnableForJob() { return Enable() && PDL_StartDocReset(pdev_) != FALSE; }

// Throwing makes a mistyped setting number or size stop the test instead of leaving the default
// silently in force.
void FakeCoreDevice::SetSettingBytes(DWORD number, const void* bytes, DWORD size) {
  if (!DM_WriteProperty(&devmode, number, bytes, size))
    throw std::invalid_argument("devmode setting " + std::to_string(number) + " not written");
}

// The value goes in as little-endian bytes of the given width: 600 with width 2 becomes 58 02.
void FakeCoreDevice::SetSetting(DWORD number, DWORD value, DWORD width) {
  std::vector<BYTE> bytes(width);
  PutLe(bytes, 0, value, width);
  SetSettingBytes(number, bytes.data(), width);
}

void FakeCoreDevice::SetSettingsField(const SettingsField& field, DWORD value, DWORD index) {
  unplaced_test::SetSettings(settingsBlock.data(), kSettingsBlockSize, field, value, index);
}

void FakeCoreDevice::SetSettingsWide(const SettingsField& field, const std::u16string& text) {
  unplaced_test::SetSettingsText(settingsBlock.data(), kSettingsBlockSize, field, text.c_str());
}

void FakeCoreDevice::SetPrivateField(const PrivateField& field, DWORD value, DWORD index) {
  unplaced_test::SetPrivate(privateBlock.data(), kPrivateBlockSize, field, value, index);
}

void FakeCoreDevice::SetPrivateWide(const PrivateField& field, const std::u16string& text) {
  unplaced_test::SetPrivateText(privateBlock.data(), kPrivateBlockSize, field, text.c_str());
}

// The entries field is written byte by byte, so the index is turned into a byte offset and each
// word is split low byte first. A paper id of -1 becomes 0xFFFF and is stored as FF FF.
void FakeCoreDevice::SetSourceRecord(DWORD index, WORD id, SHORT paperId) {
  const DWORD at = index * PrivateSourceEntry::kBytes;
  const auto paper = static_cast<WORD>(paperId);
  for (DWORD i = 0; i < 2; ++i) {
    WritePrivateValue(privateBlock.data(), kPrivateBlockSize, private_field::SourceEntries, (id >> (8 * i)) & 0xFF,
                      at + PrivateSourceEntry::kSourceId + i);
    WritePrivateValue(privateBlock.data(), kPrivateBlockSize, private_field::SourceEntries, (paper >> (8 * i)) & 0xFF,
                      at + PrivateSourceEntry::kPaperId + i);
  }
}

}  // namespace pdltest
