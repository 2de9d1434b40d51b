// Renderer class A, digital registration: the page goes to the registration module, which keeps
// it whole and renders it band by band when the page is sent, shifting each plane by the shift
// points it was given. Its state block is shared by the renderers of the page-description
// modules (classes D and E), whose modules keep the page the same way.
#pragma once

#include "plat/basetypes.h"
#include "plat/ddi.h"
#include "plat/module.h"
#include "render/raster/callback_set.h"
#include "contracts/modules/qrd_module_interface.h"
#include "render/raster/renderer_object.h"

struct PDEV;
struct SurfaceRequest;

inline constexpr DWORD RNDA_HALFTONE_TYPES = 5;
inline constexpr char RNDA_MODULE_NAME[] = "Vorlmask.DLL";

// Message codes of the registration renderer.
enum RndAMessage : DWORD {
  RNDA_MSG_REGISTRY = 1,
  RNDA_MSG_SETTINGS = 2,
  RNDA_MSG_MEMORY = 3,
  RNDA_MSG_RENDERER = 4,
  RNDA_MSG_SHIFT_POINTS = 5,
  RNDA_MSG_COLOUR_ONLY = 6,
  RNDA_MSG_DEPTH = 7,
  RNDA_MSG_SHIFT_UNEXPECTED = 8,
};

struct RendererStateA {
  RendererStateHead head;
  QrdModuleSurface hModuleSurface;
  HMODULE hModule;
  PFN* apfnModule;  // QRD_REGISTRATION_ENTRY_COUNT entries
  QrdPageInformation page;
  SURFOBJ band;
  SURFOBJ bandColour;
  DWORD flBandColour;
  ModuleCallbackSet* pCallbacks;
  BYTE* pbBandBuffer;
  LONG cxAcross;
  LONG cyAlong;
  LONG bColourCallback;
  LONG bEngineCallback;
  LONG bColourInfoValid;
  LONG cBandRows;
  PVOID apHalftone[RNDA_HALFTONE_TYPES];  // object types 1, 4, 2, 10, 12
  PVOID pHalftoneExtra;
  DWORD dwColourUseMode;
  LONG bPageMonochrome;
  LONG bBlackMarking;
  BYTE* pbCompactSet;
  BYTE* pbParameters;
  QrdShiftPoints shift;
  DWORD dwPageClass;     // RND_CLASS_A, RND_CLASS_D or RND_CLASS_E: which of them drives the module
  LONG bEngineBanded;    // the engine plays the page back in bands of the surface
  HSURF hDeviceSurface;  // the engine's surface over the module surface, owned by the renderer
};

// The registration module's records (6), for the factory's Init and the tests.
extern const RendererModuleTable kRndARecords;

void RndA_Build(RendererObject* object);
const RendererClass* RndA_Class();

// The band rows and buffer size of a module band for a page extent across the bands.
struct RndABandRows {
  LONG cRows;
  SIZE_T cbBuffer;
  SIZE_T cbRow;
};
RndABandRows RndA_ComputeBandRows(DWORD cBits, DWORD cPlanes, LONG cxAcross, LONG lBandExtent, LONG lGranularity);

// The next band of a module-driven page: how many of the module's band rows the band takes and the
// origin the engine is handed ({-1, -1} after the last band), and where along the page the band
// starts (0 after the last band).
struct RndANextBand {
  LONG cRows;
  POINTL ptlOrigin;
  LONG lAlong;
};
RndANextBand RndA_NextBandStep(const RendererStateA* state);

// The pre-enlargement of a stretched source: FALSE when the source is not to be enlarged.
BOOL RndA_PreScaleFactors(PDEV* pdev, const RECTL* prclDest, const SURFOBJ* psoSrc, const RECTL* prclSrc,
                          RECTL* prclOut, SIZEL* psizlOut);

// Shows (records) one of the renderer's messages.
void RndA_ShowMessage(DWORD dwCode);
