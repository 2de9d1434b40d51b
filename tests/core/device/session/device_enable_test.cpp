// Device enable, reset, surface and destruction over the sample printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "config/object/config_object.h"
#include "contracts/config/devmode_items.h"
#include "contracts/config/driver_config_interface.h"
#include "core/device/device_enable.h"
#include "core/device/device_surface.h"
#include "contracts/function_cast.h"
#include "contracts/device/pdev.h"
#include "core/output/spool_output.h"
#include "plat/engine_control.h"
#include "plat/kernel.h"
#include "plat/path_translation.h"
#include "plat/kernel_control.h"
#include "plat/spooler_control.h"
#include "support/core/fake_tables.h"
#include "support/session/scripted_pdl.h"
#include "support/session/session_host.h"
#include "core/device/pdev_lifecycle.h"

namespace {

class DeviceEnableTest : public testing::Test {
 protected:
  // Declared before host, so it is constructed first and still exists while host is being
  // destroyed.
  ScriptedPdl script;
  SessionHost host;

  // A copy of the device's current devmode with one property changed.
  std::vector<BYTE> DevmodeWith(DWORD dwId, DWORD dwValue, DWORD cb) {
    PDEV* pdev = host.Enable();
    EXPECT_NE(pdev, nullptr);
    if (pdev == nullptr) return {};
    const auto* dm = static_cast<const DEVMODEW*>(pdev->pDevmode);
    std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(dm), reinterpret_cast<const BYTE*>(dm) + dm->dmSize + dm->dmDriverExtra);
    auto* dmCopy = reinterpret_cast<DEVMODEW*>(copy.data());
    EXPECT_TRUE(pdev->pConfig->SetDevmodeProperty(pdev->pConfig, dmCopy, dwId, &dwValue, cb));
    host.DisablePdev();
    return copy;
  }
};

// Each device keeps what it was built from: one over the host's PDL double and fake slot tables,
// one over the driver's own modules, side by side in one process. Enabling the second does not
// move the first onto the driver's modules: its surface still loads the fake tables, the other's
// loads none of them.
TEST_F(DeviceEnableTest, TwoDevicesLoadTheirSlotTablesFromTheirOwnSources) {
  PDEV* doubled = host.Enable();
  ASSERT_NE(doubled, nullptr) << GetLastError();
  // Changes the source for the next Enable alone; the device already enabled must stay on the
  // tables it started with.
  host.UseDriverModule();
  PDEV* own = host.Enable();
  ASSERT_NE(own, nullptr) << GetLastError();
  // After the second Enable the host's own helpers act on the newer device, so the older one is
  // driven through the raw entries with its handle. They are fetched while a device is still
  // enabled.
  auto enableSurface = host.Ddi<HSURF (*)(DHPDEV)>(INDEX_DrvEnableSurface);
  auto disableSurface = host.Ddi<VOID (*)(DHPDEV)>(INDEX_DrvDisableSurface);
  auto disablePdev = host.Ddi<VOID (*)(DHPDEV)>(INDEX_DrvDisablePDEV);

  // Drops whatever the two enables logged, so the entries checked below come from loading tables
  // for a surface.
  FakeSourceLog().clear();
  ASSERT_NE(host.EnableSurface(), nullptr) << GetLastError();
  EXPECT_TRUE(FakeSourceLog().empty());
  host.DisableSurface();
  host.DisablePdev();

  // The newer device is already gone here, so this also shows that its end took nothing the older
  // one needs.
  ASSERT_NE(enableSurface(reinterpret_cast<DHPDEV>(doubled)), nullptr) << GetLastError();
  const std::vector<std::string>& log = FakeSourceLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "vector:install"), log.end());
  disableSurface(reinterpret_cast<DHPDEV>(doubled));
  disablePdev(reinterpret_cast<DHPDEV>(doubled));
}

// The device knows the system's colour-profile folder from its enable on, a folder that exists.
TEST_F(DeviceEnableTest, DeviceKnowsTheColourProfileFolder) {
  PDEV* pdev = host.Enable();
  ASSERT_NE(pdev, nullptr) << GetLastError();
  const std::u16string folder = pdev->szColorDir;
  ASSERT_FALSE(folder.empty());
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  // The failure value has every bit set and would pass the directory test below, so it has to be
  // ruled out first.
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << XlUtf8FromUtf16(folder);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  host.DisablePdev();
}

// A colour device tells the engine it manages colour only when its colour-management entries do
// their work; entries that refuse every call would lose the job's colour-managed bitmaps.
TEST(DeviceColourManagement, OfferedOnlyWhenTheEntriesAnswer) {
  ScriptedPdl script;
  // The fixture's host is built without arguments; this test needs a colour model, so it makes its
  // own script and host, in the same order.
  SessionHost host(u"KYQ2081.QMD", u"Colour Printer");
  PDEV* pdev = host.Enable();
  ASSERT_NE(pdev, nullptr) << GetLastError();
  ASSERT_TRUE(pdev->bColor);
  // When the capability is not offered there is nothing to hold the entries to, and the test
  // passes with the colour check alone.
  if ((host.devInfo().flGraphicsCaps & GCAPS_ICM) != 0) {
    auto create = host.Ddi<PFN_DrvIcmCreateColorTransform>(INDEX_DrvIcmCreateColorTransform);
    auto check = host.Ddi<PFN_DrvIcmCheckBitmapBits>(INDEX_DrvIcmCheckBitmapBits);
    auto remove = host.Ddi<PFN_DrvIcmDeleteColorTransform>(INDEX_DrvIcmDeleteColorTransform);
    ASSERT_NE(create, nullptr);
    ASSERT_NE(check, nullptr);
    ASSERT_NE(remove, nullptr);
    // Cleared before each of the three calls, so that an error left by one entry is not counted
    // against the next.
    SetLastError(0);
    // The arguments are empty on purpose: the transform may well be null and other errors are
    // accepted. The one answer ruled out is that the call is not implemented.
    HANDLE transform = create(reinterpret_cast<DHPDEV>(pdev), nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0);
    EXPECT_NE(GetLastError(), DWORD(ERROR_CALL_NOT_IMPLEMENTED));
    SetLastError(0);
    check(reinterpret_cast<DHPDEV>(pdev), transform, nullptr, nullptr);
    EXPECT_NE(GetLastError(), DWORD(ERROR_CALL_NOT_IMPLEMENTED));
    SetLastError(0);
    remove(reinterpret_cast<DHPDEV>(pdev), transform);
    EXPECT_NE(GetLastError(), DWORD(ERROR_CALL_NOT_IMPLEMENTED));
  }
  host.DisablePdev();
}

TEST_F(DeviceEnableTest, DeviceTakesNamesPathsAndCapabilitiesFromThePrinter) {
  PDEV* pdev = host.Enable();
  ASSERT_NE(pdev, nullptr) << GetLastError();
  EXPECT_TRUE(PDEV_HasSignatures(pdev));
  EXPECT_EQ(std::u16string(pdev->pszPrinterName), u"Session Printer");
  // The count includes the terminator: 15 characters and the null.
  EXPECT_EQ(pdev->cchPrinterName, 16u);
  EXPECT_EQ(std::u16string(pdev->pszDeviceName), u"Kyrel Session Driver");
  EXPECT_EQ(std::u16string(pdev->pszDriverDir), SessionDriverDirectory());
  EXPECT_EQ(std::u16string(pdev->szConfigFile), u"KYUI.DLL");
  EXPECT_EQ(pdev->hdev, host.engineDevice());
  EXPECT_EQ(pdev->dwOutputMode, PDEV_OUTPUT_SPOOLER);
  EXPECT_EQ(pdev->hRedirectFile, INVALID_HANDLE_VALUE);
  EXPECT_EQ(pdev->dwReady, 1u);
  EXPECT_NE(pdev->pGdiServices, nullptr);
  EXPECT_GT(pdev->dwResScale, 0);
  EXPECT_EQ(std::u16string(pdev->Filter.szModule), u"QPF10S.DLL");
  // GDI's buffers hold what the device keeps.
  EXPECT_EQ(std::memcmp(&host.gdiInfo(), &pdev->GdiInfo, sizeof(GDIINFO)), 0);
  EXPECT_EQ(std::memcmp(&host.devInfo(), &pdev->DevInfo, sizeof(DEVINFO)), 0);
  EXPECT_EQ(host.gdiInfo().ulLogPixelsX, static_cast<ULONG>(static_cast<const DEVMODEW*>(pdev->pDevmode)->dmPrintQuality));
  EXPECT_GT(host.gdiInfo().ulHorzRes, 0u);
  EXPECT_NE(host.devInfo().hpalDefault, nullptr);
}

TEST_F(DeviceEnableTest, DefaultA4PageTakesItsGeometryFromTheDescription) {
  PDEV* pdev = host.Enable();
  ASSERT_NE(pdev, nullptr);
  ASSERT_EQ(static_cast<const DEVMODEW*>(pdev->pDevmode)->dmPrintQuality, 600);
  // The sample's A4 record: printable 4760 x 6815 dots with margins of 100 at 600 dpi.
  const GDIINFO& gi = host.gdiInfo();
  EXPECT_EQ(pdev->dwResScale, 1000);
  // The sheet is the printable area plus both margins: 4760 + 100 + 100 = 4960 and 6815 + 100 +
  // 100 = 7015.
  EXPECT_EQ(gi.szlPhysSize.cx, 4960);
  EXPECT_EQ(gi.szlPhysSize.cy, 7015);
  EXPECT_EQ(gi.ulHorzRes, 4760u);
  EXPECT_EQ(gi.ulVertRes, 6815u);
  EXPECT_EQ(gi.ptlPhysOffset.x, 100);
  EXPECT_EQ(gi.ptlPhysOffset.y, 100);
  // Negative sizes are micrometres.
  EXPECT_EQ(static_cast<LONG>(gi.ulHorzSize), -201506);
  EXPECT_EQ(static_cast<LONG>(gi.ulVertSize), -288501);
}

TEST_F(DeviceEnableTest, UnreadablePrinterInfoKeepsTheNamesGdiGave) {
  // Makes the printer query fail. Enable must still succeed, and the device name falls back from
  // the driver's name to the one passed in by GDI.
  XlSpoolerFailCall(XL_SPL_GET_PRINTER, 5, 1);
  PDEV* pdev = host.Enable();
  ASSERT_NE(pdev, nullptr) << GetLastError();
  EXPECT_EQ(std::u16string(pdev->pszPrinterName), u"Session Printer");
  EXPECT_EQ(std::u16string(pdev->pszDeviceName), u"Session Device");
}

TEST_F(DeviceEnableTest, LifecycleTableWithoutStateSizeFailsAndLeavesNoHeap) {
  // Without this entry the size of the PDL's state is unknown. The failure must also give back any
  // heap created before it was noticed, hence the count taken next.
  script.module.lifecycle.erase(PDL_GET_STATE_SIZE);
  const SIZE_T cHeaps = XlHeapLiveHeaps();
  EXPECT_EQ(host.Enable(), nullptr);
  EXPECT_EQ(XlHeapLiveHeaps(), cHeaps);
}

TEST_F(DeviceEnableTest, IndicesAboveTheLifecycleRangeAreIgnored) {
  // The unary plus turns the captureless lambda into a plain function pointer, which AsEntry can
  // store. The entry reports a failure if anything ever calls it.
  script.module.lifecycle[40] = AsEntry(+[] { ADD_FAILURE() << "index 40 called"; });
  EXPECT_NE(host.Enable(), nullptr);
}

TEST_F(DeviceEnableTest, FailingPdlStepReleasesEverythingAndReportsMemory) {
  // Both baselines are taken once, before the loop, so a leak in one pass also shows in the passes
  // after it.
  const SIZE_T cHeaps = XlHeapLiveHeaps();
  const SIZE_T cHandles = XlSpoolerOpenHandles();
  for (DWORD failing : {PDL_ENABLE_PDEV, PDL_GET_CAPS_BLOCK, PDL_GET_DEVICE_FONTS, PDL_FILL_GDIINFO, PDL_FILL_DEVINFO}) {
    // Emptied for each pass, so that the last recorded call belongs to this failure and not to the
    // one before.
    script.module.calls.clear();
    script.module.failingEntry = failing;
    // Makes the failing entry fail as if out of memory, which Enable must report as
    // ERROR_NOT_ENOUGH_MEMORY.
    script.module.failsForMemory = true;
    SetLastError(0);
    EXPECT_EQ(host.Enable(), nullptr) << failing;
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << failing;
    EXPECT_EQ(XlHeapLiveHeaps(), cHeaps) << failing;
    EXPECT_EQ(XlSpoolerOpenHandles(), cHandles) << failing;
    // The device is destroyed once, with the PDL module's end.
    EXPECT_EQ(script.module.calls.back(), PDL_DISABLE_PDEV) << failing;
  }
}

TEST_F(DeviceEnableTest, EveryAllocationFailureDuringEnableFailsCleanly) {
  const SIZE_T cHeaps = XlHeapLiveHeaps();
  // Fails the first allocation, then the second, and so on, until an enable gets through; that
  // success ends the loop. The bound of 400 keeps a device that never succeeds from looping
  // forever.
  for (ULONG n = 1; n < 400; ++n) {
    XlHeapFailNthAllocationAnywhere(n);
    PDEV* pdev = host.Enable();
    // Zero disarms the failure before anything else runs, so a count that was not used up cannot
    // hit DisablePdev or the next pass.
    XlHeapFailNthAllocationAnywhere(0);
    if (pdev != nullptr) {
      host.DisablePdev();
      break;
    }
    // Live heaps are compared rather than blocks: a partly built device must have destroyed its
    // heap, whichever allocation failed.
    EXPECT_EQ(XlHeapLiveHeaps(), cHeaps) << n;
  }
  EXPECT_EQ(XlHeapLiveHeaps(), cHeaps);
}

// Devices whose current devmode asks for the raster path.
DriverConfigInterface* CreateRasterConfig(const ConfigCreateParams* params, DWORD mode) {
  DriverConfigInterface* iface = SessionCreateConfig(params, mode);
  DWORD dwRaster = 1;
  // A null devmode addresses the interface's current one. The property is one byte wide, so the
  // size is 1 and the low byte of the DWORD is what gets stored.
  if (iface != nullptr) iface->SetDevmodeProperty(iface, nullptr, DM_Id(DevmodeItem::RenderPath), &dwRaster, 1);
  // A null interface is passed on unchanged, so a failed creation reaches Enable as it would from
  // the usual creator.
  return iface;
}

TEST_F(DeviceEnableTest, RasterPathStaysWithoutABandOutputOfThePdlModule) {
  // The raster layer sends the bands of a PDL module without a band output as page images: the
  // device stays on the raster path and nothing is reported.
  host.SetConfigCreator(CreateRasterConfig);
  XlClearRecordedEvents();
  PDEV* pdev = host.Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->wRenderPath, 1);
  EXPECT_TRUE(XlRecordedEvents().empty());
  host.DisablePdev();

  // With a band-output entry the raster path stays too; the renderer's surface is released
  // whole when the device's surface goes.
  script.module.lifecycle[PDL_BAND_OUTPUT] = PdlDouble_Entry(PDL_BAND_OUTPUT);
  XlClearRecordedEvents();
  pdev = host.Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->wRenderPath, 1);
  EXPECT_TRUE(XlRecordedEvents().empty());
  // Counted after Enable and before the surface, so the device's own objects, such as its palette,
  // are in the baseline and equality at the end speaks for the surface and renderer alone.
  const ULONG cObjects = EngCtl_LiveObjectCount();
  EXPECT_NE(host.EnableSurface(), nullptr);
  EXPECT_NE(pdev->pRenderer, nullptr);
  host.DisableSurface();
  // The pointer has to be cleared as well as the object released, since the device outlives its
  // surface and may be given another.
  EXPECT_EQ(pdev->pRenderer, nullptr);
  EXPECT_EQ(EngCtl_LiveObjectCount(), cObjects);
}

// A global, because the creator is a plain function pointer and has no other way to learn which
// value the test wants.
DWORD g_renderPathByte = 0;
DriverConfigInterface* CreateRenderPathConfig(const ConfigCreateParams* params, DWORD mode) {
  DriverConfigInterface* iface = SessionCreateConfig(params, mode);
  if (iface != nullptr) iface->SetDevmodeProperty(iface, nullptr, DM_Id(DevmodeItem::RenderPath), &g_renderPathByte, 1);
  return iface;
}

// Only render-path byte 1 is the raster path; every other value prints on the vector path.
TEST_F(DeviceEnableTest, OnlyRenderPathOneIsTheRasterPath) {
  host.SetConfigCreator(CreateRenderPathConfig);
  // 3 and 0xFF have their lowest bit set and still select the vector path, so the byte is compared
  // with 1 as a whole and not tested as a flag or for being nonzero.
  const struct {
    DWORD byte;
    WORD path;
  } kCases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 0}, {0x80, 0}, {0xFF, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.byte);
    g_renderPathByte = c.byte;
    PDEV* pdev = host.Enable();
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(pdev->wRenderPath, c.path);
    // The path is settled while the device is enabled, so each value needs a device of its own.
    host.DisablePdev();
  }
}

// The depths the next device is created with; a change has no effect on a device that is already
// enabled.
DWORD g_renderBpp = 8;
DWORD g_outputBpp = 8;
DriverConfigInterface* CreateDepthConfig(const ConfigCreateParams* params, DWORD mode) {
  DriverConfigInterface* iface = SessionCreateConfig(params, mode);
  if (iface != nullptr) {
    iface->SetDevmodeProperty(iface, nullptr, DM_Id(DevmodeItem::RenderBitsPerPixel), &g_renderBpp, 1);
    iface->SetDevmodeProperty(iface, nullptr, DM_Id(DevmodeItem::OutputBitsPerPixel), &g_outputBpp, 1);
  }
  return iface;
}

TEST_F(DeviceEnableTest, RenderModeFlagsFromThePrinterDataAndTheDepths) {
  host.SetConfigCreator(CreateDepthConfig);
  g_renderBpp = g_outputBpp = 8;
  PDEV* pdev = host.Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->wRenderBpp, 8);
  // Written straight into the live device: the flags are worked out at each call, so no new enable
  // is needed to see the effect.
  pdev->bColor = 0;
  // No RenderMode has been stored by this test yet, so the base is the default 256, and a
  // monochrome device at depth 8 adds 0x18.
  EXPECT_EQ(SURF_RenderModeFlags(pdev), 256u + 0x18u);
  DWORD dwMode = 0;
  SetPrinterDataW(host.printer(), u"RenderMode", REG_DWORD, reinterpret_cast<const BYTE*>(&dwMode), sizeof(dwMode));
  // A stored zero counts as no setting: the default 256 is used again.
  EXPECT_EQ(SURF_RenderModeFlags(pdev), 256u + 0x18u);
  dwMode = 0x400;
  SetPrinterDataW(host.printer(), u"RenderMode", REG_DWORD, reinterpret_cast<const BYTE*>(&dwMode), sizeof(dwMode));
  // A stored nonzero mode replaces the default instead of adding to it: 0x400 + 0x18 = 0x418,
  // without the 256.
  EXPECT_EQ(SURF_RenderModeFlags(pdev), 0x400u | 0x18u);
  pdev->bColor = 1;
  // Colour changes just the depth part, from 0x18 to 0x28; the stored mode stays.
  EXPECT_EQ(SURF_RenderModeFlags(pdev), 0x400u + 0x28u);
  host.DisablePdev();

  g_outputBpp = 1;
  pdev = host.Enable();
  ASSERT_NE(pdev, nullptr);
  // Rendering at 8 bits for a 1-bit output has its own value. Neither the 0x400 stored above nor
  // the default 256 is part of it.
  EXPECT_EQ(SURF_RenderModeFlags(pdev), 0x211u);
}

// A PDL surface entry that supplies its own surface with hooks of its choosing.
HSURF g_pdlSurface = nullptr;
BOOL SupplySurface(PDEV* pdev, ULONG, SurfaceRequest* request) {
  SIZEL size = {static_cast<LONG>(request->cx), static_cast<LONG>(request->cy)};
  // The handle is also kept in the global, so the test can tell this surface from one the driver
  // made itself.
  g_pdlSurface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_24BPP);
  request->hsurfOut = g_pdlSurface;
  // The test expects exactly this hook on the finished surface, so the driver must take the
  // request's hooks as they are and not add those of its own surfaces.
  request->flHooks = HOOK_BITBLT;
  return TRUE;
}

TEST_F(DeviceEnableTest, PdlSurfaceEntrySuppliesTheSurfaceAndItsHooks) {
  script.module.lifecycle[PDL_SURFACE_HOOK] = AsEntry(SupplySurface);
  PDEV* pdev = host.Enable();
  ASSERT_NE(pdev, nullptr);
  HSURF hsurf = host.EnableSurface();
  ASSERT_NE(hsurf, nullptr);
  EXPECT_EQ(hsurf, g_pdlSurface);
  EXPECT_EQ(EngCtl_GetSurfaceHooks(hsurf), HOOK_BITBLT);
}

TEST_F(DeviceEnableTest, VectorSurfaceFollowsTheOutputDepth) {
  PDEV* pdev = host.Enable();
  ASSERT_NE(pdev, nullptr);
  ASSERT_NE(host.EnableSurface(), nullptr);
  // A 1-bit output gets a 1-bit surface; every other output depth gets 24 bits, whatever the exact
  // depth is.
  EXPECT_EQ(host.Surface()->iBitmapFormat, pdev->wOutputBpp == 1 ? BMF_1BPP : BMF_24BPP);
  EXPECT_EQ(host.Surface()->dhpdev, reinterpret_cast<DHPDEV>(pdev));
  EXPECT_EQ(host.Surface()->sizlBitmap.cx, static_cast<LONG>(pdev->GdiInfo.ulHorzRes));
}

TEST_F(DeviceEnableTest, SurfaceThatCannotBeAssociatedIsDeleted) {
  PDEV* pdev = host.Enable();
  ASSERT_NE(pdev, nullptr);
  pdev->hdev = nullptr;  // an engine device the engine does not know
  // Taken after Enable, so equality below means that the surface made before the failed
  // association was deleted again.
  const ULONG cObjects = EngCtl_LiveObjectCount();
  EXPECT_EQ(host.EnableSurface(), nullptr);
  EXPECT_EQ(EngCtl_LiveObjectCount(), cObjects);
  // The device must not keep the handle of the deleted surface, or a later disable would release
  // it a second time.
  EXPECT_EQ(pdev->hSurface, nullptr);
}

TEST_F(DeviceEnableTest, InvalidDeviceIsRefusedByEveryDeviceEntry) {
  PDEV* pdev = host.Enable();
  ASSERT_NE(pdev, nullptr);
  // Zeroed and aligned, so the pointer itself is usable and the refusal has to come from the
  // missing device signatures.
  alignas(16) BYTE junk[64] = {};
  auto* bad = reinterpret_cast<DHPDEV>(junk);
  SetLastError(0);
  host.Ddi<VOID (*)(DHPDEV, HDEV)>(INDEX_DrvCompletePDEV)(bad, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(host.Ddi<HSURF (*)(DHPDEV)>(INDEX_DrvEnableSurface)(bad), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  // The old device is valid and just the new one is bad, which shows that reset checks its second
  // argument too.
  EXPECT_FALSE(host.Ddi<BOOL (*)(DHPDEV, DHPDEV)>(INDEX_DrvResetPDEV)(reinterpret_cast<DHPDEV>(pdev), bad));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  host.Ddi<VOID (*)(DHPDEV)>(INDEX_DrvDisablePDEV)(bad);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // StartDoc receives a surface instead of a device handle, so the bad device is reached through
  // dhpdev.
  SURFOBJ surface{};
  surface.dhpdev = bad;
  SetLastError(0);
  EXPECT_FALSE(host.Ddi<BOOL (*)(SURFOBJ*, LPWSTR, DWORD)>(INDEX_DrvStartDoc)(&surface, nullptr, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DeviceEnableTest, ResetBetweenPagesCarriesTheJobToTheNewDevice) {
  ASSERT_NE(host.Enable(), nullptr);
  ASSERT_NE(host.EnableSurface(), nullptr);
  const std::u16string path = SessionScratchPath(u"session_reset.prn");
  // Removes the file of an earlier run, so that the bytes compared at the end were written by this
  // one.
  DeleteFileW(path.c_str());
  // With this code the output goes to the spooler and to the file alike; both are compared with
  // the same expected job at the end.
  ASSERT_TRUE(host.pdev()->services.svc.pfnSetOutputFile(host.pdev(), OUT_CODE_SPOOLER_FILE, 0, path.c_str()));
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.StartDoc(u"Reset document", 77));
  ASSERT_TRUE(host.StartPage());
  ASSERT_TRUE(host.SendPage());
  HMODULE hLibrary = LoadLibraryW((SessionDriverDirectory() + u"\\KTESTMOD.DLL").c_str());
  ASSERT_NE(hLibrary, nullptr);
  // The device now owns the library handle. Reset has to hand it over, so that the old device's
  // end does not free a module the new one refers to.
  host.pdev()->hLibrary.Reset(hLibrary);

  ASSERT_TRUE(host.Reset());
  PDEV* pdev = host.pdev();
  // The page sent before the reset is already counted on the new device, so the next page becomes
  // the second.
  EXPECT_EQ(pdev->cPages, 1u);
  EXPECT_EQ(pdev->dwJobId, 77u);
  EXPECT_EQ(std::u16string(pdev->pszDocName), u"Reset document");
  EXPECT_EQ(std::u16string(pdev->pszOutputFile), path);
  // The old device's heap goes with it: what the new device carries lives on its own heap.
  EXPECT_TRUE(HeapValidate(pdev->hHeap, 0, pdev->pszDocName));
  EXPECT_TRUE(HeapValidate(pdev->hHeap, 0, pdev->pszOutputFile));
  EXPECT_EQ(pdev->hLibrary, hLibrary);
  // This flag is what keeps the continued document from sending its job header again.
  EXPECT_NE(pdev->dwState & PDEV_STATE_JOB_HEADER_SENT, 0u);

  // The document continues on the new device: same job id and name, no second job header.
  ASSERT_TRUE(host.StartDoc(u"Other name", 78));
  EXPECT_EQ(pdev->dwJobId, 77u);
  ASSERT_TRUE(host.StartPage());
  ASSERT_TRUE(host.SendPage());
  ASSERT_TRUE(host.EndDoc());
  EXPECT_EQ(pdev->cPages, 2u);
  host.EndSpoolerJob();
  host.DisableSurface();
  host.DisablePdev();
  // One job of two pages, though each page came from a different device: a repeated header or a
  // trailer sent at the reset would change the bytes.
  EXPECT_EQ(XlSpoolerLastJobBytes(), script.ExpectedJob(2));
  EXPECT_EQ(SessionReadFile(path), script.ExpectedJob(2));
  DeleteFileW(path.c_str());
}

TEST_F(DeviceEnableTest, FailingPdlResetFailsTheResetAndKeepsTheOldDevice) {
  ASSERT_NE(host.Enable(), nullptr);
  ASSERT_NE(host.EnableSurface(), nullptr);
  PDEV* pdevOld = host.pdev();
  const std::u16string path = SessionScratchPath(u"session_failed_reset.prn");
  ASSERT_TRUE(pdevOld->services.svc.pfnSetOutputFile(pdevOld, OUT_CODE_FILE, 0, path.c_str()));
  // Remembered because a reset that fails late could already have moved the handle; it must be the
  // same one afterwards.
  HANDLE hFile = pdevOld->hOutputFile;
  script.module.failingEntry = PDL_RESET_PDEV;
  script.module.failsForMemory = true;
  SetLastError(0);
  EXPECT_FALSE(host.Reset());
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(host.pdev(), pdevOld);
  // The memory flag is turned into the last error and then cleared. If it stayed, a later failure
  // of another kind could be reported as lack of memory.
  EXPECT_EQ(pdevOld->dwState & PDEV_STATE_ALLOC_FAILED, 0u);
  // The old device keeps its output file.
  EXPECT_EQ(pdevOld->hOutputFile, hFile);
  EXPECT_EQ(std::u16string(pdevOld->pszOutputFile), path);
  // The double has to stop failing before the job below, which shows that the old device still
  // prints a whole document.
  script.module.failingEntry = PdlModuleDouble::kNoFailure;
  ASSERT_TRUE(host.PrintJob(1));
  host.DisablePdev();
  EXPECT_EQ(SessionReadFile(path), script.ExpectedJob(1));
  DeleteFileW(path.c_str());
}

TEST_F(DeviceEnableTest, ResetBeforeTheDocumentCopiesNoDocumentState) {
  ASSERT_NE(host.Enable(), nullptr);
  ASSERT_NE(host.EnableSurface(), nullptr);
  ASSERT_TRUE(host.Reset());
  // With no document begun there is nothing to continue: the new device must not take the next
  // StartDoc for a continuation, which would leave out the job header.
  EXPECT_EQ(host.pdev()->dwState & (PDEV_STATE_DOC_STARTED | PDEV_STATE_DOC_CONTINUED), 0u);
  EXPECT_EQ(host.pdev()->pszDocName, nullptr);
  ASSERT_TRUE(host.StartSpoolerJob());
  ASSERT_TRUE(host.PrintJob(1));
  host.EndSpoolerJob();
  // The complete job, header included, comes from the new device, although it was created by a
  // reset.
  EXPECT_EQ(XlSpoolerLastJobBytes(), script.ExpectedJob(1));
}

}  // namespace
