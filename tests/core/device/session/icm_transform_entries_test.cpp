// The colour transform entries with the colour code's transforms built: a handle made from the
// profiles the graphics engine hands over, and the bitmap check's gamut results per pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "colour/icc/icm_transform_object.h"
#include "core/colour/icm_entries.h"
#include "runtime/driver_state.h"
#include "plat/engine.h"
#include "plat/module.h"
#include "plat/path_translation.h"
#include "support/session/scripted_pdl.h"
#include "support/session/session_host.h"

namespace {

using PFN_CreateXform = HANDLE (*)(DHPDEV, LPLOGCOLORSPACEW, PVOID, ULONG, PVOID, ULONG, PVOID, ULONG, DWORD);
using PFN_DeleteXform = BOOL (*)(DHPDEV, HANDLE);
using PFN_CheckBits = BOOL (*)(DHPDEV, HANDLE, SURFOBJ*, PBYTE);

std::string DriverDir() { return std::getenv("XL_DRIVER_DIR") != nullptr ? std::getenv("XL_DRIVER_DIR") : ""; }

std::vector<BYTE> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(IcmTransformEntries, AHandleFromTheEnginesProfilesChecksTheGamutOfEveryPixel) {
  ScriptedPdl script;
  SessionHost host;
  ASSERT_NE(host.Enable(), nullptr) << GetLastError();
  ASSERT_NE(host.EnableSurface(), nullptr) << GetLastError();
  // The colour library is loaded from the driver file's folder: a module of the build's driver
  // directory stands in for the driver file.
  HMODULE beside = LoadLibraryW((XlWindowsPathFromUnix(DriverDir()) + u"\\TRV32P.DLL").c_str());
  ASSERT_NE(beside, nullptr);
  HMODULE saved = DDI_State()->hModule;
  DDI_State()->hModule = beside;
  std::vector<BYTE> srgb = ReadFile(DriverDir() + "/color/SRGBCO~1.ICM");
  std::vector<BYTE> cmyk = ReadFile(DriverDir() + "/KYN808B.icc");
  ASSERT_FALSE(srgb.empty());
  ASSERT_FALSE(cmyk.empty());
  auto device = reinterpret_cast<DHPDEV>(host.pdev());
  alignas(8) BYTE space[600] = {};
  HANDLE h = host.Ddi<PFN_CreateXform>(INDEX_DrvIcmCreateColorTransform)(
      device, reinterpret_cast<LPLOGCOLORSPACEW>(space), srgb.data(), static_cast<ULONG>(srgb.size()), cmyk.data(),
      static_cast<ULONG>(cmyk.size()), nullptr, 0, 0);
  ASSERT_NE(h, nullptr);
  IcmTransform* icm = static_cast<ColourTransformHandle*>(h)->pIcm;
  ASSERT_NE(icm, nullptr);
  ASSERT_NE(icm->gamut, nullptr);
  // Rows of gray (printable) and a full primary (not: red or blue, whichever way the bytes are
  // read), in 24 and 32 bits a pixel; the results are the library's own check of the same pixels.
  for (ULONG format : {BMF_24BPP, BMF_32BPP}) {
    SCOPED_TRACE(format);
    const SIZEL size = {4, 2};
    HBITMAP bitmap = EngCreateBitmap(size, 0, format, 0, nullptr);
    SURFOBJ* pso = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
    ASSERT_NE(pso, nullptr);
    const int bpp = format == BMF_24BPP ? 3 : 4;
    std::vector<BYTE> packed;
    for (LONG y = 0; y < size.cy; ++y) {
      BYTE* row = static_cast<BYTE*>(pso->pvScan0) + y * pso->lDelta;
      for (LONG x = 0; x < size.cx; ++x) {
        const bool primary = (x + y) % 2 == 1;
        const BYTE px[3] = {BYTE(primary ? 0xFF : 0x80), BYTE(primary ? 0 : 0x80), BYTE(primary ? 0 : 0x80)};
        for (int c = 0; c < 3; ++c) row[bpp * x + c] = px[c];
        packed.insert(packed.end(), px, px + 3);
      }
    }
    std::vector<BYTE> want(8, 0x77);
    const IccPixmapDesc in = TRV_Pixmap(&packed[0], &packed[1], &packed[2], 8, 3);
    IccGamutResultDesc out{};
    out.pResults = want.data();
    out.dwPixels = 8;
    ASSERT_EQ(icm->lib.checkPixmap(icm->gamut, &in, &out, 0, 0), TRV_OK);
    std::vector<BYTE> results(8, 0x77);
    EXPECT_TRUE(host.Ddi<PFN_CheckBits>(INDEX_DrvIcmCheckBitmapBits)(device, h, pso, results.data()));
    EXPECT_EQ(results, want);
    EXPECT_EQ(results[1], TRV_OUT_OF_GAMUT);
    EXPECT_EQ(results[0], 0);
    EngUnlockSurface(pso);
    EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  }
  EXPECT_TRUE(host.Ddi<PFN_DeleteXform>(INDEX_DrvIcmDeleteColorTransform)(device, h));
  DDI_State()->hModule = saved;
  FreeLibrary(beside);
}

}  // namespace
