// The call-record hooks with the page transform on: the call's engine objects are replaced by
// wrappers and its coordinates by transformed copies for the slot, and all of it is released
// when the slot returns.
#include <cstring>

#include "core/transform/argument_transforms.h"
#include "contracts/device/call_record.h"
#include "core/transform/page_transform.h"
#include "core/transform/page_transform_switch.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "core/transform/wrapped_objects.h"
#include "plat/heap.h"
#include "core/services/service_functions.h"
#include "core/callrecord/call_recording.h"
#include "core/services/service_providers.h"

namespace {

enum Role : BYTE {
  // Has to stay zero: table rows list only their leading arguments, and the rest are
  // zero-initialised, which must mean "leave this word alone".
  kNone,
  kWrap,       // a: wrapper kind
  kRect,       // a: the surface argument it is relative to
  kPoint,      // a: the surface argument
  kLineAttrs,  // a: the surface argument, b: the word that keeps the style copy
  kBlitPoint,  // a: the wrapped source, b: the rectangle, the point is the argument itself
  kPointFix3,  // a: the surface argument
  kVertices,   // the gradient mesh: vertices, with count 5, mesh 6, mode 10
};

// What to do with one argument word. a and b are either word numbers counted from 1, with 0 for
// none, or for kWrap the wrapper kind in a.
struct ArgRole {
  BYTE role;
  BYTE a;
  BYTE b;
};

struct TransformedCall {
  DWORD iDdi;
  ArgRole args[DDIREC_ARG_COUNT];
  BYTE iSourceSetup;      // a wrapped source whose area is set from a rectangle ...
  BYTE iSourceSetupRect;  // ... this one
};

constexpr ArgRole W(DWORD kind) { return {kWrap, static_cast<BYTE>(kind), 0}; }
constexpr ArgRole R(BYTE rel) { return {kRect, rel, 0}; }
constexpr ArgRole P(BYTE rel) { return {kPoint, rel, 0}; }
constexpr ArgRole N{kNone, 0, 0};

// Position in a row is the argument's word number, from 1. In the DrvBitBlt row, R(1) is sixth, so
// word 6 is a rectangle relative to the surface in word 1, and {kBlitPoint, 2, 6} makes word 7 a
// point in the source of word 2, worked out with the rectangle of word 6.
const TransformedCall kTransformedCalls[] = {
    {INDEX_DrvStrokePath,
     {W(XF_WRAP_SURFACE), W(XF_WRAP_PATH), W(XF_WRAP_CLIP), W(XF_WRAP_XFORM), N, N, {kLineAttrs, 1, 9}},
     0,
     0},
    {INDEX_DrvFillPath, {W(XF_WRAP_SURFACE), W(XF_WRAP_PATH), W(XF_WRAP_CLIP)}, 0, 0},
    {INDEX_DrvStrokeAndFillPath,
     {W(XF_WRAP_SURFACE), W(XF_WRAP_PATH), W(XF_WRAP_CLIP), W(XF_WRAP_XFORM), N, {kLineAttrs, 1, 11}},
     0,
     0},
    {INDEX_DrvPaint, {W(XF_WRAP_SURFACE), W(XF_WRAP_CLIP)}, 0, 0},
    {INDEX_DrvBitBlt,
     {W(XF_WRAP_SURFACE),
      W(XF_WRAP_SURFACE),
      W(XF_WRAP_SURFACE),
      W(XF_WRAP_CLIP),
      N,
      R(1),
      {kBlitPoint, 2, 6},
      {kBlitPoint, 3, 6}},
     0,
     0},
    {INDEX_DrvCopyBits, {W(XF_WRAP_SURFACE), W(XF_WRAP_SURFACE), W(XF_WRAP_CLIP), N, R(1), {kBlitPoint, 2, 5}}, 0, 0},
    {INDEX_DrvStretchBlt,
     {W(XF_WRAP_SURFACE),
      W(XF_WRAP_SURFACE),
      W(XF_WRAP_SURFACE),
      W(XF_WRAP_CLIP),
      N,
      N,
      N,
      R(1),
      R(2),
      {kBlitPoint, 3, 9}},
     2,
     9},
    {INDEX_DrvTextOut,
     {W(XF_WRAP_SURFACE), W(XF_WRAP_STRING), W(XF_WRAP_FONT), W(XF_WRAP_CLIP), R(1), R(1), N, N, P(1)},
     0,
     0},
    {INDEX_DrvGradientFill, {W(XF_WRAP_SURFACE), W(XF_WRAP_CLIP), N, {kVertices, 1, 0}, N, N, N, R(1), P(1)}, 0, 0},
    {INDEX_DrvStretchBltROP,
     {W(XF_WRAP_SURFACE),
      W(XF_WRAP_SURFACE),
      W(XF_WRAP_SURFACE),
      W(XF_WRAP_CLIP),
      N,
      N,
      P(1),
      R(1),
      R(2),
      {kBlitPoint, 3, 9}},
     2,
     9},
    {INDEX_DrvPlgBlt,
     {W(XF_WRAP_SURFACE),
      W(XF_WRAP_SURFACE),
      W(XF_WRAP_SURFACE),
      W(XF_WRAP_CLIP),
      N,
      N,
      N,
      {kPointFix3, 1, 0},
      R(2),
      {kBlitPoint, 3, 9}},
     2,
     9},
    {INDEX_DrvAlphaBlend, {W(XF_WRAP_SURFACE), W(XF_WRAP_SURFACE), W(XF_WRAP_CLIP), N, R(1), R(2)}, 2, 6},
    {INDEX_DrvTransparentBlt, {W(XF_WRAP_SURFACE), W(XF_WRAP_SURFACE), W(XF_WRAP_CLIP), N, R(1), R(2)}, 2, 6},
};

// Word numbers of DrvGradientFill alone. The count, mesh and mode words have role kNone in its
// row, because the kVertices case fills them while handling word 4; release and write-back
// therefore treat them separately.
constexpr DWORD kVertexCountArg = 5;
constexpr DWORD kMeshArg = 6;
constexpr DWORD kMeshCountArg = 7;
constexpr DWORD kModeArg = 10;

// Null means the call has no arguments to transform, and callers then leave its words as they
// came.
const TransformedCall* FindTransformedCall(DWORD iDdi) {
  for (const TransformedCall& call : kTransformedCalls) {
    if (call.iDdi == iDdi) return &call;
  }
  return nullptr;
}

// Gdi reads the engine's original word and Now the current one, which may be a wrapper or a copy.
// Both count words from 1 and give null for word 0, so a role without a reference surface needs no
// special case.
template <typename T>
T* Gdi(const DdiCallRecord& record, DWORD n) {
  return n == 0 ? nullptr : reinterpret_cast<T*>(record.gdiArgs[n - 1]);
}
template <typename T>
T* Now(const DdiCallRecord& record, DWORD n) {
  return n == 0 ? nullptr : reinterpret_cast<T*>(record.args[n - 1]);
}

// Zeroed memory from the driver heap, or null on failure. Once stored in the record's args the
// block belongs to the record, and ReleaseMade frees it from the same heap.
PVOID Copy(SIZE_T cb) { return HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, cb); }

// Whether word n holds something the pre-hook made (it differs from what the engine gave).
bool Made(const DdiCallRecord& record, DWORD n) {
  // Only meaningful for words that hold pointers. The gradient count and mode can also differ from
  // the engine's values, so they must not be freed on the strength of this test.
  return record.args[n - 1] != 0 && record.args[n - 1] != record.gdiArgs[n - 1];
}

// Frees whatever the record holds beyond the engine's own pointers, whether the call was fully
// prepared or stopped halfway, since each block is found by comparing words and not by a separate
// list.
void ReleaseMade(PDEV* pdev, const TransformedCall& call) {
  DdiCallRecord& record = pdev->CallRecord;
  for (DWORD n = DDIREC_ARG_COUNT; n >= 1; --n) {
    const ArgRole& r = call.args[n - 1];
    if (r.role == kWrap) {
      if (Made(record, n)) XF_UnwrapObject(pdev, Now<void>(record, n));
    } else if (r.role == kVertices) {
      if (Made(record, n)) HeapFree(QIF_DriverHeap(), 0, Now<void>(record, n));
      // Only the rectangle modes get a mesh copy; for triangles word 6 still holds the engine's
      // mesh, which is not ours to free.
      if (record.args[kModeArg - 1] != GRADIENT_FILL_TRIANGLE && Made(record, kMeshArg)) {
        HeapFree(QIF_DriverHeap(), 0, Now<void>(record, kMeshArg));
      }
    } else if (r.role != kNone) {
      if (Made(record, n)) HeapFree(QIF_DriverHeap(), 0, Now<void>(record, n));
      // The style array has its own word because it is a second allocation; freeing the LINEATTRS
      // copy does not free it.
      if (r.role == kLineAttrs && record.args[r.b - 1] != 0) HeapFree(QIF_DriverHeap(), 0, Now<void>(record, r.b));
    }
  }
  // With the engine's words back in place nothing counts as made any more, so a second release of
  // the same record frees nothing twice.
  std::memcpy(record.args, record.gdiArgs, sizeof(record.args));
}

// Builds the replacement for one word and stores it in the record as soon as it exists. A false
// return means an allocation or a wrap failed; blocks already stored are left for ReleaseMade.
bool MakeArgument(PDEV* pdev, DdiCallRecord& record, DWORD n, const ArgRole& r) {
  const ULONG_PTR given = record.gdiArgs[n - 1];
  // A null argument stays null, so the driver still sees that, say, no mask was given. The
  // gradient case tests its own pointer along with its counts.
  if (given == 0 && r.role != kVertices) return true;
  // The engine's surface, not its wrapper. For kWrap, r.a is a wrapper kind, so rel means nothing
  // there and that case does not use it.
  SURFOBJ* rel = Gdi<SURFOBJ>(record, r.a);
  switch (r.role) {
    case kWrap: {
      PVOID wrapped = XF_WrapObject(pdev, reinterpret_cast<PVOID>(given), r.a, nullptr);
      if (wrapped == nullptr) return false;
      record.args[n - 1] = reinterpret_cast<ULONG_PTR>(wrapped);
      return true;
    }
    case kRect: {
      auto* copy = static_cast<RECTL*>(Copy(sizeof(RECTL)));
      if (copy == nullptr) return false;
      XF_MapArray(pdev, copy, reinterpret_cast<const RECTL*>(given), 1, XF_KIND_RECTL, rel);
      record.args[n - 1] = reinterpret_cast<ULONG_PTR>(copy);
      return true;
    }
    case kPoint: {
      auto* copy = static_cast<POINTL*>(Copy(sizeof(POINTL)));
      if (copy == nullptr) return false;
      XF_MapArray(pdev, copy, reinterpret_cast<const POINTL*>(given), 1, XF_KIND_POINTL, rel);
      record.args[n - 1] = reinterpret_cast<ULONG_PTR>(copy);
      return true;
    }
    case kPointFix3: {
      auto* copy = static_cast<POINTFIX*>(Copy(3 * sizeof(POINTFIX)));
      if (copy == nullptr) return false;
      XF_MapArray(pdev, copy, reinterpret_cast<const POINTFIX*>(given), 3, XF_KIND_POINTFIX, rel);
      record.args[n - 1] = reinterpret_cast<ULONG_PTR>(copy);
      return true;
    }
    case kLineAttrs: {
      const auto* la = reinterpret_cast<const LINEATTRS*>(given);
      auto* copy = static_cast<LINEATTRS*>(Copy(sizeof(LINEATTRS)));
      if (copy == nullptr) return false;
      // Stored before the style array is allocated, so that a failure there still lets ReleaseMade
      // find this copy.
      record.args[n - 1] = reinterpret_cast<ULONG_PTR>(copy);
      FLOAT_LONG* style = nullptr;
      if (la->cstyle != 0 && la->pstyle != nullptr) {
        style = static_cast<FLOAT_LONG*>(Copy(static_cast<SIZE_T>(la->cstyle) * sizeof(FLOAT_LONG)));
        if (style == nullptr) return false;
        record.args[r.b - 1] = reinterpret_cast<ULONG_PTR>(style);
      }
      XF_MapLineAttrs(pdev, copy, la, rel, style);
      // Without a style copy the engine's pstyle is kept, which is either null or goes with a
      // cstyle of zero.
      if (style == nullptr) copy->pstyle = la->pstyle;
      return true;
    }
    case kBlitPoint: {
      auto* copy = static_cast<POINTL*>(Copy(sizeof(POINTL)));
      if (copy == nullptr) return false;
      *copy = *reinterpret_cast<const POINTL*>(given);
      record.args[n - 1] = reinterpret_cast<ULONG_PTR>(copy);
      // Takes the source from the current words because its wrapper must exist by now, but the
      // rectangle and the point as the engine gave them.
      XF_MapBlitSource(pdev, Now<SURFOBJ>(record, r.a), copy, Gdi<RECTL>(record, r.b),
                       reinterpret_cast<const POINTL*>(given));
      return true;
    }
    case kVertices: {
      const ULONG cVertex = static_cast<ULONG>(record.gdiArgs[kVertexCountArg - 1]);
      const ULONG cMesh = static_cast<ULONG>(record.gdiArgs[kMeshCountArg - 1]);
      const ULONG ulMode = static_cast<ULONG>(record.gdiArgs[kModeArg - 1]);
      // An empty mesh, or below a mode other than the three known ones, makes nothing and still
      // succeeds; the driver then gets the engine's words.
      if (given == 0 || cVertex == 0 || cMesh == 0) return true;
      const bool triangles = ulMode == GRADIENT_FILL_TRIANGLE;
      if (!triangles && ulMode != GRADIENT_FILL_RECT_H && ulMode != GRADIENT_FILL_RECT_V) return true;
      // Triangles keep one vertex per engine vertex, so the mesh indices still fit. Rectangles get
      // two vertices each whatever cVertex is: 3 rectangles sharing corners among 4 vertices need
      // room for 3 * 2 = 6.
      const SIZE_T cbVertices = triangles ? static_cast<SIZE_T>(cVertex) * sizeof(TRIVERTEX)
                                          : static_cast<SIZE_T>(cMesh) * 2 * sizeof(TRIVERTEX);
      auto* vertices = static_cast<TRIVERTEX*>(Copy(cbVertices));
      if (vertices == nullptr) return false;
      record.args[n - 1] = reinterpret_cast<ULONG_PTR>(vertices);
      PVOID mesh = Gdi<void>(record, kMeshArg);
      if (!triangles) {
        mesh = Copy(static_cast<SIZE_T>(cMesh) * sizeof(GRADIENT_RECT));
        if (mesh == nullptr) return false;
        record.args[kMeshArg - 1] = reinterpret_cast<ULONG_PTR>(mesh);
      }
      // Passed by address, so the mapping may change both; the results go back into words 5 and 10
      // and from there to the driver's arguments.
      ULONG mode = ulMode, count = cVertex;
      XF_MapGradient(pdev, vertices, &mode, &count, mesh, rel, reinterpret_cast<const TRIVERTEX*>(given), cVertex,
                     ulMode, cMesh, Gdi<void>(record, kMeshArg));
      record.args[kVertexCountArg - 1] = count;
      record.args[kModeArg - 1] = mode;
      return true;
    }
    default: return true;
  }
}

// The hook that DdiRec_RecordThrough is given. It fails as a whole: if one argument cannot be
// made, all the others are released and the engine's words restored before it returns FALSE.
BOOL TransformArguments(PDEV* pdev, DWORD iDdi, DdiCallRecord& record) {
  // Has to come first, since every later test for a made word compares against this saved set.
  std::memcpy(record.gdiArgs, record.args, sizeof(record.args));
  const TransformedCall* call = FindTransformedCall(iDdi);
  if (call == nullptr) return TRUE;
  // Words that keep a style copy lie past the argument count and may hold an older call's value.
  for (const ArgRole& r : call->args) {
    // ReleaseMade frees any nonzero value found in this word.
    if (r.role == kLineAttrs) record.args[r.b - 1] = record.gdiArgs[r.b - 1] = 0;
  }
  bool ok = true;
  // Wrappers first: the blit source set-up works on the wrapped source.
  for (DWORD n = 1; ok && n <= DDIREC_ARG_COUNT; ++n) {
    if (call->args[n - 1].role == kWrap) ok = MakeArgument(pdev, record, n, call->args[n - 1]);
  }
  for (DWORD n = 1; ok && n <= DDIREC_ARG_COUNT; ++n) {
    const ArgRole& r = call->args[n - 1];
    if (r.role != kWrap && r.role != kNone) ok = MakeArgument(pdev, record, n, r);
  }
  if (ok && call->iSourceSetup != 0) {
    // The null points ask for the source area alone, as these calls give the source as a
    // rectangle. For DrvAlphaBlend this is the wrapper in word 2 with the engine's rectangle in
    // word 6.
    XF_MapBlitSource(pdev, Now<SURFOBJ>(record, call->iSourceSetup), nullptr,
                     Gdi<RECTL>(record, call->iSourceSetupRect), nullptr);
  }
  if (!ok) {
    // Works on pdev->CallRecord, so the record passed to this hook must be that same one.
    ReleaseMade(pdev, *call);
    SVC_SetStateFlags(pdev, PDEV_STATE_ALLOC_FAILED);
    return FALSE;
  }
  return TRUE;
}

// ppArgs holds addresses of the argument variables. This writes a full pointer-sized value; a
// ULONG argument needs WriteValue, because on a 64-bit build the wider write would run over
// whatever follows it.
void WritePointer(void* const* ppArgs, DWORD n, ULONG_PTR value) {
  if (ppArgs[n - 1] != nullptr) std::memcpy(ppArgs[n - 1], &value, sizeof(value));
}
void WriteValue(void* const* ppArgs, DWORD n, ULONG value) {
  if (ppArgs[n - 1] != nullptr) std::memcpy(ppArgs[n - 1], &value, sizeof(value));
}

}  // namespace

// Records the call with TransformArguments as its hook, then stores the replacements in the
// caller's argument variables so that the slot runs on them. They stay valid until
// DdiRec_ReleaseTransformed.
DWORD DdiRec_RecordTransformed(PDEV* pdev, DWORD iDdi, void* const* ppArgs) {
  DWORD dwResult = DdiRec_RecordThrough(pdev, iDdi, ppArgs, TransformArguments);
  if (dwResult != 0) XF_NoteClip(pdev, iDdi, DdiRec_Clip(pdev));
  const TransformedCall* call = FindTransformedCall(iDdi);
  if (dwResult == 0 || call == nullptr) return dwResult;
  DdiCallRecord& record = pdev->CallRecord;
  PageTransform* pxf = pdev->pXform != nullptr ? &pdev->pXform->xf : nullptr;
  if (iDdi == INDEX_DrvBitBlt && record.objectClass == DDIREC_CLASS_GRAPHICS && pxf != nullptr &&
      pxf->eScale < 100.0f && XF_IsScaled(pxf->eScale) && Made(record, 6)) {
    // Scaling down can round a thin target rectangle to zero width or height. The copy is adjusted
    // against the engine's rectangle, in place, so the pointer written out below already leads to
    // the result.
    XF_KeepNonEmpty(Now<RECTL>(record, 6), Gdi<RECTL>(record, 6));
  }
  // The bound keeps the style-copy words from being written out: for DrvStrokePath that is word 9,
  // while the call has only 8 arguments.
  const DWORD cArgs = DdiRec_ArgumentCount(iDdi);
  for (DWORD n = 1; n <= cArgs; ++n) {
    const ArgRole& r = call->args[n - 1];
    if (r.role != kNone && Made(record, n)) WritePointer(ppArgs, n, record.args[n - 1]);
  }
  if (iDdi == INDEX_DrvGradientFill) {
    if (Made(record, kMeshArg)) WritePointer(ppArgs, kMeshArg, record.args[kMeshArg - 1]);
    WriteValue(ppArgs, kVertexCountArg, static_cast<ULONG>(record.args[kVertexCountArg - 1]));
    WriteValue(ppArgs, kModeArg, static_cast<ULONG>(record.args[kModeArg - 1]));
  }
  return dwResult;
}

DWORD DdiRec_ReleaseTransformed(PDEV* pdev, DWORD, void* const*) {
  if (pdev == nullptr) return 0;
  // The entry is taken from the record and not from the parameter, so this releases what was last
  // recorded for the device. Returns 1 only if that call is one with transformed arguments.
  const DWORD iDdi = pdev->CallRecord.entryIndex;
  const TransformedCall* call = FindTransformedCall(iDdi);
  if (call == nullptr) return 0;
  ReleaseMade(pdev, *call);
  return 1;
}
