#include "core/transform/wrapped_objects.h"

#include <cstring>

#include "core/transform/bitmap_rotation.h"
#include "core/transform/glyph_scaling.h"
#include "core/transform/page_transform.h"
#include "contracts/device/pdev.h"
#include "contracts/services/service_objects.h"
#include "plat/heap.h"
#include "runtime/driver_state.h"
#include "core/services/service_providers.h"

namespace {

bool Track(const void* pv) { return DDI_TrackWrappedObject(pv) != FALSE; }
void Untrack(const void* pv) { DDI_UntrackWrappedObject(pv); }
bool IsTracked(const void* pv) { return DDI_IsWrappedObject(pv) != FALSE; }

// The object block: the header pointer, then the copy.
template <typename T>
struct ObjectBlock {
  // Must sit directly in front of the copy, without padding: XF_HeaderOf steps back exactly one
  // pointer size, while BlockOf uses the real offset of copy, and the two have to agree.
  WrapHeader* pHeader;
  T copy;
};

// Makes the block and its header but does not register the copy, so until Register succeeds the
// caller must free both on failure. A null source or context gives null.
template <typename T, typename H>
T* Allocate(DWORD iKind, T* pSource, TransformBlock* pContext, H** ppHeader) {
  *ppHeader = nullptr;
  if (pSource == nullptr || pContext == nullptr) return nullptr;
  HANDLE heap = QIF_DriverHeap();
  auto* block = static_cast<ObjectBlock<T>*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(ObjectBlock<T>)));
  if (block == nullptr) return nullptr;
  auto* header = static_cast<H*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(H)));
  if (header == nullptr) {
    HeapFree(heap, 0, block);
    return nullptr;
  }
  header->head.iKind = iKind;
  header->head.pvSource = pSource;
  header->head.pContext = pContext;
  block->pHeader = &header->head;
  // Copies members only: pointers inside, such as pvBits or pgp, still lead to the engine's data
  // until a wrap function replaces them.
  block->copy = *pSource;
  *ppHeader = header;
  return &block->copy;
}

template <typename T>
ObjectBlock<T>* BlockOf(T* pCopy) {
  return reinterpret_cast<ObjectBlock<T>*>(reinterpret_cast<BYTE*>(pCopy) - offsetof(ObjectBlock<T>, copy));
}

// Frees the two blocks and nothing the header refers to, so owned bits, positions or glyphs have
// to be freed beforehand.
template <typename T>
void FreeBlocks(T* pCopy) {
  ObjectBlock<T>* block = BlockOf(pCopy);
  HeapFree(QIF_DriverHeap(), 0, block->pHeader);
  HeapFree(QIF_DriverHeap(), 0, block);
}

// An unregistered copy could not be recognised by XF_HeaderOf, so when tracking fails both blocks
// are freed and the wrap call returns null.
template <typename T>
bool Register(T* pCopy) {
  if (Track(pCopy)) return true;
  FreeBlocks(pCopy);
  return false;
}

// Null for a null, untracked or differently typed object. The cast back from the common head works
// only while head is the first member of H.
template <typename H>
H* HeaderAs(const void* pv, DWORD iKind) {
  WrapHeader* head = XF_HeaderOf(pv);
  return head != nullptr && head->iKind == iKind ? reinterpret_cast<H*>(head) : nullptr;
}

}  // namespace

WrapHeader* XF_HeaderOf(const void* pvObject) {
  // The lookup has to precede the read below, because nothing is known about the memory in front
  // of an object that was not made here.
  if (pvObject == nullptr || !IsTracked(pvObject)) return nullptr;
  WrapHeader* head;
  std::memcpy(&head, static_cast<const BYTE*>(pvObject) - sizeof(WrapHeader*), sizeof(head));
  return head;
}

// Lets a caller pass either kind of pointer: an object that is not a wrapper comes back as it is,
// a wrapper gives the engine's object. The range test relies on the kinds from XF_WRAP_SURFACE to
// XF_WRAP_XFORM being consecutive.
PVOID XF_SourceOf(PVOID pvObject) {
  WrapHeader* head = XF_HeaderOf(pvObject);
  if (head == nullptr) return pvObject;
  return head->iKind >= XF_WRAP_SURFACE && head->iKind <= XF_WRAP_XFORM ? head->pvSource : nullptr;
}

void CB_Nop(PVOID) {}

// ---- creation and release

SURFOBJ* XF_WrapSurface(SURFOBJ* pso, TransformBlock* pContext, BOOL bTransformBits) {
  SurfaceWrapHeader* header;
  SURFOBJ* copy = Allocate(XF_WRAP_SURFACE, pso, pContext, &header);
  if (copy == nullptr) return nullptr;
  header->psoCopy = copy;
  // A device surface has no bitmap bits to work on, so it is only copied.
  if (pso->iType != STYPE_DEVICE && pContext->xf.bActive && bTransformBits) {
    if (!XF_TransformSurface(header, pso)) {
      // The copy starts out with the engine's pvBits, and a transform that stops early may have
      // left it there. Only bits that differ from the engine's are freed.
      if (header->bBitsOwned && copy->pvBits != nullptr && copy->pvBits != pso->pvBits) {
        HeapFree(QIF_DriverHeap(), 0, copy->pvBits);
      }
      FreeBlocks(copy);
      return nullptr;
    }
  }
  if (!Register(copy)) {
    if (header->bBitsOwned && copy->pvBits != nullptr) HeapFree(QIF_DriverHeap(), 0, copy->pvBits);
    return nullptr;
  }
  return copy;
}

PATHOBJ* XF_WrapPath(PATHOBJ* ppo, TransformBlock* pContext, BOOL bOwnsSource) {
  PathWrapHeader* header;
  PATHOBJ* copy = Allocate(XF_WRAP_PATH, ppo, pContext, &header);
  if (copy == nullptr) return nullptr;
  // Ownership passes only with a successful return; on failure the blocks go but ppo is not
  // deleted.
  header->bOwnsSource = bOwnsSource ? 1 : 0;
  return Register(copy) ? copy : nullptr;
}

CLIPOBJ* XF_WrapClip(CLIPOBJ* pco, TransformBlock* pContext) {
  ClipWrapHeader* header;
  CLIPOBJ* copy = Allocate(XF_WRAP_CLIP, pco, pContext, &header);
  if (copy == nullptr) return nullptr;
  PageTransform* pxf = &pContext->xf;
  if (pxf->bActive) {
    if (pxf->ppClipConverter != nullptr) header->pConverter = static_cast<ScanConversionObject*>(*pxf->ppClipConverter);
    header->bSameClip = 0;
    // With an inactive transform the bounds stay as the engine gave them.
    XF_Map(pxf, &copy->rclBounds, &pco->rclBounds, XF_KIND_RECTL, XF_MATRIX_PAGE, nullptr);
  }
  return Register(copy) ? copy : nullptr;
}

STROBJ* XF_WrapString(STROBJ* pstro, TransformBlock* pContext, DWORD* pcOut) {
  if (pcOut != nullptr) *pcOut = 0;
  StringWrapHeader* header;
  STROBJ* copy = Allocate(XF_WRAP_STRING, pstro, pContext, &header);
  if (copy == nullptr) return nullptr;
  // Set once the blocks exist, before steps that can still fail, so the returned pointer and not
  // this count tells success.
  if (pcOut != nullptr) *pcOut = 1;
  PageTransform* pxf = &pContext->xf;
  if (pxf->bActive || pxf->bResolutionDiffers) {
    XF_Map(pxf, &copy->rclBkGround, &pstro->rclBkGround, XF_KIND_RECTL, XF_MATRIX_PAGE, nullptr);
    if (!GLS_BeginString(pxf, pstro)) {
      FreeBlocks(copy);
      return nullptr;
    }
    if (pstro->pgp != nullptr && pstro->cGlyphs != 0) {
      auto* positions = static_cast<GLYPHPOS*>(
          HeapAlloc(QIF_DriverHeap(), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(pstro->cGlyphs) * sizeof(GLYPHPOS)));
      if (positions == nullptr) {
        FreeBlocks(copy);
        return nullptr;
      }
      std::memcpy(positions, pstro->pgp, static_cast<SIZE_T>(pstro->cGlyphs) * sizeof(GLYPHPOS));
      for (ULONG i = 0; i < pstro->cGlyphs; ++i) {
        // Maps in place within the new array, leaving the engine's GLYPHPOS entries as they were.
        XF_Map(pxf, &positions[i].ptl, &positions[i].ptl, XF_KIND_POINTL, XF_MATRIX_PAGE, nullptr);
      }
      header->pgpCopy = positions;
      copy->pgp = positions;
    }
  }
  if (!Register(copy)) {
    if (header->pgpCopy != nullptr) HeapFree(QIF_DriverHeap(), 0, header->pgpCopy);
    return nullptr;
  }
  return copy;
}

FONTOBJ* XF_WrapFont(FONTOBJ* pfo, TransformBlock* pContext) {
  FontWrapHeader* header;
  FONTOBJ* copy = Allocate(XF_WRAP_FONT, pfo, pContext, &header);
  if (copy == nullptr) return nullptr;
  header->pfoCopy = copy;
  PageTransform* pxf = &pContext->xf;
  if (pxf->bActive || pxf->bResolutionDiffers) {
    // cxMax is unsigned but XF_ScaleLong works on a LONG, hence the detour through two locals.
    LONG in = static_cast<LONG>(pfo->cxMax), out = 0;
    XF_ScaleLong(pxf, &out, &in);
    copy->cxMax = static_cast<ULONG>(out);
  }
  return Register(copy) ? copy : nullptr;
}

namespace {

// Maps nothing itself. The flag in the header is all that sets a font's transform apart from an
// ordinary one.
XFORMOBJ* WrapXform(XFORMOBJ* pxo, TransformBlock* pContext, DWORD bFontTransform) {
  XformWrapHeader* header;
  XFORMOBJ* copy = Allocate(XF_WRAP_XFORM, pxo, pContext, &header);
  if (copy == nullptr) return nullptr;
  header->bFontTransform = bFontTransform;
  return Register(copy) ? copy : nullptr;
}

}  // namespace

XFORMOBJ* XF_WrapXform(XFORMOBJ* pxo, TransformBlock* pContext) { return WrapXform(pxo, pContext, FALSE); }

XFORMOBJ* XF_WrapFontXform(XFORMOBJ* pxo, TransformBlock* pContext) { return WrapXform(pxo, pContext, TRUE); }

namespace {

template <typename T>
void Release(T* pCopy) {
  // Dropped before the memory is freed, as the heap may reuse the address and a stale entry would
  // make a foreign object look like a wrapper.
  Untrack(pCopy);
  FreeBlocks(pCopy);
}

void FreeGlyphCopy(FontWrapHeader* header) {
  if (header->pgdCopy == nullptr) return;
  if (header->bGlyphBitsOwned && header->pgdCopy->gdf.pgb != nullptr)
    HeapFree(QIF_DriverHeap(), 0, header->pgdCopy->gdf.pgb);
  HeapFree(QIF_DriverHeap(), 0, header->pgdCopy);
  // Cleared so that a repeated call finds nothing to free.
  header->pgdCopy = nullptr;
  header->bGlyphBitsOwned = 0;
}

}  // namespace

// Does nothing for a pointer that is not a surface wrapper, so a second unwrap is harmless. The
// bits are freed through the copy's own pvBits, which must therefore still be the allocated
// pointer.
void XF_UnwrapSurface(SURFOBJ* pso) {
  auto* header = HeaderAs<SurfaceWrapHeader>(pso, XF_WRAP_SURFACE);
  if (header == nullptr) return;
  if (header->bBitsOwned && pso->pvBits != nullptr) HeapFree(QIF_DriverHeap(), 0, pso->pvBits);
  Release(pso);
}

void XF_UnwrapPath(PATHOBJ* ppo) {
  auto* header = HeaderAs<PathWrapHeader>(ppo, XF_WRAP_PATH);
  if (header == nullptr) return;
  // Has to run before Release, since the source pointer lives in the header.
  if (header->bOwnsSource) EngDeletePath(static_cast<PATHOBJ*>(header->head.pvSource));
  Release(ppo);
}

void XF_UnwrapClip(CLIPOBJ* pco) {
  if (HeaderAs<ClipWrapHeader>(pco, XF_WRAP_CLIP) != nullptr) Release(pco);
}

void XF_UnwrapString(STROBJ* pstro) {
  auto* header = HeaderAs<StringWrapHeader>(pstro, XF_WRAP_STRING);
  if (header == nullptr) return;
  if (header->pgpCopy != nullptr) HeapFree(QIF_DriverHeap(), 0, header->pgpCopy);
  Release(pstro);
}

void XF_UnwrapFont(FONTOBJ* pfo) {
  auto* header = HeaderAs<FontWrapHeader>(pfo, XF_WRAP_FONT);
  if (header == nullptr) return;
  if (header->pxoWrapped != nullptr) XF_UnwrapXform(header->pxoWrapped);
  FreeGlyphCopy(header);
  // Needs the header, so it comes before Release. If it frees pgdScaled it must leave the field
  // null, or the block below would free it again.
  GLS_EndFont(header);
  // Without scaling in force the glyph scaling holds nothing; a glyph it made earlier still goes.
  if (header->pgdScaled != nullptr) {
    if (header->pgdScaled->gdf.pgb != nullptr) HeapFree(QIF_DriverHeap(), 0, header->pgdScaled->gdf.pgb);
    HeapFree(QIF_DriverHeap(), 0, header->pgdScaled);
  }
  Release(pfo);
}

void XF_UnwrapXform(XFORMOBJ* pxo) {
  if (HeaderAs<WrapHeader>(pxo, XF_WRAP_XFORM) != nullptr) Release(pxo);
}
