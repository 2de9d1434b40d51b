// A test program run on its own, outside ctest, finds the build's driver directory and the source
// tree as ctest would hand them over: the environment says where they are when it is set, and
// the build's own directories stand in when it is not.
#include <cstdlib>

namespace {

struct BuildDirectories {
  BuildDirectories() {
    setenv("XL_DRIVER_DIR", XL_BUILD_DRIVER_DIR, 0);
    setenv("XL_SOURCE_DIR", XL_BUILD_SOURCE_DIR, 0);
  }
};

const BuildDirectories kBuildDirectories;

}  // namespace
