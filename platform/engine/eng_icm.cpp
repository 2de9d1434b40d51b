// Device colour management of the application's context: the colour transform the engine has the
// driver make, attached to the brushes and colour translations built while it is on.
#include "platform/engine/eng_icm.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "plat/colorsys.h"
#include "plat/engine_builders.h"
#include "plat/path_translation.h"

namespace {

// Keeps at most one driver-made colour transform for the whole process. EngBld_BeginDeviceIcm
// reads two profiles, ends the previous transform, has the driver create a new one and stores it
// with the driver entries needed later. While it is stored, EngIcm_CurrentTransform hands out its
// handle and EngBld_CheckBitmapBits tests bitmaps against it. EngBld_EndDeviceIcm clears the state
// and has the driver delete the transform.
constexpr DWORD kColourDirectoryChars = 260;

// Replaced and cleared as a whole. A null transform means colour management is off; check may be
// null while a transform is active, since drivers need not supply it.
struct DeviceIcm {
  DHPDEV dhpdev = nullptr;
  PFN_DrvIcmDeleteColorTransform remove = nullptr;
  PFN_DrvIcmCheckBitmapBits check = nullptr;
  HANDLE transform = nullptr;
};

// Guards g_icm only. It is not held during calls into the driver, so a driver that calls back for
// the current transform does not deadlock.
std::mutex g_lock;
DeviceIcm g_icm;

// Finds a driver function by its index in the enable table, or null when the driver does not offer
// it. Fn must match that index, as nothing here checks the signature.
template <class Fn>
Fn DdiEntry(const DRVENABLEDATA* pded, ULONG index) {
  for (ULONG i = 0; i < pded->c; ++i)
    if (pded->pdrvfn[i].iFunc == index) return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(pded->pdrvfn[i].pfn));
  return nullptr;
}

// A profile of the system colour directory, whole; empty when it cannot be read. Only a bare
// file name is taken: the context's profiles live in that directory.
std::vector<BYTE> ReadColourProfile(LPCWSTR name) {
  if (name == nullptr || name[0] == 0) return {};
  for (const WCHAR* c = name; *c != 0; ++c)
    if (*c == u'\\' || *c == u'/' || *c == u':') return {};
  WCHAR folder[kColourDirectoryChars];
  // The size passed is in bytes, not characters.
  DWORD size = sizeof(folder);
  if (!GetColorDirectoryW(nullptr, folder, &size)) return {};
  std::u16string path = std::u16string(folder) + u"\\" + name;
  std::ifstream in(XlUnixPathFromWindows(path), std::ios::binary);
  if (!in) return {};
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The source space given to the driver: sRGB with the image rendering intent, every other field
// left zero.
LOGCOLORSPACEW SrgbColourSpace() {
  LOGCOLORSPACEW space{};
  space.lcsSignature = LCS_SIGNATURE;
  space.lcsVersion = LCS_VERSION;
  space.lcsSize = sizeof(space);
  space.lcsCSType = LCS_sRGB;
  space.lcsIntent = LCS_GM_IMAGES;
  return space;
}

}  // namespace

HANDLE EngIcm_CurrentTransform() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_icm.transform;
}

BOOL EngBld_BeginDeviceIcm(const DRVENABLEDATA* pded, DHPDEV dhpdev, LPCWSTR pwszSourceProfile,
                           LPCWSTR pwszDeviceProfile) {
  if (pded == nullptr || dhpdev == nullptr) return FALSE;
  auto create = DdiEntry<PFN_DrvIcmCreateColorTransform>(pded, INDEX_DrvIcmCreateColorTransform);
  auto remove = DdiEntry<PFN_DrvIcmDeleteColorTransform>(pded, INDEX_DrvIcmDeleteColorTransform);
  if (create == nullptr || remove == nullptr) return FALSE;
  // Both profiles are read before the old transform is touched, so a missing or empty one leaves
  // the current transform in force.
  std::vector<BYTE> source = ReadColourProfile(pwszSourceProfile);
  std::vector<BYTE> device = ReadColourProfile(pwszDeviceProfile);
  if (source.empty() || device.empty()) return FALSE;
  // Must run before g_lock is taken below, because it takes the same non-recursive lock. From here
  // on a failed create leaves no transform active.
  EngBld_EndDeviceIcm();
  LOGCOLORSPACEW space = SrgbColourSpace();
  HANDLE transform = create(dhpdev, &space, source.data(), static_cast<ULONG>(source.size()), device.data(),
                            static_cast<ULONG>(device.size()), nullptr, 0, 0);
  if (transform == nullptr) return FALSE;
  std::lock_guard<std::mutex> hold(g_lock);
  g_icm = DeviceIcm{dhpdev, remove, DdiEntry<PFN_DrvIcmCheckBitmapBits>(pded, INDEX_DrvIcmCheckBitmapBits), transform};
  return TRUE;
}

HANDLE EngBld_DeviceIcmTransform() { return EngIcm_CurrentTransform(); }

BOOL EngBld_CheckBitmapBits(SURFOBJ* pso, BYTE* pResults) {
  // Works on a copy taken under the lock, so the driver's check runs unlocked.
  DeviceIcm icm;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    icm = g_icm;
  }
  if (icm.transform == nullptr || icm.check == nullptr || pso == nullptr || pResults == nullptr) return FALSE;
  return icm.check(icm.dhpdev, icm.transform, pso, pResults);
}

BOOL EngBld_EndDeviceIcm() {
  DeviceIcm icm;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    icm = g_icm;
    // Taking the state and clearing it under one lock means that of two concurrent callers only
    // one gets the handle to delete.
    g_icm = DeviceIcm{};
  }
  // Ending when nothing is active succeeds, which lets EngBld_BeginDeviceIcm call this
  // unconditionally.
  if (icm.transform == nullptr) return TRUE;
  return icm.remove(icm.dhpdev, icm.transform);
}
