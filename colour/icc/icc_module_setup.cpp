// The colour module's part in creating an ICC engine: device profiles and tables per class, the
// kernels' output form and gray method, and at level 3 the object records with their own class
// parts in a secondary context. Every failure leaves the engine's own set-up in force.
#include <cstring>

#include "colour/colour_module_interface.h"
#include "colour/colour_module_naming.h"
#include "colour/icc/icc_context.h"
#include "runtime/driver_state.h"
#include "plat/codepage.h"
#include "plat/heap.h"

namespace {

// A slot number has a meaning only together with its level: slot 2 asks for a profile at levels 1
// and 2 but is the closing call at level 3. Level 2 uses the level 1 slots and adds three queries.
constexpr DWORD kSlotProfileL1 = 2, kSlotClassValueL1 = 3, kSlotTableL1 = 4;
constexpr DWORD kSlotFormL2 = 5, kSlotGrayL2 = 6, kSlotSelectorL2 = 7;
constexpr DWORD kSlotDoneL3 = 2, kSlotProfileL3 = 3, kSlotClassValueL3 = 4, kSlotTableL3 = 5, kSlotFormL3 = 6,
                kSlotGrayL3 = 7, kSlotSelectorL3 = 8, kSlotSecondTableL3 = 9, kSlotRecordCountL3 = 10,
                kSlotRecordL3 = 11;
// A value of the context's special field; at level 3 it changes how class 0, and no other class,
// is set up.
constexpr DWORD kSpecialNoProfiles = 2;
constexpr WORD kColourOutput = 2;
constexpr DWORD kSysFolderSelector = 1;
constexpr DWORD kNameBuffer = 260;
constexpr DWORD kMaxTableIndex = 3;
constexpr DWORD kRecordWords = 7;
// Object ids with this bit are looked up by exact match; the others are matched by class and
// threshold.
constexpr DWORD kObjectIdSpecial = 0x8000;
constexpr DWORD kRecordClass0 = 0x8101, kRecordClass1 = 0x8201;

using PFN_Profile1 = const char* (*)(DWORD*, const char*, DWORD, SHORT, SHORT, SHORT, signed char, char*);
using PFN_Profile2 = const char* (*)(DWORD*, const char*, DWORD, SHORT, SHORT, SHORT, signed char, DWORD, char*);
using PFN_ClassValue = DWORD (*)(DWORD*, const char*, DWORD, signed char);
using PFN_Table1 = const BYTE* (*)(DWORD*, const char*, DWORD, SHORT, DWORD);
using PFN_Table3 = const BYTE* (*)(DWORD*, const char*, DWORD, SHORT, DWORD, DWORD);
using PFN_Query = DWORD (*)(DWORD*, const char*, DWORD);
using PFN_Record = BOOL (*)(DWORD*, const char*, DWORD, DWORD, DWORD*);
using PFN_Done = void (*)(DWORD*);

// Later code counts on the zeroed memory: object records that are not filled and fields of the
// secondary context that are not set must read as zero or null. Returns null on failure, which
// callers check.
PVOID Alloc(SIZE_T bytes) { return HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, bytes); }
void Free(PVOID p) {
  if (p != nullptr) HeapFree(DDI_DriverHeap(), 0, p);
}

// Bundles what nearly every module call needs. It owns nothing and lives only during the set-up;
// kind still includes the 0x8 bit that is masked out for the module's file name.
struct Setup {
  IccContext* ctx;
  const ColourModuleEntryTable* table;
  LONG level;
  const char* model;
  DWORD kind;
};

// F must be the signature the module uses for this slot at this level, as nothing checks it. A
// slot may be empty, so callers test the result for null.
template <typename F>
F Slot(const Setup& s, DWORD slot) {
  return CMI_SlotAs<F>(s.table, slot);
}

// c must be below ICC_CLASS_COUNT. The third record covers bytes 112 to 167, just short of the
// layout word at 170.
const BYTE* RecordOf(const IccContext* ctx, DWORD c) { return ctx->selection + ICC_SELECTION_RECORD_BYTES * c; }
// The layout word is put together from two bytes, low byte first, so the block needs no alignment:
// bytes 0 and 1 make 256.
const IccRecordLayout& LayoutOf(const IccContext* ctx) {
  return ICC_RecordLayout(static_cast<WORD>(ctx->selection[ICC_SELECTION_LAYOUT_OFFSET] |
                                            ctx->selection[ICC_SELECTION_LAYOUT_OFFSET + 1] << 8));
}

// The halves are signed, so 0xFFFF reaches the module as -1.
SHORT Half(DWORD word, bool high) { return static_cast<SHORT>(high ? word >> 16 : word & 0xFFFF); }

// The module's device profile for a class: mapped under the system folder or the device folder.
const char* AskProfile(const Setup& s, DWORD slot, signed char intentIndex, char* buffer) {
  const IccEngineParams& p = s.ctx->params;
  const SHORT out = Half(p.Words[ICC_PARAM_OUTPUT_MODE], false);
  const SHORT w7 = Half(p.Words[ICC_PARAM_PROFILE_QUERY], true);
  const SHORT w9 = Half(p.Words[ICC_PARAM_CALLER], false);
  if (s.level == 1) {
    auto f = Slot<PFN_Profile1>(s, slot);
    return f != nullptr ? f(&s.ctx->moduleInstance, s.model, s.kind, out, w7, w9, intentIndex, buffer) : nullptr;
  }
  // Levels 2 and 3 also pass the folder selector, so it must have been queried before any profile
  // is asked for.
  auto f = Slot<PFN_Profile2>(s, slot);
  return f != nullptr
             ? f(&s.ctx->moduleInstance, s.model, s.kind, out, w7, w9, intentIndex, s.ctx->folderSelector, buffer)
             : nullptr;
}

void MapModuleDestination(const Setup& s, const char* name, IccClassPart& part) {
  char plain[kNameBuffer];
  // The old view is dropped before the new name is checked, so from here on the part has an empty
  // destination, and the early returns below leave it that way.
  ICC_UnmapView(&part.destinationView);
  part.destination = TRV_ProfileRef(nullptr, 0);
  const BYTE* field = reinterpret_cast<const BYTE*>(name);
  DWORD len = 0;
  while (len < kNameBuffer && name[len] != 0) ++len;
  // Refuses a name with no zero within the buffer. The length passed on includes the zero.
  if (len == kNameBuffer || !ICC_PlainProfileName(field, len + 1, plain, sizeof(plain))) return;
  // The system folder is used only when three things hold: monochrome output, selector 1 and a
  // library that can report the path. Otherwise the device folder serves.
  if (s.ctx->outputMode == ICC_OUTPUT_MODE_MONO && s.ctx->folderSelector == kSysFolderSelector &&
      s.ctx->lib.sysProfilePath != nullptr) {
    char folder[kNameBuffer];
    WCHAR wide[ICC_FOLDER_CHARS];
    if (s.ctx->lib.sysProfilePath(folder, sizeof(folder)) != TRV_OK ||
        MultiByteToWideChar(CP_ACP, 0, folder, -1, wide, ICC_FOLDER_CHARS) <= 0) {
      // There is no fallback to the device folder once the system folder was chosen.
      return;
    }
    ICC_MapProfile(wide, plain, &part.destinationView, &part.destination);
    return;
  }
  ICC_MapProfile(s.ctx->deviceFolder, plain, &part.destinationView, &part.destination);
}

void ProfileFromModule(const Setup& s, DWORD slot, DWORD c, IccClassPart& part) {
  char buffer[kNameBuffer] = {};
  const auto intentIndex = static_cast<signed char>(RecordOf(s.ctx, c)[LayoutOf(s.ctx).intent]);
  const char* name = AskProfile(s, slot, intentIndex, buffer);
  // Without a name from the module, the destination the part already has stays mapped.
  if (name != nullptr) MapModuleDestination(s, name, part);
}

// The part's class value goes in as a signed byte, and the answer lands in the classValues entry
// of the same class. With no slot or no array nothing changes.
void AskClassValue(const Setup& s, DWORD slot, DWORD c) {
  auto f = Slot<PFN_ClassValue>(s, slot);
  if (f != nullptr && s.ctx->classValues != nullptr)
    s.ctx->classValues[c] =
        f(&s.ctx->moduleInstance, s.model, s.kind, static_cast<signed char>(s.ctx->parts[c].classValue));
}

DWORD TableIndexOf(const IccContext* ctx, DWORD c) {
  const DWORD index = RecordOf(ctx, c)[LayoutOf(ctx).table];
  // The byte comes from the selection block and may be out of range: 3 stays 3, while 4 or more
  // becomes 0.
  return index > kMaxTableIndex ? 0 : index;
}

void SetupLevel1Or2(const Setup& s) {
  IccContext* ctx = s.ctx;
  const SHORT out = Half(ctx->params.Words[ICC_PARAM_OUTPUT_MODE], false);
  for (DWORD c = 0; c < ICC_CLASS_COUNT; ++c) {
    IccClassPart& part = ctx->parts[c];
    if (part.mode == ICC_MODE_PROFILE) {
      ProfileFromModule(s, kSlotProfileL1, c, part);
    } else if (auto table = Slot<PFN_Table1>(s, kSlotTableL1)) {
      if (const BYTE* t = table(&ctx->moduleInstance, s.model, s.kind, out, TableIndexOf(ctx, c))) {
        if (auto* copy = static_cast<BYTE*>(Alloc(ICC_TABLE_BYTES))) {
          // The table is copied because the module instance is released as soon as this set-up
          // ends, and its pointer may not outlive that. If the module gives no table or the
          // allocation fails, the part keeps the table it had.
          std::memcpy(copy, t, ICC_TABLE_BYTES);
          part.table = copy;
          part.ownsTable = 1;
        }
      }
      part.ready = 1;
    }
    AskClassValue(s, kSlotClassValueL1, c);
  }
}

DWORD SecondaryClass(DWORD id) { return ICC_SecondaryClassOf(id); }

// The records' class parts in the secondary context, copied from their source classes.
void CopyRecordClasses(const Setup& s) {
  IccContext* ctx = s.ctx;
  IccContext* second = ctx->secondary;
  for (DWORD i = 0; i < ctx->objects->count; ++i) {
    const IccObjectRecord& r = ctx->objects->records[i];
    if (r.copy != 1 || r.sourceClass >= ICC_CLASS_COUNT) continue;
    IccClassPart& part = second->parts[SecondaryClass(r.id)];
    // An earlier record may have mapped views into this same class, so they are released before
    // the part is overwritten.
    ICC_UnmapView(&part.sourceView);
    ICC_UnmapView(&part.destinationView);
    part = ctx->parts[r.sourceClass];
    // The struct copy also brought the primary's view handles and transform. Clearing them keeps a
    // later record's unmapping above from closing views that the primary still uses.
    part.sourceView = IccProfileView{};
    part.destinationView = IccProfileView{};
    part.transform = nullptr;
    if (part.mode != ICC_MODE_PROFILE) {
      // The table pointer is shared, and freeing it stays with the primary's part. The cache
      // pointer is shared as well, so both contexts fill the same entries.
      part.ownsTable = 0;
      continue;
    }
    if (r.sourceClass == 0 && ctx->special == kSpecialNoProfiles) continue;
    // A profile class starts again from empty references and maps its own views, so that it does
    // not depend on the primary's.
    part.ready = 0;
    part.source = TRV_ProfileRef(nullptr, 0);
    part.destination = TRV_ProfileRef(nullptr, 0);
    char buffer[kNameBuffer] = {};
    const auto intentIndex = static_cast<signed char>(RecordOf(ctx, r.sourceClass)[LayoutOf(ctx).intent]);
    if (const char* name = AskProfile(s, kSlotProfileL3, intentIndex, buffer)) {
      MapModuleDestination(s, name, part);
    } else {
      // With no name from the module, the engine's own device profile name is used.
      ICC_MapProfile(ctx->deviceFolder, ICC_DeviceProfileName(ctx), &part.destinationView, &part.destination);
    }
    char source[ICC_PROFILE_NAME_BYTES];
    if (ICC_PlainProfileName(RecordOf(ctx, r.sourceClass) + LayoutOf(ctx).name, ICC_PROFILE_NAME_BYTES, source,
                             sizeof(source))) {
      ICC_MapProfile(ctx->sourceFolder, source, &part.sourceView, &part.source);
    }
  }
}

void SetupObjectRecords(const Setup& s) {
  IccContext* ctx = s.ctx;
  auto count = Slot<PFN_Query>(s, kSlotRecordCountL3);
  if (count == nullptr) return;
  const DWORD n = count(&ctx->moduleInstance, s.model, s.kind);
  // The count is stored in a WORD, hence the upper limit.
  if (n < 1 || n > 0xFFFF) return;
  // The table struct already holds one record, so three records need room for two more.
  const SIZE_T bytes = sizeof(IccObjectTable) + sizeof(IccObjectRecord) * (n - 1);
  auto* objects = static_cast<IccObjectTable*>(Alloc(bytes));
  auto* second = static_cast<IccContext*>(Alloc(sizeof(IccContext)));
  // Both blocks are obtained before the context is touched. ICC_ResolveObject needs the two
  // together, so a failure leaves neither in place.
  if (objects == nullptr || second == nullptr) {
    Free(objects);
    Free(second);
    return;
  }
  objects->count = static_cast<WORD>(n);
  // Shared with the primary, which alone frees them.
  second->primary = ctx;
  second->word0 = ctx->word0;
  second->outputMode = ctx->outputMode;
  second->hLibrary = ctx->hLibrary;
  second->lib = ctx->lib;
  second->hColourModule = ctx->hColourModule;
  second->params = ctx->params;
  std::memcpy(second->selection, ctx->selection, ICC_SELECTION_BYTES);
  second->classValues = ctx->classValues;
  std::memcpy(second->deviceFolder, ctx->deviceFolder, sizeof(ctx->deviceFolder));
  std::memcpy(second->sourceFolder, ctx->sourceFolder, sizeof(ctx->sourceFolder));
  second->special = ctx->special;
  // Gives every secondary class a usable table, as an object can resolve to a class whose record
  // asked for no copy.
  for (IccClassPart& part : second->parts) part.mode = ICC_MODE_TABLE, part.table = ICC_BuiltInTable(0);
  ctx->objects = objects;
  ctx->secondary = second;
  if (auto record = Slot<PFN_Record>(s, kSlotRecordL3)) {
    DWORD filled = 0;
    const DWORD asked = n < ICC_OBJECT_RECORDS_ASKED ? n : ICC_OBJECT_RECORDS_ASKED;
    // Record numbers start at 1, and refused ones leave no gap: if the module refuses 1 and
    // answers 2, record 2 goes into element 0. The loop ends early once the table is full.
    for (DWORD k = 1; k <= ICC_OBJECT_RECORDS_ASKED && filled < asked; ++k) {
      DWORD words[kRecordWords] = {};
      if (!record(&ctx->moduleInstance, s.model, s.kind, k, words)) continue;
      IccObjectRecord& r = objects->records[filled++];
      // The module's seven words must match the member order of IccObjectRecord.
      r = IccObjectRecord{words[0], words[1], words[2], words[3], words[4], words[5], words[6]};
    }
  }
  // Records left as zero have class 2 and no copy.
  for (DWORD i = 0; i < n; ++i)
    if (objects->records[i].sourceClass >= ICC_CLASS_COUNT) objects->records[i].copy = 0;
  CopyRecordClasses(s);
}

void SetupLevel3(const Setup& s) {
  IccContext* ctx = s.ctx;
  // Kept in the context instead of being called here: at level 3 the instance stays open after the
  // set-up, because the parts point straight into the module's tables.
  ctx->moduleRelease = Slot<PFN_IccModuleRelease>(s, CMI_SLOT_RELEASE);
  // These three queries come before the class loop, since the profile calls pass the selector. An
  // empty slot leaves the context's value as it was.
  if (auto f = Slot<PFN_Query>(s, kSlotFormL3)) ctx->outputForm = f(&ctx->moduleInstance, s.model, s.kind);
  if (auto f = Slot<PFN_Query>(s, kSlotGrayL3)) ctx->grayMethod = f(&ctx->moduleInstance, s.model, s.kind);
  if (auto f = Slot<PFN_Query>(s, kSlotSelectorL3)) ctx->folderSelector = f(&ctx->moduleInstance, s.model, s.kind);
  const SHORT out = Half(ctx->params.Words[ICC_PARAM_OUTPUT_MODE], false);
  for (DWORD c = 0; c < ICC_CLASS_COUNT; ++c) {
    IccClassPart& part = ctx->parts[c];
    const bool special = c == 0 && ctx->special == kSpecialNoProfiles;
    if (part.mode == ICC_MODE_PROFILE) {
      // With the special setting, class 0 keeps its existing destination for colour output; for
      // monochrome output the module is still asked.
      if (!(special && ctx->outputMode == kColourOutput)) ProfileFromModule(s, kSlotProfileL3, c, part);
    } else {
      // A failed allocation costs only speed, as the cube kernel then interpolates every colour.
      part.cache = static_cast<IccCubeCacheEntry*>(Alloc(sizeof(IccCubeCacheEntry) * ICC_CUBE_CACHE_ENTRIES));
      // For class 0 under the special setting, monochrome output skips both module tables, and the
      // part keeps the table it had.
      const bool plain = special && ctx->outputMode == ICC_OUTPUT_MODE_MONO;
      if (!plain) {
        if (auto table = Slot<PFN_Table3>(s, kSlotTableL3)) {
          if (const BYTE* t = table(&ctx->moduleInstance, s.model, s.kind, out, TableIndexOf(ctx, c), c)) {
            // Borrowed from the module, not copied as at levels 1 and 2, so the part must not free
            // it.
            part.table = t;
            part.ownsTable = 0;
          }
        }
        part.ready = 1;
        // A null answer is stored too; the kernels that read a second table then pass the colour
        // or gray level through.
        if (auto second = Slot<PFN_Table3>(s, kSlotSecondTableL3))
          part.secondTable =
              second(&ctx->moduleInstance, s.model, s.kind, out, RecordOf(ctx, c)[LayoutOf(ctx).mode], c);
      }
    }
    AskClassValue(s, kSlotClassValueL3, c);
  }
  SetupObjectRecords(s);
  // Must stay the last call of the set-up, after the records have been asked for.
  if (auto done = Slot<PFN_Done>(s, kSlotDoneL3)) done(&ctx->moduleInstance);
}

}  // namespace

// Used both to fill the secondary parts and to find them again in ICC_ResolveObject, so both sides
// follow the same mapping.
DWORD ICC_SecondaryClassOf(DWORD recordId) {
  if (recordId == kRecordClass0) return 0;
  if (recordId == kRecordClass1) return 1;
  return 2;
}

void ICC_SetupColourModule(IccContext* ctx, const char* modelName, WORD pdlKind) {
  // The 0x8 bit is dropped for the file name only; the module itself receives pdlKind unchanged.
  const WORD kind = static_cast<WORD>(pdlKind & ~0x8);
  char fileName[CMN_MODULE_NAME_BYTES];
  if (CMN_GetModuleFileName(modelName, kind, fileName, sizeof(fileName)) == nullptr) return;
  WCHAR wide[CMN_MODULE_NAME_BYTES];
  if (MultiByteToWideChar(CP_ACP, 0, fileName, -1, wide, CMN_MODULE_NAME_BYTES) <= 0) return;
  HMODULE module = DDI_LoadDriverDirLibrary(wide);
  if (module == nullptr) return;
  // Stored before the checks below, so the context holds the handle whichever of them returns
  // early.
  ctx->hColourModule = module;
  auto levelInfo = reinterpret_cast<PFN_CMI_GetLevelInfo>(GetProcAddress(module, CMI_GET_LEVEL_INFO));
  auto entryPoint = reinterpret_cast<PFN_CMI_GetEntryPoint>(GetProcAddress(module, CMI_GET_ENTRY_POINT));
  if (levelInfo == nullptr || entryPoint == nullptr) return;
  WCHAR directory[CMI_DRIVER_DIRECTORY_CHARS];
  char ansiDirectory[CMI_DRIVER_DIRECTORY_CHARS] = {};
  if (DDI_GetDriverDirectory(directory, CMI_DRIVER_DIRECTORY_CHARS))
    WideCharToMultiByte(CP_ACP, 0, directory, -1, ansiDirectory, CMI_DRIVER_DIRECTORY_CHARS, nullptr, nullptr);
  // A directory too long for the buffer can leave it without a closing zero. If no directory was
  // found, the module gets an empty string.
  ansiDirectory[CMI_DRIVER_DIRECTORY_CHARS - 1] = '\0';
  const LONG level = levelInfo(modelName, pdlKind, CMI_KIND_ICC, ansiDirectory);
  if (level < 1 || level > CMI_MAX_LEVEL_ICC) return;
  const ColourModuleEntryTable* table = entryPoint(CMI_KIND_ICC, level);
  if (table == nullptr) return;
  auto open = CMI_SlotAs<PFN_CMI_Open>(table, CMI_SLOT_OPEN);
  if (open == nullptr) return;
  open(&ctx->moduleInstance, modelName, ansiDirectory);
  // An instance still zero after the open call counts as a failed open, and nothing has to be
  // released.
  if (ctx->moduleInstance == 0) return;
  const Setup s{ctx, table, level, modelName, pdlKind};
  if (level == 3) {
    SetupLevel3(s);
    return;
  }
  auto release = CMI_SlotAs<PFN_IccModuleRelease>(table, CMI_SLOT_RELEASE);
  if (level == 2) {
    // Asked before SetupLevel1Or2, whose profile calls pass the selector at this level.
    if (auto f = Slot<PFN_Query>(s, kSlotFormL2)) ctx->outputForm = f(&ctx->moduleInstance, modelName, pdlKind);
    if (auto f = Slot<PFN_Query>(s, kSlotGrayL2)) ctx->grayMethod = f(&ctx->moduleInstance, modelName, pdlKind);
    if (auto f = Slot<PFN_Query>(s, kSlotSelectorL2)) ctx->folderSelector = f(&ctx->moduleInstance, modelName, pdlKind);
  }
  SetupLevel1Or2(s);
  // Nothing set up at levels 1 and 2 points into the module any more, so the instance is closed at
  // once, and the zero marks it as closed.
  if (release != nullptr) release(&ctx->moduleInstance);
  ctx->moduleInstance = 0;
}

IccClassPart* ICC_ResolveObject(IccContext* ctx, DWORD objectId, IccContext** owner, DWORD* classIndex) {
  *owner = ctx;
  // The low two bits give the class, with 3 counted as class 0. This primary part is also the
  // answer whenever no record matches.
  DWORD c = objectId & 3;
  if (c == 3) c = 0;
  *classIndex = c;
  IccContext* second = ctx->secondary;
  // Ids that are nothing but a class number, with or without bit 15, skip the records.
  if ((objectId & 0x7FFF) < 3 || ctx->objects == nullptr || second == nullptr) return &ctx->parts[c];
  const IccObjectTable* t = ctx->objects;
  const IccObjectRecord* found = nullptr;
  if (objectId & kObjectIdSpecial) {
    for (DWORD i = 0; i < t->count && found == nullptr; ++i)
      if (t->records[i].id == objectId) found = &t->records[i];
  } else {
    // Bits 8 to 14 hold the threshold, and the record with the smallest value above it wins. Id
    // 0x2801 has class bits 1 and threshold 40: among matching records with values 32, 64 and 48
    // at the job's resolution, 48 is taken. Of equal values the first stays.
    const DWORD threshold = (objectId >> 8) & 127;
    const DWORD dpi = ctx->params.Words[ICC_PARAM_RESOLUTION] & 0xFFFF;
    DWORD best = 0;
    for (DWORD i = 0; i < t->count; ++i) {
      const IccObjectRecord& r = t->records[i];
      if ((r.id & 3) != (objectId & 3)) continue;
      const DWORD v = dpi == 300 ? r.value300 : dpi == 600 ? r.value600 : dpi == 1200 ? r.value1200 : r.valueOther;
      if (v > threshold && (found == nullptr || v < best)) {
        found = &r;
        best = v;
      }
    }
  }
  if (found == nullptr) return &ctx->parts[c];
  *owner = second;
  *classIndex = ICC_SecondaryClassOf(found->id);
  return &second->parts[*classIndex];
}

// Takes the resolution from the caller, not from the job's parameters, and needs an exact id. The
// result is zeroed first, so it reads 0 whenever the call returns 0; if ids repeat, the first
// record answers.
DWORD ICC_GetObjectValue(IccContext* ctx, DWORD objectId, DWORD resolution, DWORD* result) {
  if (result != nullptr) *result = 0;
  if (ctx == nullptr || ctx->objects == nullptr || result == nullptr) return 0;
  for (DWORD i = 0; i < ctx->objects->count; ++i) {
    const IccObjectRecord& r = ctx->objects->records[i];
    if (r.id != objectId) continue;
    *result = resolution == 300    ? r.value300
              : resolution == 600  ? r.value600
              : resolution == 1200 ? r.value1200
                                   : r.valueOther;
    return 1;
  }
  return 0;
}
