// Shared pieces of the ICC tests: the build's driver directory, its profiles read whole, and
// littleCMS transforms made directly on the same profiles as the oracle.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/driver_state.h"
#include "plat/module.h"
#include "plat/path_translation.h"

#include <lcms2.h>

namespace icctest {

inline std::string DriverDir() {
  const char* dir = std::getenv("XL_DRIVER_DIR");
  return dir != nullptr ? dir : "";
}

inline std::vector<BYTE> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<BYTE> Profile(const std::string& name) { return ReadFile(DriverDir() + "/" + name); }
inline std::vector<BYTE> ColourFolderProfile(const std::string& name) {
  return ReadFile(DriverDir() + "/color/" + name);
}

// The sRGB a device that is not RGB is expressed in.
inline const std::vector<BYTE> kBuiltInSrgb;

inline std::u16string WindowsPath(const std::string& unixPath) { return XlWindowsPathFromUnix(unixPath); }

// The engines load the colour library from the folder of the driver file: a module loaded from
// the driver directory stands in for it.
inline HMODULE UseDriverDirectoryModule() {
  const std::u16string path = WindowsPath(DriverDir() + "/TRV32P.DLL");
  HMODULE m = LoadLibraryW(path.c_str());
  DDI_State()->hModule = m;
  DDI_SetDriverDirectory((WindowsPath(DriverDir()) + u"\\libxldrv.so").c_str());
  return m;
}

// littleCMS's own multi-profile transform between the given profiles; an empty one stands for
// littleCMS's built-in sRGB.
class Direct {
 public:
  Direct(const std::vector<std::vector<BYTE>>& profiles, cmsUInt32Number in, cmsUInt32Number out,
         cmsUInt32Number intent, cmsUInt32Number flags = 0) {
    for (const auto& p : profiles)
      chain_.push_back(p.empty() ? cmsCreate_sRGBProfile()
                                 : cmsOpenProfileFromMem(p.data(), static_cast<cmsUInt32Number>(p.size())));
    xf_ = cmsCreateMultiprofileTransform(chain_.data(), static_cast<cmsUInt32Number>(chain_.size()), in, out, intent,
                                         flags);
  }
  ~Direct() {
    if (xf_ != nullptr) cmsDeleteTransform(xf_);
    for (auto p : chain_)
      if (p != nullptr) cmsCloseProfile(p);
  }
  Direct(const Direct&) = delete;
  Direct& operator=(const Direct&) = delete;
  bool ok() const { return xf_ != nullptr; }
  void Run(const void* in, void* out, cmsUInt32Number n) const { cmsDoTransform(xf_, in, out, n); }

 private:
  std::vector<cmsHPROFILE> chain_;
  cmsHTRANSFORM xf_ = nullptr;
};

}  // namespace icctest
