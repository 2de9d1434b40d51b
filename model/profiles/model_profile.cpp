// Class lookup, profile construction, the copy on a device reset and the release on disable.
#include "model/profiles/model_profile.h"

#include <cstring>

#include "model/profiles/class_catalogue.h"
#include "model/profiles/profile_device.h"
#include "plat/eventlog.h"
#include "plat/sync.h"

namespace {

// Allocates a zero-filled block into *slot and copies the template into it; the slot is cleared
// first so that a failure leaves it null.
template <typename T>
bool CopyBlock(PDEV* device, T** slot, const T* source, size_t bytes) {
  *slot = nullptr;
  // The block belongs to the heap of `device`, so FreeBlock has to be called with that same device
  // when it is released.
  void* block = PRF_Alloc(device, bytes);
  if (!block) return false;
  std::memcpy(block, source, bytes);
  *slot = static_cast<T*>(block);
  return true;
}

// An empty slot is skipped and a freed one is cleared, so a second release of the same slot does
// nothing. The matching size member is not touched here; callers reset it themselves.
template <typename T>
void FreeBlock(PDEV* device, T** slot) {
  if (*slot) {
    PRF_Free(device, *slot);
    *slot = nullptr;
  }
}

// Digits are collected lowest first and then written in reverse: 207 is stored as 7, 0, 2 and
// comes out as "207". The do loop gives 0 its one digit, and ten places hold the largest DWORD,
// 4294967295. Text that does not fit is cut, with the last place kept for the terminator.
void AppendDecimal(WCHAR* text, size_t* length, size_t capacity, DWORD value) {
  WCHAR digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<WCHAR>(u'0' + value % 10);
    value /= 10;
  } while (value && n < 10);
  while (n > 0 && *length + 1 < capacity) text[(*length)++] = digits[--n];
  text[*length] = 0;
}

// One error line of the model profiles in the driver's event log.
constexpr DWORD kProfileErrorEventId = 0xC0000003u;
void ReportProfileError(const WCHAR* text) {
  HANDLE source = RegisterEventSourceW(nullptr, u"KyrelPrinterDriver3");
  if (source == nullptr) return;
  // One insertion string and no raw data, which the counts 1 and 0 in the call below must match.
  LPCWSTR strings[1] = {text};
  ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, kProfileErrorEventId, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(source);
}

// `*length` carries on from one call to the next, so pieces can be chained into one text. It has
// to be below `capacity` on entry, because the terminator is written even when nothing is added.
void AppendText(WCHAR* text, size_t* length, size_t capacity, const char16_t* more) {
  for (; *more && *length + 1 < capacity; ++more) text[(*length)++] = *more;
  text[*length] = 0;
}

// Refuses the device with the unknown-model error and logs `before` number `after`.
void ReportRefusal(const char16_t* before, DWORD number, const char16_t* after) {
  SetLastError(kErrorUnknownModel);
  // The longer of the two messages takes 107 characters with a ten-digit number, so neither is
  // cut.
  WCHAR text[128];
  size_t length = 0;
  text[0] = 0;
  AppendText(text, &length, 128, before);
  AppendDecimal(text, &length, 128, number);
  AppendText(text, &length, 128, after);
  ReportProfileError(text);
}

void ReportUnknownModel(DWORD modelId) {
  ReportRefusal(u"The printer model id ", modelId, u" has no model class; the device cannot be enabled.");
}

// A catalogue that names an operation nobody knows is a build fault, not a model without the
// operation: the device is refused, and the log says which class.
void ReportUnknownOperation(DWORD modelClass) {
  ReportRefusal(u"The operations of model class ", modelClass,
                u" name an operation that is not known; the device cannot be enabled.");
}

}  // namespace

DWORD PRF_LookupModelClass(PDEV* /*device*/, DWORD modelId) {
  return PRF_LookupClassInPairs(ModelClassPairTable, modelId);
}

// The class and its operations are checked before the first block is allocated, so a refused model
// leaves the profile as it was. A device without a view gets 0 with no log line.
DWORD PRF_InitModelProfile(PDEV* device) {
  if (!PRF_View(device)) return 0;
  const DWORD modelId = PRF_ModelId(device);
  const DWORD modelClass = PRF_LookupModelClass(device, modelId);
  const ModelClassDescription* description = PRF_FindClassDescription(modelClass);
  if (!description) {
    ReportUnknownModel(modelId);
    return 0;
  }
  // PRF_BuildProfile makes the same test but returns 0 silently; testing here as well is what gets
  // the class into the log.
  if (!PRF_OpsTemplates(description)) {
    ReportUnknownOperation(modelClass);
    return 0;
  }
  return PRF_BuildProfile(device, modelClass);
}

// Copies the class's templates one by one into the device's profile. CopyBlock overwrites a slot
// without freeing it, so apart from the media-type map the slots must hold no blocks on entry. A
// failed copy returns at once and leaves the earlier blocks in the profile, where
// PRF_FreeModelProfile finds them.
DWORD PRF_BuildProfile(PDEV* device, DWORD modelClass) {
  const ModelClassDescription* d = PRF_FindClassDescription(modelClass);
  const ModelOpsTemplates* ops = PRF_OpsTemplates(d);
  if (!d || !ops || !PRF_View(device)) return 0;
  ModelProfile* p = PRF_Profile(device);

  // Without a level rule the level is not asked for; the 0 is then harmless, since both tests
  // below check the rule first.
  const SHORT level = d->level.rule != kLevelRuleNone ? PRF_DeviceLevel(device) : 0;

  if (!CopyBlock(device, &p->general, d->general, sizeof(ModelGeneralBlock))) return 0;
  if (!CopyBlock(device, &p->paperSizeMap, d->paperSizes, d->paperSizeCount * sizeof(PaperSizeEntry))) return 0;
  // Sizes are in bytes, not entries.
  p->paperSizeMapSize = d->paperSizeCount * sizeof(PaperSizeEntry);
  if (!CopyBlock(device, &p->printableAreaTable, d->printableAreas,
                 d->printableAreaCount * sizeof(PrintableAreaRecord)))
    return 0;
  p->printableAreaTableSize = d->printableAreaCount * sizeof(PrintableAreaRecord);
  if (!CopyBlock(device, &p->paperSourceMap, d->paperSources, d->paperSourceCount * sizeof(PaperSourceEntry))) return 0;
  p->paperSourceMapSize = d->paperSourceCount * sizeof(PaperSourceEntry);

  // With a limit of 3, for example, levels 0 to 3 get the patched table and level 4 gets the base
  // one.
  const bool olderOps = d->level.rule == kLevelRuleOlderOpsAtOrBelow && level <= d->level.level;
  if (!CopyBlock(device, &p->ops, olderOps ? &ops->patched : &ops->base, sizeof(ModelOpsTable))) return 0;

  if (d->forms) {
    if (!CopyBlock(device, &p->formTable, d->forms, d->formCount * sizeof(FormEntry))) return 0;
    p->formTableSize = d->formCount * sizeof(FormEntry);
  } else {
    p->formTable = nullptr;
    p->formTableSize = 0;
  }

  if (d->mediaTypes) {
    FreeBlock(device, &p->mediaTypeMap);
    if (!CopyBlock(device, &p->mediaTypeMap, d->mediaTypes, d->mediaTypeCount * sizeof(MediaTypeEntry))) return 0;
    p->mediaTypeMapSize = d->mediaTypeCount * sizeof(MediaTypeEntry);
  }

  // This comes last because it changes the general block and the operations table copied above.
  // The class's own media map is given up first and its size set to 0, so a failed copy leaves a
  // null map with size 0.
  if (d->level.rule == kLevelRuleVariantAtOrAbove && level >= d->level.level) {
    FreeBlock(device, &p->mediaTypeMap);
    p->mediaTypeMapSize = 0;
    if (!CopyBlock(device, &p->mediaTypeMap, d->level.mediaTypes, d->level.mediaTypeCount * sizeof(MediaTypeEntry)))
      return 0;
    p->mediaTypeMapSize = d->level.mediaTypeCount * sizeof(MediaTypeEntry);
    // The flag goes into the device's own copy, so the shared class description stays unchanged.
    // PDL_UsesSpecialMedia reads it from there.
    p->general->flags |= kGeneralFlagMediumIdentifiers;
    *p->ops = ops->patched;
  }
  return 1;
}

BOOL PRF_CopyProfileOnReset(PDEV* oldDevice, PDEV* newDevice) {
  if (!PRF_View(oldDevice) || !PRF_View(newDevice)) return FALSE;
  const ModelProfile* from = PRF_Profile(oldDevice);
  ModelProfile* to = PRF_Profile(newDevice);
  if (!from->general || !from->paperSizeMap || !from->printableAreaTable || !from->paperSourceMap || !from->ops)
    return FALSE;

  // Every copy is made, from the new device's heap, before anything is replaced, so a failure
  // leaves the new device with the complete profile its own build made.
  ModelProfile copy{};
  // The chain stops at the first failure. `copy` starts zeroed, so the slots not reached are null
  // and the clean-up below skips them. A missing form table counts as success.
  bool ok = CopyBlock(newDevice, &copy.general, from->general, sizeof(ModelGeneralBlock)) &&
            CopyBlock(newDevice, &copy.paperSizeMap, from->paperSizeMap, from->paperSizeMapSize) &&
            CopyBlock(newDevice, &copy.printableAreaTable, from->printableAreaTable, from->printableAreaTableSize) &&
            CopyBlock(newDevice, &copy.paperSourceMap, from->paperSourceMap, from->paperSourceMapSize) &&
            (!from->formTable || CopyBlock(newDevice, &copy.formTable, from->formTable, from->formTableSize)) &&
            CopyBlock(newDevice, &copy.ops, from->ops, sizeof(ModelOpsTable));
  if (!ok) {
    FreeBlock(newDevice, &copy.general);
    FreeBlock(newDevice, &copy.paperSizeMap);
    FreeBlock(newDevice, &copy.printableAreaTable);
    FreeBlock(newDevice, &copy.paperSourceMap);
    FreeBlock(newDevice, &copy.formTable);
    FreeBlock(newDevice, &copy.ops);
    return FALSE;
  }
  // Nothing from here on can fail. The old blocks go first, then the pointers in `copy` pass to
  // the new device, so they must not be freed through `copy` any more.
  FreeBlock(newDevice, &to->general);
  FreeBlock(newDevice, &to->paperSizeMap);
  FreeBlock(newDevice, &to->printableAreaTable);
  FreeBlock(newDevice, &to->paperSourceMap);
  FreeBlock(newDevice, &to->formTable);
  FreeBlock(newDevice, &to->ops);
  to->general = copy.general;
  to->paperSizeMap = copy.paperSizeMap;
  to->paperSizeMapSize = from->paperSizeMapSize;
  to->printableAreaTable = copy.printableAreaTable;
  to->printableAreaTableSize = from->printableAreaTableSize;
  to->paperSourceMap = copy.paperSourceMap;
  to->paperSourceMapSize = from->paperSourceMapSize;
  to->formTable = copy.formTable;
  to->formTableSize = copy.formTable ? from->formTableSize : 0;
  to->ops = copy.ops;
  return TRUE;
}

// Works on a partly built profile and on one already freed, since null slots are skipped. The view
// has to be still there: without it the call returns and frees nothing.
void PRF_FreeModelProfile(PDEV* device) {
  if (!PRF_View(device)) return;
  ModelProfile* p = PRF_Profile(device);
  FreeBlock(device, &p->general);
  FreeBlock(device, &p->paperSizeMap);
  p->paperSizeMapSize = 0;
  FreeBlock(device, &p->printableAreaTable);
  p->printableAreaTableSize = 0;
  FreeBlock(device, &p->paperSourceMap);
  p->paperSourceMapSize = 0;
  FreeBlock(device, &p->ops);
  FreeBlock(device, &p->formTable);
  p->formTableSize = 0;
  FreeBlock(device, &p->mediaTypeMap);
  p->mediaTypeMapSize = 0;
}
