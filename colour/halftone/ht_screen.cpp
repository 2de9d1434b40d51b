// Screen lifetime, built-in thresholds, the choice of kernel and the thresholds a colour module
// installs.
#include "colour/halftone/ht_screen.h"

#include <cstring>

#include "colour/halftone/ht_diffusion.h"
#include "colour/halftone/ht_tables.h"
#include "runtime/driver_state.h"
#include "plat/heap.h"

namespace {

constexpr DWORD kWideOutputBits = 10;
constexpr DWORD kNarrowOutputBits = 8;
// 8-bit thresholds on a 16-bit screen: the built-in tables' two scales (254 and 1016).
constexpr DWORD kWidenFactor = 4;

// The heap zeroes the block, and HT_CreateScreen relies on that: a new screen starts with State 0,
// no matrix and null diffusion pointers.
PVOID Alloc(SIZE_T bytes) { return HeapAlloc(DDI_DriverHeap(), HEAP_ZERO_MEMORY, bytes); }
void Free(void* p) {
  if (p != nullptr) HeapFree(DDI_DriverHeap(), 0, p);
}

bool ValidBits(DWORD bits) { return bits == 1 || bits == 2 || bits == 4; }

// Copies elements of the record into screen elements, widening 8-bit thresholds when the screen
// holds 16-bit ones.
void CopyElements(void* to, bool wideTo, const void* from, bool wideFrom, SIZE_T elements) {
  // Equal widths copy as raw bytes; otherwise each threshold is rescaled, so a BYTE 254 becomes
  // 254 x 4 = 1016 in a WORD screen.
  if (wideTo == wideFrom) {
    std::memcpy(to, from, elements * (wideTo ? 2 : 1));
    return;
  }
  if (wideTo) {
    auto* t = static_cast<WORD*>(to);
    const auto* f = static_cast<const BYTE*>(from);
    for (SIZE_T i = 0; i < elements; ++i) t[i] = static_cast<WORD>(f[i] * kWidenFactor);
  } else {
    auto* t = static_cast<BYTE*>(to);
    const auto* f = static_cast<const WORD*>(from);
    for (SIZE_T i = 0; i < elements; ++i) t[i] = static_cast<BYTE>(f[i] / kWidenFactor);
  }
}

// Both depth bits go first because HT_BitsOfSelector tests the 4-bit one before the 2-bit one: a
// leftover would make the kernels step 15 thresholds a cell through data that has 3. One bit a
// pixel is neither bit set.
void SetOutputBits(HtScreen* s, DWORD bits) {
  s->Params.ScreenSelector = static_cast<WORD>(s->Params.ScreenSelector & ~(HT_SEL_4BIT | HT_SEL_2BIT));
  if (bits == 2) s->Params.ScreenSelector |= HT_SEL_2BIT;
  if (bits == 4) s->Params.ScreenSelector |= HT_SEL_4BIT;
}

// The screen takes ownership of data. Callers come here only once the new block is complete, so a
// failed load or install leaves the old matrix in place.
void ReplaceData(HtScreen* s, void* data) {
  Free(s->MatrixData);
  s->MatrixData = data;
}

BOOL InstallOneSet(HtScreen* s, const HtInstallOneSet& r, bool wideRecord) {
  const DWORD n = r.Width;
  // Matrices must be square, and the side limit bounds the block at 4 x 256 x 256 x 15 = 3,932,160
  // elements.
  if ((r.Planes != 1 && r.Planes != 4) || n == 0 || n != r.Height || n > HT_MAX_MATRIX_SIZE || !ValidBits(r.Bits) ||
      r.Data == nullptr) {
    return FALSE;
  }
  const bool wide = HT_IsWide(s);
  const DWORD layers = HT_LayersOfBits(r.Bits);
  const SIZE_T elements = static_cast<SIZE_T>(r.Planes) * n * n * layers;
  void* data = Alloc(elements * (wide ? 2 : 1));
  if (data == nullptr) return FALSE;
  CopyElements(data, wide, r.Data, wideRecord, elements);
  // The turn happens in the screen's own copy; the record's thresholds stay as they were.
  if ((s->Params.ScreenSelector & HT_SEL_NO_ROTATION) == 0) {
    if (wide) {
      HT_RotateMatrices16(static_cast<WORD*>(data), n, layers, r.Planes, r.Rotation);
    } else {
      HT_RotateMatrices(static_cast<BYTE*>(data), n, layers, r.Planes, r.Rotation);
    }
  }
  ReplaceData(s, data);
  s->MatrixSize = static_cast<LONG>(n);
  // The plane count follows the data, so the kernels never read planes the record did not give.
  s->Params.Flags = static_cast<WORD>((s->Params.Flags & ~HT_FLAG_COLOUR) | (r.Planes == 4 ? HT_FLAG_COLOUR : 0));
  // The kernel is chosen from these bits, so one selected before the install may not match the new
  // cell layout; select again afterwards.
  SetOutputBits(s, r.Bits);
  return TRUE;
}

BOOL InstallPerPlane(HtScreen* s, const HtInstallPerPlane& r, bool wideRecord) {
  if (!ValidBits(r.Bits)) return FALSE;
  DWORD sizes[HT_MAX_PLANES];
  for (DWORD p = 0; p < HT_MAX_PLANES; ++p) {
    if (r.Sizes[p].Width != r.Sizes[p].Height) return FALSE;
    sizes[p] = r.Sizes[p].Width;
  }
  const bool wide = HT_IsWide(s);
  const DWORD layers = HT_LayersOfBits(r.Bits);
  const DWORD elementBytes = wide ? 2 : 1;
  // The record's planes in the screen's element width first, then laid out and turned.
  void* converted[HT_MAX_PLANES] = {};
  bool ok = true;
  // The first bad plane or failed allocation ends the loop; later entries stay null, which Free
  // accepts.
  for (DWORD p = 0; p < HT_MAX_PLANES && ok; ++p) {
    const SIZE_T elements = static_cast<SIZE_T>(sizes[p]) * sizes[p] * layers;
    ok = r.Data[p] != nullptr && sizes[p] != 0 && sizes[p] <= HT_MAX_MATRIX_SIZE;
    if (ok) converted[p] = Alloc(elements * elementBytes);
    ok = ok && converted[p] != nullptr;
    if (ok) CopyElements(converted[p], wide, r.Data[p], wideRecord, elements);
  }
  void* data = nullptr;
  // HT_StoreSeparateMatrices writes the size and plane offsets into the screen it is given. A
  // shallow copy takes those writes, so s keeps matching its old matrix if the call fails.
  HtScreen trial = *s;
  if (ok) {
    const DWORD rotation = (s->Params.ScreenSelector & HT_SEL_NO_ROTATION) != 0 ? 0 : r.Rotation;
    const void* const planes[HT_MAX_PLANES] = {converted[0], converted[1], converted[2], converted[3]};
    data = HT_StoreSeparateMatrices(&trial, rotation, layers, elementBytes, planes, sizes);
  }
  // The converted planes are only input to the layout step and are released whether it succeeded
  // or not.
  for (void* p : converted) Free(p);
  if (data == nullptr) return FALSE;
  ReplaceData(s, data);
  s->MatrixSize = trial.MatrixSize;
  std::memcpy(s->PlaneMatrices, trial.PlaneMatrices, sizeof(s->PlaneMatrices));
  s->Params.Flags |= HT_FLAG_COLOUR;
  SetOutputBits(s, r.Bits);
  return TRUE;
}

}  // namespace

HtScreen* HT_CreateScreen(const ColourEngineParams* params) {
  if (params == nullptr) return nullptr;
  auto* s = static_cast<HtScreen*>(Alloc(sizeof(HtScreen)));
  if (s == nullptr) return nullptr;
  s->Params = *params;
  // Needs Params in place, since HT_IsWide reads its flags.
  s->OutputBits = HT_IsWide(s) ? kWideOutputBits : kNarrowOutputBits;
  return s;
}

void HT_DestroyScreen(HtScreen* s) {
  if (s == nullptr) return;
  HT_FreeDiffusionA(s);
  HT_FreeDiffusionB(s);
  Free(s->MatrixData);
  Free(s);
}

BOOL HT_LoadScreen(HtScreen* s) {
  if (s == nullptr) return FALSE;
  // Set before the outcome is known, so HT_SelectScreenKernel does not repeat a failed load. An
  // ordered kernel then finds MatrixData null and returns 0.
  s->State = 1;
  const WORD selector = s->Params.ScreenSelector;
  if ((selector & HT_SEL_DIFFUSION_B) != 0) return HT_SetupDiffusionB(s);
  if ((selector & HT_SEL_DIFFUSION_A) != 0) return HT_SetupDiffusionA(s);
  const HtBuiltInTable& table = HT_BuiltInTable(HT_PlaneCount(s), HT_BitsOfSelector(selector));
  const bool wide = HT_IsWide(s);
  // A 2-bit colour table has 4 x 16 x 16 x 3 = 3072 elements, so a wide screen allocates 6144
  // bytes.
  void* data = Alloc(static_cast<SIZE_T>(table.elements) * (wide ? 2 : 1));
  if (data == nullptr) return FALSE;
  std::memcpy(data, wide ? static_cast<const void*>(table.data16) : table.data8, table.elements * (wide ? 2 : 1));
  ReplaceData(s, data);
  s->MatrixSize = static_cast<LONG>(table.size);
  return TRUE;
}

// The run's geometry is kept in the screen, not in the returned pointer, so a later call changes
// what an already selected kernel does on this screen.
PFN_HtKernel HT_SelectScreenKernel(HtScreen* s, DWORD phase, DWORD start, DWORD count, DWORD clearCount, DWORD extra) {
  if (s == nullptr) return nullptr;
  if (s->State == 0) HT_LoadScreen(s);
  s->Phase = phase;
  s->Start = start;
  s->Count = count;
  s->ClearCount = clearCount;
  s->Extra = extra;
  const WORD selector = s->Params.ScreenSelector;
  const DWORD bits = HT_BitsOfSelector(selector);
  if (!HT_IsWide(s)) {
    // Solid is tested before diffusion and wins when a selector carries both.
    if ((selector & HT_SEL_SOLID) != 0) return HT_KernelSolid;
    if (HT_IsDiffusion(s)) {
      // The diffusion kernels are handed out for 1-bit output only.
      if ((selector & (HT_SEL_4BIT | HT_SEL_2BIT)) != 0) return nullptr;
      return (selector & HT_SEL_DIFFUSION_B) != 0 ? HT_KernelDiffusionB : HT_KernelDiffusionA;
    }
    return bits == 4 ? HT_KernelOrdered4 : bits == 2 ? HT_KernelOrdered2 : HT_KernelOrdered1;
  }
  if ((selector & HT_SEL_SOLID) != 0) return HT_KernelSolidWide;
  // Diffusion takes 8-bit samples only; a 16-bit diffusion screen has no kernel.
  if (HT_IsDiffusion(s)) return nullptr;
  return bits == 4 ? HT_KernelOrdered4Wide : bits == 2 ? HT_KernelOrdered2Wide : HT_KernelOrdered1Wide;
}

BOOL HT_InstallThresholds(HtScreen* s, const HtScreenInstall* record) {
  if (s == nullptr || record == nullptr || HT_IsDiffusion(s)) return FALSE;
  BOOL ok = FALSE;
  switch (record->Kind) {
    case HT_INSTALL_ONE_SET: ok = InstallOneSet(s, record->OneSet, false); break;
    case HT_INSTALL_PER_PLANE: ok = InstallPerPlane(s, record->PerPlane, false); break;
    case HT_INSTALL_ONE_SET_WIDE:
      // Only the wide kinds follow the screen's element width; the two plain kinds are read as
      // 8-bit thresholds and widened for a 16-bit screen. A zero OutputBits keeps the present
      // value.
      ok = InstallOneSet(s, record->OneSet, HT_IsWide(s));
      if (ok && record->OneSet.OutputBits != 0) s->OutputBits = record->OneSet.OutputBits;
      break;
    case HT_INSTALL_PER_PLANE_WIDE:
      ok = InstallPerPlane(s, record->PerPlane, HT_IsWide(s));
      if (ok && record->PerPlane.OutputBits != 0) s->OutputBits = record->PerPlane.OutputBits;
      break;
    default: return FALSE;
  }
  // Marks the screen loaded, or the next HT_SelectScreenKernel would replace the installed
  // thresholds with the built-in ones.
  if (ok) s->State = 1;
  return ok;
}
