// The overlay object's operations, called through its entry table as every holder of the
// interface calls them.
#pragma once

#include "contracts/function_cast.h"
#include "contracts/services/job_file_interface.h"
#include "pdl/overlay/job_file_record.h"

namespace overlay_call {

// Calls the entry in the given slot with the object itself as first argument, so the object must
// be non-null. The function type is built from R and the deduced argument types, and nothing
// checks it against the entry: an int passed where the entry takes a WORD would call it through
// another signature. The typed wrappers below exist to pin those types down.
template <typename R, typename... A>
R Call(JobFileInterface* o, JobFileSlot slot, A... args) {
  auto fn = EntryAs<R (*)(JobFileInterface*, A...)>(o->apfnEntry[slot]);
  return fn(o, args...);
}

inline void Release(JobFileInterface* o) { Call<void>(o, JF_Release); }
// Must succeed before the object is stored on a device; on FALSE the creator still has to Release
// it.
inline BOOL Init(JobFileInterface* o, DWORD entries, DWORD work) { return Call<BOOL>(o, JF_Init, entries, work); }
// Can be null, which callers test. The size does not come with it, so they rely on the byte count
// given to Init.
inline BYTE* WorkArea(JobFileInterface* o) { return static_cast<BYTE*>(Call<PVOID>(o, JF_GetWorkArea)); }
inline WORD Kind(JobFileInterface* o) { return Call<WORD>(o, JF_GetKind); }
inline BOOL SetKind(JobFileInterface* o, WORD v) { return Call<BOOL>(o, JF_SetKind, v); }
inline DWORD SingleEntry(JobFileInterface* o) { return Call<DWORD>(o, JF_GetSingleEntry); }
inline DWORD Registering(JobFileInterface* o) { return Call<DWORD>(o, JF_GetRegistering); }
inline const char* Name(JobFileInterface* o) { return Call<const char*>(o, JF_GetName); }
// Entry numbers start at 1, so a loop index i goes in as i + 1. The name can be null or empty.
inline const char* EntryName(JobFileInterface* o, DWORD i) { return Call<const char*>(o, JF_GetEntry, i); }
inline DWORD EntryValue(JobFileInterface* o, DWORD i) { return Call<DWORD>(o, JF_GetEntryValue, i); }
// The overlay steps use the value as a mark: 1 once the stream has been sent, 0 again at job end.
inline BOOL SetEntryValue(JobFileInterface* o, DWORD i, DWORD v) { return Call<BOOL>(o, JF_SetEntryValue, i, v); }
inline BOOL CopyFrom(JobFileInterface* o, JobFileInterface* from) { return Call<BOOL>(o, JF_CopyFrom, from); }
inline BOOL BuildHeader(JobFileInterface* o, jobfile::Header* h) { return Call<BOOL>(o, JF_BuildHeader, h); }
inline DWORD CheckSpace(JobFileInterface* o) { return Call<DWORD>(o, JF_CheckSpace); }
inline DWORD CheckFile(JobFileInterface* o, DWORD i) { return Call<DWORD>(o, JF_CheckFile, i); }
inline BOOL Query(JobFileInterface* o, PDEV* d, DWORD id, const void* in, DWORD inSize, void* out, DWORD outSize,
                  JobFileSelectionCallback cb) {
  return Call<BOOL>(o, JF_Query, d, id, in, inSize, out, outSize, cb);
}
// Here 0 means success, unlike the BOOL calls: another value makes the document end report the
// recording as lost.
inline DWORD FinishHeader(JobFileInterface* o) { return Call<DWORD>(o, JF_FinishHeader); }
inline BOOL CreateFile(JobFileInterface* o) { return Call<BOOL>(o, JF_CreateFile); }
inline BOOL SetOutputFailed(JobFileInterface* o, DWORD v) { return Call<BOOL>(o, JF_SetOutputFailed, v); }
inline WORD SavedKind(JobFileInterface* o) { return Call<WORD>(o, JF_GetSavedKind); }
inline DWORD ReadEntryHeader(JobFileInterface* o, DWORD i, jobfile::Header* h) {
  return Call<DWORD>(o, JF_ReadEntryHeader, i, h);
}
inline BOOL OpenEntryData(JobFileInterface* o, DWORD i, JobFileData* d) {
  return Call<BOOL>(o, JF_OpenEntryData, i, d);
}
inline BOOL ReadData(JobFileInterface* o, JobFileData* d, BYTE* buffer, DWORD size) {
  return Call<BOOL>(o, JF_ReadData, d, buffer, size);
}
inline void CloseData(JobFileInterface* o, JobFileData* d) { Call<void>(o, JF_CloseData, d); }

}  // namespace overlay_call
