// A device made without the core for the renderer's tests, a renderer class made of the common
// methods (so the factory and the band loop run as a real class would run them), and a
// band-output hook that records every band handed to it.
#pragma once

#include <vector>

#include "contracts/device/pdev.h"
#include "render/raster/renderer_object.h"
#include "support/render/render_test_device.h"

namespace rastertest {

struct EmittedBand {
  POINTL ptlOrigin;
};

class RasterDevice {
 public:
  RasterDevice();
  ~RasterDevice();
  RasterDevice(const RasterDevice&) = delete;
  RasterDevice& operator=(const RasterDevice&) = delete;

  PDEV* pdev() const { return pdev_; }
  // Installs the band-output hook; its answer is bandResult.
  void InstallBandOutput();
  // Live blocks of the device heap besides the PDEV itself.
  SIZE_T LiveBlocks() const;
  // A surface whose device PDEV handle is this PDEV.
  SURFOBJ* surface() { return &surface_; }

  std::vector<EmittedBand> bands;
  BOOL bandResult = TRUE;

 private:
  rendertest::RenderTestDevice device_;
  PDEV* pdev_ = nullptr;
  SURFOBJ surface_{};
  SIZE_T baseline_ = 0;
};

// The test class: one module record per depth, the common band methods in its slots.
extern const RendererModuleRecord kTestRecords[2];
extern const RendererClass kTestClass;

// Registers the test class under an id for the life of the object.
class ScopedClass {
 public:
  ScopedClass(RendererClassId id, const RendererClass* cls) : id_(id), previous_(Rnd_RegisterClass(id, cls)) {}
  ~ScopedClass() { Rnd_RegisterClass(id_, previous_); }
  ScopedClass(const ScopedClass&) = delete;
  ScopedClass& operator=(const ScopedClass&) = delete;

 private:
  RendererClassId id_;
  const RendererClass* previous_;
};

}  // namespace rastertest
