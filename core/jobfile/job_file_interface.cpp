/*
 * Keeps the job-file settings of one device behind a table of entry points: a kind, a file name
 * and a numbered list of named entries. JobFile_CreateInterface makes the object, but JobFile_Init
 * must follow, because the settings live in a state block that only it allocates. Init and
 * JobFile_Reset fill that state from the devmode; afterwards the setters and the escapes routed
 * through JobFile_Query change it. The output status and failure flag are kept in the device
 * instead, so they work without a state.
 */
#include "core/jobfile/job_file_interface.h"

#include <cstring>

#include "contracts/config/driver_config_interface.h"
#include "core/services/service_providers.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "core/jobfile/job_file_folder.h"
#include "core/jobfile/job_file_output.h"
#include "core/jobfile/job_file_settings.h"
#include "plat/heap.h"

namespace {

// Returned by the kind getters when there is no state. It lies above kHighestKind, so no kind
// accepted by the escapes equals it.
constexpr WORD kNoKind = 0xFFFF;
constexpr WORD kHighestKind = 256;
constexpr DWORD kJobOpenedFlag = PDEV_STATE_JOB_HEADER_SENT;

// A bare name of at most 259 bytes into a 260-byte field; anything else is refused and the
// field stays as it was.
BOOL StoreName(char* field, const char* name) {
  if (name == nullptr) return FALSE;
  const size_t n = strnlen(name, kJobFileNameBytes);
  if (n >= kJobFileNameBytes) return FALSE;
  // An empty name skips the check and clears the field.
  if (n != 0 && !JobFile_IsBareName(name)) return FALSE;
  std::memcpy(field, name, n);
  // The rest is zeroed because the queries copy the whole field out; otherwise the tail of a
  // longer earlier name would go with it.
  std::memset(field + n, 0, kJobFileNameBytes - n);
  return TRUE;
}

// A string of an escape's input: at most `size` bytes, terminated within them or cut there.
BOOL TakeEscapeName(const BYTE* in, DWORD size, char* out) {
  const size_t n = strnlen(reinterpret_cast<const char*>(in), size);
  if (n >= kJobFileNameBytes) return FALSE;
  // The zeroed copy supplies the terminator when the input fills its `size` bytes without one.
  char name[kJobFileNameBytes] = {};
  std::memcpy(name, in, n);
  return StoreName(out, name);
}

// Entries are numbered from 1. With an entryCount of 8, numbers 1 to 8 map to indices 0 to 7,
// while 0 and 9 give null.
JobFileEntry* Entry(JobFileInterface* self, DWORD entry) {
  if (self == nullptr || self->state == nullptr) return nullptr;
  if (entry < 1 || entry > self->state->entryCount) return nullptr;
  return &self->state->entries[entry - 1];
}

void ClearEntries(JobFileState* st) {
  for (DWORD i = 0; i < st->entryCount; ++i) {
    std::memset(st->entries[i].name, 0, kJobFileNameBytes);
    st->entries[i].value = 0;
  }
}

// Steps shared by the initialisation and the reset: the fixed part from the devmode.
BOOL FillFromDevmode(JobFileInterface* self, bool reset) {
  JobFileState* st = self->state;
  JobFileDevmodeSettings settings;
  JobFile_ReadDevmodeSettings(self->pdev, &settings);
  st->registering = 0;
  std::memset(st->name, 0, kJobFileNameBytes);
  BOOL result = TRUE;
  // Mode 1 needs a usable file name. Without one the result is FALSE, yet kind and registering are
  // already set.
  if (settings.mode == 1) {
    st->kind = 1;
    st->registering = 1;
    if (settings.fileName[0] == 0 || !StoreName(st->name, settings.fileName)) result = FALSE;
  } else if (settings.mode == 2) {
    st->kind = 2;
  } else {
    st->kind = 0;
  }
  // A reset leaves savedKind alone, so it keeps the value from the initialisation or from a later
  // change.
  if (!reset) st->savedKind = st->kind;
  st->singleEntry = reset ? 0 : 1;
  ClearEntries(st);
  // In mode 2 the devmode's file name goes to the first entry. A reset fails without a usable
  // name; the initialisation treats it as optional and skips it when noDefault is set.
  if (settings.mode == 2 && st->entryCount > 0) {
    if (reset) {
      if (settings.fileName[0] == 0 || !StoreName(st->entries[0].name, settings.fileName)) result = FALSE;
    } else if (settings.fileName[0] != 0 && settings.noDefault == 0) {
      // The result is ignored on purpose of the optional name: one that StoreName refuses leaves
      // the entry empty, as ClearEntries made it.
      StoreName(st->entries[0].name, settings.fileName);
    }
  }
  return result;
}

// Reads, sets or does both in one call. The old value is written out before the new one is looked
// at, so `out` is filled even when the input is then refused.
BOOL QueryMode(JobFileState* st, const void* in, DWORD inSize, void* out, DWORD outSize) {
  if ((in == nullptr || inSize < 2) && (out == nullptr || outSize < 2)) return FALSE;
  if (out != nullptr && outSize >= 2) {
    // Registration set by this escape leaves kind at 0, so it is reported from its own flag as 1.
    const WORD value = st->registering != 0 ? 1 : st->kind;
    std::memcpy(out, &value, 2);
  }
  if (in == nullptr || inSize < 2) return TRUE;
  WORD value = 0;
  std::memcpy(&value, in, 2);
  if (value > kHighestKind) return FALSE;
  // A new registration while the job file of the last one is still being written would lose it.
  if (value == 1 && st->fileOpen != 0) return FALSE;
  if (value == 1) {
    st->registering = 1;
    st->kind = 0;
    st->savedKind = 0;
  } else {
    st->registering = 0;
    st->kind = value;
    st->savedKind = value;
  }
  st->singleEntry = 0;
  return TRUE;
}

// Like QueryMode it can read and set in one call, but it reports the plain kind and leaves
// registering, savedKind and singleEntry untouched.
BOOL QuerySelection(JobFileInterface* self, PDEV* device, const void* in, DWORD inSize, void* out, DWORD outSize,
                    JobFileSelectionCallback callback) {
  JobFileState* st = self->state;
  if ((in == nullptr || inSize < 2) && (out == nullptr || outSize < 2)) return FALSE;
  if (out != nullptr && outSize >= 2) std::memcpy(out, &st->kind, 2);
  if (in == nullptr || inSize < 2) return TRUE;
  SHORT value = 0;
  std::memcpy(&value, in, 2);
  // Accepts 0 and 2 to 256. The value 1 is refused because registration is started through
  // QueryMode, and 0xFFFF reads as -1 and is refused too.
  if (value != 0 && (value < 2 || value > static_cast<SHORT>(kHighestKind))) return FALSE;
  const DWORD flags = device != nullptr ? device->dwState : 0;
  // Once this flag is set the kind is not stored here; the callback decides the outcome, and
  // without one the change is refused.
  if ((flags & kJobOpenedFlag) != 0) {
    if (callback == nullptr) return FALSE;
    return callback(device, self, static_cast<WORD>(value), flags) ? TRUE : FALSE;
  }
  st->kind = static_cast<WORD>(value);
  return TRUE;
}

BOOL QueryName(JobFileState* st, const void* in, DWORD inSize, void* out, DWORD outSize) {
  if ((in == nullptr || inSize == 0) && out == nullptr) return FALSE;
  if (out != nullptr) {
    // The whole field is copied, so a shorter buffer is refused rather than given a cut name.
    if (outSize < kJobFileNameBytes) return FALSE;
    std::memcpy(out, st->name, kJobFileNameBytes);
    // An empty name is copied out but reported as FALSE, and any new name in the same call is then
    // not read.
    if (st->name[0] == 0) return FALSE;
  }
  if (in == nullptr || inSize == 0) return TRUE;
  // The name of the job file being written stays until that file is finished.
  if (st->fileOpen != 0) return FALSE;
  return TakeEscapeName(static_cast<const BYTE*>(in), inSize, st->name);
}

// Reads or sets the name of one entry, chosen by a code at the start of the input. Even a read
// therefore needs at least two input bytes.
BOOL QueryEntryName(JobFileInterface* self, const void* in, DWORD inSize, void* out, DWORD outSize) {
  JobFileState* st = self->state;
  if (in == nullptr || inSize < 2 || st->entryCount < kJobFileQueryEntries) return FALSE;
  SHORT code = 0;
  std::memcpy(&code, in, 2);
  // A valid code is one less than a power of two, and the exponent is the entry's index. Code 0
  // gives 1 = 1 << 0 and index 0; code 2 gives 3, which is no power of two, and is refused.
  const int plusOne = code + 1;
  int exponent = -1;
  for (int k = 0; k < static_cast<int>(kJobFileQueryEntries); ++k) {
    if (plusOne == (1 << k)) exponent = k;
  }
  if (exponent < 0) return FALSE;
  JobFileEntry* entry = &st->entries[exponent];
  // An output buffer makes the call a read: a name that follows the code is then ignored.
  if (out != nullptr) {
    if (outSize < kJobFileNameBytes) return FALSE;
    std::memcpy(out, entry->name, kJobFileNameBytes);
    return entry->name[0] != 0 ? TRUE : FALSE;
  }
  // The name starts after the two code bytes. A single zero byte there is an empty name and clears
  // the entry.
  if (inSize <= 2) return FALSE;
  return TakeEscapeName(static_cast<const BYTE*>(in) + 2, inSize - 2, entry->name);
}

static_assert(JF_CloseData + 1 == JF_SlotCount, "every slot has its entry below");

// The position in this list is the slot number, so the order must follow the JF_ slots. The null
// pointers after it are filled in for each object.
const JobFileInterface kTemplate = {
    {
        AsEntry(JobFile_Release),         AsEntry(JobFile_Init),
        AsEntry(JobFile_GetWorkArea),     AsEntry(JobFile_GetKind),
        AsEntry(JobFile_SetKind),         AsEntry(JobFile_GetSingleEntry),
        AsEntry(JobFile_SetSingleEntry),  AsEntry(JobFile_GetRegistering),
        AsEntry(JobFile_SetRegistering),  AsEntry(JobFile_GetName),
        AsEntry(JobFile_SetName),         AsEntry(JobFile_GetEntry),
        AsEntry(JobFile_SetEntryName),    AsEntry(JobFile_GetEntryValue),
        AsEntry(JobFile_SetEntryValue),   AsEntry(JobFile_CopyFrom),
        AsEntry(JobFile_BuildHeader),     AsEntry(JobFile_CheckSpace),
        AsEntry(JobFile_CheckFile),       AsEntry(JobFile_Reset),
        AsEntry(JobFile_Query),           AsEntry(JobFile_FinishHeader),
        AsEntry(JobFile_CreateFile),      AsEntry(JobFile_SetOutputStatus),
        AsEntry(JobFile_GetOutputStatus), AsEntry(JobFile_SetOutputFailed),
        AsEntry(JobFile_GetOutputFailed), AsEntry(JobFile_GetSavedKind),
        AsEntry(JobFile_SetSavedKind),    AsEntry(JobFile_ReadEntryHeader),
        AsEntry(JobFile_OpenEntryData),   AsEntry(JobFile_ReadData),
        AsEntry(JobFile_CloseData),
    },
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

BOOL JobFile_CreateInterface(PDEV* pdev, PVOID* ppObject) {
  if (ppObject == nullptr) return FALSE;
  *ppObject = nullptr;
  if (pdev == nullptr) return FALSE;
  // A device without a settings block gets no object.
  const BYTE* block = JobFile_FindSettingsBlock(pdev);
  if (block == nullptr) return FALSE;
  auto* self = static_cast<JobFileInterface*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, sizeof(JobFileInterface)));
  if (self == nullptr) return FALSE;
  *self = kTemplate;
  self->pdev = pdev;
  // Kept as a pointer, not copied, and JobFile_Release does not free it.
  self->settingsBlock = block;
  *ppObject = self;
  return TRUE;
}

void JobFile_Release(JobFileInterface* self) {
  if (self == nullptr) return;
  if (self->state != nullptr) {
    // Must come before the state is freed, since the state records whether a file is open.
    JobFile_AbandonFile(self);
    HeapFree(QIF_DriverHeap(), 0, self->state);
  }
  HeapFree(QIF_DriverHeap(), 0, self);
}

// Allocates one zeroed block that holds the state, then the entries, then the work area, so a
// single HeapFree releases all three. Calling it again replaces the earlier state.
BOOL JobFile_Init(JobFileInterface* self, DWORD entryCount, DWORD workAreaBytes) {
  if (self == nullptr || entryCount == 0 || entryCount > kJobFileMaxEntries) return FALSE;
  // Summed in 64 bits, so a large workAreaBytes cannot wrap around to a small allocation before
  // the limit is checked.
  const unsigned long long bytes =
      sizeof(JobFileState) + 1ULL * entryCount * sizeof(JobFileEntry) + static_cast<unsigned long long>(workAreaBytes);
  if (bytes > 0x7FFFFFFFULL) return FALSE;
  auto* block = static_cast<BYTE*>(HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(bytes)));
  if (block == nullptr) return FALSE;
  // The old state is given up only now that the new block exists, so a failed allocation leaves
  // the object as it was.
  if (self->state != nullptr) {
    JobFile_AbandonFile(self);
    HeapFree(QIF_DriverHeap(), 0, self->state);
  }
  auto* st = reinterpret_cast<JobFileState*>(block);
  st->entries = reinterpret_cast<JobFileEntry*>(block + sizeof(JobFileState));
  st->entryCount = entryCount;
  st->workArea = block + sizeof(JobFileState) + 1ULL * entryCount * sizeof(JobFileEntry);
  self->state = st;
  // FALSE here means that the devmode lacks a usable name for mode 1. The new state stays in place
  // and the setters work on it.
  return FillFromDevmode(self, false);
}

PVOID JobFile_GetWorkArea(JobFileInterface* self) {
  return self != nullptr && self->state != nullptr ? self->state->workArea : nullptr;
}

WORD JobFile_GetKind(JobFileInterface* self) {
  return self != nullptr && self->state != nullptr ? self->state->kind : kNoKind;
}

BOOL JobFile_SetKind(JobFileInterface* self, WORD kind) {
  if (self == nullptr || self->state == nullptr) return FALSE;
  self->state->kind = kind;
  return TRUE;
}

// 0 can mean a cleared flag or a missing state.
DWORD JobFile_GetSingleEntry(JobFileInterface* self) {
  return self != nullptr && self->state != nullptr ? self->state->singleEntry : 0;
}

BOOL JobFile_SetSingleEntry(JobFileInterface* self, DWORD value) {
  if (self == nullptr || self->state == nullptr) return FALSE;
  self->state->singleEntry = value;
  return TRUE;
}

DWORD JobFile_GetRegistering(JobFileInterface* self) {
  return self != nullptr && self->state != nullptr ? self->state->registering : 0;
}

BOOL JobFile_SetRegistering(JobFileInterface* self, DWORD value) {
  if (self == nullptr || self->state == nullptr) return FALSE;
  self->state->registering = value;
  return TRUE;
}

// The pointer leads into the state block, so it is valid only until the next JobFile_Init or
// JobFile_Release.
const char* JobFile_GetName(JobFileInterface* self) {
  return self != nullptr && self->state != nullptr ? self->state->name : nullptr;
}

BOOL JobFile_SetName(JobFileInterface* self, const char* name) {
  if (self == nullptr || self->state == nullptr) return FALSE;
  // The name must not change while its file is open; QueryName keeps the same rule.
  if (self->state->fileOpen != 0) return FALSE;
  return StoreName(self->state->name, name);
}

// Null for a number out of range. Like the job file's name, the result points into the state
// block.
const char* JobFile_GetEntry(JobFileInterface* self, DWORD entry) {
  JobFileEntry* e = Entry(self, entry);
  return e != nullptr ? e->name : nullptr;
}

BOOL JobFile_SetEntryName(JobFileInterface* self, DWORD entry, const char* name) {
  JobFileEntry* e = Entry(self, entry);
  return e != nullptr ? StoreName(e->name, name) : FALSE;
}

DWORD JobFile_GetEntryValue(JobFileInterface* self, DWORD entry) {
  JobFileEntry* e = Entry(self, entry);
  return e != nullptr ? e->value : 0;
}

BOOL JobFile_SetEntryValue(JobFileInterface* self, DWORD entry, DWORD value) {
  JobFileEntry* e = Entry(self, entry);
  if (e == nullptr) return FALSE;
  e->value = value;
  return TRUE;
}

// Copies the settings and entries but not the work area. The target needs at least as many entries
// as the source: with 8 and 4, the first 4 are overwritten and the other 4 keep their contents.
BOOL JobFile_CopyFrom(JobFileInterface* self, JobFileInterface* source) {
  if (self == nullptr || source == nullptr || self->state == nullptr || source->state == nullptr) return FALSE;
  JobFileState* to = self->state;
  const JobFileState* from = source->state;
  if (to->entryCount < from->entryCount) return FALSE;
  to->kind = from->kind;
  to->registering = from->registering;
  to->singleEntry = from->singleEntry;
  std::memcpy(to->name, from->name, kJobFileNameBytes);
  to->savedKind = from->savedKind;
  std::memcpy(to->entries, from->entries, 1ULL * from->entryCount * sizeof(JobFileEntry));
  // Called last, after the checks, so a refused copy does not touch either object's file.
  JobFile_MoveFile(self, source);
  return TRUE;
}

// Reads the devmode again and clears all entries. The work area and savedKind stay, and
// singleEntry becomes 0, whereas JobFile_Init sets it to 1.
BOOL JobFile_Reset(JobFileInterface* self) {
  if (self == nullptr || self->state == nullptr) return FALSE;
  return FillFromDevmode(self, true);
}

// Only the selection escape uses the device and the callback. An unknown id returns FALSE without
// touching `out`.
BOOL JobFile_Query(JobFileInterface* self, PDEV* device, DWORD id, const void* in, DWORD inSize, void* out,
                   DWORD outSize, JobFileSelectionCallback callback) {
  if (self == nullptr || self->state == nullptr) return FALSE;
  switch (id) {
    case kEscJobFileMode: return QueryMode(self->state, in, inSize, out, outSize);
    case kEscOverlaySelection: return QuerySelection(self, device, in, inSize, out, outSize, callback);
    case kEscJobFileName: return QueryName(self->state, in, inSize, out, outSize);
    case kEscOverlayEntryName: return QueryEntryName(self, in, inSize, out, outSize);
    default: return FALSE;
  }
}

// Stored in the device, so the value survives a new JobFile_Init and the release of this object,
// and other objects on the same device see it.
BOOL JobFile_SetOutputStatus(JobFileInterface* self, DWORD value) {
  if (self == nullptr || self->pdev == nullptr) return FALSE;
  self->pdev->dwRedirectError = value;
  return TRUE;
}

DWORD JobFile_GetOutputStatus(JobFileInterface* self) {
  return self != nullptr && self->pdev != nullptr ? self->pdev->dwRedirectError : 0;
}

// Kept in the device like the output status, but set separately: neither setter changes the
// other's value.
BOOL JobFile_SetOutputFailed(JobFileInterface* self, DWORD value) {
  if (self == nullptr || self->pdev == nullptr) return FALSE;
  self->pdev->bRedirectFailed = value;
  return TRUE;
}

DWORD JobFile_GetOutputFailed(JobFileInterface* self) {
  return self != nullptr && self->pdev != nullptr ? self->pdev->bRedirectFailed : 0;
}

// Can differ from JobFile_GetKind, because JobFile_SetKind and the selection escape change only
// the current kind, while QueryMode sets both.
WORD JobFile_GetSavedKind(JobFileInterface* self) {
  return self != nullptr && self->state != nullptr ? self->state->savedKind : kNoKind;
}

BOOL JobFile_SetSavedKind(JobFileInterface* self, WORD kind) {
  if (self == nullptr || self->state == nullptr) return FALSE;
  self->state->savedKind = kind;
  return TRUE;
}
