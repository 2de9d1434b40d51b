// A device for the vector layer's and the graphics primitives' tests: the PDL module's fake core
// device with the module's primitives and table B installed, the engine services, a private heap,
// a deterministic halftone object (dark pixels become ink) and a settable realised brush.
#pragma once

#include <vector>

#include "plat/engine.h"
#include "render/vector/vec_layer.h"
#include "support/pdl/fake_core_device.h"
#include "support/xlstream/xl_job_view.h"

namespace vectest {

class VecDevice {
 public:
  explicit VecDevice(bool color = false, DWORD modelId = 2045);
  ~VecDevice();
  VecDevice(const VecDevice&) = delete;
  VecDevice& operator=(const VecDevice&) = delete;

  PDEV* pdev() const { return dev.pdev(); }
  PdlModuleState* state() const { return dev.state(); }

  // Everything written since the last Take, decoded as a bare operator stream.
  xlstream::JobView Take();
  std::vector<std::string> TakeNames() { return Take().operatorNames(); }
  void Discard();

  // A realised brush for SVC_GetRealizedBrush: hatch style or pattern (style 6), its colours and,
  // for a pattern, rows of bits (top row first, 32-bit aligned).
  void SetRealizedBrush(ULONG style, std::vector<ULONG> colors, LONG width = 0, LONG height = 0,
                        ULONG format = BMF_1BPP, std::vector<BYTE> bits = {});
  void ClearRealizedBrush() { realized.clear(); }

  pdltest::FakeCoreDevice dev;
  std::vector<BYTE> realized;
  int halftoneCalls = 0;
  bool halftoneFails = false;
  bool noClipList = false;
  ULONG lastEngineFallback = 0;
};

// Paths in whole pixels (converted to 28.4).
PATHOBJ* PathFromPixels(const std::vector<POINTL>& points, bool closed);
// A path of figures: each figure's points, closed or open; `beziers` marks figures whose points
// after the first are Bezier triples.
struct Figure {
  std::vector<POINTL> points;
  bool closed = true;
  bool beziers = false;
};
PATHOBJ* PathFromFigures(const std::vector<Figure>& figures);

}  // namespace vectest
