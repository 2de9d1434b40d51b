// The DDI filter module of the driver package: it takes the devices the driver hands it, records
// every call it is given, one line each, in the user's log DDIFILTER.LOG (plat/user_log.h), and forwards
// each to the driver's own implementation through the list the driver filled into its filter PDEV.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "contracts/modules/filter_module.h"
#include "plat/heap.h"
#include "plat/kernel.h"
#include "plat/user_log.h"

namespace {

// The filter PDEV: the words the driver fills, then what this module keeps.
struct RecorderPdev {
  // The pointer returned by F_EnablePDEV is also the address of this head, so it has to stay the
  // first member: the driver fills its words through that same pointer.
  FilterPdevHead head;
  DHPDEV dhpdev;  // the driver's device, learnt at surface enable
  // Counts the calls recorded against this PDEV, the enabling one included: after enable, complete
  // and surface enable it stands at 3.
  DWORD cCalls;
};

// An unchecked cast, so the pointer must be one that F_EnablePDEV returned.
RecorderPdev* Of(PVOID p) { return static_cast<RecorderPdev*>(p); }

// The colour-transform entries are handed the driver's device alone, without this module's
// PDEV: the live filter PDEVs let them find the device's list of the driver's entry points.
std::mutex g_liveLock;
// Holds plain pointers in order of attachment and owns none of them; F_DisablePDEV takes a PDEV
// out before freeing it. The list is read and changed under g_liveLock.
std::vector<RecorderPdev*> g_live;

// When the list cannot grow, the exception stops here and the PDEV stays unlisted. The entries
// that receive their PDEV as an argument work as before; FilterOfDevice does not find it, so the
// colour-transform entries answer null or FALSE for its device.
void Attach(RecorderPdev* p) {
  std::lock_guard<std::mutex> guard(g_liveLock);
  try {
    g_live.push_back(p);
  } catch (const std::bad_alloc&) {
  }
}

void Detach(RecorderPdev* p) {
  std::lock_guard<std::mutex> guard(g_liveLock);
  // Removing a PDEV that was never listed, as after a failed push_back, changes nothing.
  g_live.erase(std::remove(g_live.begin(), g_live.end(), p), g_live.end());
}

// Finds the first attached PDEV that holds this device. After a reset the old and the new PDEV can
// share one device; the older one then answers until it is detached, and the newer one after that.
RecorderPdev* FilterOfDevice(DHPDEV dhpdev) {
  std::lock_guard<std::mutex> guard(g_liveLock);
  // A PDEV whose surface is not yet enabled has a null device, so without the null test a null
  // argument would match it. The list pointer is tested because Own reads through it at once.
  for (RecorderPdev* p : g_live)
    if (dhpdev != nullptr && p->dhpdev == dhpdev && p->head.pDdiList != nullptr) return p;
  return nullptr;
}

// Gives handlers of different signatures the one type the table stores. The cast drops the
// signature, so the caller must convert an entry back to its exact type before calling it, and the
// compiler cannot notice a handler whose parameters do not fit its slot.
template <class F>
PFN AsPfn(F f) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(f));
}

// Fetches the driver's function for one DDL_ index and gives it back its real type. The PDEV must
// be non-null, its pDdiList filled and the slot occupied, as none of this is tested here; Fn must
// be the type that belongs to the index.
template <class Fn>
Fn Own(PVOID pFilter, DWORD iEntry) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(Of(pFilter)->head.pDdiList->apfn[iEntry]));
}

// Takes a null PDEV too: the line is still written and only the count is left out. The forwarding
// entries call this before the driver's function, so a call nested inside another is logged after
// the outer one. The line is given the name alone, without arguments or result.
void Record(PVOID pFilter, const char* name) {
  if (pFilter != nullptr) ++Of(pFilter)->cCalls;
  XlAppendUserLog(u"DDIFILTER.LOG", name);
}

PVOID F_EnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE) {
  // The zeroed memory matters: a null device means no surface has been enabled yet, a null
  // pDdiList keeps FilterOfDevice from choosing this PDEV, and the count starts from 0.
  auto* p = static_cast<RecorderPdev*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(RecorderPdev)));
  Record(p, "DrvEnablePDEV");
  if (p != nullptr) Attach(p);
  // Null when the allocation failed; the call has been logged even then.
  return p;
}

// Only logged: the PDEV entries for enabling, completing, resetting and disabling do not call the
// driver through its list.
void F_CompletePDEV(PVOID pFilter, HDEV) { Record(pFilter, "DrvCompletePDEV"); }

BOOL F_ResetPDEV(PVOID pOld, PVOID pNew) {
  Record(pNew, "DrvResetPDEV");
  // The new PDEV inherits the device, so F_DisableSurface and the colour-transform lookup work on
  // it even without a surface enable of its own. A device it has already learnt is kept.
  if (pOld != nullptr && pNew != nullptr && Of(pNew)->dhpdev == nullptr) Of(pNew)->dhpdev = Of(pOld)->dhpdev;
  return TRUE;
}

void F_DisablePDEV(PVOID pFilter) {
  Record(pFilter, "DrvDisablePDEV");
  if (pFilter == nullptr) return;
  // The order matters: recording still writes to the PDEV, and detaching must come before the
  // free, or a later FilterOfDevice would read released memory.
  Detach(Of(pFilter));
  HeapFree(GetProcessHeap(), 0, pFilter);
}

void F_DisableSurface(PVOID pFilter) {
  Record(pFilter, "DrvDisableSurface");
  // Without a device no surface was enabled through this PDEV, so there is nothing to pass on. The
  // device is not cleared afterwards, which leaves colour transforms still able to find it until
  // the PDEV is disabled.
  if (Of(pFilter)->dhpdev != nullptr) Own<PFN_DrvDisableSurface>(pFilter, DDL_DisableSurface)(Of(pFilter)->dhpdev);
}

HSURF F_DrvEnableSurface(DHPDEV dhpdev, PVOID pFilter) {
  // Stored before the driver is called, so the device can already be found while the driver's own
  // function runs.
  Of(pFilter)->dhpdev = dhpdev;
  Record(pFilter, "DrvEnableSurface");
  return Own<PFN_DrvEnableSurface>(pFilter, DDL_EnableSurface)(dhpdev);
}

// The pattern of the drawing and document entries that follow: the trailing pFilter serves to log
// the call and find the driver's function, and is then dropped; the other arguments and the result
// pass unchanged.
BOOL F_DrvStartDoc(SURFOBJ * pso, LPWSTR pwszDocName, DWORD dwJobId, PVOID pFilter) {
  Record(pFilter, "DrvStartDoc");
  return Own<PFN_DrvStartDoc>(pFilter, DDL_StartDoc)(pso, pwszDocName, dwJobId);
}

BOOL F_DrvEndDoc(SURFOBJ * pso, FLONG fl, PVOID pFilter) {
  Record(pFilter, "DrvEndDoc");
  return Own<PFN_DrvEndDoc>(pFilter, DDL_EndDoc)(pso, fl);
}

BOOL F_DrvStartPage(SURFOBJ * pso, PVOID pFilter) {
  Record(pFilter, "DrvStartPage");
  return Own<PFN_DrvStartPage>(pFilter, DDL_StartPage)(pso);
}

BOOL F_DrvSendPage(SURFOBJ * pso, PVOID pFilter) {
  Record(pFilter, "DrvSendPage");
  return Own<PFN_DrvSendPage>(pFilter, DDL_SendPage)(pso);
}

BOOL F_DrvRealizeBrush(BRUSHOBJ * pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch, PVOID pFilter) {
  Record(pFilter, "DrvRealizeBrush");
  return Own<PFN_DrvRealizeBrush>(pFilter, DDL_RealizeBrush)(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch);
}

BOOL F_DrvBitBlt(SURFOBJ * psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4, PVOID pFilter) {
  Record(pFilter, "DrvBitBlt");
  return Own<PFN_DrvBitBlt>(pFilter, DDL_BitBlt)(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

BOOL F_DrvCopyBits(SURFOBJ * psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc, PVOID pFilter) {
  Record(pFilter, "DrvCopyBits");
  return Own<PFN_DrvCopyBits>(pFilter, DDL_CopyBits)(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

BOOL F_DrvStretchBlt(SURFOBJ * psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, PVOID pFilter) {
  Record(pFilter, "DrvStretchBlt");
  return Own<PFN_DrvStretchBlt>(pFilter, DDL_StretchBlt)(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
}

BOOL F_DrvFillPath(SURFOBJ * pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix, FLONG flOptions, PVOID pFilter) {
  Record(pFilter, "DrvFillPath");
  return Own<PFN_DrvFillPath>(pFilter, DDL_FillPath)(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL F_DrvPaint(SURFOBJ * pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix, PVOID pFilter) {
  Record(pFilter, "DrvPaint");
  return Own<PFN_DrvPaint>(pFilter, DDL_Paint)(pso, pco, pbo, pptlBrushOrg, mix);
}

BOOL F_DrvStrokeAndFillPath(SURFOBJ * pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions, PVOID pFilter) {
  Record(pFilter, "DrvStrokeAndFillPath");
  return Own<PFN_DrvStrokeAndFillPath>(pFilter, DDL_StrokeAndFillPath)(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
}

BOOL F_DrvStrokePath(SURFOBJ * pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix, PVOID pFilter) {
  Record(pFilter, "DrvStrokePath");
  return Own<PFN_DrvStrokePath>(pFilter, DDL_StrokePath)(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL F_DrvTextOut(SURFOBJ * pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix, PVOID pFilter) {
  Record(pFilter, "DrvTextOut");
  return Own<PFN_DrvTextOut>(pFilter, DDL_TextOut)(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

ULONG F_DrvDrawEscape(SURFOBJ * pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn, PVOID pFilter) {
  Record(pFilter, "DrvDrawEscape");
  return Own<PFN_DrvDrawEscape>(pFilter, DDL_DrawEscape)(pso, iEsc, pco, prcl, cjIn, pvIn);
}

// The driver's number is returned as it is, so whatever meaning an escape gives to zero or another
// value reaches the caller, and output goes straight into the caller's pvOut.
ULONG F_DrvEscape(SURFOBJ * pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut, PVOID pFilter) {
  Record(pFilter, "DrvEscape");
  return Own<PFN_DrvEscape>(pFilter, DDL_Escape)(pso, iEsc, cjIn, pvIn, cjOut, pvOut);
}

BOOL F_DrvGradientFill(SURFOBJ * psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode, PVOID pFilter) {
  Record(pFilter, "DrvGradientFill");
  return Own<PFN_DrvGradientFill>(pFilter, DDL_GradientFill)(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
}

// Has its own slot in the driver's list, apart from DDL_StretchBlt, and adds the brush and the
// raster operation after iMode.
BOOL F_DrvStretchBltROP(SURFOBJ * psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4, PVOID pFilter) {
  Record(pFilter, "DrvStretchBltROP");
  return Own<PFN_DrvStretchBltROP>(pFilter, DDL_StretchBltROP)(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo, rop4);
}

BOOL F_DrvPlgBlt(SURFOBJ * psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode, PVOID pFilter) {
  Record(pFilter, "DrvPlgBlt");
  return Own<PFN_DrvPlgBlt>(pFilter, DDL_PlgBlt)(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
}

BOOL F_DrvAlphaBlend(SURFOBJ * psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj, PVOID pFilter) {
  Record(pFilter, "DrvAlphaBlend");
  return Own<PFN_DrvAlphaBlend>(pFilter, DDL_AlphaBlend)(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
}

BOOL F_DrvTransparentBlt(SURFOBJ * psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved, PVOID pFilter) {
  Record(pFilter, "DrvTransparentBlt");
  return Own<PFN_DrvTransparentBlt>(pFilter, DDL_TransparentBlt)(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
}

HANDLE F_DrvIcmCreateColorTransform(DHPDEV dhpdev, LPLOGCOLORSPACEW pLogColorSpace, PVOID pvSourceProfile, ULONG cjSourceProfile, PVOID pvDestProfile, ULONG cjDestProfile, PVOID pvTargetProfile, ULONG cjTargetProfile, DWORD dwReserved) {
  RecorderPdev* p = FilterOfDevice(dhpdev);
  Record(p, "DrvIcmCreateColorTransform");
  // Without a PDEV there is no list to call through, so the caller gets no transform; the attempt
  // is logged but not counted.
  if (p == nullptr) return nullptr;
  return Own<PFN_DrvIcmCreateColorTransform>(p, DDL_IcmCreateColorTransform)(dhpdev, pLogColorSpace, pvSourceProfile, cjSourceProfile, pvDestProfile, cjDestProfile, pvTargetProfile, cjTargetProfile, dwReserved);
}

// A transform whose device this module no longer holds cannot be handed back to the driver.
BOOL F_DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE hcmXform) {
  RecorderPdev* p = FilterOfDevice(dhpdev);
  Record(p, "DrvIcmDeleteColorTransform");
  if (p == nullptr) return FALSE;
  return Own<PFN_DrvIcmDeleteColorTransform>(p, DDL_IcmDeleteColorTransform)(dhpdev, hcmXform);
}

// The position is the contract: the caller picks a handler by index, so entries must not be
// reordered. These positions are separate from the DDL_ indexes, which address the driver's list.
// The array has a fixed size, so a missing initialiser would leave a null at the end without an
// error.
const PFN kTable[FILTER_TABLE_ENTRIES] = {
  AsPfn(&F_EnablePDEV),
  AsPfn(&F_CompletePDEV),
  AsPfn(&F_ResetPDEV),
  AsPfn(&F_DisablePDEV),
  AsPfn(&F_DrvEnableSurface),
  AsPfn(&F_DisableSurface),
  AsPfn(&F_DrvStartDoc),
  AsPfn(&F_DrvEndDoc),
  AsPfn(&F_DrvStartPage),
  AsPfn(&F_DrvSendPage),
  AsPfn(&F_DrvRealizeBrush),
  AsPfn(&F_DrvBitBlt),
  AsPfn(&F_DrvCopyBits),
  AsPfn(&F_DrvStretchBlt),
  AsPfn(&F_DrvFillPath),
  AsPfn(&F_DrvPaint),
  AsPfn(&F_DrvStrokeAndFillPath),
  AsPfn(&F_DrvStrokePath),
  AsPfn(&F_DrvTextOut),
  AsPfn(&F_DrvDrawEscape),
  AsPfn(&F_DrvEscape),
  AsPfn(&F_DrvGradientFill),
  AsPfn(&F_DrvStretchBltROP),
  AsPfn(&F_DrvPlgBlt),
  AsPfn(&F_DrvAlphaBlend),
  AsPfn(&F_DrvTransparentBlt),
  AsPfn(&F_DrvIcmCreateColorTransform),
  AsPfn(&F_DrvIcmDeleteColorTransform)};

}  // namespace

// The C linkage keeps the name plain and the visibility keeps it exported, so a loader can look it
// up by name. Only version 1 gets the table; other versions get null. The table is static: the
// caller does not free it and may use it while the module stays loaded.
extern "C" __attribute__((visibility("default"))) const PFN* GetSPFNTBL(DWORD dwVersion) {
  return dwVersion == 1 ? kTable : nullptr;
}
